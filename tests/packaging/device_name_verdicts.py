#!/usr/bin/env python3
"""Writes the packager's verdict on every name that Windows reads as a device, and
on the names beside them that it does not, for device_names_agree_test to hold the
program's folder check against: one line a name, "NAME<TAB>1" where the packager
refuses it, "NAME<TAB>0" where it carries it.

The names are made here, not taken from the packager: the stems of the shared list
(folderdialog/device_names.inc) and the devices Windows has always had, every port
with each digit 0 to 9 and 10, each stem in four cases, alone and with extensions.

  device_name_verdicts.py --output FILE
"""
import argparse
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools", "packaging"))
from names import DEVICE_LIST, file_name_problem  # noqa: E402

# Windows' own devices, so that a line lost from the shared list shows as well.
WINDOWS_DEVICES = ("con", "prn", "aux", "nul", "conin$", "conout$")
WINDOWS_PORTS = ("com", "lpt")
ENDINGS = ("", ".txt", ".tar.gz", " .log", "  .a")


def listed_words(path=DEVICE_LIST):
    """The words of the shared list, whether it lists them alone or numbered."""
    with open(path, encoding="ascii") as source:
        return re.findall(r'^(DEVICE_NAME|NUMBERED_DEVICE)\("([^"]+)"\)$', source.read(), re.M)


def stems():
    words, ports = set(WINDOWS_DEVICES), set(WINDOWS_PORTS)
    for kind, word in listed_words():
        (words if kind == "DEVICE_NAME" else ports).add(word)
    numbered = {port + suffix for port in ports for suffix in [""] + [str(n) for n in range(11)]}
    return sorted(words | ports | numbered)


def spellings(stem):
    """Lower, upper, first letter upper, every other letter upper."""
    mixed = "".join(c.upper() if i % 2 else c for i, c in enumerate(stem))
    return sorted({stem, stem.upper(), stem.capitalize(), mixed})


def candidates():
    return [spelling + ending for stem in stems() for spelling in spellings(stem) for ending in ENDINGS]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--output", required=True)
    args = parser.parse_args()
    lines = [f"{name}\t{1 if file_name_problem(name) else 0}\n" for name in candidates()]
    os.makedirs(os.path.dirname(os.path.abspath(args.output)), exist_ok=True)
    temporary = args.output + ".part"
    with open(temporary, "w", encoding="ascii", newline="\n") as output:
        output.writelines(lines)
    os.replace(temporary, args.output)


if __name__ == "__main__":
    main()
