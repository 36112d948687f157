// The statement loop: runs the main unit around its procedure definitions, and executes
// one statement record by its kind, resolving a command statement once and keeping the
// result in the record.
#pragma once

#include "core/statement.h"

namespace orv {

class Orv;

// The main loop over unit 0.
void RunAll(Orv& engine);

// Executes one record in place (the record keeps its resolved handler).
void ExecuteStatement(Orv& engine, StatementRecord& record);

// Classifies a statement text and executes it; nothing is kept.
void ExecuteText(Orv& engine, TextView text);

}  // namespace orv
