// The statement loop: runs the main unit around its procedure definitions, and executes
// one statement record by its kind, resolving a command statement once and keeping the
// result in the record.
#pragma once

#include <new>
#include <stdexcept>

#include "core/engine.h"
#include "core/errors.h"
#include "core/stack_guard.h"
#include "core/statement.h"

namespace orv {

// The main loop over unit 0.
void RunAll(Orv& engine);

// Executes one record in place (the record keeps its resolved handler).
void ExecuteStatement(Orv& engine, StatementRecord& record);

// ExecuteStatement inline, for the loop that runs a block body pass after pass: a record
// with a short way takes it here with the duties of every statement (the stack check, the
// media poll, a failed allocation reported as the statement's error, the platform error
// cleared after it).
inline void ExecuteStatementInline(Orv& engine, StatementRecord& record) {
  if (!record.quickRun) {
    ExecuteStatement(engine, record);
    return;
  }
  CheckStack();
  engine.ui.pollMedia();
  bool done = false;
  try {
    done = record.quickRun(engine, record);
  } catch (const std::bad_alloc&) {
    ReportOutOfMemory(engine);
    done = true;
  } catch (const std::length_error&) {
    ReportOutOfMemory(engine);
    done = true;
  }
  if (!done) {
    ExecuteStatement(engine, record);
    return;
  }
  if (!engine.platformError.empty()) engine.platformError.clear();
}

// Classifies a statement text and executes it; nothing is kept.
void ExecuteText(Orv& engine, TextView text);

}  // namespace orv
