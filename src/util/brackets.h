// Bracket-aware text operations: the language has no tokenizer, so statements, values
// and argument lists are cut with searches that ignore what stands inside brackets.
// Positions are 1-based UTF-16 positions; 0 means "none".
#pragma once

#include <cstddef>

#include "util/text.h"

namespace orv {

// A list of (opening, closing) pairs.
struct BracketSet {
  const char16_t* opens;   // e.g. u"（(［「"
  const char16_t* closes;  // matching closers, same length
};

// （）()［］「」: the set searches for particles, "。", "は" and assignments use.
inline constexpr BracketSet kFullSet{u"（(［「", u"）)］」"};
// （）「」: the set of searches inside a statement.
inline constexpr BracketSet kStatementSet{u"（「", u"）」"};
// （）()「」: the set of argument splits, where ASCII parentheses protect commas as full-width
// ones do (左(「abcdef」、左(「23456」、1)) has two arguments).
inline constexpr BracketSet kArgumentSet{u"（(「", u"）)」"};
// 「」 only.
inline constexpr BracketSet kQuoteSet{u"「", u"」"};

// Whether `pos` lies inside a bracket pair of `set`. Counting, not nesting: for each pair
// whose opener occurs in the text, when the whole text is balanced in that pair and the
// prefix up to and including `pos` is not, `pos` is inside. Position 0 is never inside.
bool IsInsideBrackets(TextView text, size_t pos, const BracketSet& set);

// Last occurrence of `find` starting at or before `before` (0 = anywhere) that is not
// inside `set` (the full set unless said otherwise); 0 when none.
size_t FindLastOutside(TextView text, TextView find, size_t before = 0,
                       const BracketSet& set = kFullSet);

// First occurrence of `find` starting after `after` that is not inside `set` (the
// statement set unless said otherwise); 0 when none.
size_t FindOutside(TextView text, TextView find, size_t after = 0,
                   const BracketSet& set = kStatementSet);

// First "," after `after` not inside the argument set; with `normalise`, "、" and "，"
// count as "," too. 0 when none.
size_t FindCommaOutside(TextView text, size_t after = 0, bool normalise = false);

// Every "、" and "，" becomes ",".
Text ReplaceSeparators(TextView text);

// The bracket-aware comma split: pieces between the "、", "，" and "," that are not
// inside the argument set. A text without separators is one piece (an empty text gives
// one empty piece). The pieces keep their own characters (untrimmed).
TextList SplitArguments(TextView text);

// Pieces between the occurrences of `find` that are not inside the statement set.
TextList SplitAtOutside(TextView text, TextView find);

// The text between the first `open` at or after `start` (1-based) and the next `close`
// after it, both outside （）()「」; the whole text when either is missing. `foundAt`
// receives the position of `open` (0 when missing) and `endAt` that of `close`.
Text GroupContent(TextView text, TextView open, TextView close, size_t start = 1,
                  size_t* foundAt = nullptr, size_t* endAt = nullptr);

// The text between the first `first` at or after `start` and the next `second`; the
// whole text when `first` does not occur (the rest of the text when `second` is missing).
Text BetweenMarkers(TextView text, size_t start, TextView first, TextView second);

size_t CountOccurrences(TextView text, TextView find);
size_t NthOccurrence(TextView text, TextView find, size_t n);
Text DropLast(TextView text, size_t n);
Text StripPair(TextView text, TextView open, TextView close);
Text CutAtNul(TextView text);
// "1" or "0".
Text FlagText(bool flag);
// Every character is hiragana (ぁ…ん) or katakana (ァ…ヶ); true for an empty text.
bool InCodeRange(TextView text);
// Index (1-based) of the first element equal to `text`; otherwise ToNumber(text) as a
// 32-bit integer.
long IndexInList(TextView text, const TextList& list);
// Element at index ToNumber(number) (1-based), or the number itself as text when it lies
// beyond the list.
Text ElementAt(TextView number, const TextList& list);
// column ≥ 1: of each CR LF line, field `column` of its comma split, joined with CR LF;
// column 0: the text split at ",", joined with CR LF.
Text ColumnOf(TextView text, int column);
inline int HighWord(long value) {
  return static_cast<int>((static_cast<unsigned long>(value) >> 16) & 0xFFFF);
}
inline int LowWord(long value) {
  return static_cast<int>(static_cast<unsigned long>(value) & 0xFFFF);
}

}  // namespace orv
