// Variables used as arrays, tables and dictionaries: elements are read and written through
// the parsed form kept beside the text, and the text read back is always the text that
// editing the whole text would give.
#include <gtest/gtest.h>

#include <iterator>
#include <random>

#include "core/variables.h"
#include "support/script_harness.h"
#include "util/brackets.h"
#include "util/numbers.h"
#include "util/serialize.h"

namespace orv {
namespace {

// The element rules applied to the whole text, as the reference.
Text referenceSetElement(TextView text, size_t i, TextView value) {
  TextList fields = split(ReplaceSeparators(text), u",");
  if (fields.size() < i) fields.resize(i);
  fields[i - 1] = Escape(value);
  return join(fields, u",");
}

Text referenceElement(TextView text, size_t i) {
  TextList fields = split(ReplaceSeparators(text), u",");
  if (i > fields.size()) return Text();
  return IsNumber(fields[i - 1]) ? fields[i - 1] : Unescape(fields[i - 1]);
}

Text referenceSetCell(TextView text, size_t row, size_t column, TextView value) {
  TextList rows = split(text, kCrLf);
  if (rows.size() < row) rows.resize(row);
  rows[row - 1] = column == 0 ? Text(value) : referenceSetElement(rows[row - 1], column, value);
  return join(rows, kCrLf);
}

Text referenceCell(TextView text, size_t row, size_t column) {
  TextList rows = split(text, kCrLf);
  if (row > rows.size()) return Text();
  return column == 0 ? rows[row - 1] : referenceElement(rows[row - 1], column);
}

TEST(Variables, ElementAccessGivesTheTextOfWholeTextEdits) {
  ScriptHarness h;
  Orv& engine = *h.engine;
  const Text values[] = {u"x",   u"",     u"12",   u"a、b", u"c,d",  u"e，f",
                         u"g\r\nh", u"{//}", u"k=v", u"１",   u"-3.5", u"p\r\nq=r"};
  // "a=b" and the key with a line break are answered from the text, the others by the index.
  const Text keys[] = {u"k", u"りんご", u"a b", u"a=b", u"g\r\nh"};
  std::mt19937 random(7);
  auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
  Text expected = u"p、q，r\r\ns,t";
  SetVariable(engine, u"V", expected);
  for (int step = 0; step < 4000; ++step) {
    SCOPED_TRACE(step);
    const Text& value = values[pick(std::size(values))];
    const Text& key = keys[pick(std::size(keys))];
    const size_t i = pick(6) + 1, column = pick(4);
    const Text cell = intText(static_cast<long long>(i)) + u"、" +
                      intText(static_cast<long long>(column));
    const Text element = intText(static_cast<long long>(i));
    switch (pick(8)) {
      case 0:
        SetVariable(engine, u"V（" + element + u"）", value);
        expected = referenceSetElement(expected, i, value);
        break;
      case 1:
        SetVariable(engine, u"V（" + cell + u"）", value);
        expected = referenceSetCell(expected, i, column, value);
        break;
      case 2:
        SetVariable(engine, u"V（「" + key + u"」）", value);
        expected = DictSet(expected, key, value);
        break;
      case 3:
        ASSERT_EQ(GetVariable(engine, u"V", element), referenceElement(expected, i));
        break;
      case 4:
        ASSERT_EQ(GetVariable(engine, u"V", cell), referenceCell(expected, i, column));
        break;
      case 5:
        ASSERT_EQ(GetVariable(engine, u"V", u"「" + key + u"」"), DictGet(expected, key));
        break;
      case 6:
        ASSERT_EQ(GetVariable(engine, u"V", {}), expected);
        break;
      default:
        if (pick(4) == 0) {
          SetVariable(engine, u"V", value);
          expected = value;
        }
        break;
    }
  }
  EXPECT_EQ(GetVariable(engine, u"V", {}), expected);
  EXPECT_TRUE(h.ui.errors.empty());
}

// Values written again grow and shrink, so that elements and lines move within the kept
// form and the form is packed again from time to time.
const Text kGrowingPieces[] = {u"a", u"bc", u"\r\n", u"{/n}", u"=", u"、", u"0123456789abcdefghij"};

Text randomValue(std::mt19937& random) {
  auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
  Text value;
  for (size_t k = pick(6); k > 0; --k) value += kGrowingPieces[pick(std::size(kGrowingPieces))];
  return value;
}

TEST(Variables, ManyKeysGiveTheTextOfWholeTextEdits) {
  ScriptHarness h;
  Orv& engine = *h.engine;
  std::mt19937 random(11);
  auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
  // A line without "=", a key on two lines (the first counts) and an empty key stay as
  // they are while the keys after them are written.
  Text expected = u"head\r\nk1=first\r\nk1=second\r\n=x";
  SetVariable(engine, u"D", expected);
  for (int step = 0; step < 6000; ++step) {
    SCOPED_TRACE(step);
    const Text key = u"k" + intText(static_cast<long long>(pick(800) + 2));
    if (pick(3) == 0) {
      ASSERT_EQ(GetDictionaryEntry(engine, u"D", key), DictGet(expected, key));
      continue;
    }
    const Text value = randomValue(random);
    SetDictionaryEntry(engine, u"D", key, value);
    expected = DictSet(expected, key, value);
    if (step % 1000 == 999) {
      ASSERT_EQ(GetVariable(engine, u"D", {}), expected);
    }
  }
  EXPECT_EQ(GetVariable(engine, u"D", {}), expected);
  EXPECT_EQ(GetVariable(engine, u"D", u"「k1」"), u"first");
}

TEST(Variables, ManyElementsGiveTheTextOfWholeTextEdits) {
  ScriptHarness h;
  Orv& engine = *h.engine;
  std::mt19937 random(13);
  auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
  Text expected = u"p、q，r";
  SetVariable(engine, u"A", expected);
  for (int step = 0; step < 3000; ++step) {
    SCOPED_TRACE(step);
    const size_t i = pick(500) + 1;
    const Text index = intText(static_cast<long long>(i));
    if (pick(3) == 0) {
      ASSERT_EQ(GetVariable(engine, u"A", index), referenceElement(expected, i));
      continue;
    }
    const Text value = randomValue(random);
    SetVariable(engine, u"A（" + index + u"）", value);
    expected = referenceSetElement(expected, i, value);
    if (step % 500 == 499) {
      ASSERT_EQ(GetVariable(engine, u"A", {}), expected);
    }
  }
  EXPECT_EQ(GetVariable(engine, u"A", {}), expected);
}

TEST(Variables, ElementsAndEntriesKeepTheTextForm) {
  struct Case {
    const char* program;
    const char* expression;
    const char* expected;
  };
  const Case cases[] = {
      // Writing an element writes every separator as ","; reading one changes nothing.
      {"A は 「a、b，c」\nA（2）は 「x」", "A", "a,x,c"},
      {"A は 「a、b，c」\nB は A（3）", "A", "a、b，c"},
      {"A（3）は 「p,q」", "A", ",,p{**}q"},
      {"A（3）は 「p,q」", "A（3）", "p,q"},
      // The number kept beside the text goes with the old text.
      {"X は 5\nX（1）は 7", "X＋1", "8"},
      // Keys keep their order; a key written again keeps its place.
      {"D（「a」）は 1\nD（「b」）は 2\nD（「a」）は 3", "D", "a=3\r\nb=2"},
      {"D（「k」）は 「1」\nD（2）は 「x」\nD（「k」）は 「2」", "D", "k=2"},
      {"「赤」を　果物の「りんご」へ　辞書保存\n「青」を　果物の「空」へ　辞書保存\n"
       "「緑」を　果物の「りんご」へ　辞書保存",
       "果物", "りんご=緑\r\n空=青"},
      {"果物（「空」）は 「青」\n果物（「x」）は 「1」", "辞書（果物、「空」）", "青"},
      {"", "辞書（「a=1」、「a」）", "1"},
      // A row written cell by cell is written with ","; the other rows stay as they were.
      {"T は 「a、b」\nT（2、2）は 「x」", "T", "a、b\r\n,x"},
      {"T（2、2）は 「x」\nT（1、0）は 「p、q」", "T", "p、q\r\n,x"},
      // Full-width digits index as half-width ones do.
      {"配列 は 「a,b,c」", "配列（２）", "b"},
      {"配列（２）は 「x」", "配列", ",x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    ScriptHarness h;
    h.run(c.program);
    EXPECT_EQ(toUtf8(h.eval(c.expression)), c.expected);
    EXPECT_TRUE(h.ui.errors.empty());
  }
}

TEST(Variables, IndicesAreThirtyTwoBitWholeNumbers) {
  ScriptHarness h;
  h.run("D（70000）は 「z」\nE は 「a,b」\nE（2147483648）は 「y」\nF（-1）は 「y」");
  EXPECT_EQ(toUtf8(h.eval("配列数（D）")), "70000");
  EXPECT_EQ(toUtf8(h.eval("D（70000）")), "z");
  EXPECT_EQ(toUtf8(h.eval("D（2147483647）")), "");
  // Beyond the range is the range error, and the variable stays as it was.
  EXPECT_EQ(toUtf8(h.eval("E")), "a,b");
  EXPECT_EQ(h.eval("F"), u"F");  // never made
  EXPECT_EQ(h.errorNumbers(), (std::vector<int>{31, 37}));
  EXPECT_EQ(toUtf8(h.eval("E（2147483648）")), "");
  EXPECT_EQ(toUtf8(h.eval("E（1、2147483648）")), "");
  EXPECT_EQ(h.errorNumbers(), (std::vector<int>{31, 37, 31, 31}));
}

TEST(Variables, AsciiParenthesesKeepTheirCommasInArguments) {
  ScriptHarness h;
  EXPECT_EQ(toUtf8(h.eval("左(「abcdef」、左(「23456」、1))")), "ab");
  EXPECT_EQ(toUtf8(h.eval("左（「abcdef」、左（「23456」、1））")), "ab");
}

}  // namespace
}  // namespace orv
