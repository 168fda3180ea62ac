#!/usr/bin/env python3
"""Times one Windows program under Wine, for bench/win32_compare.sh.

  CORVANE_WIN32_TIMES=FILE CORVANE_WIN32_LASTING="PID..." wine_timed.py LOADER PROGRAM.exe [ARGS...]
  wine_timed.py --prefix-pids PREFIX      prints the pids of the Wine prefix's processes
  wine_timed.py --cpu-ms PID...           prints their processor time so far, in ms

The first form is what scripts/run-win32.sh runs in place of Wine's loader when
CORVANE_WIN32_WRAPPER names this file, once Wine is ready: it runs LOADER with the rest, exits with
its exit code and writes "WALL CPU" to FILE, both in ms. Wine's start (the namespace, the prefix's
check) is left out: it costs seconds under emulation, the same for any program, and would hide a
difference between two builds. CPU is the user and system time of the program's processes, plus
what the lasting processes named by CORVANE_WIN32_LASTING spent meanwhile: the Wine server keeps
the program's handles, files and waits, and Wine's background programs (services, devices) run
for it too. Those are found by their WINEPREFIX, which only the benchmark's own shell can read:
run-win32.sh runs each program in a user namespace of its own, and the processes another call
started are not to be inspected from there, only their times read.
"""
import os
import subprocess
import sys
import time


def prefix_pids(prefix):
    wanted = b"WINEPREFIX=" + os.fsencode(prefix)
    pids = []
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open("/proc/%s/environ" % name, "rb") as f:
                if wanted in f.read().split(b"\0"):
                    pids.append(int(name))
        except OSError:  # gone meanwhile, or not ours
            continue
    return pids


def process_ticks(pids):
    """User + system clock ticks of each process that still runs, all its threads, by pid and start
    time (a pid may be taken again)."""
    ticks = {}
    for pid in pids:
        try:
            with open("/proc/%d/stat" % pid, "rb") as f:
                fields = f.read().rsplit(b")", 1)[1].split()
        except OSError:
            continue
        ticks[(pid, fields[19])] = int(fields[11]) + int(fields[12])  # utime, stime; starttime
    return ticks


def ticks_ms(ticks):
    return ticks * 1000 // os.sysconf("SC_CLK_TCK")


def timed(command):
    out = os.environ.get("CORVANE_WIN32_TIMES")
    if not out or not command:
        sys.exit("wine_timed.py: needs CORVANE_WIN32_TIMES and a command")
    lasting = [int(pid) for pid in os.environ.get("CORVANE_WIN32_LASTING", "").split()]
    before = process_ticks(lasting)
    start = time.monotonic()
    code = subprocess.call(command)
    wall = time.monotonic() - start
    after = process_ticks(lasting)
    # A lasting process that ended meanwhile takes its time with it: the sum is then a floor.
    lasting_spent = sum(t - before[key] for key, t in after.items() if key in before)
    children = os.times()
    cpu = (children.children_user + children.children_system) * 1000 + ticks_ms(lasting_spent)
    with open(out, "w") as f:
        f.write("%d %d\n" % (wall * 1000, cpu))
    sys.exit(code)


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--prefix-pids":
        print(" ".join(str(pid) for pid in prefix_pids(sys.argv[2])))
    elif len(sys.argv) >= 2 and sys.argv[1] == "--cpu-ms":
        print(ticks_ms(sum(process_ticks(int(pid) for pid in sys.argv[2:]).values())))
    else:
        timed(sys.argv[1:])


if __name__ == "__main__":
    main()
