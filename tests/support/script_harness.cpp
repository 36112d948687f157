// Test support: running scripts on a fresh engine.
#include "support/script_harness.h"

#include "core/evaluate.h"

namespace orv {

// CR LF inside each message becomes LF, and every message, the last one included, ends with one
// LF, so messages "a" and "b" give "a\nb\n".
Text FakeUi::output() const {
  Text out;
  for (const auto& m : messages) {
    out += replaceAll(m.text, kCrLf, u"\n");
    out += u"\n";
  }
  return out;
}

Text script(std::string_view utf8) {
  // CR LF is first reduced to LF so that it is not doubled, then every LF becomes CR LF;
  // "a\r\nb\nc" gives a, b and c joined by CR LF.
  return replaceAll(replaceAll(fromUtf8(utf8), u"\r\n", u"\n"), u"\n", kCrLf);
}

Text ScriptHarness::run(std::string_view program) {
  size_t before = ui.messages.size();
  engine->Run(script(program), 0, u"test.orv", 0);
  Text out;
  for (size_t i = before; i < ui.messages.size(); ++i) {
    out += replaceAll(ui.messages[i].text, kCrLf, u"\n");
    out += u"\n";
  }
  return out;
}

Text ScriptHarness::eval(std::string_view expression) {
  return Evaluate(*engine, fromUtf8(expression));
}

std::vector<Text> ScriptHarness::errorFirstLines() const {
  std::vector<Text> out;
  for (const auto& e : ui.errors) out.push_back(e.text.substr(0, e.text.find(kCrLf)));
  return out;
}

std::vector<int> ScriptHarness::errorNumbers() const {
  std::vector<int> out;
  for (const auto& e : ui.errors) {
    size_t p = e.text.rfind(u"エラー番号");
    if (p == Text::npos) {
      out.push_back(-1);
      continue;
    }
    int n = 0;
    // The digits right after the last エラー番号 (five characters on) are read. An error without that
    // word gives -1, and one with no digits after it gives 0.
    for (size_t i = p + 5; i < e.text.size() && e.text[i] >= u'0' && e.text[i] <= u'9'; ++i)
      n = n * 10 + (e.text[i] - u'0');
    out.push_back(n);
  }
  return out;
}

}  // namespace orv
