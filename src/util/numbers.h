// The one number parser and the one number formatter of the whole program.
#pragma once

#include <optional>

#include "util/text.h"

namespace orv {

// The strict numeric test, the one number test of the whole program: optional blanks and
// sign, decimal digits with at most one decimal point, optional exponent ("1e5",
// "-2.5E-3"); also "&H" hexadecimal ("&HFF"). Full-width forms count as their half-width
// ones ("１２", "－１．５").
bool IsNumber(TextView text);

// Value of a text that IsNumber accepts; nullopt for any other text.
std::optional<double> parseStrictNumber(TextView text);

// Exact for texts IsNumber accepts; otherwise the text is turned from full-width into
// half-width characters and its leading number is taken (blanks ignored), 0 when none.
double ToNumber(TextView text);

// The text form of a number: at most 15 significant digits, "." as decimal point, no
// thousands separators; integers without a decimal point; exponent form ("1E+15",
// "1.5E-07") for magnitudes of 1e15 and above or below 1e-4. NaN and infinities give "0".
Text formatNumber(double value);
// The same text, written into `out` (reusing its buffer).
void formatNumberInto(Text& out, double value);
// True when `text` is exactly what formatNumber writes for a whole number below 10^15 in
// size ("0", "42", "-7"; not "007", "+1", "-0" or "1.0"), with that number in `out`.
bool isWholeNumberText(TextView text, double& out);

// Rounds to `places` decimal places (halves away from zero), as the arithmetic does
// with its final result.
double roundToPlaces(double value, int places);

// Conversions with the ranges of the language's integer types. Values are rounded half
// to even first; nullopt when the result does not fit.
std::optional<int> toInt16(double value);
std::optional<int> toInt32(double value);

}  // namespace orv
