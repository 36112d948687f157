// Source preparation: script text into a line table of classified statements.
#pragma once

#include <optional>

#include "core/statement.h"

namespace orv {

class Orv;
class Dictionary;

// One record per source line (index = line − 1): TABs removed, comments cut, continued
// lines joined at their first line, each line's brackets checked, every line classified.
LineTable PrepareProgram(Orv& engine, TextView program);

// Classifies one trimmed line. `properties` tells system-property assignments apart.
StatementRecord ClassifyStatement(TextView line, const Dictionary* properties);

// Reads and unscrambles a ".orx" file for a running script ("実行", "参照"); reports error
// 201 with the path when it cannot be read, and a damaged one as starting it does.
std::optional<Text> ReadScrambledScript(Orv& engine, TextView path);

}  // namespace orv
