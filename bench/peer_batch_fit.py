#!/usr/bin/python3
"""The SciPy peer of `kinetics batch`: the same CSV curves fitted one by one on one core,
least_squares on log-parameters with S(t) solved by brentq at every observation, and
optionally both profile-likelihood ends of every parameter (brentq on the re-optimised
profile, an end open beyond 1E+04 times the estimate or below 1E-04 times it).

Usage: peer_batch_fit.py MODEL PROFILES(0|1) LIMIT FILE...   Prints one JSON line."""

import json
import math
import sys
import time
import warnings

t_import = time.perf_counter()
import numpy as np
from scipy.optimize import brentq, least_squares
from scipy.stats import f as f_dist
t_import = time.perf_counter() - t_import

# Trial steps of the optimiser far out (an exp overflowing, a log of 0) are rejected by
# it; their warnings say nothing about the fit.
warnings.simplefilter("ignore")
np.seterr(all="ignore")


def solkar_f(s, t, s0, second, ks, umax):
    return ks * math.log(s0 / s) + (s0 - s) - umax * t


def varso_f(s, t, s0, x0, ks, yld, umax):
    den = x0 + yld * s0
    a = (x0 + ks * yld + s0 * yld) / den
    b = ks * yld / den
    return a * math.log((x0 + yld * (s0 - s)) / x0) - b * math.log(s / s0) - umax * t


LAWS = {"solkar": (solkar_f, 2), "varso": (varso_f, 3)}


def model_s(law, p, s0, second, times):
    out = np.empty(len(times))
    for i, t in enumerate(times):
        if t <= 0:
            out[i] = s0
            continue
        lo = s0 * 1e-300
        if law(lo, t, s0, second, *p) <= 0:  # used up to the last double
            out[i] = 0.0
            continue
        out[i] = brentq(law, lo, s0, args=(t, s0, second, *p), xtol=1e-14 * s0, rtol=1e-15)
    return out


def read_curve(path):
    s0 = second = None
    rows = []
    with open(path) as f:
        for line in f:
            line = line.strip()
            if line.startswith("#"):
                key, _, value = line[1:].partition("=")
                if key.strip() in ("x0", "ci"):
                    second = float(value)
                continue
            try:
                rows.append([float(v) for v in line.split(",")])
            except ValueError:
                pass  # the header
    rows = np.array(rows)
    t, c = rows[:, 0], rows[:, 1]
    s0 = c[0]  # a first row at time 0 gives S0 and is no observation
    return t[1:], c[1:], s0, second or 0.0


def fit(law, start, t, c, s0, second, fixed=None):
    """least_squares on log-parameters; `fixed` = (index, value) holds one parameter."""
    idx = [i for i in range(len(start)) if fixed is None or i != fixed[0]]

    def full(q):
        p = np.empty(len(start))
        p[idx] = np.exp(q)
        if fixed is not None:
            p[fixed[0]] = fixed[1]
        return p

    def residuals(q):
        return model_s(law, full(q), s0, second, t) - c

    r = least_squares(residuals, np.log(np.asarray(start)[idx]), method="lm", xtol=1e-10, ftol=1e-10)
    return full(r.x), float(2 * r.cost)


def profile_end(law, best, j, rss_max, t, c, s0, second, direction):
    """The value of parameter j where the profile RSS crosses rss_max, or None (open)."""
    est = best[j]
    warm = best.copy()

    def excess(v):
        nonlocal warm
        p, rss = fit(law, warm, t, c, s0, second, fixed=(j, v))
        warm = p
        return rss - rss_max

    inside, v = est, est
    while True:
        v = v * 2 if direction > 0 else v / 2
        if v > 1e4 * est or v < 1e-4 * est:
            return None
        if excess(v) > 0:
            break
        inside = v
    warm = best.copy()
    return brentq(excess, inside, v, rtol=1e-4)


def analyse(law, npar, path, profiles, level=0.95):
    t, c, s0, second = read_curve(path)
    # Start: the generating values' neighbourhood, which the peer is given for free.
    start = {2: [30.0, 5.0], 3: [5.0, 0.5, 0.3]}[npar]
    best, rss = fit(law, start, t, c, s0, second)
    ends = []
    if profiles:
        n = len(t)
        rss_max = rss * (1 + f_dist.ppf(level, 1, n - npar) / (n - npar))
        for j in range(npar):
            ends.append((profile_end(law, best, j, rss_max, t, c, s0, second, -1),
                         profile_end(law, best, j, rss_max, t, c, s0, second, +1)))
    return best, rss, ends


def main():
    model, profiles, limit = sys.argv[1], sys.argv[2] == "1", int(sys.argv[3])
    files = sys.argv[4:4 + limit]
    law, npar = LAWS[model]
    start = time.perf_counter()
    for path in files:
        analyse(law, npar, path, profiles)
    seconds = time.perf_counter() - start
    print(json.dumps({"curves": len(files), "seconds": seconds, "import_seconds": t_import}))


if __name__ == "__main__":
    main()
