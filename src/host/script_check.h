// What can be known about a script without running it (orvalis --check, and -w before a
// run): blocks, procedures and brackets left open, stray ends, labels jumped to that do
// not exist, words that name no command, names read that look like a typing slip of a
// variable, and conditions with nothing the engine reads as a comparison. Each finding
// is something the script may well not have meant; none changes what it does.
#pragma once

#include <string>
#include <vector>

#include "util/text.h"

namespace orv {

struct CheckFinding {
  long line = 0;  // 1-based
  Text message;
};

class Orv;
struct StatementRecord;

// Whether a prepared line opens a loop whose body is the following lines: a statement of
// "繰り返" with no statements given in 「」 with を ("繰り返しから抜ける" is a statement of
// "抜ける").
bool OpensLoopBlock(const Orv& engine, const StatementRecord& record);

// Prepares `program` as a run would, on an engine of its own with every library open,
// and returns the findings in line order.
std::vector<CheckFinding> CheckScript(TextView program);

// A finding as one line: "file:line: 警告: message".
std::string FindingLine(const CheckFinding& finding, TextView fileName);

}  // namespace orv
