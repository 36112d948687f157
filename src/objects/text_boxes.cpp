// Text boxes, one line and many: their widgets and properties.
#include <QLineEdit>
#include <QPlainTextEdit>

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

bool getInputMethod(ObjectEntry& o, ObjectEntry*, Text& out) {
  out = nameOfNumber(o.imeMode, kInputMethodNames);
  return true;
}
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
      o.widget->setAttribute(Qt::WA_InputMethodEnabled, mode != 3);
      if (w != o.widget.data()) w->setAttribute(Qt::WA_InputMethodEnabled, mode != 3);
      o.widget->setInputMethodHints(mode == 2   ? Qt::ImhPreferLatin
                                    : mode == 8 ? Qt::ImhLatinOnly
                                                : Qt::ImhNone);
      return true;
    default:
      return reportNotOnLinux(engine,
                              r.Name + u"（" + nameOfNumber(mode, kInputMethodNames) + u"）");
  }
}

}  // namespace

const PropertyTable& textTable() {
  static const PropertyTable table{
      {{u"隠し文字"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         auto* l = lineEdit(o);
         if (!l) return false;
         out = l->echoMode() == QLineEdit::Password ? Text(u"*") : Text();
         return true;
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         auto* l = lineEdit(o);
         if (!l) return false;
         l->setEchoMode(r.Value.empty() ? QLineEdit::Normal : QLineEdit::Password);
         return true;
       }},
      {{u"選択"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         out = selectionOf(o).text;
         return true;
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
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
         select(o, whole(r.Number), 0);
         return true;
       }},
      {{u"選択長さ"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         out = intText(selectionOf(o).length);
         return true;
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         select(o, selectionOf(o).start, whole(r.Number));
         return true;
       }},
      {{u"制限文字数"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         auto* l = lineEdit(o);
         out = intText(l && l->maxLength() != 32767 ? l->maxLength() : 0);
         return l != nullptr;
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         auto* l = lineEdit(o);
         if (l) l->setMaxLength(r.Number > 0 ? whole(r.Number) : 32767);
         return l != nullptr;
       }},
      {{u"ＩＭＥの状態"}, getInputMethod, setInputMethod},
      {{u"折り返し"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         auto* t = textArea(o);
         if (!t) return false;
         out = flag(t->lineWrapMode() != QPlainTextEdit::NoWrap);
         return true;
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         // The wrapping form has a vertical scroll bar only; the text, font and colours stay.
         auto* t = textArea(o);
         if (!t) return false;
         const bool wrap = whole(r.Number) == 1;
         t->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
         t->setHorizontalScrollBarPolicy(wrap ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAlwaysOn);
         t->moveCursor(QTextCursor::Start);
         return true;
       }},
      {{u"行数"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         const Text before = textBefore(o);
         out = intText(static_cast<int>(std::count(before.begin(), before.end(), u'\n')) + 1);
         return true;
       },
       nullptr},
      {{u"桁数"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         const Text before = textBefore(o);
         const size_t lineStart = before.rfind(u'\n');
         out = intText(static_cast<int>(lineStart == Text::npos ? before.size() + 1
                                                                : before.size() - lineStart));
         return true;
       },
       nullptr},
      {{u"入力ロック"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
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

ElementWidget MakeTextBox(ObjectEntry&, QWidget* parent) {
  return {new QLineEdit(parent), {121, 21}};
}

ElementWidget MakeTextArea(ObjectEntry&, QWidget* parent) {
  auto* edit = new QPlainTextEdit(parent);
  edit->setLineWrapMode(QPlainTextEdit::NoWrap);
  edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  return {edit, {161, 81}};
}

}  // namespace orv
