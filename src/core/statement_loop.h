// The statement loop: runs the main unit around its procedure definitions, and executes
// one statement record by its kind, resolving a command statement once and keeping the
// result in the record.
#pragma once

#include <new>
#include <stdexcept>

#include "core/engine.h"
#include "core/errors.h"
#include "core/evaluate.h"
#include "core/statement.h"

namespace orv {

// The main loop over unit 0.
void RunAll(Orv& engine);

// Executes one record in place (the record keeps its resolved handler).
void ExecuteStatement(Orv& engine, StatementRecord& record);

// The variable a plain-name assignment writes: the one the name finds, else a new global.
inline Variable* AssignmentVariable(Orv& engine, StatementRecord& record) {
  if (Variable* target =
          FindCached(engine.locals.get(), engine.globals, record.verbKey, record.targetNames))
    return target;
  return engine.globals.obtainFolded(record.verbKey, record.verb);
}

// The short way of "X は" arithmetic: the number goes straight into the variable (the
// variable is looked up after the value has run, as the value may create or remove it).
inline void AssignNumberInPlace(Orv& engine, StatementRecord& record) {
  const double number = ArithmeticValue(engine, *record.objectPlan);
  AssignmentVariable(engine, record)->setNumber(number);
}
// The same as a record's short way.
bool AssignNumber(Orv& engine, StatementRecord& record);

// ExecuteStatement inline, for the loop that runs a block body pass after pass: a record
// with a short way takes it here with the duties of every statement (the media poll, a
// failed allocation reported as the statement's error, the platform error cleared after
// it). The stack is checked by the caller: every pass runs at the depth the loop began at.
inline void ExecuteStatementInline(Orv& engine, StatementRecord& record) {
  if (!record.quickRun) {
    ExecuteStatement(engine, record);
    return;
  }
  engine.ui.pollMedia();
  bool done = false;
  try {
    if (record.quickRun == AssignNumber) {
      // The commonest statement of a loop body, run here without a call.
      AssignNumberInPlace(engine, record);
      done = true;
    } else {
      done = record.quickRun(engine, record);
    }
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
