#!/usr/bin/env python3
"""Runs the benchmark programs of two build folders interleaved on one pinned
core and prints each figure's minimum over the rounds, as a multiple of the
other build's and of the frame-fill floor.

    python3 bench/compare.py BASE_BUILD NEW_BUILD [--rounds 7] [--core 3]
    python3 bench/compare.py NEW_BUILD            # one build: figures and floor multiples

A short round per program keeps both builds under the same machine load;
the minimum over rounds is the figure least disturbed by anything else.
"""
import argparse
import csv
import io
import os
import subprocess
import sys

PROGRAMS = [
    "bench/scenes/scenes_bench",
    "bench/foundation/foundation_bench",
    "bench/torus/torus_bench",
    "bench/png/png_bench",
]
FLOOR = "FrameFill"


def run(build, program, core, min_time, extra):
    path = os.path.join(build, program)
    if not os.path.exists(path):
        return {}
    out = subprocess.run(
        ["taskset", "-c", str(core), path, "--benchmark_format=csv",
         "--benchmark_min_time=%s" % min_time] + extra,
        capture_output=True, text=True, check=True).stdout
    # Google Benchmark prints its context before the header line (and no
    # header when the filter matches nothing).
    if "name," not in out:
        return {}
    text = out[out.index("name,"):]
    figures = {}
    for row in csv.DictReader(io.StringIO(text)):
        if row.get("error_occurred") == "true" or not row["real_time"]:
            continue
        scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}[row["time_unit"]]
        figures[row["name"]] = float(row["real_time"]) * scale  # microseconds
    return figures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("builds", nargs="+")
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--core", type=int, default=3)
    parser.add_argument("--min-time", default="0.05")
    parser.add_argument("--filter", default="")
    args = parser.parse_args()
    extra = ["--benchmark_filter=" + args.filter] if args.filter else []

    best = [dict() for _ in args.builds]
    for _ in range(args.rounds):
        for program in PROGRAMS:
            for i, build in enumerate(args.builds):
                for name, value in run(build, program, args.core, args.min_time, extra).items():
                    best[i][name] = min(value, best[i].get(name, value))

    new = best[-1]
    floor = new.get(FLOOR) or (best[0].get(FLOOR) if len(best) > 1 else None)
    names = list(new) + [n for n in best[0] if n not in new]
    if len(best) == 1:
        print("| figure | us | x floor |")
        print("|---|---:|---:|")
        for name in names:
            print("| %s | %.1f | %s |" % (name, new[name], "%.1f" % (new[name] / floor) if floor else "-"))
        return
    base = best[0]
    print("| figure | base us | new us | new / base | new x floor |")
    print("|---|---:|---:|---:|---:|")
    for name in names:
        b, n = base.get(name), new.get(name)
        ratio = "%.2f" % (n / b) if b and n else "-"
        fl = "%.1f" % (n / floor) if n and floor else "-"
        print("| %s | %s | %s | %s | %s |" % (name, "%.1f" % b if b else "-", "%.1f" % n if n else "-", ratio, fl))


if __name__ == "__main__":
    sys.exit(main())
