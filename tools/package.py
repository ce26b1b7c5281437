#!/usr/bin/env python3
"""Writes the release package of one Windows flavour from its built executables.

    package.py --arch x86_64|i686 --out DIR KESTRIN.EXE KESTRINC.EXE GUIDE

In DIR: Kestrin-VERSION-ARCH.zip, holding the folder Kestrin-VERSION-ARCH with the stripped
Kestrin.exe and kestrinc.exe and the user's guide as Guide.txt (GUIDE, the Markdown text, with
Windows line ends so that Notepad shows it as written), and beside it the folder Kestrin-VERSION-ARCH-debug
with Kestrin.exe.debug and kestrinc.exe.debug, the debug information that each stripped executable
names in its .gnu_debuglink section (a debugger finds them when they lie beside the executables).
VERSION is the FileVersion of Kestrin.exe's version resource. The zip's entries carry the time of
SOURCE_DATE_EPOCH when it is set (the release script sets the last commit's), so the same sources
give the same zip.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import peversion  # noqa: E402

TOOL_PREFIX = {"x86_64": "x86_64-w64-mingw32-", "i686": "i686-w64-mingw32-"}
EXECUTABLES = ("Kestrin.exe", "kestrinc.exe")
# The user's guide in the package: Markdown reads as plain text.
GUIDE = "Guide.txt"


def run(*command):
    subprocess.run(command, check=True)


def version_of(path):
    fields = peversion.read_version_info(path)
    if not fields or "FileVersion" not in fields:
        sys.exit("%s carries no version resource with a FileVersion" % path)
    return fields["FileVersion"]


def split_debug_information(tools, built, stripped, debug):
    """objcopy's recipe: keep the debug sections apart, strip, then link the two by name and CRC."""
    run(tools + "objcopy", "--only-keep-debug", built, debug)
    run(tools + "strip", "--strip-all", "-o", stripped, built)
    run(tools + "objcopy", "--add-gnu-debuglink=" + debug, stripped)


def windows_text(text):
    """The text with CR LF line ends, whatever it had."""
    return text.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")


def zip_time(inputs):
    epoch = os.environ.get("SOURCE_DATE_EPOCH")
    seconds = int(epoch) if epoch else max(os.path.getmtime(path) for path in inputs)
    # A zip time has no time zone and starts in 1980; as reproducible builds do, give it in UTC.
    return max(time.gmtime(seconds)[:6], (1980, 1, 1, 0, 0, 0))


def write_zip(archive, folder, names, stamp):
    with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as package:
        for name in sorted(names):
            entry = zipfile.ZipInfo(os.path.basename(folder) + "/" + name, stamp)
            entry.compress_type = zipfile.ZIP_DEFLATED
            mode = 0o755 if name.endswith(".exe") else 0o644
            entry.external_attr = (0o100000 | mode) << 16
            with open(os.path.join(folder, name), "rb") as source:
                package.writestr(entry, source.read())


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--arch", required=True, choices=sorted(TOOL_PREFIX))
    parser.add_argument("--out", required=True)
    parser.add_argument("window")
    parser.add_argument("console")
    parser.add_argument("guide")
    args = parser.parse_args()

    version = version_of(args.window)
    if version_of(args.console) != version:
        sys.exit("kestrinc.exe carries version %s, Kestrin.exe %s" % (version_of(args.console), version))
    name = "Kestrin-%s-%s" % (version, args.arch)
    os.makedirs(args.out, exist_ok=True)
    archive = os.path.join(args.out, name + ".zip")
    debug_folder = os.path.join(args.out, name + "-debug")
    shutil.rmtree(debug_folder, ignore_errors=True)
    os.makedirs(debug_folder)

    tools = TOOL_PREFIX[args.arch]
    with tempfile.TemporaryDirectory() as staging_root:
        staging = os.path.join(staging_root, name)
        os.makedirs(staging)
        for built, exe in zip((args.window, args.console), EXECUTABLES):
            split_debug_information(tools, built, os.path.join(staging, exe), os.path.join(debug_folder, exe + ".debug"))
        with open(args.guide, "rb") as source, open(os.path.join(staging, GUIDE), "wb") as guide:
            guide.write(windows_text(source.read()))
        write_zip(archive + ".partial", staging, list(EXECUTABLES) + [GUIDE],
                  zip_time([args.window, args.console, args.guide]))
        os.replace(archive + ".partial", archive)

        print("%s: %d bytes" % (archive, os.path.getsize(archive)))
        for exe in EXECUTABLES:
            print("  %s: %d bytes stripped, %d bytes of debug information" % (
                exe, os.path.getsize(os.path.join(staging, exe)),
                os.path.getsize(os.path.join(debug_folder, exe + ".debug"))))


if __name__ == "__main__":
    main()
