#!/bin/sh
# Two scripts appending to one file at the same time: every line of both arrives, and
# none twice.
set -u
binary="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/home"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
cd "$work" || exit 1
failed=0
# "1から201まで" counts 1 to 200: a range loop stops before its end value.
for who in A B; do
  printf 'iに1から201まで繰り返す\n  「%s」＆iを「log.txt」へ追加保存\n繰り返し終わり\n' "$who" >"$who.orv"
  seq 1 200 | sed "s/^/$who/" >>expected
done
"$binary" --headless A.orv >A.out 2>&1 &
a=$!
"$binary" --headless B.orv >B.out 2>&1 &
b=$!
wait $a || { echo "FAILED: A ended with $?: $(cat A.out)"; failed=1; }
wait $b || { echo "FAILED: B ended with $?: $(cat B.out)"; failed=1; }
sort expected >expected.sorted
sort log.txt >log.sorted
if ! cmp -s expected.sorted log.sorted; then
  echo "FAILED: $(wc -l <log.txt) lines instead of 400; missing or doubled:"
  diff expected.sorted log.sorted | head -20
  failed=1
fi
[ -z "$(ls -A | grep '^\.orvanta-')" ] || { echo "FAILED: temporary files left"; failed=1; }
exit $failed
