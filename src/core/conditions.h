// Conditions and branching: "もし" in its one-line and block forms, the condition
// language, the block-depth table built at load time, and "分岐".
#pragma once

#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "core/statement.h"
#include "util/error_catalogue.h"

namespace orv {

class Orv;
struct ValuePlan;

// Comparison modes.
enum ConditionMode : int {
  kEqual = 0,
  kNotEqual = 1,
  kGreater = 2,
  kLess = 3,
  kGreaterEqual = 4,
  kLessEqual = 5,
  kRange = 6,
  kEither = 7,
  kExists = 10,
  kUpper = 11,
  kLower = 12,
  kHiragana = 13,
  kKatakana = 14,
  kHalfWidth = 15,
  kFullWidth = 16,
  kDigits = 17,
  kNotNumber = 18,
  kPattern = 19,
  kObjectExists = 20,
  kIsFile = 101,
  kIsFolder = 102,
};

// What a condition text says, found once per text and mode.
struct ConditionPlan {
  bool valid = false;  // a split point was found
  int mode = kEqual;
  Text left;   // the left side, evaluated at run time
  Text right;  // the right side as written (trimmed)
  bool typeTest = false;
  bool pattern = false;
  Text patternText;         // inside the quotes
  Text rangeFrom, rangeTo;  // modes 6 and 7: the two values as written
  std::shared_ptr<const ValuePlan> leftPlan, rightPlan, fromPlan, toPlan;
  // The two sides are compared by value (=, ≠, <, >, ≦, ≧).
  bool comparesValues = false;
};

// What a "もし" statement says, found once per text.
struct IfPlan {
  Text source;    // the statement's object, as the plan was read from it
  std::optional<ErrorCode> error;  // set when the statement cannot be read
  Text condition;
  int mode = kEqual;
  bool any = false;
  bool negated = false;
  Text thenPart, elsePart;
  // The condition's bracketed groups ("［a］かつ［b］"), or the whole condition when it
  // has none.
  std::vector<std::shared_ptr<const ConditionPlan>> groups;
  bool grouped = false;
};

// The plans of one engine (they hold its value plans).
struct ConditionCaches {
  // keyed by text and mode
  std::unordered_map<Text, std::shared_ptr<const ConditionPlan>> conditions;
  std::unordered_map<Text, std::shared_ptr<const IfPlan>> ifs;
};

// Evaluates a condition read beforehand.
bool EvaluatePlannedCondition(Orv& engine, const ConditionPlan& plan);

// Pairs each "もし" block with its "もし終わり"; reports error 24 for an unclosed block.
void BuildBlockTable(Orv& engine, ProgramUnit& unit);

void RunIf(Orv& engine, StatementRecord& record);
bool EvaluateCondition(Orv& engine, int mode, TextView condition);
bool EvaluateGroups(Orv& engine, TextView condition, int mode, bool any);

// Whether `pattern` matches `text`, ignoring case. A pattern the engine rejects is
// reported as error 38 and does not match.
bool PatternMatches(Orv& engine, TextView pattern, TextView text);

// The handler of "分岐".
void CommandBranch(StatementRecord& record, ProgramState& state);

}  // namespace orv
