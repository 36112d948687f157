// Script errors in the form editors and build tools read: "file:line: エラー番号N: message",
// one line on standard error. Wraps a front end: without a display the line takes the
// place of the box; with one the box is shown too.
#pragma once

#include <cstdio>
#include <string>

#include "core/engine.h"
#include "ui/headless_ui.h"

namespace orv {

// One error as a line of that form. `fallbackFile` names the script when the error
// carries no file name of its own (errors found while preparing, a script from -e).
std::string GnuErrorLine(const ErrorRecord& error, TextView fallbackFile);

template <class Front>
class GnuErrorFormat : public Front {
 public:
  using Front::Front;
  void attach(const Orv* engine, Text fallbackFile) {
    engine_ = engine;
    fallbackFile_ = std::move(fallbackFile);
  }
  int errorBox(TextView text, TextView title, MsgButtons buttons, MsgIcon icon) override {
    if (!engine_) return Front::errorBox(text, title, buttons, icon);
    const std::string line = GnuErrorLine(engine_->error, fallbackFile_) + "\n";
    std::fflush(stdout);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    if (!showsBoxes_) return kOk;
    return Front::errorBox(text, title, buttons, icon);
  }
  // Whether the front end's own box is shown as well (with a display).
  void showBoxes(bool on) { showsBoxes_ = on; }

 private:
  const Orv* engine_ = nullptr;
  Text fallbackFile_;
  bool showsBoxes_ = false;
};

}  // namespace orv
