// Headless front end: boxes become lines on the terminal.
#include "ui/headless_ui.h"

#include <fontconfig/fontconfig.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "util/japanese.h"
#include "util/lazy_library.h"

namespace orv {

std::string terminalText(TextView text) {
  std::string s = toUtf8(text);
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r') {
      // CR LF is one line break, and so is a lone CR (some messages break lines with
      // CR alone), which a terminal would take as "back to the start of the line".
      if (i + 1 < s.size() && s[i + 1] == '\n') continue;
      out.push_back('\n');
      continue;
    }
    out.push_back(s[i]);
  }
  return out;
}

namespace {

// The buttons of a question box, each with the words that press it on the terminal
// (compared after folding case and width, so "Y", "yes" and "ＹＥＳ" are one answer),
// and the button that stands for no answer at all: No, or Cancel where the box has one.
struct ButtonWords {
  int button;
  const char16_t* words[3];
};

constexpr ButtonWords kYesWords{kYes, {u"はい", u"y", u"yes"}};
constexpr ButtonWords kNoWords{kNo, {u"いいえ", u"n", u"no"}};
constexpr ButtonWords kOkWords{kOk, {u"OK", u"o", u"ok"}};
constexpr ButtonWords kCancelWords{kCancel, {u"キャンセル", u"c", u"cancel"}};
constexpr ButtonWords kAbortWords{kAbort, {u"中止", u"a", u"abort"}};
constexpr ButtonWords kRetryWords{kRetry, {u"再試行", u"r", u"retry"}};
constexpr ButtonWords kIgnoreWords{kIgnore, {u"無視", u"i", u"ignore"}};

struct Question {
  std::vector<ButtonWords> buttons;
  int unanswered;
};

Question questionOf(MsgButtons buttons) {
  switch (buttons) {
    case MsgButtons::OkCancel:
      return {{kOkWords, kCancelWords}, kCancel};
    case MsgButtons::AbortRetryIgnore:
      return {{kAbortWords, kRetryWords, kIgnoreWords}, kAbort};
    case MsgButtons::YesNoCancel:
      return {{kYesWords, kNoWords, kCancelWords}, kCancel};
    case MsgButtons::YesNo:
      return {{kYesWords, kNoWords}, kNo};
    case MsgButtons::RetryCancel:
      return {{kRetryWords, kCancelWords}, kCancel};
    case MsgButtons::Ok:
      break;
  }
  return {{}, kOk};
}

// How many answers nobody understands are taken before the box counts as unanswered.
constexpr int kAskings = 3;

// "はい(y)/いいえ(n)": the choices, shown under the question.
std::string choicesLine(const Question& question) {
  std::string line;
  for (const ButtonWords& b : question.buttons) {
    if (!line.empty()) line += "/";
    line += toUtf8(b.words[0]) + "(" + toUtf8(b.words[1]) + ")";
  }
  return line + ": ";
}

// One line of standard input without its line end; nullopt at the end of input.
std::optional<std::string> readLine(std::FILE* in) {
  std::string line;
  int c;
  bool any = false;
  while ((c = std::fgetc(in)) != EOF) {
    any = true;
    if (c == '\n') break;
    line.push_back(static_cast<char>(c));
  }
  if (!any) return std::nullopt;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace

int HeadlessUi::messageBox(TextView text, TextView, MsgButtons buttons, MsgIcon) {
  std::string s = terminalText(text);
  s.push_back('\n');
  std::fwrite(s.data(), 1, s.size(), out_);
  std::fflush(out_);
  const Question question = questionOf(buttons);
  if (question.buttons.empty()) return kOk;  // nothing to choose
  const std::string prompt = choicesLine(question);
  for (int asked = 0; asked < kAskings; ++asked) {
    std::fwrite(prompt.data(), 1, prompt.size(), out_);
    std::fflush(out_);
    const std::optional<std::string> line = readLine(in_);
    // A terminal shows the line end the user typed; an answer from a file or a pipe
    // leaves it to us.
    if (!::isatty(::fileno(in_))) std::fputc('\n', out_);
    if (!line) break;  // nobody is there to answer
    const Text answer = foldKey(trim(fromUtf8(*line)));
    for (const ButtonWords& b : question.buttons)
      for (const char16_t* word : b.words)
        if (answer == foldKey(word)) return b.button;
  }
  std::fflush(out_);
  return question.unanswered;
}

int HeadlessUi::errorBox(TextView text, TextView, MsgButtons, MsgIcon) {
  std::fflush(out_);
  std::string s = terminalText(text);
  s.push_back('\n');
  std::fwrite(s.data(), 1, s.size(), err_);
  std::fflush(err_);
  return kOk;
}

std::optional<Text> HeadlessUi::inputBox(TextView prompt, TextView, TextView) {
  std::string p = terminalText(prompt);
  p.push_back('\n');
  std::fwrite(p.data(), 1, p.size(), out_);
  std::fflush(out_);
  const std::optional<std::string> line = readLine(in_);
  if (!line) return std::nullopt;  // end of input is Cancel
  return fromUtf8(*line);
}

FileDialogResult HeadlessUi::openFileDialog(TextView, TextView) {
  return FileDialogResult{FileDialogResult::Unavailable, {}};
}

namespace {

LazyLibrary& fontconfigLibrary() {
  static LazyLibrary library("fontconfig", {"libfontconfig.so.1"});
  return library;
}
#define FC_FN(function) ORV_LAZY(fontconfigLibrary(), function)

}  // namespace

TextList HeadlessUi::fontNames() const {
  TextList names;
  if (!fontconfigLibrary().load()) return names;  // no fonts to name
  FcConfig* config = FC_FN(FcInitLoadConfigAndFonts)();
  if (!config) return names;
  FcPattern* pattern = FC_FN(FcPatternCreate)();
  FcObjectSet* fields = FC_FN(FcObjectSetBuild)(FC_FAMILY, nullptr);
  FcFontSet* fonts = FC_FN(FcFontList)(config, pattern, fields);
  if (fonts) {
    for (int i = 0; i < fonts->nfont; ++i) {
      // A font may carry several family names (one per language); each is a name
      // scripts may ask for.
      FcChar8* family = nullptr;
      for (int n = 0;
           FC_FN(FcPatternGetString)(fonts->fonts[i], FC_FAMILY, n, &family) == FcResultMatch; ++n)
        names.push_back(fromUtf8(reinterpret_cast<const char*>(family)));
    }
    FC_FN(FcFontSetDestroy)(fonts);
  }
  FC_FN(FcObjectSetDestroy)(fields);
  FC_FN(FcPatternDestroy)(pattern);
  FC_FN(FcConfigDestroy)(config);
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

}  // namespace orv
