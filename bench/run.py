#!/usr/bin/env python3
"""Times whole runs of the release build of orvalis against the same programs in Python 3
and Lua 5.4.

Usage: python3 bench/run.py [--runs N] [--no-build] [--orvalis PATH] [NAME...]

Each benchmark is bench/scripts/NAME.orv with NAME.py and NAME.lua beside it. The three
run in turn, several times, in the same run of this program, and the table shows the
median times and the ratios of orvalis to CPython and to Lua (below 1 means orvalis is
faster), with the largest resident memory of each orvalis and Lua run.

A scaled benchmark (listed in SCALED) reads its size from the environment variable BENCH_N
and runs at n, 4n and 16n; its rows are named NAME*1, NAME*4 and NAME*16, and a line under
the table shows how its time and memory grew (16n taking about 16 times n's time means a
constant cost per unit of work). word_count also reads BENCH_FILE, a text of n words that
this program writes first. --orvalis times another build (an older one, to compare) instead of building
build-release. Lua comes from the Debian package lua5.4 (apt-get install -y lua5.4); without it
the Lua columns show "-".
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
BUILD = os.path.join(ROOT, "build-release")
SCRIPTS = os.path.join(HERE, "scripts")

# Scaled benchmarks and their smallest size n.
SCALED = {
    "command_in_loop": 62500,
    "find_in_text": 7000,
    "grid": 2500,
    "if_in_loop": 62500,
    "nested_calls": 625,
    "nested_loop": 12500,
    "sort_numbers": 6250,
    "word_count": 10000,
}
SCALES = (1, 4, 16)


def write_words(path, count):
    """A text of `count` words from a small vocabulary, ten to a line, the same every time."""
    vocabulary = ["the", "quick", "brown", "fox", "jumps", "over", "lazy", "dog", "and", "runs",
                  "away", "from", "a", "big", "red", "barn", "while", "farmer", "sleeps", "in"]
    seed = 1
    with open(path, "w", encoding="ascii", newline="\r\n") as f:
        line = []
        for _ in range(count):
            seed = seed * 75 % 65537
            line.append(vocabulary[seed % len(vocabulary)])
            if len(line) == 10:
                f.write(" ".join(line) + "\n")
                line = []
        if line:
            f.write(" ".join(line) + "\n")


def build():
    subprocess.run(["cmake", "-S", ROOT, "-B", BUILD, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
                    "-DORVANTA_TESTS=OFF"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", BUILD, "--target", "orvalis"], check=True,
                   stdout=subprocess.DEVNULL)


def timed(command, env):
    """Wall time, output and largest resident memory (MB) of one run. The memory is read by
    /usr/bin/time when it is there: a child forked from this program would count the
    memory of this program too."""
    measurer = "/usr/bin/time" if os.access("/usr/bin/time", os.X_OK) else None
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err, \
            tempfile.NamedTemporaryFile() as memory:
        full = [measurer, "-f", "%M", "-o", memory.name] + command if measurer else command
        start = time.perf_counter()
        process = subprocess.Popen(full, stdout=out, stderr=err, env=env)
        _, status, usage = os.wait4(process.pid, 0)
        elapsed = time.perf_counter() - start
        process.returncode = os.waitstatus_to_exitcode(status)
        out.seek(0)
        err.seek(0)
        if process.returncode != 0:
            message = err.read().decode(errors="replace").splitlines()
            sys.exit(f"{' '.join(command)} failed:\n" + "\n".join(message[:20]))
        kilobytes = usage.ru_maxrss
        if measurer:
            kilobytes = int(open(memory.name).read().split()[-1])
        return elapsed, out.read(), kilobytes / 1024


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

    print(f"{'benchmark':<20}{'orvalis ms':>11}{'python ms':>10}{'lua ms':>9}"
          f"{'/python':>9}{'/lua':>8}{'orv MB':>8}{'lua MB':>8}  output")
    results = {}
    growth = []
    workdir = tempfile.mkdtemp(prefix="orvbench")
    try:
        for name in names:
            scales = SCALES if name in SCALED else (None,)
            rows = {}
            for scale in scales:
                env = dict(os.environ)
                label = name
                if scale:
                    n = SCALED[name] * scale
                    env["BENCH_N"] = str(n)
                    label = f"{name}*{scale}"
                    if name == "word_count":
                        env["BENCH_FILE"] = os.path.join(workdir, f"words{n}.txt")
                        write_words(env["BENCH_FILE"], n)
                rows[scale] = run_one(label, name, orvalis, python, lua, args.runs, env)
                results[label] = rows[scale][0]
            if name in SCALED:
                (t1, m1), (t16, m16) = rows[1], rows[16]
                growth.append(f"{name}: 16n took {t16 / t1:.1f}x n's time, "
                              f"{m16 / m1:.1f}x its memory")
    finally:
        shutil.rmtree(workdir, ignore_errors=True)
    if "append" in results and "append4x" in results:
        ratio = results["append4x"] / results["append"]
        print(f"\nappending: 4x the pieces took {ratio:.2f}x the time (about 4 means constant cost per piece)")
    if growth:
        print("\ngrowth from n to 16n (about 16 means linear):")
        for line in growth:
            print("  " + line)


def run_one(label, name, orvalis, python, lua, runs, env):
    """Times one benchmark at one size and prints its row; (orvalis seconds, orvalis MB)."""
    commands = {
        "orv": [orvalis, "--headless", os.path.join(SCRIPTS, name + ".orv")],
        "py": [python, os.path.join(SCRIPTS, name + ".py")],
    }
    if lua:
        commands["lua"] = [lua, os.path.join(SCRIPTS, name + ".lua")]
    times = {k: [] for k in commands}
    memory = {k: 0.0 for k in commands}
    outputs = {}
    for _ in range(runs):
        for key, command in commands.items():
            t, outputs[key], mb = timed(command, env)
            times[key].append(t)
            memory[key] = max(memory[key], mb)
    median = {k: statistics.median(v) for k, v in times.items()}
    same = all(out == outputs["orv"] for out in outputs.values())
    lua_ms = f"{median['lua'] * 1000:>9.1f}" if lua else f"{'-':>9}"
    lua_ratio = f"{median['orv'] / median['lua']:>8.2f}" if lua else f"{'-':>8}"
    lua_mb = f"{memory['lua']:>8.1f}" if lua else f"{'-':>8}"
    print(f"{label:<20}{median['orv'] * 1000:>11.1f}{median['py'] * 1000:>10.1f}{lua_ms}"
          f"{median['orv'] / median['py']:>9.2f}{lua_ratio}{memory['orv']:>8.1f}{lua_mb}"
          f"  {'same' if same else 'DIFFERS'}", flush=True)
    return median["orv"], memory["orv"]


if __name__ == "__main__":
    main()
