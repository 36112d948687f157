// The window layer on Qt's offscreen platform: objects that outlive their widgets, the
// names of keys, property values read back, and pictures of a small form compared pixel
// by pixel with the one checked by eye.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUrl>
#include <cstdlib>
#include <memory>

#include "core/object_access.h"
#include "gui/window_harness.h"
#include "window/qt_object_layer.h"
#include "window/tray_icon.h"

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

// The check is that a button made again under the same name gets a new id, and that alive()
// reports the old id as gone, so an id kept from before cannot reach the new element.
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
  // Neither ボタン nor ボタン5 was ever made; reading their properties must create no element, leave the
  // current window as it was, and report no error.
  h.run("Ａ＝ボタンの位置\nＢ＝ボタン5の名前");
  EXPECT_EQ(h.layer->resolve(u"ボタン0", true), kNoObject);
  EXPECT_EQ(h.layer->currentWindow(), window);
  EXPECT_TRUE(h.ui.errors.empty());
}

TEST(WindowObjects, KindsOfLaterWorkReportThemselves) {
  WindowHarness h;
  h.run("拡張オブジェクト1を作る\n何か1を作る");
  // 拡張オブジェクト reports 999 with the kind's own name in its text, while 何か reports 103.
  EXPECT_EQ(h.errorNumbers(), (std::vector<int>{999, 103}));
  ASSERT_EQ(h.ui.errors.size(), 2u);
  EXPECT_NE(h.ui.errors[0].text.find(u"拡張オブジェクト"), Text::npos);
}

TEST(WindowKeys, NamesOfKeys) {
  struct Case {
    int code, modifiers;
    const char16_t* name;
  };
  // The modifier bits add their prefixes in a fixed order, コントロール then オルト then シフト, as 7 shows.
  // Keys without a name, such as 32, 37 or 112, come out as their number, and 16 stays plain even
  // with modifier 1.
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
  // KeyCodeOfQtKey maps Qt's key values into the numbering KeyName reads, so Return gives 13 and
  // F1 gives 112, as in the table above.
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
  // Worked values: 10,20,80,30 has （40＋40） evaluated to 80. Both 「あかいろ」 and 「#255」 read back as
  // &hFF0000, and 99 reads back as &h000000. 110,85 centres the 80×30 button in the 300×200
  // inside: (300−80)/2 and (200−30)/2.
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
  // The caption is still the default ボタン, so the refused 内容 statement left the button's text
  // untouched.
  EXPECT_EQ(static_cast<QPushButton*>(h.widget("ボタン1"))->text(), QStringLiteral("ボタン"));
}

TEST(WindowEvents, ClickRunsTheProcedureWrittenWithEitherDigitWidth) {
  WindowHarness h;
  h.run(
      "手順は　ボタン１をクリック\n　「一」を表示\n終わり\n"
      "手順は　ボタンをクリック\n　「他のボタン」を表示\n終わり\n"
      "ボタン1を作る\nボタン2を作る");
  // ボタン１ written with a full-width digit matches the element made as ボタン1. ボタン2 has no procedure
  // of its own, so its click runs the one written for ボタン without a number.
  static_cast<QPushButton*>(h.widget("ボタン1"))->click();
  static_cast<QPushButton*>(h.widget("ボタン２"))->click();
  EXPECT_EQ(h.ui.output(), u"一\n他のボタン\n");
}

TEST(WindowContainers, ElementsGoIntoFramesAndPictures) {
  WindowHarness h;
  const Text out = h.run(
      "フレーム1を作る\nフレーム1の位置は　10,10\n"
      "場所は　フレーム1\nボタン1を作る\nボタン1の位置は　5,20\n"
      "ボタン1の表示場所を表示\nボタン1の位置を表示\n場所を表示\n"
      "場所は　ウィンドウ０\nボタン2を作る\nボタン2の表示場所を表示\n"
      "ピクチャー1を作る\nボタン2の表示場所は　ピクチャー1\nボタン2の表示場所を表示\n"
      "ボタン2の表示場所は　ボタン1\nボタン2の表示場所は　ボタン2\n場所は　テキスト9\n");
  // One line for each 表示: ボタン1's 表示場所, then its position, which is relative to the frame, then the
  // current 場所. After that come ボタン2's 表示場所 in ウィンドウ０ and in ピクチャー1. Names come back with
  // full-width digits.
  EXPECT_EQ(out, u"フレーム１\n5,20\nフレーム１\nウィンドウ０\nピクチャー１\n");
  // Neither a button nor the element itself holds elements; テキスト9 does not exist.
  EXPECT_EQ(h.errorNumbers(), (std::vector<int>{999, 999, 104}));
  EXPECT_EQ(h.widget("ボタン1")->parentWidget(), h.widget("フレーム1"));
  EXPECT_EQ(h.widget("ボタン2")->parentWidget(), h.widget("ピクチャー1"));
  // pos() is relative to the parent widget, so 5,20 is measured inside the frame, not the window.
  EXPECT_EQ(h.widget("ボタン1")->pos(), QPoint(5, 20));
  // Removing a container removes what it holds.
  h.ui.errors.clear();
  // Only ボタン1 was inside フレーム1, so only the statement about it reports 104, and ボタン2 still
  // resolves.
  h.run("フレーム1を消す\nボタン1の色を赤に変え\nボタン2の色を赤に変え");
  EXPECT_EQ(h.errorNumbers(), (std::vector<int>{104}));
  EXPECT_EQ(h.layer->resolve(u"ボタン1", true), kNoObject);
  EXPECT_NE(h.layer->resolve(u"ボタン2", true), kNoObject);
}

TEST(WindowContainers, DockedElementsFollowTheirWindow) {
  WindowHarness h;
  h.run(
      "ウィンドウ０の中の大きさは　300,200\n"
      "ピクチャー1を作る\nピクチャー1の高さは　40\nピクチャー1の配置は　上側\n"
      "ピクチャー2を作る\nピクチャー2の幅は　50\nピクチャー2の配置は　3\n");
  // Pending events are handled first, so that the docked geometry is read after it has settled.
  QApplication::processEvents();
  // ピクチャー1 takes the top 40 pixels of the width. ピクチャー2 fills the left below it: 200−40 = 160
  // high. Its 配置 of 3 reads back as 左側.
  EXPECT_EQ(h.run("ピクチャー1の位置と大きさを表示\nピクチャー2の位置と大きさを表示\n"
                  "ピクチャー1の配置を表示\nピクチャー2の配置を表示"),
            u"0,0,300,40\n0,40,50,160\n上側\n左側\n");
  // After the resize both docked pictures stretch: the top one to 400 wide, and the left one to
  // 300−40 = 260 high.
  h.run("ウィンドウ０の中の大きさは　400,300");
  QApplication::processEvents();
  EXPECT_EQ(h.run("ピクチャー1の位置と大きさを表示\nピクチャー2の位置と大きさを表示"),
            u"0,0,400,40\n0,40,50,260\n");
  EXPECT_TRUE(h.ui.errors.empty());
}

TEST(WindowProperties, TabOrderMaskColourAndTheFormsOfText) {
  WindowHarness h;
  const Text out = h.run(
      "テキスト1を作る\nテキスト2を作る\nボタン1を作る\n"
      "ボタン1のタブインデックスは　0\n"
      "ボタン1のタブインデックスを表示\nテキスト1のタブインデックスを表示\n"
      "テキスト2のタブインデックスを表示\n"
      "テキスト2のタブ移動は　0\nテキスト2のタブ移動を表示\n"
      "ボタン1の透明色を表示\nボタン1の透明色は　「&hFF00FF」\nボタン1の透明色を表示\n"
      "文章テキスト1を作る\n文章テキスト1の内容は　「あい」＆改行＆「うえお」\n"
      "文章テキスト1の選択スタートは　4\n"
      "文章テキスト1の行数を表示\n文章テキスト1の桁数を表示\n"
      "文章テキスト1の折り返しは　1\n文章テキスト1の折り返しを表示\n"
      "テキスト1のＩＭＥの状態は　「無効」\nテキスト1のＩＭＥの状態を表示\n"
      "ウィンドウ０の位置固定を表示\n縁無しウィンドウ1を作る\n縁無しウィンドウ1の位置固定を表示\n");
  // Setting ボタン1's tab index to 0 moves テキスト1 and テキスト2 to 1 and 2, as the first three lines show.
  // &hC0C0C0 is what the mask colour reads before it is set.
  EXPECT_EQ(out, u"0\n1\n2\n0\n&hC0C0C0\n&hFF00FF\n2\n2\n1\n無効\n0\n1\n");
  EXPECT_TRUE(h.ui.errors.empty());
  // The borderless window is the current one now.
  EXPECT_EQ(h.widget("ウィンドウ０のボタン1")->nextInFocusChain(),
            h.widget("ウィンドウ０のテキスト1"));
  // タブ移動 0 leaves the text box reachable by click only.
  EXPECT_EQ(h.widget("ウィンドウ０のテキスト2")->focusPolicy(), Qt::ClickFocus);
  // The IME state 無効 turns off input-method input on the widget.
  EXPECT_FALSE(h.widget("ウィンドウ０のテキスト1")->testAttribute(Qt::WA_InputMethodEnabled));
  auto* area = static_cast<QPlainTextEdit*>(h.widget("ウィンドウ０の文章テキスト1"));
  EXPECT_EQ(area->lineWrapMode(), QPlainTextEdit::WidgetWidth);
  EXPECT_EQ(area->toPlainText(), QStringLiteral("あい\nうえお"));
}

TEST(WindowProperties, TheMaskColourClearsThePixelsOfAPicture) {
  WindowHarness h;
  QTemporaryDir folder;
  QImage picture(4, 4, QImage::Format_RGB32);
  // A 4×4 picture filled with the colour that ピンク reads back as, with one white pixel. The mask
  // must make the filled pixels transparent and leave the white one opaque.
  picture.fill(QColor(255, 0, 255));
  picture.setPixel(1, 1, qRgb(255, 255, 255));
  const QString file = folder.filePath(QStringLiteral("mask.png"));
  ASSERT_TRUE(picture.save(file));
  h.run("イメージ1を作る\nイメージ1の絵は　「" + file.toStdString() +
        "」\nイメージ1の透明色は　ピンク\nイメージ1の透明色を表示");
  EXPECT_TRUE(h.ui.errors.empty());
  const QImage shown = static_cast<QLabel*>(h.widget("イメージ1"))
                           ->pixmap()
                           .toImage()
                           .convertToFormat(QImage::Format_ARGB32);
  EXPECT_EQ(qAlpha(shown.pixel(0, 0)), 0);
  EXPECT_EQ(qAlpha(shown.pixel(1, 1)), 255);
  EXPECT_EQ(h.ui.output(), u"&hFF00FF\n");
}

TEST(WindowLists, FindSelectsTheFirstItemThatBeginsWithTheText) {
  WindowHarness h;
  // みかん is the first item that begins with み, at index 1 counting from 0. Nothing begins with ぶ,
  // so the index is -1. A button has no items and reports 105.
  EXPECT_EQ(h.run("リスト1を作る\nリスト1の一覧は　「りんご,みかん,みずな」\n"
                  "「み」をリスト1から検索\nリスト1の番号を表示\n"
                  "「ぶ」をリスト1から検索\nリスト1の番号を表示\n"
                  "ボタン1を作る\n「x」をボタン1から検索"),
            u"1\n-1\n");
  EXPECT_EQ(h.errorNumbers(), std::vector<int>{105});
}

TEST(WindowLists, ClearEmptiesListsAndObjectRemovesTheScriptsElements) {
  WindowHarness h;
  EXPECT_EQ(
      h.run(
          "リスト1を作る\nリスト1の一覧は　「りんご,みかん」\nリスト1をクリア\nリスト1の数を表示\n"
          "選択リスト1を作る\n選択リスト1の一覧は　「a,b,"
          "c」\n選択リスト1をクリア\n選択リスト1の数を表示"),
      u"0\n0\n");
  // An element without anything to empty is not a thing to clear.
  h.run("ボタン1を作る\nボタン1をクリア");
  EXPECT_EQ(h.errorNumbers(), std::vector<int>{105});
  h.ui.errors.clear();
  h.run("ウィンドウ2を作る\nボタン5を作る");
  // Making ウィンドウ2 made it current, so the startup window is made current again before its objects
  // are cleared.
  h.layer->makeCurrentWindow(h.layer->startupWindow());
  h.run("オブジェクトをクリア");
  EXPECT_EQ(h.layer->resolve(u"ボタン1", true), kNoObject);
  EXPECT_EQ(h.layer->resolve(u"リスト1", true), kNoObject);
  // The window keeps its own turtle; another window keeps its elements.
  EXPECT_NE(h.layer->resolve(u"カメ0", true), kNoObject);
  EXPECT_NE(h.layer->resolve(u"ウィンドウ2のボタン5", true), kNoObject);
  EXPECT_TRUE(h.ui.errors.empty());
}

TEST(WindowProperties, WhatLinuxCannotGiveIsReportedByName) {
  WindowHarness h;
  h.run(
      "テキスト1を作る\nテキスト1の文字セットは　128\nテキスト1のＩＭＥの状態は　「ひらがな」\n"
      "ウィンドウ０の位置固定は　1\n");
  EXPECT_EQ(h.errorNumbers(), (std::vector<int>{999, 999, 102}));
  ASSERT_EQ(h.ui.errors.size(), 3u);
  EXPECT_NE(h.ui.errors[0].text.find(u"「文字セット」は、Linuxでは"), Text::npos);
  EXPECT_NE(h.ui.errors[1].text.find(u"ひらがな"), Text::npos);
}

TEST(WindowKeys, EscapePressesTheCancelButton) {
  WindowHarness h;
  const Text out = h.run(
      "手順は　ボタン2をクリック\n　「取り消し」を表示\n終わり\n"
      "ボタン1を作る\nボタン2を作る\nボタン2のキャンセルは　1\nボタン1のキャンセルを表示\n"
      "ボタン2のキャンセルを表示");
  EXPECT_EQ(out, u"0\n1\n");
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  // Escape goes to the window's widget, not to a button, and runs the procedure of the button
  // whose キャンセル is 1.
  QApplication::sendEvent(h.layer->entry(h.layer->startupWindow())->widget, &escape);
  EXPECT_EQ(h.ui.output(), u"0\n1\n取り消し\n");
}

TEST(WindowKeys, KeysAreSentToTheFocusedElement) {
  WindowHarness h;
  const Text out = h.run(
      "手順は　テキスト1にエンターを入力\n　「入力: 」＆テキスト1の内容を表示\n終わり\n"
      "手順は　テキスト1でキーボードを押す\n　押したキーを表示\n終わり\n"
      "テキスト1を作る\nテキスト1に焦点\n「ab+c{LEFT}X~」を入力\n"
      "「{BS 2}」を「Orvanta」へ入力\nテキスト1の内容を表示\n");
  // In the keys string, + gives shift to c. {LEFT} moves back one place, so X goes in before C,
  // and ~ is Enter, which runs the enter procedure with abXC. {BS 2} is two BackSpace presses that
  // take X and b, leaving aC.
  EXPECT_EQ(out,
            u"A\nB\nシフト＋C\n37\nシフト＋X\nエンター\n入力: abXC\nBackSpace\nBackSpace\naC\n");
  h.ui.errors.clear();
  // The target 「メモ帳」, the number 1234 as a target, and the unknown {なにか} each report 999.
  h.run("「a」を「メモ帳」へ入力\n「a」を1234へ入力\n「{なにか}」を入力");
  EXPECT_EQ(h.errorNumbers(), (std::vector<int>{999, 999, 999}));
}

// A drag that enters the widget and is dropped there.
void dragAndDrop(QWidget* target, const QMimeData& data) {
  // The widget sees the enter before the drop, as in a real drag, so it can accept or refuse the
  // data first.
  QDragEnterEvent enter(QPoint(2, 2), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  QDropEvent drop(QPointF(2, 2), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &drop);
}

// Drops as a file manager makes them: a list of file addresses.
void dropFiles(QWidget* target, const QStringList& paths) {
  QMimeData data;
  QList<QUrl> urls;
  // QUrl::fromLocalFile makes file addresses; the procedures show them as plain paths, with spaces
  // kept, as 「b c.txt」 shows.
  for (const QString& path : paths) urls.push_back(QUrl::fromLocalFile(path));
  data.setUrls(urls);
  dragAndDrop(target, data);
}

TEST(WindowDrops, FilesRunTheDropProcedures) {
  WindowHarness h;
  h.run(
      "手順は　ウィンドウ1のテキスト1にドラッグ＆ドロップ\n　「要素: "
      "」＆ドロップされたファイルを表示\n終わり\n"
      "手順は　ウィンドウ1にドラッグ＆ドロップ\n　「まとめて: "
      "」＆ドロップされたファイルを表示\n終わり\n"
      "手順は　ウィンドウ2にドラッグ＆ドロップされた\n　「一つずつ: 」＆それを表示\n終わり\n"
      "ウィンドウ1を作る\nテキスト1を作る\nウィンドウ2を作る");
  const QStringList files{QStringLiteral("/d/a.txt"), QStringLiteral("/d/b c.txt")};
  // The element's procedure and ウィンドウ1's procedure each get both files at once, joined by a comma.
  // ウィンドウ2's procedure, written with された, runs once per file with それ set to each path.
  dropFiles(h.widget("ウィンドウ1のテキスト1"), files);
  dropFiles(h.widget("ウィンドウ1"), files);
  dropFiles(h.widget("ウィンドウ2"), files);
  // Text is refused: nothing runs, and the box does not take it.
  QMimeData text;
  text.setText(QStringLiteral("文字"));
  dragAndDrop(h.widget("ウィンドウ1のテキスト1"), text);
  EXPECT_EQ(h.ui.output(),
            u"要素: /d/a.txt,/d/b c.txt\nまとめて: /d/a.txt,/d/b c.txt\n"
            u"一つずつ: /d/a.txt\n一つずつ: /d/b c.txt\n");
  // The refused text drop leaves the box empty.
  EXPECT_TRUE(static_cast<QLineEdit*>(h.widget("ウィンドウ1のテキスト1"))->text().isEmpty());
}

TEST(WindowTray, RecordedWithoutANotificationAreaAndItsClicksReachTheWindow) {
  WindowHarness h;
  const Text out = h.run(
      "手順は　ウィンドウ1を右クリック\n　「右: 」＆押したボタン＆「 」＆マウスの横を表示\n終わり\n"
      "ウィンドウ1を作る\nウィンドウ1の名前は　「見張り」\nタスクトレイに追加\n"
      "タスクトレイの説明を表示\nタスクトレイの説明は　「見張り番」\n"
      "「終わりました」をタスクトレイに警告で表示\nタスクトレイの色は　1\n");
  EXPECT_EQ(out, u"見張り\n");
  EXPECT_EQ(h.errorNumbers(), std::vector<int>{102});
  // The tray keeps a record of everything asked of it, so the test can check it even though the
  // offscreen platform shows nothing.
  const TrayRecord& tray = h.layer->tray()->record();
  EXPECT_TRUE(tray.added);
  EXPECT_FALSE(tray.visible);  // the offscreen platform has no notification area
  EXPECT_EQ(tray.owner, h.layer->resolve(u"ウィンドウ1", true));
  EXPECT_EQ(tray.tip, u"見張り番");
  // The balloon's title is the tray's 説明 as set at the time the balloon was shown.
  EXPECT_EQ(tray.balloonTitle, u"見張り番");
  EXPECT_EQ(tray.balloonText, u"終わりました");
  EXPECT_EQ(tray.balloonIcon, 48);
  EXPECT_EQ(tray.balloons, 1);
  // Delivering 517 from the tray to its owner runs ウィンドウ1's right-click procedure, which shows 2
  // as 押したボタン and 517 as マウスの横.
  h.layer->trayMessage(tray.owner, 517);
  EXPECT_EQ(h.ui.output(), u"見張り\n右: 2 517\n");
  h.run("タスクトレイを消す");
  EXPECT_FALSE(h.layer->tray()->record().added);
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
  // Pending paint events are handled before the grab, so the picture shows the finished form.
  QApplication::processEvents();
  // samePicture writes out the grab and fails if small_form.png is missing or any pixel differs.
  EXPECT_TRUE(samePicture(h.layer->grab(h.layer->startupWindow()), "small_form.png"));
}

}  // namespace
}  // namespace orv

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // InitGoogleTest runs first and removes its own flags from argc and argv, so QApplication sees
  // only the rest.
  testing::InitGoogleTest(&argc, argv);
  // The one application object outlives every test, so every harness's widgets have an application
  // to live in.
  QApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
