// The one reporting path of script errors: a number, a message from the message table
// (or a literal one), "%1" filled in, the location appended, and the box whose Cancel
// stops the run; or the script's own error procedure.
#pragma once

#include "ui/ui.h"
#include "util/error_catalogue.h"
#include "util/text.h"

namespace orv {

class Orv;

// The last error and how errors are handled.
struct ErrorRecord {
  enum Mode : int { kShowBox = 0, kCallProcedure = 1, kOkOnly = 2, kInProcedure = 3 };
  Text message;
  int number = 0;
  int mode = kShowBox;
  Text handlerName;
  Text word;
  long line = 0;
  Text fileName;
};

// Line argument meaning "the current line of the current unit".
inline constexpr long kCurrentLine = -1;

// Reports error `code` with its message from the message table. Returns the pressed
// button (0 when no box was shown).
int ReportError(Orv& engine, ErrorCode code, MsgIcon icon, TextView replacement = {},
                TextView word = {}, long line = kCurrentLine);
// Reports a message of the catalogue under the number it goes with.
int ReportMessage(Orv& engine, ErrorText text, MsgIcon icon, TextView replacement = {},
                  TextView word = {}, long line = kCurrentLine);
// Reports a message that comes from outside the program (a debugging host's) under `code`.
int ReportHostMessage(Orv& engine, TextView message, ErrorCode code, MsgIcon icon,
                      TextView replacement = {}, TextView word = {}, long line = kCurrentLine);

// The error box itself: substitutes, appends the location and shows the box (or calls
// the error procedure) according to the error mode.
int ShowErrorBox(Orv& engine, TextView message, MsgIcon icon, TextView replacement, TextView word,
                 long line);

// Memory ran out, or a text would grow beyond the longest a value may be: error 999.
void ReportOutOfMemory(Orv& engine);

// Sets the error mode from the value of the property "エラー".
void SetErrorMode(Orv& engine, TextView value);

}  // namespace orv
