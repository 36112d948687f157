// Shared argument helpers, so that every handler reads its arguments and reports a
// missing or bad one the same way.
#pragma once

#include <optional>

#include "util/text.h"

namespace orv {

class Orv;
struct StatementRecord;

// A function's argument text cut at its top-level commas ("、", "，" and ","), each piece
// evaluated. An empty argument text gives no pieces.
TextList EvaluatedArguments(Orv& engine, const Text& args);
// The same pieces, not evaluated.
TextList RawArguments(const Text& args);

// Piece `i` (0-based) of a list, "" when missing.
Text ArgText(const TextList& args, size_t i);
// Piece `i` as a number (ToNumber), 0 when missing.
double ArgNumber(const TextList& args, size_t i);
// Piece `i` as a 32-bit whole number (rounded half to even). A value too large for it
// raises the overflow that the function dispatcher reports as error 90; nullopt then.
std::optional<long> ArgWhole(Orv& engine, const TextList& args, size_t i, long missing = 0);
// Piece `i` as a 16-bit whole number, with the same overflow rule.
std::optional<int> ArgShort(Orv& engine, const TextList& args, size_t i, int missing = 0);

// For functions: reports error 34 (an argument is missing) when `args` has fewer than
// `count` pieces; false then.
bool RequireArguments(Orv& engine, const TextList& args, size_t count);

// For commands: reports error 35 (particle or argument missing); always false, so a
// handler can write `return MissingArgument(engine);`.
bool MissingArgument(Orv& engine);

}  // namespace orv
