// Japanese text: character width, letter case and kana conversions.
#pragma once

#include "util/text.h"

namespace orv {

// The key of a name in every dictionary (commands, functions, variables, procedures,
// object names): letter case folded (ASCII and full-width letters), character width
// folded (full-width ASCII forms to ASCII, half-width katakana to full-width katakana,
// voiced marks combined), hiragana and katakana kept apart.
Text foldKey(TextView name);

// Full-width ASCII forms (U+FF01..U+FF5E) and the full-width blank to ASCII; full-width
// katakana to half-width katakana with separate voiced marks; other characters unchanged.
Text toHalfWidth(TextView text);
// ASCII to full-width forms, half-width katakana to full-width (voiced marks combined).
Text toFullWidth(TextView text);
// Only the ASCII-range full-width forms to ASCII (digits, letters, signs, blank); kana
// stay as they are. Used where numbers are read out of text.
Text asciiWidthFold(TextView text);

// Letter case, for ASCII and full-width Latin letters.
Text toUpperCase(TextView text);
Text toLowerCase(TextView text);

// Kana conversions (voiced and small forms map one to one; ヴ, ヵ, ヶ handled).
Text hiraganaToKatakana(TextView text);
Text katakanaToHiragana(TextView text);

inline bool isHiragana(char16_t c) {
  return c >= u'ぁ' && c <= u'ん';
}
inline bool isKatakana(char16_t c) {
  return c >= u'ァ' && c <= u'ヶ';
}
// Half-width forms: ASCII and half-width katakana (U+FF61..U+FF9F).
bool isHalfWidthChar(char16_t c);

}  // namespace orv
