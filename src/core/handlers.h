// The three handler shapes, one per dictionary.
#pragma once

#include "util/text.h"

namespace orv {

class Orv;
struct StatementRecord;
struct ProgramState;

// A command: gets the statement record (its bound arguments) and the program state.
using CommandHandler = void (*)(StatementRecord& record, ProgramState& state);
// A function: writes its result; `args` is the argument text built by the binder.
using FunctionHandler = void (*)(Orv& engine, Text& result, const Text& args);
// A system property: gets the record of the assignment; the raw right side is `object`.
using PropertyHandler = void (*)(Orv& engine, StatementRecord& record);

}  // namespace orv
