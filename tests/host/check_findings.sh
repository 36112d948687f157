#!/bin/sh
# Each check/NAME.orv is broken in its own way: `orvalis --check` must report exactly the
# lines of NAME.findings, with exit status 1, and must not run the script.
set -u
orvalis="$1"
folder="$2"
cd "$folder" || exit 1
status=0
got="$(mktemp)"
for script in *.orv; do
  name="${script%.orv}"
  "$orvalis" --check "$script" >"$got.out" 2>"$got"
  result=$?
  if ! diff -u "$name.findings" "$got"; then
    echo "findings of $script differ"
    status=1
  fi
  if [ "$result" != 1 ] || [ -s "$got.out" ]; then
    echo "$script: exit status $result (expected 1), standard output:"
    cat "$got.out"
    status=1
  fi
done
rm -f "$got" "$got.out"
exit $status
