// The headless front end: question boxes ask on the terminal and read the answer from
// standard input; end of input answers No or Cancel, and a restriction's confirmation
// that nobody answers refuses.
#include "ui/headless_ui.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/engine.h"
#include "core/restrictions.h"

namespace orv {
namespace {

// Standard input with the given text, standard output and error kept in memory.
class Terminal {
 public:
  explicit Terminal(const std::string& input) : input_(input) {
    in_ = input_.empty() ? std::fopen("/dev/null", "r")
                         : ::fmemopen(input_.data(), input_.size(), "r");
    out_ = ::open_memstream(&outText_, &outSize_);
    err_ = ::open_memstream(&errText_, &errSize_);
  }
  ~Terminal() {
    std::fclose(in_);
    std::fclose(out_);
    std::fclose(err_);
    std::free(outText_);
    std::free(errText_);
  }
  HeadlessUi ui() { return HeadlessUi(out_, err_, in_); }
  std::string output() {
    std::fflush(out_);
    return std::string(outText_, outSize_);
  }

 private:
  std::string input_;
  std::FILE* in_ = nullptr;
  std::FILE* out_ = nullptr;
  std::FILE* err_ = nullptr;
  char* outText_ = nullptr;
  char* errText_ = nullptr;
  size_t outSize_ = 0;
  size_t errSize_ = 0;
};

TEST(HeadlessUi, QuestionBoxesReadTheirAnswer) {
  struct Case {
    MsgButtons buttons;
    const char* input;
    int expected;
  };
  const Case cases[] = {
      {MsgButtons::YesNo, "はい\n", kYes},
      {MsgButtons::YesNo, "いいえ\n", kNo},
      {MsgButtons::YesNo, "Y\n", kYes},
      {MsgButtons::YesNo, "no\n", kNo},
      {MsgButtons::YesNo, "YES\r\n", kYes},
      {MsgButtons::YesNo, "  n  \n", kNo},
      {MsgButtons::YesNo, "ｙｅｓ\n", kYes},
      // Anything else asks again.
      {MsgButtons::YesNo, "maybe\nyes\n", kYes},
      {MsgButtons::YesNo, "\nいいえ\n", kNo},
      // End of input: No, or Cancel where the box has one.
      {MsgButtons::YesNo, "", kNo},
      {MsgButtons::YesNo, "yes", kYes},  // a last line without its line end still counts
      {MsgButtons::YesNoCancel, "", kCancel},
      {MsgButtons::YesNoCancel, "cancel\n", kCancel},
      {MsgButtons::OkCancel, "", kCancel},
      {MsgButtons::OkCancel, "ok\n", kOk},
      {MsgButtons::RetryCancel, "r\n", kRetry},
      {MsgButtons::AbortRetryIgnore, "ignore\n", kIgnore},
      // A few answers nobody understands count as no answer.
      {MsgButtons::YesNo, "a\nb\nc\nyes\n", kNo},
  };
  for (const Case& c : cases) {
    Terminal terminal(c.input);
    HeadlessUi ui = terminal.ui();
    EXPECT_EQ(ui.messageBox(u"続けますか？", u"", c.buttons, MsgIcon::Question), c.expected)
        << c.input;
    EXPECT_EQ(terminal.output().rfind("続けますか？\n", 0), 0u) << c.input;
  }
}

TEST(HeadlessUi, OkBoxesAskNothing) {
  Terminal terminal("yes\n");
  HeadlessUi ui = terminal.ui();
  EXPECT_EQ(ui.messageBox(u"お知らせ", u"", MsgButtons::Ok, MsgIcon::Information), kOk);
  EXPECT_EQ(terminal.output(), "お知らせ\n");
  // The line is still there for whatever reads standard input next.
  EXPECT_EQ(ui.inputBox(u"名前", u"", u""), std::optional<Text>(u"yes"));
}

TEST(HeadlessUi, RestrictionConfirmationAsksTheTerminal) {
  struct Case {
    const char* input;
    bool allowed;
  };
  const Case cases[] = {{"はい\n", true}, {"いいえ\n", false}, {"", false}};
  for (const Case& c : cases) {
    Terminal terminal(c.input);
    HeadlessUi ui = terminal.ui();
    Orv engine(ui);
    engine.restrictedCategories = (1u << kFileWrites) | (1u << kConfirmation);
    EXPECT_EQ(Allowed(engine, kFileWrites), c.allowed) << c.input;
    EXPECT_NE(terminal.output().find("この命令を実行しますか？"), std::string::npos);
  }
}

}  // namespace
}  // namespace orv
