#!/bin/sh
# `cmake --install` into a DESTDIR, checked file by file: every file is where a desktop
# looks for it, well formed, and the installed program runs through its link.
# Usage: destdir.sh BUILD_FOLDER SOURCE_FOLDER
set -u
build="$1"
source="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
root="$work/root"
DESTDIR="$root" cmake --install "$build" --prefix /usr >"$work/log" 2>&1 || { cat "$work/log"; exit 1; }
failed=0
fail() { echo "FAIL: $*"; failed=1; }

for file in \
  usr/lib/orvanta/orvalis \
  usr/share/man/man1/orvalis.1 \
  usr/share/man/ja/man1/orvalis.1 \
  usr/share/applications/orvanta.desktop \
  usr/share/mime/packages/orvanta.xml \
  usr/share/icons/hicolor/scalable/apps/orvanta.svg \
  usr/share/icons/hicolor/scalable/mimetypes/text-x-orvanta.svg \
  usr/share/gtksourceview-4/language-specs/orvanta.lang \
  usr/share/gtksourceview-5/language-specs/orvanta.lang \
  usr/share/orvanta/editors/orvanta.tmLanguage.json \
  usr/share/doc/orvanta/README.md \
  usr/share/doc/orvanta/README.en.md \
  usr/share/doc/orvanta/docs/tutorial/README.md \
  usr/share/doc/orvanta/docs/reference/README.md \
  usr/share/doc/orvanta/docs/reference/errors.md \
  usr/share/doc/orvanta/examples/hello.orv; do
  [ -f "$root/$file" ] || fail "$file is not installed"
done
# Every module the program loads on first use lies beside it, or the installed program
# would look for it in the build folder.
for module in "$build"/liborvanta_*.so; do
  [ -f "$module" ] || continue
  name=$(basename "$module")
  [ -f "$root/usr/lib/orvanta/$name" ] || fail "the module $name is not beside the program"
done
[ -x "$root/usr/lib/orvanta/orvalis" ] || fail "the program is not executable"
[ "$(readlink "$root/usr/bin/orvalis")" = "../lib/orvanta/orvalis" ] || fail "bin/orvalis is not a link to the program"
[ -d "$root/usr/share/doc/orvanta/docs/reference/notes" ] && fail "the reference's notes are installed"

# The installed program runs through its link, under its own name.
out="$("$root/usr/bin/orvalis" --headless -e '「入った」を表示' 2>&1)"
[ "$out" = "入った" ] || fail "the installed orvalis printed: $out"

# The manual pages come from the text of --help: every option is in both.
for page in man/man1 man/ja/man1; do
  grep -q '^\.TH ORVALIS 1' "$root/usr/share/$page/orvalis.1" || fail "$page/orvalis.1 has no title line"
  for option in check error\\\\-format interactive text\\\\-encoding; do
    grep -q -- "$option" "$root/usr/share/$page/orvalis.1" || fail "$page/orvalis.1 lacks --$option"
  done
done
grep -q 'オプション' "$root/usr/share/man/ja/man1/orvalis.1" || fail "the Japanese manual page is not in Japanese"

# The desktop entry opens .orv files with orvalis, and the MIME type names them.
desktop="$root/usr/share/applications/orvanta.desktop"
grep -q '^Exec=orvalis %f$' "$desktop" || fail "the desktop entry does not run orvalis on a file"
grep -q '^MimeType=text/x-orvanta;$' "$desktop" || fail "the desktop entry does not take text/x-orvanta"
python3 - "$root" <<'PY' || failed=1
import json, sys, xml.etree.ElementTree as ET
root = sys.argv[1]
mime = ET.parse(root + "/usr/share/mime/packages/orvanta.xml").getroot()
ns = "{http://www.freedesktop.org/standards/shared-mime-info}"
kind = mime.find(ns + "mime-type")
assert kind.get("type") == "text/x-orvanta", "MIME type"
assert kind.find(ns + "glob").get("pattern") == "*.orv", "glob"
ET.parse(root + "/usr/share/icons/hicolor/scalable/apps/orvanta.svg")
lang = ET.parse(root + "/usr/share/gtksourceview-4/language-specs/orvanta.lang").getroot()
assert lang.get("id") == "orvanta"
text = open(root + "/usr/share/gtksourceview-4/language-specs/orvanta.lang", encoding="utf-8").read()
grammar = json.load(open(root + "/usr/share/orvanta/editors/orvanta.tmLanguage.json", encoding="utf-8"))
names = grammar["patterns"][-1]["match"]
# Names from every table: commands, their kana spellings, functions, system properties.
for name in ["表示", "繰り返", "ひょうじ", "文字数", "パターン置き換え", "作業フォルダ"]:
    if name not in names.split("|") or name not in text:
        print("FAIL: the syntax files lack", name)
        sys.exit(1)
PY
exit $failed
