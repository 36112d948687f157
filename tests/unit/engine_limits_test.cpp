// Scripts of any depth or size end with the language's error, never with a signal; and a
// statement resolved before the dictionaries changed is resolved again.
#include <gtest/gtest.h>

#include <string>

#include "support/script_harness.h"

namespace orv {
namespace {

std::string repeated(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

bool reported(const ScriptHarness& h, TextView message) {
  for (const auto& box : h.ui.errors)
    if (box.text.find(message) != Text::npos) return true;
  return false;
}

bool reportedTooDeep(const ScriptHarness& h) {
  return reported(h, u"処理の入れ子が深すぎます。");
}

TEST(Nesting, RecursionInsideBlocksStopsWithAnError) {
  ScriptHarness h;
  Text out = h.run(
      "手順は　深く\n"
      "  もし　1＝1　なら\n"
      "    iに1から2まで繰り返す\n"
      "      もし　1＝1　なら\n"
      "        深く\n"
      "      もし終わり\n"
      "    繰り返し終わり\n"
      "  もし終わり\n"
      "終わり\n"
      "深く\n"
      "「not reached」を表示\n");
  EXPECT_TRUE(reportedTooDeep(h));
  EXPECT_EQ(h.ui.errors.size(), 1u) << "reported once, then the run stops";
  EXPECT_EQ(out, u"");
}

TEST(Nesting, ThousandsOfNestedBlocksAndOneLineConditions) {
  struct Case {
    const char* name;
    std::string program;
  } cases[] = {
      {"8000 nested blocks", repeated("もし　1＝1　なら\n", 8000) + "「in」を表示\n" +
                                 repeated("もし終わり\n", 8000) + "「after」を表示\n"},
      {"a one-line chain of 5000 conditions",
       repeated("もし　1＝1　なら　", 5000) + "「in」を表示\n「after」を表示\n"},
  };
  for (const Case& c : cases) {
    ScriptHarness h;
    std::string out = toUtf8(h.run(c.program));
    // Deep enough to run, or stopped with the error before anything ran: never a crash.
    if (h.ui.errors.empty())
      EXPECT_EQ(out.substr(0, 100), "in\nafter\n") << c.name;
    else
      EXPECT_TRUE(reportedTooDeep(h) && out.empty()) << c.name;
  }
}

TEST(Nesting, ALongOneLineChainDecidesEveryCondition) {
  // Long enough that each level is the rest of a line of thousands of characters.
  const std::string chain = repeated("もし　1＝1　なら　", 1500);
  struct Case {
    std::string program;
    const char* expected;
  } cases[] = {
      {chain + "「in」を表示\n「after」を表示\n", "in\nafter\n"},
      {chain + "もし　1＝2　なら　「no」を表示\n「after」を表示\n", "after\n"},
      {"もし　1＝2　なら　" + chain + "「no」を表示\n「after」を表示\n", "after\n"},
      {"n＝0\n" + repeated("もし　n＝0　なら　", 1500) + "n＝n＋1\nnを表示\n", "1\n"},
  };
  for (const Case& c : cases) {
    ScriptHarness h;
    EXPECT_EQ(toUtf8(h.run(c.program)), c.expected);
    EXPECT_TRUE(h.ui.errors.empty());
  }
}

TEST(Nesting, DeepRecursiveEvaluationIsRightOrAnError) {
  ScriptHarness h;
  Text out = h.run(
      "手順は　総和（n）\n"
      "  もし　n＝0　なら\n"
      "    0で抜ける\n"
      "  もし終わり\n"
      "  （n＋総和（n－1））で抜ける\n"
      "終わり\n"
      "総和（2400）を表示\n");
  // Never a silently wrong total.
  if (h.ui.errors.empty())
    EXPECT_EQ(toUtf8(out), "2881200\n");
  else
    EXPECT_TRUE(reportedTooDeep(h));
}

// The stack runs out deep inside calls made from arithmetic: the error names the line
// that was running there, not the line the run started from.
TEST(Nesting, RunningOutOfStackNamesTheDeepestLine) {
  ScriptHarness h;
  h.run(
      "「始め」を表示\n"
      "手順は　深く（n）\n"
      "  （1＋深く（n＋1））で抜ける\n"
      "終わり\n"
      "深く（1）を表示\n");
  ASSERT_TRUE(reportedTooDeep(h));
  EXPECT_TRUE(reported(h, u"3行目")) << toUtf8(h.ui.errors.front().text);
}

// The host's evaluations run outside any run, before one or after: a stack that runs out
// there is the same error, not the end of the host's process.
TEST(Nesting, DeepEvaluationForTheHostIsAnError) {
  const std::string program =
      "手順は　深く（n）\n"
      "  （深く（n＋1））で抜ける\n"
      "終わり\n";
  for (bool ranBefore : {false, true}) {
    ScriptHarness h;
    if (ranBefore)
      h.run(program);
    else
      h.engine->GetSetInfo(u"プログラム", script(program));
    EXPECT_EQ(h.engine->GetSetInfo(u"変数", u"深く（1）"), u"") << ranBefore;
    EXPECT_TRUE(reportedTooDeep(h)) << ranBefore;
    EXPECT_EQ(h.engine->GetFunc(u"深く（1）"), u"") << ranBefore;
    EXPECT_EQ(h.engine->GetSetInfo(u"変数", u"1+2"), u"3") << "the engine goes on";
  }
}

TEST(Memory, ATextDoubledWithoutEndIsAnErrorAndTheRunGoesOn) {
  // A small limit, so that the test does not need half a gigabyte.
  struct Limit {
    size_t saved = MaxTextLength();
    Limit() { SetMaxTextLength(size_t{1} << 20); }
    ~Limit() { SetMaxTextLength(saved); }
  } limit;
  ScriptHarness h;
  Text out = h.run(
      "A は 「ab」\n"
      "40回繰り返す\n"
      "  A は A＆A\n"
      "繰り返し終わり\n"
      "「after」を表示\n"
      "文字数（A）を表示\n");
  ASSERT_FALSE(h.ui.errors.empty());
  EXPECT_TRUE(reported(h, u"メモリが足りません。"));
  EXPECT_EQ(h.errorNumbers()[0], 999);
  // The variable keeps the last text it could hold.
  EXPECT_EQ(toUtf8(out), "after\n1048576\n");
}

// Every way of joining texts is refused at the same limit, leaving the variable as it was.
TEST(Memory, EveryFormOfJoinIsRefusedAtTheLimit) {
  struct Limit {
    size_t saved = MaxTextLength();
    Limit() { SetMaxTextLength(size_t{1} << 20); }
    ~Limit() { SetMaxTextLength(saved); }
  } limit;
  const char* joins[] = {
      "A は A＆A",       "B は A＆A\n  A は B",   "A は 「［A］［A］」",
      "A は ［A］［A］", "A は 「x［A］y［A］」",
  };
  for (const char* join : joins) {
    SCOPED_TRACE(join);
    ScriptHarness h;
    Text out = h.run(std::string("A は 「ab」\n24回繰り返す\n  ") + join +
                     "\n繰り返し終わり\n「after」を表示\n文字数（A）を表示\n");
    ASSERT_FALSE(h.ui.errors.empty());
    EXPECT_TRUE(reported(h, u"メモリが足りません。"));
    EXPECT_EQ(h.errorNumbers()[0], 999);
    const std::string text = toUtf8(out);
    ASSERT_EQ(text.substr(0, 6), "after\n");
    // The last text that fitted: at most the limit, and at least half of it.
    const long length = std::stol(text.substr(6));
    EXPECT_LE(length, 1L << 20);
    EXPECT_GE(length, 1L << 19);
  }
}

TEST(Resolution, ADeclaredNameIsFoundByAStatementThatRanBefore) {
  ScriptHarness h;
  Text out = h.run(
      "手順は　見せる\n"
      "  「x」をとめて表示\n"
      "終わり\n"
      "見せる\n"
      "「入れ」を「とめて表示」として宣言\n"
      "見せる\n"
      "「after」を表示\n");
  // Before the declaration the statement's partial lookup finds 表示; afterwards its verb
  // is a command of its own.
  EXPECT_EQ(toUtf8(out), "x\nafter\n");
}

TEST(Resolution, AProcedureThatIsGoneIsAnUnknownCommand) {
  ScriptHarness h;
  h.run("手順は　よそ\n  「x」を表示\n終わり\n");
  // A statement run from the host resolves to the procedure, then the index is rebuilt.
  h.engine->RunComnd(u"よそ");
  h.engine->procedures.clear();
  h.engine->RunComnd(u"よそ");
  EXPECT_EQ(h.errorNumbers(), std::vector<int>{1});
}

}  // namespace
}  // namespace orv
