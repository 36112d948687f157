#!/bin/sh
# The command line's manners, one case per row: what orvalis prints on standard output and
# standard error, and its exit status.
# Usage: command_line.sh ORVALIS
set -u
orvalis="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
mkdir -p "$HOME"
failed=0

# check NAME STATUS STDOUT-PART STDERR-PART COMMAND... (stdin from the file "stdin"; an
# empty part asks for that stream to be empty, "*" accepts anything)
check() {
  name="$1" status="$2" out_part="$3" err_part="$4"
  shift 4
  "$@" <stdin >out 2>err
  got=$?
  ok=1
  [ "$got" = "$status" ] || ok=0
  for pair in "out:$out_part" "err:$err_part"; do
    stream="${pair%%:*}" part="${pair#*:}"
    if [ "$part" = "*" ]; then continue; fi
    if [ -z "$part" ]; then [ -s "$stream" ] && ok=0; continue; fi
    grep -qF -- "$part" "$stream" || ok=0
  done
  if [ $ok = 0 ]; then
    echo "FAIL $name: status $got (expected $status)"
    echo "  stdout:"; sed 's/^/    /' out
    echo "  stderr:"; sed 's/^/    /' err
    failed=1
  fi
}

: >stdin
printf '「一行目」を表示\nほげほげ\n「三行目」を表示\n' >two_errors.orv
printf '#!/usr/bin/env orvalis\n「シバン」を表示\nふがふが\n' >shebang.orv
printf '「読める」を表示\n' >good.orv
mkdir folder.orv
version="$("$orvalis" --version)"

check missing-file 2 "" "nosuch.orv: スクリプトを読めません" "$orvalis" --headless nosuch.orv
check missing-file-run-form 2 "" "nosuch.orv: スクリプトを読めません" "$orvalis" --headless /run nosuch.orv
check folder-as-script 2 "" "folder.orv: スクリプトを読めません" "$orvalis" --headless folder.orv
check help-short 0 "--check" "" "$orvalis" -h
check help-long 0 "--error-format" "" "$orvalis" --help
check help-japanese 0 "使い方" "" env LANG=ja_JP.UTF-8 "$orvalis" --help
check version-v 0 "$version" "" "$orvalis" -v
check version-V 0 "$version" "" "$orvalis" -V
check unknown-short-option 2 "" "unknown option -x" "$orvalis" -x good.orv
check e-needs-text 2 "" "-e needs a value" "$orvalis" -e
check error-format-value 2 "" "unknown value in --error-format" "$orvalis" --error-format=xml good.orv
check run-file 0 "読める" "" "$orvalis" --headless good.orv
check e-text 0 "イー" "" "$orvalis" --headless -e '「イー」を表示'
check e-then-arguments 0 "a b" "" "$orvalis" --headless -e 'コマンドラインを表示' a b
printf '「標準入力」を表示\n' >stdin
check stdin-script 0 "標準入力" "" "$orvalis" --headless -
: >stdin
check shebang-skipped 1 "シバン" "［shebang.orv 3行目 エラー番号1］" "$orvalis" --headless shebang.orv
check box-errors 1 "三行目" "［two_errors.orv 2行目 エラー番号1］" "$orvalis" --headless two_errors.orv
check gnu-file 1 "三行目" "two_errors.orv:2: エラー番号1: 知らない命令です。 命令が正しいか確認してください。 ほげほげ" \
  "$orvalis" --headless --error-format=gnu two_errors.orv
check gnu-e 1 "" "-e:1: エラー番号1: " "$orvalis" --headless --error-format gnu -e 'ぴよ'
check gnu-bracket 1 "*" "-e:1: エラー番号0: ）が1ヶ所不足しています" "$orvalis" --headless --error-format=gnu -e '（1＋2を表示'

check check-clean 0 "" "" "$orvalis" --check good.orv
check check-runs-nothing 1 "" "two_errors.orv:2: 警告: 知らない命令です: 「ほげほげ」" "$orvalis" --check two_errors.orv
check warnings-then-run 1 "三行目" "two_errors.orv:2: 警告: 知らない命令です: 「ほげほげ」" "$orvalis" --headless -w two_errors.orv
check check-missing-file 2 "" "nosuch.orv: スクリプトを読めません" "$orvalis" --check nosuch.orv

# A script made executable runs through its "#!" line.
printf '#!%s --headless\n「実行できる」を表示\n' "$orvalis" >run_me.orv
chmod +x run_me.orv
check executable-script 0 "実行できる" "" ./run_me.orv

# New text files follow the script: a CP932 script writes CP932 with CR LF, a UTF-8 one
# UTF-8 with LF, unless --text-encoding or ORVANTA_TEXT_ENCODING says otherwise.
printf '「あ」＆改行＆「い」を「made.txt」へ保存\n' >u8.orv
iconv -f UTF-8 -t CP932 <u8.orv >sj.orv
written() {
  rm -f made.txt
  "$@" >/dev/null 2>&1
  od -An -tx1 made.txt | tr -d ' \n'
}
for row in "82a00d0a82a2:$orvalis --headless sj.orv" \
           "e381820ae38184:$orvalis --headless u8.orv" \
           "e381820ae38184:$orvalis --headless --text-encoding utf8 sj.orv" \
           "e381820ae38184:env ORVANTA_TEXT_ENCODING=utf8 $orvalis --headless sj.orv" \
           "82a00d0a82a2:$orvalis --headless --text-encoding cp932 u8.orv"; do
  expected="${row%%:*}"
  got="$(written ${row#*:})"
  [ "$got" = "$expected" ] || { echo "FAIL ${row#*:} wrote $got, expected $expected"; failed=1; }
done

# Only gnu lines go to standard error in that format: the boxed form is gone.
"$orvalis" --headless --error-format=gnu two_errors.orv >out 2>err
if grep -q "行目" err || [ "$(wc -l <err)" != 1 ]; then
  echo "FAIL gnu-only-lines:"; cat err; failed=1
fi
exit $failed
