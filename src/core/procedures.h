// User procedures: indexed when a unit is loaded, called as commands, as functions and
// as event procedures, with positional or particle parameters, a local store of their
// own, and by-reference write-back for procedures whose name begins with "!".
#pragma once

#include "core/statement.h"

namespace orv {

class Orv;
struct ScriptObject;
struct xxCmdData;

// Indexes the procedures of unit `unitNumber`; a later definition replaces an earlier one.
void BuildProcedureIndex(Orv& engine, const ProgramUnit& unit, int unitNumber);

// Calls the procedure `name`: as a statement (`asStatement`, arguments from `record`) or
// as a function (arguments from `args`). False when there is no such procedure.
bool CallProcedure(Orv& engine, TextView name, TextView args, bool asStatement,
                   StatementRecord* record);

// Runs a procedure's body in its own unit, saving and restoring the run context.
void RunProcedureBody(Orv& engine, const xxCmdData& entry, ScriptObject* eventObject);

// The entry through which events reach procedures: runs `name` when it exists.
bool RunProcedureIfExists(Orv& engine, TextView name, ScriptObject* eventObject);

}  // namespace orv
