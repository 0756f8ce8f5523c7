"""Progress-curve analysis: the rate laws of the kinetics programs fitted to arrays.

The results are those of the ``kinetics`` command (the same optimum, profile intervals,
verdicts and combinations, with the keys of ``kinetics fit --json``), as objects whose
attributes are those keys; ``to_dict()`` gives the plain JSON-like dictionary.

    import kinetics
    r = kinetics.fit(t, c, model="solkar", s0=100, time_unit="min")
    for p in r.parameters:
        print(p.name, p.value, p.profile.lower, p.profile.upper, p.verdict)

Bad input raises ValueError (TypeError for a value of the wrong type) with the command's
message, naming the curve and the point.
"""

import json as _json
import math as _math
import numbers as _numbers

from . import _kinetics

__all__ = ["Curve", "Result", "fit", "compare", "batch", "models", "read_csv", "read_data_file",
           "concentrations"]


class Result:
    """A JSON object of the command's output: its keys are attributes (``r.rss``,
    ``r.parameters[0].profile.lower``); an open end or an undefined value is None."""

    def __init__(self, data):
        self._data = data

    def __getattr__(self, name):
        try:
            return _wrap(self._data[name])
        except KeyError:
            raise AttributeError(name) from None

    def __getitem__(self, key):
        return _wrap(self._data[key])

    def __contains__(self, key):
        return key in self._data

    def __dir__(self):
        return list(self._data.keys())

    def keys(self):
        return self._data.keys()

    def to_dict(self):
        """The result as plain dictionaries and lists, as ``json.loads`` of the command's JSON."""
        return _json.loads(_json.dumps(self._data))

    def __eq__(self, other):
        return isinstance(other, Result) and self._data == other._data

    def __repr__(self):
        if "parameters" in self._data and "model" in self._data:
            names = ", ".join(f"{p['name']}={p['value']!r}" for p in self._data["parameters"])
            return f"<kinetics.Result {self._data['model']}: {names}, rss={self._data.get('rss')!r}>"
        return f"<kinetics.Result {sorted(self._data)}>"


def _wrap(value):
    if isinstance(value, dict):
        return Result(value)
    if isinstance(value, list):
        return [_wrap(v) for v in value]
    return value


def _floats(values, what, label):
    """A sequence or array of real numbers as a list of floats."""
    if isinstance(values, (str, bytes)) or not hasattr(values, "__len__"):
        raise TypeError(f"{label}: {what} must be a sequence of numbers, not {type(values).__name__}")
    if hasattr(values, "tolist"):  # NumPy arrays and pandas Series
        values = values.tolist()
    if all(type(v) is float for v in values):  # the common case, without a check per type
        return list(values)
    out = []
    for i, v in enumerate(values, 1):
        if isinstance(v, bool) or not isinstance(v, _numbers.Real):
            raise TypeError(f"{label}, point {i}: the {what[:-1]} {str(v)[:20]!r} is not a number")
        out.append(float(v))
    return out


def _number(value, name):
    if value is None:
        return None
    if isinstance(value, bool) or not isinstance(value, _numbers.Real):
        raise TypeError(f"{name} must be a number, not {type(value).__name__}")
    return float(value)


class Curve:
    """One progress curve: times ``t`` in ``time_unit`` and substrate concentrations ``c``,
    with its S0 (else a first point at time 0 gives it), X0 for the growth laws or CI for
    the inhibition laws. Checked as the command checks a file's rows."""

    def __init__(self, t, c, s0=None, x0=None, ci=None, time_unit="h", label=None):
        label = "curve" if label is None else str(label)
        self._native = _kinetics.make_curve(_floats(t, "times", label), _floats(c, "concentrations", label),
                                            _number(s0, "s0"), _number(x0, "x0"), _number(ci, "ci"),
                                            str(time_unit), label)

    @classmethod
    def _of(cls, native):
        curve = cls.__new__(cls)
        curve._native = native
        return curve

    def __getattr__(self, name):
        if name in ("label", "file", "column", "s0", "x0", "ci", "time_unit", "t", "c"):
            return getattr(self._native, name)
        raise AttributeError(name)

    def __repr__(self):
        return f"<kinetics.Curve {self.label}: {len(self.t)} points, S0 = {self.s0}>"


def _curve(item, index, defaults):
    if isinstance(item, Curve):
        return item._native
    if isinstance(item, dict):
        settings = dict(defaults)
        settings.update(item)
        unknown = set(settings) - {"t", "c", "s0", "x0", "ci", "time_unit", "label"}
        if unknown:
            raise TypeError(f"curve {index}: unknown keys {sorted(unknown)}")
        if "t" not in settings or "c" not in settings:
            raise TypeError(f"curve {index}: a curve needs 't' and 'c'")
        settings.setdefault("label", f"curve {index}")
        return Curve(**settings)._native
    raise TypeError(f"curve {index}: a kinetics.Curve or a dict with 't' and 'c', not {type(item).__name__}")


def _curves(t, c, s0, x0, ci, time_unit):
    """The curves of a call: arrays t and c for one curve, or a list of curves in t."""
    if isinstance(t, Curve):
        t = [t]
    if isinstance(t, list) and t and isinstance(t[0], (Curve, dict)):
        if c is not None:
            raise TypeError("give either t and c, or a list of curves")
        defaults = {k: v for k, v in (("s0", s0), ("x0", x0), ("ci", ci)) if v is not None}
        defaults["time_unit"] = time_unit
        return [_curve(item, i, defaults) for i, item in enumerate(t, 1)]
    if c is None:
        raise TypeError("give the concentrations c with the times t, or a list of curves")
    return [Curve(t, c, s0=s0, x0=x0, ci=ci, time_unit=time_unit)._native]


def _start_text(start):
    if start is None:
        return ""
    if isinstance(start, str):
        return start
    if isinstance(start, dict):
        return ",".join(f"{k}={_number(v, 'start value of ' + str(k))!r}" for k, v in start.items())
    raise TypeError("start must be a dict {name: value} or a text NAME=V,...")


def _settings(model, start, weight, level, share, profiles, programs=True):
    s = _kinetics.FitSettings()
    s.model = "" if model is None else str(model)
    s.start = _start_text(start)
    s.weight = "" if weight is None else str(weight).lower()
    s.level = float(_number(level, "level"))
    if share is None or share == "all":
        s.share = "all"
    elif isinstance(share, str):
        s.share = share
    else:
        s.share = ",".join(str(name) for name in share)
    s.profiles = bool(profiles)
    s.programs = bool(programs)
    return s


def fit(t, c=None, model=None, s0=None, x0=None, ci=None, time_unit="h", start=None, weight=None,
        level=0.95, profiles=True, share="all", programs=True):
    """Fits one rate law to one curve (arrays ``t`` and ``c``) or jointly to several (a list
    of ``Curve`` or of dicts with ``t``, ``c``, ``s0``, ...; ``share`` names the parameters
    common to all, the others are fitted per curve). ``model`` is a law's name (``kinetics.models()``);
    by default the curves' own (a data file's program), else ``"solkar"``. ``start``: start values,
    {name: value}, a negative value holds that parameter fixed. ``weight``: "none" or
    "bisquare" (default: what a data file says, else none). ``profiles=False`` leaves out the
    profile intervals (the verdicts are then the linearised ones); ``programs=False`` leaves
    out the programs' own simplex result, shown beside the optimum (``programs_result``
    null), as ``kinetics batch`` does: the optimum is the same, several times faster.
    Returns the result with the keys of ``kinetics fit --json``."""
    curves = _curves(t, c, s0, x0, ci, time_unit)
    settings = _settings(model, start, weight, level, share, profiles, programs)
    return Result(_kinetics.fit_json(curves, settings))


def compare(t, c=None, models=None, s0=None, x0=None, ci=None, time_unit="h", weight=None, level=0.95,
            share="all"):
    """Fits each applicable law (``models``, a list of names; default every law of the data's
    kind) to the same curves and ranks them by AICc, with the F test of each nested pair:
    the keys of ``kinetics compare --json``."""
    curves = _curves(t, c, s0, x0, ci, time_unit)
    names = "" if models is None else (models if isinstance(models, str) else ",".join(models))
    settings = _settings(None, None, weight, level, share, True)
    return Result(_kinetics.compare_json(curves, names, settings))


def _cell(text):
    if text == "":
        return None
    try:
        return int(text)
    except ValueError:
        pass
    try:
        value = float(text)
    except ValueError:
        return text
    return value if _math.isfinite(value) else text


def batch(curves, model=None, jobs=None, s0=None, x0=None, ci=None, time_unit="h", start=None, weight=None,
          level=0.95, profiles=True, as_frame=None):
    """Fits every curve on its own, as ``kinetics batch`` does, on ``jobs`` threads (default:
    every core; the interpreter lock is released meanwhile). ``curves``: a list of ``Curve``
    or dicts, or a pandas DataFrame with columns ``curve``, ``t``, ``c`` (one row a point;
    further columns ``s0``, ``x0``, ``ci`` taken from each curve's first row). Returns one
    row per curve with the columns of the batch summary: a pandas DataFrame when pandas is
    importable (``as_frame=False`` for a list of dicts), the same for any ``jobs``. A curve
    that cannot be fitted has ``termination`` "failed" and the reason in ``error``."""
    if hasattr(curves, "groupby") and hasattr(curves, "columns"):
        curves = _frame_curves(curves, time_unit)
    if isinstance(curves, Curve):
        curves = [curves]
    defaults = {k: v for k, v in (("s0", s0), ("x0", x0), ("ci", ci)) if v is not None}
    defaults["time_unit"] = time_unit
    natives = [_curve(item, i, defaults) for i, item in enumerate(curves, 1)]
    if jobs is not None and (isinstance(jobs, bool) or not isinstance(jobs, int) or jobs < 1):
        raise ValueError("jobs must be a whole number of at least 1")
    header, rows = _kinetics.batch_rows(natives, _settings(model, start, weight, level, "all", profiles),
                                        0 if jobs is None else jobs)
    text = {"file", "column", "model", "termination", "combinations", "error"}
    records = [{k: (v or None) if k in text or k.endswith("_verdict") else _cell(v) for k, v in zip(header, row)}
               for row in rows]
    if as_frame is False:
        return records
    try:
        import pandas
    except ImportError:
        if as_frame:
            raise
        return records
    return pandas.DataFrame.from_records(records, columns=header)


def _frame_curves(frame, time_unit):
    missing = {"curve", "t", "c"} - set(frame.columns)
    if missing:
        raise ValueError(f"the DataFrame needs the columns curve, t and c (missing: {', '.join(sorted(missing))})")
    out = []
    for name, group in frame.groupby("curve", sort=False):
        first = group.iloc[0]
        settings = {k: float(first[k]) for k in ("s0", "x0", "ci") if k in group.columns}
        unit = str(first["time_unit"]) if "time_unit" in group.columns else time_unit
        out.append(Curve(group["t"].to_numpy(), group["c"].to_numpy(), time_unit=unit, label=str(name), **settings))
    return out


def models():
    """The rate laws: name, program, kind, rate law, parameters with units, what they need."""
    return [Result(m) for m in _kinetics.models()]


def read_csv(path, model=None, columns=None, s0=None, x0=None, ci=None, time_unit=None, start=None):
    """The curves of a CSV file (or of one of the programs' input data files), read exactly as
    ``kinetics fit`` reads them: ``#`` settings lines, header, ``columns`` "TIME,CONC[,C2...]"
    by name or number. Returns a list of ``Curve``."""
    natives = _kinetics.read_csv(str(path), "" if model is None else str(model),
                                 "" if columns is None else (columns if isinstance(columns, str) else
                                                             ",".join(str(x) for x in columns)),
                                 _number(s0, "s0"), _number(x0, "x0"), _number(ci, "ci"),
                                 "" if time_unit is None else str(time_unit),
                                 "" if start is None else _start_text(start))
    return [Curve._of(n) for n in natives]


def read_data_file(path):
    """The curve of one of the programs' input data files (VARSIN.DAT, ...), as the command reads it."""
    return [Curve._of(n) for n in _kinetics.read_data_file(str(path))]


def concentrations(model, params, s0, t, x0=None, ci=None, time_unit="h"):
    """The law's substrate concentrations at times ``t`` (in ``time_unit``) for the parameters
    ``params`` (a dict by name, or a sequence in the law's order, the result's ``value``s),
    S0 and X0 or CI: for drawing a fitted curve. Returns a list of floats."""
    info = next((m for m in _kinetics.models() if m["name"] == str(model).lower()
                 or m["program"] == str(model).upper()), None)
    if info is None:
        raise ValueError(f"no model {str(model)[:40]!r} (kinetics.models() lists them)")
    names = [p["name"] for p in info["parameters"]]
    if isinstance(params, dict):
        lowered = {str(k).lower(): v for k, v in params.items()}
        missing = [n for n in names if n.lower() not in lowered]
        if missing:
            raise ValueError(f"no value for {', '.join(missing)} (give all of {', '.join(names)})")
        values = [_number(lowered[n.lower()], n) for n in names]
    else:
        values = _floats(params, "parameters", info["name"])
    second = x0 if info["needs"] == "X0" else ci if info["needs"] == "CI" else None
    return _kinetics.concentrations(info["name"], values, float(_number(s0, "s0")),
                                    _floats(t, "times", info["name"]), _number(second, info["needs"] or "x0"),
                                    str(time_unit))
