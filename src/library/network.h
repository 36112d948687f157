// Network: HTTP downloads and posts, downloads to files, uploads.
#pragma once

namespace orv {

class Orv;

// Binds the family's commands and functions to their rows.
void RegisterNetwork(Orv& engine);

}  // namespace orv
