#!/usr/bin/env python3
"""Times whole runs of the release build of orvalis against the same programs in Python 3
and Lua 5.4.

Usage: python3 bench/run.py [--runs N] [--no-build] [--orvalis PATH] [NAME...]

Each benchmark is bench/scripts/NAME.orv with NAME.py and NAME.lua beside it. The three
run in turn, several times, in the same run of this program, and the table shows the
median times and the ratios of orvalis to CPython and to Lua (below 1 means orvalis is
faster). --orvalis times another build (an older one, to compare) instead of building
build-release. Lua comes from the Debian package lua5.4 (apt-get install -y lua5.4); without it
the Lua columns show "-".
"""
import argparse
import os
import shutil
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
    parser.add_argument("--orvalis", help="the orvalis binary to time (no build)")
    parser.add_argument("names", nargs="*")
    args = parser.parse_args()
    if not args.no_build and not args.orvalis:
        build()
    orvalis = args.orvalis or os.path.join(BUILD, "orvalis")
    names = args.names or sorted(f[:-4] for f in os.listdir(SCRIPTS) if f.endswith(".orv"))
    python = sys.executable or "python3"
    lua = shutil.which("lua5.4")
    if not lua:
        print("lua5.4 not found (apt-get install -y lua5.4): the Lua columns stay empty\n")

    print(f"{'benchmark':<12}{'orvalis ms':>12}{'python ms':>11}{'lua ms':>9}"
          f"{'/python':>10}{'/lua':>10}  output")
    results = {}
    for name in names:
        commands = {
            "orv": [orvalis, "--headless", os.path.join(SCRIPTS, name + ".orv")],
            "py": [python, os.path.join(SCRIPTS, name + ".py")],
        }
        if lua:
            commands["lua"] = [lua, os.path.join(SCRIPTS, name + ".lua")]
        times = {k: [] for k in commands}
        outputs = {}
        for _ in range(args.runs):
            for key, command in commands.items():
                t, outputs[key] = timed(command)
                times[key].append(t)
        median = {k: statistics.median(v) for k, v in times.items()}
        results[name] = median["orv"]
        same = all(out == outputs["orv"] for out in outputs.values())
        lua_ms = f"{median['lua'] * 1000:>9.1f}" if lua else f"{'-':>9}"
        lua_ratio = f"{median['orv'] / median['lua']:>10.2f}" if lua else f"{'-':>10}"
        print(f"{name:<12}{median['orv'] * 1000:>12.1f}{median['py'] * 1000:>11.1f}{lua_ms}"
              f"{median['orv'] / median['py']:>10.2f}{lua_ratio}  {'same' if same else 'DIFFERS'}")
    if "append" in results and "append4x" in results:
        ratio = results["append4x"] / results["append"]
        print(f"\nappending: 4x the pieces took {ratio:.2f}x the time (about 4 means constant cost per piece)")
    if all(name in results for name in ("grid", "grid4x", "grid16x")):
        # The start-up of the window layer is paid once; the rest grows with the cells.
        print(f"grid: 4x the rows took {results['grid4x'] / results['grid']:.2f}x the time, "
              f"16x the rows {results['grid16x'] / results['grid']:.2f}x")


if __name__ == "__main__":
    main()
