// Bracket-aware searches and splits, checked against a plain count of each bracket pair.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <random>

#include "util/brackets.h"

namespace orv {
namespace {

// The definition of "inside" written the slow, obvious way: recount per position.
bool referenceInside(TextView text, size_t pos, const BracketSet& set) {
  if (pos == 0) return false;
  TextView opens(set.opens), closes(set.closes);
  TextView prefix = text.substr(0, pos);
  for (size_t k = 0; k < opens.size(); ++k) {
    auto count = [](TextView t, char16_t c) { return std::count(t.begin(), t.end(), c); };
    if (count(text, opens[k]) == 0) continue;
    if (count(text, opens[k]) != count(text, closes[k])) continue;
    if (count(prefix, opens[k]) != count(prefix, closes[k])) return true;
  }
  return false;
}

struct InsideCase {
  const char16_t* text;
  size_t pos;
  bool full, statement, quote;  // expected for kFullSet, kStatementSet, kQuoteSet
};

TEST(IsInsideBrackets, CountsPairsOverTheWholeText) {
  const InsideCase cases[] = {
      // 「」 balanced, prefix up to b is not; the lone （ never counts.
      {u"「a（b」", 4, true, true, true},
      {u"「a（b」", 2, true, true, true},
      {u"「a（b」", 5, false, false, false},  // the closer itself: prefix balanced
      {u"「a（b」", 0, false, false, false},  // position 0 is never inside
      {u"x「a」y", 1, false, false, false},
      {u"x「a」y", 2, true, true, true},
      {u"x「a」y", 5, false, false, false},
      {u"「a", 2, false, false, false},  // unbalanced in the whole text
      {u"(a)「b", 2, true, false, false},
      {u"［a］", 2, true, false, false},
      {u"（a）", 2, true, true, false},
      // Counting, not nesting: a closer before its opener still leaves the prefix uneven.
      {u"」a「", 2, true, true, true},
      {u"「a」「b」", 3, false, false, false},
      {u"「a」「b」", 4, true, true, true},  // the second opener
      {u"「a」", 99, false, false, false},   // beyond the end: the whole text, balanced
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(toUtf8(c.text) + " @" + std::to_string(c.pos));
    EXPECT_EQ(IsInsideBrackets(c.text, c.pos, kFullSet), c.full);
    EXPECT_EQ(IsInsideBrackets(c.text, c.pos, kStatementSet), c.statement);
    EXPECT_EQ(IsInsideBrackets(c.text, c.pos, kQuoteSet), c.quote);
  }
}

TEST(IsInsideBrackets, MatchesPlainCountingOnRandomTexts) {
  const Text alphabet = u"a,「」（）()［］";
  std::mt19937 rng(12345);
  for (int round = 0; round < 3000; ++round) {
    Text text;
    size_t len = rng() % 14;
    for (size_t i = 0; i < len; ++i) text.push_back(alphabet[rng() % alphabet.size()]);
    for (const BracketSet* set : {&kFullSet, &kStatementSet, &kQuoteSet}) {
      for (size_t pos = 0; pos <= len + 1; ++pos) {
        ASSERT_EQ(IsInsideBrackets(text, pos, *set), referenceInside(text, pos, *set))
            << toUtf8(text) << " @" << pos;
      }
      // Every search result must be an occurrence the reference calls outside, and no
      // outside occurrence may be passed over.
      size_t expectedLast = 0, expectedFirst = 0;
      for (size_t i = 0; i < len; ++i) {
        if (text[i] != u',' || referenceInside(text, i + 1, *set)) continue;
        expectedLast = i + 1;
        if (!expectedFirst) expectedFirst = i + 1;
      }
      ASSERT_EQ(FindLastOutside(text, u",", 0, *set), expectedLast) << toUtf8(text);
      ASSERT_EQ(FindOutside(text, u",", 0, *set), expectedFirst) << toUtf8(text);
    }
  }
}

TEST(FindLastOutside, SkipsOccurrencesInsideBrackets) {
  struct Case {
    const char16_t* text;
    const char16_t* find;
    size_t before;
    size_t expected;
  };
  const Case cases[] = {
      {u"「XをY」をZ", u"を", 0, 6},
      {u"「XをY」をZ", u"を", 5, 0},  // only the quoted one starts at or before 5
      {u"AをB（CをD）", u"を", 0, 2},
      {u"AをBをC", u"を", 3, 2},
      {u"AをBをC", u"を", 4, 4},
      {u"AをBをC", u"を", 100, 4},
      {u"abc", u"x", 0, 0},
      {u"abc", u"", 0, 0},
      {u"", u"a", 0, 0},
      {u"xはyは「zは」", u"は", 0, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(toUtf8(c.text));
    EXPECT_EQ(FindLastOutside(c.text, c.find, c.before), c.expected);
  }
}

TEST(FindOutside, FirstOccurrenceAfterPositionOutsideStatementSet) {
  struct Case {
    const char16_t* text;
    const char16_t* find;
    size_t after;
    size_t expected;
  };
  const Case cases[] = {
      {u"「a,b」,c", u",", 0, 6},
      {u"「a,b」,c", u",", 6, 0},
      {u"a,b,c", u",", 2, 4},
      {u"a,b,c", u",", 1, 2},
      {u"（AのB）のC", u"の", 0, 6},
      {u"(AのB)のC", u"の", 0, 3},  // ( ) is not in the statement set
      {u"abc", u"bc", 0, 2},
      {u"abc", u"", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(toUtf8(c.text));
    EXPECT_EQ(FindOutside(c.text, c.find, c.after), c.expected);
  }
  // Another set on request.
  EXPECT_EQ(FindOutside(u"(AのB)のC", u"の", 0, kFullSet), 6u);
}

TEST(FindCommaOutside, NormalisedSeparatorsCountOnlyWhenAsked) {
  EXPECT_EQ(FindCommaOutside(u"「a、b」、c,d"), 8u);
  EXPECT_EQ(FindCommaOutside(u"「a、b」、c,d", 0, true), 6u);
  EXPECT_EQ(FindCommaOutside(u"a，b", 0, true), 2u);
  EXPECT_EQ(FindCommaOutside(u"a，b"), 0u);
  EXPECT_EQ(FindCommaOutside(u"a,b,c", 2), 4u);
  EXPECT_EQ(FindCommaOutside(u"a,b", 2), 0u);
  EXPECT_EQ(FindCommaOutside(u""), 0u);
  EXPECT_EQ(FindCommaOutside(u"左(a,b),c"), 7u);  // as SplitArguments cuts
}

TEST(ReplaceSeparators, FullWidthSeparatorsBecomeCommas) {
  EXPECT_EQ(ReplaceSeparators(u"a、b，c,d。"), u"a,b,c,d。");
}

TEST(SplitArguments, CutsAtSeparatorsOutsideArgumentBrackets) {
  struct Case {
    const char16_t* text;
    TextList expected;
  };
  const Case cases[] = {
      {u"1、「a,b」、（2,3）", {u"1", u"「a,b」", u"（2,3）"}},
      // ASCII parentheses protect commas as full-width ones do.
      {u"1、「a,b」、(2,3)", {u"1", u"「a,b」", u"(2,3)"}},
      {u"「abcdef」、左(「23456」、1)", {u"「abcdef」", u"左(「23456」、1)"}},
      {u"a(,b", {u"a(", u"b"}},  // unbalanced: the ( protects nothing
      {u"a、b、c", {u"a", u"b", u"c"}},
      {u"a,,b", {u"a", u"", u"b"}},
      {u"a，b", {u"a", u"b"}},
      {u",a", {u"", u"a"}},  // a separator at the first position counts
      {u"a,", {u"a", u""}},
      {u"", {u""}},
      {u" a , b ", {u" a ", u" b "}},  // pieces keep their blanks
      {u"「a,b", {u"「a", u"b"}},      // unbalanced: the 「 protects nothing
      {u"「a」「b,c」,d", {u"「a」「b,c」", u"d"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(toUtf8(c.text));
    EXPECT_EQ(SplitArguments(c.text), c.expected);
  }
}

TEST(SplitAtOutside, CutsAtOccurrencesOutsideStatementBrackets) {
  EXPECT_EQ(SplitAtOutside(u"AのBの「CのD」", u"の"), (TextList{u"A", u"B", u"「CのD」"}));
  EXPECT_EQ(SplitAtOutside(u"AのB", u"xyz"), (TextList{u"AのB"}));
  EXPECT_EQ(SplitAtOutside(u"a--b----c", u"--"), (TextList{u"a", u"b", u"", u"c"}));
  EXPECT_EQ(SplitAtOutside(u"", u"の"), (TextList{u""}));
}

TEST(GroupContent, TakesTextBetweenMarkersOutsideBrackets) {
  struct Case {
    const char16_t* text;
    size_t start;
    const char16_t* expected;
    size_t foundAt, endAt;
  };
  const Case cases[] = {
      {u"もし［A＝1］なら", 1, u"A＝1", 3, 7},
      {u"「［x］」［y］", 1, u"y", 6, 8},       // the quoted group is skipped
      {u"［a（］）b］", 1, u"a（］）b", 1, 7},  // a close inside （） is skipped
      {u"［a］［b］", 2, u"b", 4, 6},
      {u"［a", 1, u"［a", 1, 0},  // no close: the whole text
      {u"abc", 1, u"abc", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(toUtf8(c.text));
    size_t foundAt = 99, endAt = 99;
    EXPECT_EQ(GroupContent(c.text, u"［", u"］", c.start, &foundAt, &endAt), c.expected);
    EXPECT_EQ(foundAt, c.foundAt);
    EXPECT_EQ(endAt, c.endAt);
  }
}

TEST(BetweenMarkers, TextBetweenFirstAndNextMarker) {
  EXPECT_EQ(BetweenMarkers(u"［名前］の値", 1, u"［", u"］"), u"名前");
  EXPECT_EQ(BetweenMarkers(u"［a］［b］", 2, u"［", u"］"), u"b");
  EXPECT_EQ(BetweenMarkers(u"名前", 1, u"［", u"］"), u"名前");
  EXPECT_EQ(BetweenMarkers(u"x［名前", 1, u"［", u"］"), u"名前");
}

TEST(SmallOperations, CountsPositionsAndTrims) {
  EXPECT_EQ(CountOccurrences(u"aaaa", u"aa"), 2u);
  EXPECT_EQ(CountOccurrences(u"a,b,c", u","), 2u);
  EXPECT_EQ(CountOccurrences(u"abc", u""), 0u);
  EXPECT_EQ(NthOccurrence(u"a,b,c", u",", 2), 4u);
  EXPECT_EQ(NthOccurrence(u"a,b,c", u",", 3), 0u);
  EXPECT_EQ(NthOccurrence(u"a,b,c", u",", 0), 0u);
  EXPECT_EQ(DropLast(u"abc", 1), u"ab");
  EXPECT_EQ(DropLast(u"abc", 5), u"");
  EXPECT_EQ(StripPair(u"「abc」", u"「", u"」"), u"abc");
  EXPECT_EQ(StripPair(u"「abc", u"「", u"」"), u"「abc");
  EXPECT_EQ(StripPair(u"「」", u"「", u"」"), u"");
  EXPECT_EQ(StripPair(u"\"", u"\"", u"\""), u"\"");  // one character is not a pair
  EXPECT_EQ(CutAtNul(Text(u"ab\0cd", 5)), u"ab");
  EXPECT_EQ(CutAtNul(u"abc"), u"abc");
  EXPECT_EQ(FlagText(true), u"1");
  EXPECT_EQ(FlagText(false), u"0");
  EXPECT_EQ(HighWord(0x12345678), 0x1234);
  EXPECT_EQ(LowWord(0x12345678), 0x5678);
  EXPECT_EQ(HighWord(-1), 0xFFFF);
}

TEST(InCodeRange, OnlyHiraganaAndKatakana) {
  EXPECT_TRUE(InCodeRange(u"あいうをん"));
  EXPECT_TRUE(InCodeRange(u"ァアヶ"));
  EXPECT_TRUE(InCodeRange(u"かタ"));
  EXPECT_TRUE(InCodeRange(u""));
  EXPECT_FALSE(InCodeRange(u"あa"));
  EXPECT_FALSE(InCodeRange(u"ー"));
  EXPECT_FALSE(InCodeRange(u"漢"));
}

TEST(Lists, IndexInListAndElementAt) {
  const TextList list{u"a", u"b", u"c"};
  EXPECT_EQ(IndexInList(u"b", list), 2);
  EXPECT_EQ(IndexInList(u"5", list), 5);
  EXPECT_EQ(IndexInList(u"x", list), 0);
  EXPECT_EQ(IndexInList(u"２", list), 2);  // full-width digits read as a number
  EXPECT_EQ(ElementAt(u"2", list), u"b");
  EXPECT_EQ(ElementAt(u"3", list), u"c");
  EXPECT_EQ(ElementAt(u"4", list), u"4");
  EXPECT_EQ(ElementAt(u"0", list), u"0");
  EXPECT_EQ(ElementAt(u"２", list), u"b");
}

TEST(ColumnOf, PicksOneCellPerRowOrSplitsAll) {
  EXPECT_EQ(ColumnOf(u"a,b\r\nc,d\r\ne", 2), u"b\r\nd\r\n");
  EXPECT_EQ(ColumnOf(u"a,b\r\nc,d", 1), u"a\r\nc");
  EXPECT_EQ(ColumnOf(u"a{**}x,b", 1), u"a{**}x");  // cells stay escaped
  EXPECT_EQ(ColumnOf(u"a、b,c", 0), u"a\r\nb\r\nc");
}

// Searches that skip thousands of quoted occurrences stay linear.
TEST(Performance, LongTextsWithManySkippedOccurrences) {
  Text inner(10000, u'を');
  Text text = u"Aを「" + inner + u"」";
  Text commas = u"x,「" + Text(10000, u',') + u"」";
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(FindLastOutside(text, u"を"), 2u);
  EXPECT_EQ(FindOutside(u"「" + inner + u"」をB", u"を"), inner.size() + 3);
  EXPECT_EQ(FindCommaOutside(u"「" + Text(10000, u'、') + u"」、", 0, true), 10003u);
  EXPECT_EQ(SplitArguments(commas).size(), 2u);
  EXPECT_EQ(SplitAtOutside(text, u"を").size(), 2u);
  auto elapsed = std::chrono::steady_clock::now() - start;
  // Linear work takes well under a millisecond; a recount per occurrence takes seconds.
  EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count(), 500);
}

}  // namespace
}  // namespace orv
