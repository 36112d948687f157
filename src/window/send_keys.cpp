// "入力" as a command: keys written in the key syntax, sent to the program's own windows
// as Qt key events. "+", "^" and "%" hold Shift, Ctrl and Alt for the next key or for a
// group in parentheses; "~" is Enter; braces name a key ({TAB}, {F5}, {LEFT 3}) or hold a
// character that would otherwise mean something ({+}, {{}).
#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <optional>

#include "core/engine.h"
#include "core/errors.h"
#include "objects/qt_text.h"
#include "util/japanese.h"
#include "util/numbers.h"
#include "window/qt_object_layer.h"

namespace orv {
namespace {

struct KeyStroke {
  int key = 0;
  Qt::KeyboardModifiers modifiers;
  QString text;
};

struct NamedKey {
  const char16_t* name;
  int key;
  const char16_t* text;
};
constexpr NamedKey kNamedKeys[] = {
    {u"ENTER", Qt::Key_Return, u"\r"},
    {u"TAB", Qt::Key_Tab, u"\t"},
    {u"ESC", Qt::Key_Escape, u""},
    {u"ESCAPE", Qt::Key_Escape, u""},
    {u"BACKSPACE", Qt::Key_Backspace, u""},
    {u"BS", Qt::Key_Backspace, u""},
    {u"BKSP", Qt::Key_Backspace, u""},
    {u"DELETE", Qt::Key_Delete, u""},
    {u"DEL", Qt::Key_Delete, u""},
    {u"INSERT", Qt::Key_Insert, u""},
    {u"INS", Qt::Key_Insert, u""},
    {u"HOME", Qt::Key_Home, u""},
    {u"END", Qt::Key_End, u""},
    {u"PGUP", Qt::Key_PageUp, u""},
    {u"PGDN", Qt::Key_PageDown, u""},
    {u"UP", Qt::Key_Up, u""},
    {u"DOWN", Qt::Key_Down, u""},
    {u"LEFT", Qt::Key_Left, u""},
    {u"RIGHT", Qt::Key_Right, u""},
    {u"BREAK", Qt::Key_Pause, u""},
    {u"CAPSLOCK", Qt::Key_CapsLock, u""},
    {u"NUMLOCK", Qt::Key_NumLock, u""},
    {u"SCROLLLOCK", Qt::Key_ScrollLock, u""},
    {u"PRTSC", Qt::Key_Print, u""},
    {u"HELP", Qt::Key_Help, u""},
};

// One typed character: letters and digits are their keys (a capital letter with Shift),
// anything else is a character without a key of its own.
KeyStroke characterStroke(char16_t c, Qt::KeyboardModifiers held) {
  KeyStroke s;
  s.modifiers = held;
  s.text = QString(QChar(c));
  if (c >= u'a' && c <= u'z') {
    s.key = Qt::Key_A + (c - u'a');
    if (held & Qt::ShiftModifier) s.text = s.text.toUpper();
  } else if (c >= u'A' && c <= u'Z') {
    s.key = Qt::Key_A + (c - u'A');
    s.modifiers |= Qt::ShiftModifier;
  } else if (c < 128) {
    s.key = c == u' ' ? static_cast<int>(Qt::Key_Space)
                      : static_cast<int>(c);  // Qt's keys of ASCII characters are their codes
  }
  if (held & (Qt::ControlModifier | Qt::AltModifier)) s.text.clear();
  return s;
}

// The key inside braces: a named key, F1 to F16, or one character; with a repeat count.
bool bracedStrokes(const Text& inside, Qt::KeyboardModifiers held, std::vector<KeyStroke>& out) {
  Text name = inside;
  int repeat = 1;
  if (size_t blank = inside.rfind(u' '); blank != Text::npos && blank > 0) {
    const Text count = inside.substr(blank + 1);
    if (!IsNumber(count)) return false;
    repeat = static_cast<int>(ToNumber(count));
    name = inside.substr(0, blank);
  }
  KeyStroke s;
  s.modifiers = held;
  const Text upper = asciiUpper(name);
  bool known = false;
  for (const NamedKey& k : kNamedKeys)
    if (upper == k.name) {
      s.key = k.key;
      s.text = QString::fromUtf16(k.text);
      known = true;
    }
  if (!known && upper.size() >= 2 && upper[0] == u'F' && IsNumber(upper.substr(1))) {
    const int n = static_cast<int>(ToNumber(upper.substr(1)));
    if (n < 1 || n > 16) return false;
    s.key = Qt::Key_F1 + n - 1;
    known = true;
  }
  if (!known && name.size() == 1) {
    s = characterStroke(name[0], held);
    known = true;
  }
  if (!known) return false;
  for (int i = 0; i < repeat; ++i) out.push_back(s);
  return true;
}

// The strokes of a key text; nullopt with the offending part in `bad`.
std::optional<std::vector<KeyStroke>> parseKeys(TextView keys, Text& bad) {
  std::vector<KeyStroke> out;
  Qt::KeyboardModifiers pending;  // for the next key or group
  std::vector<Qt::KeyboardModifiers> groups;
  auto held = [&] {
    Qt::KeyboardModifiers all = pending;
    for (auto g : groups) all |= g;
    return all;
  };
  for (size_t i = 0; i < keys.size(); ++i) {
    const char16_t c = keys[i];
    if (c == u'+' || c == u'^' || c == u'%') {
      pending |= c == u'+' ? Qt::ShiftModifier : c == u'^' ? Qt::ControlModifier : Qt::AltModifier;
      continue;
    }
    if (c == u'(') {
      groups.push_back(pending);
      pending = {};
      continue;
    }
    if (c == u')' && !groups.empty()) {
      groups.pop_back();
      continue;
    }
    if (c == u'{') {
      // "{}}" holds a closing brace.
      size_t close = keys.find(u'}', i + 2);
      if (close == TextView::npos) close = keys.find(u'}', i + 1);
      if (close == TextView::npos) {
        bad = Text(keys.substr(i));
        return std::nullopt;
      }
      const Text inside = Text(keys.substr(i + 1, close - i - 1));
      if (!bracedStrokes(inside, held(), out)) {
        bad = inside;
        return std::nullopt;
      }
      i = close;
    } else if (c == u'~') {
      out.push_back({Qt::Key_Return, held(), QStringLiteral("\r")});
    } else {
      out.push_back(characterStroke(c, held()));
    }
    pending = {};
  }
  return out;
}

}  // namespace

void QtObjectLayer::sendKeys(TextView keys, TextView windowTitle) {
  Text bad;
  const auto strokes = parseKeys(keys, bad);
  if (!strokes) {
    ReportError(*engine_, ErrorCode::UnknownCause, MsgIcon::Information,
                ErrorDetailText(ErrorDetail::UnknownKeyName, bad), bad);
    return;
  }
  ObjectId window = kNoObject;
  if (!windowTitle.empty()) {
    for (ObjectId w : windows()) {
      const ObjectEntry* e = entry(w);
      if (e->widget && scriptText(e->widget->windowTitle()) == windowTitle) window = w;
    }
    if (!window) {
      // Only the program's own windows can be reached.
      ReportError(*engine_, ErrorCode::UnknownCause, MsgIcon::Information,
                  ErrorDetailText(ErrorDetail::KeysToOtherPrograms, windowTitle), windowTitle);
      return;
    }
    entry(window)->widget->activateWindow();
    currentWindow_ = window;
  } else {
    window = currentWindow_;
    if (QWidget* active = QApplication::activeWindow())
      if (ObjectEntry* e = entryOfWidget(active); e && e->kind == Kind::Window) window = e->id;
  }
  for (const KeyStroke& s : *strokes) {
    ObjectEntry* w = entry(window);
    if (!w || !w->widget) return;
    QWidget* target = w->widget->focusWidget() ? w->widget->focusWidget() : w->widget.data();
    QPointer<QWidget> guard(target);
    QKeyEvent press(QEvent::KeyPress, s.key, s.modifiers, s.text);
    QApplication::sendEvent(target, &press);
    if (!guard) continue;
    QKeyEvent release(QEvent::KeyRelease, s.key, s.modifiers, s.text);
    QApplication::sendEvent(target, &release);
  }
}

}  // namespace orv
