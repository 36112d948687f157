// Binding by particle: a statement names its arguments by the particle that follows
// each one, so arguments may stand in any order. Binding never evaluates anything.
#pragma once

#include "core/statement.h"
#include "util/text.h"

namespace orv {

struct xxCmdData;

// Cuts the record's `marked` text at the particles of `particles` (each marked once, at
// its last occurrence outside brackets) and fills `slots` (one per particle, "に" and
// "へ" sharing one), `object` (before "を"), `target` (before "へ"/"に") and `verb` (after
// the last particle). Returns the pieces of the cut text.
TextList BindParticles(StatementRecord& record, const TextList& particles);

// Binds particles a handler accepts beyond its registered list; returns each one's
// argument text ("" when absent).
const TextList& BindExtra(StatementRecord& record, const TextList& particles);

// A function's arguments: by particle when enough of the entry's particles are present,
// otherwise by position (the bracket-aware comma split).
TextList BindFunctionArguments(TextView args, const xxCmdData& entry);

}  // namespace orv
