#!/usr/bin/env python3
"""Makes the releases that the upgrade and rollback cases install over each other,
each a package made by make_package.py from a small payload, in OUTPUT/NAME/:
payload/ (the release's files) and package.exe.

  one    a.txt, b.txt; Start-menu items A (a.txt) and B (b.txt)
  two    a.txt and c.txt with other bytes than one's; items A (a.txt) and C (c.txt)
  large  a.txt and big.bin, 384 KB that do not compress: more than the small
         drive's room once one is on it

  make_releases.py --image IMAGE --output DIR
"""
import argparse
import os
import random
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
MAKE_PACKAGE = os.path.join(HERE, "..", "..", "tools", "packaging", "make_package.py")
SETTINGS_KEY = "Software\\Karvenko\\Velmora"


def releases():
    noise = random.Random(27).randbytes(384 * 1024)
    return {
        "one": ({"a.txt": b"release one: a\r\n", "b.txt": b"release one: b\r\n"},
                ["A=a.txt", "B=b.txt"]),
        "two": ({"a.txt": b"release two: a, longer\r\n", "c.txt": b"release two: c\r\n"},
                ["A=a.txt", "C=c.txt"]),
        "large": ({"a.txt": b"release large: a\r\n", "big.bin": noise}, ["A=a.txt"]),
    }


def make_release(image, folder, name, files, shortcuts):
    payload = os.path.join(folder, "payload")
    os.makedirs(payload)
    for file_name, data in files.items():
        with open(os.path.join(payload, file_name), "wb") as out:
            out.write(data)
    command = [sys.executable, MAKE_PACKAGE, "--image", image, "--payload", payload,
               "--output", os.path.join(folder, "package.exe"),
               "--display-name", f"Velmora release {name}", "--settings-key", SETTINGS_KEY]
    for shortcut in shortcuts:
        command += ["--shortcut", shortcut]
    subprocess.run(command, check=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--image", required=True)
    parser.add_argument("--output", required=True)
    args = parser.parse_args()
    shutil.rmtree(args.output, ignore_errors=True)
    for name, (files, shortcuts) in releases().items():
        make_release(args.image, os.path.join(args.output, name), name, files, shortcuts)


if __name__ == "__main__":
    main()
