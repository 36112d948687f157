#!/usr/bin/env python3
"""Runs the examples of the documentation and of examples/, and compares their output.

    run_docs.py ORVALIS markdown FILE.md   every ```orv block of FILE.md runs headless; when
                                            a ```出力 block follows it, standard output must
                                            equal it, otherwise the block must run without
                                            an error. ```orv-入力 before ```出力 is its input,
                                            ```orv-操作 there the steps of --drive (what
                                            the user does in its windows).
    run_docs.py ORVALIS example NAME.orv    the example runs in a copy of its folder, with
                                            NAME.in as input; its output must equal NAME.out
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

orvalis, mode, target = sys.argv[1], sys.argv[2], os.path.abspath(sys.argv[3])


def run(script_path, cwd, stdin_text, steps=None):
    env = dict(os.environ, LANG="C.UTF-8", HOME=os.path.join(cwd, "home"),
               XDG_CONFIG_HOME=os.path.join(cwd, "home", ".config"), TMPDIR=cwd)
    os.makedirs(env["HOME"], exist_ok=True)
    command = [orvalis, "--headless"]
    if steps is not None:
        steps_path = os.path.join(cwd, "steps.txt")
        with open(steps_path, "w", encoding="utf-8") as f:
            f.write(steps)
        command += ["--drive", steps_path]
    done = subprocess.run(command + [script_path], cwd=cwd, input=stdin_text.encode(),
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env, timeout=60)
    return done.returncode, done.stdout.decode(), done.stderr.decode()


failures = []
if mode == "markdown":
    text = open(target, encoding="utf-8").read()
    blocks = re.findall(r"^```([^\n`]*)\n(.*?)^```\s*$", text, re.S | re.M)
    for i, (kind, body) in enumerate(blocks):
        kind = kind.strip()
        if kind != "orv":
            continue
        expected = None
        given = ""
        steps = None
        j = i + 1
        while j < len(blocks) and blocks[j][0].strip() in ("orv-入力", "orv-操作"):
            if blocks[j][0].strip() == "orv-入力":
                given = blocks[j][1]
            else:
                steps = blocks[j][1]
            j += 1
        if j < len(blocks) and blocks[j][0].strip() == "出力":
            expected = blocks[j][1]
        with tempfile.TemporaryDirectory() as work:
            path = os.path.join(work, "example.orv")
            with open(path, "w", encoding="utf-8") as f:
                f.write(body)
            status, out, err = run(path, work, given, steps)
        first = body.strip().splitlines()[0] if body.strip() else ""
        if expected is not None and out != expected:
            failures.append("example %d (%s): output\n%s\nexpected\n%s" % (i + 1, first, out, expected))
        if expected is None and (status != 0 or err):
            failures.append("example %d (%s): status %d, errors\n%s" % (i + 1, first, status, err))
elif mode == "example":
    base = target[:-len(".orv")]
    with tempfile.TemporaryDirectory() as work:
        folder = os.path.join(work, "examples")
        shutil.copytree(os.path.dirname(target), folder)
        given = open(base + ".in", encoding="utf-8").read() if os.path.exists(base + ".in") else ""
        status, out, err = run(os.path.join(folder, os.path.basename(target)), folder, given)
    expected = open(base + ".out", encoding="utf-8").read()
    if out != expected:
        failures.append("output\n%s\nexpected\n%s\nerrors\n%s" % (out, expected, err))
    if status != 0 or err:
        failures.append("status %d, errors\n%s" % (status, err))
for failure in failures:
    print("FAIL", failure)
sys.exit(1 if failures else 0)
