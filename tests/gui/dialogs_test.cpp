// The common dialogs on the offscreen platform, answered as a person would answer them;
// the dialog object's flags; find and replace on a text element; printing to PDF.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cstdlib>
#include <memory>

#include "core/evaluate.h"
#include "gui/window_harness.h"
#include "objects/qt_text.h"
#include "support/script_harness.h"
#include "util/numbers.h"
#include "window/common_dialogs.h"
#include "window/qt_object_layer.h"

namespace orv {
namespace {

using Steps = std::vector<std::pair<Text, Text>>;

// An engine on the offscreen layer whose dialogs are answered by the steps given.
struct DialogHarness {
  // Collects the errors and messages the engine reports; errorNumbers and the message checks read
  // it.
  FakeUi ui;
  QtObjectLayer* layer = nullptr;
  QtCommonDialogs* dialogs = nullptr;
  std::unique_ptr<Orv> engine;

  // Headless, so no dialog ever reaches a display. The raw pointers are taken before the layer
  // moves into ui, which then owns it, so they stay valid for the harness's life.
  DialogHarness() {
    WindowOptions options;
    options.headless = true;
    auto made = std::make_unique<QtObjectLayer>(options);
    layer = made.get();
    dialogs = static_cast<QtCommonDialogs*>(made->dialogs());
    ui.setObjectLayer(std::move(made));
    engine = openedEngine(ui);
  }
  // Every run uses the same engine, so properties set in one run, such as the chosen file name,
  // carry into the next.
  void run(std::string_view program) { engine->Run(script(program), 0, u"test.orv", -1); }
  Text value(std::string_view expression) { return Evaluate(*engine, fromUtf8(expression)); }
  // Every dialog that opens is answered by these steps.
  void answer(const Steps& steps) {
    // The steps are copied into the lambda, so they outlive the caller's vector. A step that fails
    // records a test failure carrying AnswerDialog's message.
    dialogs->setAnswerer([steps](QDialog&) {
      for (const auto& [action, argument] : steps) {
        std::string error;
        EXPECT_TRUE(AnswerDialog(action, argument, error)) << error;
      }
    });
  }
  // Takes the number after the last "エラー番号" in each error; p + 5 skips those five characters. An
  // error without the marker gives -1.
  std::vector<int> errorNumbers() {
    std::vector<int> out;
    for (const auto& e : ui.errors) {
      const size_t p = e.text.rfind(u"エラー番号");
      out.push_back(p == Text::npos ? -1 : static_cast<int>(ToNumber(e.text.substr(p + 5))));
    }
    return out;
  }
};

// A folder with files to choose.
struct Files {
  QTemporaryDir dir;
  Files() {
    // Empty files are enough here, since opening for writing creates them.
    for (const char* name : {"a.txt", "b.txt"}) {
      QFile f(dir.filePath(QString::fromUtf8(name)));
      EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    }
  }
  Text path(const char* name) const { return scriptText(dir.filePath(QString::fromUtf8(name))); }
};

// The expected numbers show that a repeated name adds nothing (複数選択 twice gives 512) and that the
// plus may be half- or full-width.
TEST(DialogFlags, NamesJoinBitByBit) {
  DialogHarness h;
  const struct {
    const char* statement;
    const char* flags;
  } cases[] = {
      {"選択ウィンドウのファイルの詳細設定は　複数選択+上書き確認", "514"},
      {"選択ウィンドウのファイルの詳細設定は　複数選択＋複数選択", "512"},
      {"選択ウィンドウのファイルの詳細設定は　読み取り専用無効", "32768"},
      {"選択ウィンドウのファイルの詳細設定は　読み取り専用無効+読み取り専用チェック非表示",
       "32772"},
      {"選択ウィンドウのフォントの詳細設定は　共通フォントのみ+利用できるフォント", "98307"},
      {"選択ウィンドウの色の詳細設定は　初期値設定+色の作成", "3"},
      {"選択ウィンドウのフラグは　6", "6"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.statement);
    h.run(c.statement);
    EXPECT_EQ(h.value("選択ウィンドウのフラグ"), fromUtf8(c.flags));
  }
  EXPECT_TRUE(h.ui.errors.empty());
}

TEST(FileDialogs, AFileChosenCancelledAndSeveral) {
  DialogHarness h;
  Files files;
  // x.txt does not exist. Typing a.txt still picks a.txt in the same folder, so the dialog starts
  // where the set name points.
  h.run("選択ウィンドウのファイル名は　「" + toUtf8(files.path("x.txt")) + "」");
  h.answer({{u"type", u"a.txt"}, {u"accept", u""}});
  h.run("「開くファイル」を選択");
  EXPECT_EQ(h.value("選択ウィンドウのファイル名"), files.path("a.txt"));
  EXPECT_EQ(h.value("選択ウィンドウのキャンセル"), u"0");

  h.answer({{u"cancel", u""}});
  h.run("「開くファイル」を選択");
  EXPECT_EQ(h.value("選択ウィンドウのファイル名"), u"");
  EXPECT_EQ(h.value("選択ウィンドウのキャンセル"), u"1");

  // Several quoted names, with 複数選択 set, come back joined by commas in the order typed.
  h.answer({{u"type", u"\"a.txt\" \"b.txt\""}, {u"accept", u""}});
  h.run("選択ウィンドウのファイル名は　「" + toUtf8(files.path("a.txt")) +
        "」\n選択ウィンドウのファイルの詳細設定は　複数選択\n「開くファイル」を選択");
  EXPECT_EQ(h.value("選択ウィンドウのファイル名"),
            files.path("a.txt") + u"," + files.path("b.txt"));
  // "選択" sets the flags back to 0 after its dialog.
  EXPECT_EQ(h.value("選択ウィンドウのフラグ"), u"0");
}

TEST(FileDialogs, OpenRefusesAMissingFileWithoutFlags) {
  DialogHarness h;
  Files files;
  bool stayedOpen = false;
  // Without flags, accepting a name that does not exist leaves the open dialog up and active. The
  // answerer then cancels it itself so that run can return.
  h.dialogs->setAnswerer([&](QDialog& d) {
    std::string error;
    AnswerDialog(u"type", u"missing.txt", error);
    AnswerDialog(u"accept", u"", error);
    stayedOpen = d.isVisible() && ActiveDialog() == &d;
    AnswerDialog(u"cancel", u"", error);
  });
  h.run("選択ウィンドウのファイル名は　「" + toUtf8(files.path("a.txt")) +
        "」\n「開くファイル」を選択");
  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(h.value("選択ウィンドウのキャンセル"), u"1");
}

TEST(FileDialogs, SaveAsksBeforeReplacingAFile) {
  DialogHarness h;
  Files files;
  int questions = 0;
  // Picking the existing b.txt to save brings up a QMessageBox as a second dialog, which the same
  // answerer meets. Pressing はい lets the name through, exactly once.
  h.dialogs->setAnswerer([&](QDialog& d) {
    std::string error;
    if (qobject_cast<QMessageBox*>(&d)) {
      ++questions;
      EXPECT_TRUE(AnswerDialog(u"press", u"はい", error)) << error;
      return;
    }
    AnswerDialog(u"type", u"b.txt", error);
    AnswerDialog(u"accept", u"", error);
  });
  h.run("選択ウィンドウのファイル名は　「" + toUtf8(files.path("new.txt")) +
        "」\n「保存するファイル」を選択");
  EXPECT_EQ(questions, 1);
  EXPECT_EQ(h.value("選択ウィンドウのファイル名"), files.path("b.txt"));
}

// No answerer is set, so each choosing dialog ends as a cancel at once; 印刷 instead reports error
// 106.
TEST(Dialogs, NobodyToAnswerIsCancelAtOnce) {
  DialogHarness h;
  for (const char* name :
       {"開くファイル", "保存するファイル", "フォルダ", "色", "フォント", "ページ設定"}) {
    SCOPED_TRACE(name);
    h.run(std::string("「") + name + "」を選択");
    EXPECT_EQ(h.value("選択ウィンドウのキャンセル"), u"1");
  }
  h.run("「印刷」を選択");
  EXPECT_EQ(h.errorNumbers(), std::vector<int>{106});
}

// An empty colour after a cancel differs from &h000000, which is how a cancel is told apart from
// choosing black.
TEST(Dialogs, ColourChosenAndACancelToldApartFromBlack) {
  DialogHarness h;
  h.answer({{u"type", u"#ff8000"}, {u"accept", u""}});
  h.run("「色」を選択");
  EXPECT_EQ(h.value("選択ウィンドウの色"), u"&hFF8000");
  h.answer({{u"cancel", u""}});
  h.run("「色」を選択");
  EXPECT_EQ(h.value("選択ウィンドウの色"), u"");
  EXPECT_EQ(h.value("選択ウィンドウのキャンセル"), u"1");
}

TEST(Dialogs, FontAndPageSetupLeaveTheirAnswers) {
  DialogHarness h;
  h.answer({{u"type", u"IPAGothic,14"}, {u"accept", u""}});
  h.run("「フォント」を選択");
  EXPECT_EQ(h.value("選択ウィンドウのフォントサイズ"), u"14");
  EXPECT_EQ(h.value("選択ウィンドウのキャンセル"), u"0");
  h.answer({{u"accept", u""}});
  // Accepting page setup unchanged keeps the margins set just before it.
  h.run("プリンタの余白は　15,20,15,25\n「ページ設定」を選択");
  EXPECT_EQ(h.value("プリンタの余白"), u"15,20,15,25");
}

// With nullptr the box is closed without a button. The result then depends on the buttons:
// OkCancel gives kCancel, YesNo gives kNo and Ok gives kOk.
TEST(Boxes, OnADisplayAnsweredByTheirButtons) {
  DialogHarness h;
  const struct {
    MsgButtons buttons;
    const char16_t* press;  // nullptr: closed without a button
    int expected;
  } cases[] = {
      {MsgButtons::YesNo, u"いいえ", kNo},      {MsgButtons::YesNoCancel, u"はい", kYes},
      {MsgButtons::OkCancel, nullptr, kCancel}, {MsgButtons::YesNo, nullptr, kNo},
      {MsgButtons::Ok, nullptr, kOk},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    if (c.press)
      h.answer({{u"press", c.press}});
    else
      h.answer({{u"cancel", u""}});
    EXPECT_EQ(h.dialogs->messageBox(u"続けますか？", u"確認", c.buttons, MsgIcon::Question),
              c.expected);
  }
  h.answer({{u"type", u"りんご"}, {u"accept", u""}});
  EXPECT_EQ(h.dialogs->inputBox(u"果物は？", u"入力", u"みかん"), std::optional<Text>(u"りんご"));
  h.answer({{u"cancel", u""}});
  // A cancel gives nullopt, distinct from an accepted empty answer.
  EXPECT_EQ(h.dialogs->inputBox(u"果物は？", u"入力", u""), std::nullopt);
}

// テキスト1 holds "Abc abc ABC"; the replace dialog opens on it.
struct ReplaceCase {
  Steps steps;
  const char16_t* expected;
};

TEST(FindAndReplace, OnATextElement) {
  const ReplaceCase cases[] = {
      // Without the match-case box every spelling is replaced.
      {{{u"press", u"すべて置換"}, {u"cancel", u""}}, u"x x x"},
      {{{u"check", u"大文字と小文字を区別する"}, {u"press", u"すべて置換"}, {u"cancel", u""}},
       u"Abc x ABC"},
      // Replace acts only on a selection that is the sought text: the first press finds,
      // the second replaces what it found.
      {{{u"press", u"置換して次に"}, {u"cancel", u""}}, u"Abc abc ABC"},
      {{{u"press", u"置換して次に"}, {u"press", u"置換して次に"}, {u"cancel", u""}}, u"x abc ABC"},
  };
  for (const ReplaceCase& c : cases) {
    SCOPED_TRACE(toUtf8(c.expected));
    // A fresh harness for each case, so each starts from the same text.
    DialogHarness h;
    h.answer(c.steps);
    // The selection start of 0 puts the search before the first "Abc".
    h.run(
        "テキスト1を作る\nテキスト1の内容は　「Abc abc ABC」\nテキスト1の選択スタートは　0\n"
        "テキスト1から「abc」を「x」へ置き換え");
    EXPECT_EQ(h.value("テキスト1の内容"), c.expected);
  }
}

TEST(FindAndReplace, TheEndOfTheTextIsReportedAndOtherObjectsAre105) {
  DialogHarness h;
  // The text holds one match, so the second search finds nothing more and reports it in a single
  // message.
  h.answer({{u"press", u"次を検索"}, {u"press", u"次を検索"}, {u"cancel", u""}});
  h.run(
      "テキスト1を作る\nテキスト1の内容は　「abc」\nテキスト1の選択スタートは　0\n"
      "テキスト1から「abc」を「x」へ置き換え");
  ASSERT_EQ(h.ui.messages.size(), 1u);
  EXPECT_EQ(h.ui.messages[0].text, u"すべて検索しました");
  // Replacing on a button is not supported and gives error 105.
  h.run("ボタン1を作る\nボタン1から「a」を「b」へ置き換え");
  EXPECT_EQ(h.errorNumbers(), std::vector<int>{105});
}

TEST(Printing, ATextElementToPdfWithAKnownPageCount) {
  OwnDocuments documents;
  DialogHarness h;
  // Only PDF output must exist, so each print lands in a file that pdfPages can count;
  // documents.pdf(n) is read by its number.
  ASSERT_TRUE(h.dialogs->printers().pdfOnly()) << "this machine has a printer";
  h.answer({{u"accept", u""}});
  // 72-point lines on A4 with margins of 10 mm: 25 lines take three pages, 3 lines one.
  std::string lines;
  // Builds 「1」＆改行＆「2」… up to 「25」, one number per line.
  for (int i = 1; i <= 25; ++i) lines += (i > 1 ? "＆改行＆「" : "「") + std::to_string(i) + "」";
  h.run("文章テキスト1を作る\n文章テキスト1のフォントサイズは　72\n文章テキスト1の内容は　" +
        lines + "\n文章テキスト1の内容を印刷");
  EXPECT_EQ(pdfPages(documents.pdf(1)), 3);
  EXPECT_EQ(h.value("プリンタの現在ページ"), u"3");
  h.run("「一」＆改行＆「二」＆改行＆「三」を印刷");
  EXPECT_EQ(pdfPages(documents.pdf(2)), 1);
  EXPECT_TRUE(h.ui.errors.empty());

  // A cancelled print dialog prints nothing.
  h.answer({{u"cancel", u""}});
  // The cancel writes no third document and sets キャンセル to 1.
  h.run("「四」を印刷");
  EXPECT_FALSE(QFile::exists(documents.pdf(3)));
  EXPECT_EQ(h.value("選択ウィンドウのキャンセル"), u"1");
}

// Full-width Ａ４ reads back as A4, and printer number 0 names the same printer as プリンタ1. Number 99,
// used as the printer number and as the object's index, gives 303 twice; printing a button gives
// 302.
TEST(Printer, PaperNamesNumbersAndErrors) {
  DialogHarness h;
  h.run("プリンタの用紙サイズは　A3");
  EXPECT_EQ(h.value("プリンタの用紙サイズ"), u"A3");
  h.run("プリンタの用紙サイズは　Ａ４");
  EXPECT_EQ(h.value("プリンタの用紙サイズ"), u"A4");
  h.run("プリンタの用紙方向は　横");
  EXPECT_EQ(h.value("プリンタの用紙方向"), u"横");
  h.run("プリンタの番号は　0");
  EXPECT_EQ(h.value("プリンタ1のプリンタ名"), h.value("プリンタのプリンタ名"));
  EXPECT_TRUE(h.ui.errors.empty());
  h.run("プリンタの番号は　99");
  h.run("プリンタ99の用紙サイズは　A4");
  h.run("ボタン1を作る\nボタン1を印刷");
  EXPECT_EQ(h.errorNumbers(), (std::vector<int>{303, 303, 302}));
}

}  // namespace
}  // namespace orv
