// Archives and backup: "圧縮", "解凍" and "バックアップ".
#pragma once

namespace orv {

class Orv;

// Binds the family's commands and functions to their rows.
void RegisterArchives(Orv& engine);

}  // namespace orv
