#!/usr/bin/env python3
"""Links a MinGW test or benchmark program with LLVM's linker (ld.lld) instead of GNU ld.

GNU ld takes 6 to 14 seconds for each unoptimized test program (their objects hold tens of
thousands of sections), lld a fraction of a second; Debian's MinGW g++ is built to call GNU ld
whatever -fuse-ld says. So this is the link's launcher: given the compiler's link command, it asks
the compiler (-###) what it would pass to its linker and passes the same to ld.lld, which takes
MinGW's options when told "-m i386pep" (or i386pe). Where anything is unexpected (no ld.lld, a
response file, a line it cannot read) it runs the compiler's own link unchanged.

    link-with-lld.py COMPILER ARGS...
"""
import os
import shlex
import shutil
import subprocess
import sys


def linker_arguments(command):
    """The arguments the compiler would give its linker, without the LTO plugin's; None if unknown."""
    shown = subprocess.run(command + ["-###"], capture_output=True, text=True)
    if shown.returncode != 0:
        return None
    # The commands come one a line after a space, quoted as a shell would read them; the link is
    # the last.
    lines = [line for line in shown.stderr.splitlines() if line.startswith(" ")]
    if not lines:
        return None
    try:
        words = shlex.split(lines[-1])
    except ValueError:
        return None
    program = os.path.basename(words[0])
    if not (program.endswith("ld") or program.endswith("collect2")):
        return None
    arguments = []
    words = iter(words[1:])
    for word in words:
        if word == "-plugin":
            next(words, None)
        elif word.startswith("-plugin-opt"):
            continue
        elif word.startswith("@"):
            return None  # a response file the compiler would have written: not ours to read
        else:
            arguments.append(word)
    if "-m" not in arguments:
        return None
    return arguments


def main():
    command = sys.argv[1:]
    if not command:
        sys.exit("usage: link-with-lld.py COMPILER ARGS...")
    lld = shutil.which("ld.lld")
    arguments = linker_arguments(command) if lld else None
    if arguments is None:
        os.execvp(command[0], command)
    os.execv(lld, [lld] + arguments)


if __name__ == "__main__":
    main()
