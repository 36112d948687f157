// CP932 conversion, UTF-8 validation and the rules for reading text files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>

#include "util/encoding.h"

namespace orv {
namespace {

using namespace std::string_literals;

// Pairs a UTF-16 text with its CP932 bytes. The round-trip test checks both directions; the two
// tests after it check only one.
struct Cp932Case {
  Text text;
  Bytes bytes;
};

TEST(EncodingTest, Cp932RoundTrips) {
  // The byte strings use the s suffix so an embedded NUL counts toward their length; a plain
  // literal would end at the first NUL.
  const Cp932Case cases[] = {
      {u"", ""s},
      {u"abc", "abc"s},
      {u"\\", "\x5C"s},  // 0x5C is the backslash, not the yen sign
      {u"~", "\x7E"s},
      {u"～", "\x81\x60"s},
      {u"－", "\x81\x7C"s},
      {u"＼", "\x81\x5F"s},
      {u"①", "\x87\x40"s},
      {u"髙", "\xFB\xFC"s},
      {u"あ", "\x82\xA0"s},
      {u"ｱ", "\xB1"s},
      {u"￥", "\x81\x8F"s},
      {u"a\\あ~b",
       "a\x5C\x82\xA0\x7E"
       "b"s},
      {u"表", "\x95\x5C"s},  // a trail byte of 0x5C stays part of its character
      {u"a\0b"s, "a\0b"s},
      {u"あ\0b"s, "\x82\xA0\0b"s},  // NUL passes the code-page converter too
  };
  // Every pair is converted both ways, so only mappings that lose nothing belong in this table.
  for (const auto& c : cases) {
    SCOPED_TRACE(toUtf8(c.text));
    EXPECT_EQ(toCp932(c.text), c.bytes);
    EXPECT_EQ(fromCp932(c.bytes), c.text);
  }
}

// Only toCp932 is checked here. Reading back gives a literal question mark, not the character that
// was lost.
TEST(EncodingTest, CharactersCp932LacksBecomeQuestionMarks) {
  const Cp932Case cases[] = {
      {u"a😀b", "a?b"s},             // one mark for a surrogate pair
      {u"x\xD800y", "x?y"s},        // lone high surrogate
      {u"x\xDC00y", "x?y"s},        // lone low surrogate
      {u"あ\xD800", "\x82\xA0?"s},  // high surrogate at the very end
      {u"한국あ", "??\x82\xA0"s},
      {u"é", "?"s},
      {u"😀😀", "??"s},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(toUtf8(c.text));
    EXPECT_EQ(toCp932(c.text), c.bytes);
  }
}

// Only fromCp932 is checked, since U+FFFD has no CP932 form to convert back to.
TEST(EncodingTest, InvalidCp932BytesBecomeReplacementCharacters) {
  const Cp932Case cases[] = {
      {u"a\uFFFDb",
       "a\xFF"
       "b"s},
      {u"\uFFFD", "\x82"s},  // lead byte cut off at the end
      {u"あ\uFFFD", "\x82\xA0\x82"s},
      {u"\uFFFD ", "\x81\x20"s},            // an ASCII trail is read again as itself
      {u"\uFFFD@あ", "\x85\x40\x82\xA0"s},  // unassigned pair with an ASCII trail
      {u"\uFFFDあ", "\x81\xFF\x82\xA0"s},   // bad pair taken as one character
      {u"\uFFFD\uFFFD", "\xFD\xFE"s},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(toUtf8(c.text));
    EXPECT_EQ(fromCp932(c.bytes), c.text);
  }
}

// Each repetition adds three UTF-16 units of text, with the emoji taking two, and four bytes: two
// for あ, one for a and one '?' for the whole pair. That makes 20000 bytes in all.
TEST(EncodingTest, LongTextsConvertWhole) {
  Text text;
  Bytes bytes;
  for (int i = 0; i < 5000; ++i) {
    text += u"あa😀";
    bytes +=
        "\x82\xA0"
        "a?";
  }
  EXPECT_EQ(toCp932(text), bytes);
  // Reading back yields '?' where the emoji stood, so the expected text is built separately.
  Text back;
  for (int i = 0; i < 5000; ++i) back += u"あa?";
  EXPECT_EQ(fromCp932(bytes), back);
}

// Each thread runs 200 conversions each way and writes only its own flag; both are joined before
// the flags are read. Once a check fails, && skips the remaining conversions.
TEST(EncodingTest, ConvertersWorkOnSeveralThreads) {
  auto work = [](bool* ok) {
    *ok = true;
    for (int i = 0; i < 200; ++i)
      *ok = *ok && toCp932(u"髙①") == "\xFB\xFC\x87\x40"s &&
            fromCp932("\x81\x60\xFF"s) == u"～\uFFFD";
  };
  bool ok1 = false, ok2 = false;
  std::thread t1(work, &ok1), t2(work, &ok2);
  t1.join();
  t2.join();
  EXPECT_TRUE(ok1);
  EXPECT_TRUE(ok2);
}

struct Utf8Case {
  Bytes bytes;
  bool valid;
};

TEST(EncodingTest, IsValidUtf8) {
  const Utf8Case cases[] = {
      {""s, true},
      {"plain ascii\r\n"s, true},
      {"a\0b"s, true},
      {"\xC2\x80"s, true},
      {"\xE3\x81\x82"s, true},      // あ
      {"\xEF\xBF\xBF"s, true},      // U+FFFF
      {"\xF0\x9F\x98\x80"s, true},  // 😀
      {"\xF4\x8F\xBF\xBF"s, true},  // U+10FFFF
      {"\xC0\x80"s, false},         // overlong NUL
      {"\xC1\xBF"s, false},
      {"\xE0\x80\x80"s, false},
      {"\xE0\x9F\xBF"s, false},
      {"\xF0\x80\x80\x80"s, false},
      {"\xF0\x8F\xBF\xBF"s, false},
      {"\xED\xA0\x80"s, false},  // surrogate
      {"\xED\xBF\xBF"s, false},
      {"\xF4\x90\x80\x80"s, false},  // above U+10FFFF
      {"\xF5\x80\x80\x80"s, false},
      {"\xFF"s, false},
      {"\x80"s, false},
      {"\xE3\x81"s, false},  // cut short
      {"\xE3\x81x"s, false},
      {"\xF0\x9F\x98"s, false},
      {"\x82\xA0"s, false},  // CP932 あ
  };
  for (const auto& c : cases) {
    // PrintToString shows the bytes escaped, since many cases are not valid UTF-8.
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    EXPECT_EQ(isValidUtf8(c.bytes), c.valid);
  }
}

// The case's description names it in failure traces, because its bytes may not print readably.
struct FileCase {
  const char* what;
  Bytes bytes;
  const char16_t* text;
};

// The expectations are that a BOM is dropped and forces UTF-8, that valid UTF-8 is read as UTF-8
// and other bytes as CP932, and that a bare LF becomes CRLF while a bare CR and an existing CRLF
// stay.
TEST(EncodingTest, DecodeTextFile) {
  const FileCase cases[] = {
      {"empty", ""s, u""},
      {"ascii", "abc"s, u"abc"},
      {"bom dropped",
       "\xEF\xBB\xBF"
       "abc"s,
       u"abc"},
      {"bom only", "\xEF\xBB\xBF"s, u""},
      {"bom keeps utf-8 though invalid", "\xEF\xBB\xBF\xE3\x81\x82\xFF"s, u"あ\uFFFD"},
      {"utf-8", "\xE3\x81\x82\xE3\x81\x84"s, u"あい"},
      {"emoji to a surrogate pair", "\xF0\x9F\x98\x80"s, u"\xD83D\xDE00"},
      {"cp932", "\x82\xA0\x82\xA2"s, u"あい"},
      {"cp932 with backslash and tilde", "\x95\x5C\x5C\x7E\x81\x60"s, u"表\\~～"},
      {"lone lf", "a\nb\n"s, u"a\r\nb\r\n"},
      {"lf first", "\nx"s, u"\r\nx"},
      {"crlf kept", "a\r\nb"s, u"a\r\nb"},
      {"mixed line ends", "a\r\nb\nc\rd\n\n"s, u"a\r\nb\r\nc\rd\r\n\r\n"},
      {"cr then crlf", "a\r\r\nb"s, u"a\r\r\nb"},
      {"cp932 lf", "\x83\x41\n"s, u"ア\r\n"},
      {"bom lf", "\xEF\xBB\xBF\n"s, u"\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(decodeTextFile(c.bytes), Text(c.text));
  }
}

TEST(EncodingTest, DecodeTextFileKeepsNulCharacters) {
  // The length is given explicitly because the literal holds NULs. It counts a, NUL, b, CR, LF, あ
  // and NUL, which is 7 units; without the count the text would end after "a".
  const Text expected(u"a\0b\r\nあ\0", 7);
  EXPECT_EQ(decodeTextFile("a\0b\n\xE3\x81\x82\0"s), expected);
  EXPECT_EQ(decodeTextFile("a\0b\n\x82\xA0\0"s), expected);
}

class ReadFileBytesTest : public testing::Test {
 protected:
  // Each test gets a fresh directory. mkdtemp rewrites the XXXXXX in place, so the pattern must be
  // a writable array.
  void SetUp() override {
    char pattern[] = "/tmp/orv_encoding_test_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  // Files are removed before the directories because rmdir only deletes an empty directory. Return
  // values are ignored, so cleanup still runs when a test stopped before creating some of these
  // entries.
  void TearDown() override {
    std::remove((dir_ + "/file").c_str());
    std::remove((dir_ + "/empty").c_str());
    rmdir((dir_ + "/sub").c_str());
    rmdir(dir_.c_str());
  }
  // An ASSERT failing inside this void helper returns only from the helper, not from the calling
  // test. The file is opened in "wb" so the bytes reach the disk untranslated.
  void write(const std::string& name, const Bytes& data) {
    FILE* f = std::fopen((dir_ + "/" + name).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(data.data(), 1, data.size(), f), data.size());
    std::fclose(f);
  }
  std::string dir_;
};

TEST_F(ReadFileBytesTest, ReadsWholeFilesAndFailsOtherwise) {
  Bytes data;
  // Casting i * 7 to char cycles through every byte value. The appended tail adds NUL, CR LF and
  // 0xFF, which would be altered if the read were not binary.
  for (int i = 0; i < 200000; ++i) data.push_back(static_cast<char>(i * 7));
  data += "\0\r\n\xFF"s;
  write("file", data);
  write("empty", "");
  // The subdirectory checks that a directory yields nullopt rather than bytes.
  ASSERT_EQ(mkdir((dir_ + "/sub").c_str(), 0700), 0);

  EXPECT_EQ(readFileBytes(dir_ + "/file"), data);
  EXPECT_EQ(readFileBytes(dir_ + "/empty"), Bytes());
  // A missing path gives nullopt, while the empty file above gives an empty Bytes, so failure
  // stays distinct from no content.
  EXPECT_EQ(readFileBytes(dir_ + "/missing"), std::nullopt);
  EXPECT_EQ(readFileBytes(dir_ + "/sub"), std::nullopt);
  EXPECT_EQ(readFileBytes(""), std::nullopt);
}

}  // namespace
}  // namespace orv
