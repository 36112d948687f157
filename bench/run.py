#!/usr/bin/env python3
"""Times whole runs of the release build of orvalis against equivalent Python 3 programs.

Usage: python3 bench/run.py [--runs N] [--no-build] [NAME...]

Each benchmark is bench/scripts/NAME.orv with NAME.py beside it. The two run alternately,
several times, and the table shows the median times and their ratio (orvalis / Python).
"""
import argparse
import os
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
BUILD = os.path.join(ROOT, "build-release")
SCRIPTS = os.path.join(HERE, "scripts")


def build():
    subprocess.run(["cmake", "-S", ROOT, "-B", BUILD, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
                    "-DORVANTA_TESTS=OFF"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", BUILD, "--target", "orvalis"], check=True,
                   stdout=subprocess.DEVNULL)


def timed(command):
    start = time.perf_counter()
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    elapsed = time.perf_counter() - start
    if result.returncode != 0:
        sys.exit(f"{' '.join(command)} failed:\n{result.stderr.decode()}")
    return elapsed, result.stdout


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--no-build", action="store_true")
    parser.add_argument("names", nargs="*")
    args = parser.parse_args()
    if not args.no_build:
        build()
    orvalis = os.path.join(BUILD, "orvalis")
    names = args.names or sorted(f[:-4] for f in os.listdir(SCRIPTS) if f.endswith(".orv"))
    env_python = sys.executable or "python3"

    print(f"{'benchmark':<12}{'orvalis ms':>12}{'python ms':>12}{'ratio':>8}  output")
    results = {}
    for name in names:
        orv = [orvalis, "--headless", os.path.join(SCRIPTS, name + ".orv")]
        py = [env_python, os.path.join(SCRIPTS, name + ".py")]
        times_orv, times_py = [], []
        out_orv = out_py = b""
        for _ in range(args.runs):
            t, out_orv = timed(orv)
            times_orv.append(t)
            t, out_py = timed(py)
            times_py.append(t)
        mo, mp = statistics.median(times_orv), statistics.median(times_py)
        results[name] = mo
        same = "same" if out_orv == out_py else "DIFFERS"
        print(f"{name:<12}{mo * 1000:>12.1f}{mp * 1000:>12.1f}{mo / mp:>8.2f}  {same}")
    if "append" in results and "append4x" in results:
        ratio = results["append4x"] / results["append"]
        print(f"\nappending: 4x the pieces took {ratio:.2f}x the time (about 4 means constant cost per piece)")


if __name__ == "__main__":
    main()
