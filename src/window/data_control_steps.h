// The step words of a step file that act on tree views, list views and grids as a user
// does: clicking, expanding, collapsing and checking a node, choosing, checking and
// editing an item, clicking a column heading, moving to a cell, selecting a block of
// cells, scrolling.
#pragma once

#include <string>

#include "util/text.h"

class QWidget;

namespace orv {

enum class StepOutcome { NotMine, Done, Failed };

// Carries out `verb` on `target` with the words after the object's name; `error` says
// why a step failed.
StepOutcome DataControlStep(TextView verb, const TextList& words, QWidget* target,
                            std::string& error);

}  // namespace orv
