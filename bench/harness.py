"""What the benchmarks run: the target's builds, our packages and the peer's
installers made from generated payloads, and every program started under Wine by
bench_robot.exe, each run checked by the files it left. Nothing here times a
figure of its own; the measurements take theirs from the runs."""
import contextlib
import os
import random
import re
import shutil
import subprocess
import sys
import time
from collections import namedtuple

BENCH = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(BENCH)
sys.dont_write_bytecode = True  # nothing written into the checkout
sys.path.insert(0, os.path.join(ROOT, "tools", "packaging"))
from layout import IMAGE_SIZE, INSTALLATION_NAME  # noqa: E402
from package_inf import Release, package_inf as release_inf  # noqa: E402
from write_cabinet import write_cabinet  # noqa: E402

BUILD = os.path.join(ROOT, "build", "bench")
WORK = os.path.join(BUILD, "work")
PREFIX = os.path.join(BUILD, "wineprefix")
MB = 1 << 20


class Target(namedtuple("Target", "name build package nsis program_files")):
    """One build measured: its tree, its package, and the NSIS stub and Program
    Files variable of the same word size."""

    def file(self, *parts):
        return os.path.join(self.build, *parts)

    def tool(self, name):
        return self.file("bench-tools", name)


TARGETS = {
    "i686": Target("i686", os.path.join(ROOT, "build", "bench-i686"), "VelmoraSetup.exe",
                   "x86-unicode", "$PROGRAMFILES"),
    "x86_64": Target("x86_64", BUILD, "VelmoraSetup-x64.exe", "amd64-unicode", "$PROGRAMFILES64"),
}


def wine_environment(path=os.path.join(ROOT, "cmake", "wine.env")):
    """The Wine environment of every run of ours, as cmake/wine.env sets it."""
    settings = {}
    with open(path) as lines:
        for line in lines:
            match = re.fullmatch(r'(\w+)=(?:"(.*)"|(.*))', line.strip())
            if match:
                settings[match.group(1)] = match.group(2) if match.group(2) is not None else match.group(3)
    return settings


WINE_ENV = dict(os.environ, WINEPREFIX=PREFIX, **wine_environment())


def log(text):
    print(text, file=sys.stderr, flush=True)


def winpath(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def drive_c(*parts):
    return os.path.join(PREFIX, "drive_c", *parts)


def remove(path):
    if os.path.isdir(path):
        shutil.rmtree(path, ignore_errors=True)
    elif os.path.exists(path):
        os.remove(path)


def run(args, timeout, env=None, **kwargs):
    result = subprocess.run(args, env=env, timeout=timeout, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, **kwargs)
    if result.returncode != 0:
        raise RuntimeError(f"{' '.join(args[:4])} failed ({result.returncode}): "
                           f"{result.stderr.decode(errors='replace')[-800:]}")
    return result


def wine(args, timeout=300):
    return run(["wine"] + args, timeout, env=WINE_ENV)


def first_line(args, env=None):
    try:
        return run(args, 30, env=env).stdout.decode().strip().split("\n")[0]
    except (RuntimeError, OSError, subprocess.SubprocessError):
        return "not available"


# ------------------------------------------------------------ the packages

def file_names(count):
    """The shortest INF file names: one character, then two."""
    alphabet = "abcdefghijklmnopqrstuvwxyz0123456789"
    names = list(alphabet) + [a + b for a in alphabet for b in alphabet]
    return names[:count]


def package_inf(names):
    """The package INF of the sample application with its file list replaced by
    names. Raises ValueError when it does not fit."""
    return release_inf(Release(names, "Karvenko's Velmora for Win32 1.0",
                               [("Velmora", "velmora.exe"), ("Velmora Readme", "readme.txt")],
                               "Software\\Karvenko\\Velmora"))


def most_files_in_inf():
    count = 1
    while True:
        try:
            package_inf(file_names(count + 1))
        except ValueError:
            return count
        count += 1


class Payload:
    """Generated application files: mixed sizes (log-uniform over three decades),
    every other file random bytes (incompressible), the rest word text (MSZIP
    packs it to about a third)."""

    WORDS = ("setup folder install cabinet archive window message program file "
             "registry section source destination velmora uninstall value key "
             "drive path shortcut group version").split()

    def __init__(self, tag, count, total, seed=7):
        self.folder = os.path.join(WORK, tag, "payload")
        self.names = file_names(count)
        rng = random.Random(seed)
        weights = [10 ** rng.uniform(0, 3) for _ in self.names]
        scale = total / sum(weights)
        self.sizes = [max(1, int(weight * scale)) for weight in weights]
        self.sizes[-1] += total - sum(self.sizes)
        self.total = total
        self.seed = seed

    def write(self):
        remove(self.folder)
        os.makedirs(self.folder)
        rng = random.Random(self.seed)
        blocks = [" ".join(rng.choices(self.WORDS, k=12000)).encode()[:65536] for _ in range(16)]
        for index, (name, size) in enumerate(zip(self.names, self.sizes)):
            with open(os.path.join(self.folder, name), "wb") as out:
                left = size
                while left:
                    piece = rng.randbytes(min(left, 4 * MB)) if index % 2 == 0 else \
                        b"".join(rng.choices(blocks, k=64))[:min(left, 4 * MB)]
                    out.write(piece)
                    left -= len(piece)
            os.utime(os.path.join(self.folder, name), (946684800, 946684800))

    def paths(self):
        return [os.path.join(self.folder, name) for name in self.names]


# The cabinet layouts ours can carry, by the cabinet writer's choice of folder type:
# the build's, the earlier one (every folder MSZIP, also for files it cannot make
# smaller), every folder stored; and gcab's single MSZIP folder.
SHIPPED = "smaller"
LAYOUTS = {
    SHIPPED: "one folder per file, MSZIP where it makes the file smaller, else stored",
    "mszip": "one folder per file, every folder MSZIP",
    "stored": "one folder per file, every folder stored",
    "gcab": "gcab's one MSZIP folder",
}


def nsis_script(target, out_exe, files):
    lines = [
        "Unicode true",
        f"Target {target.nsis}",
        "SetCompressor zlib",
        'Name "Velmora"',
        f'OutFile "{out_exe}"',
        f'InstallDir "{target.program_files}\\{INSTALLATION_NAME}"',
        "RequestExecutionLevel admin",
        "Section",
        'SetOutPath "$INSTDIR"',
    ]
    lines += [f'File "{path}"' for path in files]
    # The same Start-menu items as ours makes (through grpconv).
    lines += [
        'CreateDirectory "$SMPROGRAMS\\Velmora"',
        'CreateShortCut "$SMPROGRAMS\\Velmora\\Velmora.lnk" "$INSTDIR\\velmora.exe"',
        'CreateShortCut "$SMPROGRAMS\\Velmora\\Velmora Readme.lnk" "$INSTDIR\\readme.txt"',
        'WriteUninstaller "$INSTDIR\\uninst.exe"',
        'WriteRegStr HKLM "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\VelmorN" '
        '"DisplayName" "Velmora 1.0"',
        'WriteRegStr HKLM "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\VelmorN" '
        '"UninstallString" "$INSTDIR\\uninst.exe"',
        "SectionEnd",
        'Section "Uninstall"',
    ]
    lines += [f'Delete "$INSTDIR\\{os.path.basename(path)}"' for path in files]
    lines += [
        'Delete "$INSTDIR\\uninst.exe"',
        'Delete "$SMPROGRAMS\\Velmora\\Velmora.lnk"',
        'Delete "$SMPROGRAMS\\Velmora\\Velmora Readme.lnk"',
        'RMDir "$SMPROGRAMS\\Velmora"',
        'DeleteRegKey HKLM "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\VelmorN"',
        "SectionEnd",
    ]
    return "\n".join(lines) + "\n"


# ------------------------------------------------------------ the runs

class Launch:
    """One program started by bench_robot.exe: the moments it stamped, in seconds
    after the program's start."""

    def __init__(self, lines):
        self.steps = []
        self.gone = self.exit = None
        self.exit_code = None
        for line in lines:
            word, rest = line.rstrip("\n").split(" ", 1)
            if word == "start":
                start = float(rest) / 1000
            elif word == "gone":
                self.gone = float(rest) / 1000 - start
            elif word == "exit":
                moment, code = rest.split()
                self.exit = float(moment) / 1000 - start
                self.exit_code = int(code)
            else:
                appeared, done, record = rest.split(" ", 2)
                self.steps.append((word, float(appeared) / 1000 - start, float(done) / 1000 - start,
                                   record))


def dest_of(name):
    return "C:\\vbench\\" + name


def check_installed(name, payload, contents=False):
    """Every file there with its size; with contents, byte for byte (the warm-up
    rounds do that, so that the timed ones stay light)."""
    for file, size, source in zip(payload.names, payload.sizes, payload.paths()):
        path = drive_c("vbench", name, file)
        if not os.path.isfile(path) or os.path.getsize(path) != size:
            raise RuntimeError(f"install incomplete: {path} missing or of the wrong size")
        if contents and subprocess.run(["cmp", "-s", source, path], timeout=60).returncode != 0:
            raise RuntimeError(f"install wrong: {path} differs from {source}")


def check_removed(name, files):
    left = [file for file in files if os.path.exists(drive_c("vbench", name, file))]
    if left:
        raise RuntimeError(f"uninstall left {left} in {name}")


def grpconv_running():
    """Whether a grpconv that an install or removal started still runs (Wine's
    processes carry the Windows command line as theirs)."""
    for pid in os.listdir("/proc"):
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as cmdline:
                if b"grpconv.exe" in cmdline.read().lower():
                    return True
        except (OSError, ValueError):
            continue
    return False


def wait_for_grpconv(timeout=30):
    """Lets the grpconv of an earlier run end, so that it works beside no timed run:
    the program starts it and waits for nothing."""
    end = time.monotonic() + timeout
    while grpconv_running() and time.monotonic() < end:
        time.sleep(0.02)


def restart_list_paths():
    """How many paths the prefix's restart list (PendingFileRenameOperations) holds."""
    out = subprocess.run(["wine", "reg", "query", r"HKLM\System\CurrentControlSet\Control\Session Manager",
                          "/v", "PendingFileRenameOperations"], env=WINE_ENV, timeout=60,
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout.decode(errors="replace")
    return out.count("\\??\\")


@contextlib.contextmanager
def grpconv_hidden():
    """grpconv out of the prefix's reach for a while: the install then starts nothing."""
    places = [drive_c("windows", folder, "grpconv.exe") for folder in ("", "system32")]
    hidden = [place for place in places if os.path.exists(place)]
    for place in hidden:
        os.rename(place, place + ".hidden")
    try:
        yield
    finally:
        for place in hidden:
            os.rename(place + ".hidden", place)


class Harness:
    """The runs of one target: its packages built, its programs started and checked."""

    def __init__(self, target):
        self.target = target

    def build_package(self, tag, payload, layout):
        """Our package of the target for payload: padded image + generated INF + a
        cabinet of the given layout. Returns (package, cabinet bytes)."""
        folder = os.path.join(WORK, f"{tag}-{layout}")
        cabinet = os.path.join(folder, "data.cab")
        package = os.path.join(folder, f"setup-{tag}.exe")
        os.makedirs(folder, exist_ok=True)
        remove(cabinet)
        if layout == "gcab":
            run(["gcab", "--create", "--zip", "--nopath", cabinet] + payload.paths(), 1200)
        else:
            write_cabinet(cabinet, payload.paths(), folders=layout)
        with open(self.target.file("driver", "setup.exe"), "rb") as program, open(cabinet, "rb") as cab, \
                open(package, "wb") as out:
            out.write(program.read().ljust(IMAGE_SIZE, b"\0") + package_inf(payload.names) + cab.read())
        return package, os.path.getsize(cabinet)

    def build_nsis(self, tag, files):
        """The peer's installer for files: NSIS's zlib stub of the target's word size."""
        folder = os.path.join(WORK, tag)
        os.makedirs(folder, exist_ok=True)
        exe = os.path.join(folder, f"nsis-{tag}.exe")
        script = os.path.join(folder, "installer.nsi")
        with open(script, "w") as out:
            out.write(nsis_script(self.target, exe, files))
        run(["makensis", "-V2", script], 1200)
        return exe

    def launch(self, command_line, steps=(), gone=(), timeout=300):
        """Starts command_line from bench_robot.exe, which answers steps and waits for the
        files gone to disappear and for the program's end."""
        out = os.path.join(WORK, "robot.txt")
        remove(out)
        wait_for_grpconv()
        args = [self.target.tool("bench_robot.exe"), "--timeout", str(timeout * 1000), "--out", winpath(out),
                "--start", command_line]
        for path in gone:
            args += ["--gone", path]
        wine(args + list(steps), timeout=timeout + 60)
        with open(out) as handle:
            return Launch(handle.readlines())

    def install_ours(self, package, name):
        """One install through the UI: confirm, type a new folder, OK, agree to create it,
        then the final message. Checks nothing; the caller checks the files."""
        remove(drive_c("vbench", name))
        result = self.launch(f'"{winpath(package)}"',
                             ["yes", f"type={dest_of(name)}", "browse-ok", "yes", "ok"])
        steps = result.steps
        return dict(startup=steps[0][1], total=steps[4][1],
                    # The creation question answered: split and Setup API from here.
                    install=steps[4][1] - steps[3][2], record=steps[4][3])

    def install_nsis(self, installer, name):
        remove(drive_c("vbench", name))
        result = self.launch(f'"{winpath(installer)}" /S /D={dest_of(name)}')
        if result.exit_code != 0:
            raise RuntimeError(f"NSIS install ended with {result.exit_code}")
        return result.exit

    def uninstall(self, name, files, arguments=""):
        """Starts the installed uninst.exe and times until every one of files is gone
        (the relocated second stage shows nothing, so the folder is the only witness)."""
        folder = dest_of(name)
        result = self.launch(f"{folder}\\uninst.exe{arguments}", gone=[f"{folder}\\{file}" for file in files])
        return result.gone

    def uninstall_nsis_in_place(self, name, files):
        """NSIS's uninstaller run in place (_?=): its process end, files checked after."""
        folder = dest_of(name)
        result = self.launch(f"{folder}\\uninst.exe /S _?={folder}")
        check_removed(name, files)
        return result.exit

    def phases(self, package, name, payload, contents, options=()):
        """The install phase's steps timed inside one process (bench_phases.exe, with
        its options: --bare, --restart-entries N)."""
        remove(drive_c("vbench", name))
        wait_for_grpconv()
        out = wine([self.target.tool("bench_phases.exe"), winpath(package), dest_of(name)]
                   + list(options)).stdout.decode()
        check_installed(name, payload, contents)
        remove(drive_c("vbench", name))
        fields = dict(field.split("=") for field in out.split())
        if fields.get("ok") != "1" or int(fields["files"]) != len(payload.names):
            raise RuntimeError(f"bench_phases failed: {out}")
        return {key: float(fields[key]) / 1000 for key in ("split", "setupapi", "extract", "cleanup")}
