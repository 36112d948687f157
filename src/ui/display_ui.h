// The front end with a display: boxes are windows of the window module, and the
// terminal stands in for them only where that module cannot be loaded.
#pragma once

#include "ui/headless_ui.h"

namespace orv {

class DisplayUi : public HeadlessUi {
 public:
  using HeadlessUi::HeadlessUi;

  // Driven by a step file (--drive), the script's message, error and input boxes and its
  // file choice talk on the terminal as they do without a display: a step file cannot
  // answer them there, and a run then prints and goes on the same with a display and
  // without.
  void boxesOnTerminal(bool on) { boxesOnTerminal_ = on; }

  int messageBox(TextView text, TextView title, MsgButtons buttons, MsgIcon icon) override;
  int errorBox(TextView text, TextView title, MsgButtons buttons, MsgIcon icon) override;
  std::optional<Text> inputBox(TextView prompt, TextView title, TextView defaultText) override;
  FileDialogResult openFileDialog(TextView title, TextView filter) override;

 private:
  CommonDialogs* windowDialogs() { return boxesOnTerminal_ ? nullptr : objects().dialogs(); }
  bool boxesOnTerminal_ = false;
};

}  // namespace orv
