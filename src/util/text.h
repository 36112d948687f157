// Script text: every value the language handles is UTF-16 text, counted in code units,
// with 1-based positions wherever a script can see them.
#pragma once

#include <cstring>
#include <string>
#include <unordered_map>
#include <string_view>
#include <vector>

namespace orv {

using Text = std::u16string;
using TextView = std::u16string_view;

// Hashing and comparing by view, so that a map keyed by Text is searched with a TextView
// without copying the key (TextMap<V>::find(TextView)).
struct TextKeyHash {
  using is_transparent = void;
  size_t operator()(TextView key) const { return std::hash<TextView>{}(key); }
};
struct TextKeyEqual {
  using is_transparent = void;
  bool operator()(TextView a, TextView b) const { return a == b; }
};
template <typename V>
using TextMap = std::unordered_map<Text, V, TextKeyHash, TextKeyEqual>;
using TextList = std::vector<Text>;

// The language's line break.
inline constexpr TextView kCrLf = u"\r\n";

// UTF-8 <-> UTF-16 (invalid UTF-8 bytes become U+FFFD; lone surrogates are written as U+FFFD).
Text fromUtf8(std::string_view utf8);
std::string toUtf8(TextView text);

// True for the half-width blank and the full-width blank (U+3000).
inline bool isBlank(char16_t c) {
  return c == u' ' || c == u'\u3000';
}

// Leading and trailing half-width and full-width blanks removed.
Text trim(TextView text);
TextView trimView(TextView text);

// Whether two texts are equal: quicker than the comparison of std::u16string, which
// orders character by character through its traits.
inline bool sameText(TextView a, TextView b) {
  const size_t n = a.size();
  if (n != b.size()) return false;
  if (n > 8) return std::memcmp(a.data(), b.data(), n * sizeof(char16_t)) == 0;
  for (size_t i = 0; i < n; ++i)  // short names: no call
    if (a[i] != b[i]) return false;
  return true;
}
inline bool sameTexts(const std::vector<std::u16string>& a, const std::vector<std::u16string>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (!sameText(a[i], b[i])) return false;
  return true;
}

bool startsWith(TextView text, TextView prefix);
bool endsWith(TextView text, TextView suffix);
bool contains(TextView text, TextView part);

// Every occurrence of `from` replaced by `to` (left to right, non-overlapping).
Text replaceAll(TextView text, TextView from, TextView to);

// Split at every occurrence of `separator` (an empty text gives one empty piece).
TextList split(TextView text, TextView separator);
Text join(const TextList& pieces, TextView separator);

// ASCII-only case changes (for keys and option words).
Text asciiLower(TextView text);
Text asciiUpper(TextView text);

// Decimal text of an integer.
Text intText(long long value);

// The longest text a script value may grow to: 256 Mi characters (512 MB) unless changed.
// Joining texts beyond it is refused, as a failed allocation would be, before memory runs
// out.
size_t MaxTextLength();
void SetMaxTextLength(size_t length);
// Throws std::length_error when a text of `length` characters would be too long.
void CheckTextLength(size_t length);

}  // namespace orv
