// What the fuzz targets share: a front end that answers every box at once, a private
// folder for the process, and a guard that turns any program start into a finding.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "core/engine.h"
#include "ui/ui.h"

namespace orv::fuzz {

// Answers every box without showing it: questions are answered No, or Cancel where the
// box has one, input boxes and file dialogs are cancelled, and a wait for real time
// ("待て", "待機", a program's end) stops the run, so that no input can keep the
// fuzzer waiting on the clock.
class FuzzUi : public Ui {
 public:
  int messageBox(TextView, TextView, MsgButtons buttons, MsgIcon) override;
  int errorBox(TextView text, TextView, MsgButtons, MsgIcon) override;
  std::optional<Text> inputBox(TextView, TextView, TextView) override { return std::nullopt; }
  FileDialogResult openFileDialog(TextView, TextView) override {
    return {FileDialogResult::Cancelled, {}};
  }
  void waitForEvents(int) override;

  Orv* engine = nullptr;  // the engine a wait stops
  bool tooDeep = false;   // an error box reported nesting too deep
};

// Makes a private folder for this process and points HOME, XDG_CONFIG_HOME and TMPDIR
// into it, so that nothing touches the real user's settings; the folder becomes the
// current folder. Returns its path. Called once, from LLVMFuzzerInitialize.
std::string EnterPrivateFolder();

// Removes everything inside `folder` but the folder itself.
void EmptyFolder(const std::string& folder);

// A FuzzUi and an engine with the built-in library opened, as the host makes them.
struct OpenedEngine {
  FuzzUi ui;
  std::unique_ptr<Orv> engine;
  OpenedEngine();
};

}  // namespace orv::fuzz
