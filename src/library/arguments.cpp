// Shared argument helpers.
#include "library/arguments.h"

#include "core/engine.h"
#include "core/errors.h"
#include "core/evaluate.h"
#include "util/brackets.h"
#include "util/numbers.h"

namespace orv {

TextList RawArguments(const Text& args) {
  if (args.empty()) return {};
  return SplitArguments(args);
}

TextList EvaluatedArguments(Orv& engine, const Text& args) {
  TextList pieces = RawArguments(args);
  for (Text& p : pieces) p = Evaluate(engine, p);
  return pieces;
}

// Literal and number pieces point at the plan's own value, which list_ keeps alive. A plain
// variable name points at the variable's text and is recorded in held_. Every other piece is
// evaluated into owned_.
ArgumentValues::ArgumentValues(Orv& engine, const Text& args) {
  if (args.empty()) return;
  list_ = engine.plans->arguments(args);
  pieces_.reserve(list_->size());
  for (const std::shared_ptr<const ValuePlan>& plan : *list_) {
    switch (plan->kind) {
      case ValuePlan::kLiteral:
      case ValuePlan::kNumber:
        pieces_.push_back(&plan->value);
        continue;
      case ValuePlan::kName:
        // A name in call form runs code, so it is evaluated rather than read in place.
        if (plan->callForm) break;
        // Reading a variable runs nothing.
        if (const Variable* e = findVariable(engine, plan->nameKey, plan->names)) {
          held_.push_back(pieces_.size());
          pieces_.push_back(&e->Value());
          continue;
        }
        break;
      default:
        break;
    }
    copyHeld();  // what runs now may change a variable read before
    // The unique_ptr keeps each Text at a fixed address while owned_ grows, so the pointers in
    // pieces_ stay valid.
    owned_.push_back(std::make_unique<Text>(EvaluatePlan(engine, *plan)));
    pieces_.push_back(owned_.back().get());
  }
}

// Each held piece is replaced by an owned copy and held_ is emptied, so a piece is copied at most
// once however many later pieces run code.
void ArgumentValues::copyHeld() {
  for (size_t i : held_) {
    owned_.push_back(std::make_unique<Text>(*pieces_[i]));
    pieces_[i] = owned_.back().get();
  }
  held_.clear();
}

namespace {
// A single empty text that outlives every call, so a missing piece can be returned by reference.
const Text kNoText;
}  // namespace

const Text& ArgText(const TextList& args, size_t i) {
  return i < args.size() ? args[i] : kNoText;
}

const Text& ArgText(const ArgumentValues& args, size_t i) {
  return i < args.size() ? args[i] : kNoText;
}

double ArgNumber(const TextList& args, size_t i) {
  return i < args.size() ? ToNumber(args[i]) : 0;
}

namespace {
// A missing or blank piece gives `missing` and raises nothing. A value outside the 32-bit range
// sets overflowRaised and gives nullopt.
std::optional<long> wholeOf(Orv& engine, const Text* piece, long missing) {
  if (!piece || trimView(*piece).empty()) return missing;
  auto v = toInt32(ToNumber(*piece));
  if (!v) {
    engine.overflowRaised = true;
    return std::nullopt;
  }
  return *v;
}
}  // namespace

std::optional<long> ArgWhole(Orv& engine, const TextList& args, size_t i, long missing) {
  return wholeOf(engine, i < args.size() ? &args[i] : nullptr, missing);
}

std::optional<long> ArgWhole(Orv& engine, const ArgumentValues& args, size_t i, long missing) {
  return wholeOf(engine, i < args.size() ? &args[i] : nullptr, missing);
}

// Follows the same rule as wholeOf, but checks against the 16-bit range.
std::optional<int> ArgShort(Orv& engine, const TextList& args, size_t i, int missing) {
  if (i >= args.size() || trimView(args[i]).empty()) return missing;
  auto v = toInt16(ToNumber(args[i]));
  if (!v) {
    engine.overflowRaised = true;
    return std::nullopt;
  }
  return *v;
}

bool RequireArguments(Orv& engine, const TextList& args, size_t count) {
  if (args.size() >= count) return true;
  ReportError(engine, ErrorCode::MissingFunctionArguments, MsgIcon::Warning);
  return false;
}

bool MissingArgument(Orv& engine) {
  ReportError(engine, ErrorCode::MissingCommandArguments, MsgIcon::Information);
  return false;
}

}  // namespace orv
