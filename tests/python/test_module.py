"""The Python module against the command: the same curves give the same JSON, key for key;
bad input raises with the command's messages; batch rows do not depend on the jobs."""

import csv
import io
import json
import math
import os
import subprocess

import pytest

import kinetics

SOURCE = os.environ["KIN_SOURCE_DIR"]
COMMAND = os.environ["KINETICS"]
EXAMPLES = os.path.join(SOURCE, "examples")
S0_100 = os.path.join(EXAMPLES, "kinetics", "enzyme_s0_100.csv")
S0_40 = os.path.join(EXAMPLES, "kinetics", "enzyme_s0_40.csv")
LOW = os.path.join(EXAMPLES, "kinetics", "enzyme_low_conversion.csv")


def command_json(*args):
    run = subprocess.run([COMMAND, *args, "--json", "-"], capture_output=True, text=True)
    assert run.returncode in (0, 1), run.stderr
    return json.loads(run.stdout)


def command_error(*args):
    run = subprocess.run([COMMAND, *args], capture_output=True, text=True)
    assert run.returncode == 2
    return run.stderr.strip().removeprefix("kinetics: ")


@pytest.mark.parametrize("files, model, extra", [
    ([S0_100], "solkar", {}),
    ([LOW], "solkar", {}),
    ([S0_100], "pivraxen", {}),
    ([S0_100, S0_40], "solkar", {}),
    ([S0_100, S0_40], "solkar", {"share": "KS"}),
    ([os.path.join(EXAMPLES, "varso", "VARSIN.DAT")], None, {}),
    ([os.path.join(EXAMPLES, "querval", "QUERVAL.DAT")], None, {"weight": "bisquare"}),
])
def test_fit_of_files_equals_the_commands_json(files, model, extra):
    args = ["fit", *files] + (["--model", model] if model else [])
    for key, value in extra.items():
        args += [f"--{key}", value]
    curves = [c for f in files for c in kinetics.read_csv(f)]
    result = kinetics.fit(curves, model=model, **extra)
    assert result.to_dict() == command_json(*args)


def test_fit_of_arrays_equals_the_fit_of_the_file():
    [curve] = kinetics.read_csv(S0_100)
    import numpy
    t, c = numpy.array(curve.t), numpy.array(curve.c)
    from_arrays = kinetics.fit(t, c, model="solkar", s0=curve.s0, time_unit=curve.time_unit).to_dict()
    from_file = kinetics.fit(curve, model="solkar").to_dict()
    for key in ("rss", "aicc", "termination", "parameters", "correlation", "combinations"):
        assert from_arrays[key] == from_file[key]


def test_start_values_and_fixed_parameters_as_the_command_takes_them():
    expected = command_json("fit", S0_100, "--model", "solkar", "--start", "KS=-40,Umax=15")
    result = kinetics.fit(kinetics.read_csv(S0_100), model="solkar", start={"KS": -40, "Umax": 15})
    assert result.to_dict() == expected
    assert result.parameters[0].value == 40


def test_compare_equals_the_commands_json():
    expected = command_json("compare", S0_100, S0_40)
    result = kinetics.compare(kinetics.read_csv(S0_100) + kinetics.read_csv(S0_40))
    assert result.to_dict() == expected
    assert result.models[0].rank == 1


def test_results_read_as_attributes():
    result = kinetics.fit(kinetics.read_csv(S0_100), model="solkar")
    ks = result.parameters[0]
    assert (ks.name, ks.unit) == ("KS", result.to_dict()["parameters"][0]["unit"])
    assert ks.profile.lower < ks.value < ks.profile.upper
    with pytest.raises(AttributeError):
        result.no_such_key


def test_concentrations_give_back_the_fits_rss():
    # The law evaluated at the fitted parameters reproduces the residual sum of squares the
    # analysis reports: the curve a notebook draws is the curve that was fitted.
    [curve] = kinetics.read_csv(S0_100)
    result = kinetics.fit(curve, model="solkar")
    values = {p.name: p.value for p in result.parameters}
    at = kinetics.concentrations("solkar", values, curve.s0, curve.t, time_unit=curve.time_unit)
    rss = sum((c - m) ** 2 for c, m, t in zip(curve.c, at, curve.t) if not (t == 0 and c == curve.s0))
    assert math.isclose(rss, result.rss, rel_tol=1e-9)
    assert kinetics.concentrations("solkar", [10, 5], 100, [0])[0] == 100


@pytest.mark.parametrize("profiles", [False, True])
def test_batch_rows_are_the_same_for_any_jobs_and_equal_the_commands_summary(tmp_path, profiles):
    curves = kinetics.read_csv(S0_100) + kinetics.read_csv(S0_40) + kinetics.read_csv(LOW)
    one = kinetics.batch(curves, model="solkar", jobs=1, profiles=profiles, as_frame=False)
    eight = kinetics.batch(curves, model="solkar", jobs=8, profiles=profiles, as_frame=False)
    assert one == eight
    args = [COMMAND, "batch", "--model", "solkar", "--jobs", "1", S0_100, S0_40, LOW]
    run = subprocess.run(args + ([] if profiles else ["--no-profiles"]), capture_output=True, text=True)
    assert run.returncode == 0, run.stderr
    summary = list(csv.DictReader(io.StringIO(run.stdout)))
    # The command takes the files in byte order of their paths.
    by_file = {row["file"]: row for row in one}
    assert len(summary) == len(one)
    for row in summary:
        ours = by_file[row["file"]]
        for key, text in row.items():
            value = ours[key]
            if value is None:
                assert text == ""
            elif isinstance(value, (int, float)):
                assert float(text) == value
            else:
                assert text == value


def test_batch_gives_a_data_frame_of_the_summary_columns():
    pandas = pytest.importorskip("pandas")
    [curve] = kinetics.read_csv(S0_100)
    points = pandas.DataFrame({"curve": ["a"] * len(curve.t) + ["b"] * len(curve.t),
                               "t": list(curve.t) * 2, "c": list(curve.c) * 2, "s0": curve.s0})
    frame = kinetics.batch(points, model="solkar", time_unit=curve.time_unit, profiles=False)
    assert list(frame["file"]) == ["a", "b"]
    assert list(frame.columns[:5]) == ["file", "column", "model", "n", "termination"]
    assert frame["KS"][0] == frame["KS"][1]


def test_a_curve_that_cannot_be_fitted_is_a_failed_row():
    rows = kinetics.batch([{"t": [1, 2, 3], "c": [90, 80, 70], "s0": 100, "label": "short"},
                           {"t": [1, 2, 3, 4], "c": [90, 80, 70, 60], "s0": 100, "ci": 1}],
                          model="querval", as_frame=False)
    assert rows[0]["termination"] == "failed" and "needs CI" in rows[0]["error"]
    assert rows[1]["termination"] != "failed" or rows[1]["error"]


@pytest.mark.parametrize("call, message", [
    (lambda: kinetics.fit([1, 2, 3], [90, float("nan"), 70], s0=100),
     "curve, point 2: the concentration is not a finite number"),
    (lambda: kinetics.fit([1, 2], [90, 80, 70], s0=100), "curve: 2 times but 3 concentrations"),
    (lambda: kinetics.fit([], [], s0=100), "curve: no observations"),
    (lambda: kinetics.fit([1, 3, 2], [90, 80, 70], s0=100),
     "curve, point 3: time 2 does not come after 3 (line 2): times must increase"),
    (lambda: kinetics.fit([1, 2, 3], [90, -80, 70], s0=100), "curve, point 2: negative concentration -80"),
    (lambda: kinetics.fit([1, 2, 3], [90, 80, 70]), "curve, point 1: no S0: give --s0, a line \"# s0 = V\", "
                                                    "or a first row at time 0"),
    (lambda: kinetics.fit([1, 2, 3], [90, 80, 70], s0=100, model="nosuchlaw"), "no model \"nosuchlaw\""),
    (lambda: kinetics.fit([1, 2, 3], [90, 80, 70], s0=100, model="querval"), "querval needs CI"),
    (lambda: kinetics.fit([1, 2, 3], [90, 80, 70], s0=100, time_unit="weeks"),
     "time_unit \"weeks\" is none of s, min, h, d"),
    (lambda: kinetics.fit([1, 2, 3], [90, 80, 70], s0=100, start={"KS": 1, "Kz": 2}), "start"),
])
def test_bad_input_raises_value_error_with_the_message(call, message):
    with pytest.raises(ValueError) as error:
        call()
    assert message in str(error.value)


@pytest.mark.parametrize("call", [
    lambda: kinetics.fit([1, 2, "3"], [90, 80, 70], s0=100),
    lambda: kinetics.fit("123", [90, 80, 70], s0=100),
    lambda: kinetics.fit([1, 2, 3], [90, 80, 70], s0="100"),
    lambda: kinetics.fit([{"t": [1], "c": [2], "colour": 3}]),
])
def test_values_of_the_wrong_type_raise_type_error(call):
    with pytest.raises(TypeError):
        call()


def test_a_bad_file_has_the_commands_message(tmp_path):
    bad = tmp_path / "bad.csv"
    bad.write_text("# time-unit = h\n# s0 = 100\ntime,conc\n1,90\n2,abc\n")
    with pytest.raises(ValueError) as error:
        kinetics.read_csv(bad)
    assert str(error.value) == command_error("fit", "--model", "solkar", str(bad))
    with pytest.raises(ValueError) as error:
        kinetics.read_data_file(S0_100)
    assert "not one of the programs' input data files" in str(error.value)


def test_models_list_the_laws_with_units():
    laws = {m.name: m for m in kinetics.models()}
    assert {"varso", "brelkan", "querval", "fadriel", "pivraxen", "solkar"} <= set(laws)
    assert [p.name for p in laws["solkar"].parameters] == ["KS", "Umax"]
    assert laws["querval"].needs == "CI"
