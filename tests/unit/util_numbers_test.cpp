// Number parsing, formatting, rounding and integer conversion.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "util/numbers.h"

namespace orv {
namespace {

// One row for the strict parsers: the text, whether it counts as a number, and the value
// parseStrictNumber must give when it does.
struct StrictCase {
  const char16_t* text;
  bool isNumber;
  double value;  // checked when isNumber
};

TEST(NumbersTest, IsNumberAndStrictValue) {
  // The whole text must be one number once outer blanks, half- or full-width, are trimmed; a blank
  // inside, a trailing letter, a thousands separator, a 0x prefix, inf or nan rejects it. &H hex
  // takes either letter case and needs at least one hex digit. Half- and full-width digits may
  // mix, as 1２ shows.
  const StrictCase cases[] = {
      {u"0", true, 0},          {u"42", true, 42},
      {u"-17", true, -17},      {u"+8", true, 8},
      {u"3.25", true, 3.25},    {u".5", true, 0.5},
      {u"5.", true, 5},         {u"-.5", true, -0.5},
      {u"1e5", true, 1e5},      {u"2.5E-3", true, 2.5e-3},
      {u"-1.5e+2", true, -150}, {u"  12  ", true, 12},
      {u"\t7\t", true, 7},      {u"123456789012345678", true, 123456789012345678.0},
      {u"0.1", true, 0.1},      {u"1e-400", true, 0},  // too small for a double: zero
      {u"&HFF", true, 255},     {u"&hff", true, 255},
      {u"&H10", true, 16},      {u"", false, 0},
      {u"   ", false, 0},       {u"-", false, 0},
      {u".", false, 0},         {u"+.", false, 0},
      {u"1.2.3", false, 0},     {u"1e", false, 0},
      {u"1e+", false, 0},       {u"e5", false, 0},
      {u"12abc", false, 0},     {u"1 2", false, 0},
      {u"- 3", false, 0},       {u"--3", false, 0},
      {u"１２", true, 12},  // full-width forms are numbers as half-width ones are
      {u"－１．５", true, -1.5}, {u"　１２　", true, 12},
      {u"１２ａ", false, 0},     {u"ａ", false, 0},
      {u"1２", true, 12},
      {u"1,000", false, 0},     {u"&H", false, 0},
      {u"&HG", false, 0},       {u"1e400", false, 0},  // beyond the double range
      {u"inf", false, 0},       {u"nan", false, 0},
      {u"0x10", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(toUtf8(c.text));
    EXPECT_EQ(IsNumber(c.text), c.isNumber);
    // IsNumber and parseStrictNumber must agree on every row, so a change to one needs the same
    // change to the other.
    auto v = parseStrictNumber(c.text);
    ASSERT_EQ(v.has_value(), c.isNumber);
    // Exact equality holds only if parsing rounds to the nearest double, as the compiler does for
    // the expected literal such as 0.1.
    if (v) {
      EXPECT_EQ(*v, c.value);
    }
  }
}

struct ToNumberCase {
  const char16_t* text;
  double value;
};

TEST(NumbersTest, ToNumberTakesLeadingNumberOfFoldedText) {
  // Unlike the strict check, ToNumber folds full-width forms and drops every blank first (" - 3"
  // becomes "-3"), then reads the longest leading number and ignores the rest. Text that starts
  // with no number gives 0, an exponent marker without digits is dropped ("2e" is 2), and an
  // out-of-range 1e400 gives 0.
  const ToNumberCase cases[] =
      {
          {u"12", 12},         {u"-2.5e1", -25}, {u"12abc", 12},   {u"１２", 12},
          {u"－３．５", -3.5}, {u"abc", 0},      {u"", 0},         {u" - 3", -3},
          {u"1 2 3", 123},  // blanks are dropped before the number is read
          {u"　４２　", 42},   {u"3.5.1", 3.5},  {u"2e", 2},       {u"2e+x", 2},
          {u"1e3x", 1000},     {u"x12", 0},      {u"&HFFzz", 255}, {u"１e２", 100},
          {u"1e400", 0},
      };
  for (const auto& c : cases) {
    SCOPED_TRACE(toUtf8(c.text));
    EXPECT_EQ(ToNumber(c.text), c.value);
  }
}

struct FormatCase {
  double value;
  const char16_t* text;
};

TEST(NumbersTest, FormatNumber) {
  const double inf = std::numeric_limits<double>::infinity();
  // At most 15 significant digits are written, with trailing zeros dropped: 10/3 gives
  // 3.33333333333333. Fifteen integer digits stay plain but 1e15 switches to E notation, as do
  // values below 0.0001; the exponent has a sign and at least two digits. Negative zero, NaN and
  // both infinities all give "0".
  const FormatCase cases[] = {
      {0, u"0"},
      {-0.0, u"0"},
      {-7, u"-7"},
      {2.5, u"2.5"},
      {0.3, u"0.3"},
      {0.1 + 0.2, u"0.3"},
      {10.0 / 3, u"3.33333333333333"},
      {-10.0 / 3, u"-3.33333333333333"},
      {2.0 / 3, u"0.666666666666667"},
      {std::sqrt(2.0), u"1.4142135623731"},
      {1e15, u"1E+15"},
      {-1e15, u"-1E+15"},
      {123456789012345.0, u"123456789012345"},
      {999999999999999.0, u"999999999999999"},
      {999999999999999.9, u"1E+15"},  // rounding to 15 digits carries into the exponent
      {123456789.125, u"123456789.125"},
      {0.0001, u"0.0001"},
      {0.00012345, u"0.00012345"},
      {0.00001, u"1E-05"},
      {1.5e-7, u"1.5E-07"},
      {-2.5e20, u"-2.5E+20"},
      {1e300 * 10, u"1E+301"},
      {1.7976931348623157e308, u"1.79769313486232E+308"},
      {1e100, u"1E+100"},
      {12345678901234567890.0, u"1.23456789012346E+19"},
      {std::nan(""), u"0"},
      {inf, u"0"},
      {-inf, u"0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(formatNumber(c.value), Text(c.text));
  }
}

TEST(NumbersTest, FormattedNumbersReadBackAsTheSameText) {
  // Formatted text must pass IsNumber, and reading it with ToNumber and formatting again must give
  // the same text, E notation of 1e-5 and 6.02214076e23 included.
  for (double v : {0.1, -123.456, 1e-5, 6.02214076e23, 10.0 / 7, 1234567.0}) {
    Text t = formatNumber(v);
    SCOPED_TRACE(toUtf8(t));
    ASSERT_TRUE(IsNumber(t));
    EXPECT_EQ(formatNumber(ToNumber(t)), t);
  }
}

TEST(NumbersTest, WholeNumberTextsAreTheirNumbersWrittenForm) {
  // Only the canonical written form of an integer of at most 15 digits is accepted: no plus sign,
  // leading zero, "-0", blank, full-width digit, decimal point or exponent. That is why
  // formatNumber(value) must equal the text for every accepted row.
  const StrictCase cases[] = {
      {u"0", true, 0},
      {u"7", true, 7},
      {u"-42", true, -42},
      {u"100000", true, 1e5},
      {u"999999999999999", true, 999999999999999.0},
      {u"1000000000000000", false, 0},
      {u"007", false, 0},
      {u"-0", false, 0},
      {u"+1", false, 0},
      {u"1.0", false, 0},
      {u" 1", false, 0},
      {u"１", false, 0},
      {u"-", false, 0},
      {u"", false, 0},
      {u"1e3", false, 0},
      {u"k1", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(toUtf8(c.text));
    double value = -1;
    ASSERT_EQ(isWholeNumberText(c.text, value), c.isNumber);
    // value is compared only for accepted texts, so what a rejection leaves in it is untested.
    if (!c.isNumber) continue;
    EXPECT_EQ(value, c.value);
    EXPECT_EQ(formatNumber(value), Text(c.text));
  }
}

TEST(NumbersTest, RoundToPlaces) {
  // Halves round away from zero here, unlike toInt16 and toInt32: 2.5 gives 3, -2.5 gives -3, and
  // 1.25 at one place gives 1.3.
  EXPECT_EQ(roundToPlaces(0.1 + 0.2, 15), 0.3);
  EXPECT_EQ(roundToPlaces(2.5, 0), 3);
  EXPECT_EQ(roundToPlaces(-2.5, 0), -3);
  EXPECT_EQ(roundToPlaces(1.25, 1), 1.3);
  EXPECT_EQ(roundToPlaces(-1.25, 1), -1.3);
  EXPECT_EQ(roundToPlaces(1234.5678, 2), 1234.57);
  EXPECT_EQ(roundToPlaces(1e-16, 15), 0);
  // Negative places round to tens, hundreds and so on: 1250 at -2 places gives 1300.
  EXPECT_EQ(roundToPlaces(1250, -2), 1300);
  // Large values and values without fractions at that precision pass unchanged.
  EXPECT_EQ(roundToPlaces(1e20 + 0.5, 15), 1e20 + 0.5);
  EXPECT_EQ(roundToPlaces(1e300, 15), 1e300);
  EXPECT_EQ(roundToPlaces(-1e300, 15), -1e300);
  EXPECT_TRUE(std::isinf(roundToPlaces(std::numeric_limits<double>::infinity(), 15)));
  // What the arithmetic shows after rounding its result to 15 places.
  EXPECT_EQ(formatNumber(roundToPlaces(10.0 / 3, 15)), u"3.33333333333333");
  EXPECT_EQ(formatNumber(roundToPlaces(std::pow(2.0, 0.5), 15)), u"1.4142135623731");
  EXPECT_EQ(formatNumber(roundToPlaces(0.1 * 3, 15)), u"0.3");
  EXPECT_EQ(formatNumber(roundToPlaces(1.0 - 0.9, 15)), u"0.1");
}

// Expected results of toInt16 and toInt32; nullopt means the rounded value is out of range or the
// input is not finite.
struct IntCase {
  double value;
  std::optional<int> int16;
  std::optional<int> int32;
};

TEST(NumbersTest, IntegerConversionsRoundHalfToEvenThenCheckRange) {
  // Rounding half to even comes before the range check, so 32767.5 rounds to 32768 and fails int16
  // while -32768.5 rounds to -32768 and fits. Only an exact half goes to even, as 2.4999 and
  // 2.5001 show. -2147483647 - 1 writes the int32 minimum without an out-of-range literal.
  const IntCase cases[] = {
      {0, 0, 0},
      {2.5, 2, 2},
      {3.5, 4, 4},
      {-2.5, -2, -2},
      {-3.5, -4, -4},
      {2.4999, 2, 2},
      {2.5001, 3, 3},
      {32767, 32767, 32767},
      {32767.4, 32767, 32767},
      {32767.5, std::nullopt, 32768},
      {-32768, -32768, -32768},
      {-32768.5, -32768, -32768},
      {-32769, std::nullopt, -32769},
      {2147483647, std::nullopt, 2147483647},
      {2147483647.5, std::nullopt, std::nullopt},
      {-2147483648.0, std::nullopt, -2147483647 - 1},
      {-2147483649.0, std::nullopt, std::nullopt},
      {1e300, std::nullopt, std::nullopt},
      {std::nan(""), std::nullopt, std::nullopt},
      {std::numeric_limits<double>::infinity(), std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(toInt16(c.value), c.int16);
    EXPECT_EQ(toInt32(c.value), c.int32);
  }
}

}  // namespace
}  // namespace orv
