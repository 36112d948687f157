// Readings of Japanese text in kana, from MeCab's morphological analysis, for furigana and
// for sorting by reading.
#pragma once

#include <optional>

#include "util/text.h"

namespace orv {

// The reading of `text` in hiragana: each word the dictionary knows is replaced by its
// reading, everything else (Latin letters, digits, unknown words, blanks, line breaks) is
// kept as written, with katakana turned into hiragana. nullopt when no dictionary can be
// opened; `error` (when given) then receives a description of the fault.
std::optional<Text> Reading(TextView text, Text* error = nullptr);

}  // namespace orv
