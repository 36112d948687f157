#!/bin/sh
# The browser on a page of a local test site (serve.py, on loopback): navigate.orv runs
# headless and its output must equal navigate.out. Where the page engine cannot start here,
# the test is skipped with the program's own reason.
#
# Run as root (a container), the program first must refuse to start Chromium without its
# sandbox; the test then makes the user's explicit choice, ORVANTA_BROWSER_NO_SANDBOX=1,
# which is safe for the page it serves itself.
# Usage: run.sh ORVALIS
set -u
binary="$1"
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
server=""
trap '[ -n "$server" ] && kill "$server" 2>/dev/null; rm -rf "$work"' EXIT
mkdir -p "$work/home"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
failed=0

if [ "$(id -u)" = 0 ] && [ -z "${ORVANTA_BROWSER_NO_SANDBOX:-}" ] &&
   [ -z "${QTWEBENGINE_DISABLE_SANDBOX:-}" ]; then
  printf 'ブラウザ1を作る\n「後」を表示\n' >"$work/refused.orv"
  (cd "$work" && "$binary" --headless refused.orv >"$work/out" 2>"$work/err")
  status=$?
  if [ $status != 1 ] || ! grep -q "ORVANTA_BROWSER_NO_SANDBOX=1" "$work/err" ||
     [ "$(cat "$work/out")" != "後" ]; then
    echo "as root, making a browser without the sandbox's choice must be refused (status $status):"
    cat "$work/out" "$work/err"
    failed=1
  fi
  export ORVANTA_BROWSER_NO_SANDBOX=1
fi

python3 "$here/serve.py" >"$work/port" &
server=$!
for _ in $(seq 50); do [ -s "$work/port" ] && break; sleep 0.1; done
port="$(cat "$work/port")"
[ -n "$port" ] || { echo "the test site did not start"; exit 1; }

(cd "$work" && ORVANTA_TEST_SITE="http://127.0.0.1:$port" "$binary" --headless \
  "$here/navigate.orv" >"$work/out" 2>"$work/err")
status=$?
if grep -q "ブラウザを開けません" "$work/err"; then
  echo "skipped: the page engine cannot start here:"
  cat "$work/err"
  [ $failed = 0 ] && exit 77
  exit 1
fi
if ! diff -u "$here/navigate.out" "$work/out"; then
  echo "standard output differs from navigate.out"
  failed=1
fi
if [ -s "$work/err" ] || [ $status != 0 ]; then
  echo "exit status $status, standard error:"
  cat "$work/err"
  failed=1
fi
exit $failed
