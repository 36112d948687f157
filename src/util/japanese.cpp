// Japanese text: character width, letter case and kana conversions.
#include "util/japanese.h"

#include <array>

namespace orv {

namespace {

constexpr char16_t kHalfFirst = 0xFF61;       // ｡
constexpr char16_t kHalfLast = 0xFF9F;        // ﾟ
constexpr char16_t kHalfVoiced = 0xFF9E;      // ﾞ
constexpr char16_t kHalfSemiVoiced = 0xFF9F;  // ﾟ
constexpr size_t kHalfCount = kHalfLast - kHalfFirst + 1;

// Full-width form of each half-width katakana character U+FF61..U+FF9F, in code order.
constexpr char16_t kHalfToFull[kHalfCount] = {
    u'。', u'「', u'」', u'、', u'・', u'ヲ', u'ァ', u'ィ', u'ゥ', u'ェ', u'ォ', u'ャ', u'ュ',
    u'ョ', u'ッ', u'ー', u'ア', u'イ', u'ウ', u'エ', u'オ', u'カ', u'キ', u'ク', u'ケ', u'コ',
    u'サ', u'シ', u'ス', u'セ', u'ソ', u'タ', u'チ', u'ツ', u'テ', u'ト', u'ナ', u'ニ', u'ヌ',
    u'ネ', u'ノ', u'ハ', u'ヒ', u'フ', u'ヘ', u'ホ', u'マ', u'ミ', u'ム', u'メ', u'モ', u'ヤ',
    u'ユ', u'ヨ', u'ラ', u'リ', u'ル', u'レ', u'ロ', u'ワ', u'ン', u'゛', u'゜'};

// The letter a half-width katakana character becomes with a following ﾞ (0: none).
constexpr char16_t kHalfWithVoiced[kHalfCount] = {
    0,     0,     0,     0,     0,     u'ヺ', 0,     0,     0,     0,     0,     0,     0,
    0,     0,     0,     0,     0,     u'ヴ', 0,     0,     u'ガ', u'ギ', u'グ', u'ゲ', u'ゴ',
    u'ザ', u'ジ', u'ズ', u'ゼ', u'ゾ', u'ダ', u'ヂ', u'ヅ', u'デ', u'ド', 0,     0,     0,
    0,     0,     u'バ', u'ビ', u'ブ', u'ベ', u'ボ', 0,     0,     0,     0,     0,     0,
    0,     0,     0,     0,     0,     0,     0,     u'ヷ', 0,     0,     0};

// The letter a half-width katakana character becomes with a following ﾟ (0: none).
constexpr char16_t kHalfWithSemiVoiced[kHalfCount] = {
    0,     0,     0,     0,     0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0,     0,     0,     0,     0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, u'パ',
    u'ピ', u'プ', u'ペ', u'ポ', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// Half-width form of the full-width characters U+3000..U+30FF: one or two half-width
// characters (base letter and voiced mark), or none. Built from the tables above, so the
// two directions cannot drift apart.
constexpr char16_t kFullBlockFirst = 0x3000;
constexpr size_t kFullBlockCount = 0x100;
struct HalfForm {
  char16_t first = 0;
  char16_t mark = 0;
};

constexpr std::array<HalfForm, kFullBlockCount> makeFullToHalf() {
  std::array<HalfForm, kFullBlockCount> table{};
  for (size_t i = 0; i < kHalfCount; ++i) {
    const char16_t half = static_cast<char16_t>(kHalfFirst + i);
    table[kHalfToFull[i] - kFullBlockFirst] = {half, 0};
    if (kHalfWithVoiced[i]) table[kHalfWithVoiced[i] - kFullBlockFirst] = {half, kHalfVoiced};
    if (kHalfWithSemiVoiced[i])
      table[kHalfWithSemiVoiced[i] - kFullBlockFirst] = {half, kHalfSemiVoiced};
  }
  return table;
}
constexpr std::array<HalfForm, kFullBlockCount> kFullToHalf = makeFullToHalf();

constexpr char16_t kFullAsciiFirst = 0xFF01;  // ！
constexpr char16_t kFullAsciiLast = 0xFF5E;   // ～
constexpr char16_t kFullAsciiOffset = 0xFEE0;
constexpr char16_t kFullBlank = 0x3000;

bool isHalfKatakana(char16_t c) {
  return c >= kHalfFirst && c <= kHalfLast;
}
bool isFullAscii(char16_t c) {
  return c >= kFullAsciiFirst && c <= kFullAsciiLast;
}

// Appends the full-width form of the half-width katakana text[i], combining a following
// voiced or semi-voiced mark; returns the number of characters consumed.
size_t appendFullKatakana(Text& out, TextView text, size_t i) {
  const size_t k = text[i] - kHalfFirst;
  if (i + 1 < text.size()) {
    const char16_t next = text[i + 1];
    if (next == kHalfVoiced && kHalfWithVoiced[k]) {
      out.push_back(kHalfWithVoiced[k]);
      return 2;
    }
    if (next == kHalfSemiVoiced && kHalfWithSemiVoiced[k]) {
      out.push_back(kHalfWithSemiVoiced[k]);
      return 2;
    }
  }
  out.push_back(kHalfToFull[k]);
  return 1;
}

// True when foldKey changes the character (or may combine it with the next one).
bool needsKeyFold(char16_t c) {
  return (c >= u'A' && c <= u'Z') ||
         (c >= 0x3000 && (c == kFullBlank || isFullAscii(c) || isHalfKatakana(c)));
}

}  // namespace

Text foldKey(TextView name) {
  size_t i = 0;
  const size_t n = name.size();
  // Most names (ASCII in lower case, kanji, kana) need nothing: one scan and a copy.
  while (i < n && !needsKeyFold(name[i])) ++i;
  if (i == n) return Text(name);
  Text out;
  out.reserve(n);
  out.append(name.substr(0, i));
  while (i < n) {
    char16_t c = name[i];
    if (isHalfKatakana(c)) {
      i += appendFullKatakana(out, name, i);
      continue;
    }
    if (isFullAscii(c)) {
      c = static_cast<char16_t>(c - kFullAsciiOffset);
    } else if (c == kFullBlank) {
      c = u' ';
    }
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
    out.push_back(c);
    ++i;
  }
  return out;
}

Text toHalfWidth(TextView text) {
  Text out;
  out.reserve(text.size());
  for (char16_t c : text) {
    if (isFullAscii(c)) {
      out.push_back(static_cast<char16_t>(c - kFullAsciiOffset));
    } else if (c == kFullBlank) {
      out.push_back(u' ');
    } else if (c > kFullBlockFirst && c < kFullBlockFirst + kFullBlockCount &&
               kFullToHalf[c - kFullBlockFirst].first) {
      const HalfForm& h = kFullToHalf[c - kFullBlockFirst];
      out.push_back(h.first);
      if (h.mark) out.push_back(h.mark);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

Text toFullWidth(TextView text) {
  Text out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const char16_t c = text[i];
    if (c == u' ') {
      out.push_back(kFullBlank);
    } else if (c >= 0x21 && c <= 0x7E) {
      out.push_back(static_cast<char16_t>(c + kFullAsciiOffset));
    } else if (isHalfKatakana(c)) {
      i += appendFullKatakana(out, text, i);
      continue;
    } else {
      out.push_back(c);
    }
    ++i;
  }
  return out;
}

Text asciiWidthFold(TextView text) {
  Text out(text);
  for (char16_t& c : out) {
    if (isFullAscii(c)) {
      c = static_cast<char16_t>(c - kFullAsciiOffset);
    } else if (c == kFullBlank) {
      c = u' ';
    }
  }
  return out;
}

Text toUpperCase(TextView text) {
  Text out(text);
  for (char16_t& c : out) {
    if ((c >= u'a' && c <= u'z') || (c >= u'ａ' && c <= u'ｚ')) c = static_cast<char16_t>(c - 32);
  }
  return out;
}

Text toLowerCase(TextView text) {
  Text out(text);
  for (char16_t& c : out) {
    if ((c >= u'A' && c <= u'Z') || (c >= u'Ａ' && c <= u'Ｚ')) c = static_cast<char16_t>(c + 32);
  }
  return out;
}

namespace {

// Hiragana ぁ..ゖ and katakana ァ..ヶ lie 0x60 apart, as do the iteration marks ゝゞ and ヽヾ.
constexpr char16_t kKanaOffset = 0x60;
bool isConvertibleHiragana(char16_t c) {
  return (c >= u'ぁ' && c <= u'ゖ') || c == u'ゝ' || c == u'ゞ';
}
bool isConvertibleKatakana(char16_t c) {
  return (c >= u'ァ' && c <= u'ヶ') || c == u'ヽ' || c == u'ヾ';
}

}  // namespace

Text hiraganaToKatakana(TextView text) {
  Text out(text);
  for (char16_t& c : out)
    if (isConvertibleHiragana(c)) c = static_cast<char16_t>(c + kKanaOffset);
  return out;
}

Text katakanaToHiragana(TextView text) {
  Text out(text);
  for (char16_t& c : out)
    if (isConvertibleKatakana(c)) c = static_cast<char16_t>(c - kKanaOffset);
  return out;
}

bool isHalfWidthChar(char16_t c) {
  return c < 0x80 || isHalfKatakana(c);
}

}  // namespace orv
