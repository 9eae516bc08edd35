"""The benchmarks' measurements. Each runs its contestants through the harness and
returns what it measured, as plain figures (bytes, seconds per kept round); the
report (report.py) turns them into statistics and text. Every comparison with a
peer runs ours and the peer's alternately in the same run, after one discarded
warm-up round."""
import os
import random
import subprocess
import time

from harness import (MB, ROOT, SHIPPED, TARGETS, WORK, Payload, check_installed, check_removed,
                     drive_c, grpconv_hidden, log, remove, restart_list_paths, run, wine, winpath)
from layout import CABINET_OFFSET

NSIS_STUBS = "/usr/share/nsis/Stubs"
# Other programs' deletions in the restart's list for the install that shares it
# with them: a list that failed updates have made long.
OTHER_RESTART_ENTRIES = 20000


def rounds(count, contestants):
    """Runs the contestants alternately, one discarded warm-up round first, the
    order turning every round so that none always follows another. Each contestant
    is called with (round index, kept) and keeps its own figures when kept."""
    for index in range(count + 1):
        kept = index > 0
        log(f"   round {index}/{count}{'' if kept else ' (warm-up, discarded)'}")
        order = contestants if index % 2 == 0 else list(reversed(contestants))
        for contestant in order:
            contestant(index, kept)


def app_files(target):
    return [target.file("app", "velmora.exe"), os.path.join(ROOT, "app", "readme.txt"),
            os.path.join(ROOT, "app", "license.txt")]


def measure_sizes(harness):
    """The linked images of both targets, our package and NSIS's installer of the
    sample application, and NSIS's stubs, in bytes."""
    log("== sizes")
    target = harness.target
    images = {}
    for other in TARGETS.values():
        path = other.file("driver", "setup.exe")
        if os.path.exists(path):
            images[other.name] = os.path.getsize(path)
    return dict(stubs={name: os.path.getsize(os.path.join(NSIS_STUBS, name))
                       for name in sorted(os.listdir(NSIS_STUBS))},
                images=images,
                package=os.path.getsize(target.file("dist", target.package)),
                nsis_installer=os.path.getsize(harness.build_nsis("nsis-app", app_files(target))))


def file_system_of(path):
    try:
        out = run(["df", "--output=fstype,source", path], 10).stdout.decode().split("\n")[1]
        return " ".join(out.split())
    except (RuntimeError, subprocess.SubprocessError, IndexError):
        return "unknown file system"


def measure_split(harness, runs):
    """SplitPackage of a package with a 512 MB cabinet, Wine's CopyFileA of the same
    file in the same process, and Unix cp: seconds per kept round."""
    log("== split")
    folder = os.path.join(WORK, "split")
    remove(folder)
    os.makedirs(folder)
    package = os.path.join(folder, "package.exe")
    with open(harness.target.file("package", "uninst.exe"), "rb") as image, \
            open(harness.target.file("package", "install.inf"), "rb") as inf:
        head = image.read() + inf.read()
    rng = random.Random(1)
    with open(package, "wb") as out:
        out.write(head)
        out.write(b"MSCF")
        for _ in range(512):
            out.write(rng.randbytes(MB))
    size = os.path.getsize(package)
    out_dir = os.path.join(folder, "out")
    copy = os.path.join(folder, "copy.bin")
    # warm the cache for every contestant alike
    subprocess.run(["cat", package], stdout=subprocess.DEVNULL, timeout=120, check=True)
    figures = dict(split=[], copy_file=[], cp=[])

    def in_process(mode, expected, series):
        def contestant(index, kept):
            remove(out_dir)
            os.makedirs(out_dir)
            stdout = wine([harness.target.tool("bench_split.exe"), winpath(package), winpath(out_dir)]
                          + mode).stdout.decode()
            if "split=1" not in stdout or os.path.getsize(os.path.join(out_dir, "data.cab")) != expected:
                raise RuntimeError(f"bench_split {mode} failed: {stdout}")
            remove(out_dir)
            if kept:
                series.append(float(stdout.split("ms=")[1]) / 1000)
        return contestant

    def unix_cp(index, kept):
        remove(copy)
        start = time.perf_counter()
        run(["cp", package, copy], 300)
        if kept:
            figures["cp"].append(time.perf_counter() - start)
        remove(copy)

    rounds(runs, [in_process([], size - CABINET_OFFSET, figures["split"]),
                  in_process(["copy"], size, figures["copy_file"]), unix_cp])
    remove(folder)
    return dict(figures, size=size, file_system=file_system_of(WORK))


def measure_end_to_end(harness, runs, count, megabytes):
    """Ours against NSIS /S on one payload, alternately: install, uninstall (NSIS's
    relocating one and, on a second copy, its in-place one), and the install
    phase's steps for every cabinet layout."""
    log(f"== end to end, {megabytes} MB")
    payload = Payload("e2e", count, megabytes * MB)
    payload.write()
    layouts = (SHIPPED, "mszip", "stored")
    packages = {layout: harness.build_package("e2e", payload, layout) for layout in layouts}
    nsis = harness.build_nsis("e2e-nsis", payload.paths())
    figures = dict(ours=[], nsis_in=[], ours_out=[], nsis_out=[], nsis_in_place=[], earlier=[],
                   steps={layout: [] for layout in layouts}, without_grpconv=[], bare=[], long_list=[],
                   gcab=[])
    ours_files = payload.names + ["uninst.exe", "install.inf"]
    nsis_files = payload.names + ["uninst.exe"]

    def ours_round(index, kept):
        result = harness.install_ours(packages[SHIPPED][0], "ours")
        check_installed("ours", payload, not kept)
        gone = harness.uninstall("ours", ours_files)
        check_removed("ours", ours_files)
        if kept:
            figures["ours"].append(result)
            figures["ours_out"].append(gone)

    def nsis_round(index, kept):
        wall = harness.install_nsis(nsis, "nsis")
        check_installed("nsis", payload, not kept)
        gone = harness.uninstall("nsis", nsis_files, " /S")
        check_removed("nsis", nsis_files)
        harness.install_nsis(nsis, "nsisb")
        in_place = harness.uninstall_nsis_in_place("nsisb", payload.names)
        remove(drive_c("vbench", "nsisb"))
        if kept:
            figures["nsis_in"].append(wall)
            figures["nsis_out"].append(gone)
            figures["nsis_in_place"].append(in_place)

    def earlier_layout(index, kept):
        result = harness.install_ours(packages["mszip"][0], "earlier")
        check_installed("earlier", payload, not kept)
        remove(drive_c("vbench", "earlier"))
        if kept:
            figures["earlier"].append(result["install"])

    def phase_steps(index, kept):
        for layout in layouts:
            steps = harness.phases(packages[layout][0], "phases", payload, not kept)
            if kept:
                figures["steps"][layout].append(steps)
        # Once more with grpconv out of reach: RunInfSection without the start of
        # grpconv, and with no grpconv of this step left running beside the next.
        with grpconv_hidden():
            steps = harness.phases(packages[SHIPPED][0], "phases", payload, not kept)
        if kept:
            figures["without_grpconv"].append(steps["setupapi"])

    def bare_setup_api(index, kept):
        """The Setup API alone on the same INF and working folder, nothing of ours
        around it (grpconv is not started, so none is left running)."""
        steps = harness.phases(packages[SHIPPED][0], "phases", payload, not kept, ["--bare"])
        if kept:
            figures["bare"].append(steps["setupapi"])

    def long_restart_list(index, kept):
        """RunInfSection with other programs' deletions in the restart's list, grpconv
        out of reach as for the Setup API alone, which it is paired with."""
        with grpconv_hidden():
            steps = harness.phases(packages[SHIPPED][0], "phases", payload, not kept,
                                   ["--restart-entries", str(OTHER_RESTART_ENTRIES)])
        if kept:
            figures["long_list"].append(steps["setupapi"])

    def gcab_native(index, kept):
        out = os.path.join(WORK, "gcab-out")
        remove(out)
        os.makedirs(out)
        start = time.perf_counter()
        run(["gcab", "-x", "-C", out, os.path.join(WORK, f"e2e-{SHIPPED}", "data.cab")], 300)
        if kept:
            figures["gcab"].append(time.perf_counter() - start)
        remove(out)

    rounds(runs, [ours_round, nsis_round, earlier_layout, phase_steps, bare_setup_api, long_restart_list,
                  gcab_native])
    measured = dict(figures, restart_paths=restart_list_paths(), other_restart_entries=OTHER_RESTART_ENTRIES,
                    payload_total=payload.total, count=count, smallest=min(payload.sizes),
                    largest=max(payload.sizes), layouts=layouts,
                    cabinet_sizes={layout: packages[layout][1] for layout in layouts},
                    nsis_size=os.path.getsize(nsis))
    for layout in layouts:
        remove(os.path.join(WORK, f"e2e-{layout}"))
    remove(os.path.join(WORK, "e2e"))
    remove(os.path.join(WORK, "e2e-nsis"))
    return measured


def measure_startup(harness, runs):
    """The small real package's start to its first window, against NSIS's installer
    for the same three files and a bare Wine process, alternately."""
    log("== start-up")
    target = harness.target
    nsis = harness.build_nsis("nsis-startup", app_files(target))
    package = target.file("dist", target.package)
    figures = dict(ours=[], peer=[], bare=[])

    def first_window(program, series):
        def contestant(index, kept):
            result = harness.launch(f'"{winpath(program)}"', ["first-window"], timeout=60)
            if kept:
                series.append(result.steps[0][1])
        return contestant

    def bare_process(index, kept):
        result = harness.launch("cmd.exe /c exit", timeout=60)
        if kept:
            figures["bare"].append(result.exit)

    rounds(runs, [first_window(package, figures["ours"]), first_window(nsis, figures["peer"]), bare_process])
    remove(os.path.join(WORK, "nsis-startup"))
    return figures


def measure_growth(harness, runs, max_files):
    """The install phase with gcab's cabinet and the build's, over the number of
    files at 100 MB and over the size at 10 files: one row of seconds per run each."""
    log("== growth")
    counts = sorted({10, 50, max_files})
    sizes = [10, 100, 500]
    rows = []
    plan = [(count, 100) for count in counts] + [(10, size) for size in sizes if size != 100]
    for count, size in plan:
        tag = f"g{count}x{size}"
        payload = Payload(tag, count, size * MB, seed=count)
        payload.write()
        for layout in ("gcab", SHIPPED):
            log(f"   growth {count} files, {size} MB, {layout}")
            package, cab_size = harness.build_package(tag, payload, layout)
            times = []
            for index in range(runs):
                result = harness.install_ours(package, "growth")
                check_installed("growth", payload)
                times.append(result["install"])
                remove(drive_c("vbench", "growth"))
            rows.append(dict(layout=layout, count=count, size=size, times=times, cab=cab_size))
            remove(os.path.join(WORK, f"{tag}-{layout}"))
        remove(os.path.join(WORK, tag))
    return dict(rows=rows, counts=counts, runs=runs, max_files=max_files)
