#!/usr/bin/python3
"""Two builds of the analysis library on the same seeded curves, curve by curve.

For a change meant to make the fit faster without moving anything: each workload of
companion_bench.py (two-parameter short and long, growth) is written once, then both
builds' kin_library_passes fit it in rounds, the two taking turns (the order reversed
every other round), plain and with profile intervals. Prints each side's median seconds
per curve and lists every curve whose RSS differs by more than 1E-9 relative or whose
interval end differs by more than 1E-4 in the log-parameter (or is open on one side
only); the exit status is 1 where any does.

Usage: compare_builds.py OLD_BUILD NEW_BUILD [--rounds N] [--scale F] [--only NAME] [--keep DIR]
"""
import argparse
import math
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import companion_bench as cb  # noqa: E402

RSS_TOL = 1e-9
END_TOL = 1e-4


def passes(binary, model, folder, request, rounds):
    """Seconds per curve of each pass, and the last pass's results {name: (rss, ends)}."""
    text = subprocess.run([binary, model, folder], input=(request + "\n") * rounds, capture_output=True,
                          text=True, check=True).stdout.split("\n")
    seconds, results, i = [], {}, 0
    while i < len(text) and text[i]:
        seconds.append(float(text[i]))
        count = int(text[i + 1])
        rows = text[i + 2:i + 2 + count]
        results = {}
        for row in rows:
            cells = row.split()
            results[cells[0]] = (float(cells[1]), [None if c == "open" else float(c) for c in cells[2:]])
        i += 2 + count
    return seconds, results


def differences(old, new):
    out = []
    for name, (rss, ends) in sorted(old.items()):
        rss2, ends2 = new[name]
        if not (abs(rss - rss2) <= RSS_TOL * max(abs(rss), 1e-300)):
            out.append(f"{name}: RSS {rss!r} -> {rss2!r}")
        for j, (a, b) in enumerate(zip(ends, ends2)):
            if (a is None) != (b is None) or (a is not None and abs(math.log(a) - math.log(b)) > END_TOL):
                out.append(f"{name}: end {j} {a!r} -> {b!r}")
    return out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("old")
    ap.add_argument("new")
    ap.add_argument("--rounds", type=int, default=4)
    ap.add_argument("--scale", type=float, default=1.0)
    ap.add_argument("--only")
    ap.add_argument("--keep")
    a = ap.parse_args()
    work = a.keep or tempfile.mkdtemp(prefix="compare-builds-")
    binaries = [os.path.join(b, "bin", "kin_library_passes") for b in (a.old, a.new)]
    failed = False
    print(f"load average at the start: {os.getloadavg()}")
    for name, model, make, _ in cb.WORKLOADS:
        if a.only and name != a.only:
            continue
        folder = os.path.join(work, name)
        if not os.path.isdir(folder):
            cb.write_curves(folder, make(lambda k: max(1, int(k * a.scale))))
        for request in ("plain", "full"):
            times = [[], []]
            results = [None, None]
            for r in range(a.rounds):
                for side in ((0, 1) if r % 2 == 0 else (1, 0)):
                    # The second pass of each process: the first pays for its start.
                    s, res = passes(binaries[side], model, folder, request, 2)
                    times[side].append(s[-1])
                    results[side] = res
            diff = differences(results[0], results[1])
            old_t, new_t = statistics.median(times[0]), statistics.median(times[1])
            print(f"{name:17} {request:5} old {old_t * 1e6:9.1f} us  new {new_t * 1e6:9.1f} us  "
                  f"{old_t / new_t:5.2f}x  {len(results[0])} curves, {len(diff)} differences")
            for d in diff[:20]:
                print("   ", d)
            failed = failed or bool(diff)
    print(f"load average at the end: {os.getloadavg()}")
    if not a.keep:
        shutil.rmtree(work)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
