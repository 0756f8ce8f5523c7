#!/usr/bin/python3
"""The peer of the companion's fits: what a user would write with SciPy.

The two-parameter hyperbolic law in closed form, S = KS W((S0/KS) exp((S0 - Umax t)/KS)),
through scipy.special.lambertw, fitted by least_squares with an analytic Jacobian on
log-parameters; standard errors from the Jacobian; each profile interval end by brentq on
the profile (the other parameter re-optimised by least_squares at every trial value).

Usage: /usr/bin/python3 bench/peer_companion.py curves.csv [cpu]
Prints its start-up seconds, then for each line "plain" or "full" read from standard input
makes one pass over the curves (plain fits, or fits with standard errors and profile
intervals) and prints the seconds per curve and the inner fits per curve.
"""
import os
import sys
import time

T0 = time.perf_counter()
import numpy as np  # noqa: E402
from scipy import optimize, special, stats  # noqa: E402

STARTUP = time.perf_counter() - T0


def model(theta, s0, t):
    ks, um = np.exp(theta)
    z = (s0 / ks) * np.exp((s0 - um * t) / ks)
    S = ks * special.lambertw(z).real
    # dS/dKS and dS/dUmax from the implicit function KS ln(S0/S) + S0 - S - Umax t = 0.
    den = ks + S
    dks = S * np.log(s0 / S) / den
    dum = -t * S / den
    return S, np.column_stack((dks * ks, dum * um))


def fit(theta0, s0, t, c, fixed=None):
    """least_squares over log KS, log Umax; fixed = (index, value) holds one of them."""
    if fixed is None:
        res = optimize.least_squares(lambda th: c - model(th, s0, t)[0], theta0,
                                     jac=lambda th: -model(th, s0, t)[1], method="lm")
        return res.x, 2 * res.cost
    j, v = fixed
    k = 1 - j

    def full(x):
        th = np.empty(2)
        th[j], th[k] = v, x[0]
        return th

    res = optimize.least_squares(lambda x: c - model(full(x), s0, t)[0], [theta0[k]],
                                 jac=lambda x: -model(full(x), s0, t)[1][:, [k]], method="lm")
    return full(res.x), 2 * res.cost


def start(s0, t, c):
    i = next((i for i in range(len(c)) if s0 - c[i] >= 0.1 * s0), len(c) - 1)
    v0 = (s0 - c[i]) / t[i]
    return np.log([s0, 2 * v0])


def profile_end(theta, rss, j, side, T, se, s0, t, c, counter):
    def g(v):
        counter[0] += 1
        return fit(theta, s0, t, c, (j, v))[1] - T
    h = max(2 * se, 1e-3) if np.isfinite(se) else 0.1
    inner = theta[j]
    while h < np.log(1e4):
        outer = theta[j] + side * h
        if g(outer) > 0:
            return np.exp(optimize.brentq(g, min(inner, outer), max(inner, outer), xtol=2e-5))
        inner, h = outer, 2 * h
    return None


def analyse(s0, t, c, profiles, counter):
    theta, rss = fit(start(s0, t, c), s0, t, c)
    if not profiles:
        return theta
    n, p = len(t), 2
    J = model(theta, s0, t)[1]
    cov = np.linalg.pinv(J.T @ J) * rss / (n - p)
    se = np.sqrt(np.diag(cov))
    T = rss * (1 + stats.f.ppf(0.95, 1, n - p) / (n - p))
    ends = [profile_end(theta, rss, j, side, T, se[j], s0, t, c, counter) for j in range(2) for side in (-1, 1)]
    return theta, se, ends


def one_pass(curves, profiles, counter):
    """Seconds per curve of one pass over every curve."""
    t0 = time.perf_counter()
    for s0, t, c in curves:
        analyse(s0, t, c, profiles, counter)
    return (time.perf_counter() - t0) / len(curves)


def main():
    if len(sys.argv) > 2:
        os.sched_setaffinity(0, {int(sys.argv[2])})
    data = np.loadtxt(sys.argv[1], delimiter=",", skiprows=1)
    curves = []
    for k in np.unique(data[:, 0]):
        rows = data[data[:, 0] == k]
        curves.append((rows[0, 1], rows[:, 2], rows[:, 3]))
    print(STARTUP, flush=True)
    # One pass per request, so that the caller can interleave its own passes with ours.
    for line in sys.stdin:
        counter = [0]
        seconds = one_pass(curves, line.strip() == "full", counter)
        print(seconds, counter[0] / len(curves), flush=True)


if __name__ == "__main__":
    main()
