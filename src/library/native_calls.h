// Calls of routines in shared libraries that a script names: the library found from the
// name the script writes (Windows names such as "x.dll" included), the routine looked up,
// script variables handed over as native arguments and copied back after the call.
// Loading the library a script names is the whole point of these calls; nothing else
// loads code a script did not name.
#pragma once

#include <string>
#include <vector>

#include "util/text.h"

namespace orv {

class Orv;

// The files tried, in order, for the library a script calls `name`: "x.dll" stands for
// "libx.so" and "x.so"; a name without a folder is looked for in `scriptFolder` first
// and then, as a bare name, on the system's library search path; a name with a folder
// is looked for in that folder only (relative to `scriptFolder`).
std::vector<std::string> LibraryCandidates(TextView name, const std::string& scriptFolder);

// The folder of the running script, where its libraries are looked for first.
std::string ScriptFolder(const Orv& engine);

// Calls a routine: `specification` is the library's name, "の" and the routine's name
// (「x.dllのf」); `argumentList` names the script variables handed over, separated by
// commas. The first character of each name tells how its variable is passed: "*" a
// pointer to a 32-bit whole number, "@" a pointer to the structure its dictionary
// describes, "#" a pointer to its bytes; any other variable passes a number as a 32-bit
// whole number and a text as a pointer to its CP932 bytes. Variables take back what the
// routine left (last to first) and the routine's 32-bit result becomes TheAnswer.
// A call is a system operation (restriction category 2), and does nothing while the
// restriction switch is on.
void CallNativeRoutine(Orv& engine, TextView specification, TextView argumentList);

}  // namespace orv
