// Words that reach beyond the registry of objects: the pseudo-objects of the media player,
// the menus, the notification area and the host program; "報告" to a hosting editor; and
// "検索" in an array variable. None of them needs a window.
#include <gtest/gtest.h>

#include "support/script_harness.h"

namespace orv {
namespace {

TEST(PseudoObjects, LaterOwnersReportThemselvesInsteadOfBecomingVariables) {
  ScriptHarness h;
  h.run("メディアの音量は　50\nＡ＝ＭＩＤＩの音量\nメニューの有効は　0\nＢ＝メディアの音量");
  // Nothing plays, so "メディア" takes and gives nothing; "ＭＩＤＩ" has no "音量".
  EXPECT_EQ(h.errorNumbers(), (std::vector<int>{102, 999}));
  ASSERT_EQ(h.ui.errors.size(), 2u);
  EXPECT_NE(h.ui.errors[0].text.find(u"音量と言う設定項目は、ありません。"), Text::npos);
  EXPECT_NE(h.ui.errors[1].text.find(u"「メニュー」は、この版では"), Text::npos);
  EXPECT_EQ(h.eval("Ｂ"), u"");
}

TEST(PseudoObjects, TheTrayNeedsTheWindowLayer) {
  ScriptHarness h;
  h.run("タスクトレイの説明は　「x」\nタスクトレイに追加\n「y」をタスクトレイに表示");
  EXPECT_EQ(h.errorNumbers(), (std::vector<int>{999, 999, 999}));
}

TEST(PseudoObjects, TheHostAnswersItsProperties) {
  ScriptHarness h;
  std::vector<Text> asked;
  h.engine->QueryHost = [&](Text& reply, const Text& name) {
    asked.push_back(name);
    reply = name == u"行" ? u"12" : u"True";
  };
  struct Told {
    Text raw, evaluated, name;
    double number;
  };
  std::vector<Told> told;
  h.engine->NotifyHostValue = [&](bool&, const Text& raw, double number, const Text& evaluated,
                                  const Text& name) {
    told.push_back({raw, evaluated, name, number});
  };
  // (A statement such as 呼び出し元の行を表示 is itself addressed to the host.)
  EXPECT_EQ(h.run("Ａ＝呼び出し元の行\nＡを表示\nＢ＝呼び出し元の状態\nＢを表示\n"
                  "呼び出し元の位置は　3＋4"),
            u"12\n{no}\n");
  EXPECT_EQ(asked, (std::vector<Text>{u"行", u"状態"}));
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].raw, u"3＋4");
  EXPECT_EQ(told[0].evaluated, u"7");
  EXPECT_EQ(told[0].number, 7);
  EXPECT_EQ(told[0].name, u"位置");
  EXPECT_TRUE(h.ui.errors.empty());
}

TEST(ReportCommand, ReachesOnlyAnEditorThatRunsTheProgram) {
  ScriptHarness h;
  std::vector<std::pair<Text, Text>> notes;
  h.engine->NotifyHost = [&](bool&, const Text& text, const Text& name) {
    notes.emplace_back(text, name);
  };
  h.run("「途中」＆1を報告");
  EXPECT_TRUE(notes.empty());
  h.engine->runMode = kDebugHost;
  h.run("「途中」＆1を報告");
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0], (std::pair<Text, Text>{u"途中1", u"報告"}));
}

TEST(FindCommand, TheLastEqualCellOfAnArray) {
  ScriptHarness h;
  EXPECT_EQ(h.run("Ａ＝「a,c,b,c」\n「c」をＡから検索\nそれを表示\n"
                  "「b」をＡから検索\nそれを表示"),
            u"4\n3\n");
  EXPECT_TRUE(h.ui.errors.empty());
}

}  // namespace
}  // namespace orv
