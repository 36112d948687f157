#!/bin/sh
# Every step file of the examples and of the window script tests, run on a real X server
# (Xvfb) as well as on the offscreen platform. Driven by a step file, the script's boxes
# talk on the terminal there too, so each run ends by itself, without a fault (a signal,
# or no end within a minute) and with the exit status of a headless run; the form
# example also prints what it prints headless.
# Usage: under_x.sh ORVALIS SOURCE_FOLDER
set -u
binary="$1"
source="$2"
command -v xvfb-run >/dev/null 2>&1 || { echo "xvfb-run is not installed (packages xvfb, xauth)"; exit 77; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
unset QT_QPA_PLATFORM WAYLAND_DISPLAY

cat >"$work/each.sh" <<'RUNS'
binary="$1"
source="$2"
work="$3"
failed=0
for steps in "$source"/examples/*.steps "$source"/tests/gui/scripts/*.steps; do
  base="${steps%.steps}"
  name="$(basename "$base")"
  run="$work/$name"
  mkdir -p "$run/home"
  input=/dev/null
  [ -f "$base.in" ] && input="$base.in"
  expected=0
  [ -f "$base.status" ] && expected="$(cat "$base.status")"
  (cd "$run" && HOME="$run/home" XDG_CONFIG_HOME="$run/home/.config" \
    XDG_DATA_HOME="$run/home/.local/share" \
    timeout 60 "$binary" --drive "$steps" "$base.orv" <"$input" >out 2>err)
  status=$?
  if [ "$status" -ge 124 ]; then
    echo "$name: ended with status $status (a fault or no end)"
    cat "$run/err"
    failed=1
  elif [ "$status" != "$expected" ]; then
    echo "$name: exit status $status (headless $expected)"
    cat "$run/err"
    failed=1
  fi
  if [ "$name" = form ] && ! diff -u "$source/tests/gui/example_form.out" "$run/out"; then
    echo "form: the output differs from a headless run"
    failed=1
  fi
done
exit $failed
RUNS
xvfb-run -a -s "-screen 0 1280x1024x24" sh "$work/each.sh" "$binary" "$source" "$work"
