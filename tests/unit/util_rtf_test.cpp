#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "util/rtf.h"

namespace orv {
namespace {

// Brief builders for runs and formats; any field not set keeps its RichFormat default.
RichRun run(Text text, RichFormat format = {}) {
  return RichRun{std::move(text), std::move(format)};
}

RichFormat fmt(Text font, double points, bool bold = false, bool italic = false) {
  RichFormat f;
  f.font = std::move(font);
  f.points = points;
  f.bold = bold;
  f.italic = italic;
  return f;
}

TEST(Rtf, WrittenDocumentsReadBackUnchanged) {
  RichFormat red = fmt(u"IPAGothic", 12);
  red.hasColour = true;
  // 0x0000FF is the red format and 0xFF0000 the blue one, so red sits in the low byte of colour.
  red.colour = 0x0000FF;
  RichFormat marked = fmt(u"ＭＳ ゴシック", 10.5, true, true);
  marked.underline = true;
  marked.strike = true;
  RichFormat blue;
  blue.hasColour = true;
  blue.colour = 0xFF0000;

  RichParagraph title;
  title.alignment = RichAlignment::Centre;
  title.runs = {run(u"見出し：日本語", fmt(u"IPAGothic", 16, true))};
  RichParagraph body;
  body.leftIndent = 720;
  body.rightIndent = 360;
  // A negative first-line indent must survive the round trip as well as the positive ones.
  body.firstIndent = -200;
  // Braces, a backslash, a tab, a U+2028 line separator and a surrogate-pair emoji each take a
  // special form in RTF, so this run covers the writer's escaping of each.
  body.runs = {run(u"赤い字 {括弧} と \\ ", red), run(u"飾り付き\tタブ", marked),
               run(u"一行目\u2028二行目", blue), run(u"～－＼ 絵文字😀")};
  // An empty paragraph in the middle and one at the end check that paragraph breaks are neither
  // lost nor added.
  RichParagraph empty;
  RichParagraph last;
  last.alignment = RichAlignment::Right;
  last.runs = {run(u"end")};

  const struct {
    const char* name;
    RichDocument document;
  } cases[] = {
      {"nothing", RichDocument{}},
      {"one plain paragraph", RichDocument{{RichParagraph{{run(u"abc")}}}}},
      {"formats, colours, Japanese and an empty paragraph",
       RichDocument{{title, body, empty, last}}},
      {"ends with an empty paragraph", RichDocument{{title, empty}}},
  };
  for (const auto& c : cases) {
    const std::string rtf = WriteRtf(c.document);
    for (unsigned char b : rtf) ASSERT_LT(b, 0x80) << c.name << ": RTF is ASCII";
    EXPECT_EQ(ReadRtf(std::string_view(rtf)), c.document) << c.name << "\n" << rtf;
    // The same text held by a script reads alike.
    Text asText(rtf.begin(), rtf.end());
    EXPECT_EQ(ReadRtf(TextView(asText)), c.document) << c.name;
  }
}

TEST(Rtf, JapaneseIsWrittenAsUnicodeWithCp932Fallback) {
  RichDocument doc{{RichParagraph{{run(u"あa")}}}};
  const std::string rtf = WriteRtf(doc);
  // あ is U+3042 = 12354; its CP932 bytes 82 A0 follow for readers without \u.
  EXPECT_NE(rtf.find("\\uc2 \\u12354\\'82\\'a0"), std::string::npos) << rtf;
}

TEST(Rtf, ReadsJapaneseFromUnicodeAndFromCp932Escapes) {
  const struct {
    std::string rtf;
    Text text;
  } cases[] = {
      {"{\\rtf1\\ansi\\ansicpg932 \\'82\\'a0\\'82\\'a2}", u"あい"},
      {"{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset128 x;}}\\f0 \\'93\\'fa\\'96\\'7b}", u"日本"},
      {"{\\rtf1\\ansi\\uc1 \\u26085?\\u26412?}", u"日本"},
      {"{\\rtf1\\ansi\\uc2 \\u26085\\'93\\'fa\\u26412\\'96\\'7b}", u"日本"},
      {"{\\rtf1\\ansi\\uc0 \\u-257 x}", u"\uFEFFx"},
      {"{\\rtf1\\ansi\\ansicpg932 \x82\xa0}", u"あ"},  // raw CP932 bytes in the text
      {"{\\rtf1\\ansi caf\\'e9}", u"café"},            // Western code page
      {"not rtf\r\nline two", u"not rtf\r\nline two"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ReadRtf(std::string_view(c.rtf)).plainText(), c.text) << c.rtf;
}

TEST(Rtf, ReadsAFileInAWordProcessorsForm) {
  // ORVANTA_TEST_FIXTURES is a macro holding the fixture folder path; binary mode keeps the bytes
  // as stored.
  std::ifstream in(ORVANTA_TEST_FIXTURES "/rtf/word_processor.rtf", std::ios::binary);
  ASSERT_TRUE(in) << "fixture missing";
  std::stringstream bytes;
  bytes << in.rdbuf();
  const RichDocument doc = ReadRtf(std::string_view(bytes.str()));

  ASSERT_EQ(doc.paragraphs.size(), 3u);
  // plainText joins paragraphs with CR LF and keeps the U+2028 line separator inside its
  // paragraph.
  EXPECT_EQ(doc.plainText(),
            u"見出し\r\nBold and italic and under gone red\r\n日本語～\tend\u2028next");

  const RichParagraph& title = doc.paragraphs[0];
  EXPECT_EQ(title.alignment, RichAlignment::Centre);
  ASSERT_EQ(title.runs.size(), 1u);
  EXPECT_EQ(title.runs[0].format.font, u"ＭＳ 明朝");
  EXPECT_EQ(title.runs[0].format.points, 16);

  const RichParagraph& body = doc.paragraphs[1];
  EXPECT_EQ(body.alignment, RichAlignment::Left);
  EXPECT_EQ(body.leftIndent, 720);
  EXPECT_EQ(body.rightIndent, 360);
  // Takes the first run whose text contains the piece, so each piece must fall within one run; a
  // miss records a failure and returns default formatting.
  auto formatOf = [&](TextView piece) -> RichFormat {
    for (const RichRun& r : body.runs)
      if (r.text.find(piece) != Text::npos) return r.format;
    ADD_FAILURE() << "no run holds the piece";
    return {};
  };
  EXPECT_TRUE(formatOf(u"Bold").bold);
  EXPECT_EQ(formatOf(u"Bold").font, u"Arial");
  EXPECT_EQ(formatOf(u"Bold").points, 10);
  EXPECT_FALSE(formatOf(u" and ").bold);
  EXPECT_TRUE(formatOf(u"italic").italic);
  EXPECT_TRUE(formatOf(u"under").underline);
  EXPECT_TRUE(formatOf(u"gone").strike);
  EXPECT_TRUE(formatOf(u"red").hasColour);
  EXPECT_EQ(formatOf(u"red").colour, 0x0000FFu);

  const RichParagraph& last = doc.paragraphs[2];
  ASSERT_FALSE(last.runs.empty());
  EXPECT_EQ(last.runs[0].format.font, u"ＭＳ ゴシック");
  EXPECT_EQ(last.runs[0].format.points, 12);
}

TEST(Rtf, BrokenInputEndsWithoutHarm) {
  const char* cases[] = {"{\\rtf1",
                         "{\\rtf1 }}}}} x",
                         "{\\rtf1 \\'4",
                         "{\\rtf1 \\u",
                         "{\\rtf1 \\uc9999999999 \\u1 abc",
                         "{\\rtf1 {\\*",
                         "{\\rtf1 \\"};
  for (const char* c : cases) {
    const RichDocument doc = ReadRtf(std::string_view(c));
    EXPECT_LE(doc.paragraphs.size(), 1u) << c;
  }
}

}  // namespace
}  // namespace orv
