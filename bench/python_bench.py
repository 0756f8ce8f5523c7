#!/usr/bin/python3
"""The Python module beside SciPy's least_squares in the same process, on the same curves.

200 seeded two-parameter saturation curves (solkar: KS 10 to 200 mg/L, Umax 1 to 20 mg/L/h,
S0 100, 20 to 40 points to about 80% conversion, noise 1 mg/L). The peer is what a user
writes with SciPy: least_squares (method "lm") on log-parameters with S(t) in closed form
through lambertw and the Jacobian from the same evaluation (one lambertw per iteration),
standard errors from the Jacobian, and for the profiles each end found by brentq on the
profile with the other parameter re-fitted from the previous trial's optimum (warm starts),
to 1e-4 in the log-parameter. Every curve's RSS and profile ends are compared between the
two sides; a mismatch voids the run. The sides take turns, one pass over the curves each,
and the figure given is the median of the rounds.

Usage: PYTHONPATH=build/python /usr/bin/python3 bench/python_bench.py [rounds]
"""
import math
import os
import statistics
import sys
import time

import numpy as np
from scipy import optimize, special, stats

import kinetics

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


class Peer:
    """least_squares with the residuals and the Jacobian from one evaluation of S(t)."""

    def __init__(self, t, c):
        self.t, self.c, self._at, self._value = t, c, None, None

    def _evaluate(self, theta):
        if self._at is None or not np.array_equal(theta, self._at):
            ks, um = np.exp(theta)
            s = closed_form(theta, self.t)
            den = ks + s
            jac = np.column_stack((s * np.log(S0 / s) / den * ks, -self.t * s / den * um))
            self._at, self._value = theta.copy(), (self.c - s, -jac)
        return self._value

    def fit(self, theta0, fixed=None):
        if fixed is None:
            res = optimize.least_squares(lambda th: self._evaluate(th)[0], theta0,
                                         jac=lambda th: self._evaluate(th)[1], method="lm")
            return res.x, 2 * res.cost, res.jac
        j, v = fixed
        k = 1 - j

        def full(x):
            th = np.empty(2)
            th[j], th[k] = v, x[0]
            return th

        res = optimize.least_squares(lambda x: self._evaluate(full(x))[0], [theta0[k]],
                                     jac=lambda x: self._evaluate(full(x))[1][:, [k]], method="lm")
        return full(res.x), 2 * res.cost, None

    def start(self):
        i = next((i for i in range(len(self.c)) if S0 - self.c[i] >= 0.1 * S0), len(self.c) - 1)
        return np.log([S0, 2 * (S0 - self.c[i]) / self.t[i]])

    def analyse(self, profiles):
        theta, rss, jac = self.fit(self.start())
        n = len(self.c)
        cov = np.linalg.inv(jac.T @ jac) * rss / (n - 2)
        out = {"rss": rss, "se": np.exp(theta) * np.sqrt(np.diag(cov))}
        if not profiles:
            return out
        threshold = rss * (1 + stats.f.ppf(0.95, 1, n - 2) / (n - 2))
        ends = []
        for j in range(2):
            step = max(math.sqrt(cov[j, j]), 1e-3)
            for side in (-1, 1):
                ends.append(self.profile_end(theta, threshold, j, side, step))
        out["ends"] = ends
        return out

    def profile_end(self, theta, threshold, j, side, step):
        warm = theta.copy()

        def excess(v):
            nonlocal warm
            warm, value, _ = self.fit(warm, (j, v))
            return value - threshold

        inner, outer = theta[j], theta[j] + side * step
        for _ in range(40):
            if excess(outer) > 0:
                return math.exp(optimize.brentq(excess, inner, outer, xtol=1e-4))
            inner, outer = outer, outer + side * step * 2
            step *= 2
        return None  # open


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
    return [Peer(t, c).analyse(profiles) for t, c in data]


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
    result's JSON turned into objects, timed apart from the fit itself."""
    import json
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
    for text in results:
        kinetics.Result(json.loads(text))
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
