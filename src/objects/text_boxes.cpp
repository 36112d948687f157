// Text boxes, one line and many: their widgets and properties.
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProxyStyle>

#include "core/engine.h"
#include "core/errors.h"
#include "core/evaluate.h"
#include "objects/element_kinds.h"
#include "objects/elements.h"
#include "objects/properties.h"
#include "objects/property_table.h"
#include "objects/qt_text.h"
#include "ui/pictures.h"
#include "util/brackets.h"
#include "util/colour.h"
#include "util/japanese.h"
#include "util/numbers.h"
#include "util/serialize.h"

namespace orv::prop {
namespace {

// ---- the kinds' own properties ----

QLineEdit* lineEdit(ObjectEntry& o) {
  // qobject_cast gives null for the other kind, so each helper below tries the one-line box first
  // and then the area.
  return qobject_cast<QLineEdit*>(o.widget.data());
}
QPlainTextEdit* textArea(ObjectEntry& o) {
  return qobject_cast<QPlainTextEdit*>(o.widget.data());
}

// Selection start and length, and the selected text, of either text box.
struct Selection {
  int start = 0, length = 0;
  Text text;
};
// In a one-line box with no selection, start is the cursor position and the length is 0. In an
// area, selectedText separates lines with U+2029, which is turned into CR LF for the script, while
// the length still counts each break as one unit. Example: selecting "ab", a break and "cd" gives
// a length of 5 but the 6-character text "ab\r\ncd".
Selection selectionOf(ObjectEntry& o) {
  Selection s;
  if (auto* l = lineEdit(o)) {
    s.start = l->hasSelectedText() ? l->selectionStart() : l->cursorPosition();
    s.length = static_cast<int>(l->selectedText().size());
    s.text = scriptText(l->selectedText());
  } else if (auto* t = textArea(o)) {
    QTextCursor c = t->textCursor();
    s.start = c.selectionStart();
    s.length = c.selectionEnd() - c.selectionStart();
    s.text = replaceAll(scriptText(c.selectedText()), u"\u2029", kCrLf);
  }
  return s;
}
// In an area both ends are clamped to 0 through the text length, so a start past the end selects
// nothing at the end. A negative length selects backwards: start 3 with length -2 anchors at 3 and
// selects 1..3.
void select(ObjectEntry& o, int start, int length) {
  if (auto* l = lineEdit(o)) {
    l->setSelection(start, length);
  } else if (auto* t = textArea(o)) {
    QTextCursor c = t->textCursor();
    const int end = static_cast<int>(t->toPlainText().size());
    c.setPosition(std::clamp(start, 0, end));
    c.setPosition(std::clamp(start + length, 0, end), QTextCursor::KeepAnchor);
    t->setTextCursor(c);
  }
}

// The text before the selection start, with lines ending in a lone LF.
Text textBefore(ObjectEntry& o) {
  // Used by 行数 and 桁数. The area's plain text separates lines with a single LF, so counting LFs
  // counts lines.
  const int start = selectionOf(o).start;
  if (auto* l = lineEdit(o)) return scriptText(l->text().left(start));
  return scriptText(textArea(o)->toPlainText().left(start));
}

// Input-method modes a program can choose on Linux: normal, off (direct input first),
// disabled and half-width letters only; switching a Japanese input method on or to kana
// is the user's choice there.
constexpr const char16_t* kInputMethodNames[] = {u"普通",         u"オン",     u"オフ",
                                                 u"無効",         u"ひらがな", u"カタカナ",
                                                 u"半角カタカナ", u"英数字",   u"半角英数字"};

// Reads the stored mode. The setter stores only the modes it can apply, so an unsupported request
// leaves the previous value.
bool getInputMethod(ObjectEntry& o, ObjectEntry*, Text& out) {
  out = nameOfNumber(o.imeMode, kInputMethodNames);
  return true;
}
// Modes 0 (normal), 2 (off), 3 (disabled) and 8 (half-width letters) are applied. For an area, the
// input-method attribute is set on its viewport as well as on the area.
bool setInputMethod(Orv& engine, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
  const int mode = namedNumber(r, kInputMethodNames);
  QWidget* w = o.widget;
  if (auto* t = textArea(o)) w = t->viewport();
  switch (mode) {
    case 0:
    case 2:
    case 3:
    case 8:
      o.imeMode = mode;
      // Only mode 3 turns input methods off. Mode 2 prefers Latin input, mode 8 allows Latin only,
      // and the others clear the hints.
      o.widget->setAttribute(Qt::WA_InputMethodEnabled, mode != 3);
      if (w != o.widget.data()) w->setAttribute(Qt::WA_InputMethodEnabled, mode != 3);
      o.widget->setInputMethodHints(mode == 2   ? Qt::ImhPreferLatin
                                    : mode == 8 ? Qt::ImhLatinOnly
                                                : Qt::ImhNone);
      return true;
    default:
      // Other modes are reported with their name, e.g. the property name followed by "（ひらがな）", and
      // nothing changes.
      return reportNotOnLinux(engine,
                              r.Name + u"（" + nameOfNumber(mode, kInputMethodNames) + u"）");
  }
}

// Shows a one-line box's text as `mask` repeated ("" shows it plainly). A box of many
// lines keeps the character but shows its text, as the platform's own does.
class MaskStyle : public QProxyStyle {
 public:
  // Answers the password-character hint with mask_ and passes every other hint to the underlying
  // style.
  explicit MaskStyle(QChar mask) : mask_(mask) {}
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* answer) const override {
    if (hint == SH_LineEdit_PasswordCharacter) return mask_.unicode();
    return QProxyStyle::styleHint(hint, option, widget, answer);
  }

 private:
  QChar mask_;
};

// The mask is stored on both kinds so 隠し文字 reads it back, but only a one-line box changes how its
// text is shown.
void setMask(ObjectEntry& o, const QString& mask) {
  o.widget->setProperty("orvanta_mask", mask);
  auto* l = lineEdit(o);
  if (!l) return;
  // The previous style is kept so that a MaskStyle installed by an earlier call can be disposed of
  // after the switch. Styles that are not MaskStyle are left alone.
  QStyle* old = l->style();
  if (mask.isEmpty()) {
    // A null style returns the line to the application's style.
    l->setStyle(nullptr);
    l->setEchoMode(QLineEdit::Normal);
  } else {
    // Only the first character is used. The style's parent is the line, so it goes when the line
    // goes.
    auto* style = new MaskStyle(mask.front());
    style->setParent(l);
    l->setStyle(style);
    // The line reads the character when its echo mode is set.
    l->setEchoMode(QLineEdit::Normal);
    l->setEchoMode(QLineEdit::Password);
  }
  if (dynamic_cast<MaskStyle*>(old)) old->deleteLater();
}

// At most `limit` characters (0: no limit) in the box, whoever writes them: what goes
// beyond is cut from the end of what was just put in.
void setLengthLimit(ObjectEntry& o, int limit) {
  // The limit is stored on both kinds for 制限文字数. A one-line box uses its own maximum, and 0 maps
  // to 32767, the line edit's default.
  o.widget->setProperty("orvanta_max_length", limit);
  if (auto* l = lineEdit(o)) {
    l->setMaxLength(limit > 0 ? limit : 32767);
    return;
  }
  auto* t = textArea(o);
  // The connections are made once per area, marked by orvanta_limit_watched. Later calls only
  // change the property the lambdas read, so the current limit always applies.
  if (!t || t->property("orvanta_limit_watched").toBool()) return;
  t->setProperty("orvanta_limit_watched", true);
  QObject::connect(t->document(), &QTextDocument::contentsChange, t,
                   [t](int position, int, int added) {
                     const int most = t->property("orvanta_max_length").toInt();
                     // characterCount() includes the document's final paragraph separator, hence
                     // the -1. The excess is cut from the end of what was just inserted. Example:
                     // limit 10, text of 8, and 5 characters typed at 8: excess 3, cut 10..13,
                     // keeping 2 of the new characters. When the excess exceeds the insert, only
                     // the insert goes.
                     const int excess = t->document()->characterCount() - 1 - most;
                     // Deletions report 0 added and are skipped. This also covers the removal done
                     // below, so the handler does not cut twice.
                     if (most <= 0 || added <= 0 || excess <= 0) return;
                     QTextCursor cut(t->document());
                     cut.setPosition(position + added - std::min(excess, added));
                     cut.setPosition(position + added, QTextCursor::KeepAnchor);
                     cut.removeSelectedText();
                   });
  // A whole new text (the script's "内容") keeps its beginning.
  QObject::connect(t, &QPlainTextEdit::textChanged, t, [t] {
    // Keeps the first `most` characters of whatever is there. Example: with a limit of 5, setting
    // "abcdefg" leaves "abcde".
    const int most = t->property("orvanta_max_length").toInt();
    const int length = t->document()->characterCount() - 1;
    if (most <= 0 || length <= most) return;
    QTextCursor cut(t->document());
    cut.setPosition(most);
    cut.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cut.removeSelectedText();
  });
}

}  // namespace

// One table serves both kinds, and each entry checks which kind it has.
const PropertyTable& textTable() {
  static const PropertyTable table{
      {{u"隠し文字"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         out = scriptText(o.widget->property("orvanta_mask").toString());
         return true;
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         // An empty value clears the mask; otherwise only the value's first character is used.
         setMask(o, r.Value.empty() ? QString() : qtText(r.Value).left(1));
         return true;
       }},
      {{u"選択"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         out = selectionOf(o).text;
         return true;
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         // Writing 選択 replaces the selection, or inserts at the cursor when nothing is selected.
         // For an area, CR LF is turned into LF first.
         if (auto* l = lineEdit(o))
           l->insert(qtText(r.Value));
         else if (auto* t = textArea(o))
           t->insertPlainText(qtText(replaceAll(r.Value, kCrLf, u"\n")));
         return true;
       }},
      {{u"選択スタート"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         out = intText(selectionOf(o).start);
         return true;
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         // Moves the cursor to the given start and clears any selection.
         select(o, whole(r.Number), 0);
         return true;
       }},
      {{u"選択長さ"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         out = intText(selectionOf(o).length);
         return true;
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         // Keeps the current start, which for a one-line box with no selection is the cursor
         // position, and selects the given length from there.
         select(o, selectionOf(o).start, whole(r.Number));
         return true;
       }},
      {{u"制限文字数"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         out = intText(o.widget->property("orvanta_max_length").toInt());
         return true;
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         // Negative numbers become 0, meaning no limit.
         setLengthLimit(o, std::max(whole(r.Number), 0));
         return true;
       }},
      {{u"ＩＭＥの状態"}, getInputMethod, setInputMethod},
      // A one-line box never wraps: it reads 0 and has no wrapping form to switch to.
      {{u"折り返し"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         auto* t = textArea(o);
         out = flag(t && t->lineWrapMode() != QPlainTextEdit::NoWrap);
         return true;
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         // The wrapping form has a vertical scroll bar only; the text, font and colours stay.
         auto* t = textArea(o);
         // A one-line box has no wrapping form, so the entry fails for it.
         if (!t) return false;
         // Only exactly 1 turns wrapping on; any other number turns it off. The scroll-bar policy
         // switches with it, and the unwrapped form matches what MakeTextArea sets up.
         const bool wrap = whole(r.Number) == 1;
         t->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
         t->setHorizontalScrollBarPolicy(wrap ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAlwaysOn);
         t->moveCursor(QTextCursor::Start);
         return true;
       }},
      {{u"行数"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         // The line number of the selection start, counted from 1: the LFs before the start, plus
         // one. Example: with "ab\ncd" and start 4, the text before is "ab\nc", which gives 2.
         const Text before = textBefore(o);
         out = intText(static_cast<int>(std::count(before.begin(), before.end(), u'\n')) + 1);
         return true;
       },
       nullptr},
      {{u"桁数"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         // The column of the selection start, counted from 1: the characters after the last LF,
         // plus one. Example: the text before "ab\nc" has size 4 with its LF at 2, which gives 2.
         // With no LF the result is size + 1.
         const Text before = textBefore(o);
         const size_t lineStart = before.rfind(u'\n');
         out = intText(static_cast<int>(lineStart == Text::npos ? before.size() + 1
                                                                : before.size() - lineStart));
         return true;
       },
       nullptr},
      {{u"入力ロック"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         // Reads the read-only state of whichever of the two kinds the element is.
         out = flag(lineEdit(o) ? lineEdit(o)->isReadOnly() : textArea(o)->isReadOnly());
         return true;
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         if (auto* l = lineEdit(o))
           l->setReadOnly(truth(r));
         else
           textArea(o)->setReadOnly(truth(r));
         return true;
       }},
  };
  return table;
}

}  // namespace orv::prop

namespace orv {

// A one-line box starts at 121×21.
ElementWidget MakeTextBox(ObjectEntry&, QWidget* parent) {
  return {new QLineEdit(parent), {121, 21}};
}

// An area starts unwrapped, with both scroll bars always shown, which is the same state 折り返し 0
// restores.
ElementWidget MakeTextArea(ObjectEntry&, QWidget* parent) {
  auto* edit = new QPlainTextEdit(parent);
  edit->setLineWrapMode(QPlainTextEdit::NoWrap);
  edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  return {edit, {161, 81}};
}

}  // namespace orv
