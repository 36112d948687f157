#!/bin/sh
# Runs one script test: the script runs headless through the real binary, and its
# standard output must equal NAME.out. Optional files beside the script:
#   NAME.in      standard input for the run
#   NAME.err     the expected standard error
#   NAME.status  the expected exit status (0 when absent)
#   NAME.steps   a step file that acts as the user (--drive); pictures it saves go to
#                the test's own folder, which is its current folder
set -u
binary="$1"
script="$2"
base="${script%.orv}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# Scripts see a home of their own, never the user's settings and files.
mkdir -p "$work/home"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
input=/dev/null
[ -f "$base.in" ] && input="$base.in"
expected_status=0
[ -f "$base.status" ] && expected_status="$(cat "$base.status")"

drive=""
[ -f "$base.steps" ] && drive="--drive=$base.steps"
(cd "$work" && "$binary" --headless $drive "$script" <"$input" >"$work/out" 2>"$work/err")
status=$?
failed=0
if ! diff -u "$base.out" "$work/out"; then
  echo "standard output differs from $base.out"
  failed=1
fi
if [ -f "$base.err" ]; then
  if ! diff -u "$base.err" "$work/err"; then
    echo "standard error differs from $base.err"
    failed=1
  fi
elif [ -s "$work/err" ]; then
  echo "unexpected standard error:"
  cat "$work/err"
  failed=1
fi
if [ "$status" != "$expected_status" ]; then
  echo "exit status $status, expected $expected_status"
  failed=1
fi
exit $failed
