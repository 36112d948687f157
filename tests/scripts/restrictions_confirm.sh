#!/bin/sh
# Confirmation mode on the terminal: with "--protect 13" every file write asks, and only
# an answer of yes lets it happen; no answer (end of input) refuses.
set -u
binary="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/home"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
cd "$work" || exit 1
failed=0
"$binary" --protect 13 >/dev/null || { echo "FAILED: --protect 13"; failed=1; }
# answer, file, whether it is written
check() {
  printf '「x」を「%s」へ保存\n「done」を表示\n' "$2" >s.orv
  if [ "$1" = "-" ]; then
    "$binary" --headless s.orv </dev/null >out 2>err
  else
    printf '%s\n' "$1" | "$binary" --headless s.orv >out 2>err
  fi
  status=$?
  grep -qF "この命令を実行しますか？" out || { echo "FAILED: $2: no question: $(cat out)"; failed=1; }
  grep -qF "done" out || { echo "FAILED: $2: the script did not go on"; failed=1; }
  [ "$status" = 0 ] || { echo "FAILED: $2: exit status $status: $(cat err)"; failed=1; }
  if [ "$3" = yes ] && [ ! -f "$2" ]; then echo "FAILED: $2 was not written"; failed=1; fi
  if [ "$3" = no ] && [ -e "$2" ]; then echo "FAILED: $2 was written"; failed=1; fi
}
check はい yes.txt yes
check Y y.txt yes
check いいえ no.txt no
check n n.txt no
check - nobody.txt no
check "what?" unclear.txt no
"$binary" --protect "" >/dev/null
exit $failed
