// The format routine of "書式": number, date and text formats, sections and named formats.
#include <gtest/gtest.h>

#include "library/format.h"
#include "support/script_harness.h"

namespace orv {
namespace {

// One table row: the value text, the format text and the exact UTF-8 result expected.
struct FormatCase {
  const char* value;
  const char* format;
  const char* expected;
};

// Converts each row to UTF-16 for FormatValue and back, and tags a failure with its value and
// format so the failing row can be found.
void expectFormats(std::initializer_list<FormatCase> cases) {
  for (const auto& c : cases)
    EXPECT_EQ(toUtf8(FormatValue(fromUtf8(c.value), fromUtf8(c.format))), c.expected)
        << c.value << " / " << c.format;
}

// Notable rows: halves round away from zero ("2.5" to "3", "-2.5" to "-3"), and a negative that
// rounds to zero loses its sign. Each trailing comma divides by 1000, and "%" multiplies by 100.
// The exponent keeps as many integer digits as the format has. Surrounding spaces and full-width
// digits are still read as numbers.
TEST(Format, NumberPlaceholders) {
  expectFormats({
      {"1234567.891", "#,##0.00", "1,234,567.89"},
      {"1234567.891", "0", "1234568"},
      {"5", "000", "005"},
      {"0.5", "#.##", ".5"},
      {"1", "#.##", "1."},
      {"1.5", "0.0#", "1.5"},
      {"1.567", "0.0#", "1.57"},
      {"0", "#", ""},
      {"12.5", ".00", "12.50"},
      {"1234567", "000-0000", "123-4567"},
      {"12", "000-0000", "000-0012"},
      {"1234", "0円", "1234円"},
      {"1234", "\"No.\"0", "No.1234"},
      {"1234", "\\#0", "#1234"},
      {"1.005", "0.00", "1.01"},
      {"2.5", "0", "3"},
      {"-2.5", "0", "-3"},
      {"-0.001", "0.00", "0.00"},
      {"1234567", "#,##0,", "1,235"},
      {"1234567890", "0,,.0", "1234.6"},
      {"1234567", "##0,,", "1"},
      {"0.256", "0.0%", "25.6%"},
      {"1234", "0.00E+00", "1.23E+03"},
      {"1234", "00.0E+00", "12.3E+02"},
      {"0.000123", "0.0E-00", "1.2E-04"},
      {"1234", "0.0E-0", "1.2E3"},
      {"9.999", "0.00E+00", "1.00E+01"},
      {"0", "0.00E+00", "0.00E+00"},
      {"1e20", "#,##0", "100,000,000,000,000,000,000"},
      {"  42 ", "0.0", "42.0"},
      {"４２", "0.0", "42.0"},
  });
}

// Sections split by ";" are positive, negative and zero. The negative section supplies no minus of
// its own, so "(0)" gives "(5)". An empty negative section falls back to the first section with a
// minus, and without a third section zero uses the first.
TEST(Format, NumberSections) {
  expectFormats({
      {"5", "0;(0)", "5"},
      {"-5", "0;(0)", "(5)"},
      {"-5", "0;;\"zero\"", "-5"},
      {"0", "0;-0;\"zero\"", "zero"},
      {"0", "0;-0", "0"},
      {"-1234.5", "#,##0.0;▲#,##0.0", "▲1,234.5"},
  });
}

// Names match regardless of case ("fixed", "Fixed"). The Yes/No family treats any nonzero value,
// negative included, as true. A date name applied to text that is not a date returns the text
// unchanged.
TEST(Format, NamedFormats) {
  expectFormats({
      {"1.5", "General Number", "1.5"},
      {"1234.5", "Currency", "¥1,235"},
      {"1234.5", "fixed", "1234.50"},
      {"0.5", "Fixed", "0.50"},
      {"1234.5", "Standard", "1,234.50"},
      {"0.5", "Percent", "50.00%"},
      {"1234.5", "Scientific", "1.23E+03"},
      {"0", "Yes/No", "No"},
      {"-2", "Yes/No", "Yes"},
      {"1", "True/False", "True"},
      {"0", "On/Off", "Off"},
      {"2001/2/3 4:05:06", "General Date", "2001/02/03 4:05:06"},
      {"2001/2/3", "Long Date", "2001年2月3日"},
      {"2001/2/3", "Medium Date", "01/02/03"},
      {"2001/2/3", "Short Date", "2001/02/03"},
      {"4:05:06", "Long Time", "4:05:06"},
      {"16:05", "Medium Time", "04:05 午後"},
      {"16:05", "Short Time", "16:05"},
      {"abc", "Short Date", "abc"},
  });
}

// "m" and "mm" mean minutes right after an hour code and months elsewhere. "ggg", "gg" and "g"
// give the era's full name, its first character and its letter. A plain serial is read as a date,
// and a serial far past the calendar gives an empty result.
TEST(Format, DateCodes) {
  expectFormats({
      {"2001/2/3 4:05:06", "yyyy/mm/dd hh:nn:ss", "2001/02/03 04:05:06"},
      {"2001/2/3 4:05:06", "yy-m-d h:n:s", "01-2-3 4:5:6"},
      {"2001/2/3 4:05:06", "hh:mm:ss", "04:05:06"},
      {"2001/2/3 4:05:06", "mm:ss", "05:06"},
      {"2001/2/3 4:05:06", "yyyy/mm", "2001/02"},
      {"2001/2/3", "yyyy年m月d日(aaa)", "2001年2月3日(土)"},
      {"2001/2/3", "dddd ddd aaaa", "土曜日 土 土曜日"},
      {"2001/2/3", "mmm mmmm", "2 2月"},
      {"2001/2/3", "ww w q y", "5 7 1 34"},
      {"2001/2/3", "ggge年", "平成13年"},
      {"2001/2/3", "gge", "平13"},
      {"2001/2/3", "gee", "H13"},
      {"2019/5/1", "ggge", "令和1"},
      {"2001/2/3 16:05:06", "h:mm AM/PM", "4:05 PM"},
      {"2001/2/3 16:05:06", "hh:mm am/pm", "04:05 pm"},
      {"2001/2/3 4:05:06", "h A/P", "4 A"},
      {"2001/2/3 0:05:06", "h:nn a/p", "12:05 a"},
      {"2001/2/3 16:05:06", "AMPM h時", "午後 4時"},
      {"2001/2/3 4:05:06", "c", "2001/02/03 4:05:06"},
      {"2001/2/3 4:05:06", "ddddd", "2001/02/03"},
      {"2001/2/3 4:05:06", "dddddd", "2001年2月3日"},
      {"2001/2/3 4:05:06", "ttttt", "4:05:06"},
      {"2001/2/3 4:05:06", "h\\h n\"分\"", "4h 5分"},
      {"36925", "yyyy/mm/dd", "2001/02/03"},
      {"0.5", "hh:nn", "12:00"},
      {"2001/2/3", "0", "36925"},
      {"3000000", "yyyy", ""},
      {"abc", "yyyy", "abc"},
  });
}

// "@" pads with spaces on the left, or on the right when "!" leads. "&" adds no padding.
// Characters beyond the placeholders are still shown. A number format on non-numeric text, or an
// empty format, returns the value as it is, and the second section handles the empty text.
TEST(Format, TextCodes) {
  expectFormats({
      {"abc", ">", "ABC"},
      {"ABC", "<", "abc"},
      {"abc", "@@@@@", "  abc"},
      {"abc", "&&&&&", "abc"},
      {"abc", "!@@@@@", "abc  "},
      {"abcdef", "@@@", "abcdef"},
      {"1234567", "@@@-@@@@", "123-4567"},
      {"007", "@@@@", " 007"},
      {"abc", "(@@@)", "(abc)"},
      {"", "@;\"empty\"", "empty"},
      {"abc", "0.00", "abc"},
      {"abc", "", "abc"},
      {"5", "", "5"},
  });
}

// 書式 takes its value and format either split by a comma or marked by を and で in either order; with
// one argument the value comes back unchanged.
TEST(Format, FromScripts) {
  ScriptHarness h;
  h.run("X は 1234567.891");
  const std::pair<const char*, const char*> cases[] = {
      {"書式（X、「#,##0.0」）", "1,234,567.9"},
      {"書式（Xを「#,##0.0」で）", "1,234,567.9"},
      {"書式（「#,##0.0」でXを）", "1,234,567.9"},
      {"書式（「2001/2/3」、「yyyy年m月d日」）", "2001年2月3日"},
      {"書式（「abc」）", "abc"},
  };
  for (const auto& [expression, expected] : cases)
    EXPECT_EQ(toUtf8(h.eval(expression)), expected) << expression;
  EXPECT_TRUE(h.ui.errors.empty());
}

}  // namespace
}  // namespace orv
