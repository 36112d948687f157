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

Text ArgText(const TextList& args, size_t i) {
  return i < args.size() ? args[i] : Text();
}

double ArgNumber(const TextList& args, size_t i) {
  return i < args.size() ? ToNumber(args[i]) : 0;
}

std::optional<long> ArgWhole(Orv& engine, const TextList& args, size_t i, long missing) {
  if (i >= args.size() || trimView(args[i]).empty()) return missing;
  auto v = toInt32(ToNumber(args[i]));
  if (!v) {
    engine.overflowRaised = true;
    return std::nullopt;
  }
  return *v;
}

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
