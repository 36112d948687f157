// The mouse and key sequences of elements and windows, and the names of keys.
#include <QWidget>
#include <Qt>

#include "util/text.h"
#include "window/qt_object_layer.h"

namespace orv {

// Shift gives 1, Control 2 and Alt 4, the bits that KeyName and the key handlers read; Shift with
// Control gives 3, and any other modifier is dropped.
int ModifierBits(Qt::KeyboardModifiers modifiers) {
  return (modifiers & Qt::ShiftModifier ? 1 : 0) | (modifiers & Qt::ControlModifier ? 2 : 0) |
         (modifiers & Qt::AltModifier ? 4 : 0);
}

namespace {

// Qt keys that are not letters or digits, and the key codes of the Japanese keyboard
// that scripts know them by.
struct KeyRow {
  int qtKey;
  int code;
};
// KeyCodeOfQtKey scans this table in order. Each Qt key appears once, but one code may serve
// several keys, as 13 serves both Key_Return and Key_Enter.
constexpr KeyRow kKeys[] = {
    {Qt::Key_Backspace, 8},
    {Qt::Key_Tab, 9},
    {Qt::Key_Return, 13},
    {Qt::Key_Enter, 13},
    {Qt::Key_Shift, 16},
    {Qt::Key_Control, 17},
    {Qt::Key_Alt, 18},
    {Qt::Key_Pause, 19},
    {Qt::Key_CapsLock, 20},
    {Qt::Key_Escape, 27},
    {Qt::Key_Space, 32},
    {Qt::Key_PageUp, 33},
    {Qt::Key_PageDown, 34},
    {Qt::Key_End, 35},
    {Qt::Key_Home, 36},
    {Qt::Key_Left, 37},
    {Qt::Key_Up, 38},
    {Qt::Key_Right, 39},
    {Qt::Key_Down, 40},
    {Qt::Key_Insert, 45},
    {Qt::Key_Delete, 46},
    {Qt::Key_Colon, 186},
    {Qt::Key_Asterisk, 186},
    {Qt::Key_Semicolon, 187},
    {Qt::Key_Plus, 187},
    {Qt::Key_Comma, 188},
    {Qt::Key_Less, 188},
    {Qt::Key_Minus, 189},
    {Qt::Key_Equal, 189},
    {Qt::Key_Period, 190},
    {Qt::Key_Greater, 190},
    {Qt::Key_Slash, 191},
    {Qt::Key_Question, 191},
    {Qt::Key_At, 192},
    {Qt::Key_QuoteLeft, 192},
    {Qt::Key_BracketLeft, 219},
    {Qt::Key_BraceLeft, 219},
    {Qt::Key_Backslash, 220},
    {Qt::Key_Bar, 220},
    {Qt::Key_BracketRight, 221},
    {Qt::Key_BraceRight, 221},
    {Qt::Key_AsciiCircum, 222},
    {Qt::Key_AsciiTilde, 222},
    {Qt::Key_Underscore, 226},
    // Shifted digits of the Japanese keyboard.
    {Qt::Key_Exclam, 49},
    {Qt::Key_QuoteDbl, 50},
    {Qt::Key_NumberSign, 51},
    {Qt::Key_Dollar, 52},
    {Qt::Key_Percent, 53},
    {Qt::Key_Ampersand, 54},
    {Qt::Key_Apostrophe, 55},
    {Qt::Key_ParenLeft, 56},
    {Qt::Key_ParenRight, 57},
};

}  // namespace

// Digits and letters keep their Qt value. F-keys count up from 112, so Key_F3 gives 114. Other
// keys come from kKeys, and a key found nowhere gives 0. A shifted digit such as Key_Exclam gives
// 49, the same code as Key_1, and the text argument is never read.
int KeyCodeOfQtKey(int qtKey, const Text&) {
  if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return qtKey;  // the same codes
  if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return qtKey;
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return 112 + (qtKey - Qt::Key_F1);
  for (const KeyRow& row : kKeys)
    if (row.qtKey == qtKey) return row.code;
  return 0;
}

Text KeyName(int code, int modifiers) {
  Text name;
  // Codes 47 to 90 are named by the character of that code, 186 to 191 by the code minus 144, and
  // 192 to 223 by the code minus 128, so 188 gives the character of code 44; a code with no name
  // is written as its number.
  if (code >= 47 && code <= 90)
    name = Text(1, static_cast<char16_t>(code));
  else if (code >= 186 && code <= 191)
    name = Text(1, static_cast<char16_t>(code - 144));
  else if (code >= 192 && code <= 223)
    name = Text(1, static_cast<char16_t>(code - 128));
  else if (code == 13)
    name = u"エンター";
  else if (code == 8)
    name = u"BackSpace";
  else if (code == 9)
    name = u"Tab";
  else if (code == 226)
    name = u"_";
  else
    name = intText(code);
  // Each modifier goes in front of what is there: コントロール＋オルト＋シフト＋A.
  if ((modifiers & 1) && code != 16) name = u"シフト＋" + name;
  // A modifier key gets no prefix for itself: code 17 with bits 1 and 2 is named シフト＋17.
  if ((modifiers & 4) && code != 18) name = u"オルト＋" + name;
  if ((modifiers & 2) && code != 17) name = u"コントロール＋" + name;
  return name;
}

// A press on a window runs only the window's event and leaves mouse_ as it was. A press on an
// element stores its position first, so the procedure can read it.
void QtObjectLayer::mousePressed(ObjectEntry& target, int button, QPoint position) {
  lastButton_ = intText(button);
  const ObjectId id = target.id;
  if (target.kind == Kind::Window) {
    runWindowEvent(target, u"でマウスのボタンを下げる");
    return;
  }
  mouse_ = {position.x(), position.y()};
  if (ObjectEntry* e = entry(id)) runElementEvent(*e, u"でマウスのボタンを下げる");
}

void QtObjectLayer::mouseMoved(ObjectEntry& target, QPoint position) {
  mouse_ = {position.x(), position.y()};
  if (target.kind == Kind::Window) {
    runWindowEvent(target, u"でマウスが動く");
    return;
  }
  // One mouse-move procedure at a time per window, whichever element it belongs to.
  ObjectEntry* window = entry(target.window);
  if (!window || window->windowData->mouseBusy) return;
  const ObjectId windowId = window->id;
  // While one move procedure runs, moves on any element of the same window are dropped, not
  // queued. The window is found again afterwards, since the procedure may have removed it.
  window->windowData->mouseBusy = true;
  runElementEvent(target, u"でマウスが動く");
  if (ObjectEntry* w = entry(windowId)) w->windowData->mouseBusy = false;
}

void QtObjectLayer::mouseReleased(ObjectEntry& target, int button, QPoint position) {
  lastButton_ = intText(button);
  const ObjectId id = target.id;
  const bool window = target.kind == Kind::Window;
  if (!window) mouse_ = {position.x(), position.y()};
  // Each event looks the target up again, so once a procedure removes it the later events are
  // skipped. Button 2 runs the right click and 1 the left click, and the button-up event then runs
  // for every button.
  auto run = [&](const char16_t* what) {
    ObjectEntry* e = entry(id);
    if (!e) return;
    if (window)
      runWindowEvent(*e, what);
    else
      runElementEvent(*e, what);
  };
  if (button == 2) run(u"を右クリック");
  if (button == 1) run(u"を左クリック");
  run(u"でマウスのボタンを上げる");
}

void QtObjectLayer::keyPressed(ObjectEntry& target, int code, int modifiers, bool ownKeys) {
  keysDown_.insert(code);
  const Text key = KeyName(code, modifiers);
  lastKey_ = key;
  ObjectId windowId = target.window;
  // An element that takes its own keys gets the key first. An unmodified key stops there; only a
  // key with a modifier reaches the window.
  if (target.kind != Kind::Window && ownKeys) {
    runElementEvent(target, u"でキーボードを押す");
    if (modifiers == 0) return;
  }
  ObjectEntry* window = entry(windowId);
  if (!window) return;
  lastKey_ = key;
  runWindowEvent(*window, u"でキーボードを押す");
  if (!(window = entry(windowId))) return;
  // Each window event finds the window again. A free procedure named キーボード<key>を押す runs only when
  // the last window event ran nothing.
  runWindowEvent(*window, u"で" + key + u"を押す");
  if (!(window = entry(windowId))) return;
  if (runWindowEvent(*window, u"でキーボード" + key + u"を押す")) return;
  tryProcedure(u"キーボード" + key + u"を押す", windowId);
}

void QtObjectLayer::keyReleased(ObjectEntry& target, int code, int modifiers, bool ownKeys) {
  keysDown_.erase(code);
  const Text key = KeyName(code, modifiers);
  lastKey_ = key;
  ObjectId windowId = target.window;
  if (target.kind != Kind::Window && ownKeys) {
    runElementEvent(target, u"でキーボードを離す");
    if (modifiers == 0) return;
  }
  ObjectEntry* window = entry(windowId);
  if (!window) return;
  lastKey_ = key;
  runWindowEvent(*window, u"でキーボードを離す");
  if (!(window = entry(windowId))) return;
  runWindowEvent(*window, u"で" + key + u"を離す");
  // Unlike a press, a release first tries a free procedure named <key>を離す, and tries キーボード<key>を離す
  // only when that one did not run.
  if (tryProcedure(key + u"を離す", windowId)) return;
  tryProcedure(u"キーボード" + key + u"を離す", windowId);
}

// The key is lastKey_, the last key pressed or released, with its modifier prefixes; the plain
// input event follows only if the element still exists.
void QtObjectLayer::keyTyped(ObjectEntry& target) {
  const ObjectId id = target.id;
  runElementEvent(target, u"に" + lastKey_ + u"を入力");
  if (ObjectEntry* e = entry(id)) runElementEvent(*e, u"に入力");
}

}  // namespace orv
