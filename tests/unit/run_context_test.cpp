// Event procedures run in a context of their own at any delivery point, and a stop asked
// inside one tears the run down only once control is back where the run began.
#include <gtest/gtest.h>

#include "core/procedures.h"
#include "support/script_harness.h"

namespace orv {
namespace {

// A front end that delivers one click, as a window would, at a chosen delivery point.
class ClickingUi : public FakeUi {
 public:
  Orv* engine = nullptr;
  int clickAt = 2;  // the delivery point that runs the event procedure (1 = before the run)
  int deliveries = 0;
  int teardowns = 0;
  int teardownsDuringClick = -1;

  void processEvents() override {
    if (++deliveries != clickAt || !engine) return;
    RunProcedureIfExists(*engine, u"ボタンをクリック", kNoObject);
    teardownsDuringClick = teardowns;
  }
  bool hasEventSources() const override { return deliveries < clickAt; }
  void teardown() override { ++teardowns; }
};

struct EventHarness {
  ClickingUi ui;
  std::unique_ptr<Orv> engine = openedEngine(ui);
  EventHarness() { ui.engine = engine.get(); }
  Text run(std::string_view program) {
    engine->Run(script(program), 0, u"test.orv", 0);
    return ui.output();
  }
};

TEST(EventProcedures, LeaveTheirOwnLoopAndNotTheOuterOne) {
  EventHarness h;
  Text out = h.run(
      "手順は　ボタンをクリック\n"
      "  ３回繰り返す\n"
      "    「event」を表示\n"
      "    繰り返しから抜ける\n"
      "  繰り返し終わり\n"
      "  繰り返しから抜ける\n"
      "  抜ける\n"
      "終わり\n"
      "iに1から4まで繰り返す\n"
      "  休憩\n"
      "  「outer［i］」を表示\n"
      "繰り返し終わり\n"
      "「done」を表示\n");
  EXPECT_EQ(toUtf8(out), "event\nouter1\nouter2\nouter3\ndone\n");
  EXPECT_EQ(h.ui.teardowns, 1);
}

TEST(EventProcedures, EndInsideAnEventStopsTheRunAfterTheEvent) {
  EventHarness h;
  Text out = h.run(
      "手順は　ボタンをクリック\n"
      "  「event」を表示\n"
      "  終了\n"
      "  「not shown」を表示\n"
      "終わり\n"
      "10回繰り返す\n"
      "  休憩\n"
      "  「outer」を表示\n"
      "繰り返し終わり\n"
      "「not shown either」を表示\n");
  EXPECT_EQ(toUtf8(out), "event\n");
  EXPECT_EQ(h.ui.teardowns, 1);
}

TEST(EventProcedures, CancelOnAnErrorBoxDefersTheTeardown) {
  EventHarness h;
  h.ui.boxAnswers = {kCancel};
  Text out = h.run(
      "手順は　ボタンをクリック\n"
      "  ほげほげ\n"
      "  「not shown」を表示\n"
      "終わり\n"
      "待機\n"
      "「not shown either」を表示\n");
  EXPECT_EQ(out, u"");
  ASSERT_EQ(h.ui.errors.size(), 1u);
  EXPECT_EQ(h.ui.teardownsDuringClick, 0) << "torn down inside the window's callback";
  EXPECT_EQ(h.ui.teardowns, 1);
  EXPECT_EQ(h.engine->GetStatus(), kStoppedFromErrorBox);
}

TEST(EventProcedures, KeepThePositionAndObjectsOfTheInterruptedStatement) {
  EventHarness h;
  h.run(
      "手順は　ボタンをクリック\n"
      "  エラーは　「無視」\n"
      "  ほげほげ\n"
      "終わり\n"
      "休憩\n"
      "ふがふが\n");
  // The event's error mode stayed inside it: the top level's error is shown, on its line.
  ASSERT_EQ(h.ui.errors.size(), 1u);
  EXPECT_NE(h.ui.errors[0].text.find(u"6行目"), Text::npos) << toUtf8(h.ui.errors[0].text);
}

TEST(RunComnd, RunsInAContextOfItsOwn) {
  ScriptHarness h;
  h.run("手順は　抜けるだけ\n  抜ける\n終わり\nX は 1");
  h.engine->RunComnd(u"繰り返しから抜ける");
  EXPECT_FALSE(h.engine->state.exitLoop);
  h.engine->RunComnd(u"X は X＋1");
  EXPECT_EQ(h.eval("X"), u"2");
}

}  // namespace
}  // namespace orv
