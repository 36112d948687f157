// The engine object, error reporting and program start.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "core/procedures.h"
#include "host/start.h"
#include "support/script_harness.h"
#include "support/temp_folder.h"
#include "util/numbers.h"

namespace orv {
namespace {

TEST(Engine, StatusThroughARun) {
  ScriptHarness h;
  EXPECT_EQ(h.engine->GetStatus(), kReady);
  int seen = -1;
  // NotifyHost runs during the run, so it records the status the engine has while running.
  h.engine->NotifyHost = [&](bool&, const Text&, const Text&) { seen = h.engine->GetStatus(); };
  h.run("呼び出し元の報告　「x」");  // a statement addressed to the host raises NotifyHost
  EXPECT_EQ(seen, kRunning);
  EXPECT_EQ(h.engine->GetStatus(), kReady);
  // DoPause toggles between kPaused and kRunning: a second call gives kRunning, not the kReady it
  // had before.
  h.engine->DoPause();
  EXPECT_EQ(h.engine->GetStatus(), kPaused);
  h.engine->DoPause();
  EXPECT_EQ(h.engine->GetStatus(), kRunning);
}

TEST(Errors, BoxTextAndLocation) {
  ScriptHarness h;
  h.run("A は 1\nほげ");
  ASSERT_EQ(h.ui.errors.size(), 1u);
  // The box joins the message lines, the failing statement, and a bracket with the file name, line
  // number (counted from 1) and error number, using CRLF.
  EXPECT_EQ(toUtf8(h.ui.errors[0].text),
            "知らない命令です。\r\n命令が正しいか確認してください。\r\nほげ\r\n［test.orv 2行目 "
            "エラー番号1］");
  EXPECT_EQ(h.ui.errors[0].buttons, MsgButtons::OkCancel);
  EXPECT_EQ(h.engine->GetErrLine(), 2);
  EXPECT_EQ(toUtf8(h.engine->GetErrWord()), "ほげ");
}

TEST(Errors, PackagedRunShowsNoLocation) {
  ScriptHarness h;
  h.engine->runMode = kPackaged;
  h.run("ほげ");
  ASSERT_EQ(h.ui.errors.size(), 1u);
  // In packaged mode the bracket with the location is left out.
  EXPECT_EQ(h.ui.errors[0].text.find(u"［"), Text::npos);
}

TEST(Errors, CancelStopsTheRunAndLaterBoxes) {
  ScriptHarness h;
  h.ui.boxAnswers = {kCancel};
  // Cancel ends the run, so neither the display nor the second unknown command is reached. The
  // status stays kStoppedFromErrorBox until the next run sets it back to kReady.
  h.run("ほげ\n「続き」を表示\nふが");
  EXPECT_EQ(h.ui.errors.size(), 1u);
  EXPECT_TRUE(h.ui.messages.empty());
  EXPECT_EQ(h.engine->GetStatus(), kStoppedFromErrorBox);
  h.run("「次の実行」を表示");
  EXPECT_EQ(h.engine->GetStatus(), kReady);
  EXPECT_EQ(h.ui.messages.size(), 1u);
}

TEST(Errors, ErrorProcedureAndOkOnlyModes) {
  ScriptHarness h;
  // ほげ runs エラー処理, which prints and then fails on ふが. That second error is shown, not handled
  // again. Under 続ける, ぴよ is shown and the run goes on to its end.
  Text out = h.run(
      "手順は　エラー処理\n"
      "  「捕まえた」を表示\n"
      "  ふが\n"
      "終わり\n"
      "エラーは　エラー処理\n"
      "ほげ\n"
      "エラーは　続ける\n"
      "ぴよ\n");
  EXPECT_EQ(toUtf8(out), "捕まえた\n");
  ASSERT_EQ(h.ui.errors.size(), 2u);
  EXPECT_EQ(h.ui.errors[0].buttons, MsgButtons::Ok);  // the error inside the procedure
  EXPECT_EQ(h.ui.errors[1].buttons, MsgButtons::Ok);  // mode "続ける"
}

TEST(Engine, GetSetInfoKeys) {
  ScriptHarness h;
  h.run("A は 5");
  Orv& e = *h.engine;
  EXPECT_EQ(toUtf8(e.GetSetInfo(u"変数", u"A＋1")), "6");
  EXPECT_TRUE(startsWith(e.GetSetInfo(u"バージョン", {}), u"1.2."));
  // 分割 returns the parts of a statement separated by tabs, keeping a quoted text whole even when
  // it contains の.
  EXPECT_EQ(toUtf8(e.GetSetInfo(u"分割", u"窓の「aのb」の色")), "窓\t「aのb」\t色");
  // カンマ evaluates each comma-separated expression and joins the results with \x01.
  EXPECT_EQ(toUtf8(e.GetSetInfo(u"カンマ", u"1＋1、「a」")),
            "2\x01"
            "a");
  EXPECT_EQ(toUtf8(e.GetSetInfo(u"色", u"赤")), "255");
  EXPECT_EQ(toUtf8(e.GetSetInfo(u"色変換", u"255")), "&hFF0000");
  EXPECT_EQ(toUtf8(e.GetSetInfo(u"処理状況", {})), "0");
  EXPECT_EQ(toUtf8(e.GetSetInfo(u"知らないキー", u"x")), "");
  // "{ch}" in the message becomes a line break in the box.
  e.GetSetInfo(u"エラー", u"一行目{ch}二行目");
  ASSERT_EQ(h.ui.errors.size(), 1u);
  EXPECT_TRUE(startsWith(h.ui.errors[0].text, u"一行目\r\n二行目\r\n"));
  // The program is loaded without running, then 手順 runs its procedure by name.
  e.GetSetInfo(u"プログラム", script("手順は　P\n  「P」を表示\n終わり"));
  e.GetSetInfo(u"手順", u"P");
  EXPECT_EQ(toUtf8(h.ui.output()), "P\n");
}

TEST(Engine, ForEditorAndRunComnd) {
  ScriptHarness h;
  h.run("A は 1\nB は 「x、y」");
  // Mode 1 lists each variable as "◆" and its name, then its value on the next line. Mode 3 lists
  // only the names, joined by CRLF.
  EXPECT_EQ(toUtf8(h.engine->GetForEditor(1)), "◆A\r\n1\r\n◆B\r\nx、y\r\n");
  EXPECT_EQ(toUtf8(h.engine->GetForEditor(3)), "A\r\nB");
  h.engine->RunComnd(u"「［A］」を表示");
  EXPECT_EQ(toUtf8(h.ui.output()), "1\n");
}

TEST(Engine, ProgressReportNeverDividesByZero) {
  ScriptHarness h;
  h.run("手順は　進み（p、n、t）\n  「［p］,［n］,［t］」を表示\n終わり\n処理状況は　進み");
  // The handler receives the percent, the count done and the total: 1 of 4 gives 25.
  h.engine->reportProgress(1, 4);
  h.engine->reportProgress(1, 4);  // the same percent again: not reported
  // A total of 0 is reported as 0 percent rather than divided by.
  h.engine->reportProgress(3, 0);
  EXPECT_EQ(toUtf8(h.ui.output()), "25,1,4\n0,3,0\n");
}

// Running a file moves the current folder to the script's: the folders below put it back.
TEST(Engine, RunFileStripsQuotesAndToleratesMissingFiles) {
  const test_support::TempFolder folder;
  const std::string path = folder / "a.orv";
  folder.write("a.orv", "「ファイル」を表示\n");
  ScriptHarness h;
  // The quotes around the path are stripped before the file is opened.
  h.engine->RunFile(u"\"" + fromUtf8(path) + u"\"", 0, 0);
  EXPECT_EQ(toUtf8(h.ui.output()), "ファイル\n");
  // A missing file shows no error box and leaves the engine ready.
  h.engine->RunFile(fromUtf8(folder / "missing.orv"), 0, 0);
  EXPECT_TRUE(h.ui.errors.empty());
  EXPECT_EQ(h.engine->GetStatus(), kReady);
}

TEST(Engine, ExecuteSharesVariablesAndKeepsProceduresApart) {
  const test_support::TempFolder folder;
  // 終了 here ends only the second script, since the first goes on to print.
  folder.write("second.orv", "手順は　内側\n  「内側」を表示\n終わり\n共有 は 共有＋1\n内側\n終了\n");
  const std::string first = folder / "first.orv";
  folder.write("first.orv", "共有 は 1\n「second」を実行\n「共有=［共有］」を表示\n内側\n");
  ScriptHarness h;
  h.engine->RunFile(fromUtf8(first), 0, 0);
  EXPECT_EQ(toUtf8(h.ui.output()), "内側\n共有=2\n");
  // The other script's procedure left with it.
  ASSERT_EQ(h.errorNumbers().size(), 1u);
  // 内側 was declared by the other script, so calling it afterwards is error 1.
  EXPECT_EQ(h.errorNumbers()[0], 1);
}

TEST(Start, ModeDecision) {
  struct Case {
    const char* commandLine;
    const char* executable;
    StartMode mode;
    const char* file;
  };
  // "/run" followed by a space chooses RunForm whatever the executable, in any letter case.
  // "/runa.orv" is taken as a file name. With the executable named "orvalis" in any case, the
  // argument is kept as given, quotes included. Under another name, here "game", the engine starts
  // packaged with no file name.
  const Case cases[] = {
      {"/run a.orv", "anything", StartMode::RunForm, "a.orv"},
      {"/RUN a.orv", "orvalis", StartMode::RunForm, "a.orv"},
      {"/runa.orv", "orvalis", StartMode::Engine, "/runa.orv"},
      {"a.orv", "orvalis", StartMode::Engine, "a.orv"},
      {"a.orv", "OrVaLiS", StartMode::Engine, "a.orv"},
      {"", "orvalis", StartMode::Engine, ""},
      {"\"my file.orv\"", "orvalis", StartMode::Engine, "\"my file.orv\""},
      {"a.orv", "game", StartMode::Packaged, ""},
  };
  for (const auto& c : cases) {
    StartDecision d = DecideStartMode(fromUtf8(c.commandLine), fromUtf8(c.executable));
    EXPECT_EQ(d.mode, c.mode) << c.commandLine << " " << c.executable;
    EXPECT_EQ(toUtf8(d.fileName), c.file) << c.commandLine;
  }
}

TEST(Start, OptionsBeforeTheFileAreOurs) {
  const char* argv[] = {"orvalis", "--headless", "a.orv", "--version", "x"};
  // Options before the file are read as the engine's own. The file and everything after it become
  // the script's arguments, so "--version" is passed on at index 1.
  StartOptions o = ParseStartOptions(5, const_cast<char**>(argv));
  EXPECT_TRUE(o.headless);
  EXPECT_FALSE(o.version);
  ASSERT_EQ(o.arguments.size(), 3u);
  EXPECT_EQ(o.arguments[1], "--version");
}

TEST(Start, TextEncodingOptionTakesItsValue) {
  struct Case {
    std::vector<const char*> argv;
    std::string encoding, bad;
    size_t arguments;
  } cases[] = {
      {{"orvalis", "--text-encoding", "CP932", "a.orv"}, "cp932", "", 1},
      {{"orvalis", "--text-encoding=utf-8", "a.orv"}, "utf8", "", 1},
      {{"orvalis", "--text-encoding=latin1", "a.orv"},
       "",
       "unknown value in --text-encoding=latin1 latin1",
       0},  // refused
  };
  for (auto& c : cases) {
    StartOptions o =
        ParseStartOptions(static_cast<int>(c.argv.size()), const_cast<char**>(c.argv.data()));
    EXPECT_EQ(o.textEncoding, c.encoding) << c.argv[1];
    EXPECT_EQ(o.misuse, c.bad) << c.argv[1];
    // A refused value leaves the argument count unchecked.
    if (c.bad.empty()) {
      EXPECT_EQ(o.arguments.size(), c.arguments) << c.argv[1];
    }
  }
}

}  // namespace
}  // namespace orv

namespace orv {
namespace {

TEST(Procedures, EventEntryRunsAnExistingProcedure) {
  ScriptHarness h;
  h.run("手順は　ボタン1をクリック\n  「押された」を表示\n終わり");
  // The name matches with full-width and half-width digits folded together. The result tells
  // whether such a procedure existed.
  EXPECT_TRUE(RunProcedureIfExists(*h.engine, u"ボタン１をクリック", kNoObject));  // widths fold
  EXPECT_FALSE(RunProcedureIfExists(*h.engine, u"ボタン2をクリック", kNoObject));
  EXPECT_EQ(toUtf8(h.ui.output()), "押された\n");
}

TEST(Jumps, LabelOnTheFirstLineAndWaiting) {
  ScriptHarness h;
  Text out = h.run(
      "先頭：\n回数 は "
      "回数＋1\n0."
      "01を待て\nもし　回数＜3　なら　先頭へ飛べ\n「［回数］」を表示\n待機\n休憩\n「後」を表示");
  EXPECT_EQ(toUtf8(out), "3\n後\n");
  EXPECT_TRUE(h.ui.errors.empty());
}

TEST(Loops, EndStopsEveryRunner) {
  ScriptHarness h;
  // 終了 inside a condition inside an endless loop inside a procedure ends the whole run, so the
  // display after the call never runs.
  Text out = h.run(
      "手順は　深い\n  永遠に繰り返す\n    もし　1＝1　なら\n      終了\n    もし終わり\n  "
      "繰り返し終わり\n終わり\n"
      "深い\n「出ない」を表示");
  EXPECT_EQ(toUtf8(out), "");
}

TEST(Loops, ErrorsOfTheLoopStatement) {
  ScriptHarness h;
  // The three bad statements report 35, 22 and 36 in that order, so the run goes on to the next
  // line after each error.
  h.run("繰り返す\nabcを3回繰り返す\n待て");
  EXPECT_EQ(h.errorNumbers(), (std::vector<int>{35, 22, 36}));
}

}  // namespace
}  // namespace orv
