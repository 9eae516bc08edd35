#!/usr/bin/env python3
"""Writes a package whose cabinet lacks some files of its INF's list, as a damaged
or hand-built package may: the image and the INF as given, then a cabinet of the
payload's files without the ones left out.

  make_package_without.py --image uninst.exe --inf install.inf --payload DIR \\
      --leave-out readme.txt --output package.exe
"""
import argparse
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "packaging"))
from write_cabinet import write_cabinet_stream  # noqa: E402


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--image", required=True, help="the padded image, as the package holds it")
    parser.add_argument("--inf", required=True, help="the package INF, as the package holds it")
    parser.add_argument("--payload", required=True, help="the folder of the package's files")
    parser.add_argument("--leave-out", action="append", required=True, metavar="NAME")
    parser.add_argument("--output", required=True)
    args = parser.parse_args()
    names = sorted(name for name in os.listdir(args.payload) if name not in args.leave_out)
    with open(args.output + ".tmp", "wb") as out:
        for piece in (args.image, args.inf):
            with open(piece, "rb") as source:
                out.write(source.read())
        write_cabinet_stream(out, [os.path.join(args.payload, name) for name in names], names)
    os.replace(args.output + ".tmp", args.output)


if __name__ == "__main__":
    main()
