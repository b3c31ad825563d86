#!/usr/bin/env python3
"""Runs one command of the benchmark and prints what it cost.

usage: measure.py NAME CORES OUTPUT ERRORS -- COMMAND...

Prints "NAME CORES WALL USER SYS PEAK_KIB": the wall-clock seconds, the CPU
seconds of the command and its children, and the peak resident memory of
the command's whole process tree (pgbadger -j N forks N processes), sampled
every 10 ms, and at least the largest peak (VmHWM) a process of the tree
reported. Not the children's ru_maxrss: a child started from Python keeps
Python's own resident size as its peak through the exec.
"""
import os
import resource
import subprocess
import sys
import time


def tree_rss_kib(root, peaks):
    """Returns the resident KiB of `root` and every process below it, and
    notes each one's peak in `peaks`."""
    parents = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
            parents[int(entry)] = int(fields[1])
        except OSError:
            continue
    total = 0
    for pid in parents:
        ancestor = pid
        while ancestor not in (root, 0, 1) and ancestor in parents:
            ancestor = parents[ancestor]
        if ancestor != root:
            continue
        try:
            with open(f"/proc/{pid}/statm") as statm:
                total += int(statm.read().split()[1]) * os.sysconf("SC_PAGE_SIZE") // 1024
            with open(f"/proc/{pid}/status") as status:
                for line in status:
                    if line.startswith("VmHWM:"):
                        peaks[pid] = max(peaks.get(pid, 0), int(line.split()[1]))
        except OSError:
            continue
    return total


def main():
    name, cores, output, errors = sys.argv[1:5]
    command = sys.argv[sys.argv.index("--") + 1:]
    started = time.monotonic()
    with open(output, "wb") as out, open(errors, "wb") as err:
        child = subprocess.Popen(command, stdout=out, stderr=err)
        peak = 0
        peaks = {}
        while True:
            pid, status, usage = os.wait4(child.pid, os.WNOHANG)
            if pid == child.pid:
                break
            peak = max(peak, tree_rss_kib(child.pid, peaks))
            time.sleep(0.01)
    wall = time.monotonic() - started
    if not os.WIFEXITED(status) or os.WEXITSTATUS(status) != 0:
        sys.exit(f"measure.py: {' '.join(command)} failed ({status})")
    peak = max([peak] + list(peaks.values()))
    print(f"{name} {cores} {wall:.3f} {usage.ru_utime:.3f} {usage.ru_stime:.3f} {peak}")


if __name__ == "__main__":
    main()
