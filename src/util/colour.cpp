// Colour values.
#include "util/colour.h"

#include "util/message_tables.h"
#include "util/numbers.h"

namespace orv {
namespace {

// Turns the colour texts scripts write into 32-bit colour numbers and back. ColourFromText tries a
// plain number through numberedColour, then a colour name through colourName (which yields a
// number or an "&h" text), then "&h" hex read by hexValue, then "#" and a decimal; anything else
// is 0. ColourText writes "&h" and red, green, blue.
constexpr int64_t kPalette[16] = {
    Rgb(0, 0, 0),       Rgb(0, 0, 128),   Rgb(0, 128, 0),   Rgb(0, 128, 128),
    Rgb(128, 0, 0),     Rgb(128, 0, 128), Rgb(128, 128, 0), Rgb(192, 192, 192),
    Rgb(128, 128, 128), Rgb(0, 0, 255),   Rgb(0, 255, 0),   Rgb(0, 255, 255),
    Rgb(255, 0, 0),     Rgb(255, 0, 255), Rgb(255, 255, 0), Rgb(255, 255, 255),
};
constexpr int64_t kSystemColours[7] = {0x8000000F, 0x80000008, 0x80000001, 0x80000018,
                                       0x80000002, 0x80000003, 0x8000000D};

int64_t numberedColour(double n) {
  // Only whole numbers select an entry: 3 gives the fourth palette entry, while 3.5 falls through
  // to 0.
  if (n >= 0 && n <= 15 && n == static_cast<int64_t>(n)) return kPalette[static_cast<int>(n)];
  if (n >= 16 && n <= 22 && n == static_cast<int64_t>(n))
    return kSystemColours[static_cast<int>(n) - 16];
  return 0;
}

bool hexValue(TextView digits, int64_t& out) {
  // An empty digit run is unreadable, so "&h" alone gives 0.
  if (digits.empty()) return false;
  out = 0;
  for (char16_t c : digits) {
    int d;
    if (c >= u'0' && c <= u'9')
      d = c - u'0';
    else if (c >= u'a' && c <= u'f')
      d = c - u'a' + 10;
    else if (c >= u'A' && c <= u'F')
      d = c - u'A' + 10;
    else
      return false;
    out = out * 16 + d;
  }
  return true;
}

// An empty result from TableValue means no entry; the exact text wins over either stripped suffix.
Text colourName(TextView text) {
  Text found = TableValue(kColourNames, text);
  if (!found.empty()) return found;
  if (endsWith(text, u"色")) found = TableValue(kColourNames, text.substr(0, text.size() - 1));
  if (found.empty() && endsWith(text, u"いろ"))
    found = TableValue(kColourNames, text.substr(0, text.size() - 2));
  return found;
}

}  // namespace

int64_t ColourFromText(TextView value) {
  // A text beginning with "&h" skips this step so that it reaches the hex branch, where six and
  // eight digits are told apart.
  if (auto n = parseStrictNumber(value); n && !startsWith(asciiLower(value), u"&h"))
    return numberedColour(*n);
  Text text(value);
  if (Text named = colourName(text); !named.empty()) {
    if (auto n = parseStrictNumber(named); n && !startsWith(asciiLower(named), u"&h"))
      return numberedColour(*n);
    text = named;
  }
  if (startsWith(asciiLower(text), u"&h")) {
    int64_t v = 0;
    if (!hexValue(TextView(text).substr(2), v)) return 0;
    // The length counts the "&h": ten characters are eight digits taken as they are, and eight are
    // "RRGGBB", so "&hFF0080" gives Rgb(255, 0, 128).
    if (text.size() == 10) return v;
    if (text.size() == 8)
      return Rgb(static_cast<int>((v >> 16) & 0xFF), static_cast<int>((v >> 8) & 0xFF),
                 static_cast<int>(v & 0xFF));
    return v;
  }
  if (startsWith(text, u"#")) {
    auto n = parseStrictNumber(TextView(text).substr(1));
    return n ? static_cast<int64_t>(*n) : 0;
  }
  return 0;
}

Text ColourText(int64_t value) {
  static const char16_t* kHex = u"0123456789ABCDEF";
  Text out = u"&h";
  // Negative values and values with bit 31 set print their low 32 bits, unpadded, instead of three
  // colour bytes.
  if (value < 0 || (value & 0x80000000LL)) {
    uint32_t v = static_cast<uint32_t>(value);
    Text digits;
    do {
      digits.insert(digits.begin(), kHex[v & 0xF]);
      v >>= 4;
    } while (v);
    return out + digits;
  }
  int parts[3] = {static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                  static_cast<int>((value >> 16) & 0xFF)};
  for (int p : parts) {
    out.push_back(kHex[p >> 4]);
    out.push_back(kHex[p & 0xF]);
  }
  return out;
}

}  // namespace orv
