// Boxes on the display, through the window module's dialogs.
#include "ui/display_ui.h"

#include "ui/dialogs.h"

namespace orv {

// Each box first asks windowDialogs(), which gives nullptr when boxes are set to the terminal or
// the layer has no dialogs; only then does the terminal version answer.
int DisplayUi::messageBox(TextView text, TextView title, MsgButtons buttons, MsgIcon icon) {
  if (CommonDialogs* d = windowDialogs()) return d->messageBox(text, title, buttons, icon);
  return HeadlessUi::messageBox(text, title, buttons, icon);
}

// With window dialogs, error boxes become ordinary message boxes, so they are not written to
// standard error.
int DisplayUi::errorBox(TextView text, TextView title, MsgButtons buttons, MsgIcon icon) {
  if (CommonDialogs* d = windowDialogs()) return d->messageBox(text, title, buttons, icon);
  return HeadlessUi::errorBox(text, title, buttons, icon);
}

// The terminal fallback reads one line of standard input, where end of input gives nullopt.
std::optional<Text> DisplayUi::inputBox(TextView prompt, TextView title, TextView defaultText) {
  if (CommonDialogs* d = windowDialogs()) return d->inputBox(prompt, title, defaultText);
  return HeadlessUi::inputBox(prompt, title, defaultText);
}

// Without window dialogs, the terminal answer is always Unavailable.
FileDialogResult DisplayUi::openFileDialog(TextView title, TextView filter) {
  if (CommonDialogs* d = windowDialogs()) return d->openFile(title, filter);
  return HeadlessUi::openFileDialog(title, filter);
}

}  // namespace orv
