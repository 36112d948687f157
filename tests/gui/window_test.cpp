// The window layer on Qt's offscreen platform: objects that outlive their widgets, the
// names of keys, property values read back, and pictures of a small form compared pixel
// by pixel with the one checked by eye.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <cstdlib>
#include <memory>

#include "core/object_access.h"
#include "gui/window_harness.h"
#include "window/qt_object_layer.h"

namespace orv {
namespace {

TEST(WindowObjects, RemovedObjectBehindThatAndAnAliasReports104) {
  WindowHarness h;
  h.run(
      "ボタン1を作る\nボタン1をＯＫとして作る\nボタン1を消す\nその名前は　「x」\n"
      "ＯＫの名前は　「y」\nＯＫを消す");
  // その and the second name ＯＫ kept the removed button's id.
  EXPECT_EQ(h.errorNumbers(), (std::vector<int>{104, 104, 104}));
  h.ui.errors.clear();
  h.run("ボタン2を作る\nボタン2について\nボタン2を消す\nこの名前は　「z」");
  EXPECT_EQ(h.errorNumbers(), std::vector<int>{104});
}

TEST(WindowObjects, IdsAreNeverReused) {
  WindowHarness h;
  h.run("ボタン1を作る");
  const ObjectId first = h.layer->resolve(u"ボタン1", true);
  h.run("ボタン1を消す\nボタン1を作る");
  const ObjectId second = h.layer->resolve(u"ボタン1", true);
  EXPECT_NE(first, kNoObject);
  EXPECT_NE(second, kNoObject);
  EXPECT_NE(first, second);
  EXPECT_FALSE(h.layer->alive(first));
}

TEST(WindowObjects, ReadingAnUnknownNameCreatesNothing) {
  WindowHarness h;
  const ObjectId window = h.layer->currentWindow();
  h.run("Ａ＝ボタンの位置\nＢ＝ボタン5の名前");
  EXPECT_EQ(h.layer->resolve(u"ボタン0", true), kNoObject);
  EXPECT_EQ(h.layer->currentWindow(), window);
  EXPECT_TRUE(h.ui.errors.empty());
}

TEST(WindowObjects, KindsOfLaterWorkReportThemselves) {
  WindowHarness h;
  h.run("リストビュー1を作る\nツリービュー1を作る\n何か1を作る");
  EXPECT_EQ(h.errorNumbers(), (std::vector<int>{999, 999, 103}));
  ASSERT_EQ(h.ui.errors.size(), 3u);
  EXPECT_NE(h.ui.errors[0].text.find(u"リストビュー"), Text::npos);
  EXPECT_NE(h.ui.errors[1].text.find(u"ツリービュー"), Text::npos);
}

TEST(WindowKeys, NamesOfKeys) {
  struct Case {
    int code, modifiers;
    const char16_t* name;
  };
  const Case cases[] = {
      {65, 0, u"A"},        {65, 1, u"シフト＋A"},
      {48, 0, u"0"},        {13, 0, u"エンター"},
      {8, 0, u"BackSpace"}, {9, 0, u"Tab"},
      {32, 0, u"32"},       {112, 3, u"コントロール＋シフト＋112"},
      {16, 1, u"16"},       {65, 7, u"コントロール＋オルト＋シフト＋A"},
      {188, 0, u","},       {192, 0, u"@"},
      {220, 0, u"\\"},      {226, 0, u"_"},
      {37, 0, u"37"},
  };
  for (const Case& c : cases) EXPECT_EQ(KeyName(c.code, c.modifiers), c.name) << c.code;
  EXPECT_EQ(KeyCodeOfQtKey(Qt::Key_Return, {}), 13);
  EXPECT_EQ(KeyCodeOfQtKey(Qt::Key_F1, {}), 112);
  EXPECT_EQ(KeyCodeOfQtKey(Qt::Key_Comma, {}), 188);
}

TEST(WindowProperties, ValuesReadBack) {
  WindowHarness h;
  const Text out = h.run(
      "ボタン1を作る\n"
      "ボタン1の位置は　10,20\n"
      "ボタン1の大きさは　（40＋40）,30\n"
      "ボタン1の位置と大きさを表示\n"
      "ボタン1の色は　「オレンジ」\n"
      "ボタン1の色を表示\n"
      "ボタン1の背景を　標準に変え\n"
      "ボタン1の背景を表示\n"
      "ボタン1の色は　「あかいろ」\n"
      "ボタン1の色を表示\n"
      "ボタン1の色は　「#255」\n"
      "ボタン1の色を表示\n"
      "ボタン1の色は　99\n"
      "ボタン1の色を表示\n"
      "ボタン1のマウスカーソルは　「砂時計」\n"
      "ボタン1のマウスカーソルを表示\n"
      "ボタン1のマウスカーソルは　「サイズ変更」\n"
      "ボタン1のマウスカーソルを表示\n"
      "ボタン1の表示を表示\n"
      "ボタン1の表示は　0\n"
      "ボタン1の表示を表示\n"
      "ウィンドウ０の中の大きさは　300,200\n"
      "ボタン1の位置は　中央\n"
      "ボタン1の位置を表示\n"
      "テキスト1を作る\n"
      "テキスト1の内容は　「あいう」\n"
      "テキスト1の内容を表示\n"
      "タイマー1を作る\n"
      "タイマー1の間隔は　250\n"
      "タイマー1の間隔を表示\n");
  EXPECT_EQ(out,
            u"10,20,80,30\n&hFF8000\n&h8000000F\n&hFF0000\n&hFF0000\n&h000000\n11\n15\n"
            u"1\n0\n110,85\nあいう\n250\n");
  EXPECT_TRUE(h.ui.errors.empty());
}

TEST(WindowProperties, ButtonContentFrameAndUnknownNames) {
  WindowHarness h;
  h.run(
      "ボタン1を作る\nＡ＝ボタン1の内容\nボタン1の内容は　「x」\nボタン1の最大値は　5\n"
      "フレーム1を作る\nフレーム1の最大値は　5\nＢ＝フレーム1の最大値");
  // A push button has no text of its own (its caption is "名前"); a frame ignores names.
  EXPECT_EQ(h.errorNumbers(), (std::vector<int>{102, 102, 102}));
  EXPECT_EQ(static_cast<QPushButton*>(h.widget("ボタン1"))->text(), QStringLiteral("ボタン"));
}

TEST(WindowEvents, ClickRunsTheProcedureWrittenWithEitherDigitWidth) {
  WindowHarness h;
  h.run(
      "手順は　ボタン１をクリック\n　「一」を表示\n終わり\n"
      "手順は　ボタンをクリック\n　「他のボタン」を表示\n終わり\n"
      "ボタン1を作る\nボタン2を作る");
  static_cast<QPushButton*>(h.widget("ボタン1"))->click();
  static_cast<QPushButton*>(h.widget("ボタン２"))->click();
  EXPECT_EQ(h.ui.output(), u"一\n他のボタン\n");
}

TEST(WindowPictures, SmallFormInJapanese) {
  WindowHarness h;
  h.run(
      "ウィンドウ０の中の大きさは　240,160\n"
      "ラベル1を作る\nラベル1の名前は　「お名前：」\nラベル1の位置は　10,14\n"
      "テキスト1を作る\nテキスト1の位置は　80,10\nテキスト1の内容は　「山田太郎」\n"
      "ボタン1を作る\nボタン1の名前は　「送信」\nボタン1の位置は　10,50\n"
      "ボタン2を作る\nボタン2の名前は　「取り消し」\nボタン2の位置は　100,50\n"
      "チェック1を作る\nチェック1の名前は　「覚える」\nチェック1の位置は　10,90\n"
      "チェック1のチェックは　1\n"
      "シェイプ1を作る\nシェイプ1の形は　円\nシェイプ1の位置と大きさは　180,90,40,40\n"
      "シェイプ1の塗りつぶし色は　赤\n");
  EXPECT_TRUE(h.ui.errors.empty());
  QApplication::processEvents();
  EXPECT_TRUE(samePicture(h.layer->grab(h.layer->startupWindow()), "small_form.png"));
}

}  // namespace
}  // namespace orv

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  testing::InitGoogleTest(&argc, argv);
  QApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
