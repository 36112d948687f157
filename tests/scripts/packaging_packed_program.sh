#!/bin/sh
# Packaged programs through the real binary: `orvalis --pack` writes a program that runs
# its script and removes its attachments; programs without a container or with a cut one
# are refused; .orx files run and stay as they were.
set -u
binary="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/tmp" "$work/home" "$work/out"
export TMPDIR="$work/tmp" HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
export XDG_DATA_HOME="$work/home/.local/share" XDG_RUNTIME_DIR="$work/home"
unset DISPLAY WAYLAND_DISPLAY
cd "$work" || exit 1
failed=0
fail() {
  echo "FAILED: $*"
  failed=1
}
# expect NAME STATUS EXPECTED-STATUS [FILE TEXT]: FILE must hold TEXT.
expect() {
  [ "$2" = "$3" ] || fail "$1: exit status $2, expected $3"
  [ $# -lt 5 ] || grep -qF -- "$5" "$4" || { fail "$1: $4 lacks \"$5\":"; cat "$4"; }
}

printf '「こんにちは」を表示\n「ｶﾀｶﾅ」を表示\n' >hello.orv
printf 'abc' >a.txt
mkdir pics && printf 'xyz' >pics/b.dat

"$binary" --pack hello.orv a.txt pics/b.dat -o out/hello 2>err
expect pack $? 0
[ -s err ] && fail "pack wrote: $(cat err)"
[ "$(stat -c %a out/hello)" = 755 ] || fail "the program's mode is $(stat -c %a out/hello)"
out/hello 一 二 >stdout 2>stderr
expect run $? 0 stdout "こんにちは"
grep -qF "ｶﾀｶﾅ" stdout || fail "half-width katakana lost: $(cat stdout)"
[ -s stderr ] && fail "the program wrote to standard error: $(cat stderr)"
[ -z "$(ls -A tmp)" ] || fail "attachments left behind: $(ls -A tmp)"

# Ended by a signal while it runs, it still leaves nothing behind.
printf '「始め」を表示\n60を待て\n' >slow.orv
"$binary" --pack slow.orv a.txt -o out/slow
out/slow >stdout 2>&1 &
pid=$!
tries=0
until [ -n "$(ls tmp/orvanta-*/a.txt 2>/dev/null)" ] || [ $tries -ge 300 ]; do
  sleep 0.1
  tries=$((tries + 1))
done
[ $tries -lt 300 ] || fail "the attachment never appeared"
kill -TERM $pid
wait $pid
expect terminated $? 143 stdout "始め"
[ -z "$(ls -A tmp)" ] || fail "a terminated program left files: $(ls -A tmp)"

# A packaged program takes no options of orvalis: its words are its script's.
out/hello --help >stdout 2>&1
expect no-options $? 0 stdout "こんにちは"

# A copy of orvalis under another name has no container; a cut container is damaged.
cp "$binary" out/plain
out/plain >stdout 2>stderr
expect plain $? 2 stderr "この実行ファイルにはプログラムが添付されていません。"
# Cut or changed anywhere in what was appended, a program is refused whole (status 2)
# and none of its script runs.
start=$(grep -obUa 'INFO:#SUM:' out/hello | head -n 1 | cut -d: -f1)
size=$(stat -c %s out/hello)
[ -n "$start" ] || fail "no check line after the image"
n=0
for cut in 6 20 40 $((size - start - 30)) $((size - start - 1)); do
  head -c $((start + cut)) out/hello >out/damaged && chmod 755 out/damaged
  out/damaged >stdout 2>stderr
  expect "cut at $cut" $? 2 stderr "壊れて"
  grep -qF "こんにちは" stdout && fail "a program cut at $cut ran"
  n=$((n + 1))
done
for at in 5 12 30 45 60 $((size - start - 40)) $((size - start - 8)) $((size - start - 3)) \
    $((size - start - 1)); do
  cp out/hello out/damaged
  printf '\377' | dd of=out/damaged bs=1 seek=$((start + at)) conv=notrunc 2>/dev/null
  out/damaged >stdout 2>stderr
  expect "changed at $at" $? 2 stderr "壊れて"
  grep -qF "こんにちは" stdout && fail "a program changed at $at ran"
  n=$((n + 1))
done
[ -z "$(ls -A tmp)" ] || fail "a refused program left files: $(ls -A tmp)"

# Names that would leave the attachment folder are never written by the packer either.
"$binary" --pack hello.orv ../x -o out/bad 2>stderr
expect escaping $? 2 stderr "cannot"
"$binary" --pack hello.orv -o out/orvalis 2>stderr
expect engine-name $? 2 stderr "would start as orvalis"
"$binary" --pack hello.orv 2>stderr
expect no-output $? 2 stderr "--pack needs a script and -o PROGRAM"

# With the restriction switch on, a packaged program does not start.
"$binary" --restrict on >/dev/null || fail "--restrict on failed"
out/hello >stdout 2>stderr
status=$?
[ "$status" = 0 ] && fail "a packaged program started with the switch on"
grep -qF "こんにちは" stdout && fail "the script ran with the switch on"
[ -z "$(ls -A tmp)" ] || fail "a program kept from starting left files: $(ls -A tmp)"
"$binary" --restrict off >/dev/null || fail "--restrict off failed"
out/hello >stdout 2>&1
expect switch-off $? 0 stdout "こんにちは"

# The scrambled form runs, and reading it leaves it as it was.
"$binary" --pack hello.orv -o hello.orx
expect orx-pack $? 0
grep -qF "こんにちは" hello.orx && fail "hello.orx shows its text"
cp hello.orx hello.orx.before
"$binary" --headless hello.orx >stdout 2>&1
expect orx-run $? 0 stdout "こんにちは"
cmp -s hello.orx hello.orx.before || fail "running hello.orx changed or removed it"
head -c -4 hello.orx >cut.orx
"$binary" --headless cut.orx >stdout 2>stderr
expect orx-cut $? 2 stderr "プログラムのファイルが壊れているため"
grep -qF "こんにちは" stdout && fail "a cut .orx ran"
"$binary" --pack hello.orv a.txt -o x.orx 2>stderr
expect orx-attachments $? 2 stderr "holds a script only"
exit $failed
