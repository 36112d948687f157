// Files, folders and drives: reading and writing files, listings, special folders,
// drives and the file commands.
#pragma once

namespace orv {

class Orv;

// Binds the family's commands and functions to their rows.
void RegisterFiles(Orv& engine);

}  // namespace orv
