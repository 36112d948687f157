// The number and colour functions. Several keep fixed quirks that scripts rely on: the
// value of "円周率" and the degree factor built on it, "切り上げ" adding 0.9, and
// "四捨五入" counting its place from 1.
#include "library/numbers.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <random>

#include "core/engine.h"
#include "core/errors.h"
#include "core/evaluate.h"
#include "library/arguments.h"
#include "library/families.h"
#include "library/format.h"
#include "util/colour.h"
#include "util/japanese.h"
#include "util/numbers.h"

namespace orv {

namespace {

// Pi as the language has always had it, and degrees to radians built on it.
constexpr double kPi = 3.14159;
constexpr double kRadiansPerDegree = kPi / 180;

// The argument of a one-argument function read as a number: its value, or the leading
// number of its half-width form.
double numberArgument(Orv& engine, const Text& args) {
  return ToNumber(Evaluate(engine, args));
}

// The text of a numeric result: empty for an undefined result (the square root of a
// negative number), an overflow for an infinite one.
Text numberResult(Orv& engine, double value) {
  if (std::isnan(value)) return {};
  if (std::isinf(value)) {
    engine.overflowRaised = true;
    return {};
  }
  return formatNumber(value);
}

// Rounds to 15 significant digits, the precision numbers are shown with.
double significant15(double value) {
  if (!std::isfinite(value) || value == 0) return value;
  char buf[40];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
  if (ec != std::errc()) return value;
  double out = value;
  std::from_chars(buf, end, out);
  return out;
}

// x × 10^places without the binary noise of the product, so that 0.29 at two places is 29
// rather than 28.999999999999996 and a cut or a rounding lands where the digits say.
double shifted(double x, int places) {
  return significant15(x * std::pow(10.0, places));
}
double unshifted(double whole, int places) {
  return places >= 0 ? whole / std::pow(10.0, places) : whole * std::pow(10.0, -places);
}

// A count of places whose power of ten a double cannot hold overflows, as the power would.
bool placesFit(Orv& engine, long places) {
  if (places >= -308 && places <= 308) return true;
  engine.overflowRaised = true;
  return false;
}

// ---- rounding ----

// "切り捨て": 1 number (から), 2 decimals d (位): toward zero, to d decimals.
void FunctionTruncate(Orv& engine, Text& result, const Text& args) {
  TextList a = EvaluatedArguments(engine, args);
  const double x = ArgNumber(a, 0);
  auto places = ArgWhole(engine, a, 1);
  if (!places || !placesFit(engine, *places)) return;
  if (*places == 0) {
    result = numberResult(engine, std::trunc(x));
    return;
  }
  const int d = static_cast<int>(*places);
  result = numberResult(engine, unshifted(std::trunc(shifted(x, d)), d));
}

// "小数切り捨て": the largest whole number not above the number.
void FunctionFloor(Orv& engine, Text& result, const Text& args) {
  result = numberResult(engine, std::floor(numberArgument(engine, args)));
}

// "四捨五入": 1 number (から), 2 place p (位): halves away from zero. Place 1 (or 0, or
// none) is the whole number, place 2 one decimal, place -1 the tens.
void FunctionRound(Orv& engine, Text& result, const Text& args) {
  TextList a = EvaluatedArguments(engine, args);
  const double x = ArgNumber(a, 0);
  auto place = ArgWhole(engine, a, 1);
  if (!place || !placesFit(engine, *place)) return;
  int p = static_cast<int>(*place);
  if (p > 0) --p;
  const double half = x < 0 ? -0.5 : 0.5;
  if (p == 0) {
    result = numberResult(engine, std::trunc(significant15(x) + half));
    return;
  }
  result = numberResult(engine, unshifted(std::trunc(shifted(x, p) + half), p));
}

// "切り上げ": 1 number, 2 decimals d: Int(x + 0.9), so a fraction below 0.1 is not raised.
void FunctionRoundUp(Orv& engine, Text& result, const Text& args) {
  TextList a = EvaluatedArguments(engine, args);
  const double x = ArgNumber(a, 0);
  auto places = ArgWhole(engine, a, 1);
  if (!places || !placesFit(engine, *places)) return;
  const int d = static_cast<int>(*places);
  if (d == 0) {
    result = numberResult(engine, std::floor(significant15(x + 0.9)));
    return;
  }
  result = numberResult(engine, unshifted(std::floor(significant15(shifted(x, d) + 0.9)), d));
}

// ---- functions of one number ----

template <double (*F)(double)>
void numberFunction(Orv& engine, Text& result, const Text& args) {
  result = numberResult(engine, F(numberArgument(engine, args)));
}

double absolute(double x) {
  return std::fabs(x);
}
double squareRoot(double x) {
  return x < 0 ? NAN : std::sqrt(x);
}
double exponential(double x) {
  return std::exp(x);
}
double logarithm(double x) {
  return x <= 0 ? NAN : std::log(x);
}
double sine(double degrees) {
  return std::sin(degrees * kRadiansPerDegree);
}
double cosine(double degrees) {
  return std::cos(degrees * kRadiansPerDegree);
}
double tangent(double degrees) {
  return std::tan(degrees * kRadiansPerDegree);
}
double radians(double degrees) {
  return degrees * kRadiansPerDegree;
}
double arcTangent(double x) {
  return std::atan(x);
}
// Both through the arc tangent, so 1 and -1 have no value.
double arcSine(double x) {
  const double root = std::sqrt(1 - x * x);
  return root > 0 ? std::atan(x / root) : NAN;
}
double arcCosine(double x) {
  const double root = std::sqrt(1 - x * x);
  return root > 0 ? std::atan(-x / root) + 2 * std::atan(1.0) : NAN;
}

void FunctionPi(Orv&, Text& result, const Text&) {
  result = formatNumber(kPi);
}

// "乱数": a whole number from 0 to n, from the engine's generator (seeded at every run).
void FunctionRandom(Orv& engine, Text& result, const Text& args) {
  auto n = toInt32(numberArgument(engine, args));
  if (!n || *n == INT32_MAX) {  // n + 1 would not fit
    ReportError(engine, ErrorCode::NumberTooLarge, MsgIcon::Error);
    return;
  }
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  // The distribution may round up to exactly 1 on rare draws; the range stops below it.
  const double r = std::min(uniform(engine.random), std::nextafter(1.0, 0.0));
  result = formatNumber(std::floor((static_cast<double>(*n) + 1) * r));
}

// ---- bitwise logic on 32-bit whole numbers ----

template <int32_t (*Op)(int32_t, int32_t)>
void bitwiseFunction(Orv& engine, Text& result, const Text& args) {
  TextList a = EvaluatedArguments(engine, args);
  auto x = ArgWhole(engine, a, 0);
  auto y = ArgWhole(engine, a, 1);
  if (!x || !y) return;
  result = intText(Op(static_cast<int32_t>(*x), static_cast<int32_t>(*y)));
}

int32_t bitOr(int32_t a, int32_t b) {
  return a | b;
}
int32_t bitAnd(int32_t a, int32_t b) {
  return a & b;
}
int32_t bitXor(int32_t a, int32_t b) {
  return a ^ b;
}
int32_t bitEqv(int32_t a, int32_t b) {
  return ~(a ^ b);
}
int32_t bitImp(int32_t a, int32_t b) {
  return ~a | b;
}

// ---- bases ----

int hexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// "１０進数": hexadecimal digits (with or without "&h") to decimal; a character that is no
// hexadecimal digit gives an empty value.
void FunctionFromHex(Orv& engine, Text& result, const Text& args) {
  Text digits = toHalfWidth(Evaluate(engine, args));
  if (digits.size() >= 2 && digits[0] == u'&' && (digits[1] == u'h' || digits[1] == u'H'))
    digits.erase(0, 2);
  double value = 0;
  for (char16_t c : digits) {
    const int d = hexDigit(c);
    if (d < 0) return;
    value = value * 16 + d;
  }
  result = formatNumber(value);
}

// "１６進数": a whole number in upper-case hexadecimal; 0 is "0" and a negative number is
// written in its 32-bit two's complement ("FFFFFFFF" for -1).
void FunctionToHex(Orv& engine, Text& result, const Text& args) {
  auto n = ArgWhole(engine, TextList{Evaluate(engine, args)}, 0);
  if (!n) return;
  static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  uint32_t v = static_cast<uint32_t>(static_cast<int32_t>(*n));
  Text out;
  do {
    out.insert(out.begin(), kDigits[v % 16]);
    v /= 16;
  } while (v != 0);
  result = out;
}

// ---- number texts ----

std::optional<double> strictNumber(const Text& value) {
  return parseStrictNumber(trim(asciiWidthFold(value)));
}

// "パーセント": the number as a percentage with two decimals and grouped thousands.
void FunctionPercent(Orv& engine, Text& result, const Text& args) {
  if (auto x = strictNumber(Evaluate(engine, args))) result = FormatNumberWith(*x, u"#,##0.00%");
}

// "通貨形式": the number as yen: the sign, grouped thousands, no decimals.
void FunctionCurrency(Orv& engine, Text& result, const Text& args) {
  if (auto x = strictNumber(Evaluate(engine, args)))
    result = FormatNumberWith(*x, u"¥#,##0;-¥#,##0");
}

// "ファイルサイズ形式": a short text (under 10 characters) is an unsigned 32-bit count,
// as the system's 32-bit routine takes it; a longer one a signed 64-bit count.
void FunctionByteSize(Orv& engine, Text& result, const Text& args) {
  const Text value = Evaluate(engine, args);
  long long bytes;
  if (value.size() < 10) {
    auto n = ArgWhole(engine, TextList{value}, 0);
    if (!n) return;
    bytes = static_cast<uint32_t>(static_cast<int32_t>(*n));
  } else {
    const double v = std::nearbyint(ToNumber(value));
    if (!(std::fabs(v) < 9223372036854775808.0)) {
      engine.overflowRaised = true;
      return;
    }
    bytes = static_cast<long long>(v);
  }
  result = ByteSizeText(bytes);
}

// ---- colours ----

// "ＲＧＢ": 1 red, 2 green, 3 blue; above 255 counts as 255, below 0 gives no colour.
void FunctionRgb(Orv& engine, Text& result, const Text& args) {
  TextList a = EvaluatedArguments(engine, args);
  int c[3];
  for (size_t i = 0; i < 3; ++i) {
    auto v = ArgWhole(engine, a, i);
    if (!v || *v < 0) return;
    c[i] = static_cast<int>(std::min<long>(*v, 255));
  }
  result = ColourText(Rgb(c[0], c[1], c[2]));
}

// "ＨＬＳ": 1 hue, 2 lightness, 3 saturation, each 0..240.
void FunctionHls(Orv& engine, Text& result, const Text& args) {
  TextList a = EvaluatedArguments(engine, args);
  int c[3];
  for (size_t i = 0; i < 3; ++i) {
    auto v = ArgWhole(engine, a, i);
    if (!v) return;
    c[i] = static_cast<int>(std::clamp<long>(*v, 0, 240));
  }
  result = ColourText(ColourFromHls(c[0], c[1], c[2]));
}

}  // namespace

Text ByteSizeText(long long bytes) {
  if (bytes < 1024) return intText(bytes) + u" バイト";
  static constexpr const char16_t* kUnits[] = {u"KB", u"MB", u"GB", u"TB", u"PB", u"EB"};
  using Wide = unsigned __int128;
  const Wide n = static_cast<Wide>(bytes);
  // The largest unit that keeps the count below 1000 of it.
  int unit = 0;
  Wide divisor = 1024;
  while (unit < 5 && n >= divisor * 1000) {
    divisor *= 1024;
    ++unit;
  }
  // Three significant digits, the rest cut off.
  const int decimals = n < divisor * 10 ? 2 : n < divisor * 100 ? 1 : 0;
  Wide scale = 1;
  for (int i = 0; i < decimals; ++i) scale *= 10;
  const Wide cut = n * scale / divisor;
  Text out = intText(static_cast<long long>(cut / scale));
  if (decimals > 0) {
    Text fraction = intText(static_cast<long long>(cut % scale));
    fraction.insert(0, static_cast<size_t>(decimals) - fraction.size(), u'0');
    out += u"." + fraction;
  }
  return out + u" " + kUnits[unit];
}

long long ColourFromHls(int hue, int lightness, int saturation) {
  // The system's conversion on its 0..240 scale, in whole numbers with its roundings.
  constexpr int kScale = 240;
  constexpr int kRgbMax = 255;
  if (saturation == 0) {
    const int grey = lightness * kRgbMax / kScale;
    return Rgb(grey, grey, grey);
  }
  const int high = lightness <= kScale / 2
                       ? (lightness * (kScale + saturation) + kScale / 2) / kScale
                       : lightness + saturation - (lightness * saturation + kScale / 2) / kScale;
  const int low = 2 * lightness - high;
  auto channel = [&](int h) {
    if (h < 0) h += kScale;
    if (h > kScale) h -= kScale;
    int v;
    if (h < kScale / 6) {
      v = low + ((high - low) * h + kScale / 12) / (kScale / 6);
    } else if (h < kScale / 2) {
      v = high;
    } else if (h < kScale * 2 / 3) {
      v = low + ((high - low) * (kScale * 2 / 3 - h) + kScale / 12) / (kScale / 6);
    } else {
      v = low;
    }
    return std::clamp((v * kRgbMax + kScale / 2) / kScale, 0, 255);
  };
  return Rgb(channel(hue + kScale / 3), channel(hue), channel(hue - kScale / 3));
}

void BindNumberFunctions(Orv& engine) {
  BindFunctions(engine, {
                            {u"切り捨て", FunctionTruncate},
                            {u"小数切り捨て", FunctionFloor},
                            {u"四捨五入", FunctionRound},
                            {u"切り上げ", FunctionRoundUp},
                            {u"絶対値", numberFunction<absolute>},
                            {u"平方根", numberFunction<squareRoot>},
                            {u"べき乗", numberFunction<exponential>},
                            {u"ログ", numberFunction<logarithm>},
                            {u"サイン", numberFunction<sine>},
                            {u"コサイン", numberFunction<cosine>},
                            {u"タンジェント", numberFunction<tangent>},
                            {u"ラジアン", numberFunction<radians>},
                            {u"アークタンジェント", numberFunction<arcTangent>},
                            {u"アークサイン", numberFunction<arcSine>},
                            {u"アークコサイン", numberFunction<arcCosine>},
                            {u"円周率", FunctionPi},
                            {u"乱数", FunctionRandom},
                            {u"論理和", bitwiseFunction<bitOr>},
                            {u"論理積", bitwiseFunction<bitAnd>},
                            {u"排他的論理和", bitwiseFunction<bitXor>},
                            {u"論理等価", bitwiseFunction<bitEqv>},
                            {u"論理包含", bitwiseFunction<bitImp>},
                            {u"１０進数", FunctionFromHex},
                            {u"１６進数", FunctionToHex},
                            {u"パーセント", FunctionPercent},
                            {u"通貨形式", FunctionCurrency},
                            {u"ファイルサイズ形式", FunctionByteSize},
                            {u"ＲＧＢ", FunctionRgb},
                            {u"ＨＬＳ", FunctionHls},
                        });
}

}  // namespace orv
