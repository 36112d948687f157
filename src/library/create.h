// "作れ" for the kinds that need no window: folders, shortcuts and the self-extracting
// archive kind. Windows and elements are made by the object layer.
#pragma once

namespace orv {

class Orv;

// Binds "作れ" and "つく".
void RegisterCreate(Orv& engine);

}  // namespace orv
