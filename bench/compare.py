#!/usr/bin/env python3
"""Runs the benchmark programs of two build folders interleaved on one pinned
core and prints each figure's minimum over the rounds, as a multiple of the
other build's and of the frame-fill floor.

    python3 bench/compare.py BASE_BUILD NEW_BUILD [--rounds 7] [--core 3]
    python3 bench/compare.py NEW_BUILD            # one build: figures and floor multiples
    python3 bench/compare.py NEW_BUILD --page docs/performance.md   # its table, rewritten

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
    "bench/stretch/stretch_bench",
]
# The whole offline run, timed as a command: demo-render's pictures of the
# run's first WHOLE_RUN_FRAMES frames at 640 x 400.
WHOLE_RUN_FRAMES = 600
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


def whole_run(build, core):
    """Seconds for demo-render --all over WHOLE_RUN_FRAMES frames, or None."""
    import shutil
    import tempfile
    import time
    render = os.path.join(build, "tools/render/demo-render")
    if not os.path.exists(render):
        return None
    out = tempfile.mkdtemp(prefix="whole-run-")
    try:
        start = time.perf_counter()
        subprocess.run(["taskset", "-c", str(core), render, "--all", "--frames",
                        "1-%d" % WHOLE_RUN_FRAMES, "--out", out, "--quiet"], check=True,
                       capture_output=True)
        return time.perf_counter() - start
    finally:
        shutil.rmtree(out, ignore_errors=True)


BEGIN = "<!-- compare.py: begin -->"
END = "<!-- compare.py: end -->"


def write_page(path, table, rounds, core):
    """Replaces the block between BEGIN and END in the page at path with the
    table and a line saying how it was made; the rest of the page stays."""
    with open(path) as f:
        text = f.read()
    if text.count(BEGIN) != 1 or text.count(END) != 1 or text.index(BEGIN) > text.index(END):
        raise SystemExit("%s: needs one %s ... %s block to replace" % (path, BEGIN, END))
    head, rest = text.split(BEGIN)
    _, tail = rest.split(END)
    made = "From one run of the script: core %d of %d, %d rounds, %s." % (
        core, os.cpu_count() or 0, rounds, processor())
    block = "%s\n%s\n\n%s%s" % (BEGIN, made, table, END)
    with open(path, "w") as f:
        f.write(head + block + tail)


def processor():
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    return " ".join(line.split(":", 1)[1].split())
    except OSError:
        pass
    return "processor unknown"


def table(best, floor):
    """The performance table: every figure with its multiple of the floor."""
    lines = []
    def cell(name):
        v = best.get(name)
        if v is None:
            return "-"
        text = "%.1f us" % v if v < 10 else "%.0f us" % v if v < 1000 else "%.2f ms" % (v / 1000)
        return "%s (%.0fx)" % (text, v / floor)
    rows = [
        ("frame fill, 320 x 200 x 4 bytes (the floor)", "FrameFill", "FrameFill"),
        ("bump", "BumpFrame/16", "BumpFrame/32"),
        ("bars (with the clear)", "BarFrame/16", "BarFrame/32"),
        ("blobs", "BlobsFrame/16", "BlobsFrame/32"),
        ("torus", "BM_TorusFrame/16", "BM_TorusFrame/32"),
        ("tunnel (with the text)", "TunnelFrame/16", "TunnelFrame/32"),
        ("preparation: torus (noise, mesh)", None, "BM_TorusPrepare"),
        ("preparation: tunnel (texture, tables)", None, "TunnelPrepare"),
        ("stretch 320 x 200 to 640 x 400", "Stretch/640/400/2", "Stretch/640/400/4"),
        ("the same stretch with SSE2's stores alone", "StretchSse2/640/400/2", "StretchSse2/640/400/4"),
        ("memset of those bytes", "Memset/640/400/2", "Memset/640/400/4"),
        ("the same memset, one call a row", "MemsetRows/640/400/2", "MemsetRows/640/400/4"),
        ("stretch 320 x 200 to 1920 x 1080", "Stretch/1920/1080/2", "Stretch/1920/1080/4"),
        ("the same stretch with SSE2's stores alone", "StretchSse2/1920/1080/2", "StretchSse2/1920/1080/4"),
        ("memset of those bytes", "Memset/1920/1080/2", "Memset/1920/1080/4"),
        ("the same memset, one call a row", "MemsetRows/1920/1080/2", "MemsetRows/1920/1080/4"),
        ("present, headless host, 640 x 360 client", None, "Present/640/360"),
        ("present, headless host, 1920 x 1080 client", None, "Present/1920/1080"),
        ("present, web host's own work (canvas bytes, stretch), 640 x 360 client", None, "WebPresent/640/360"),
        ("the same, 1920 x 1080 client", None, "WebPresent/1920/1080"),
    ]
    lines.append("| one core, minimum of the rounds (x the floor) | depth 16 | depth 32 |")
    lines.append("|---|---|---|")
    for label, sixteen, thirtytwo in rows:
        lines.append("| %s | %s | %s |" % (label, cell(sixteen) if sixteen else "-", cell(thirtytwo)))
    scenes = ["bump", "bars", "blobs", "torus", "tunnel"]
    png = ["PngFrame/scene:%d/scale:2" % i for i in range(5)]
    if all(n in best for n in png):
        times = ", ".join("%.1f" % (best[n] / 1000) for n in png)
        slowest = max(best[n] for n in png)
        lines.append("| PNG writing, one 640 x 400 frame: %s | - | %s ms; the slowest %.0fx, %.1fx real time |"
              % (", ".join(scenes), times, slowest / floor, 1e6 / 60 / slowest))
    run = best.get("whole run")
    if run:
        per = run / WHOLE_RUN_FRAMES * 1e6
        lines.append("| whole offline run, `demo-render --all` to 640 x 400 pictures, per frame | - | %s (%.0fx), %.1fx real time |"
              % ("%.2f ms" % (per / 1000), per / floor, WHOLE_RUN_FRAMES / 60 / run))
    return "".join(line + "\n" for line in lines)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("builds", nargs="+")
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--core", type=int, default=3)
    parser.add_argument("--min-time", default="0.05")
    parser.add_argument("--filter", default="")
    parser.add_argument("--page", metavar="FILE",
                        help="rewrite the table of this page (docs/performance.md) instead of printing")
    args = parser.parse_args()
    extra = ["--benchmark_filter=" + args.filter] if args.filter else []

    best = [dict() for _ in args.builds]
    for _ in range(args.rounds):
        for program in PROGRAMS:
            for i, build in enumerate(args.builds):
                for name, value in run(build, program, args.core, args.min_time, extra).items():
                    best[i][name] = min(value, best[i].get(name, value))
        if args.page:
            seconds = whole_run(args.builds[-1], args.core)
            if seconds is not None:
                best[-1]["whole run"] = min(seconds, best[-1].get("whole run", seconds))

    new = best[-1]
    floor = new.get(FLOOR) or (best[0].get(FLOOR) if len(best) > 1 else None)
    names = list(new) + [n for n in best[0] if n not in new]
    if args.page:
        write_page(args.page, table(new, floor), args.rounds, args.core)
        return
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
