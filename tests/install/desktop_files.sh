#!/bin/sh
# The installed desktop entry and MIME type, checked by the freedesktop tools themselves.
#   desktop_files.sh entry BUILD_FOLDER   desktop-file-validate on the installed entry:
#                                         any error, warning or hint fails
#   desktop_files.sh mime BUILD_FOLDER    the installed MIME package is well-formed XML
#                                         (xmllint) and update-mime-database takes it
#                                         without a word, mapping *.orv to text/x-orvanta
# Exit status 77 (the test is skipped) when the tool is not installed.
set -u
what="$1"
build="$2"
need() {
  command -v "$1" >/dev/null && return 0
  echo "SKIP: $1 is not installed (package $2)"
  exit 77
}
case "$what" in
  entry) need desktop-file-validate desktop-file-utils ;;
  mime)
    need xmllint libxml2-utils
    need update-mime-database shared-mime-info
    ;;
  *) echo "usage: desktop_files.sh entry|mime BUILD_FOLDER"; exit 2 ;;
esac
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
root="$work/root"
DESTDIR="$root" cmake --install "$build" --prefix /usr >"$work/log" 2>&1 || { cat "$work/log"; exit 1; }

if [ "$what" = entry ]; then
  desktop="$root/usr/share/applications/orvanta.desktop"
  report="$(desktop-file-validate "$desktop" 2>&1)"
  status=$?
  if [ $status -ne 0 ] || [ -n "$report" ]; then
    echo "FAIL: desktop-file-validate (status $status):"
    echo "$report"
    exit 1
  fi
  exit 0
fi

package="$root/usr/share/mime/packages/orvanta.xml"
xmllint --noout "$package" || { echo "FAIL: $package is not well-formed XML"; exit 1; }
mkdir -p "$work/mime/packages"
cp "$package" "$work/mime/packages/"
# Its data folder is the search path here, so it has nothing to say about that.
report="$(XDG_DATA_HOME="$work" XDG_DATA_DIRS="$work" update-mime-database "$work/mime" 2>&1)"
if [ $? -ne 0 ] || [ -n "$report" ]; then
  echo "FAIL: update-mime-database:"
  echo "$report"
  exit 1
fi
grep -q ':text/x-orvanta:\*\.orv$' "$work/mime/globs2" ||
  { echo "FAIL: *.orv is not text/x-orvanta:"; cat "$work/mime/globs2"; exit 1; }
grep -q 'Orvanta スクリプト' "$work/mime/text/x-orvanta.xml" ||
  { echo "FAIL: the type has lost its Japanese comment"; exit 1; }
grep -q 'text/plain' "$work/mime/subclasses" ||
  { echo "FAIL: text/x-orvanta is not a kind of text/plain"; exit 1; }
exit 0
