// The string functions and the pattern commands, called from scripts by particle and by
// position.
#include <gtest/gtest.h>

#include "support/script_harness.h"
#include "util/readings.h"

namespace orv {
namespace {

// One table row: a script expression and the UTF-8 text its value must equal.
struct Case {
  const char* expression;
  const char* expected;
};

// Evaluates each expression on a fresh engine and expects its value and no error.
void expectValues(std::initializer_list<Case> cases, const char* setup = "") {
  // Each case gets its own harness, so variables and errors from one expression cannot reach the
  // next, and the setup script runs again before every case.
  for (const auto& c : cases) {
    ScriptHarness h;
    h.run(setup);
    EXPECT_EQ(toUtf8(h.eval(c.expression)), c.expected) << c.expression;
    // gtest streams the message only when the check fails, so errors[0] is read only when at least
    // one error exists.
    EXPECT_TRUE(h.ui.errors.empty()) << c.expression << ": " << toUtf8(h.ui.errors[0].text);
  }
}

// Positions and counts are 1-based, and out-of-range requests give empty text with no error:
// taking 5 from "abc" gives all three, and a middle start of 7 gives "". In the marker
// extractions, a missing closing marker, index 0 or an index past the last pair each give "". In
// the field cases, a comma inside 「」 stays in its field, so field 3 of a,「b,c」,d is d.
TEST(StringFunctions, TakingApart) {
  expectValues(
      {
          {"左（「abc」、5）", "abc"},
          {"左（「abcdef」を2文字だけ）", "ab"},
          {"左（「abc」、0）", ""},
          {"左（「abc」、1.5）", "ab"},  // counts round half to even
          {"右（「abcdef」を2文字だけ）", "ef"},
          {"右（「abc」、9）", "abc"},
          {"真ん中（「abcdef」を2から3文字だけ）", "bcd"},
          {"真ん中（「abcdef」、2）", "bcdef"},
          {"真ん中（「abcdef」を3から）", "cdef"},
          {"真ん中（「abcdef」、7、2）", ""},
          {"真ん中（「abcdef」、5、0）", ""},
          {"真ん中（「abcdef」）", ""},
          {"後ろから左（「abcdef」から2文字だけ）", "abcd"},
          {"後ろから左（「abc」、3）", ""},
          {"後ろから左（「abc」、9）", ""},
          {"後ろから左（「abc」、0）", "abc"},
          {"取り出せ（1番目、「x[abc]y」を「[」から「]」まで）", "abc"},
          {"取り出せ（1、「[]x]」、「[」、「]」）", "]x"},
          {"取り出せ（2、「<a><bc>」、「<」、「>」）", "bc"},
          {"取り出せ（2、「aaa」、「aa」、「a」）",
           ""},  // markers overlap: 2nd "aa" at 2, no "a" after 4
          {"取り出せ（2、「aaab」、「aa」、「b」）", ""},
          {"取り出せ（1、「aaaab」、「aa」、「b」）", "aa"},
          {"取り出せ（3、「[a]」、「[」、「]」）", ""},
          {"取り出せ（0、「[a]」、「[」、「]」）", ""},
          {"取り出せ（1、「[a」、「[」、「]」）", ""},
          {"情報（「a,b,c」から2番目）", "b"},
          {"情報（「a,b,c」、3）", "c"},
          {"情報（「a,b,c」、0）", ""},
          {"情報（「a,b,c」、4）", ""},
          {"情報（「a、b,c」、2）", "b"},
          {"情報（ABC、2）", "b、c"},  // later cuts take ASCII commas only
          {"情報（「a,「b,c」,d」、3）", "d"},
          {"一行だけ（「a」＆改行＆「b」＆改行＆「c」から2行目）", "b"},
          {"一行だけ（「a」＆改行＆「b」、3）", ""},
          {"一行だけ（「a」、0）", ""},
      },
      "ABC＝「a、b、c」");
}

// Worked numbers: A holds 255 copies of "x,", which is 510 characters and 256 fields, over the
// limit, so even field 1 comes back empty. B holds 254 copies plus "last", which is 255 fields, so
// field 255 is read.
TEST(StringFunctions, InformationFieldLimit) {
  ScriptHarness h;
  // 255 commas make 256 fields, one more than the function takes.
  h.run("A＝繰り返せ（255回「x,」を）\nB＝繰り返せ（254回「x,」を）＆「last」");
  EXPECT_EQ(toUtf8(h.eval("文字数（A）")), "510");
  EXPECT_EQ(toUtf8(h.eval("情報（Aから1番目）")), "");
  EXPECT_EQ(toUtf8(h.eval("情報（Bから255番目）")), "last");
}

// The left and right functions report error 5 for a negative count. The middle function reports 31
// both for start 0 and for a negative length, although a positive start past the end gave ""
// silently in TakingApart.
TEST(StringFunctions, NegativeCountsAreReported) {
  struct ErrorCase {
    const char* expression;
    int error;
    const char* firstLine;
  };
  const ErrorCase cases[] = {
      {"左（「abc」、-1）", 5, "指定した数字がマイナスになっています。"},
      {"右（「abc」を-2文字だけ）", 5, "指定した数字がマイナスになっています。"},
      {"真ん中（「abc」、0、1）", 31, "数字が範囲を越えているか、正しくありません"},
      {"真ん中（「abc」、1、-1）", 31, "数字が範囲を越えているか、正しくありません"},
  };
  for (const auto& c : cases) {
    ScriptHarness h;
    // A reported error still leaves an empty value behind.
    EXPECT_EQ(toUtf8(h.eval(c.expression)), "") << c.expression;
    ASSERT_EQ(h.errorNumbers(), std::vector<int>{c.error}) << c.expression;
    EXPECT_EQ(toUtf8(h.errorFirstLines()[0]), c.firstLine);
  }
  // The message text carries the offending number itself.
  ScriptHarness h;
  h.eval("左（「abc」、-7）");
  EXPECT_NE(h.ui.errors.at(0).text.find(u"-7"), Text::npos);
}

// A line break is CR LF. Replacement is case-sensitive and works left to right without overlap, so
// "aaa" with "aa"→"b" leaves "ba", and an empty search text changes nothing. Zero or negative
// repeat counts give empty text. The trimming functions remove ASCII blanks only.
TEST(StringFunctions, Building) {
  expectValues({
      {"「<」＆改行＆「>」", "<\r\n>"},
      {"エンター", "\r\n"},
      {"「<」＆タブ＆「>」", "<\t>"},
      {"置き換え（「aAa」を「a」から「x」へ）", "xAx"},
      {"置換（「a、b、c」、「、」、「/」）", "a/b/c"},
      {"置き換え（「abc」、「」、「x」）", "abc"},
      {"置き換え（「aaa」、「aa」、「b」）", "ba"},
      {"繰り返せ（3回「ab」を）", "ababab"},
      {"繰り返せ（2回「、」を）", "、、"},
      {"繰り返せ（0、「ab」）", ""},
      {"繰り返せ（-1、「ab」）", ""},
      {"「［スペース（3回）］|」", "   |"},
      {"スペース（0）", ""},
      {"スペース削除（「  a b  」）", "a b"},
      {"スペース削除（「　a　」）", "　a　"},  // full-width blanks stay
      {"左のスペース削除（「  a  」）", "a  "},
      {"右のスペース削除（「  a  」）", "  a"},
      {"スペース削除（「   」）", ""},
  });
}

// 2000000000 copies of "abc" would be 6000000000 characters; the expected result is an empty value
// with no reported error.
TEST(StringFunctions, HugeRepetitionGivesEmptyValue) {
  ScriptHarness h;
  EXPECT_EQ(h.eval("繰り返せ（2000000000回「abc」を）"), u"");
  EXPECT_EQ(h.eval("スペース（2000000000）"), u"");
  EXPECT_TRUE(h.ui.errors.empty());
}

// Case mapping reaches Greek, Cyrillic, accented Latin and full-width letters. Width conversion
// swaps backslash and full-width yen, and turns a half-width kana plus its voicing mark (ｶﾞ) into
// one full-width character and back again. Hiragana has no half-width form and is left as it is.
TEST(StringFunctions, Conversions) {
  expectValues({
      {"大文字（「abcＸｙｚ1」）", "ABCＸＹＺ1"},
      {"小文字（「ABCｘＹｚ」）", "abcｘｙｚ"},
      {"大文字（「αβ ёж é」）", "ΑΒ ЁЖ É"},
      {"小文字（「ΣΑ ЖЁ É」）", "σα жё é"},
      {"全角（「abc 1」）", "ａｂｃ　１"},
      {"全角（「C:\\ｶﾞｷﾞ」）", "Ｃ：￥ガギ"},
      {"半角（「ＡＢＣ　１」）", "ABC 1"},
      {"半角（「Ｃ：￥ガパ」）", "C:\\ｶﾞﾊﾟ"},
      {"半角（「ひらがな」）", "ひらがな"},
      {"ひらがな（「カタカナとヴ」）", "かたかなとゔ"},
      {"カタカナ（「ひらがなとabc」）", "ヒラガナトabc"},
  });
}

// Matches are counted without overlap, so "aaaa" holds "aa" twice, and an empty needle counts 0.
// Empty text has one line, and a trailing line break opens a third line. The byte count of "aあｱ"
// is 1 + 2 + 1 = 4: ASCII and half-width kana take one byte each and hiragana takes two.
TEST(StringFunctions, Counting) {
  expectValues({
      {"いくつ（「」、「,」）", "0"},
      {"いくつ（「a,b」、「,」）", "1"},
      {"いくつ（「a、b、c」、「、」）", "2"},
      {"いくつ（「aaaa」、「aa」）", "2"},
      {"いくつ（「abc」、「」）", "0"},
      {"行数（「」）", "1"},
      {"何行（「a」＆改行＆「b」＆改行）", "3"},
      {"文字数（「あいうabc」）", "6"},
      {"文字数（「」）", "0"},
      {"バイト文字数（「aあｱ」）", "4"},
      {"バイト文字数（「」）", "0"},
  });
}

// Forward search needs a start position: with none, or with 0, the value is empty. Starting past
// the end or finding no match gives 0, matching is case-sensitive, and an empty needle is found at
// the start. Backward search with no start or start 0 begins at the end; from start 3, "b" is
// found at 2.
TEST(StringFunctions, Searching) {
  expectValues({
      {"探せ（「abcb」を「b」で）", ""},
      {"探せ（1から「abcb」を「b」で）", "2"},
      {"探せ（3、「abcb」、「b」）", "4"},
      {"探せ（5、「abcb」、「b」）", "0"},
      {"探せ（1、「abcb」、「B」）", "0"},
      {"探せ（1、「abcb」、「x」）", "0"},
      {"探せ（2、「abcb」、「」）", "2"},
      {"探せ（0、「abcb」、「b」）", ""},
      {"後ろから探せ（「abcb」を「b」で）", "4"},
      {"後ろから探せ（「abcb」を「b」で3から）", "2"},
      {"後ろから探せ（「abcb」、「b」、0）", "4"},
      {"後ろから探せ（「abcb」、「b」、1）", "0"},
      {"後ろから探せ（「abcb」、「cb」、3）", "3"},  // begins at or before the start
      {"後ろから探せ（「abcb」、「B」）", "0"},
      {"後ろから探せ（「」、「b」）", "0"},
  });
}

// Only the first character counts. Double-byte codes come out signed (33440 − 65536 = −32096), and
// the character function accepts either form. Codes that name no character, such as 256 or 70000,
// and empty input give empty text.
TEST(StringFunctions, CodePageCodes) {
  expectValues({
      {"アスキー（「A」）", "65"},
      {"アスキー（「あ」）", "-32096"},
      {"アスキー（「ｱ」）", "177"},
      {"アスキー（「Abc」）", "65"},
      {"アスキー（「」）", ""},
      {"キャラクタ（65）", "A"},
      {"キャラクタ（-32096）", "あ"},
      {"キャラクタ（33440）", "あ"},  // the same code, unsigned
      {"キャラクタ（177）", "ｱ"},
      {"キャラクタ（70000）", ""},
      {"キャラクタ（256）", ""},
      {"キャラクタ（「」）", ""},
      {"キャラクタ（アスキー（「漢」））", "漢"},
  });
}

// Split elements are joined with ASCII commas, and a comma inside an element is written {**}; a
// trailing delimiter leaves an empty last element. Joining reverses this, turning {**} back into a
// comma, and an empty delimiter simply concatenates.
TEST(StringFunctions, ArraysByDelimiter) {
  expectValues({
      {"区切れ（「a,b/c」を「/」で）", "a{**}b,c"},
      {"区切れ（「a/b/」、「/」）", "a,b,"},
      {"区切れ（「a、b」、「、」）", "a,b"},
      {"繋げろ（「a{**}b,c」を「/」で）", "a,b/c"},
      {"繋げろ（区切れ（「x」＆改行＆「y:z」を「:」で）を「:」で）", "x\r\ny:z"},
      {"繋げろ（「a,b,c」、「」）", "abc"},
  });
}

TEST(StringFunctions, ChooseEvaluatesOnlyTheChosenValue) {
  ScriptHarness h;
  h.run("A＝5");
  EXPECT_EQ(h.eval("判別（A＞3について「big」と「small」で）"), u"big");
  EXPECT_EQ(h.eval("判別（A＜3、「big」、「small」）"), u"small");
  EXPECT_EQ(h.eval("判別（A＝5、A＋1、未知（1））"), u"6");
  EXPECT_TRUE(h.ui.errors.empty());  // the unknown call was never evaluated
  // A bracket list is true only when every bracket holds; here A<3 is false.
  EXPECT_EQ(h.eval("判別（［A＝5］［A＜3］、「both」、「not both」）"), u"not both");
}

// Unlike plain replacement, this ignores case and replaces only the first match. In the template,
// $1 and $2 name groups, $& the match, $` the text before it, $' the text after it and $$ a dollar
// sign. $3 and $0 name no group and stay as written, and a group that took no part inserts
// nothing.
TEST(PatternFunctions, ReplaceFirstMatchIgnoringCase) {
  expectValues({
      {"パターン置き換え（「aAa」を「a」から「x」に）", "xAa"},
      {"パターン置換（「Abc」、「a」、「x」）", "xbc"},
      {"パターン置き換え（「John Smith」、「(\\w+)\\s(\\w+)」、「$2 $1」）", "Smith John"},
      {"パターン置き換え（「ab」、「b」、「[$&][$`][$'][$$][$3][$0]」）", "a[b][a][][$][$3][$0]"},
      {"パターン置き換え（「abc」、「(x)?b」、「<$1>」）", "a<>c"},
      {"パターン置き換え（「abc」、「z」、「x」）", "abc"},
  });
}

// Every bad pattern gives error 38 with an Error icon; the number after the colon differs from
// pattern to pattern.
TEST(PatternFunctions, BadPatternsReportErrorThirtyEight) {
  const std::pair<const char*, const char*> cases[] = {
      {"パターン置き換え（「x」、「(」、「y」）", "5020"},
      {"パターン置き換え（「x」、「[a」、「y」）", "5019"},
      {"パターン置き換え（「x」、「*」、「y」）", "5018"},
      {"パターン置き換え（「x」、「[z-a]」、「y」）", "5021"},
  };
  for (const auto& [expression, number] : cases) {
    ScriptHarness h;
    EXPECT_EQ(h.eval(expression), u"") << expression;
    ASSERT_EQ(h.errorNumbers(), std::vector<int>{38}) << expression;
    EXPECT_EQ(toUtf8(h.errorFirstLines()[0]),
              std::string("正規表現が正しくありません。エラー番号:") + number);
    EXPECT_EQ(h.ui.errors[0].icon, MsgIcon::Error);
  }
}

// Search ignores case and keeps every match in one comma-joined array, writing a comma inside a
// match as {**}. "x*" matches empty text at each of the four positions of "abc", giving four empty
// elements and so three commas; no match at all shows an empty line.
TEST(PatternCommands, SearchCollectsEveryMatch) {
  ScriptHarness h;
  EXPECT_EQ(toUtf8(h.run("「aAa」から「a」をパターン検索\nそれを表示")), "a,A,a\n");
  EXPECT_EQ(toUtf8(h.run("「x1,2y34」から「\\d+」をパターンマッチ\nそれを表示")), "1,2,34\n");
  EXPECT_EQ(toUtf8(h.run("「a,b」から「a,b」をパターン検索\nそれを表示")), "a{**}b\n");
  EXPECT_EQ(toUtf8(h.run("「abc」から「x*」をパターン検索\nそれを表示")), ",,,\n");
  EXPECT_EQ(toUtf8(h.run("「abc」から「z」をパターン検索\nそれを表示")), "\n");
  EXPECT_TRUE(h.ui.errors.empty());
}

// Submatch keeps the groups of the first match only, and a group that did not take part is empty.
TEST(PatternCommands, SubmatchTakesGroupsOfFirstMatch) {
  ScriptHarness h;
  EXPECT_EQ(toUtf8(h.run("「ab12cd34」から「([a-z]+)(\\d+)」をパターンサブマッチ\nそれを表示")),
            "ab,12\n");
  EXPECT_EQ(toUtf8(h.run("「x-9」から「(a)?-(\\d)」をパターンサブマッチ\nそれを表示")), ",9\n");
  // Case-sensitive, and the answer is emptied first.
  EXPECT_EQ(toUtf8(h.run("「ABC」から「(b)」をパターンサブマッチ\nそれを表示")), "\n");
  EXPECT_TRUE(h.ui.errors.empty());
}

// Errors accumulate across runs of one harness, so the second report sits at index 1. Its first
// line uses the pattern library's own wording but ends in the same number.
TEST(PatternCommands, BadPatternIsReported) {
  ScriptHarness h;
  h.run("「x」から「(」をパターン検索");
  ASSERT_EQ(h.errorNumbers(), std::vector<int>{38});
  EXPECT_EQ(toUtf8(h.errorFirstLines()[0]), "正規表現が正しくありません。エラー番号:5020");
  h.run("「x」から「(」をパターンサブマッチ");
  ASSERT_EQ(h.errorNumbers().size(), 2u);
  Text second = h.errorFirstLines()[1];
  EXPECT_NE(second.find(u"parenthesis"), Text::npos) << toUtf8(second);
  EXPECT_TRUE(endsWith(second, u":5020")) << toUtf8(second);
}

// Kanji and katakana become hiragana, and other text passes through unchanged.
TEST(Furigana, ReadingsInHiragana) {
  expectValues({
      {"ふりがな（「東京都に住む」）", "とうきょうとにすむ"},
      {"ふりがな（「カタカナ」）", "かたかな"},
      {"ふりがな（「abc 漢字」）", "abc かんじ"},
      {"ふりがな（「」）", ""},
  });
  // Called directly, Reading returns an optional and keeps the outer blanks and the CR LF.
  auto r = Reading(u" 今日は\r\n雨 ");
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(toUtf8(*r), " きょうは\r\nあめ ");
}

}  // namespace
}  // namespace orv
