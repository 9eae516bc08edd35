"""make_package.py: its refusals, run as a release engineer runs it, and the INF
and cabinet it writes, checked without Wine (gcab decodes the cabinets)."""
import os
import random
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
PACKAGING = os.path.join(HERE, "..", "..", "tools", "packaging")
sys.path.insert(0, PACKAGING)
from layout import IMAGE_SIZE, INF_SIZE  # noqa: E402
from package_inf import InfTooLong, Release, encode, package_inf, sections  # noqa: E402

GOOD_IMAGE = b"MZ" + bytes(range(256)) * 40
GOOD_FILES = {"velmora.exe": b"MZ program", "readme.txt": b"read me\r\n"}
GOOD_OPTIONS = {"--display-name": "Velmora 1.0", "--version": "1.0", "--publisher": "Karvenko",
                "--shortcut": ["Velmora=velmora.exe"], "--settings-key": "Software\\Karvenko\\Velmora"}


def names_of_length(length, count):
    return [f"{index:0{length}d}" for index in range(count)]


class ReleaseFolder(tempfile.TemporaryDirectory):
    """A work folder with an image, a payload and the folders the tool writes to."""

    def __init__(self, files=GOOD_FILES, image=GOOD_IMAGE):
        super().__init__()
        self.image = os.path.join(self.name, "setup.exe")
        self.payload = os.path.join(self.name, "payload")
        self.dist = os.path.join(self.name, "dist")
        self.pieces = os.path.join(self.name, "pieces")
        for folder in (self.payload, self.dist, self.pieces):
            os.mkdir(folder)
        with open(self.image, "wb") as out:
            out.write(image)
        for name, content in files.items():
            with open(os.path.join(self.payload, name), "wb") as out:
                out.write(content)

    def __enter__(self):
        return self

    def run(self, options=GOOD_OPTIONS, payload=None, output=None, pieces=None):
        command = [sys.executable, os.path.join(PACKAGING, "make_package.py"), "--image", self.image,
                   "--payload", payload or self.payload, "--output", output or os.path.join(self.dist, "setup.exe"),
                   "--pieces", pieces or self.pieces]
        for option, value in options.items():
            for one in value if isinstance(value, list) else [value]:
                command += [option, one]
        return subprocess.run(command, capture_output=True, text=True)

    def read(self, *path):
        with open(os.path.join(self.name, *path), "rb") as piece:
            return piece.read()


def with_options(**changes):
    options = dict(GOOD_OPTIONS)
    for key, value in changes.items():
        options["--" + key.replace("_", "-")] = value
    return options


def with_files(**extra):
    return dict(GOOD_FILES, **extra)


REFUSALS = [
    # case, payload files, image, options, fragments the one line must hold
    ("image over the budget", GOOD_FILES, b"MZ" + bytes(IMAGE_SIZE - 1), GOOD_OPTIONS,
     ["--image", f"{IMAGE_SIZE + 1} bytes, 1 over the program's {IMAGE_SIZE}"]),
    ("image that is no program", GOOD_FILES, b"\x7fELF" + bytes(100), GOOD_OPTIONS,
     ["--image", 'does not begin with "MZ"']),
    ("no files", {}, GOOD_IMAGE, with_options(shortcut=[]), ["--payload", "no files"]),
    ("uninst.exe in the payload", with_files(**{"Uninst.EXE": b"x"}), GOOD_IMAGE, GOOD_OPTIONS,
     ["'Uninst.EXE'", "package's own uninst.exe"]),
    ("install.inf in the payload", with_files(**{"INSTALL.INF": b"x"}), GOOD_IMAGE, GOOD_OPTIONS,
     ["'INSTALL.INF'", "package's own install.inf"]),
    ("data.cab in the payload", with_files(**{"Data.cab": b"x"}), GOOD_IMAGE, GOOD_OPTIONS,
     ["'Data.cab'", "package's own data.cab"]),
    ("two names equal but for case", with_files(**{"README.TXT": b"x"}), GOOD_IMAGE, GOOD_OPTIONS,
     ["'README.TXT' and 'readme.txt' are one name to Windows"]),
    ("non-ASCII name", with_files(**{"\u00c4rger.txt": b"x"}), GOOD_IMAGE, GOOD_OPTIONS,
     ["'\u00c4rger.txt'", "non-ASCII", "code page"]),
    ("control character", with_files(**{"tab\there": b"x"}), GOOD_IMAGE, GOOD_OPTIONS,
     ["control character 0x09"]),
    ("colon", with_files(**{"a:b.txt": b"x"}), GOOD_IMAGE, GOOD_OPTIONS, ["':'", "Windows file names cannot"]),
    ("question mark", with_files(**{"why?": b"x"}), GOOD_IMAGE, GOOD_OPTIONS, ["'?'", "Windows file names"]),
    ("angle bracket", with_files(**{"a<b": b"x"}), GOOD_IMAGE, GOOD_OPTIONS, ["'<'", "Windows file names"]),
    ("backslash", with_files(**{"a\\b": b"x"}), GOOD_IMAGE, GOOD_OPTIONS, ["'\\\\'", "Windows file names"]),
    ("trailing dot", with_files(**{"notes.": b"x"}), GOOD_IMAGE, GOOD_OPTIONS, ["'notes.'", "ends with a blank or a dot"]),
    ("trailing blank", with_files(**{"notes ": b"x"}), GOOD_IMAGE, GOOD_OPTIONS, ["'notes '", "ends with a blank"]),
    ("device name", with_files(**{"con.txt": b"x"}), GOOD_IMAGE, GOOD_OPTIONS, ["device name CON"]),
    ("device name without extension", with_files(**{"Lpt1": b"x"}), GOOD_IMAGE, GOOD_OPTIONS, ["device name LPT1"]),
    ("INF too long", {name + ".dat": b"x" for name in names_of_length(8, 120)}, GOOD_IMAGE,
     with_options(shortcut=[]), ["--payload", "120 files", f"over its {INF_SIZE}", "names of 12 characters fit"]),
    ("shortcut to a file not in the payload", GOOD_FILES, GOOD_IMAGE, with_options(shortcut=["Help=help.txt"]),
     ["--shortcut 'Help'", "no file 'help.txt'", "it must name a file of --payload"]),
    ("shortcut to a file in another case", GOOD_FILES, GOOD_IMAGE, with_options(shortcut=["Read=README.txt"]),
     ["no file 'README.txt'", "the payload has 'readme.txt'"]),
    ("shortcut without '='", GOOD_FILES, GOOD_IMAGE, with_options(shortcut=["Velmora"]), ["--shortcut 'Velmora'", "no '='"]),
    ("shortcut title with a comma", GOOD_FILES, GOOD_IMAGE, with_options(shortcut=["Velmora, the app=velmora.exe"]),
     ["--shortcut 'Velmora, the app'", "','", "setup.ini"]),
    ("shortcut title with a slash", GOOD_FILES, GOOD_IMAGE, with_options(shortcut=["A/B=velmora.exe"]),
     ["'/'", "Windows file names"]),
    ("shortcut title too long", GOOD_FILES, GOOD_IMAGE, with_options(shortcut=["T" * 252 + "=velmora.exe"]),
     ["252 characters, over the 251"]),
    ("shortcut title with a blank at its end", GOOD_FILES, GOOD_IMAGE, with_options(shortcut=["Velmora =velmora.exe"]),
     ["begins or ends with a blank"]),
    ("two shortcut titles equal but for case", GOOD_FILES, GOOD_IMAGE,
     with_options(shortcut=["Velmora=velmora.exe", "VELMORA=readme.txt"]),
     ["titles 'Velmora' and 'VELMORA' make one Start-menu item"]),
    ("shortcut to a file with '='", with_files(**{"e=f.txt": b"x"}), GOOD_IMAGE, with_options(shortcut=["E=e=f.txt"]),
     ["the file name 'e=f.txt'", "'='", "setup.ini"]),
    ("empty display name", GOOD_FILES, GOOD_IMAGE, with_options(display_name=" "), ["--display-name", "is empty"]),
    ("non-ASCII display name", GOOD_FILES, GOOD_IMAGE, with_options(display_name="Velmora f\u00fcr Win32"),
     ["--display-name", "non-ASCII character '\u00fc'", "code page"]),
    ("display name too long", GOOD_FILES, GOOD_IMAGE, with_options(display_name="V" * 256),
     ["256 characters, over the 255"]),
    ("non-ASCII version", GOOD_FILES, GOOD_IMAGE, with_options(version="1.0\u00df"),
     ["--version", "non-ASCII character"]),
    ("empty publisher", GOOD_FILES, GOOD_IMAGE, with_options(publisher=""), ["--publisher ''", "is empty"]),
    ("publisher too long", GOOD_FILES, GOOD_IMAGE, with_options(publisher="K" * 256),
     ["--publisher", "256 characters, over the 255"]),
    ("device name CONIN$", with_files(**{"CONIN$": b"x"}), GOOD_IMAGE, GOOD_OPTIONS, ["device name CONIN$"]),
    ("device name conout$ with an extension", with_files(**{"conout$.txt": b"x"}), GOOD_IMAGE, GOOD_OPTIONS,
     ["'conout$.txt'", "device name CONOUT$"]),
    ("shortcut title that is a device name", GOOD_FILES, GOOD_IMAGE, with_options(shortcut=["CONIN$=velmora.exe"]),
     ["--shortcut 'CONIN$'", "device name CONIN$"]),
    ("Windows' short name of another file", with_files(**{"velmora-handbook.txt": b"x", "VELMOR~1.TXT": b"y"}),
     GOOD_IMAGE, GOOD_OPTIONS, ["'VELMOR~1.TXT'", "form of the short name", "written over"]),
    ("Wine's short name of another file", with_files(**{"velmora-handbook.txt": b"x", "velm~yz3.txt": b"y"}),
     GOOD_IMAGE, GOOD_OPTIONS, ["'velm~yz3.txt'", "form of the short name"]),
    ("name too long for the default folder", with_files(**{"n" * 224 + ".txt": b"x"}), GOOD_IMAGE, GOOD_OPTIONS,
     ["is 228 characters", "C:\\Program Files (x86)\\Velmor32", "260 characters", "at most 227 fit"]),
    ("top-level settings key", GOOD_FILES, GOOD_IMAGE, with_options(settings_key="Software"),
     ["--settings-key 'Software'", "has 1 level, fewer than 3"]),
    ("settings key of a vendor, not a product", GOOD_FILES, GOOD_IMAGE, with_options(settings_key="Software\\Karvenko"),
     ["has 2 levels, fewer than 3", "Software\\Maker\\Product"]),
    ("settings key outside Software", GOOD_FILES, GOOD_IMAGE,
     with_options(settings_key="Control Panel\\Karvenko\\Velmora"), ["is not below Software"]),
    *[(f"settings key {key}", GOOD_FILES, GOOD_IMAGE, with_options(settings_key=key),
       [f"--settings-key {key!r}", f"is below Software\\{shared}, which Windows and other programs share"])
      for key, shared in [("Software\\Microsoft", "Microsoft"),
                          ("Software\\Microsoft\\Windows\\CurrentVersion", "Microsoft"),
                          ("SOFTWARE\\microsoft\\Velmora", "Microsoft"),
                          ("Software\\Wine\\Velmora", "Wine"),
                          ("Software\\Classes\\Velmora.Document", "Classes"),
                          ("Software\\Policies\\Karvenko\\Velmora", "Policies"),
                          ("Software\\Wow6432Node\\Karvenko\\Velmora", "Wow6432Node"),
                          ("Software\\Clients\\Mail\\Velmora", "Clients"),
                          ("Software\\RegisteredApplications\\Velmora", "RegisteredApplications"),
                          ("Software\\AppDataLow\\Karvenko\\Velmora", "AppDataLow"),
                          ("Software\\ODBC\\ODBC.INI\\Velmora", "ODBC")]],
    ("settings key with its root", GOOD_FILES, GOOD_IMAGE, with_options(settings_key="HKCU\\Software\\Velmora"),
     ["names a root"]),
    ("settings key with an empty level", GOOD_FILES, GOOD_IMAGE, with_options(settings_key="Software\\\\Velmora"),
     ["empty level"]),
]


class Refusals(unittest.TestCase):
    def test_each_refusal_is_one_line_and_leaves_no_output(self):
        for case, files, image, options, fragments in REFUSALS:
            with self.subTest(case), ReleaseFolder(files, image) as release:
                run = release.run(options)
                self.assertNotEqual(0, run.returncode, f"{case}: packaged: {run.stdout}")
                lines = run.stderr.splitlines()
                self.assertEqual(1, len(lines), f"{case}: expected one line, came {run.stderr!r}")
                self.assertTrue(lines[0].startswith("make_package: "), lines[0])
                for fragment in fragments:
                    self.assertIn(fragment, lines[0], case)
                self.assertEqual([], os.listdir(release.dist) + os.listdir(release.pieces), case)

    def test_what_lies_next_to_a_refusal_is_packaged(self):
        accepted = [
            ("a name of the longest length that fits", with_files(**{"n" * 223 + ".txt": b"x"}), GOOD_OPTIONS),
            ("tildes outside the short-name forms", with_files(**{"~notes.txt": b"x", "a~b.txt": b"y",
                                                               "velmora~1.text": b"z"}), GOOD_OPTIONS),
            ("a name that begins like a device", with_files(**{"conin.txt": b"x", "console$": b"y"}), GOOD_OPTIONS),
            ("a vendor named like a shared key", GOOD_FILES,
             with_options(settings_key="Software\\Microsoft Games Karvenko\\Velmora")),
            ("a deeper key of the release's own", GOOD_FILES,
             with_options(settings_key="software\\Karvenko\\Velmora\\2.0")),
        ]
        for case, files, options in accepted:
            with self.subTest(case), ReleaseFolder(files) as release:
                run = release.run(options)
                self.assertEqual(0, run.returncode, f"{case}: {run.stderr}")

    def test_a_symbolic_link_in_the_payload_is_refused(self):
        for target in ("readme.txt", "/etc/hostname", "missing"):
            with self.subTest(target), ReleaseFolder() as release:
                os.symlink(target, os.path.join(release.payload, "link.txt"))
                run = release.run()
                self.assertNotEqual(0, run.returncode, run.stdout)
                self.assertIn("link.txt is a symbolic link; only plain files are packaged", run.stderr)
                self.assertEqual([], os.listdir(release.dist) + os.listdir(release.pieces))

    def test_an_output_inside_the_payload_is_refused_and_the_payload_kept(self):
        with ReleaseFolder() as release:
            alias = os.path.join(release.name, "alias")
            os.symlink(release.payload, alias)
            outputs = [
                ("the payload's own program", {"output": os.path.join(release.payload, "velmora.exe")}, "--output"),
                ("a new file in the payload", {"output": os.path.join(release.payload, "setup.exe")}, "--output"),
                ("the payload through a link", {"output": os.path.join(alias, "readme.txt")}, "--output"),
                ("the pieces into the payload", {"pieces": release.payload}, "--pieces"),
            ]
            for case, where, option in outputs:
                with self.subTest(case):
                    run = release.run(**where)
                    self.assertNotEqual(0, run.returncode, f"{case}: packaged")
                    self.assertEqual(1, len(run.stderr.splitlines()), run.stderr)
                    self.assertIn(f"{option} ", run.stderr)
                    self.assertIn("--payload", run.stderr)
                    self.assertEqual(sorted(GOOD_FILES), sorted(os.listdir(release.payload)), case)
                    for name, content in GOOD_FILES.items():
                        self.assertEqual(content, release.read("payload", name), f"{case}: {name} changed")
                    self.assertEqual([], os.listdir(release.dist) + os.listdir(release.pieces), case)

    def test_a_subfolder_is_refused(self):
        with ReleaseFolder() as release:
            os.mkdir(os.path.join(release.payload, "docs"))
            run = release.run()
            self.assertIn("docs is a folder; the package installs into one folder", run.stderr)
            self.assertEqual([], os.listdir(release.dist))

    def test_a_missing_payload_is_refused(self):
        with ReleaseFolder() as release:
            run = release.run(payload=os.path.join(release.name, "nowhere"))
            self.assertNotEqual(0, run.returncode)
            self.assertIn("--payload", run.stderr)
            self.assertIn("No such file or directory", run.stderr)

    def test_a_file_over_what_a_cabinet_folder_holds_is_refused_unread(self):
        with ReleaseFolder() as release:
            with open(os.path.join(release.payload, "huge.iso"), "wb") as huge:
                huge.truncate(1 << 31)  # sparse: nothing is written
            run = release.run()
            self.assertIn("huge.iso is 2147483648 bytes, over the 2147450880", run.stderr)
            self.assertEqual([], os.listdir(release.dist))


def extracted_by_gcab(cabinet):
    with tempfile.TemporaryDirectory() as folder:
        subprocess.run(["gcab", "--extract", "--directory", folder, cabinet], check=True, capture_output=True)
        result = {}
        for name in os.listdir(folder):
            with open(os.path.join(folder, name), "rb") as extracted:
                result[name] = extracted.read()
        return result


class Package(unittest.TestCase):
    def test_same_inputs_give_the_same_bytes(self):
        rng = random.Random(3)
        files = {f"File {index}.bin": rng.randbytes(rng.randrange(0, 70000)) for index in range(6)}
        files["empty"] = b""
        packages = []
        for order, stamp in ((sorted(files), 1e9), (sorted(files, reverse=True), 1.5e9)):
            with ReleaseFolder({name: files[name] for name in order}) as release:
                for name in files:
                    os.utime(os.path.join(release.payload, name), (stamp, stamp))
                run = release.run(with_options(shortcut=["One=File 1.bin"]))
                self.assertEqual(0, run.returncode, run.stderr)
                packages.append(release.read("dist", "setup.exe"))
                pieces = [release.read("pieces", name) for name in ("uninst.exe", "install.inf", "data.cab")]
        self.assertTrue(packages[0] == packages[1], "two runs over the same files gave different packages")
        self.assertEqual(GOOD_IMAGE + bytes(IMAGE_SIZE - len(GOOD_IMAGE)), pieces[0])
        self.assertEqual(INF_SIZE, len(pieces[1]))
        self.assertTrue(packages[0] == b"".join(pieces), "the package is not its three pieces in a row")

    def test_gcab_gives_back_every_file_of_the_cabinet(self):
        rng = random.Random(5)
        payloads = {
            "sizes at the block edges": {f"b{size}": rng.randbytes(size) for size in (1, 32767, 32768, 32769, 65536)},
            "empty files among others": {"a": b"", "b": b"text " * 9000, "c": b"", "d": rng.randbytes(40000), "e": b""},
            "empty files only": {"x": b"", "Y Z": b""},
            "compressible and not": {"text.txt": b"velmora setup " * 50000, "noise.bin": rng.randbytes(300000)},
        }
        for case, files in payloads.items():
            with self.subTest(case), ReleaseFolder(files) as release:
                run = release.run(with_options(shortcut=[]))
                self.assertEqual(0, run.returncode, run.stderr)
                self.assertEqual(files, extracted_by_gcab(os.path.join(release.pieces, "data.cab")), case)


def unpadded(release):
    return encode(sections(release))


def release_of_inf_length(length):
    """A release whose INF, before padding, is length bytes long: each character
    of the settings key, which the INF writes once, adds one byte."""
    release = Release(["a.txt"], "Velmora", [], "S\\K")
    grow = length - len(unpadded(release))
    return release._replace(settings_key="S\\" + "K" * (1 + grow))


def entry_values(inf):
    """The entry's values as the INF's AddReg lines write them: name -> (flags, value)."""
    lines = inf.decode("ascii").split("\r\n")
    section = lines[lines.index("[Velmor32.AddRegEntries]") + 1:]
    entry = {}
    for line in section[:section.index("")]:
        root, key, name, flags, value = line.split(",", 4)
        entry[name.strip('"')] = (flags, value)
    return entry


class Inf(unittest.TestCase):
    def test_the_entry_holds_what_deployment_tools_read(self):
        with ReleaseFolder(with_files(**{"big.dat": b"x" * 5000})) as release:
            run = release.run()
            self.assertEqual(0, run.returncode, run.stderr)
            inf = release.read("pieces", "install.inf")
        entry = entry_values(inf)
        kilobytes = -(-(IMAGE_SIZE + INF_SIZE + 5000 + len(b"MZ program") + len(b"read me\r\n")) // 1024)
        self.assertEqual({
            "DisplayName": ("", '"Velmora 1.0"'),
            "UninstallString": ("", '"""%32769%\\uninst.exe"""'),
            "QuietUninstallString": ("", '"""%32769%\\uninst.exe"" /S"'),
            "DisplayVersion": ("", '"1.0"'),
            "Publisher": ("", '"Karvenko"'),
            "InstallLocation": ("", '"%32769%"'),
            "DisplayIcon": ("", '"%32769%\\velmora.exe"'),
            "EstimatedSize": ("0x10001", str(kilobytes)),
            "NoModify": ("0x10001", "1"),
            "NoRepair": ("0x10001", "1"),
        }, entry)
        self.assertIn(b'\r\n[Strings]\r\nEntry="Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Velmor32"\r\n',
                      inf)

    def test_the_icon_is_a_file_of_the_installation(self):
        cases = [
            ("the first program of the Start menu", [("Read", "readme.txt"), ("V", "v.exe"), ("W", "w.exe")],
             "v.exe"),
            ("the uninstaller where the menu has no program", [("Read", "readme.txt")], "uninst.exe"),
            ("the uninstaller without a menu", [], "uninst.exe"),
        ]
        for case, shortcuts, icon in cases:
            with self.subTest(case):
                names = sorted({name for _, name in shortcuts} | {"readme.txt"})
                entry = entry_values(package_inf(Release(names, "Velmora", shortcuts, None)))
                self.assertEqual(("", f'"%32769%\\{icon}"'), entry["DisplayIcon"])

    def test_without_version_and_publisher_the_entry_names_neither(self):
        entry = entry_values(package_inf(Release(["a.txt"], "Velmora", [], None)))
        self.assertNotIn("DisplayVersion", entry)
        self.assertNotIn("Publisher", entry)

    def test_twenty_five_names_of_twelve_characters_fit_beside_the_sample(self):
        names = ["velmora.exe", "readme.txt", "license.txt"] + [f"file{i:04d}.txt" for i in range(25)]
        release = Release(names, "Karvenko's Velmora for Win32 1.0",
                          [("Velmora", "velmora.exe"), ("Velmora Readme", "readme.txt")],
                          "Software\\Karvenko\\Velmora", "1.0", "Karvenko", 99999)
        self.assertEqual(INF_SIZE, len(package_inf(release)))

    def test_every_room_left_is_filled_to_the_exact_length(self):
        for room in range(0, 7):
            with self.subTest(room=room):
                release = release_of_inf_length(INF_SIZE - room)
                lines = unpadded(release)
                self.assertEqual(INF_SIZE - room, len(lines))
                inf = package_inf(release)
                self.assertEqual(INF_SIZE, len(inf))
                self.assertEqual(inf.count(b"\n"), inf.count(b"\r\n"))
                self.assertEqual(inf.count(b"\r"), inf.count(b"\r\n"))
                meaningful = [line for line in inf.split(b"\r\n") if line.strip(b" ;")]
                self.assertEqual([line for line in lines.split(b"\r\n") if line.strip(b" ;")], meaningful)

    def test_the_estimate_of_names_that_fit_is_what_fits(self):
        for length in (3, 6, 12, 40):
            with self.subTest(length=length):
                names = []
                for index in range(10 ** length):
                    names.append(f"{index:0{length}d}")
                    try:
                        package_inf(Release(names, "Velmora 1.0", [("Velmora", names[0])], "Software\\K\\V"))
                    except InfTooLong as error:
                        self.assertIn(f"about {len(names) - 1} names of {length} characters fit", str(error))
                        break
                else:
                    self.fail(f"{len(names)} names of {length} characters all fit")


if __name__ == "__main__":
    unittest.main()
