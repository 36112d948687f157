// The picture commands: still effects and mirrors, transitions, transparent composition
// and "画像コピー". They read and evaluate their arguments here and leave the pixels to the
// window module's picture routines.
#pragma once

namespace orv {

class Orv;

void RegisterPictures(Orv& engine);

}  // namespace orv
