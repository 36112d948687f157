// A front end for tests: records every box and answers boxes from a script of answers.
#pragma once

#include <deque>
#include <optional>
#include <vector>

#include "ui/ui.h"

namespace orv {

class FakeUi : public Ui {
 public:
  struct Box {
    Text text;
    MsgButtons buttons;
    MsgIcon icon;
  };

  // Answers of the next boxes (message and error boxes), in order; OK when none is left.
  std::deque<int> boxAnswers;
  // Answers of the next input boxes; nullopt is Cancel. Cancel when none is left.
  std::deque<std::optional<Text>> inputAnswers;

  std::vector<Box> messages;
  std::vector<Box> errors;
  std::vector<Text> prompts;

  int messageBox(TextView text, TextView, MsgButtons buttons, MsgIcon icon) override {
    messages.push_back({Text(text), buttons, icon});
    return next(buttons);
  }
  int errorBox(TextView text, TextView, MsgButtons buttons, MsgIcon icon) override {
    errors.push_back({Text(text), buttons, icon});
    return next(buttons);
  }
  std::optional<Text> inputBox(TextView prompt, TextView, TextView) override {
    prompts.emplace_back(prompt);
    if (inputAnswers.empty()) return std::nullopt;
    auto a = inputAnswers.front();
    inputAnswers.pop_front();
    return a;
  }
  FileDialogResult openFileDialog(TextView, TextView) override { return {}; }

  // Every message box's text, each followed by "\n" (CR LF written as LF).
  Text output() const;

 private:
  int next(MsgButtons buttons) {
    if (boxAnswers.empty())
      return buttons == MsgButtons::YesNo || buttons == MsgButtons::YesNoCancel ? kYes : kOk;
    int a = boxAnswers.front();
    boxAnswers.pop_front();
    return a;
  }
};

}  // namespace orv
