#!/bin/sh
# The restriction settings at start, through the real binary: a run loads SQLite only when
# the store may hold a restriction setting (none is made, and a store known to hold none
# is not opened), and a store that cannot be read refuses every protected command and
# names the file.
set -u
binary="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/home"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
unset DISPLAY WAYLAND_DISPLAY
cd "$work" || exit 1
failed=0
fail() {
  echo "FAILED: $*"
  failed=1
}
store="$XDG_CONFIG_HOME/orvanta/settings.db"
printf '「こんにちは」を表示\n' >hello.orv
printf '「x」を「written.txt」へ保存\n' >write.orv
# Whether a run of hello.orv loads SQLite.
loads_sqlite() {
  LD_DEBUG=libs "$binary" --headless hello.orv 2>&1 | grep -q 'libsqlite3'
}

loads_sqlite && fail "a run without a store loaded SQLite"
[ -e "$store" ] && fail "a run made a store"
"$binary" --restrict off >/dev/null || fail "--restrict off failed"
"$binary" --headless hello.orv >/dev/null  # the first look notes that the store holds none
loads_sqlite && fail "a run loaded SQLite for a store that holds no restriction setting"
"$binary" --protect 1 >/dev/null || fail "--protect 1 failed"
"$binary" --headless write.orv >out 2>err
[ $? = 1 ] || fail "a protected save did not fail"
[ -e written.txt ] && fail "a protected save wrote its file"
"$binary" --protect "" >/dev/null || fail "--protect \"\" failed"

# A damaged store: every protected command is refused, the file is named, and
# --protect "" makes a new one.
printf 'not a database at all' >"$store"
"$binary" --headless write.orv >out 2>err
[ $? = 1 ] || fail "a run with a damaged store did not fail"
[ -e written.txt ] && fail "a damaged store let a save through"
grep -qF "$store" err || { fail "the damaged store is not named:"; cat err; }
grep -qF 'orvalis --protect ""' err || fail "no word on how to make the store anew"
"$binary" --protect "" >/dev/null || fail "--protect \"\" did not make a new store"
[ -e "$store.damaged-1" ] || fail "the damaged store was not kept"
"$binary" --headless write.orv >out 2>err || fail "a save after the store was made anew: $(cat err)"
[ -e written.txt ] || fail "the save after the store was made anew wrote nothing"
exit $failed
