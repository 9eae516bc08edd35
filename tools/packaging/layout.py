#!/usr/bin/env python3
"""The package layout and the names the program and its package INF agree on, as
package/layout.h defines them for the program: the one place they are written.

Prints the values of the definitions named on the command line, one a line:
  layout.py PACKAGE_IMAGE_SIZE PACKAGE_CABINET_OFFSET
"""
import argparse
import os
import re

HEADER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "package", "layout.h")

DEFINE = re.compile(r"#define\s+(\w+)\s+(.*?)\s*$")
# A value's parts: string literals, numbers and names of earlier definitions.
TOKEN = re.compile(r'\s*(?:"((?:[^"\\]|\\.)*)"|(\d+)|([A-Za-z_]\w*)|([()+]))')


def value_of(text, known):
    """A definition's value: a string literal, a number, or a sum or joining of
    them and of definitions in known. ValueError for anything else."""
    parts, position = [], 0
    while position < len(text):
        match = TOKEN.match(text, position)
        if not match:
            raise ValueError(f"{text!r}: cannot read {text[position:]!r}")
        literal, number, name, punctuation = match.groups()
        if literal is not None:
            parts.append(re.sub(r"\\(.)", r"\1", literal))
        elif number is not None:
            parts.append(int(number))
        elif name is not None:
            if name not in known:
                raise ValueError(f"{text!r}: {name} is not defined above it")
            parts.append(known[name])
        position = match.end()
    if not parts or len({type(part) for part in parts}) != 1:
        raise ValueError(f"{text!r}: neither a number nor a string")
    return sum(parts) if isinstance(parts[0], int) else "".join(parts)


def definitions(header_text):
    """Every #define of the header, by name, in the header's order."""
    known = {}
    for line in header_text.splitlines():
        match = DEFINE.match(line.strip())
        if match and not match.group(1).startswith("_"):
            known[match.group(1)] = value_of(match.group(2), known)
    return known


def read_header(path=HEADER):
    with open(path, encoding="ascii") as header:
        return definitions(header.read())


_LAYOUT = read_header()
IMAGE_SIZE = _LAYOUT["PACKAGE_IMAGE_SIZE"]
INF_SIZE = _LAYOUT["PACKAGE_INF_SIZE"]
CABINET_OFFSET = _LAYOUT["PACKAGE_CABINET_OFFSET"]
CABINET_FILE_NAME = _LAYOUT["CABINET_FILE_NAME"]
UNINSTALLER_FILE_NAME = _LAYOUT["UNINSTALLER_FILE_NAME"]
INF_FILE_NAME = _LAYOUT["INF_FILE_NAME"]
INSTALLATION_NAME = _LAYOUT["INSTALLATION_NAME"]
UNINSTALL_KEY = _LAYOUT["UNINSTALL_KEY"]
UNINSTALL_STRING_VALUE = _LAYOUT["UNINSTALL_STRING_VALUE"]
INSTALL_SECTION = _LAYOUT["INSTALL_SECTION"]
UNINSTALL_SECTION = _LAYOUT["UNINSTALL_SECTION"]
DESTINATION_DIRID = _LAYOUT["DESTINATION_DIRID"]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("names", nargs="+", metavar="NAME", choices=sorted(_LAYOUT))
    for name in parser.parse_args().names:
        print(_LAYOUT[name])


if __name__ == "__main__":
    main()
