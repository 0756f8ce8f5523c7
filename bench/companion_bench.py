#!/usr/bin/python3
"""The companion beside its SciPy peer (bench/peer_fits.py), on one core, in one run.

For each workload it writes generated (seeded) curves as CSV files, one a curve, then in
rounds, the sides taking turns (the order reversed every other round):

- the peer: one pass over every curve in this process;
- `kinetics batch --jobs 1` as the process users run: the folder in, the summary out;
- the analysis library in process (kin_library_passes): the same curves, one pass.

The peer's RSS and interval ends are held against the summary's, and the library's
against the summary's, curve by curve: a mismatch voids the workload (it is printed, and
the exit status is 1). Each side's figure is its median over the rounds, the ratio the
median of the rounds' ratios. Prints a markdown table, with the load average.

Usage: companion_bench.py BUILD_DIR [--rounds N] [--scale F] [--only NAME] [--cpu K] [--all] [--keep DIR]
"""
import argparse
import csv
import math
import os
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

os.environ.setdefault("OPENBLAS_NUM_THREADS", "1")
os.environ.setdefault("OMP_NUM_THREADS", "1")
t_import = time.perf_counter()
import numpy as np  # noqa: E402

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import peer_fits  # noqa: E402
t_import = time.perf_counter() - t_import

# Agreement asked of the two sides: the optimum's RSS to 1E-7 (both stop far closer to
# it), an interval end to 3E-4 (each side's end is within 5E-5 to 1E-4 of the crossing in
# the log-parameter), an open end open on both sides.
RSS_TOL = 1e-7
END_TOL = 3e-4


def saturation_curves(count, points, seed):
    """KS 10-200 mg/L, Umax 1-20 mg/L/h, S0 100, to about 80% conversion, noise 1 mg/L."""
    rng = np.random.default_rng(seed)
    out = []
    for _ in range(count):
        ks, um = rng.uniform(10, 200), rng.uniform(1, 20)
        n = int(rng.integers(points[0], points[1] + 1))
        last = (ks * math.log(5) + 80) / um
        t = last * np.arange(1, n + 1) / n
        law = peer_fits.Saturation(100.0, 0.0, t, t)
        c = law.evaluate(np.log([ks, um]))[0] + rng.normal(0, 1.0, n)
        out.append((100.0, 0.0, t, c))
    return out


def growth_curves(count, points, seed):
    """KS 5-50 mg/L, YLD 0.1-1, Umax 0.1-1 per hour, S0 100, X0 10, to 90% conversion,
    noise 2% of S0."""
    rng = np.random.default_rng(seed)
    out = []
    for _ in range(count):
        ks, yld, um = rng.uniform(5, 50), rng.uniform(0.1, 1), rng.uniform(0.1, 1)
        n = int(rng.integers(points[0], points[1] + 1))
        D = 10 + yld * 100
        B = ks * yld / D
        last = ((1 + B) * math.log((10 + yld * 90) / 10) - B * math.log(0.1)) / um
        t = last * np.arange(1, n + 1) / n
        law = peer_fits.Growth(100.0, 10.0, t, t)
        c = law.evaluate(np.log([ks, yld, um]))[0] + rng.normal(0, 2.0, n)
        out.append((100.0, 10.0, t, c))
    return out


# name, model, curves(scale), profiles, rounds
WORKLOADS = [
    ("saturation-short", "solkar", lambda k: saturation_curves(k(1000), (20, 40), 20261225), 5),
    ("growth", "varso", lambda k: growth_curves(k(500), (20, 40), 20261226), 3),
    ("saturation-long", "solkar", lambda k: saturation_curves(k(100), (2000, 2000), 20261227), 5),
]
TITLES = {
    "saturation-short": "two-parameter law (`solkar`), {n} curves of 20-40 points",
    "growth": "growth law with yield (`varso`), {n} curves of 20-40 points",
    "saturation-long": "two-parameter law (`solkar`), {n} curves of 2000 points",
}


def write_curves(folder, curves):
    os.makedirs(folder)
    for i, (s0, second, t, c) in enumerate(curves):
        with open(os.path.join(folder, f"c{i:04d}.csv"), "w") as f:
            f.write(f"# generated for the companion benchmark\n# time-unit = h\n# s0 = {s0!r}\n")
            if second:
                f.write(f"# x0 = {second!r}\n")
            f.write("time,S\n")
            for a, b in zip(t, c):
                f.write(f"{a!r},{b!r}\n")


def number(cell):
    return float(cell) if cell != "" else None


def read_summary(path, names):
    """Per curve: (termination, rss, [lower], [upper])."""
    rows = {}
    with open(path, newline="") as f:
        for row in csv.DictReader(f):
            i = int(os.path.basename(row["file"])[1:5])
            rows[i] = (row["termination"], number(row["rss"]),
                       [number(row[f"{p}_lower"]) for p in names], [number(row[f"{p}_upper"]) for p in names])
    return rows


def differs(a, b, tol):
    if a is None or b is None:
        return (a is None) != (b is None)
    return not (abs(a - b) <= tol * max(abs(a), abs(b)))


def mismatches(label, names, reference, other):
    """Lines naming every curve where `other` (rss, lower, upper per curve) is not `reference`."""
    out = []
    for i in sorted(set(reference) | set(other)):
        if i not in reference or i not in other:
            out.append(f"{label}: curve c{i:04d} missing on one side")
            continue
        term, rss, lo, up = reference[i]
        orss, olo, oup = other[i][-3:]
        if term != "converged":
            out.append(f"{label}: curve c{i:04d}: kinetics {term}")
        if differs(rss, orss, RSS_TOL):
            lower = "kinetics" if rss < orss else "the other side"
            out.append(f"{label}: curve c{i:04d}: RSS {rss!r} (kinetics) against {orss!r}: {lower} lower")
        for j, p in enumerate(names):
            for end, a, b in (("lower", lo[j], olo[j]), ("upper", up[j], oup[j])):
                if differs(a, b, END_TOL):
                    out.append(f"{label}: curve c{i:04d}: {p} {end} end {a!r} (kinetics) against {b!r}")
    return out


class Library:
    """kin_library_passes on two pipes: one pass over the folder's curves per request."""

    def __init__(self, binary, model, folder):
        self.p = subprocess.Popen([binary, model, folder], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)

    def run_pass(self, profiles):
        """Seconds per curve, and per curve (rss, lower, upper)."""
        self.p.stdin.write("full\n" if profiles else "plain\n")
        self.p.stdin.flush()
        seconds = float(self.p.stdout.readline())
        results = {}
        for _ in range(int(self.p.stdout.readline())):
            cells = self.p.stdout.readline().split()
            i, rss, ends = int(cells[0]), float(cells[1]), [None if v == "open" else float(v) for v in cells[2:]]
            results[i] = (rss, ends[0::2], ends[1::2])
        return seconds, results

    def close(self):
        self.p.stdin.close()
        self.p.wait()


def peer_pass(model, curves, profiles):
    t0 = time.perf_counter()
    results = {}
    for i, (s0, second, t, c) in enumerate(curves):
        r = peer_fits.analyse(model, s0, second, t, c, profiles)
        results[i] = (r["rss"], r["lower"], r["upper"])
    return (time.perf_counter() - t0) / len(curves), results


def batch_run(kinetics, model, folder, profiles, out):
    args = [kinetics, "batch", "--model", model, "--jobs", "1", "--out", out, folder]
    if not profiles:
        args.insert(2, "--no-profiles")
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    t0 = time.perf_counter()
    r = subprocess.run(args, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    wall = time.perf_counter() - t0
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    if r.returncode not in (0, 1):
        sys.exit(f"kinetics batch failed ({r.returncode}): {r.stderr.strip()}")
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return wall, cpu


def run_workload(name, model, curves, profiles, rounds, kinetics, library_binary, work):
    names = peer_fits.LAWS[model][1]
    folder = os.path.join(work, name)
    if not os.path.isdir(folder):
        write_curves(folder, curves)
    summary = os.path.join(work, f"{name}-{int(profiles)}.csv")
    library = Library(library_binary, model, folder)
    sides = {"peer": [], "batch": [], "batch_cpu": [], "library": []}
    problems = []
    n = len(curves)
    for r in range(rounds):
        order = ["peer", "batch", "library"] if r % 2 == 0 else ["library", "batch", "peer"]
        for side in order:
            if side == "peer":
                seconds, peer_results = peer_pass(model, curves, profiles)
                sides["peer"].append(seconds)
            elif side == "batch":
                wall, cpu = batch_run(kinetics, model, folder, profiles, summary)
                sides["batch"].append(wall / n)
                sides["batch_cpu"].append(cpu / n)
            else:
                seconds, library_results = library.run_pass(profiles)
                sides["library"].append(seconds)
        if r == 0:
            reference = read_summary(summary, names)
            label = f"{name}{' with profiles' if profiles else ''}"
            problems += mismatches(f"{label}, peer", names, reference, peer_results)
            problems += mismatches(f"{label}, library", names, reference, library_results)
    library.close()
    ratio = statistics.median(p / b for p, b in zip(sides["peer"], sides["batch"]))
    ratio_lib = statistics.median(p / b for p, b in zip(sides["peer"], sides["library"]))
    med = {k: statistics.median(v) for k, v in sides.items()}
    return med, ratio, ratio_lib, problems


def figure(seconds):
    return f"{seconds * 1e3:.3g} ms" if seconds >= 1e-3 else f"{seconds * 1e6:.3g} us"


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("build", help="the build folder (bin/kinetics, bin/kin_library_passes)")
    ap.add_argument("--rounds", type=int, help="rounds per workload (default 5, 3 for the growth law's profiles)")
    ap.add_argument("--scale", type=float, default=1.0, help="fraction of each workload's curves, for a quick trial")
    ap.add_argument("--only", help="one workload: " + ", ".join(w[0] for w in WORKLOADS))
    ap.add_argument("--all", action="store_true", help="print every difference between the sides")
    ap.add_argument("--keep", metavar="DIR", help="write the curves and summaries into DIR (new) and keep them")
    ap.add_argument("--cpu", type=int, help="the core for every side (default: the last this process may use)")
    a = ap.parse_args()
    kinetics = os.path.join(os.path.abspath(a.build), "bin", "kinetics")
    library_binary = os.path.join(os.path.abspath(a.build), "bin", "kin_library_passes")
    for b in (kinetics, library_binary):
        if not os.access(b, os.X_OK):
            sys.exit(f"{b}: not built (configure with -DKIN_BUILD_BENCH=ON)")
    cpu = a.cpu if a.cpu is not None else max(os.sched_getaffinity(0))
    os.sched_setaffinity(0, {cpu})  # every side runs on this core, one at a time
    scale = lambda k: max(2, round(k * a.scale))  # noqa: E731
    commit = subprocess.run(["git", "-C", os.path.dirname(os.path.abspath(__file__)), "rev-parse", "--short", "HEAD"],
                            capture_output=True, text=True).stdout.strip()
    print(f"commit {commit}; core {cpu}; load average at the start {os.getloadavg()[0]:.2f} "
          f"(1 min), {os.getloadavg()[1]:.2f} (5 min); {os.cpu_count()} cores")
    print(f"peer start-up (numpy, scipy.optimize, special, stats): {t_import:.2f} s, not counted\n")
    rows, problems = [], []
    if a.keep:
        os.makedirs(a.keep)
    work = os.path.abspath(a.keep) if a.keep else tempfile.mkdtemp(prefix="kin-companion-bench-")
    try:
        for name, model, make, growth_rounds in WORKLOADS:
            if a.only and a.only != name:
                continue
            curves = make(scale)
            for profiles in (False, True):
                rounds = a.rounds or (growth_rounds if profiles else 5)
                med, ratio, ratio_lib, bad = run_workload(name, model, curves, profiles, rounds, kinetics,
                                                          library_binary, work)
                problems += bad
                what = TITLES[name].format(n=len(curves)) + (", with profiles" if profiles else ", plain")
                void = f" VOID: {len({line.split(':')[1] for line in bad})} curves differ" if bad else ""
                rows.append(f"| {what} | {figure(med['peer'])} | {figure(med['batch'])} "
                            f"({figure(med['batch_cpu'])} CPU) | {figure(med['library'])} | {ratio:.1f}x | "
                            f"{ratio_lib:.1f}x | {rounds}{void} |")
                print(f"done: {what}, load average {os.getloadavg()[0]:.2f}", file=sys.stderr)
    finally:
        if not a.keep:
            shutil.rmtree(work)
    print("| workload (one core) | peer per curve | `kinetics batch --jobs 1` per curve | library per curve | "
          "ratio to the batch | ratio to the library | rounds |")
    print("|---|---|---|---|---|---|---|")
    print("\n".join(rows))
    print(f"\nload average at the end {os.getloadavg()[0]:.2f} (1 min), {os.getloadavg()[1]:.2f} (5 min)")
    if problems:
        print(f"\nVOID: {len(problems)} differences between the sides"
              f"{' (the first 40; --all for every one)' if len(problems) > 40 and not a.all else ''}:")
        print("\n".join(problems if a.all else problems[:40]))
        sys.exit(1)
    print("every curve: the same RSS and interval ends on both sides")


if __name__ == "__main__":
    main()
