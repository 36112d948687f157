#!/bin/sh
# The reference pages in docs/reference are those orvanta_docgen makes from the engine's
# tables and the notes now: a name added to a table, or a note changed, without running
# `cmake --build build --target reference` fails here.
set -u
docgen="$1"
reference="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$docgen" reference "$reference/notes" "$work" 2>/dev/null || exit 1
status=0
for page in "$work"/*.md; do
  name="$(basename "$page")"
  if ! diff -u "$reference/$name" "$page" >/dev/null; then
    echo "docs/reference/$name is out of date: run cmake --build build --target reference"
    diff -u "$reference/$name" "$page" | head -20
    status=1
  fi
done
exit $status
