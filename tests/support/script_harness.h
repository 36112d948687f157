// Runs script text on a fresh engine with a FakeUi, for unit tests.
#pragma once

#include <memory>

#include "core/engine.h"
#include "library/libraries.h"
#include "support/fake_ui.h"

namespace orv {

// An engine with the built-in library opened, as the host makes it.
inline std::unique_ptr<Orv> openedEngine(Ui& ui) {
  auto engine = std::make_unique<Orv>(ui);
  OpenLibraries(*engine);
  return engine;
}

struct ScriptHarness {
  FakeUi ui;
  std::unique_ptr<Orv> engine = openedEngine(ui);

  // Runs the program (UTF-8, lines joined with CR LF) and returns what it showed.
  Text run(std::string_view program);
  // The value of an expression in the engine's current state.
  Text eval(std::string_view expression);
  // The error messages shown so far, each one's first line.
  std::vector<Text> errorFirstLines() const;
  // The error numbers shown so far, read from the location lines.
  std::vector<int> errorNumbers() const;
};

// UTF-8 to script text, with LF turned into CR LF.
Text script(std::string_view utf8);

}  // namespace orv
