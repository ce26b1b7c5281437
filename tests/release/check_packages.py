#!/usr/bin/env python3
"""Checks the release packages as a user and a developer get them.

    check_packages.py --dir DIR --version VERSION --guide GUIDE [--wine-run WINE_RUN]
                      [--e2e-run RUN_E2E --e2e-tests TESTS.exe --e2e-prefix PREFIX]

For x86_64 and i686: the zip holds exactly the two executables and the user's guide (Guide.txt, the
repository's docs/guide.md with Windows line ends) in one folder, and no README; each
executable is a stripped PE of its architecture that imports only system libraries, carries the
version, and names, by file name and CRC, the debug file beside the zip, which holds its debug
information. The x86_64 executables are also started under Wine: kestrinc answers --help and scans
an empty folder, and the window program, driven by the end-to-end tests of the window at start,
shows its window and closes.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import zipfile
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import peversion  # noqa: E402

ARCHITECTURES = {"x86_64": ("x86_64-w64-mingw32-", "pei-x86-64"), "i686": ("i686-w64-mingw32-", "pei-i386")}
EXECUTABLES = ("Kestrin.exe", "kestrinc.exe")
# Each executable's entry function and the source file that defines it.
ENTRY_FUNCTIONS = {"Kestrin.exe": ("wWinMain", "app/Main.cpp"), "kestrinc.exe": ("wmain", "app/kestrinc/ConsoleWin32.cpp")}
# What every Windows installation has; the C runtime is the system's msvcrt.
SYSTEM_LIBRARIES = {
    "advapi32.dll", "comctl32.dll", "comdlg32.dll", "gdi32.dll", "kernel32.dll", "mpr.dll", "msvcrt.dll",
    "ntdll.dll", "ole32.dll", "oleaut32.dll", "psapi.dll", "shell32.dll", "shlwapi.dll", "user32.dll",
    "uxtheme.dll", "version.dll",
}


class Checks:
    def __init__(self):
        self.passed = 0
        self.failed = 0

    def check(self, name, ok, detail=""):
        if ok:
            self.passed += 1
            print("ok   " + name, flush=True)
        else:
            self.failed += 1
            print("FAIL " + name + (": " + detail if detail else ""), flush=True)
        return ok


def output_of(*command):
    return subprocess.run(command, check=True, capture_output=True, text=True).stdout


def section_names(tools, path):
    return set(re.findall(r"^\s*\d+\s+(\S+)", output_of(tools + "objdump", "-h", path), re.MULTILINE))


def debug_link(tools, path, scratch):
    """The file name and CRC that the executable's .gnu_debuglink section names."""
    dump = os.path.join(scratch, os.path.basename(path) + ".debuglink")
    copy = os.path.join(scratch, os.path.basename(path) + ".copy")
    subprocess.run([tools + "objcopy", "--dump-section", ".gnu_debuglink=" + dump, path, copy],
                   check=True, capture_output=True)
    os.remove(copy)
    with open(dump, "rb") as file:
        content = file.read()
    name = content.split(b"\0", 1)[0].decode()
    crc = int.from_bytes(content[-4:], "little")
    return name, crc


def check_executable(checks, arch, path, debug_folder, version, scratch):
    tools, pe_format = ARCHITECTURES[arch]
    exe = os.path.basename(path)
    label = "%s %s: " % (arch, exe)
    header = output_of(tools + "objdump", "-f", path)
    checks.check(label + "is a " + pe_format + " executable", "file format " + pe_format in header, header.strip())

    sections = section_names(tools, path)
    debug_sections = sorted(name for name in sections if name.startswith(".debug"))
    checks.check(label + "has no debug sections", not debug_sections, " ".join(debug_sections))
    symbols = output_of(tools + "objdump", "-t", path)
    checks.check(label + "has no symbol table", "no symbols" in symbols, "%d lines of symbols" % symbols.count("\n"))

    imports = sorted(name.lower() for name in re.findall(r"DLL Name: (\S+)", output_of(tools + "objdump", "-p", path)))
    foreign = [name for name in imports if name not in SYSTEM_LIBRARIES]
    checks.check(label + "imports only system libraries (%s)" % ", ".join(imports), imports and not foreign,
                 "also " + ", ".join(foreign))

    fields = peversion.read_version_info(path) or {}
    numbers = version.split(".")
    fixed = ".".join((numbers + ["0"] * 4)[:4])
    wanted = {"FILEVERSION": fixed, "PRODUCTVERSION": fixed, "FileVersion": version, "ProductVersion": version,
              "OriginalFilename": exe}
    shown = {name: fields.get(name) for name in wanted}
    checks.check(label + "carries version " + version, shown == wanted, "the version resource says %s" % shown)

    if not checks.check(label + "has a debug link", ".gnu_debuglink" in sections):
        return
    name, crc = debug_link(tools, path, scratch)
    debug_file = os.path.join(debug_folder, name)
    if not checks.check(label + "names its debug file " + exe + ".debug beside the zip",
                        name == exe + ".debug" and os.path.isfile(debug_file), "it names " + name):
        return
    with open(debug_file, "rb") as file:
        actual_crc = zlib.crc32(file.read())
    checks.check(label + "the debug file's CRC matches the link", crc == actual_crc,
                 "link 0x%08x, file 0x%08x" % (crc, actual_crc))
    checks.check(label + "the debug file holds the debug information",
                 ".debug_info" in section_names(tools, debug_file))

    # As a developer reads a crash: with the debug file beside the stripped executable, an address
    # of the program's entry function resolves to its source line.
    entry, source = ENTRY_FUNCTIONS[exe]
    found = re.search(r"^([0-9a-f]+) T _?%s(@\d+)?$" % entry, output_of(tools + "nm", debug_file), re.MULTILINE)
    if not checks.check(label + "the debug file has the symbol " + entry, found is not None):
        return
    beside = os.path.join(scratch, "with-debug")
    os.makedirs(beside, exist_ok=True)
    shutil.copyfile(path, os.path.join(beside, exe))
    shutil.copyfile(debug_file, os.path.join(beside, name))
    line = output_of(tools + "addr2line", "-f", "-e", os.path.join(beside, exe), "0x" + found.group(1))
    checks.check(label + "through the link, %s resolves to %s" % (entry, source), source in line.replace("\\", "/"),
                 "addr2line says " + " ".join(line.split()))


def run_under_wine(wine_run, *arguments):
    """Exit status and output of a Windows program started through the project's Wine wrapper."""
    result = subprocess.run([wine_run, *arguments], capture_output=True, text=True, errors="replace",
                            stdin=subprocess.DEVNULL, timeout=300)
    return result.returncode, result.stdout + result.stderr


def wine_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def check_package(checks, args, arch, unpack_root):
    name = "Kestrin-%s-%s" % (args.version, arch)
    archive = os.path.join(args.dir, name + ".zip")
    if not checks.check(arch + ": " + name + ".zip exists", os.path.isfile(archive)):
        return None
    with zipfile.ZipFile(archive) as package:
        entries = sorted(package.namelist())
        wanted = sorted(name + "/" + file for file in EXECUTABLES + ("Guide.txt",))
        checks.check(arch + ": the zip holds no README, which is the repository's",
                     not any(os.path.basename(entry).lower().startswith("readme") for entry in entries),
                     "it holds %s" % entries)
        if not checks.check(arch + ": the zip holds the executables and the guide in " + name + "/",
                            entries == wanted, "it holds %s" % entries):
            return None
        package.extractall(unpack_root)
    unpacked = os.path.join(unpack_root, name)
    with open(args.guide, "rb") as source, open(os.path.join(unpacked, "Guide.txt"), "rb") as packed:
        written = source.read().replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")
        checks.check(arch + ": the packaged guide is the repository's, with Windows line ends", written == packed.read())

    debug_folder = os.path.join(args.dir, name + "-debug")
    for exe in EXECUTABLES:
        path = os.path.join(unpacked, exe)
        if checks.check("%s %s: in the zip" % (arch, exe), os.path.isfile(path)):
            check_executable(checks, arch, path, debug_folder, args.version, unpack_root)
    return unpacked


def check_x86_64_starts(checks, args, unpacked, scratch):
    console = os.path.join(unpacked, "kestrinc.exe")
    status, output = run_under_wine(args.wine_run, console, "--help")
    checks.check("x86_64 kestrinc.exe: --help exits 0 with the usage",
                 status == 0 and "Usage: kestrinc FOLDER" in output, "status %d, output %r" % (status, output[:300]))
    empty = os.path.join(scratch, "empty folder")
    os.makedirs(empty, exist_ok=True)
    status, output = run_under_wine(args.wine_run, console, wine_path(empty))
    checks.check("x86_64 kestrinc.exe: scans an empty folder and finds nothing",
                 status == 0 and "No problems were detected!" in output, "status %d, output %r" % (status, output[:300]))

    if args.e2e_run:
        environment = dict(os.environ, KESTRIN_E2E_PROGRAM=os.path.join(unpacked, "Kestrin.exe"))
        result = subprocess.run([args.e2e_run, args.e2e_prefix, "96", args.e2e_tests, "--gtest_filter=WindowAtStart.*"],
                                env=environment, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                errors="replace", timeout=600)
        ok = checks.check("x86_64 Kestrin.exe: shows its window as designed and closes", result.returncode == 0,
                          "the window tests say:\n" + result.stdout[-4000:] + result.stderr[-2000:])
        if ok:
            summary = re.findall(r"^\[  PASSED  \].*$", result.stdout, re.MULTILINE)
            print("     " + (summary[-1] if summary else "(no summary)"))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--dir", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--guide", required=True)
    parser.add_argument("--wine-run", required=True)
    parser.add_argument("--e2e-run")
    parser.add_argument("--e2e-tests")
    parser.add_argument("--e2e-prefix")
    args = parser.parse_args()

    checks = Checks()
    with tempfile.TemporaryDirectory() as scratch:
        for arch in ARCHITECTURES:
            unpacked = check_package(checks, args, arch, os.path.join(scratch, arch))
            if unpacked is not None and arch == "x86_64":
                check_x86_64_starts(checks, args, unpacked, scratch)
    print("%d passed, %d failed" % (checks.passed, checks.failed))
    return 0 if checks.failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
