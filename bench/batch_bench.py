#!/usr/bin/python3
"""Throughput of `kinetics batch` beside its SciPy peer (peer_batch_fit.py) in one run.

Generates (seeded) 200 two-parameter saturation curves of 60 points and 200 growth curves
of 22 points, times `kinetics batch` on them on one core and on all cores, with and without
profile intervals, times the peer on one core on the first curves of the same files, and
shows the cost at 1x, 10x and 100x the curves and at 60, 600 and 6000 points per curve.
Prints markdown tables.

Usage: batch_bench.py KINETICS [PEER_PLAIN_CURVES] [PEER_PROFILE_CURVES]"""

import json
import math
import os
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import peer_batch_fit as peer  # noqa: E402  (the same laws generate the curves)

HERE = os.path.dirname(os.path.abspath(__file__))


def write_curve(path, times, conc, s0, x0=None):
    with open(path, "w") as f:
        f.write("# generated for the batch benchmark\n# time-unit = h\n")
        if x0 is not None:
            f.write(f"# x0 = {x0}\n")
        f.write("time,S\n")
        f.write(f"0,{s0!r}\n")
        for t, c in zip(times, conc):
            f.write(f"{t!r},{c!r}\n")


def generate(folder, rng):
    sets = {}
    enzyme = os.path.join(folder, "enzyme")
    os.makedirs(enzyme)
    times = np.arange(1, 61) * 0.25
    for i in range(200):
        p = [rng.uniform(20, 50), rng.uniform(4, 8)]
        s = peer.model_s(peer.solkar_f, p, 100.0, 0.0, times)
        c = np.maximum(s + rng.normal(0, 0.3, len(times)), 0.01)
        write_curve(os.path.join(enzyme, f"e{i:03d}.csv"), times, c, 100.0)
    sets["enzyme"] = ("solkar", enzyme, 60)
    growth = os.path.join(folder, "growth")
    os.makedirs(growth)
    times = np.arange(1, 23) * 0.5
    for i in range(200):
        p = [rng.uniform(2, 6), rng.uniform(0.45, 0.7), rng.uniform(0.25, 0.35)]
        s = peer.model_s(peer.varso_f, p, 100.0, 10.0, times)
        c = np.maximum(s + rng.normal(0, 0.5, len(times)), 0.01)
        write_curve(os.path.join(growth, f"g{i:03d}.csv"), times, c, 100.0, 10.0)
    sets["growth"] = ("varso", growth, 22)
    return sets


def time_batch(kinetics, model, folder, jobs, profiles, repeats=3):
    """The best wall-clock time of `repeats` whole runs, and the CPU time of that run."""
    args = [kinetics, "batch", "--model", model, "--jobs", str(jobs), "--out", os.devnull, folder]
    if not profiles:
        args.insert(2, "--no-profiles")
    best, cpu = math.inf, math.inf
    for _ in range(repeats):
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        start = time.perf_counter()
        r = subprocess.run(args, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        wall = time.perf_counter() - start
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        if r.returncode not in (0, 1):
            sys.exit(f"kinetics batch failed: {r.stderr}")
        if wall < best:
            best = wall
            cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return best, cpu


def failed_rows(kinetics, model, folder):
    out = subprocess.run([kinetics, "batch", "--model", model, "--no-profiles", folder],
                         capture_output=True, text=True).stdout.splitlines()[1:]
    return sum(1 for line in out if not line.endswith(","))


def time_peer(model, folder, profiles, limit):
    files = sorted(os.path.join(folder, f) for f in os.listdir(folder))
    r = subprocess.run(["/usr/bin/python3", os.path.join(HERE, "peer_batch_fit.py"), model,
                        "1" if profiles else "0", str(limit)] + files,
                       capture_output=True, text=True, check=True, env={**os.environ, "OMP_NUM_THREADS": "1",
                                                                       "OPENBLAS_NUM_THREADS": "1"})
    return json.loads(r.stdout)


def main():
    kinetics = os.path.abspath(sys.argv[1])
    peer_plain = int(sys.argv[2]) if len(sys.argv) > 2 else 40
    peer_profiles = int(sys.argv[3]) if len(sys.argv) > 3 else 8
    cores = os.cpu_count()
    work = tempfile.mkdtemp(prefix="kin-batch-bench-")
    try:
        sets = generate(work, np.random.default_rng(14))
        print(f"cores: {cores}; kinetics best of 3 whole runs (process start included); "
              f"peer on one core over its first {peer_plain} (plain) and {peer_profiles} (profiles) curves\n")
        print(f"load average before: {os.getloadavg()[0]:.1f}\n")
        print("| curves | intervals | kinetics 1 core, curves/s | kinetics all cores, curves/s | "
              "parallel efficiency | CPU ms per curve, 1 core / all cores | peer 1 core, curves/s | "
              "ratio per core | failed rows |")
        print("|---|---|---|---|---|---|---|---|---|")
        import_seconds = None
        for name, (model, folder, points) in sets.items():
            fails = failed_rows(kinetics, model, folder)
            for profiles in (False, True):
                wall1, cpu1 = time_batch(kinetics, model, folder, 1, profiles)
                wall_n, cpu_n = time_batch(kinetics, model, folder, cores, profiles)
                one, all_ = 200 / wall1, 200 / wall_n
                p = time_peer(model, folder, profiles, peer_profiles if profiles else peer_plain)
                import_seconds = p["import_seconds"]
                rate = p["curves"] / p["seconds"]
                print(f"| 200 {name} ({model}, {points} points) | {'profiles' if profiles else 'none'} | "
                      f"{one:.0f} | {all_:.0f} | {all_ / one / cores:.0%} | {1000 * cpu1 / 200:.2f} / "
                      f"{1000 * cpu_n / 200:.2f} | {rate:.2f} | {one / rate:.0f} | {fails} |")
        print(f"\npeer start-up (importing numpy, scipy.optimize, scipy.stats): {import_seconds:.2f} s, not counted\n")

        # Linear growth: the enzyme set copied to 10x and 100x the curves.
        model, folder, _ = sets["enzyme"]
        print("| curves | all cores, no intervals: s / CPU ms per curve | all cores, profiles: s / CPU ms per curve |")
        print("|---|---|---|")
        names = sorted(os.listdir(folder))
        for factor in (1, 10, 100):
            big = os.path.join(work, f"x{factor}")
            os.makedirs(big)
            for k in range(factor):
                for n in names:
                    os.link(os.path.join(folder, n), os.path.join(big, f"{k:03d}-{n}"))
            count = factor * len(names)
            plain, plain_cpu = time_batch(kinetics, model, big, cores, False, repeats=1 if factor == 100 else 3)
            prof, prof_cpu = time_batch(kinetics, model, big, cores, True, repeats=1)
            print(f"| {count} | {plain:.2f} / {1000 * plain_cpu / count:.3f} | {prof:.2f} / {1000 * prof_cpu / count:.3f} |")

        # Linear in the points per curve: 50 saturation curves of 60, 600 and 6000 points
        # over the same time span, one core.
        print("\n| points per curve | 1 core, no intervals: CPU ms per curve | per point, us |")
        print("|---|---|---|")
        rng = np.random.default_rng(15)
        for points in (60, 600, 6000):
            dense = os.path.join(work, f"p{points}")
            os.makedirs(dense)
            times = np.arange(1, points + 1) * (15.0 / points)
            for i in range(50):
                p = [rng.uniform(20, 50), rng.uniform(4, 8)]
                c = np.maximum(peer.model_s(peer.solkar_f, p, 100.0, 0.0, times) + rng.normal(0, 0.3, points), 0.01)
                write_curve(os.path.join(dense, f"d{i:03d}.csv"), times, c, 100.0)
            _, cpu = time_batch(kinetics, "solkar", dense, 1, False)
            print(f"| {points} | {1000 * cpu / 50:.3f} | {1e6 * cpu / 50 / points:.2f} |")
        print(f"\nload average after: {os.getloadavg()[0]:.1f}")
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
