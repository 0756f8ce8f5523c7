#!/usr/bin/python3
"""The Python module beside SciPy's least_squares in the same process, on the same curves.

200 seeded two-parameter saturation curves (solkar: KS 10 to 200 mg/L, Umax 1 to 20 mg/L/h,
S0 100, 20 to 40 points to about 80% conversion, noise 1 mg/L). The peer is the companion
bench's (bench/peer_fits.py: least_squares "lm" on log-parameters, the closed form with the
Jacobian from the same evaluation, warm-started profile fits, brentq to 1e-4 in the
log-parameter, the companion's tolerances), here in the module's own process. Every
curve's RSS and profile ends are compared between the two sides; a mismatch voids the run. The sides take turns, one pass over the curves each,
and the figure given is the median of the rounds.

Usage: PYTHONPATH=build/python /usr/bin/python3 bench/python_bench.py [rounds]
"""
import math
import os
import statistics
import sys
import time

import numpy as np
from scipy import special

import kinetics

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import peer_fits  # noqa: E402  the companion bench's SciPy peer

S0 = 100.0


def closed_form(theta, t):
    ks, um = np.exp(theta)
    z = (S0 / ks) * np.exp((S0 - um * t) / ks)
    return ks * special.lambertw(z).real


def curves(count=200, seed=7):
    rng = np.random.default_rng(seed)
    out = []
    for _ in range(count):
        ks, um = rng.uniform(10, 200), rng.uniform(1, 20)
        n = int(rng.integers(20, 41))
        # Time to about 80% conversion from the integrated law.
        t_end = (ks * math.log(S0 / 20.0) + S0 - 20.0) / um
        t = np.linspace(t_end / n, t_end, n)
        c = closed_form(np.log([ks, um]), t) + rng.normal(0, 1, n)
        out.append((t, np.maximum(c, 0.01)))
    return out


def kinetics_side(data, profiles, programs=False):
    out = []
    for t, c in data:
        r = kinetics.fit(t, c, model="solkar", s0=S0, profiles=profiles, programs=programs)
        ends = []
        for p in r.parameters:
            ends += [p.profile.lower, p.profile.upper]
        out.append({"rss": r.rss, "ends": ends})
    return out


def peer_side(data, profiles):
    out = []
    for t, c in data:
        r = peer_fits.analyse("solkar", S0, 0.0, t, c, profiles)
        out.append({"rss": r["rss"], "ends": [e for pair in zip(r["lower"], r["upper"]) for e in pair]})
    return out


def compare(ours, theirs, profiles):
    bad = []
    for i, (a, b) in enumerate(zip(ours, theirs)):
        if not math.isclose(a["rss"], b["rss"], rel_tol=1e-6):
            bad.append(f"curve {i}: RSS {a['rss']} here, {b['rss']} in the peer")
        if profiles:
            for k, (x, y) in enumerate(zip(a["ends"], b["ends"])):
                if (x is None) != (y is None) or (x is not None and not math.isclose(x, y, rel_tol=2e-3)):
                    bad.append(f"curve {i}: profile end {k} {x} here, {y} in the peer")
    return bad


def timed(side, data, profiles):
    start = time.perf_counter()
    result = side(data, profiles)
    return (time.perf_counter() - start) / len(data), result


def overhead_per_curve(data):
    """What the module adds to the analysis: the curve checked into the native form and the
    result turned into objects, timed apart from the fit itself."""
    from kinetics import _kinetics
    start = time.perf_counter()
    texts = []
    for t, c in data:
        curve = kinetics.Curve(t, c, s0=S0)
        settings = kinetics._settings("solkar", None, None, 0.95, "all", False)
        texts.append((curve, settings))
    build = time.perf_counter() - start
    results = [_kinetics.fit_json([cv._native], s) for cv, s in texts]
    start = time.perf_counter()
    for value in results:
        kinetics.Result(value)
    wrap = time.perf_counter() - start
    return (build + wrap) / len(data)


def main():
    rounds = int(sys.argv[1]) if len(sys.argv) > 1 else 5
    if hasattr(os, "sched_setaffinity"):
        os.sched_setaffinity(0, {sorted(os.sched_getaffinity(0))[0]})
    data = curves()
    print(f"{len(data)} curves, {rounds} rounds, load average {os.getloadavg()[0]:.2f}")
    for profiles in (False, True):
        label = "with profiles" if profiles else "plain"
        ours_t, theirs_t = [], []
        for r in range(rounds + 1):  # the first round warms up
            a, ours = timed(kinetics_side, data, profiles)
            b, theirs = timed(peer_side, data, profiles)
            if r:
                ours_t.append(a)
                theirs_t.append(b)
        bad = compare(ours, theirs, profiles)
        if bad:
            print(f"{label}: results differ, run void:\n  " + "\n  ".join(bad[:10]))
            continue
        ours_m, theirs_m = statistics.median(ours_t), statistics.median(theirs_t)
        print(f"{label}: kinetics {ours_m * 1e6:.0f} us per curve ({1 / ours_m:.0f} fits/s), "
              f"SciPy {theirs_m * 1e6:.0f} us ({1 / theirs_m:.0f} fits/s): {theirs_m / ours_m:.1f}x")
    default, _ = timed(lambda d, p: kinetics_side(d, p, programs=True), data, True)
    print(f"kinetics.fit with its defaults (the programs' simplex too, as kinetics fit): "
          f"{default * 1e6:.0f} us per curve with profiles")
    print(f"call overhead (curve in, objects out): {overhead_per_curve(data) * 1e6:.1f} us per curve")
    print(f"load average {os.getloadavg()[0]:.2f}")


if __name__ == "__main__":
    main()
