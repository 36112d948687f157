// Where a script's text comes from on the command line: a file, standard input or the
// text of -e, decoded as script files are, with a "#!" first line blanked so that a
// script can be made executable.
#pragma once

#include <string>
#include <string_view>

#include "util/text.h"

namespace orv {

struct ScriptSource {
  Text program;
  bool readAsCp932 = false;  // the bytes were not UTF-8: a script written on Windows
};

// Decodes a script's bytes: UTF-8 (with or without its byte-order mark) or CP932, lone LF
// made CR LF, a first line that starts with "#!" left empty (its line still counts, so
// every later line keeps its number).
ScriptSource ScriptFromBytes(std::string_view bytes);

// Reads the script file `fileName` (one pair of enclosing double quotes removed, looked up
// ignoring letter case as scripts' paths are). False with `problem` set when it cannot be
// read; `fileName` is then the name as it was looked for.
bool ReadScriptFile(Text& fileName, ScriptSource& source, std::string& problem);

// Reads all of standard input.
ScriptSource ReadScriptFromStandardInput();

}  // namespace orv
