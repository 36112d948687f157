// Registry, settings files and application settings: "設定" as command and function
// and the listing functions.
#pragma once

namespace orv {

class Orv;

// Binds the family's commands and functions to their rows.
void RegisterSettings(Orv& engine);

}  // namespace orv
