// Conditions and the block table of "もし".
#include <gtest/gtest.h>

#include "core/conditions.h"
#include "support/script_harness.h"

namespace orv {
namespace {

// Each case runs its setup script before the condition is evaluated and its truth compared with
// expected.
TEST(Conditions, OperatorsAndMarkersOnlyOutsideLiterals) {
  struct Case {
    const char* setup;
    const char* condition;
    bool expected;
  };
  const Case cases[] = {
      {"S は 「a=b」", "S＝「a=b」", true},
      {"S は 「a=b」", "S=「a=b」", true},
      {"S は 「a<b」", "S<>「a<b」", false},
      {"T は 「x>y」", "「x>y」＝T", true},
      {"S は 「a=b」", "S が \"^a=b$\"", true},  // a pattern keeps its "="
      {"S は 「1 から 2」", "S が 「1 から 2」", true},
      {"S は 「x または y」", "S が 「x または y」", true},
      {"S は 「私は 猫」", "「私は 猫」 が S", true},
      // Full-width digits are numbers here as in arithmetic.
      {"A は 1", "A＝１", true},
      {"A は 1", "A＝１．０", true},
      {"", "１＜２", true},
      {"", "「１２」＞9", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.condition);
    ScriptHarness h;
    h.run(c.setup);
    EXPECT_EQ(EvaluateCondition(*h.engine, kEqual, fromUtf8(c.condition)), c.expected);
    EXPECT_TRUE(h.ui.errors.empty());
  }
}

// Builds a unit that holds only line texts, one line per argument and in the same order, for the
// block table to scan.
ProgramUnit unitOf(std::initializer_list<const char*> lines) {
  ProgramUnit unit;
  for (const char* line : lines) {
    unit.lines.emplace_back();
    unit.lines.back().text = fromUtf8(line);
  }
  return unit;
}

TEST(BlockTable, DepthsAndTheLinesThatCloseBlocks) {
  ScriptHarness h;
  ProgramUnit unit = unitOf({"もし　A＝1　なら", "x", "もし　B＝1　なら", "y", "もし終わり",
                             "他でもし　C＝1　なら", "z", "もし終わり", "w",
                             "もし　A＝1　なら　「一行」を表示"});
  BuildBlockTable(*h.engine, unit);
  // Lines inside a block are one deeper than its opener, and a closing もし終わり keeps the inner depth
  // (2 at index 4). 他でもし stays at depth 1, and the one-line もし at index 9 opens no block.
  EXPECT_EQ(unit.blocks.depth, (std::vector<int32_t>{0, 1, 1, 2, 2, 1, 1, 1, 0, 0}));
  EXPECT_EQ(unit.blocks.close, (std::vector<int32_t>{7, 7, 4, 4, 4, 7, 7, 7, -1, -1}));
  EXPECT_TRUE(h.ui.errors.empty());
}

TEST(BlockTable, DeepNestingIsBuiltInOnePass) {
  ScriptHarness h;
  constexpr int32_t kDepth = 100000;
  ProgramUnit unit;
  unit.lines.resize(2 * kDepth + 1);
  for (int32_t i = 0; i < kDepth; ++i) {
    unit.lines[static_cast<size_t>(i)].text = u"もし　1＝1　なら";
    unit.lines[static_cast<size_t>(kDepth + 1 + i)].text = u"もし終わり";
  }
  BuildBlockTable(*h.engine, unit);
  // Index kDepth is left empty between the openers and the closers, so it sits at full depth. The
  // outermost opener closes at the last line, and the innermost closes at the first closer.
  EXPECT_EQ(unit.blocks.depth[kDepth], kDepth);
  EXPECT_EQ(unit.blocks.close[0], 2 * kDepth);
  EXPECT_EQ(unit.blocks.close[kDepth - 1], kDepth + 1);
  EXPECT_EQ(unit.blocks.close[kDepth], kDepth + 1);
  EXPECT_TRUE(h.ui.errors.empty());
}

TEST(BlockTable, AnUnclosedBlockIsReportedOnceAtTheInnermostOpener) {
  ScriptHarness h;
  ProgramUnit unit =
      unitOf({"もし　A＝1　なら", "もし　B＝1　なら", "もし　C＝1　なら", "x", "もし終わり", "y"});
  BuildBlockTable(*h.engine, unit);
  ASSERT_EQ(h.errorNumbers(), (std::vector<int>{24}));
  EXPECT_NE(h.ui.errors[0].text.find(u"［2行目"), Text::npos);
  EXPECT_EQ(unit.blocks.close, (std::vector<int32_t>{-2, -2, 4, 4, 4, -2}));
}

}  // namespace
}  // namespace orv
