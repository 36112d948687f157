// Messages to the user.
#include "library/messages.h"

#include "core/binding.h"
#include "core/engine.h"
#include "core/errors.h"
#include "core/evaluate.h"
#include "core/object_access.h"
#include "library/objects.h"
#include "util/message_tables.h"
#include "util/numbers.h"

namespace orv {

void CommandShow(StatementRecord& record, ProgramState& state) {
  Orv& engine = *state.engine;
  Text text = record.object;
  if (text.empty()) text = BindExtra(record, {u"と"})[0];
  Text kind = BindExtra(record, {u"で"})[0];
  // The tray form is checked first: its text is shown as a balloon, never as a window or a message
  // box.
  if (trim(record.target) == u"タスクトレイ") {
    // A balloon of the notification-area icon: a warning or an error icon when the kind
    // asks for one, else the information icon.
    if (TrayIcon* tray = TrayOrReport(engine, record.target)) {
      int icon = static_cast<int>(MsgIcon::Information);
      if (!kind.empty()) {
        const int style =
            static_cast<int>(ToNumber(EvaluateWithTable(engine, kMessageBoxKinds, kind)));
        if (style == static_cast<int>(MsgIcon::Warning) ||
            style == static_cast<int>(MsgIcon::Error))
          icon = style;
      }
      tray->balloon(Evaluate(engine, text), icon);
    }
    return;
  }
  // When the text names a window, that window is shown and no message box appears.
  if (ShowWindowByName(engine, text, kind, record.target)) return;
  int style = 0;
  if (!kind.empty())
    style = static_cast<int>(ToNumber(EvaluateWithTable(engine, kMessageBoxKinds, kind)));
  // The kind's value packs both choices: the low three bits pick the buttons and the next three
  // bits pick the icon. For example, 0x34 gives buttons 4 and icon 0x30.
  auto buttons = static_cast<MsgButtons>(style & 0x7);
  auto icon = static_cast<MsgIcon>(style & 0x70);
  engine.ui.messageBox(Evaluate(engine, text), engine.title, buttons, icon);
}

void FunctionAnswer(Orv& engine, Text& result, const Text&) {
  // This is empty until some command or user function has left an answer.
  result = engine.TheAnswer.text();
}

}  // namespace orv
