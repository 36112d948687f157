// The extended text element beyond its formats: protected text the user cannot change, a
// maximum length, addresses marked as links, vertical writing refused by name; and a
// browser that refuses to start as root unless the user chose to run without the sandbox.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTextCursor>
#include <QTextEdit>
#include <cstdlib>

#include "gui/window_harness.h"
#include "objects/qt_text.h"

namespace orv {
namespace {

QTextEdit* richText(WindowHarness& h) {
  return qobject_cast<QTextEdit*>(h.widget("拡張テキスト1"));
}

void press(QWidget* w, int key, const QString& text = {}) {
  QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
  QApplication::sendEvent(w, &down);
}

void placeCursor(QTextEdit* e, int position) {
  QTextCursor c = e->textCursor();
  c.setPosition(position);
  e->setTextCursor(c);
}

TEST(RichText, ProtectedTextCannotBeChangedByTheUser) {
  WindowHarness h;
  h.run(
      "拡張テキスト1を作る\n拡張テキスト1の内容は　「abcdef」\n"
      "拡張テキスト1の選択スタートは　2\n拡張テキスト1の選択長さは　2\n"
      "拡張テキスト1の選択文字ロックは　1");
  QTextEdit* e = richText(h);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(h.eval("拡張テキスト1の選択文字ロック"), u"1");
  struct Case {
    int cursor;
    int key;
    const char* typed;
    const char* after;
  };
  const Case cases[] = {
      {3, Qt::Key_X, "x", "abcdef"},         // inside the protected "cd"
      {4, Qt::Key_Backspace, "", "abcdef"},  // would take the "d"
      {2, Qt::Key_Delete, "", "abcdef"},     // would take the "c"
      {2, Qt::Key_Y, "y", "abycdef"},        // before the run: allowed
      {6, Qt::Key_Backspace, "", "abycdf"},  // the unprotected "e"
  };
  for (const Case& c : cases) {
    placeCursor(e, c.cursor);
    press(e, c.key, QString::fromUtf8(c.typed));
    EXPECT_EQ(e->toPlainText(), QString::fromUtf8(c.after)) << c.cursor << " " << c.typed;
  }
  // A selection that reaches into the protected run cannot be replaced.
  QTextCursor across = e->textCursor();
  across.setPosition(1);
  across.setPosition(4, QTextCursor::KeepAnchor);
  e->setTextCursor(across);
  press(e, Qt::Key_Z, QStringLiteral("z"));
  EXPECT_EQ(e->toPlainText(), QStringLiteral("abycdf"));
  // The script itself still can, and the lock can be lifted.
  h.run("拡張テキスト1の選択文字ロックは　0");
  press(e, Qt::Key_Z, QStringLiteral("z"));
  EXPECT_EQ(e->toPlainText(), QStringLiteral("azdf"));
}

TEST(RichText, MaximumLengthCutsWhatGoesBeyondIt) {
  WindowHarness h;
  h.run(
      "拡張テキスト1を作る\n拡張テキスト1の制限文字数は　5\n拡張テキスト1の内容は　「あいうえおかき"
      "」");
  QTextEdit* e = richText(h);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(h.eval("拡張テキスト1の内容"), u"あいうえお");
  EXPECT_EQ(h.eval("拡張テキスト1の制限文字数"), u"5");
  placeCursor(e, 2);
  press(e, Qt::Key_A, QStringLiteral("a"));
  EXPECT_EQ(e->toPlainText(), QStringLiteral("あいうえお"));
  h.run("拡張テキスト1の制限文字数は　0");
  press(e, Qt::Key_A, QStringLiteral("a"));
  EXPECT_EQ(e->toPlainText(), QStringLiteral("あいaうえお"));
}

TEST(RichText, AddressesAreMarkedAsLinksWithoutAChangeEvent) {
  WindowHarness h;
  h.run(
      "手順は　拡張テキスト1が変化\n　「変化」を表示\n終わり\n"
      "拡張テキスト1を作る\n拡張テキスト1の内容は　「見て https://example.com/a を」");
  QTextEdit* e = richText(h);
  ASSERT_NE(e, nullptr);
  const Text before = h.ui.output();
  h.run("拡張テキスト1のアドレス色付けは　1");
  EXPECT_EQ(h.ui.output(), before);
  auto anchorAt = [e](int position) {
    QTextCursor c(e->document());
    c.setPosition(position + 1);
    return c.charFormat().anchorHref();
  };
  EXPECT_EQ(anchorAt(5), QStringLiteral("https://example.com/a"));
  EXPECT_EQ(anchorAt(23), QStringLiteral("https://example.com/a"));
  EXPECT_EQ(anchorAt(1), QString());
  EXPECT_EQ(anchorAt(24), QString());
  // Typed text is marked as it comes; switched off, the marks go.
  e->moveCursor(QTextCursor::End);
  e->insertPlainText(QStringLiteral(" www.example.org"));
  EXPECT_EQ(anchorAt(e->document()->characterCount() - 3), QStringLiteral("www.example.org"));
  h.run("拡張テキスト1のアドレス色付けは　0");
  EXPECT_EQ(anchorAt(5), QString());
}

TEST(RichText, VerticalWritingIsReportedByName) {
  WindowHarness h;
  h.run("拡張テキスト1を作る\n拡張テキスト1の縦書きは　1");
  EXPECT_EQ(h.errorNumbers(), (std::vector<int>{999}));
  ASSERT_EQ(h.ui.errors.size(), 1u);
  EXPECT_NE(h.ui.errors[0].text.find(u"縦書き"), Text::npos);
}

TEST(Browser, AsRootItStartsOnlyByTheUsersChoice) {
  if (::geteuid() != 0 || std::getenv("ORVANTA_BROWSER_NO_SANDBOX") ||
      std::getenv("QTWEBENGINE_DISABLE_SANDBOX"))
    GTEST_SKIP() << "runs as root without a choice about the sandbox only";
  WindowHarness h;
  h.run("ブラウザ1を作る\n「後」を表示");
  EXPECT_EQ(h.errorNumbers(), (std::vector<int>{999}));
  ASSERT_EQ(h.ui.errors.size(), 1u);
  EXPECT_NE(h.ui.errors[0].text.find(u"ORVANTA_BROWSER_NO_SANDBOX=1"), Text::npos);
  EXPECT_EQ(h.ui.output(), u"後\n");
  EXPECT_EQ(h.layer->resolve(u"ブラウザ1", true), kNoObject);
}

}  // namespace
}  // namespace orv
