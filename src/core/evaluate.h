// Value evaluation: a raw argument text into its value. The readings are tried in a
// fixed order (number, concatenation, embedded expressions, literal, arithmetic,
// parenthesised value, variable, function, object property, user function), so a
// variable hides a function of the same name and an unknown name is its own value.
//
// What a text means up to the name lookups depends on the text alone, so each text is
// read once into a ValuePlan and the plan is kept; only the lookups run every time.
#pragma once

#include <cmath>
#include <memory>
#include <unordered_map>

#include "core/arithmetic.h"
#include "core/engine.h"
#include "core/variable_store.h"
#include "util/text.h"

namespace orv {

struct BoundArguments;
struct Procedure;
struct IndexPlan;
struct PropertyPathPlan;

class Orv;
struct xxCmdData;
struct Variable;
class ScriptValue;
struct StatementRecord;
struct ArithmeticProgram;

struct ValuePlan {
  enum Kind {
    kNumber,  // returned as written
    kEmpty,
    kConcat,    // left ＆ right
    kEmbedded,  // text with ［expressions］
    kLiteral,   // 「text」
    kArithmetic,
    kParenthesised,
    kName,  // a name, or a name with (arguments)
  };
  Kind kind = kEmpty;
  Text text;                                     // the whole text as written
  Text value;                                    // kNumber: the text; kLiteral: its content
  // kNumber written as the number's own form ("2", not "2.0"): the number stands for it.
  bool exactNumber = false;
  double number = 0;
  std::shared_ptr<const ValuePlan> left, right;  // kConcat; kParenthesised uses left

  struct Segment {
    Text literal;                                 // text before the expression
    Text expressionText;                          // the expression as written
    std::shared_ptr<const ValuePlan> expression;  // null for the trailing literal
  };
  std::vector<Segment> segments;  // kEmbedded
  bool quoted = false;

  std::shared_ptr<const ArithmeticProgram> arithmetic;

  // kName
  Text name;     // trimmed text (or the part before the parenthesis)
  Text args;     // text between the parentheses, "" for a plain name
  Text nameKey;  // folded name
  bool callForm = false;
  // The name cut at its "の" when it may read an object's property, else null.
  std::shared_ptr<const PropertyPathPlan> propertyPath;
  // A user function's arguments, bound once for its parameter list.
  mutable std::shared_ptr<const BoundArguments> procedureArguments;
  // Where the plain name was found last time.
  mutable NameCache names;
  // A call form's function and procedure, found while the function dictionary and the
  // procedure index stay as they were (the variable and object readings come first and
  // are asked every time).
  // The index of a call form that reads an element of a variable, read once.
  mutable std::shared_ptr<const IndexPlan> indexPlan;
  mutable xxCmdData* cachedFunction = nullptr;
  mutable std::shared_ptr<const Procedure> cachedProcedure;
  mutable uint64_t cachedFunctionKeys = UINT64_MAX;
  mutable uint64_t cachedProcedureGeneration = UINT64_MAX;
  // The call form's arguments bound by the particles of `boundFor` and joined by commas,
  // as that function receives them: binding depends on the text and the particles alone.
  mutable const xxCmdData* boundFor = nullptr;
  mutable Text boundArguments;
};

// A function's argument text cut at its top-level commas, each piece compiled.
using ArgumentPlans = std::vector<std::shared_ptr<const ValuePlan>>;

// Keeps the plans of every text evaluated during a run; emptied at a fresh run.
class PlanCache {
 public:
  explicit PlanCache(Orv& engine) : engine_(engine) {}
  std::shared_ptr<const ValuePlan> get(TextView text);
  std::shared_ptr<const ArithmeticProgram> arithmetic(TextView text);
  // The pieces of a function's argument text, cut and compiled once per text.
  std::shared_ptr<const ArgumentPlans> arguments(TextView text);
  void clear();

 private:
  Orv& engine_;
  TextMap<std::shared_ptr<const ValuePlan>> plans_;
  TextMap<std::shared_ptr<const ArithmeticProgram>> arithmetic_;
  TextMap<std::shared_ptr<const ArgumentPlans>> arguments_;
};

Text Evaluate(Orv& engine, TextView text);

// The value of slot `k` of the binding a statement holds now (after BindExtra or
// BindParticles). The slot's text is compiled once per statement and binding, so a
// handler inside a loop does not look its argument up by text on every pass.
Text EvaluateSlot(Orv& engine, StatementRecord& record, size_t k);
// The compiled value of slot `k`, for a handler that keeps it (hold a copy while it runs).
const std::shared_ptr<const ValuePlan>& SlotPlan(Orv& engine, StatementRecord& record, size_t k);
void EvaluateSlotValue(Orv& engine, StatementRecord& record, size_t k, ScriptValue& out);
Text EvaluatePlan(Orv& engine, const ValuePlan& plan);
// The value, with a number kept as a number (arithmetic, a variable holding a number, a
// function procedure handing one back) so that whoever keeps it need not parse it again.
void EvaluatePlanValue(Orv& engine, const ValuePlan& plan, ScriptValue& out);
// The value as a number for arithmetic: true when the value is a number.
bool EvaluatePlanNumber(Orv& engine, const ValuePlan& plan, double& out);

// A call form (kName with arguments) that calls a user function: its answer read as a
// number, `isNumber` false when the answer is not one. The readings that come before a user
// function (a variable, a built-in function, an object's property) are asked first; false
// when one of them answers to the name, and then nothing has run.
bool CallUserFunctionForNumber(Orv& engine, const ValuePlan& plan, double& out, bool& isNumber);

// A number rounded to what its text form shows (15 significant digits) and read back.
double AsShown(double value);
// A leaf of a simple binary expression read in place: false when it is a name that finds
// no variable, which the tree then reads its general way. Reading a variable runs nothing,
// so a leaf read here and again by the tree changes nothing.
inline bool SimpleLeafValue(Orv& engine, const ArithmeticProgram::Node& leaf, double& out) {
  if (leaf.op == ArithmeticProgram::kPush) {
    out = leaf.constant;
    return true;
  }
  const ValuePlan& plan = *leaf.operand;
  Variable* e = FindCached(engine.locals.get(), engine.globals, plan.nameKey, plan.names);
  if (!e) return false;
  if (!e->numberValue(out)) out = 0;
  return true;
}

// A simple binary expression (ArithmeticProgram::simpleBinary) run in place, as the tree
// would run it: a step that fails leaves its left operand.
inline bool SimpleBinaryValue(Orv& engine, const ArithmeticProgram& program, double& out) {
  double l = 0, r = 0;
  if (!SimpleLeafValue(engine, *program.binaryLeft, l) ||
      !SimpleLeafValue(engine, *program.binaryRight, r))
    return false;
  const ArithmeticProgram::Op op = program.binaryOp;
  const double result = op == ArithmeticProgram::kAdd   ? l + r
                        : op == ArithmeticProgram::kSub ? l - r
                                                        : l * r;
  out = std::isfinite(result) ? result : l;
  return true;
}

// Whether a number is its own shown form: a whole number below 10^15. The test avoids
// std::trunc, which costs more than the rest of a short expression.
inline bool IsShownWhole(double value) {
  return std::fabs(value) < 1e15 && value == static_cast<double>(static_cast<long long>(value));
}

// The value of an arithmetic plan (kArithmetic) as a script sees it: a whole number below
// 10^15 is its own shown form, any other is rounded as its text shows it.
inline double ArithmeticValue(Orv& engine, const ValuePlan& plan) {
  const ArithmeticProgram& program = *plan.arithmetic;
  double value = 0;
  if (!program.simpleBinary || !SimpleBinaryValue(engine, program, value))
    value = RunArithmetic(engine, program);
  return IsShownWhole(value) ? value : AsShown(value);
}

// A variable's entry by folded key: the local store first, then the global one.
Variable* findVariable(Orv& engine, const Text& key);
// The same, asking `cache` first and keeping the answer in it.
Variable* findVariable(Orv& engine, const Text& key, NameCache& cache);

// The function dispatcher: calls the built-in function `name`; false when none exists.
bool CallFunction(Orv& engine, TextView name, TextView args, Text& result);
// The same for a function entry already found. `bound`, when given, is the call form whose
// arguments these are: it keeps them bound for the entry.
bool CallFunctionEntry(Orv& engine, xxCmdData& function, TextView args, Text& result,
                       const ValuePlan* bound = nullptr);

// The value of a text with a message table's keys available as named constants, so a
// script may combine constant names with arithmetic or concatenation.
Text EvaluateWithTable(Orv& engine, int table, TextView text);

// ToNumber of the value of a text.
double ToNumberOfValue(Orv& engine, TextView text);

}  // namespace orv
