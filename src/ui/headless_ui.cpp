// Headless front end: boxes become lines on the terminal.
#include "ui/headless_ui.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <string>

#include "util/lazy_library.h"

namespace orv {

std::string terminalText(TextView text) {
  std::string s = toUtf8(text);
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') continue;
    out.push_back(s[i]);
  }
  return out;
}

namespace {
// The answer a box gets when nobody can press a button: its first button.
int firstButton(MsgButtons buttons) {
  switch (buttons) {
    case MsgButtons::AbortRetryIgnore:
      return kAbort;
    case MsgButtons::YesNoCancel:
    case MsgButtons::YesNo:
      return kYes;
    case MsgButtons::RetryCancel:
      return kRetry;
    default:
      return kOk;
  }
}
}  // namespace

int HeadlessUi::messageBox(TextView text, TextView, MsgButtons buttons, MsgIcon) {
  std::string s = terminalText(text);
  s.push_back('\n');
  std::fwrite(s.data(), 1, s.size(), out_);
  std::fflush(out_);
  return firstButton(buttons);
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
  std::string line;
  int c;
  bool any = false;
  while ((c = std::fgetc(in_)) != EOF) {
    any = true;
    if (c == '\n') break;
    line.push_back(static_cast<char>(c));
  }
  if (!any) return std::nullopt;  // end of input is Cancel
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return fromUtf8(line);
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
