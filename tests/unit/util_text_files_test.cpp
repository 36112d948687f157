#include <gtest/gtest.h>

#include "util/text_files.h"

namespace orv {
namespace {

// Restores the new-file style a test changed.
struct StyleGuard {
  TextFileStyle saved = NewTextFileStyle();
  ~StyleGuard() { SetNewTextFileStyle(saved); }
};

TEST(TextFiles, NewFilesTakeTheChosenStyle) {
  StyleGuard guard;
  SetNewTextFileStyle(TextFileStyle::Utf8Lf);
  EXPECT_EQ(EncodeNewTextFile(u"あ\r\nb\rc\nd"), "\xE3\x81\x82\nb\nc\nd");
  SetNewTextFileStyle(TextFileStyle::Cp932CrLf);
  EXPECT_EQ(EncodeNewTextFile(u"あ\nb\r\n～"), "\x82\xA0\r\nb\r\n\x81\x60");
}

TEST(TextFiles, AppendingKeepsTheFilesEncodingAndLineEnds) {
  StyleGuard guard;
  SetNewTextFileStyle(TextFileStyle::Utf8Lf);
  struct Case {
    std::string existing;
    std::u16string text;
    std::string expected;
  } cases[] = {
      {"\x82\xA0\r\n", u"い\r\n", "\x82\xA2\r\n"},       // CP932 with CR LF
      {"\x82\xA0\n", u"い\r\n", "\x82\xA2\n"},           // CP932 with LF
      {"abc\r\n", u"い\r\n", "\xE3\x81\x84\r\n"},        // ASCII is UTF-8
      {"\xEF\xBB\xBFx\n", u"い\r\n", "\xE3\x81\x84\n"},  // byte-order mark
      {"", u"い\r\n", "\xE3\x81\x84\n"},                 // empty: the new-file style
  };
  for (const auto& c : cases) EXPECT_EQ(EncodeForAppend(c.text, c.existing), c.expected);
}

}  // namespace
}  // namespace orv
