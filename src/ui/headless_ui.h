// The front end without a display: message boxes print to standard output, error boxes
// to standard error (continuing as if OK were pressed), input boxes read standard input.
// Question boxes (yes/no, OK/Cancel and the others with a choice) print their question
// and its choices and read the answer from standard input; at the end of input, or after
// a few answers that name no button, the box answers No, or Cancel where it has one.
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

  // A fixed screen, none of our windows yet, the fonts fontconfig knows and a clipboard
  // of this process alone.
  Size screenSize() const override { return {800, 600}; }
  TextList fontNames() const override;
  Text clipboardText() const override { return clipboard_; }
  bool setClipboardText(TextView text) override {
    clipboard_ = Text(text);
    return true;
  }

 private:
  std::FILE* out_;
  std::FILE* err_;
  std::FILE* in_;
  Text clipboard_;
};

// Terminal form of a text: UTF-8, with CR LF written as LF.
std::string terminalText(TextView text);

}  // namespace orv
