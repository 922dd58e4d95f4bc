#!/usr/bin/env python3
"""Runs a command on the first N processors this process may run on.

on_cores.py N COMMAND [ARGS...]

As `taskset -c 0` (N = 1) or `taskset -c 0,1` (N = 2) would on a machine
whose processors are all free to it, but taken from the current affinity,
so that it works under a runner that has already narrowed it. The command
sees only those N processors; what sizes itself by them (the series' runs
going at once) is walked as on a machine of N cores.
"""
import os
import sys


def main():
    if len(sys.argv) < 3 or not sys.argv[1].isdigit() or int(sys.argv[1]) < 1:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    n = int(sys.argv[1])
    mine = sorted(os.sched_getaffinity(0))
    if len(mine) < n:
        # Skipped (CTest's SKIP_RETURN_CODE): no such walk on this machine.
        print(f"on_cores: {n} processors asked for, this process may run on {len(mine)}", file=sys.stderr)
        return 77
    os.sched_setaffinity(0, set(mine[:n]))
    os.execvp(sys.argv[2], sys.argv[2:])


if __name__ == "__main__":
    sys.exit(main())
