#!/usr/bin/python3
"""How `kinetics batch` scales over cores: the wall-clock efficiency T(1) / (j T(j)).

Writes 10,000 generated (seeded) two-parameter curves of 20-40 points (the companion
benchmark's saturation workload) as CSV files, then in rounds runs `kinetics batch --jobs
j --out summary.csv folder/` for each number of jobs, the order of the jobs reversed every
other round, with and without profiles (and with --plots on a fiftieth of the curves), and
the machine's own ceiling: the same plain work split into j parts run as j one-job processes
at once, which no program's own parallelism can beat. Every
run's summary must be byte-identical to the one-job run's. Each figure is the median over
the rounds; the load average is printed before and after, since other work on the machine
takes cores from the wide runs first. Beside each wall-clock time, the median CPU time of the
process (user and system): a serial part shows as wall time that more jobs do not shorten
while the CPU time stays; a loaded machine, as wall time above CPU time / jobs.

Usage: batch_scaling.py BUILD_DIR [--rounds N] [--curves K] [--jobs 1,2,4,8,15]
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import companion_bench as cb  # noqa: E402  (the same generated curves)


def run(kinetics, folder, jobs, profiles, out, plots=None):
    args = [kinetics, "batch", "--model", "solkar", "--jobs", str(jobs), "--out", out, folder]
    if not profiles:
        args.insert(2, "--no-profiles")
    if plots:
        shutil.rmtree(plots, ignore_errors=True)
        args[2:2] = ["--plots", plots]
    start = time.perf_counter()
    with tempfile.TemporaryFile(mode="w+") as err:
        p = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=err, text=True)
        _, status, use = os.wait4(p.pid, 0)
        wall = time.perf_counter() - start
        p.returncode = os.waitstatus_to_exitcode(status)
        err.seek(0)
        if p.returncode not in (0, 1):
            sys.exit(f"kinetics batch failed ({p.returncode}): {err.read()}")
    with open(out, "rb") as f:
        return wall, use.ru_utime + use.ru_stime, f.read()


def run_apart(kinetics, parts, work):
    """The machine's own ceiling: one one-job process a part, all at once, no profiles."""
    args = [[kinetics, "batch", "--model", "solkar", "--no-profiles", "--jobs", "1",
             "--out", os.path.join(work, f"apart-{k}.csv"), part] for k, part in enumerate(parts)]
    start = time.perf_counter()
    procs = [subprocess.Popen(a, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL) for a in args]
    codes = [p.wait() for p in procs]
    wall = time.perf_counter() - start
    if any(c not in (0, 1) for c in codes):
        sys.exit(f"kinetics batch failed on a part ({codes})")
    return wall


def split_folder(folder, j, work):
    """The folder's files in j parts of nearly equal size, hard-linked (no copy)."""
    names = sorted(os.listdir(folder))
    parts = [os.path.join(work, f"parts-{j}", f"p{k}") for k in range(j)]
    for part in parts:
        os.makedirs(part)
    for i, name in enumerate(names):
        os.link(os.path.join(folder, name), os.path.join(parts[i % j], name))
    return parts


def print_row(label, jobs, times, cpus=None):
    """One table row: each number of jobs' median wall-clock time, its efficiency against
    one job and, where known, the process's median CPU time."""
    t1 = statistics.median(times[1]) if 1 in times else None
    cells = []
    for j in jobs:
        t = statistics.median(times[j])
        eff = f", {100 * t1 / (j * t):.0f}%" if t1 else ""
        cpu = f" (CPU {statistics.median(cpus[j]):.2f} s)" if cpus else ""
        cells.append(f"{t:.3f} s{eff}{cpu}")
    print(f"| {label} | " + " | ".join(cells) + " |")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("--rounds", type=int, default=4)
    ap.add_argument("--curves", type=int, default=10000)
    ap.add_argument("--jobs", default="1,2,4,8,15")
    a = ap.parse_args()
    kinetics = os.path.join(a.build, "bin", "kinetics")
    jobs = [int(j) for j in a.jobs.split(",")]
    work = tempfile.mkdtemp(prefix="kin-scaling-")
    try:
        folder = os.path.join(work, "curves")
        cb.write_curves(folder, cb.saturation_curves(a.curves, (20, 40), 20261228))
        few = os.path.join(work, "few")
        os.makedirs(few)
        for name in sorted(os.listdir(folder))[: max(1, a.curves // 50)]:
            shutil.copy(os.path.join(folder, name), few)
        print(f"load average at the start {os.getloadavg()[0]:.2f} (1 min), {os.getloadavg()[1]:.2f} (5 min)")
        print()
        print("| workload | " + " | ".join(f"{j} jobs" for j in jobs) + " |")
        print("|---|" + "---|" * len(jobs))
        for label, f, profiles, plots in [
            (f"{a.curves} curves, plain", folder, False, False),
            (f"{a.curves} curves, with profiles", folder, True, False),
            (f"{max(1, a.curves // 50)} curves, plain, with --plots", few, False, True),
        ]:
            times = {j: [] for j in jobs}
            cpus = {j: [] for j in jobs}
            reference = None
            for r in range(a.rounds):
                for j in jobs if r % 2 == 0 else reversed(jobs):
                    out = os.path.join(work, f"summary-{j}.csv")
                    wall, cpu, summary = run(kinetics, f, j, profiles, out,
                                             os.path.join(work, "pictures") if plots else None)
                    if reference is None and j == 1:
                        reference = summary
                    if reference is not None and summary != reference:
                        sys.exit(f"{label}: the summary at {j} jobs differs from the one at 1 job")
                    times[j].append(wall)
                    cpus[j].append(cpu)
            print_row(label, jobs, times, cpus)
        # The same plain work as j independent one-job processes, each on a j-th of the
        # files: what this machine gives j busy cores whatever the program does.
        parts = {j: split_folder(folder, j, work) for j in jobs}
        apart = {j: [] for j in jobs}
        for r in range(a.rounds):
            for j in jobs if r % 2 == 0 else reversed(jobs):
                apart[j].append(run_apart(kinetics, parts[j], work))
        print_row(f"{a.curves} curves, plain, as j one-job processes on a j-th each (the machine's ceiling)",
                  jobs, apart)
        print()
        print(f"load average at the end {os.getloadavg()[0]:.2f} (1 min), {os.getloadavg()[1]:.2f} (5 min)")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
