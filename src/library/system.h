// System, shell and processes: starting programs, environment, system information,
// screen and clipboard, shutting down, the message channel between programs.
#pragma once

namespace orv {

class Orv;

// Binds the family's commands and functions to their rows.
void RegisterSystem(Orv& engine);

}  // namespace orv
