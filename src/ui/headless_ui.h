// The front end without a display: message boxes print to standard output, error boxes
// to standard error (continuing as if OK were pressed), input boxes read standard input.
#pragma once

#include <cstdio>

#include "ui/ui.h"

namespace orv {

class HeadlessUi : public Ui {
 public:
  HeadlessUi(std::FILE* out = stdout, std::FILE* err = stderr, std::FILE* in = stdin)
      : out_(out), err_(err), in_(in) {}

  int messageBox(TextView text, TextView title, MsgButtons buttons, MsgIcon icon) override;
  int errorBox(TextView text, TextView title, MsgButtons buttons, MsgIcon icon) override;
  std::optional<Text> inputBox(TextView prompt, TextView title, TextView defaultText) override;
  FileDialogResult openFileDialog(TextView title, TextView filter) override;

 private:
  std::FILE* out_;
  std::FILE* err_;
  std::FILE* in_;
};

// Terminal form of a text: UTF-8, with CR LF written as LF.
std::string terminalText(TextView text);

}  // namespace orv
