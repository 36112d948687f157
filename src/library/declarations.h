// Extending the language: declarations, native calls, plug-in kinds and included scripts.
#pragma once

namespace orv {

class Orv;

// Binds the family's commands and functions to their rows.
void RegisterDeclarations(Orv& engine);

}  // namespace orv
