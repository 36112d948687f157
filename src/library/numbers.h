// The number and colour functions of the library: rounding, powers and logarithms,
// trigonometry in degrees, random numbers, bitwise logic, hexadecimal, number texts
// (percentages, currency, file sizes) and colour values.
#pragma once

#include "util/text.h"

namespace orv {

class Orv;

// The short size text of a byte count: "N バイト" below 1024, else three significant
// digits (cut, not rounded) and KB, MB, GB, TB, PB or EB ("1.50 KB").
Text ByteSizeText(long long bytes);

// The colour of hue, lightness and saturation on the 0..240 scale.
long long ColourFromHls(int hue, int lightness, int saturation);

// Binds the number and colour functions.
void BindNumberFunctions(Orv& engine);

}  // namespace orv
