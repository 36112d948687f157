#!/bin/sh
# The windowed example, driven by its step file on the offscreen platform: its output, and
# its picture against the one checked by eye, pixel by pixel (PNG files of the same pixels
# differ between Qt versions).
set -u
binary="$1"
source="$2"
compare="$3"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
cd "$work"
"$binary" --headless --drive "$source/examples/form.steps" "$source/examples/form.orv" \
  </dev/null >out 2>err
status=$?
failed=0
diff -u "$source/tests/gui/example_form.out" out || failed=1
[ -s err ] && { echo "unexpected standard error:"; cat err; failed=1; }
[ $status -eq 0 ] || { echo "exit status $status"; failed=1; }
"$compare" form.png "$source/tests/gui/expected/form.png" || { echo "the picture differs"; failed=1; }
exit $failed
