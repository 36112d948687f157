// Colour values as scripts write and read them: palette numbers, colour names,
// "&hRRGGBB" texts, and the platform's 32-bit order (red in the lowest byte).
#pragma once

#include <cstdint>

#include "util/text.h"

namespace orv {

// The colour value of an already evaluated text: a number is a palette number (0-15) or
// a system colour (16-22), any other number black; a colour name (also with a trailing
// "色" or "いろ") stands for its palette number or "&h" text; "&h" with eight hex digits is
// that number, "&h" with six is red, green, blue; "#" and a decimal number is that number.
int64_t ColourFromText(TextView value);

// "&h" and red, green, blue as two upper-case hex digits each; a system colour (top bit
// set) as "&h" and its hex digits.
Text ColourText(int64_t value);

constexpr int64_t Rgb(int r, int g, int b) {
  return r + 256 * g + 65536 * b;
}

}  // namespace orv
