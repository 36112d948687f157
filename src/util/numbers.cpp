// The one number parser and the one number formatter of the whole program.
#include "util/numbers.h"

#include <locale.h>
#include <stdlib.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "util/japanese.h"

namespace orv {

namespace {

bool isDigit(char16_t c) {
  return c >= u'0' && c <= u'9';
}
bool isNumberBlank(char16_t c) {
  return c == u' ' || c == u'\t';
}

int hexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// Exact powers of ten a double holds (10^22 is the last one).
constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Converts an ASCII decimal number text (already checked, no leading "+") to a double.
// Values beyond the double range give nullopt; values too small for it give 0.
std::optional<double> convertDecimal(const char* first, const char* last) {
  double value = 0;
  auto [ptr, ec] = std::from_chars(first, last, value, std::chars_format::general);
  if (ec == std::errc()) return ptr == last ? std::optional<double>(value) : std::nullopt;
  if (ec != std::errc::result_out_of_range) return std::nullopt;
  // Out of range: strtod tells overflow (HUGE_VAL) from underflow (0 or a subnormal); it
  // runs in the "C" locale so that "." stays the decimal point whatever the user's locale.
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  std::string copy(first, last);
  double slow = strtod_l(copy.c_str(), nullptr, cLocale);
  if (std::isinf(slow)) return std::nullopt;
  return slow;
}

// Reads a hexadecimal "&H" number at text[pos]; sets `end` past its last digit.
std::optional<double> readHex(TextView text, size_t pos, size_t& end) {
  if (pos + 2 > text.size() || text[pos] != u'&' ||
      (text[pos + 1] != u'H' && text[pos + 1] != u'h'))
    return std::nullopt;
  size_t i = pos + 2;
  double value = 0;
  while (i < text.size() && hexValue(text[i]) >= 0) value = value * 16 + hexValue(text[i++]);
  // Up to 16 digits (64 bits); more would lose digits silently.
  if (i == pos + 2 || i - pos - 2 > 16) return std::nullopt;
  end = i;
  return value;
}

// Length of the decimal number starting at text[pos] (sign, digits with at most one point,
// optional exponent), or 0 when no digit is there. `whole` asks for the exponent to be
// complete when an "e" is present (the strict test); otherwise a bare "e" ends the number.
size_t scanDecimal(TextView text, size_t pos, bool whole) {
  size_t i = pos;
  const size_t n = text.size();
  if (i < n && (text[i] == u'+' || text[i] == u'-')) ++i;
  size_t digits = 0;
  while (i < n && isDigit(text[i])) ++i, ++digits;
  if (i < n && text[i] == u'.') {
    ++i;
    while (i < n && isDigit(text[i])) ++i, ++digits;
  }
  if (digits == 0) return 0;
  if (i < n && (text[i] == u'e' || text[i] == u'E')) {
    size_t j = i + 1;
    if (j < n && (text[j] == u'+' || text[j] == u'-')) ++j;
    size_t expStart = j;
    while (j < n && isDigit(text[j])) ++j;
    if (j > expStart) {
      i = j;
    } else if (whole) {
      return 0;
    }
  }
  return i - pos;
}

// Converts text[pos, pos+len) (ASCII by construction) to a double.
std::optional<double> decimalValue(TextView text, size_t pos, size_t len) {
  char buf[64];
  std::string big;
  char* out = buf;
  if (len >= sizeof buf) {
    big.resize(len);
    out = big.data();
  }
  size_t k = 0;
  for (size_t i = pos; i < pos + len; ++i) {
    if (text[i] == u'+') continue;  // from_chars takes no plus sign
    out[k++] = static_cast<char>(text[i]);
  }
  return convertDecimal(out, out + k);
}

// Appends the decimal digits of a non-negative integer below 10^19.
// Two digits at a time: whole numbers are formatted for every arithmetic result.
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

void appendUnsigned(Text& out, unsigned long long v) {
  char16_t buf[24];
  int n = 24;
  while (v >= 100) {
    unsigned pair = static_cast<unsigned>(v % 100) * 2;
    v /= 100;
    buf[--n] = static_cast<char16_t>(kDigitPairs[pair + 1]);
    buf[--n] = static_cast<char16_t>(kDigitPairs[pair]);
  }
  if (v >= 10) {
    unsigned pair = static_cast<unsigned>(v) * 2;
    buf[--n] = static_cast<char16_t>(kDigitPairs[pair + 1]);
    buf[--n] = static_cast<char16_t>(kDigitPairs[pair]);
  } else {
    buf[--n] = static_cast<char16_t>(u'0' + v);
  }
  out.append(buf + n, static_cast<size_t>(24 - n));
}

}  // namespace

namespace {

// Whether `c`, or the half-width form of a full-width `c`, can stand in a number text.
bool numberChar(char16_t c) {
  if (c >= u'！' && c <= u'～') c = static_cast<char16_t>(c - (u'！' - u'!'));
  if (c == u'\u3000') c = u' ';
  return isDigit(c) || hexValue(c) >= 0 || c == u'+' || c == u'-' || c == u'.' || c == u'&' ||
         c == u'H' || c == u'h' || c == u'e' || c == u'E' || isNumberBlank(c);
}

std::optional<double> parseHalfWidthNumber(TextView text) {
  size_t b = 0, e = text.size();
  while (b < e && isNumberBlank(text[b])) ++b;
  while (e > b && isNumberBlank(text[e - 1])) --e;
  if (b == e) return std::nullopt;
  TextView body = text.substr(b, e - b);

  // Fast path for plain integers of up to 15 digits, the commonest number a script holds.
  {
    size_t i = 0;
    bool negative = false;
    if (body[0] == u'-' || body[0] == u'+') negative = body[i++] == u'-';
    if (i < body.size() && body.size() - i <= 15) {
      long long v = 0;
      size_t j = i;
      while (j < body.size() && isDigit(body[j])) v = v * 10 + (body[j++] - u'0');
      if (j == body.size() && j > i)
        return negative ? -static_cast<double>(v) : static_cast<double>(v);
    }
  }

  if (body[0] == u'&') {
    size_t end = 0;
    auto v = readHex(body, 0, end);
    if (v && end == body.size()) return v;
    return std::nullopt;
  }
  size_t len = scanDecimal(body, 0, true);
  if (len == 0 || len != body.size()) return std::nullopt;
  return decimalValue(body, 0, len);
}

}  // namespace

std::optional<double> parseStrictNumber(TextView text) {
  // A text whose first character no number holds (a dictionary key, most words) is turned
  // down before any parsing.
  if (text.empty() || !numberChar(text[0])) return std::nullopt;
  if (auto v = parseHalfWidthNumber(text)) return v;
  // Full-width digits are numbers wherever half-width ones are. A text with a character
  // that no number holds is turned down at that character, so most texts cost nothing here.
  bool fullWidth = false;
  for (char16_t c : text) {
    if (!numberChar(c)) return std::nullopt;
    fullWidth = fullWidth || c >= u'！' || c == u'\u3000';
  }
  if (!fullWidth) return std::nullopt;
  return parseHalfWidthNumber(asciiWidthFold(text));
}

bool IsNumber(TextView text) {
  return parseStrictNumber(text).has_value();
}

double ToNumber(TextView text) {
  if (auto v = parseStrictNumber(text)) return *v;
  // Full-width forms to ASCII, blanks (half-width, full-width, tab) dropped.
  Text folded = asciiWidthFold(text);
  Text compact;
  compact.reserve(folded.size());
  for (char16_t c : folded)
    if (!isNumberBlank(c)) compact.push_back(c);
  if (!compact.empty() && compact[0] == u'&') {
    size_t end = 0;
    if (auto v = readHex(compact, 0, end)) return *v;
    return 0;
  }
  size_t len = scanDecimal(compact, 0, false);
  if (len == 0) return 0;
  auto v = decimalValue(compact, 0, len);
  if (!v) return 0;  // beyond the double range
  return *v;
}

void formatNumberInto(Text& out, double value) {
  // Fast path: whole numbers below 10^15 are exact in a double and print digit by digit,
  // into the caller's buffer.
  if (value > -1e15 && value < 1e15 && value == std::trunc(value)) {
    out.clear();
    long long v = static_cast<long long>(value);
    if (v < 0) {
      out.push_back(u'-');
      appendUnsigned(out, static_cast<unsigned long long>(-v));
    } else {
      appendUnsigned(out, static_cast<unsigned long long>(v));
    }
    return;
  }
  out = formatNumber(value);
}

bool isWholeNumberText(TextView text, double& out) {
  const char16_t* p = text.data();
  const char16_t* const end = p + text.size();
  const bool negative = p != end && *p == u'-';
  p += negative;
  const size_t digits = static_cast<size_t>(end - p);
  if (digits == 0 || digits > 15 || (*p == u'0' && (digits > 1 || negative))) return false;
  long long v = 0;
  for (; p != end; ++p) {
    const unsigned digit = static_cast<unsigned>(*p) - u'0';
    if (digit > 9) return false;
    v = v * 10 + digit;
  }
  out = static_cast<double>(negative ? -v : v);
  return true;
}

Text formatNumber(double value) {
  if (!std::isfinite(value) || value == 0) return u"0";
  Text out;
  if (value > -1e15 && value < 1e15 && value == std::trunc(value)) {
    formatNumberInto(out, value);
    return out;
  }

  // The shortest decimal digits that read back as this double ("d.ddde[+-]x"), then
  // rounded half away from zero to 15 significant digits. Rounding the shortest digits
  // rather than the exact binary value keeps a result that was itself rounded to 15
  // places (1.414213562373095) showing as the script's author expects (1.4142135623731).
  char buf[40];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  if (ec != std::errc()) return u"0";
  const char* p = buf;
  bool negative = false;
  if (*p == '-') {
    negative = true;
    ++p;
  }
  char digits[24];
  int nd = 0;
  for (; p < end && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9' && nd < 24) digits[nd++] = *p;
  int exponent = 0;
  std::from_chars(p + 1 + (p[1] == '+'), end, exponent);  // p points at 'e'
  constexpr int kSignificant = 15;
  if (nd > kSignificant) {
    const bool up = digits[kSignificant] >= '5';
    nd = kSignificant;
    if (up) {
      int i = nd - 1;
      while (i >= 0 && digits[i] == '9') digits[i--] = '0';
      if (i >= 0) {
        ++digits[i];
      } else {  // 999...9 carried into a new leading digit
        digits[0] = '1';
        nd = 1;
        ++exponent;
      }
    }
  }
  while (nd > 1 && digits[nd - 1] == '0') --nd;
  if (nd == 1 && digits[0] == '0') return u"0";

  if (negative) out.push_back(u'-');
  if (exponent >= -4 && exponent <= 14) {
    if (exponent < 0) {
      out.append(u"0.");
      out.append(static_cast<size_t>(-exponent - 1), u'0');
      for (int i = 0; i < nd; ++i) out.push_back(static_cast<char16_t>(digits[i]));
    } else {
      for (int i = 0; i <= exponent; ++i)
        out.push_back(i < nd ? static_cast<char16_t>(digits[i]) : u'0');
      if (nd > exponent + 1) {
        out.push_back(u'.');
        for (int i = exponent + 1; i < nd; ++i) out.push_back(static_cast<char16_t>(digits[i]));
      }
    }
    return out;
  }
  out.push_back(static_cast<char16_t>(digits[0]));
  if (nd > 1) {
    out.push_back(u'.');
    for (int i = 1; i < nd; ++i) out.push_back(static_cast<char16_t>(digits[i]));
  }
  out.push_back(u'E');
  out.push_back(exponent < 0 ? u'-' : u'+');
  int absExp = exponent < 0 ? -exponent : exponent;
  if (absExp < 10) out.push_back(u'0');
  appendUnsigned(out, static_cast<unsigned long long>(absExp));
  return out;
}

double roundToPlaces(double value, int places) {
  if (!std::isfinite(value) || std::fabs(value) >= 1e15) return value;
  if (places >= 0 && value == std::trunc(value)) return value;  // whole numbers stay as they are
  if (places > 22 || places < -22) return value;
  // Beyond 2^52 the scaled value has no fraction left: the value is already that coarse.
  constexpr double kNoFraction = 4503599627370496.0;
  if (places >= 0) {
    const double scale = kPow10[places];
    const double scaled = value * scale;
    if (std::fabs(scaled) >= kNoFraction) return value;
    return std::round(scaled) / scale;  // std::round takes halves away from zero
  }
  const double scale = kPow10[-places];
  return std::round(value / scale) * scale;
}

namespace {

// Rounds halves to the even neighbour, independent of the floating-point environment.
double roundHalfEven(double v) {
  double f = std::floor(v);
  double diff = v - f;
  if (diff > 0.5) return f + 1;
  if (diff < 0.5) return f;
  return std::fmod(f, 2.0) == 0 ? f : f + 1;
}

std::optional<int> toIntRange(double value, double low, double high) {
  if (std::isnan(value)) return std::nullopt;
  double r = roundHalfEven(value);
  if (r < low || r > high) return std::nullopt;
  return static_cast<int>(r);
}

}  // namespace

std::optional<int> toInt16(double value) {
  return toIntRange(value, -32768.0, 32767.0);
}

std::optional<int> toInt32(double value) {
  return toIntRange(value, static_cast<double>(std::numeric_limits<int>::min()),
                    static_cast<double>(std::numeric_limits<int>::max()));
}

}  // namespace orv
