// Messages to the user: the message form of "表示" and the answer of the last command.
#pragma once

#include "core/statement.h"

namespace orv {

class Orv;

// "表示": a window name shows the window; any other text is shown in a message box.
void CommandShow(StatementRecord& record, ProgramState& state);

// "応答", "それ": the answer left by the last command or user function.
void FunctionAnswer(Orv& engine, Text& result, const Text& args);

}  // namespace orv
