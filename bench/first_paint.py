#!/usr/bin/env python3
"""Launch-to-first-picture of the window against a minimal Qt Widgets window.

Runs on the X display it is given (scripts/bench starts it under xvfb-run). Each program is
launched with ORVANEL_FIRST_PAINT=1, which makes it print CLOCK_MONOTONIC at its first painted
picture (the window: the field picture; the minimal program: its one window) and exit.
The time from just before the launch to that moment is taken, the two programs alternating,
RUNS times each after one unmeasured launch of each (which warms the page cache and the font
cache), and the ratio of the medians is printed.

Usage: first_paint.py WINDOW MINIMAL MAP [RUNS]
Prints: window_ms minimal_ms ratio
"""
import os
import statistics
import subprocess
import sys
import time


def launch_ms(command):
    env = dict(os.environ, ORVANEL_FIRST_PAINT="1")
    start = time.monotonic_ns()
    done = subprocess.run(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                          timeout=60, check=False)
    painted = done.stdout.decode().strip().splitlines()
    if done.returncode != 0 or not painted:
        sys.exit(f"first_paint.py: {command[0]} painted nothing (exit status {done.returncode})")
    return (int(painted[-1]) - start) / 1e6


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    window, minimal, field = sys.argv[1:4]
    runs = int(sys.argv[4]) if len(sys.argv) > 4 else 15
    programs = {"window": [window, field], "minimal": [minimal]}
    for command in programs.values():
        launch_ms(command)
    times = {name: [] for name in programs}
    for _ in range(runs):
        for name, command in programs.items():
            times[name].append(launch_ms(command))
    w = statistics.median(times["window"])
    m = statistics.median(times["minimal"])
    print(f"{w:.1f} {m:.1f} {w / m:.2f}")


if __name__ == "__main__":
    main()
