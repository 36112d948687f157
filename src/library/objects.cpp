// Object commands: creation, use, removal, property changes, focus and z-order, closing,
// "について", and the values that window events leave for the script.
#include "library/objects.h"

#include <cmath>
#include <cstdint>

#include "core/binding.h"
#include "core/engine.h"
#include "core/errors.h"
#include "core/evaluate.h"
#include "core/object_access.h"
#include "core/variables.h"
#include "library/arguments.h"
#include "library/families.h"
#include "library/tables.h"
#include "ui/dialogs.h"
#include "ui/drawing.h"
#include "util/brackets.h"
#include "util/japanese.h"
#include "util/message_tables.h"
#include "util/numbers.h"
#include "util/serialize.h"

namespace orv {

bool StartsWithWindowKind(TextView text) {
  const Text key = foldKey(trim(text));
  for (const char16_t* word : kWindowKindWords)
    if (startsWith(key, foldKey(word))) return true;
  return false;
}

namespace {

ObjectLayer& objects(Orv& engine) {
  return engine.ui.objects();
}

// A name given with "として": a quoted text is evaluated, a bare word is the name itself.
Text nameArgument(Orv& engine, TextView raw) {
  const Text name = trim(raw);
  if (startsWith(name, u"「")) return Evaluate(engine, name);
  return name;
}

// Creation reports its own failures; a layer that cannot make objects at all says why.
ObjectId createReporting(Orv& engine, TextView kind, TextView name, bool show) {
  ObjectId made = objects(engine).create(kind, name, show);
  if (made == kNoObject) {
    Text why = objects(engine).unavailableReason();
    if (!why.empty()) ReportError(engine, ErrorCode::UnknownCause, MsgIcon::Information, why, kind);
  }
  return made;
}

void CommandUse(StatementRecord& record, ProgramState& state) {
  Orv& engine = *state.engine;
  const Text kind = trim(record.object);
  const Text name = nameArgument(engine, BindExtra(record, {u"として"})[0]);
  if (objects(engine).resolve(kind, true) != kNoObject) return;
  createReporting(engine, kind, name, false);
}

void CommandRemove(StatementRecord& record, ProgramState& state) {
  Orv& engine = *state.engine;
  const Text argument = trim(record.object);
  Text objectName = argument, itemText;
  // A name that begins with そ or こ is the pronoun whatever follows ("そのボタン"): its
  // own "の" is no item's.
  const bool pronoun = !argument.empty() && (argument[0] == u'そ' || argument[0] == u'こ');
  const size_t pronounEnd = pronoun && argument.size() > 1 && argument[1] == u'の' ? 2 : 1;
  if (size_t no = FindOutside(argument, u"の", pronounEnd)) {
    objectName = trim(TextView(argument).substr(0, no - 1));
    itemText = trim(TextView(argument).substr(no));
  }
  if (objectName == u"タスクトレイ") {
    if (TrayIcon* tray = TrayOrReport(engine, objectName)) tray->remove();
    return;
  }
  const ObjectId object = ResolveObject(engine, objectName, false);
  if (object == kNoObject) return;
  int item = -1;
  if (!itemText.empty()) item = toInt16(ToNumber(Evaluate(engine, itemText))).value_or(0);
  objects(engine).remove(object, item);
}

// "追加": the window's icon to the notification area, or an item or a whole list ("…の一覧")
// to an object, or to a place inside it written after "の" (a node's path, a column). An
// object that does not exist ends the command without a word.
void CommandAddItems(StatementRecord& record, ProgramState& state) {
  Orv& engine = *state.engine;
  const Text target = trim(record.target);
  if (target == u"タスクトレイ") {
    if (TrayIcon* tray = TrayOrReport(engine, record.target)) tray->add();
    return;
  }
  const TextList extra = BindExtra(record, {u"で", u"として"});
  ObjectLayer& layer = objects(engine);
  AddRequest request;
  // The part before "の" names the object unless it is a window; the rest is a path in it.
  ObjectId object = kNoObject;
  if (size_t of = FindOutside(target, u"の", 1); of != 0) {
    const ObjectId before = layer.resolve(trim(TextView(target).substr(0, of - 1)), true);
    if (before != kNoObject && !layer.isWindow(before)) {
      object = before;
      request.path = Evaluate(engine, trim(TextView(target).substr(of)));
    }
  }
  if (object == kNoObject) object = layer.resolve(target, true);
  // An object that does not exist ends the command silently.
  if (object == kNoObject || !layer.alive(object)) return;
  request.picture = trim(extra[0]).empty() ? Text() : Evaluate(engine, extra[0]);
  request.kind = trim(extra[1]);
  const Text item = trim(record.object);
  if (endsWith(item, u"の一覧")) {
    request.wholeList = true;
    request.text = Evaluate(engine, item.substr(0, item.size() - 3));
  } else {
    request.text = Evaluate(engine, item);
  }
  if (!layer.add(object, request)) {
    ReportError(engine, ErrorCode::MissingObject, MsgIcon::Error, target);
    return;
  }
  engine.deliverEvents();
}

// "挿入": the text replaces the selection of a text box or an editable combo box.
void CommandInsertText(StatementRecord& record, ProgramState& state) {
  Orv& engine = *state.engine;
  const Text target = trim(record.target);
  const ObjectId object = ResolveObject(engine, target, false);
  if (object == kNoObject) return;
  if (!objects(engine).insertText(object, Evaluate(engine, record.object))) {
    ReportError(engine, ErrorCode::MissingObject, MsgIcon::Error, target);
    return;
  }
  engine.deliverEvents();
}

// "入力" as a command: keys for the focused element of the active window, or of the
// program's window with the given title. Other programs' windows cannot be reached.
void CommandSendKeys(StatementRecord& record, ProgramState& state) {
  Orv& engine = *state.engine;
  const Text keys = Evaluate(engine, record.object);
  Text window;
  if (!trim(record.target).empty()) {
    window = Evaluate(engine, record.target);
    engine.deliverEvents();
    if (IsNumber(window)) {
      // A task number names another program.
      ReportError(engine, ErrorCode::UnknownCause, MsgIcon::Information,
                  ErrorDetailText(ErrorDetail::KeysToOtherPrograms, window), window);
      return;
    }
  }
  ObjectLayer& layer = objects(engine);
  layer.sendKeys(keys, window);
  const Text why = layer.unavailableReason();
  if (!why.empty()) {
    ReportError(engine, ErrorCode::UnknownCause, MsgIcon::Information, why, record.verb);
    return;
  }
  engine.deliverEvents();
}

// "検索": the last equal cell of an array variable, or the first item of a list box, a combo
// box or a list view that begins with the text, or the find dialog on a text box, or the
// text in a browser's page.
void CommandFind(StatementRecord& record, ProgramState& state) {
  Orv& engine = *state.engine;
  const Text from = trim(BindExtra(record, {u"から"})[0]);
  if (!from.empty()) {
    bool found = false;
    const Text value = GetVariable(engine, from, {}, &found);
    if (found && value.find(u',') != Text::npos) {
      const Text sought = Evaluate(engine, record.object);
      const TextList cells = SplitArrayText(value);
      for (size_t i = cells.size(); i > 0; --i)
        if (cells[i - 1] == sought) {
          engine.TheAnswer = intText(static_cast<int>(i));
          return;
        }
      return;
    }
  }
  const Text name = from.empty() ? trim(record.object) : from;
  const ObjectId object = ResolveObject(engine, name, false);
  if (object == kNoObject) return;
  const Text sought = from.empty() ? Text() : Evaluate(engine, record.object);
  ObjectLayer& layer = objects(engine);
  if (layer.selectItemStartingWith(object, sought)) return;
  if (layer.isTextBox(object)) {
    if (CommonDialogs* dialogs = layer.dialogs()) dialogs->find(object, sought, {}, false);
    return;
  }
  // A browser looks for the text in its page: 1 when found, else 0.
  if (Text found; layer.browse(object, BrowserAction::Search, sought, &found)) {
    if (!found.empty()) engine.TheAnswer = found;
    return;
  }
  ReportError(engine, ErrorCode::MissingObject, MsgIcon::Error, name);
}

// "報告": a line for the editor that runs the program; nothing without one.
void CommandReport(StatementRecord& record, ProgramState& state) {
  Orv& engine = *state.engine;
  if (engine.runMode != kDebugHost) return;
  const Text text = record.object.empty() ? record.target : record.object;
  engine.raiseNotifyHost(Evaluate(engine, text), u"報告");
}

void CommandChange(StatementRecord& record, ProgramState& state) {
  SetProperty(*state.engine, trim(record.object), record.target);
}

void CommandClose(StatementRecord& record, ProgramState& state) {
  Orv& engine = *state.engine;
  ObjectId window = kNoObject;
  if (!trim(record.object).empty()) {
    window = ResolveObject(engine, record.object, false);
    if (window == kNoObject) return;
  }
  objects(engine).closeWindow(window);
  engine.deliverEvents();
}

void CommandKeepOpen(StatementRecord&, ProgramState& state) {
  objects(*state.engine).keepOpen();
}

// The object commands that name their object with に (焦点) or を (the others).
void act(Orv& engine, TextView name, bool quiet, ObjectAction action) {
  const ObjectId object = ResolveObject(engine, name, quiet);
  if (object != kNoObject) objects(engine).act(object, action);
}

void CommandFocus(StatementRecord& record, ProgramState& state) {
  act(*state.engine, record.target.empty() ? record.object : record.target, false,
      ObjectAction::Focus);
}
void CommandToFront(StatementRecord& record, ProgramState& state) {
  act(*state.engine, record.object, true, ObjectAction::ToFront);
}
void CommandToBack(StatementRecord& record, ProgramState& state) {
  act(*state.engine, record.object, true, ObjectAction::ToBack);
}
void CommandRepaint(StatementRecord& record, ProgramState& state) {
  act(*state.engine, record.object, true, ObjectAction::Repaint);
}
void CommandStartMove(StatementRecord& record, ProgramState& state) {
  act(*state.engine, record.object, true, ObjectAction::StartMove);
}

// ウィンドウ1を常に手前 / ウィンドウ1を常に手前にしない.
void CommandStayOnTop(StatementRecord& record, ProgramState& state) {
  const Text target = trim(record.target);
  if (target == u"常")
    act(*state.engine, record.object, false, ObjectAction::StayOnTop);
  else if (target == u"常に手前")
    act(*state.engine, record.object, false, ObjectAction::EndStayOnTop);
}

// テキスト1を元に戻: undo the last edit; ブラウザ1を戻: the browser goes back one page.
void CommandUndo(StatementRecord& record, ProgramState& state) {
  Orv& engine = *state.engine;
  if (trim(record.target) != u"元") {
    const ObjectId object = ResolveObject(engine, record.object, false);
    if (object != kNoObject) objects(engine).browse(object, BrowserAction::Back, {}, nullptr);
    return;
  }
  act(engine, record.object, false, ObjectAction::Undo);
}

void CommandAbout(StatementRecord& record, ProgramState& state) {
  Orv& engine = *state.engine;
  const Text name = record.target.empty() ? record.object : record.target;
  engine.savedThis = engine.currentObject;
  engine.currentObject = ResolveObject(engine, name, false);
}

void CommandAboutEnd(StatementRecord&, ProgramState& state) {
  Orv& engine = *state.engine;
  if (engine.currentObject == kNoObject) {
    ReportMessage(engine, ErrorText::AboutNotUsed, MsgIcon::Information);
    return;
  }
  engine.currentObject = engine.savedThis;
}

void FunctionLastButton(Orv& engine, Text& result, const Text&) {
  result = objects(engine).lastButton();
}
void FunctionLastKey(Orv& engine, Text& result, const Text&) {
  result = objects(engine).lastKey();
}

// "キー状態": a one-character key is its character code, CR LF the Enter key, anything
// else a key code number; the modifier words must be held too.
void FunctionKeyState(Orv& engine, Text& result, const Text& args) {
  const TextList a = EvaluatedArguments(engine, args);
  const Text key = ArgText(a, 0);
  int code = 0;
  if (key == Text(kCrLf))
    code = 13;
  else if (key.size() == 1)
    code = static_cast<int>(toHalfWidth(asciiUpper(key))[0]);
  else
    code = static_cast<int>(ToNumber(key));
  bool held = objects(engine).keyDown(code);
  for (const Text& word : split(ArgText(a, 1), u" ")) {
    if (word == u"コントロール") held = held && objects(engine).keyDown(17);
    if (word == u"シフト") held = held && objects(engine).keyDown(16);
    if (word == u"オルト") held = held && objects(engine).keyDown(18);
  }
  result = held ? u"1" : u"0";
}

// "質問": message, kind (the message-box kind names are constants in it), title.
void FunctionAsk(Orv& engine, Text& result, const Text& args) {
  const TextList raw = RawArguments(args);
  Text title = ArgText(raw, 2).empty() ? Text() : Evaluate(engine, ArgText(raw, 2));
  if (title.empty()) title = engine.title;
  const Text message = Evaluate(engine, ArgText(raw, 0));
  int style = 0;
  if (!ArgText(raw, 1).empty())
    style =
        static_cast<int>(ToNumber(EvaluateWithTable(engine, kMessageBoxKinds, ArgText(raw, 1))));
  result = intText(engine.ui.messageBox(message, title, static_cast<MsgButtons>(style & 0x7),
                                        static_cast<MsgIcon>(style & 0x70)));
}

// "入力" as a function: prompt, default text, title; empty when cancelled.
void FunctionInput(Orv& engine, Text& result, const Text& args) {
  const TextList a = EvaluatedArguments(engine, args);
  Text title = ArgText(a, 2);
  if (title.empty()) title = engine.title;
  result = engine.ui.inputBox(ArgText(a, 0), title, ArgText(a, 1)).value_or(Text());
}

// The script window: the current window, which names made current.
ObjectId scriptWindow(Orv& engine) {
  return objects(engine).resolve(u"アクティブウィンドウ", true);
}

void setOnScriptWindow(Orv& engine, TextView property, TextView raw) {
  const ObjectId window = scriptWindow(engine);
  if (window == kNoObject) {
    const Text why = objects(engine).unavailableReason();
    ReportError(engine, ErrorCode::UnknownCause, MsgIcon::Information, why, property);
    return;
  }
  SetObjectProperty(engine, window, {}, property, raw);
}

// "クリア": the drawing surface (no argument), the random generator ("乱数", seeded with
// the で value so the numbers that follow repeat), the elements the script made on the
// script window ("オブジェクト"), the last error ("エラー"), or an object by its kind: a
// window or picture box loses its drawing, a list its items.
void CommandClear(StatementRecord& record, ProgramState& state) {
  Orv& engine = *state.engine;
  const Text what = trim(record.object);
  if (what == u"乱数") {
    const double seed = std::trunc(ToNumber(Evaluate(engine, BindExtra(record, {u"で"})[0])));
    const double wrapped = std::isfinite(seed) ? std::fmod(seed, 4294967296.0) : 0;
    engine.random.seed(static_cast<uint32_t>(static_cast<int64_t>(wrapped)));
    return;
  }
  if (what == u"エラー") {
    engine.error.message.clear();
    engine.error.number = 0;
    engine.error.fileName.clear();
    engine.error.line = 0;
    return;
  }
  ObjectLayer& layer = objects(engine);
  auto unavailable = [&] {
    ReportError(engine, ErrorCode::UnknownCause, MsgIcon::Information, layer.unavailableReason(),
                record.handler ? TextView(record.handler->Name) : TextView(record.verb));
  };
  if (what.empty()) {
    Drawing* d = layer.drawing();
    if (!d) return unavailable();
    if (d->clear(kNoObject)) d->moveTo(d->centre());
    return;
  }
  if (what == u"オブジェクト") {
    const ObjectId window = scriptWindow(engine);
    if (window == kNoObject) return unavailable();
    layer.act(window, ObjectAction::RemoveElements);
    return;
  }
  const ObjectId object = ResolveObject(engine, what, false);
  if (object == kNoObject) return;
  if (Drawing* d = layer.drawing(); d && d->clear(object)) return;
  if (layer.act(object, ObjectAction::Clear)) return;
  ReportError(engine, ErrorCode::MissingObject, MsgIcon::Error, what);
}

// "マウスカーソル" as a function: the script window's pointer number.
void FunctionMousePointer(Orv& engine, Text& result, const Text&) {
  result = u"0";
  const ObjectId window = scriptWindow(engine);
  if (window != kNoObject) {
    PropRecord record;
    record.Name = u"マウスカーソル";
    objects(engine).get(window, record, result);
  }
}

}  // namespace

void PropertyBackground(Orv& engine, StatementRecord& record) {
  setOnScriptWindow(engine, u"背景", record.object);
  engine.deliverEvents();
}

void PropertyMousePointer(Orv& engine, StatementRecord& record) {
  setOnScriptWindow(engine, u"マウスカーソル", record.object);
}

void CreateObjectCommand(Orv& engine, StatementRecord&, TextView kind, TextView nameRaw) {
  createReporting(engine, trim(kind), nameArgument(engine, nameRaw), true);
}

bool ShowWindowByName(Orv& engine, TextView text, TextView mode, TextView target) {
  ObjectLayer& layer = objects(engine);
  const Text name = trim(text);
  ObjectId window = layer.resolve(name, true);
  if (window != kNoObject && layer.isWindow(window)) {
    window = layer.resolve(name, false);  // a named window becomes the current one
  } else if (StartsWithWindowKind(name) && FindOutside(name, u"の", 1) == 0) {
    window = createReporting(engine, name, {}, false);
    if (window == kNoObject) return true;
  } else {
    return false;
  }
  engine.lastCreated = window;
  const Text how = trim(mode);
  const bool modal = how == u"モーダル" || how == u"ダイアログ";
  if (!layer.showWindow(window, trim(target) == u"常に手前", modal))
    ReportError(engine, ErrorCode::UnknownCause, MsgIcon::Information,
                ErrorDetailText(ErrorDetail::CannotShowWindow));
  return true;
}

void RegisterObjects(Orv& engine) {
  BindCommands(engine, {{u"使う", CommandUse},
                        {u"消せ", CommandRemove},
                        {u"変え", CommandChange},
                        {u"閉じる", CommandClose},
                        {u"閉じない", CommandKeepOpen},
                        {u"焦点", CommandFocus},
                        {u"最前面", CommandToFront},
                        {u"最背面", CommandToBack},
                        {u"再描画", CommandRepaint},
                        {u"移動開始", CommandStartMove},
                        {u"手前", CommandStayOnTop},
                        {u"戻", CommandUndo},
                        {u"ついて", CommandAbout},
                        {u"追加", CommandAddItems},
                        {u"挿入", CommandInsertText},
                        {u"入力", CommandSendKeys},
                        {u"検索", CommandFind},
                        {u"クリア", CommandClear},
                        {u"報告", CommandReport},
                        {u"ついておわり", CommandAboutEnd}});
  BindFunctions(engine, {{u"押したボタン", FunctionLastButton},
                         {u"押したキー", FunctionLastKey},
                         {u"キー状態", FunctionKeyState},
                         {u"マウスカーソル", FunctionMousePointer},
                         {u"質問", FunctionAsk},
                         {u"入力", FunctionInput}});
}

}  // namespace orv
