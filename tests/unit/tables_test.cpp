// The tables as a whole: every kana row runs the handler of the row it spells, and the
// functions that read back system properties give what the properties hold.
#include <gtest/gtest.h>

#include "core/dictionary.h"
#include "core/engine.h"
#include "support/script_harness.h"

namespace orv {
namespace {

// The first entry a row of the command table registered.
const xxCmdData* commandRow(const Orv& engine, int row) {
  for (const xxCmdData* e : engine.commands.entries())
    if (e->row == row) return e;
  return nullptr;
}

TEST(CommandTable, EveryKanaRowRunsTheHandlerOfTheRowItSpells) {
  ScriptHarness h;
  // Rows 127 to 196 spell earlier rows in kana; these are the rows they spell, in order.
  constexpr int kFirstKanaRow = 127;
  constexpr int kSpelledRows[] = {
      4,  5,  6,  8,  7,  9,  10, 11, 12, 13, 14, 15, 20, 21, 22, 23,  24, 25,
      26, 27, 29, 30, 31, 32, 33, 34, 35, 16, 36, 1,  37, 38, 45, 48,  52, 53,
      54, 55, 56, 57, 58, 59, 60, 61, 63, 64, 65, 66, 67, 68, 69, 70,  71, 72,
      76, 77, 78, 80, 82, 84, 85, 87, 89, 90, 91, 96, 95, 97, 99, 100,
  };
  int row = kFirstKanaRow;
  for (int spelled : kSpelledRows) {
    const xxCmdData* kana = commandRow(*h.engine, row);
    const xxCmdData* primary = commandRow(*h.engine, spelled);
    ASSERT_TRUE(kana && primary) << row;
    EXPECT_EQ(kana->FuncPnt.command, primary->FuncPnt.command)
        << toUtf8(kana->Name) << " runs another handler than " << toUtf8(primary->Name);
    ++row;
  }
  EXPECT_EQ(commandRow(*h.engine, row), nullptr) << "a row after the kana rows";
}

TEST(CommandTable, KanaRowsOfTheFileFamiliesWork) {
  ScriptHarness h;
  h.engine->restrictedCategories = 0;
  EXPECT_EQ(h.run("「x」を「/nonexistent-folder/f.txt」へほぞん"), u"");
  EXPECT_EQ(h.errorNumbers(), std::vector<int>{202});
}

TEST(SystemProperties, ReadBackFunctions) {
  ScriptHarness h;
  h.run("タイトルは　「題名」");
  EXPECT_EQ(h.eval("タイトル"), u"題名");
  h.engine->startupText = u"a.txt b.txt";
  EXPECT_EQ(h.eval("コマンドライン"), u"a.txt b.txt");
  EXPECT_EQ(h.eval("起動時設定"), u"a.txt b.txt");
  // Under an editor a script may set its start-up text; the functions read it back.
  h.engine->runMode = kDebugHost;
  h.run("起動時設定は　「c.txt」\nコマンドラインを表示\n起動時設定を表示");
  EXPECT_EQ(h.ui.output(), u"c.txt\nc.txt\n");
  EXPECT_TRUE(h.errorNumbers().empty());
}

}  // namespace
}  // namespace orv
