// The dialog object ("選択ウィンドウ"): the settings the common dialogs start from and the
// answers they leave, kept for the whole process, and its properties.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "ui/object_layer.h"
#include "util/text.h"

namespace orv {

class Orv;

struct DialogSettings {
  Text fileName;     // the file (or the array text of several files) or the folder chosen
  Text filter;       // pairs of description and pattern separated by "|"
  Text dialogTitle;  // the title of the file dialogs
  int64_t flags = 0;
  bool cancel = false;  // the last dialog was cancelled
  // The colour of the colour and font dialogs; none after a cancelled colour dialog, so
  // that a cancel is told apart from black.
  std::optional<int64_t> colour = 0;
  Text fontName;
  int fontSize = 0;  // points
  bool bold = false, italic = false, underline = false, strikethrough = false;
  std::array<int64_t, 16> customColours;
  std::array<int, 4> margins{10, 10, 10, 10};  // left, top, right, bottom in millimetres

  DialogSettings() { customColours.fill(0xFFFFFF); }
};

// The flag names of one of the three dialog flag tables, combined: every part between "+"
// stands for its number (a name of the table, or any expression), and the parts are
// joined bit by bit, so a flag named twice counts once.
int64_t CombinedFlags(Orv& engine, int table, TextView raw);

PropStatus GetDialogProperty(const DialogSettings& settings, const PropRecord& record, Text& out);
PropStatus SetDialogProperty(Orv& engine, DialogSettings& settings, const PropRecord& record);

}  // namespace orv
