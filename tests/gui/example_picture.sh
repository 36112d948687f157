#!/bin/sh
# A drawing example, driven by its step file on the offscreen platform: it runs without a
# word on standard error, and the picture it takes is the one checked by eye.
# Usage: example_picture.sh ORVALIS SOURCE_FOLDER NAME EXPECTED.png
set -u
binary="$1"
source="$2"
name="$3"
expected="$4"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
cd "$work"
"$binary" --headless --drive "$source/examples/$name.steps" "$source/examples/$name.orv" \
  </dev/null >out 2>err
status=$?
failed=0
[ -s err ] && { echo "unexpected standard error:"; cat err; failed=1; }
[ $status -eq 0 ] || { echo "exit status $status"; failed=1; }
cmp "$name.png" "$expected" || { echo "the picture differs"; failed=1; }
exit $failed
