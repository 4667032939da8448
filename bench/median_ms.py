#!/usr/bin/env python3
"""Median wall time, in milliseconds, of RUNS runs of a command.

    median_ms.py RUNS [--stdin FILE] [--cwd DIR] -- COMMAND...

Each run is started with posix_spawn and timed from the spawn to the end of the process, so
that what the shell would add to every reading (a subshell, a `date` process) is left out.
"""
import os
import statistics
import sys
import time


def main(argv):
    runs = int(argv[1])
    rest = argv[2:]
    stdin_file = None
    cwd = None
    while rest and rest[0] != "--":
        if rest[0] == "--stdin":
            stdin_file, rest = rest[1], rest[2:]
        elif rest[0] == "--cwd":
            cwd, rest = rest[1], rest[2:]
        else:
            sys.exit(f"median_ms.py: unknown option {rest[0]}")
    command = rest[1:]
    if cwd:
        os.chdir(cwd)
    devnull = os.open(os.devnull, os.O_WRONLY)
    times = []
    for _ in range(runs):
        actions = [(os.POSIX_SPAWN_DUP2, devnull, 1), (os.POSIX_SPAWN_DUP2, devnull, 2)]
        if stdin_file:
            actions.append((os.POSIX_SPAWN_OPEN, 0, stdin_file, os.O_RDONLY, 0))
        start = time.perf_counter()
        pid = os.posix_spawnp(command[0], command, os.environ, file_actions=actions)
        os.waitpid(pid, 0)
        times.append((time.perf_counter() - start) * 1000)
    print(f"{statistics.median(times):.1f}")


if __name__ == "__main__":
    main(sys.argv)
