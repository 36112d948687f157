#!/bin/sh
# Every name of the reference and every error number has a description in
# docs/reference/notes, and every note describes one: orvanta_docgen lists, page by page,
# the names without one and the notes that describe none; any such line fails here.
set -u
docgen="$1"
notes="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$docgen" reference "$notes" "$work" 2>"$work/report" || { cat "$work/report"; exit 1; }
if grep -q 'without a description:\|notes that describe no name' "$work/report"; then
  echo "Write these in docs/reference/notes/PAGE.md as \"### NAME\" sections:"
  grep 'without a description:\|notes that describe no name' "$work/report"
  exit 1
fi
exit 0
