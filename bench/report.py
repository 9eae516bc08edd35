"""The benchmarks' report: the statistics of the measured figures (medians, their
spread, ratios paired by round) and the text of bench/results.md and the plot
bench/growth.png. Each section renders one measurement's figures and gives the
rows it adds to the summary table; nothing here runs a program but gnuplot."""
import os
import statistics
import subprocess

from harness import BENCH, LAYOUTS, MB, SHIPPED, WORK
from layout import IMAGE_SIZE, INF_SIZE


class Series:
    """Repeated figures of one quantity: median and spread."""

    def __init__(self, values):
        self.values = list(values)

    @property
    def median(self):
        return statistics.median(self.values)

    def spread(self):
        """Half the range relative to the median, the noise figure we report."""
        if len(self.values) < 2 or self.median == 0:
            return 0.0
        return (max(self.values) - min(self.values)) / 2 / self.median

    def text(self, scale=1.0, digits=3, unit="s"):
        return (f"{self.median * scale:.{digits}f} {unit} "
                f"(±{self.spread() * 100:.0f} %, n={len(self.values)})".replace("  (", " ("))

    def difference_text(self, digits=3):
        """A difference of paired rounds, which may lie near or below zero: the median
        with its sign, and the range of the rounds."""
        return (f"{self.median:+.{digits}f} s (rounds from {min(self.values):+.{digits}f} to "
                f"{max(self.values):+.{digits}f} s, n={len(self.values)})")

    def ratio(self, other):
        """The ratios of paired runs (ours / the peer's of the same round): their median and spread."""
        return Series(a / b for a, b in zip(self.values, other.values))

    def ratio_text(self, other):
        return self.ratio(other).text(1, 2, "")


def row(*cells):
    """One markdown table row."""
    return "| " + " | ".join(str(cell) for cell in cells) + " |"


def summary_table(rows):
    """The run's headline figures, one README-ready table row each."""
    return ["## Summary\n", row("Measurement", "Ours", "Against", "Ratio (ours / it)"),
            "|---|---|---|---|", *rows, ""]


def sizes_section(figures, target):
    stubs = figures["stubs"]
    overhead = IMAGE_SIZE + INF_SIZE
    stub_name = f"zlib-{target.nsis}"
    stub = stubs[stub_name]
    ours, nsis = figures["package"], figures["nsis_installer"]
    lines = ["## 1. Image size and package overhead\n", "| Figure | Bytes | Ratio |\n|---|---:|---:|"]
    for name, size in figures["images"].items():
        lines.append(row(f"linked image, {name}", size, f"{size / IMAGE_SIZE:.3f} of the {IMAGE_SIZE}-byte budget"))
    lines += [
        row(f"our overhead: image slot + INF ({IMAGE_SIZE} + {INF_SIZE})", overhead, ""),
        row(f"NSIS stub {stub_name}", stub, f"ours / NSIS = {overhead / stub:.3f}"),
        row(f"our package for the 3 app files, {target.name}", ours, ""),
        row(f"NSIS installer for the same files, {target.nsis} zlib", nsis, f"ours / NSIS = {ours / nsis:.3f}"),
        "",
        "NSIS 3.08 stubs shipped by Debian's nsis package: " +
        ", ".join(f"{name} {size}" for name, size in stubs.items()) + ".\n",
    ]
    summary = [row("package overhead (image slot + INF)", f"{overhead} B", f"NSIS {stub_name} stub, {stub} B",
                   f"{overhead / stub:.2f}")]
    return lines, summary


def split_section(figures):
    split, copy_file, cp = (Series(figures[key]) for key in ("split", "copy_file", "cp"))
    size = figures["size"]
    speed = copy_file.ratio(split)
    mbs = lambda series: size / MB / series.median  # noqa: E731
    lines = [
        "## 2. Split throughput (package with a 512 MB cabinet, warm page cache)\n",
        f"Package {size} bytes, on {figures['file_system']}; source file in the page cache, outputs "
        "written to the page cache: warm-cache figures, not disk figures. Both timed "
        "inside their process (QueryPerformanceCounter), alternately, same build.\n",
        "| Contestant | Time | MB/s |\n|---|---|---:|",
        row("SplitPackage (three files written)", split.text(), f"{mbs(split):.0f}"),
        row("Wine's CopyFileA of the same file, same process", copy_file.text(), f"{mbs(copy_file):.0f}"),
        row("Unix cp, native (reference)", cp.text(), f"{mbs(cp):.0f}"),
        "",
        f"Split speed / CopyFileA's speed, paired by round: {speed.text(1, 2, '')}. "
        f"Goal at least 0.9: {'met' if speed.median >= 0.9 else 'not met'}.\n",
    ]
    summary = [row("split of a 512 MB cabinet, in process", split.text(),
                   f"Wine's CopyFileA, same process, {copy_file.text()}", f"{speed.text(1, 2, '')} of its speed")]
    return lines, summary


def end_to_end_section(figures, target):
    ours = figures["ours"]
    install, total = Series(run["install"] for run in ours), Series(run["total"] for run in ours)
    nsis_in, ours_out, nsis_out, nsis_in_place, earlier = (
        Series(figures[key]) for key in ("nsis_in", "ours_out", "nsis_out", "nsis_in_place", "earlier"))
    count, size = figures["count"], f"{figures['payload_total'] // MB} MB in {figures['count']} files"
    lines = [
        f"## 3. Install and uninstall end to end, {size}\n",
        f"Payload {figures['payload_total']} bytes, {count} files from {figures['smallest']} to "
        f"{figures['largest']} bytes, half random, half word text. Our {target.name} package "
        f"with the build's cabinet ({LAYOUTS[SHIPPED]}), {figures['cabinet_sizes'][SHIPPED]} bytes; "
        f"NSIS {target.nsis} installer {figures['nsis_size']} bytes (zlib, not solid; it writes the "
        "uninstall key and the same two Start-menu items as ours). "
        "Every program is started by bench_robot.exe (CreateProcess, as a desktop "
        "starts it) and timed from there; each round runs ours and NSIS in turn, the "
        "order turning every round, after one discarded warm-up round.\n",
        "| Run | Ours | NSIS | Ours / NSIS, paired by round |\n|---|---|---|---|",
        row("install phase: creation answered to final message (split + Setup API) / NSIS /S, start to end",
            install.text(), nsis_in.text(), install.ratio_text(nsis_in)),
        row("start to final message / NSIS /S, start to end", total.text(), nsis_in.text(), total.ratio_text(nsis_in)),
        row("uninstall, start to every file gone (NSIS: relocating, as users run it)",
            ours_out.text(), nsis_out.text(), ours_out.ratio_text(nsis_out)),
        row("uninstall; NSIS in place (_?=), start to its process end",
            ours_out.text(), nsis_in_place.text(), ours_out.ratio_text(nsis_in_place)),
        "",
    ]
    goal = install.ratio(nsis_in).median
    summary = [
        row(f"install phase, {size}", install.text(), f"NSIS `/S`, {nsis_in.text()}", install.ratio_text(nsis_in)),
        row(f"start to final message, {size}", total.text(), "NSIS `/S`, start to end", total.ratio_text(nsis_in)),
        row("uninstall, start to files gone", ours_out.text(), f"NSIS `/S` uninstall, relocating, {nsis_out.text()}",
            ours_out.ratio_text(nsis_out)),
        row("the same", ours_out.text(), f"NSIS `/S _?=`, in place, to its end, {nsis_in_place.text()}",
            ours_out.ratio_text(nsis_in_place)),
    ]
    lines.append(f"Goal for the install phase, at most 0.5 of NSIS /S: {'met' if goal <= 0.5 else 'not met'} "
                 f"({goal:.2f}). Final message seen: `{ours[-1]['record']}`.\n")
    phase_lines, phase_summary = install_phase_part(figures, install, earlier)
    return lines + phase_lines, summary + phase_summary


def install_phase_part(figures, install, earlier):
    """Where the install phase's time goes, from bench_phases.exe's steps."""
    steps = figures["steps"]
    step = lambda layout, key: Series(figures_of[key] for figures_of in steps[layout])  # noqa: E731
    lines = [
        "### Where the install phase's time goes\n",
        "bench_phases.exe runs the program's own steps on the same package in one "
        "process and times each (QueryPerformanceCounter). The extraction alone is "
        "SetupIterateCabinet unpacking the split cabinet with no file queue, run before "
        "the install; the install does the same work again, so it is part of the Setup "
        "API's time, not added to it.\n",
        row("Cabinet layout", "Cabinet bytes", "Split (ours)", "RunInfSection: Setup API (Wine), then grpconv",
            "of it: cabinet extraction alone", "the rest: queue, INI, registry and grpconv", "Clean-up (ours)")
        + "\n|---|---:|---|---|---|---|---|",
    ]
    for layout in figures["layouts"]:
        rest = Series(figures_of["setupapi"] - figures_of["extract"] for figures_of in steps[layout])
        lines.append(row(LAYOUTS[layout], figures["cabinet_sizes"][layout], step(layout, "split").text(),
                         step(layout, "setupapi").text(), step(layout, "extract").text(), rest.text(),
                         step(layout, "cleanup").text()))
    ours_run = step(SHIPPED, "setupapi")
    without = Series(figures["without_grpconv"])
    bare = Series(figures["bare"])
    long_list = Series(figures["long_list"])
    others = figures["other_restart_entries"]
    grpconv = Series(with_it - without_it for with_it, without_it in zip(ours_run.values, without.values))
    around = Series(with_it - alone for with_it, alone in zip(ours_run.values, bare.values))
    list_cost = Series(longer - usual for longer, usual in zip(long_list.values, without.values))
    shipped = steps[SHIPPED]
    ours_part = Series(row_["split"] + row_["cleanup"] for row_ in shipped)
    whole = Series(row_["split"] + row_["setupapi"] + row_["cleanup"] for row_ in shipped)
    share = lambda part: part.median / whole.median  # noqa: E731
    against_bare = ours_run.ratio(bare).median
    lines += [
        row("the build's, RunInfSection with grpconv out of reach (not started)", "", "", without.text(), "", "", ""),
        row("the build's, the bare Setup API: its default queue callback only, nothing of ours", "", "",
            bare.text(), "", "", ""),
        row(f"the build's, RunInfSection with {others} other programs' deletions in the restart's list, "
            "grpconv out of reach", "", "", long_list.text(), "", "", ""),
        row("gcab -x, native, the build's cabinet (reference)", "", "", Series(figures["gcab"]).text(), "", "", ""),
        "",
        f"With the build's cabinet the timed steps take {whole.text()}: the program's split and "
        f"clean-up {share(ours_part):.2f} of it, the bare Setup API {share(bare):.2f}, and what RunInfSection "
        f"does around it (the queue callback's notes, the check of the written files, the one pass over the "
        f"restart's list, starting grpconv) {share(around):.2f}, {around.difference_text()} in paired rounds; "
        f"starting grpconv alone {grpconv.difference_text()}. RunInfSection / the bare Setup API, paired: "
        f"{ours_run.ratio_text(bare)}; goal at most 1.2: {'met' if against_bare <= 1.2 else 'not met'}. "
        f"{others} other programs' deletions in the restart's list add {list_cost.difference_text()} to "
        f"RunInfSection (paired with the run without them); goal under 1 s: "
        f"{'met' if list_cost.median < 1 else 'not met'}. After this section's rounds the prefix's restart "
        f"list held {figures['restart_paths']} paths (other programs' uninstallers leave their copies to it). "
        f"Cabinet extraction, the build's layout / every folder MSZIP, paired: "
        f"{step(SHIPPED, 'extract').ratio_text(step('mszip', 'extract'))}. "
        f"Install phase through the UI, the build's layout / every folder MSZIP, paired: "
        f"{install.ratio_text(earlier)} ({install.median:.3f} s against {earlier.text()}). "
        f"Through the UI the install phase's median is {install.median - whole.median:.3f} s above the "
        f"timed steps' median: the browser closing, the final message box and the robot's 10 ms poll.\n",
    ]
    summary = [
        row("install phase, the build's cabinet", install.text(),
            f"the same with every folder MSZIP (the earlier cabinet), {earlier.text()}", install.ratio_text(earlier)),
        row("of its timed steps: split and clean-up (the program's)", ours_part.text(),
            f"the bare Setup API, {bare.text()}; the rest of RunInfSection, {around.difference_text()}",
            f"{share(ours_part):.2f}; {share(bare):.2f}; {share(around):.2f} of {whole.median:.3f} s"),
        row("RunInfSection, the build's cabinet (grpconv started)", ours_run.text(),
            f"the bare Setup API (default queue callback only, same INF and working folder), {bare.text()}",
            ours_run.ratio_text(bare)),
        row(f"RunInfSection with {others} other programs' restart entries", long_list.text(),
            f"the same without them (grpconv out of reach in both), {without.text()}",
            list_cost.difference_text()),
    ]
    return lines, summary


def startup_section(figures, target):
    ours, peer, bare = (Series(figures[key]) for key in ("ours", "peer", "bare"))
    lines = [
        "## 4. Start-up, warm wineserver\n",
        "From CreateProcess to the first visible window of the started process "
        "(ours: message 1; NSIS: its installer window), for the package of the three "
        "application files and NSIS's installer of the same files.\n",
        "| Figure | Time | Ours / it, paired by round |\n|---|---|---|",
        row("ours, start to message 1 on screen", ours.text(1000, 0, "ms"), ""),
        row(f"NSIS {target.nsis}, start to its window", peer.text(1000, 0, "ms"), ours.ratio_text(peer)),
        row("cmd /c exit: a bare Wine process's start and end", bare.text(1000, 0, "ms"), ours.ratio_text(bare)),
        "",
    ]
    summary = [row("start to message 1 on screen", ours.text(1000, 0, "ms"),
                   f"NSIS's installer to its window, {peer.text(1000, 0, 'ms')}", ours.ratio_text(peer))]
    return lines, summary


def growth_section(figures, target):
    rows = [dict(row_, times=Series(row_["times"])) for row_ in figures["rows"]]
    counts = figures["counts"]
    lines = [
        "## 5. How the install cost grows\n",
        "Install phase (creation answered to final message: split + Setup API), median of "
        f"{figures['runs']}. The INF's {INF_SIZE} bytes hold at most {figures['max_files']} files with the "
        "shortest names (1 and 2 characters), so the file axis ends there.\n",
        "| Files | MB | Cabinet | Cabinet bytes | Install phase | ms per file·MB |\n|---:|---:|---|---:|---|---:|",
    ]
    for row_ in sorted(rows, key=lambda r: (r["layout"] != SHIPPED, r["count"], r["size"])):
        per_file_mb = row_["times"].median / (row_["count"] * row_["size"]) * 1000
        lines.append(row(row_["count"], row_["size"], LAYOUTS[row_["layout"]], row_["cab"], row_["times"].text(),
                         f"{per_file_mb:.2f}"))
    lines.append("")
    by = {(row_["layout"], row_["count"], row_["size"]): row_["times"].median for row_ in rows}
    low, high = counts[0], counts[-1]
    grow = by[("gcab", high, 100)] / by[("gcab", low, 100)]
    flat = by[(SHIPPED, high, 100)] / by[(SHIPPED, low, 100)]
    against_gcab = by[(SHIPPED, high, 100)] / by[("gcab", high, 100)]
    lines.append(f"From {low} to {high} files at 100 MB the install phase grows {grow:.1f}-fold with "
                 f"gcab's one-folder cabinet and {flat:.1f}-fold with the build's ({high / low:.1f}-fold "
                 f"more files). At {high} files the build's cabinet takes {against_gcab:.2f} of gcab's time.\n")
    summary = [row(f"install phase, {high} files, 100 MB", f"{by[(SHIPPED, high, 100)]:.3f} s",
                   f"the same with gcab's one-folder cabinet, {by[('gcab', high, 100)]:.3f} s", f"{against_gcab:.2f}")]
    plot_growth(rows, target)
    return lines, summary


def plot_growth(rows, target):
    """bench/growth.png from the growth rows (their times as Series)."""
    data = os.path.join(WORK, "growth.dat")
    # gnuplot's data blocks, by index: files and size, for each cabinet layout.
    series = [("files", "gcab", "size", 100, "count"), ("size", "gcab", "count", 10, "size"),
              ("files, the build's cabinet", SHIPPED, "size", 100, "count"),
              ("size, the build's cabinet", SHIPPED, "count", 10, "size")]
    with open(data, "w") as out:
        for title, layout, fixed, value, axis in series:
            out.write(f"# {title}\n")
            for row_ in sorted(rows, key=lambda r: r[axis]):
                if row_[fixed] == value and row_["layout"] == layout:
                    times = row_["times"]
                    out.write(f"{row_[axis]} {times.median} {min(times.values)} {max(times.values)}\n")
            out.write("\n\n")
    plot = f"""
set terminal pngcairo size 1000,420 font ",10"
set output "{os.path.join(BENCH, 'growth.png')}"
set multiplot layout 1,2 title "Velmora Setup ({target.name}) under Wine: install phase (split + Setup API), median and range"
set grid
set xlabel "files (100 MB in all)"
set ylabel "seconds"
set yrange [0:*]
plot "{data}" index 0 using 1:2:3:4 with yerrorlines title "gcab cabinet (one folder)" lw 2, \\
     "{data}" index 2 using 1:2:3:4 with yerrorlines title "the build's cabinet (one folder per file)" lw 2
set xlabel "MB in all (10 files)"
plot "{data}" index 1 using 1:2:3:4 with yerrorlines title "gcab cabinet (one folder)" lw 2, \\
     "{data}" index 3 using 1:2:3:4 with yerrorlines title "the build's cabinet (one folder per file)" lw 2
unset multiplot
"""
    subprocess.run(["gnuplot"], input=plot.encode(), check=True, timeout=60)


def document(heading, sections, closing):
    """results.md: the heading paragraphs, the summary of every section's rows, the
    sections in the order measured, and the closing line."""
    summary = [summary_row for _, rows in sections for summary_row in rows]
    body = [line for lines, _ in sections for line in lines]
    return "\n".join(heading + summary_table(summary) + body + [closing])
