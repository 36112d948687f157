#!/bin/sh
# A display is named that nobody serves: the script still runs, as without a display
# (boxes on the terminal, windows offscreen), after one warning on standard error.
set -u
binary="$1"
script="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/runtime"
chmod 700 "$work/runtime"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
# A display number no server uses, and a Wayland socket that does not exist.
(cd "$work" && DISPLAY=:7311 WAYLAND_DISPLAY=orvanta-none XDG_RUNTIME_DIR="$work/runtime" \
  "$binary" "$script" </dev/null >"$work/out" 2>"$work/err")
status=$?
failed=0
printf 'ボタン１\nこんにちは\n' | diff -u - "$work/out" || failed=1
[ "$(grep -c 'cannot be reached' "$work/err")" = 1 ] || { echo "expected one warning:"; cat "$work/err"; failed=1; }
[ "$(wc -l <"$work/err")" = 1 ] || { echo "unexpected standard error:"; cat "$work/err"; failed=1; }
[ $status -eq 0 ] || { echo "exit status $status"; failed=1; }
exit $failed
