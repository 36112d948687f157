// The interactive mode (orvalis -i): each line runs as it is typed, variables and
// procedures stay for the next line, and values and errors show at once.
#pragma once

#include <cstdio>

namespace orv {

class Orv;

// Reads lines from `in` until its end or "終了"; prompts and values go to `out`, errors to
// the engine's front end. Returns the exit status: 0, or 1 when the last statement
// reported an error.
int RunInteractive(Orv& engine, std::FILE* in, std::FILE* out);

}  // namespace orv
