#!/usr/bin/env python3
"""Holds the shipped Windows programs to the reviewed list of functions they may import.

Wine implements functions of Windows 8 and 10 while it reports Windows 7, so a newer function
that a toolchain or dependency update pulls in passes every test here and fails to start on a
player's Windows 7 PC. Every function each program imports, per DLL, is therefore listed in
tests/windows_imports/<program>.txt; a function is added there only after checking that Windows 7
has it. The test programs are not held to a list: they never run on a player's PC, and the code
they share with the shipped programs is checked here.

    check_imports.py [--objdump TOOL] LISTS_DIR PROGRAM.exe...    one "ok"/"FAILED" line each
    check_imports.py [--objdump TOOL] --print PROGRAM.exe         the imports in the list's form
"""
import argparse
import os
import re
import subprocess
import sys


def imports_of(objdump, program):
    """The set of "dll function" the program imports; an import by number reads "dll @N"."""
    text = subprocess.run([objdump, "-p", program], check=True, capture_output=True, text=True).stdout
    found = set()
    dll = None
    for line in text.splitlines():
        named = re.match(r"\s*DLL Name: (\S+)", line)
        if named:
            dll = named.group(1).lower()
        elif line and not line[0].isspace():
            dll = None  # a title: the import tables are over
        elif dll is not None:
            # "<address> <hint> <name>", or "<address> <number>" for an import by number.
            entry = re.match(r"\t[0-9a-fA-F]+\t\s*(\d+)(?:\s+(\S+))?\s*$", line)
            if entry:
                found.add(f"{dll} {entry.group(2)}" if entry.group(2) else f"{dll} @{entry.group(1)}")
    return found


def reviewed(path):
    """The "dll function" entries of a list; "#" starts a comment."""
    entries = set()
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            words = line.split("#", 1)[0].split()
            if not words:
                continue
            if len(words) != 2:
                sys.exit(f"{path}:{number}: not \"dll function\": {line.strip()}")
            entries.add(f"{words[0].lower()} {words[1]}")
    return entries


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--objdump", default="i686-w64-mingw32-objdump")
    parser.add_argument("--print", action="store_true", help="print one program's imports")
    parser.add_argument("paths", nargs="+")
    args = parser.parse_args()
    if args.print:
        for program in args.paths:
            print("\n".join(sorted(imports_of(args.objdump, program))))
        return 0
    lists, programs = args.paths[0], args.paths[1:]
    failures = 0
    for program in programs:
        name = os.path.basename(program)
        list_path = os.path.join(lists, name + ".txt")
        if not os.path.isfile(list_path):
            print(f"FAILED {name}: no reviewed list {list_path}")
            failures += 1
            continue
        imported = imports_of(args.objdump, program)
        allowed = reviewed(list_path)
        new = sorted(imported - allowed)
        if new:
            print(f"FAILED {name} imports {len(new)} function(s) that {list_path} does not list; add each "
                  "only once you have checked that Windows 7 has it:")
            for entry in new:
                print(f"    {entry}")
            failures += 1
        else:
            print(f"ok {name}: {len(imported)} imports, each on the reviewed list")
        gone = sorted(allowed - imported)
        if gone:
            print(f"    (listed but no longer imported, may be removed: {', '.join(gone)})")
    return 1 if failures else 0


sys.exit(main())
