#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Median wall time, in milliseconds, of RUNS runs of each of one or more commands.

    median_ms.py RUNS [--stdin FILE] [--cwd DIR] [--peak] -- COMMAND... [-- COMMAND...]...

Each run is started with posix_spawn and timed from the spawn to the end of the process, so
that what the shell would add to every reading (a subshell, a `date` process) is left out.
Several commands are run in turn, one run of each in every round, so that a machine that gets
busier or quieter meanwhile weighs on all of them alike. Prints one median per command, in
the order given, separated by spaces. With --peak, a second line holds the median peak
resident memory in KiB of each: that of the command's largest process, itself or one it
waited for. The peaks come from RUNS more runs under GNU time (Debian's `time`): a process
started from here would count this interpreter's memory as its own, since the kernel keeps
a process's peak across exec.
"""
import os
import statistics
import sys
import tempfile
import time


def main(argv):
    runs = int(argv[1])
    rest = argv[2:]
    stdin_file = None
    cwd = None
    peak_too = False
    while rest and rest[0] != "--":
        if rest[0] == "--stdin":
            stdin_file, rest = rest[1], rest[2:]
        elif rest[0] == "--cwd":
            cwd, rest = rest[1], rest[2:]
        elif rest[0] == "--peak":
            peak_too, rest = True, rest[1:]
        else:
            sys.exit(f"median_ms.py: unknown option {rest[0]}")
    commands = []
    for word in rest:
        if word == "--":
            commands.append([])
        else:
            commands[-1].append(word)
    if not commands or not all(commands):
        sys.exit("median_ms.py: a command after each --")
    if cwd:
        os.chdir(cwd)
    devnull = os.open(os.devnull, os.O_WRONLY)
    times = [[] for _ in commands]
    peaks = [[] for _ in commands]
    actions = [(os.POSIX_SPAWN_DUP2, devnull, 1), (os.POSIX_SPAWN_DUP2, devnull, 2)]
    if stdin_file:
        actions.append((os.POSIX_SPAWN_OPEN, 0, stdin_file, os.O_RDONLY, 0))
    for _ in range(runs):
        for command, taken in zip(commands, times):
            start = time.perf_counter()
            pid = os.posix_spawnp(command[0], command, os.environ, file_actions=actions)
            os.waitpid(pid, 0)
            taken.append((time.perf_counter() - start) * 1000)
    print(" ".join(f"{statistics.median(taken):.1f}" for taken in times))
    if not peak_too:
        return
    with tempfile.NamedTemporaryFile("r") as report:
        for _ in range(runs):
            for command, peak in zip(commands, peaks):
                timed = ["/usr/bin/time", "-f", "%M", "-o", report.name] + command
                pid = os.posix_spawn(timed[0], timed, os.environ, file_actions=actions)
                os.waitpid(pid, 0)
                report.seek(0)
                peak.append(int(report.read().split()[-1]))
    print(" ".join(f"{statistics.median(peak):.0f}" for peak in peaks))


if __name__ == "__main__":
    main(sys.argv)
