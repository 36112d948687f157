// The object layer as the engine sees it: nothing is loaded until a script needs a
// window, and a layer that cannot be made says why when a script creates something.
#include <gtest/gtest.h>

#include "core/object_access.h"
#include "support/script_harness.h"

namespace orv {
namespace {

// A layer that knows one window, "ウィンドウ０", and counts how often it was made.
struct OneWindowLayer : NoObjectLayer {
  ObjectId resolve(TextView name, bool) override { return name == u"ウィンドウ０" ? 7 : kNoObject; }
  bool alive(ObjectId id) const override { return id == 7; }
  bool isWindow(ObjectId id) const override { return id == 7; }
};

int made = 0;
std::unique_ptr<ObjectLayer> makeOneWindowLayer(void*, Text&) {
  ++made;
  return std::make_unique<OneWindowLayer>();
}
std::unique_ptr<ObjectLayer> makeNothing(void*, Text& whyNot) {
  ++made;
  whyNot = u"部品がありません";
  return nullptr;
}

TEST(LazyObjectLayer, LoadsOnlyWhenAWindowIsNamedOrMade) {
  made = 0;
  FakeUi ui;
  ui.setObjectLayer(std::make_unique<LazyObjectLayer>(makeOneWindowLayer, nullptr));
  auto engine = openedEngine(ui);
  auto& lazy = static_cast<LazyObjectLayer&>(ui.objects());
  // Property reads, existence tests and waits of a script without windows load nothing.
  engine->Run(
      script("Ａ＝変数の長さ\nもし　「ボタン1」が \"オブジェクト\" なら　「ある」を表示\n休憩"), 0,
      u"t.orv", 0);
  EXPECT_FALSE(lazy.loaded());
  EXPECT_EQ(made, 0);
  EXPECT_FALSE(ObjectExists(*engine, u"ボタン1"));
  EXPECT_EQ(made, 0);
  // The startup window's name loads the layer, once.
  EXPECT_TRUE(ObjectExists(*engine, u"ウィンドウ０"));
  EXPECT_TRUE(ObjectExists(*engine, u"ウィンドウ０"));
  EXPECT_TRUE(lazy.loaded());
  EXPECT_EQ(made, 1);
}

TEST(LazyObjectLayer, ALayerThatCannotBeMadeReportsWhyOnCreation) {
  made = 0;
  ScriptHarness h;
  h.ui.setObjectLayer(std::make_unique<LazyObjectLayer>(makeNothing, nullptr));
  h.ui.objects().attach(*h.engine);
  h.run("ボタン1を作る\nウィンドウ2を作る");
  EXPECT_EQ(h.errorNumbers(), (std::vector<int>{999, 999}));
  ASSERT_FALSE(h.ui.errors.empty());
  EXPECT_NE(h.ui.errors[0].text.find(u"部品がありません"), Text::npos);
  EXPECT_EQ(made, 1);  // tried once, not at every statement
}

TEST(LazyObjectLayer, KeysSentWithoutAWindowLayerReportWhy) {
  ScriptHarness h;
  h.ui.setObjectLayer(std::make_unique<LazyObjectLayer>(makeNothing, nullptr));
  h.ui.objects().attach(*h.engine);
  h.run("「abc」を入力");
  EXPECT_EQ(h.errorNumbers(), std::vector<int>{999});
  ASSERT_FALSE(h.ui.errors.empty());
  EXPECT_NE(h.ui.errors[0].text.find(u"部品がありません"), Text::npos);
}

TEST(NoObjectLayer, WindowsAreNotInThisBuild) {
  ScriptHarness h;
  h.run("ボタン1を作る\nボタン1の名前は　「x」\nＢ＝ボタン1の名前");
  // Creation reports 999; the property statements meet no object, so the first is a
  // variable assignment and the read is the text itself.
  EXPECT_EQ(h.errorNumbers(), std::vector<int>{999});
  EXPECT_EQ(h.eval("ボタン1の名前"), u"x");
  // Keys have no window to go to either, and say so.
  h.run("「abc」を入力");
  EXPECT_EQ(h.errorNumbers(), (std::vector<int>{999, 999}));
}

}  // namespace
}  // namespace orv
