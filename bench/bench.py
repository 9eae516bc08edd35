#!/usr/bin/env python3
"""Velmora Setup benchmarks: image size, split throughput, install and uninstall
end to end with where the install's time goes, start-up and the growth of the
install cost. Every comparison with a peer runs ours and the peer's alternately in
the same run on the same machine, after one discarded warm-up round, and reports
medians with their spread. Writes bench/results.md and bench/growth.png. Not a
test: nothing here passes or fails on a figure.

Run through bench/run.sh, which builds what is needed first and puts the target's
`wine` first on PATH. The runs are in harness.py, what they measure in
measurements.py, the statistics and the text in report.py."""
import argparse
import datetime
import os
import platform
import sys
import time

sys.dont_write_bytecode = True  # nothing written into the checkout
from harness import BENCH, TARGETS, WINE_ENV, WORK, Harness, first_line, most_files_in_inf  # noqa: E402
import measurements  # noqa: E402
import report  # noqa: E402

WINES = {"wow64": "the WoW64 Wine of the Debian sid root", "host": "the machine's own Wine"}


def machine():
    cpu = "unknown CPU"
    with open("/proc/cpuinfo") as handle:
        for line in handle:
            if line.startswith("model name"):
                cpu = line.split(":", 1)[1].strip()
                break
    with open("/proc/meminfo") as handle:
        memory = int(handle.readline().split()[1]) // 1024 // 1024
    return (f"{platform.node()}, {cpu}, {os.cpu_count()} cores, {memory} GB, "
            f"{platform.system()} {platform.release()}; measured under {first_line(['wine', '--version'], WINE_ENV)}"
            f" (the machine's own Wine: {first_line(['/usr/bin/wine', '--version'])}); "
            f"makensis {first_line(['makensis', '-VERSION'])}, {first_line(['gcab', '--version'])}")


def heading(target, wine, load):
    return ["# Velmora Setup benchmarks\n",
            f"Run {datetime.datetime.now().strftime('%Y-%m-%d %H:%M')} on {machine()}. "
            f"Target: our {target.name} package against NSIS's {target.nsis} stub, both under "
            f"{WINES[wine]}.\n",
            f"Load average at the start {load[0]:.2f}, {load[1]:.2f}, {load[2]:.2f} (1, 5, 15 minutes). "
            "Every figure is a median over the kept rounds, ± is half the range relative to the median; "
            "ratios are taken round by round (ours / the peer's of the same round) and given the same way.\n"]


def sections(harness, args, only):
    """Measures what only names, in this order, and renders each as it is done:
    (lines, summary rows) per section."""
    target = harness.target
    max_files = most_files_in_inf()
    if "sizes" in only:
        yield report.sizes_section(measurements.measure_sizes(harness), target)
    if "split" in only:
        yield report.split_section(measurements.measure_split(harness, args.runs))
    if "e2e" in only:
        figures = measurements.measure_end_to_end(harness, args.runs, min(40, max_files), args.mb)
        yield report.end_to_end_section(figures, target)
    if "startup" in only:
        yield report.startup_section(measurements.measure_startup(harness, args.runs), target)
    if "growth" in only:
        yield report.growth_section(measurements.measure_growth(harness, args.growth_runs, max_files), target)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--target", choices=sorted(TARGETS), default="i686")
    parser.add_argument("--wine", choices=sorted(WINES), default="wow64",
                        help="which Wine `wine` is (run.sh says): the WoW64 Wine's session or the machine's")
    parser.add_argument("--runs", type=int, default=9, help="kept rounds of every comparison")
    parser.add_argument("--growth-runs", type=int, default=3)
    parser.add_argument("--mb", type=int, default=100, help="the end-to-end payload's size")
    parser.add_argument("--only", default="sizes,split,e2e,startup,growth")
    parser.add_argument("--out", default=os.path.join(BENCH, "results.md"))
    args = parser.parse_args()
    target = TARGETS[args.target]
    os.makedirs(WORK, exist_ok=True)
    started = time.time()
    first = heading(target, args.wine, os.getloadavg())
    done = list(sections(Harness(target), args, args.only.split(",")))
    load = os.getloadavg()
    closing = (f"Whole run {time.time() - started:.0f} s; load average at the end "
               f"{load[0]:.2f}, {load[1]:.2f}, {load[2]:.2f}.\n")
    text = report.document(first, done, closing)
    with open(args.out, "w") as out:
        out.write(text)
    print(text)


if __name__ == "__main__":
    main()
