// Values, arithmetic and variables, run through the engine.
#include <gtest/gtest.h>

#include "support/script_harness.h"

namespace orv {
namespace {

struct EvalCase {
  const char* setup;
  const char* expression;
  const char* expected;
};

TEST(Evaluate, ReadingsInOrder) {
  // 「A＆B」＆「C」 gives A＆B」＆「C, so the literal runs from the first 「 to the last 」. Inside a literal,
  // a bracketed name reads empty when it is undefined or a bare number, while ［2＋3］ is computed.
  // An unknown bare name evaluates to itself.
  const EvalCase cases[] = {
      {"", "「こんにちは」", "こんにちは"},
      {"", "「」", ""},
      {"", "「A」＆「B」＆「C」", "ABC"},
      {"", "「A＆B」＆「C」", "A＆B」＆「C"},
      {"名前は　「太郎」", "「こんにちは［名前］さん」", "こんにちは太郎さん"},
      {"", "「［未定義］」", ""},
      {"", "「［5］」", ""},
      {"", "「［2＋3］」", "5"},
      {"", "1＋2", "3"},
      {"", "「1＋2」", "1＋2"},
      {"", "（1＋2）×3", "9"},
      {"", "(5)", "5"},
      {"", "-5", "-5"},
      {"", " 5 ", " 5 "},
      {"配列は　「a,b,c」", "配列（2）", "b"},
      {"左は　「変数」", "左", "変数"},
      {"", "未定義の名前", "未定義の名前"},
      {"", "はい", "6"},
      {"", "オフ", "0"},
  };
  for (const auto& c : cases) {
    ScriptHarness h;
    h.run(c.setup);
    EXPECT_EQ(toUtf8(h.eval(c.expression)), c.expected) << c.expression;
    EXPECT_TRUE(h.ui.errors.empty()) << c.expression;
  }
}

TEST(Evaluate, UnknownCallFormReportsErrorSix) {
  ScriptHarness h;
  // The call text comes back unchanged, and exactly one error is reported.
  EXPECT_EQ(toUtf8(h.eval("未知（1）")), "未知（1）");
  ASSERT_EQ(h.ui.errors.size(), 1u);
  EXPECT_EQ(toUtf8(h.errorFirstLines()[0]),
            "「未知（1）」という関数または配列は、見つかりません。");
}

TEST(Arithmetic, Examples) {
  const std::pair<const char*, const char*> cases[] = {
      {"1＋2×3", "7"},
      {"（1＋2）×3", "9"},
      {"2＾3＾2", "64"},
      {"7％3", "1"},
      {"7￥2", "3"},
      {"-2＋5", "3"},
      {"(-2)*3", "-6"},
      {"5／0", "5"},
      {"0.1＋0.2", "0.3"},
      {"10／3", "3.33333333333333"},
      {"2＾0.5", "1.4142135623731"},
      {"１＋２", "3"},
      {"2*-3", "-3"},
      {"-7％3", "-1"},
      {"8÷2", "4"},
      {"1e20×10", "1E+21"},
      {"2.5％1", "0"},
      {"10－2－3", "5"},
      {"2×(3＋4)－5／0", "9"},
      {"1＋7％0×2", "15"},
  };
  for (const auto& [expression, expected] : cases) {
    ScriptHarness h;
    EXPECT_EQ(toUtf8(h.eval(expression)), expected) << expression;
  }
}

// Long chains run as well as short ones, however deep their operators nest.
TEST(Arithmetic, LongChains) {
  for (int terms : {10, 47, 48, 49, 200, 5000}) {
    std::string sum = "1", nested = "1";
    // A sum of n ones must give n. The nested form wraps each addition in one more pair of
    // parentheses and is checked only up to 200 levels.
    for (int i = 1; i < terms; ++i) {
      sum += "＋1";
      nested = "(" + nested + "＋1)";
    }
    ScriptHarness h;
    EXPECT_EQ(toUtf8(h.eval(sum)), std::to_string(terms)) << terms;
    if (terms <= 200) {
      EXPECT_EQ(toUtf8(h.eval(nested)), std::to_string(terms)) << terms;
    }
  }
}

TEST(Arithmetic, OperandsAreVariablesAndCalls) {
  ScriptHarness h;
  h.run("A は 「x」\nB は 4\n配列は　「1,2,3」");
  // A holds x, which counts as 0 here, so A＋1 is 1. An index may itself be an expression: 1+1
  // picks element 2, and 2×2 = 4.
  EXPECT_EQ(toUtf8(h.eval("A＋1")), "1");
  EXPECT_EQ(toUtf8(h.eval("B×B－1")), "15");
  EXPECT_EQ(toUtf8(h.eval("配列（3）×2")), "6");
  EXPECT_EQ(toUtf8(h.eval("配列(1+1)×2")), "4");
}

// A call whose parenthesis is never closed is no call: its "(" groups, and the
// expression is evaluated once, not taken apart again and again without end. The line is
// reported for its missing "）" only, and the run goes on.
TEST(Arithmetic, AnUnclosedCallIsNoCall) {
  for (const char* expression : {"x(*x", "あ(*い", "配列(1+(2", "x（＊ｘ"}) {
    ScriptHarness h;
    EXPECT_EQ(toUtf8(h.run(std::string("Aは　") + expression + "\n「after」を表示\n")),
              "after\n")
        << expression;
    for (const Text& error : h.errorFirstLines())
      EXPECT_TRUE(endsWith(error, u"ヶ所不足しています")) << expression << ": " << toUtf8(error);
  }
}

TEST(Variables, ArraysTablesAndDictionaries) {
  ScriptHarness h;
  h.run(
      "配列は　「a,b,c」\n"
      "大きい配列は　「a,b」\n"
      "大きい配列（5）は　「x」\n"
      "表（2、3）は　「x」\n"
      "辞書（「りんご」）は　「赤」\n"
      "要素（2）は　「p、q,r」\n");
  // Index 0 reads the whole text, and an index past the end reads as empty. Writing element 5 of a
  // two-element array pads it with empty fields.
  EXPECT_EQ(toUtf8(h.eval("配列（0）")), "a,b,c");
  EXPECT_EQ(toUtf8(h.eval("配列（5）")), "");
  EXPECT_EQ(toUtf8(h.eval("大きい配列")), "a,b,,,x");
  EXPECT_EQ(toUtf8(h.eval("表")), "\r\n,,x");
  EXPECT_EQ(toUtf8(h.eval("表（2、3）")), "x");
  EXPECT_EQ(toUtf8(h.eval("辞書（「りんご」）")), "赤");
  EXPECT_EQ(toUtf8(h.eval("辞書")), "りんご=赤");
  EXPECT_EQ(toUtf8(h.eval("要素（2）")), "p、q,r");
  EXPECT_TRUE(h.ui.errors.empty());

  // A negative index is reported as error 37.
  h.eval("配列（-1）");
  ASSERT_EQ(h.errorNumbers().size(), 1u);
  EXPECT_EQ(h.errorNumbers()[0], 37);
}

TEST(Variables, AddAndSubtractUseTheNumberRange) {
  ScriptHarness h;
  h.run(
      "1をXに足せ\nY は 32767\n1をYに足せ\nZ は 5\n2をZに足せ\nW は 10\n3をWから引け\n"
      "B は 30000\n5000をBに足せ\nN は -30000\n10000をNから引け\nF は 0.1\n0.2をFに足せ\n"
      "T は 「abc」\n1をTに足せ\nL は 1E+308\n1E+308をLに足せ\nC は 7\nCに足せ\nCから引け\n"
      "Cから引け");
  // 32767＋1 gives 32768, and F×10－3 being 0 shows that F holds exactly 0.3. C ends as 7＋1－1－1 = 6.
  EXPECT_EQ(toUtf8(h.eval("X")), "X");  // undefined: unchanged
  EXPECT_EQ(toUtf8(h.eval("Y")), "32768");
  EXPECT_EQ(toUtf8(h.eval("Z")), "7");
  EXPECT_EQ(toUtf8(h.eval("W")), "7");
  EXPECT_EQ(toUtf8(h.eval("B")), "35000");
  EXPECT_EQ(toUtf8(h.eval("N")), "-40000");
  EXPECT_EQ(toUtf8(h.eval("F")), "0.3");
  EXPECT_EQ(toUtf8(h.eval("F×10－3")), "0");  // the sum is the number it shows
  EXPECT_EQ(toUtf8(h.eval("T")), "abc");      // not a number: unchanged
  EXPECT_EQ(toUtf8(h.eval("L")), "1E+308");   // beyond the range: unchanged
  EXPECT_EQ(toUtf8(h.eval("C")), "6");        // 1 without an amount
}

TEST(Variables, CalculateAndPut) {
  ScriptHarness h;
  h.run(
      "式は　「2＊3」\n式を計算\n結果は　それ\n「5＋5」を計算\n「abc」をＶに入れ\n「x」を色に入れ");
  // 計算 puts its result in それ, so 結果 copied 6 before 「5＋5」を計算 made それ 10. One error, number 12, is
  // reported, while V still gets its value.
  EXPECT_EQ(toUtf8(h.eval("結果")), "6");
  EXPECT_EQ(toUtf8(h.eval("それ")), "10");
  EXPECT_EQ(toUtf8(h.eval("V")), "abc");  // width folds: Ｖ and V are one variable
  ASSERT_EQ(h.errorNumbers().size(), 1u);
  EXPECT_EQ(h.errorNumbers()[0], 12);
}

TEST(Variables, AppendingKeepsOldTextWhenTheRightSideChangesIt) {
  ScriptHarness h;
  h.run(
      "手順は　変える\n"
      "  T は 「new」\n"
      "  「!」で抜ける\n"
      "終わり\n"
      "T は 「old」\n"
      "T は T＆変える\n"
      "U は 「a」\n"
      "U は U＆「b」＆U\n");
  // 変える sets T to new and returns !, yet T ends as old!, so the old T is read before the call.
  // Likewise both reads of U give a.
  EXPECT_EQ(toUtf8(h.eval("T")), "old!");
  EXPECT_EQ(toUtf8(h.eval("U")), "aba");
}

}  // namespace
}  // namespace orv
