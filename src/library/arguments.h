// Shared argument helpers, so that every handler reads its arguments and reports a
// missing or bad one the same way.
#pragma once

#include <memory>
#include <optional>

#include "util/text.h"

namespace orv {

class Orv;
struct StatementRecord;
struct ValuePlan;

// A function's evaluated arguments, read in place where that is safe: a piece that names a
// variable is the variable's own text and a literal the plan's, not a copy, so a function
// that reads a long text costs the same as one that reads a short one. A held text is
// copied before any later piece runs something that could change it, so the pieces are
// the values they had when read, as with EvaluatedArguments. Only for functions that run
// nothing of the script themselves while they read their pieces.
class ArgumentValues {
 public:
  ArgumentValues(Orv& engine, const Text& args);
  ArgumentValues(const ArgumentValues&) = delete;
  ArgumentValues& operator=(const ArgumentValues&) = delete;

  size_t size() const { return pieces_.size(); }
  bool empty() const { return pieces_.empty(); }
  const Text& operator[](size_t i) const { return *pieces_[i]; }

 private:
  void copyHeld();

  std::vector<const Text*> pieces_;
  std::vector<std::unique_ptr<Text>> owned_;             // values made by evaluating, or copied
  // The pieces' plans, cut once per argument text; kept alive for the literals' texts.
  std::shared_ptr<const std::vector<std::shared_ptr<const ValuePlan>>> list_;
  std::vector<size_t> held_;                             // pieces that are a variable's own text
};

// A function's argument text cut at its top-level commas ("、", "，" and ","), each piece
// evaluated. An empty argument text gives no pieces.
TextList EvaluatedArguments(Orv& engine, const Text& args);
// The same pieces, not evaluated.
TextList RawArguments(const Text& args);

// Piece `i` (0-based) of a list, "" when missing.
const Text& ArgText(const TextList& args, size_t i);
const Text& ArgText(const ArgumentValues& args, size_t i);
// Piece `i` as a number (ToNumber), 0 when missing.
double ArgNumber(const TextList& args, size_t i);
// Piece `i` as a 32-bit whole number (rounded half to even). A value too large for it
// raises the overflow that the function dispatcher reports as error 90; nullopt then.
std::optional<long> ArgWhole(Orv& engine, const TextList& args, size_t i, long missing = 0);
std::optional<long> ArgWhole(Orv& engine, const ArgumentValues& args, size_t i, long missing = 0);
// Piece `i` as a 16-bit whole number, with the same overflow rule.
std::optional<int> ArgShort(Orv& engine, const TextList& args, size_t i, int missing = 0);

// For functions: reports error 34 (an argument is missing) when `args` has fewer than
// `count` pieces; false then.
bool RequireArguments(Orv& engine, const TextList& args, size_t count);

// For commands: reports error 35 (particle or argument missing); always false, so a
// handler can write `return MissingArgument(engine);`.
bool MissingArgument(Orv& engine);

}  // namespace orv
