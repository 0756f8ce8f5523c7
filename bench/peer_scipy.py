#!/usr/bin/python3
"""A general-purpose peer fit of the same 60-point QUERVAL curve, side by side with a
whole scripted run of our program on it.

The peer: SciPy's Nelder-Mead over (KU, KM, VM) from the bundled example's initial
guesses, each model concentration from brentq on the integrated rate equation.
Ours: build/bin/querval, banner to report, standard input from a file, in a scratch folder.

Usage: /usr/bin/python3 bench/peer_scipy.py <build>/bin/querval [repeats]
"""
import math
import os
import statistics
import subprocess
import sys
import tempfile
import time

import numpy as np
from scipy.optimize import brentq, minimize

S0, CI = 100.0, 10.0
GUESS = (15.0, 25.0, 4.0)  # KU, KM, VM of examples/querval/QUERVAL.DAT
TRUE = (20.0, 30.0, 5.0)


def fy(S, t, ku, km, vm):
    return km * math.log(S0 / S) + (1 + CI / ku) * (S0 - S) - vm * t


def model(t, ku, km, vm):
    if vm * t <= 0:
        return S0
    return brentq(fy, 1e-12, S0, args=(t, ku, km, vm), xtol=1e-12)


def g124(v):
    """The record edit G12.4 for the positive values of this file."""
    for digits, limit in ((4, 1), (3, 10), (2, 100), (1, 1000)):
        if v < limit:
            return f"{v:8.{digits}f}    "
    raise ValueError(v)


def curve():
    times = [0.5 * (i + 1) for i in range(60)]
    conc = [model(t, *TRUE) * (1.01 if i % 2 else 0.99) for i, t in enumerate(times)]
    return times, conc


def data_file(times, conc):
    head = ["    60    3    2HN", "     100.000    ", "     10.0000    ", "     15.0000    ",
            "     25.0000    ", "     4.00000    "]
    rows = [" " + g124(t) + g124(c) for t, c in zip(times, conc)]
    return "\r\n".join(head + rows) + "\r\n"


def peer_fit(times, conc):
    t = np.array(times)
    y = np.array(conc)

    def sse(x):
        ku, km, vm = np.abs(x)
        return float(sum((yi - model(ti, ku, km, vm)) ** 2 for ti, yi in zip(t, y)))

    return minimize(sse, GUESS, method="Nelder-Mead", options={"xatol": 1e-6, "fatol": 1e-10})


def main():
    program = sys.argv[1]
    repeats = int(sys.argv[2]) if len(sys.argv) > 2 else 20
    times, conc = curve()
    text = data_file(times, conc)
    peer, ours = [], []
    for _ in range(repeats):
        start = time.perf_counter()
        fit = peer_fit(times, conc)
        peer.append(time.perf_counter() - start)
    with tempfile.TemporaryDirectory() as d:
        keys = "\n99\n" + "0\n" * 60
        for _ in range(repeats):
            with open(os.path.join(d, "QUERVAL.DAT"), "w", newline="") as f:
                f.write(text)
            start = time.perf_counter()
            done = subprocess.run([program], cwd=d, input=keys.encode(), stdout=subprocess.DEVNULL)
            ours.append(time.perf_counter() - start)
            assert done.returncode == 0, done.returncode
        report = open(os.path.join(d, "QUERVOUT.DAT")).read()
    p, o = statistics.median(peer), statistics.median(ours)
    print(f"peer Nelder-Mead + brentq fit: median {p * 1e3:.1f} ms, {fit.nfev} objective calls, "
          f"x = {np.abs(fit.x)}")
    print(f"whole scripted run of querval: median {o * 1e3:.2f} ms")
    print(f"ratio peer fit / our whole run: {p / o:.0f}")
    print(report.splitlines()[0] if report else "")


if __name__ == "__main__":
    main()
