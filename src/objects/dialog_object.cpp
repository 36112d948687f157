// Properties of the dialog object, one table row per name.
#include "objects/dialog_object.h"

#include <functional>

#include "core/evaluate.h"
#include "util/brackets.h"
#include "util/colour.h"
#include "util/japanese.h"
#include "util/message_tables.h"
#include "util/numbers.h"

namespace orv {

// Splits the raw text at "+" and then at "＋", evaluates each non-blank part against the flag
// table, and ORs the results: parts worth 1 and 4 give 5.
int64_t CombinedFlags(Orv& engine, int table, TextView raw) {
  int64_t flags = 0;
  for (const Text& half : SplitAtOutside(raw, u"+"))
    for (const Text& part : SplitAtOutside(half, u"＋")) {
      if (trim(part).empty()) continue;
      // The evaluated number is truncated to an integer before it is combined.
      flags |= static_cast<int64_t>(ToNumber(EvaluateWithTable(engine, table, trim(part))));
    }
  return flags;
}

namespace {

using Getter = std::function<Text(const DialogSettings&)>;
using Setter = std::function<void(Orv&, DialogSettings&, const PropRecord&)>;

// Each of the names leads to the same getter and setter.
struct DialogProperty {
  std::vector<const char16_t*> names;
  Getter get;
  Setter set;  // none: the name can only be read
};

Text flagText(bool on) {
  return on ? u"1" : u"0";
}

// A flag table's names may stand in the value.
Setter flagsFrom(int table) {
  // Uses the raw text rather than the evaluated value, so flag names in it can be resolved through
  // the table.
  return [table](Orv& engine, DialogSettings& s, const PropRecord& r) {
    s.flags = CombinedFlags(engine, table, r.Raw);
  };
}

Text flagsText(const DialogSettings& s) {
  return intText(s.flags);
}

const std::vector<DialogProperty>& dialogTable() {
  static const std::vector<DialogProperty> table{
      {{u"ファイル名", u"フォルダ名"},
       [](const DialogSettings& s) { return s.fileName; },
       [](Orv&, DialogSettings& s, const PropRecord& r) { s.fileName = r.Value; }},
      {{u"フィルタ"},
       [](const DialogSettings& s) { return s.filter; },
       [](Orv&, DialogSettings& s, const PropRecord& r) { s.filter = r.Value; }},
      {{u"タイトル"},
       [](const DialogSettings& s) { return s.dialogTitle; },
       [](Orv&, DialogSettings& s, const PropRecord& r) { s.dialogTitle = r.Value; }},
      {{u"色の詳細設定"}, flagsText, flagsFrom(kDialogFlags1)},
      {{u"フォントの詳細設定"}, flagsText, flagsFrom(kDialogFlags2)},
      {{u"ファイルの詳細設定"}, flagsText, flagsFrom(kDialogFlags3)},
      {{u"フラグ"},
       flagsText,
       [](Orv&, DialogSettings& s, const PropRecord& r) {
         // Unlike the detailed-settings rows, this one takes only a plain number, with no flag
         // names.
         s.flags = static_cast<int64_t>(ToNumber(r.Value));
       }},
      {{u"キャンセル"}, [](const DialogSettings& s) { return flagText(s.cancel); }, nullptr},
      {{u"色"},
       [](const DialogSettings& s) { return s.colour ? ColourText(*s.colour) : Text(); },
       [](Orv&, DialogSettings& s, const PropRecord& r) { s.colour = ColourFromText(r.Value); }},
      {{u"フォント名"},
       [](const DialogSettings& s) { return s.fontName; },
       [](Orv&, DialogSettings& s, const PropRecord& r) { s.fontName = r.Value; }},
      {{u"フォントサイズ"},
       [](const DialogSettings& s) { return intText(s.fontSize); },
       [](Orv&, DialogSettings& s, const PropRecord& r) {
         // A value that does not fit toInt16 keeps the previous size.
         s.fontSize = toInt16(r.Number).value_or(s.fontSize);
       }},
      {{u"太字"},
       [](const DialogSettings& s) { return flagText(s.bold); },
       [](Orv&, DialogSettings& s, const PropRecord& r) { s.bold = r.Number != 0; }},
      {{u"斜体"},
       [](const DialogSettings& s) { return flagText(s.italic); },
       [](Orv&, DialogSettings& s, const PropRecord& r) { s.italic = r.Number != 0; }},
      {{u"下線"},
       [](const DialogSettings& s) { return flagText(s.underline); },
       [](Orv&, DialogSettings& s, const PropRecord& r) { s.underline = r.Number != 0; }},
      {{u"取り消し線"},
       [](const DialogSettings& s) { return flagText(s.strikethrough); },
       [](Orv&, DialogSettings& s, const PropRecord& r) { s.strikethrough = r.Number != 0; }},
      {{u"作成した色"},
       [](const DialogSettings& s) {
         TextList colours;
         for (int64_t c : s.customColours) colours.push_back(ColourText(c));
         // Each custom colour is written as colour text, joined by commas.
         return join(colours, u",");
       },
       nullptr},
  };
  return table;
}

const DialogProperty* findDialogProperty(TextView name) {
  // The name is trimmed and folded by foldKey before comparing; the first row with a matching name
  // wins.
  const Text key = foldKey(trim(name));
  for (const DialogProperty& p : dialogTable())
    for (const char16_t* n : p.names)
      if (foldKey(n) == key) return &p;
  return nullptr;
}

}  // namespace

PropStatus GetDialogProperty(const DialogSettings& settings, const PropRecord& record, Text& out) {
  const DialogProperty* p = findDialogProperty(record.Name);
  if (!p) return PropStatus::NotSupported;
  out = p->get(settings);
  return PropStatus::Done;
}

PropStatus SetDialogProperty(Orv& engine, DialogSettings& settings, const PropRecord& record) {
  const DialogProperty* p = findDialogProperty(record.Name);
  // Unknown names and read-only ones both answer NotSupported.
  if (!p || !p->set) return PropStatus::NotSupported;
  p->set(engine, settings, record);
  return PropStatus::Done;
}

}  // namespace orv
