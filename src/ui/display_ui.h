// The front end with a display: boxes are windows of the window module, and the
// terminal stands in for them only where that module cannot be loaded.
#pragma once

#include "ui/headless_ui.h"

namespace orv {

class DisplayUi : public HeadlessUi {
 public:
  using HeadlessUi::HeadlessUi;

  int messageBox(TextView text, TextView title, MsgButtons buttons, MsgIcon icon) override;
  int errorBox(TextView text, TextView title, MsgButtons buttons, MsgIcon icon) override;
  std::optional<Text> inputBox(TextView prompt, TextView title, TextView defaultText) override;
  FileDialogResult openFileDialog(TextView title, TextView filter) override;
};

}  // namespace orv
