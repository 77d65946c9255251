#!/usr/bin/env python3
"""Runs two commands in turns, RUNS times each, and prints each one's median wall time and the
median of the pairs' ratios: drift on a busy machine then touches both alike, as it does not when
one runs all its runs before the other.
  paired.py RUNS NAME_A "COMMAND A" NAME_B "COMMAND B"
"""
import shlex
import statistics
import subprocess
import sys
import time


def wall_time(command):
    started = time.perf_counter()
    subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
    return time.perf_counter() - started


def main():
    runs = int(sys.argv[1])
    names = sys.argv[2::2]
    commands = [shlex.split(command) for command in sys.argv[3::2]]
    for command in commands:
        wall_time(command)  # warm the caches
    times = [[], []]
    for run in range(runs):
        order = (0, 1) if run % 2 == 0 else (1, 0)
        for which in order:
            times[which].append(wall_time(commands[which]))
    ratios = [a / b for a, b in zip(times[0], times[1])]
    for name, measured in zip(names, times):
        print(f"  {name:26} {statistics.median(measured) * 1000:7.3f} ms")
    print(f"  {names[0]} / {names[1]}: {statistics.median(ratios):.2f} (median of {runs} pairs)")


main()
