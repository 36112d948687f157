#!/usr/bin/env python3
"""The interactive mode on a real terminal: each line runs as typed, variables and
procedures stay, values and errors show at once, and 終了 ends the session."""
import os
import pty
import select
import subprocess
import sys
import time

orvalis = sys.argv[1]


def read_until(fd, marker, timeout=10.0):
    data = b""
    end = time.time() + timeout
    while marker.encode() not in data:
        left = end - time.time()
        if left <= 0:
            raise AssertionError("no %r in output: %r" % (marker, data.decode(errors="replace")))
        ready, _, _ = select.select([fd], [], [], left)
        if ready:
            try:
                chunk = os.read(fd, 4096)
            except OSError:
                break
            if not chunk:
                break
            data += chunk
    return data.decode(errors="replace")


master, slave = pty.openpty()
env = dict(os.environ, LANG="C.UTF-8")
process = subprocess.Popen([orvalis, "--headless", "-i"], stdin=slave, stdout=slave,
                           stderr=slave, env=env, close_fds=True)
os.close(slave)

# (line typed, what must appear before the next prompt)
session = [
    ("A は 5", "A ＝ 5"),
    ("A＋1", "6"),
    ("「こんにちは［A］」を表示", "こんにちは5"),
    ("「x」をほげる", "エラー番号1"),
    ("手順は　挨拶", None),
    ("「やあ」を表示", None),
    ("終わり", ""),
    ("挨拶", "やあ"),
    ("もし　A＝5　なら", None),
    ("「五です」を表示", None),
    ("もし終わり", "五です"),
    ("iに1から3まで繰り返す", None),
    ("「回［i］」を表示", None),
    ("もし　i＝5　なら　繰り返しから抜ける", None),
    ("繰り返し終わり", "回2"),
    ("B は A×2", "B ＝ 10"),
]
failures = []
read_until(master, "orvalis> ")
for typed, expected in session:
    os.write(master, (typed + "\n").encode())
    prompt = "...> " if expected is None else "orvalis> "
    try:
        shown = read_until(master, prompt)
    except AssertionError as error:
        failures.append("%s: %s" % (typed, error))
        break
    if expected and expected not in shown:
        failures.append("%s: expected %r in %r" % (typed, expected, shown))
os.write(master, "終了\n".encode())
try:
    status = process.wait(timeout=10)
except subprocess.TimeoutExpired:
    process.kill()
    failures.append("終了 did not end the session")
    status = None
if status not in (0, None):
    failures.append("exit status %s" % status)
for failure in failures:
    print("FAIL", failure)
sys.exit(1 if failures else 0)
