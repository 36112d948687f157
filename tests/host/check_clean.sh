#!/bin/sh
# No false findings: every script of tests/ and examples/ checks clean, except the scripts
# that are broken on purpose: their test expects an error at run time (NAME.status), or
# check_clean.skip names them with the reason.
set -u
orvalis="$1"
root="$2"
status=0
findings="$(mktemp)"
for script in "$root"/tests/scripts/*.orv "$root"/tests/gui/scripts/*.orv "$root"/examples/*.orv; do
  [ -f "${script%.orv}.status" ] && continue
  grep -q "^$(basename "$script") " "$root/tests/host/check_clean.skip" && continue
  if ! "$orvalis" --check "$script" 2>"$findings"; then
    echo "findings in a good script:"
    cat "$findings"
    status=1
  fi
done
rm -f "$findings"
exit $status
