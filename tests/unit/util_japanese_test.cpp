// Character width, letter case and kana conversions, and the dictionary key folding.
#include <gtest/gtest.h>

#include "util/japanese.h"

namespace orv {
namespace {

// Every half-width katakana character U+FF61..U+FF9F and its full-width form.
constexpr const char16_t* kHalfRow =
    u"｡｢｣､･ｦｧｨｩｪｫｬｭｮｯｰｱｲｳｴｵｶｷｸｹｺｻｼｽｾｿﾀﾁﾂﾃﾄﾅﾆﾇﾈﾉﾊﾋﾌﾍﾎﾏﾐﾑﾒﾓﾔﾕﾖﾗﾘﾙﾚﾛﾜﾝﾞﾟ";
constexpr const char16_t* kFullRow =
    u"。「」、・ヲァィゥェォャュョッーアイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホ"
    u"マミムメモヤユヨラリルレロワン゛゜";
// Every letter written in half-width katakana with a voiced or semi-voiced mark.
constexpr const char16_t* kHalfVoiced = u"ｶﾞｷﾞｸﾞｹﾞｺﾞｻﾞｼﾞｽﾞｾﾞｿﾞﾀﾞﾁﾞﾂﾞﾃﾞﾄﾞﾊﾞﾋﾞﾌﾞﾍﾞﾎﾞﾊﾟﾋﾟﾌﾟﾍﾟﾎﾟｳﾞﾜﾞｦﾞ";
constexpr const char16_t* kFullVoiced = u"ガギグゲゴザジズゼゾダヂヅデドバビブベボパピプペポヴヷヺ";

TEST(JapaneseTest, HalfWidthKatakanaRowsMapBothWays) {
  EXPECT_EQ(toFullWidth(kHalfRow), Text(kFullRow));
  EXPECT_EQ(toHalfWidth(kFullRow), Text(kHalfRow));
  EXPECT_EQ(toFullWidth(kHalfVoiced), Text(kFullVoiced));
  EXPECT_EQ(toHalfWidth(kFullVoiced), Text(kHalfVoiced));
  EXPECT_EQ(foldKey(kHalfVoiced), Text(kFullVoiced));
}

struct ConvCase {
  const char16_t* in;
  const char16_t* out;
};

TEST(JapaneseTest, ToHalfWidth) {
  const ConvCase cases[] = {
      {u"ＡＢＣ１２３ａｂｃ", u"ABC123abc"},
      {u"！＂＃＄％＆＇（）＊＋，－．／：；＜＝＞？＠［＼］＾＿｀｛｜｝～",
       u"!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~"},
      {u"　", u" "},
      {u"ガッコウ", u"ｶﾞｯｺｳ"},
      {u"パン", u"ﾊﾟﾝ"},
      {u"ヴ", u"ｳﾞ"},
      {u"「テスト」。、・ー゛゜", u"｢ﾃｽﾄ｣｡､･ｰﾞﾟ"},
      {u"ひらがな", u"ひらがな"},  // hiragana has no half-width form
      {u"漢字", u"漢字"},
      {u"ヵヶヮヰヱヽ", u"ヵヶヮヰヱヽ"},  // katakana without half-width forms
      {u"abc ｱ", u"abc ｱ"},
      {u"￥", u"￥"},
      {u"", u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(toUtf8(c.in));
    EXPECT_EQ(toHalfWidth(c.in), Text(c.out));
  }
}

TEST(JapaneseTest, ToFullWidth) {
  const ConvCase cases[] = {
      {u"!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~",
       u"！＂＃＄％＆＇（）＊＋，－．／：；＜＝＞？＠［＼］＾＿｀｛｜｝～"},
      {u"A1 z", u"Ａ１　ｚ"},
      {u"ｶﾞｯｺｳ", u"ガッコウ"},
      {u"ﾊﾟﾋﾟﾊﾞ", u"パピバ"},
      {u"ｱﾞ", u"ア゛"},  // no voiced ア: the mark stays a mark
      {u"ﾞﾟ", u"゛゜"},
      {u"ｶﾟ", u"カ゜"},
      {u"ｳﾞｧ", u"ヴァ"},
      {u"ひらがな漢字ガ", u"ひらがな漢字ガ"},
      {u"\t\r\n", u"\t\r\n"},  // control characters have no full-width form
      {u"", u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(toUtf8(c.in));
    EXPECT_EQ(toFullWidth(c.in), Text(c.out));
  }
}

TEST(JapaneseTest, AsciiWidthFoldTouchesOnlyTheAsciiForms) {
  EXPECT_EQ(asciiWidthFold(u"－１２．５Ｅ３　ａ"), u"-12.5E3 a");
  EXPECT_EQ(asciiWidthFold(u"ｶﾞカ゛ひ漢"), u"ｶﾞカ゛ひ漢");
  EXPECT_EQ(asciiWidthFold(u"！～"), u"!~");
}

TEST(JapaneseTest, LetterCase) {
  EXPECT_EQ(toUpperCase(u"abcXYZａｚＡ1あ"), u"ABCXYZＡＺＡ1あ");
  EXPECT_EQ(toLowerCase(u"ABCxyzＡＺａ1ア"), u"abcxyzａｚａ1ア");
  EXPECT_EQ(toUpperCase(u"[`{@"), u"[`{@");
  EXPECT_EQ(toLowerCase(u"[`{@"), u"[`{@");
}

TEST(JapaneseTest, KanaConversions) {
  const ConvCase toKatakana[] = {
      {u"ぁあぃいがぱゔゕゖ", u"ァアィイガパヴヵヶ"},
      {u"ゝゞ", u"ヽヾ"},
      {u"んをゎ", u"ンヲヮ"},
      {u"ー漢字abc", u"ー漢字abc"},
      {u"カタカナ", u"カタカナ"},
  };
  for (const auto& c : toKatakana) {
    SCOPED_TRACE(toUtf8(c.in));
    EXPECT_EQ(hiraganaToKatakana(c.in), Text(c.out));
  }
  EXPECT_EQ(katakanaToHiragana(u"ァアガパヴヵヶヽヾ"), u"ぁあがぱゔゕゖゝゞ");
  // Katakana with no hiragana form, the long vowel and half-width katakana stay.
  EXPECT_EQ(katakanaToHiragana(u"ヷヸヹヺー・ｱ"), u"ヷヸヹヺー・ｱ");
}

struct KeyCase {
  const char16_t* a;
  const char16_t* b;
  bool same;
};

TEST(JapaneseTest, FoldKeyFoldsCaseAndWidthButNotKana) {
  const KeyCase cases[] = {
      {u"変数Ａ", u"変数a", true},
      {u"変数Ａ", u"変数A", true},
      {u"変数ａ", u"変数A", true},
      {u"ボタン１", u"ボタン1", true},
      {u"ボタン１をクリック", u"ﾎﾞﾀﾝ1をクリック", true},
      {u"ｶﾞ", u"ガ", true},
      {u"ﾊﾟﾝ", u"パン", true},
      {u"ｳﾞ", u"ヴ", true},
      {u"ABC", u"abc", true},
      {u"Ｘ＿Ｙ", u"x_y", true},
      {u"a　b", u"a b", true},
      {u"あ", u"ア", false},
      {u"ｱ", u"あ", false},
      {u"ｶﾞ", u"カ゛", false},  // a full-width mark stays a separate letter
      {u"変数1", u"変数2", false},
      {u"ä", u"Ä", false},  // only Latin letters of ASCII fold
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(toUtf8(c.a) + " / " + toUtf8(c.b));
    EXPECT_EQ(foldKey(c.a) == foldKey(c.b), c.same);
  }
}

TEST(JapaneseTest, FoldKeyResult) {
  const ConvCase cases[] = {
      {u"", u""},           {u"name", u"name"},
      {u"変数", u"変数"},   {u"ひらがなカタカナ", u"ひらがなカタカナ"},
      {u"Name", u"name"},   {u"変数Ａ１", u"変数a1"},
      {u"ﾎﾞﾀﾝ", u"ボタン"}, {u"abcＺ", u"abcz"},
      {u"ﾞ", u"゛"},        {u"ｶ", u"カ"},  // a letter at the end has no mark to take
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(toUtf8(c.in));
    EXPECT_EQ(foldKey(c.in), Text(c.out));
  }
}

TEST(JapaneseTest, IsHalfWidthChar) {
  for (char16_t c : {u'\0', u'A', u'~', u'\x7F', u'｡', u'ｱ', u'ﾟ'}) EXPECT_TRUE(isHalfWidthChar(c));
  for (char16_t c : {u'\x80', u'é', u'Ａ', u'ア', u'あ', u'　', u'～', u'\uFFA0'})
    EXPECT_FALSE(isHalfWidthChar(c));
}

}  // namespace
}  // namespace orv
