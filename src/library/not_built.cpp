// Handlers of families that later work will build: each reports that the command,
// function or property is not available yet, so a script never takes silence for success.
#include "core/dictionary.h"
#include "core/engine.h"
#include "core/errors.h"
#include "library/tables.h"

namespace orv {
namespace {

Text notAvailable(TextView name) {
  return ErrorDetailText(ErrorDetail::NotBuiltYet, name);
}

}  // namespace

void CommandNotBuilt(StatementRecord& record, ProgramState& state) {
  TextView name = record.handler ? TextView(record.handler->Name) : TextView(record.verb);
  ReportError(*state.engine, ErrorCode::UnknownCause, MsgIcon::Error, notAvailable(name), name);
}

void FunctionNotBuilt(Orv& engine, Text& result, const Text&) {
  result.clear();
  ReportError(engine, ErrorCode::UnknownCause, MsgIcon::Error, notAvailable(engine.callingFunction),
              engine.callingFunction);
}

void PropertyNotBuilt(Orv& engine, StatementRecord& record) {
  ReportError(engine, ErrorCode::UnknownCause, MsgIcon::Error, notAvailable(record.verb),
              record.verb);
}

}  // namespace orv
