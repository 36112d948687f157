// The string functions and the pattern commands: taking texts apart, building them,
// converting them between character forms and searching them.
#pragma once

namespace orv {

class Orv;

// Binds the family's handlers to their rows of the function and command tables.
void RegisterStrings(Orv& engine);

}  // namespace orv
