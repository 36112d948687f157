// Text encodings: the byte converters, byte texts, the scramble, the functions and the
// command that writes a decoded file.
#include "library/encodings.h"

#include <gtest/gtest.h>
#include <iconv.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "core/restrictions.h"
#include "support/script_harness.h"
#include "support/temp_folder.h"

namespace orv {
namespace {

using test_support::TempFolder;

using namespace std::string_literals;

// The reference conversion: glibc iconv between UTF-8 and `charset`.
std::string iconvRef(const char* to, const char* from, const std::string& in) {
  iconv_t cd = iconv_open(to, from);
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1)) << to << " " << from;
  // The buffer gives four output bytes per input byte plus 16 spare bytes; dstLeft counts down as
  // iconv writes, and the trim at the end uses what is left of it.
  std::string out(in.size() * 4 + 16, '\0');
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  char* dst = out.data();
  size_t dstLeft = out.size();
  EXPECT_NE(iconv(cd, &src, &srcLeft, &dst, &dstLeft), static_cast<size_t>(-1)) << in;
  // An iconv call with a null input writes the bytes that return a stateful encoding to its
  // initial shift state, such as the closing ESC ( B of ISO-2022-JP, so the reference ends the way
  // the encoder under test must.
  iconv(cd, nullptr, nullptr, &dst, &dstLeft);
  iconv_close(cd);
  // Keeps only the bytes iconv actually wrote: the buffer size minus the room it left unused.
  out.resize(out.size() - dstLeft);
  return out;
}

// Spells each byte as two upper-case hex digits and a space, so "\x1B(" becomes "1B 28 ". A failed
// comparison of two such strings then shows which byte differs, where raw bytes would print
// unreadably.
std::string hex(std::string_view bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
    out += ' ';
  }
  return out;
}

// Binary mode writes the bytes untranslated, and the temporary stream is flushed and closed at the
// end of this statement, so a following read sees the whole file.
void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A file that cannot be opened yields an empty string, because the iterator is at its end from the
// start.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Counts the entries directly inside the folder, without recursion; the tests use it to show that
// a command left no extra file beside its target.
size_t entriesIn(const std::filesystem::path& folder) {
  size_t n = 0;
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(folder)) ++n;
  return n;
}

// ---- Base64 and URL encoding ----

TEST(Base64, GoldenValues) {
  // One trailing byte pads with "==" and two with "=". 54 bytes make 18 groups, which is exactly
  // 72 characters on one line; the 55th byte starts a second line after CRLF, so encoded lines are
  // 72 characters long. The "s" suffix keeps the NUL inside the string.
  const std::pair<std::string, const char*> cases[] = {
      {"", ""},
      {"a", "YQ=="},
      {"ab", "YWI="},
      {"abc", "YWJj"},
      {"foobar", "Zm9vYmFy"},
      {"\xFF\xFE\x00"s, "//4A"},
      {"\xFB\xFF", "+/8="},
      {std::string(54, 'x'),
       "eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4"},
      {std::string(55, 'x'),
       "eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4\r\neA=="},
  };
  // The encoder returns a Text and the decoder takes one, so each direction passes through the
  // UTF-8 conversions.
  for (const auto& [bytes, encoded] : cases) {
    EXPECT_EQ(toUtf8(EncodeBase64(bytes)), encoded) << bytes;
    EXPECT_EQ(DecodeBase64(fromUtf8(encoded)), bytes) << encoded;
  }
}

TEST(Base64, DecodingSkipsForeignCharactersAndStopsAtPadding) {
  EXPECT_EQ(DecodeBase64(u"YW\r\nJj"), "abc");
  EXPECT_EQ(DecodeBase64(u" Y W J j !"), "abc");
  // Everything after the first "=" is ignored, so the second group never decodes.
  EXPECT_EQ(DecodeBase64(u"YWI=YWJj"), "ab");
  EXPECT_EQ(DecodeBase64(u"YQ"), "a");  // unpadded

  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  // 768 bytes, a multiple of three, encode to 1024 characters. That is long enough to span several
  // lines, so the CRLF breaks are part of this round trip.
  all += all + all;
  EXPECT_EQ(DecodeBase64(EncodeBase64(all)), all);
}

TEST(Base64, DecodingLetsEventsThroughEvery100Characters) {
  int calls = 0;
  // The callback runs once per full hundred characters read: after 100, 200 and 300. The last 50
  // characters do not reach another hundred.
  DecodeBase64(Text(350, u'A'), [&] { ++calls; });
  EXPECT_EQ(calls, 3);
}

TEST(UrlEncoding, GoldenValues) {
  // Space becomes "+", and letters, digits and "@*-._" stay as they are. Every other byte becomes
  // "%" and two upper-case hex digits, including "~" and line ends.
  const std::pair<std::string, const char*> cases[] = {
      {"a b", "a+b"},
      {"@AZ[az09*-._", "@AZ%5Baz09*-._"},
      {"~!/?&=%+\r\n", "%7E%21%2F%3F%26%3D%25%2B%0D%0A"},
      {"\x83\x41", "%83%41"},  // ア in CP932: the trail byte "A" is escaped too
      {"\xB1"
       "a",
       "%B1%61"},         // the byte after a high byte is always escaped
      {"x\x82", "x%82"},  // a lone high byte at the end
      {"\x82\xA0\x82\xA2 ", "%82%A0%82%A2+"},
  };
  for (const auto& [bytes, encoded] : cases)
    EXPECT_EQ(toUtf8(UrlEncode(bytes)), encoded) << encoded;
}

// ---- CP932 and byte texts ----

TEST(ByteText, Cp932CharactersRoundTrip) {
  // Each character is checked both ways. ASCII backslash and tilde keep their single bytes, and
  // hex makes a mismatch readable.
  const std::pair<Text, std::string> cases[] = {
      {u"～", "\x81\x60"}, {u"－", "\x81\x7C"}, {u"＼", "\x81\x5F"},         {u"①", "\x87\x40"},
      {u"髙", "\xFB\xFC"}, {u"ｱ", "\xB1"},      {u"a\\~あ", "a\\~\x82\xA0"},
  };
  for (const auto& [text, bytes] : cases) {
    EXPECT_EQ(hex(ByteTextBytes(text)), hex(bytes)) << toUtf8(text);
    EXPECT_EQ(ByteText(bytes), text) << toUtf8(text);
  }
}

TEST(ByteText, EveryByteSequenceComesBackUnchanged) {
  // All 65536 two-byte sequences are tried. ASSERT stops at the first failure rather than
  // reporting thousands.
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; ++b) {
      const std::string bytes{static_cast<char>(a), static_cast<char>(b)};
      ASSERT_EQ(hex(ByteTextBytes(ByteText(bytes))), hex(bytes));
    }
  }
  // A fixed seed makes the 5000 random bytes the same on every run; "& 0xFF" keeps the low byte of
  // each draw.
  std::mt19937 random(42);
  std::string bytes(5000, '\0');
  for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
  const Text text = ByteText(bytes);
  EXPECT_EQ(ByteTextBytes(text), bytes);
  // The held bytes are ordinary characters, so they survive a UTF-8 file.
  EXPECT_EQ(fromUtf8(toUtf8(text)), text);
}

TEST(ByteText, BytesCp932CannotReadBackAreHeldApart) {
  // A lead byte without its trail, an unused byte, and a NEC-selected IBM code whose
  // character CP932 writes elsewhere (0xFA5C).
  EXPECT_EQ(ByteText("\x82"), Text(1, 0xF782));
  EXPECT_EQ(ByteText("\xFD"
                     "a"),
            Text(1, 0xF7FD) + u"a");
  // Only the lead byte is held apart (as U+F7ED); the 0x40 after it is then read as an ordinary
  // "@".
  EXPECT_EQ(ByteText("\xED\x40"), (Text{0xF7ED, u'@'}));
  // At 0xFA5C, where CP932 writes this character, the pair reads as the character itself, since
  // writing it gives the same two bytes back.
  EXPECT_EQ(ByteText("\xFA\x5C"), u"纊");
}

// ---- EUC-JP ----

const char* const kJapaneseSamples[] = {
    "日本語のテキスト、漢字とひらがな。",
    "ＡＢＣ　全角英数字１２３と abc 123",
    "カタカナ・ヴァイオリン「括弧」『二重』",
    "∵∀∃≡√∫αβγАБВ─│┌※〒",
    "表示能ソ十予\r\n改行",
};

TEST(EucJp, AgreesWithIconv) {
  // Each sample is encoded to EUC-JP by iconv, then checked against both the encoder and the
  // decoder under test.
  for (const char* sample : kJapaneseSamples) {
    const std::string euc = iconvRef("EUC-JP", "UTF-8", sample);
    EXPECT_EQ(hex(EncodeEucJp(fromUtf8(sample))), hex(euc)) << sample;
    EXPECT_EQ(toUtf8(DecodeEucJp(euc)), sample) << sample;
  }
}

TEST(EucJp, Cp932CharactersTakeTheirPlaces) {
  // Characters where CP932 and plain EUC-JP part ways read and write as CP932 does;
  // half-width katakana take 0x8E; the IBM extensions go to JIS X 0212.
  const std::pair<Text, std::string> cases[] = {
      {u"～", "\xA1\xC1"},     {u"－", "\xA1\xDD"},  {u"￢", "\xA2\xCC"},
      {u"＼", "\xA1\xC0"},     {u"①", "\xAD\xA1"},   {u"ｱﾝ", "\x8E\xB1\x8E\xDD"},
      {u"髙", "\x8F\xF4\xFB"}, {u"\U0001F600", "?"},
  };
  for (const auto& [text, euc] : cases) {
    EXPECT_EQ(hex(EncodeEucJp(text)), hex(euc)) << toUtf8(text);
    // A character beyond what EUC-JP holds is written as "?". That cannot read back as the
    // character, nor match iconv's output, so only the writing is checked.
    if (euc == "?") continue;
    EXPECT_EQ(DecodeEucJp(euc), text) << toUtf8(text);
    // For every other case, iconv's EUC-JP-MS gives the same bytes as the encoder.
    EXPECT_EQ(hex(iconvRef("EUC-JP-MS", "UTF-8", toUtf8(text))), hex(euc)) << toUtf8(text);
  }
}

TEST(EucJp, ReadingMendsLineEndsStopsAtNulAndSurvivesBadBytes) {
  // A lone LF becomes CRLF, while an existing CRLF is not doubled.
  EXPECT_EQ(DecodeEucJp("a\nb\r\nc\n"), u"a\r\nb\r\nc\r\n");
  // Reading stops at the first NUL, so "cd" is lost; the "s" suffix keeps the NUL in the input.
  EXPECT_EQ(DecodeEucJp("ab\0cd"s), u"ab");
  // A lead byte cut off at the end becomes one U+FFFD after the complete character.
  EXPECT_EQ(DecodeEucJp("\xA4\xA2\xA4"), u"あ\uFFFD");
  // A lead byte followed by an ASCII byte becomes U+FFFD, and the ASCII byte is still read. This
  // holds for 0xA4 before "a" and for 0x8E before "b".
  EXPECT_EQ(DecodeEucJp("\xA4"
                        "a\x8E"
                        "b"),
            u"\uFFFDa\uFFFDb");
}

// ---- ISO-2022-JP ----

TEST(Iso2022Jp, AgreesWithIconv) {
  for (const char* sample : kJapaneseSamples) {
    const std::string reference = iconvRef("ISO-2022-JP", "UTF-8", sample);
    const std::string ours = EncodeIso2022Jp(fromUtf8(sample));
    // A text that starts in the single-byte set starts with ESC ( B as well.
    const bool startsSingle = static_cast<unsigned char>(sample[0]) < 0x80;
    EXPECT_EQ(hex(ours), hex(startsSingle ? "\x1B(B" + reference : reference)) << sample;
    // Whatever the extra opening escape adds, iconv must still read the output back to the sample.
    EXPECT_EQ(iconvRef("UTF-8", "ISO-2022-JP", ours), sample);
    EXPECT_EQ(toUtf8(DecodeIso2022Jp(reference)), sample) << sample;
  }
}

TEST(Iso2022Jp, EndsInTheSingleByteSet) {
  // Trace: ESC ( B, then "a", ESC $ B and the two bytes of "あ", then ESC ( B to close, because the
  // text ended in the two-byte set.
  EXPECT_EQ(hex(EncodeIso2022Jp(u"aあ")), hex("\x1B(Ba\x1B$B\x24\x22\x1B(B"));
  // A text that starts with a two-byte character opens with ESC $ B directly. After switching back
  // for "a", nothing more is added.
  EXPECT_EQ(hex(EncodeIso2022Jp(u"～a")), hex("\x1B$B\x21\x41\x1B(Ba"));
  // An empty text gives no escape sequences at all.
  EXPECT_EQ(EncodeIso2022Jp(u""), "");
  // Bytes after the closing escape are read as ASCII.
  EXPECT_EQ(DecodeIso2022Jp(EncodeIso2022Jp(u"あ") + "b"), u"あb");
}

TEST(Iso2022Jp, ReadsOtherSetsAndLineEnds) {
  // The cases cover the older two-byte set (ESC $ @), the Roman set (ESC ( J), half-width katakana
  // (ESC ( I) and JIS X 0212 (ESC $ ( D). The two-byte set stays selected across an LF, which
  // becomes CRLF. A NUL ends the reading.
  const std::pair<std::string, Text> cases[] = {
      {"\x1B$@\x24\x22\x1B(J"
       "a",
       u"あa"},
      {"\x1B(I\x31\x5D\x1B(B"
       "a",
       u"ｱﾝa"},
      {"\x1B$(D\x74\x7B\x1B(B", u"髙"},
      {"a\nb\r\n\x1B$B\x24\x22\n\x24\x24\x1B(B\n", u"a\r\nb\r\nあ\r\nい\r\n"},
      {"a\0b"s, u"a"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(DecodeIso2022Jp(bytes), text) << hex(bytes);
}

// ---- UTF-8 ----

TEST(Utf8, FourByteSequencesBothWays) {
  // Characters beyond U+FFFF are held in Text as surrogate pairs, and each pair is written as one
  // four-byte sequence.
  const std::pair<Text, std::string> cases[] = {
      {u"\U0001F600", "\xF0\x9F\x98\x80"},
      {u"a\U0001F600あ\U00010348", "a\xF0\x9F\x98\x80\xE3\x81\x82\xF0\x90\x8D\x88"},
      {u"é€", "\xC3\xA9\xE2\x82\xAC"},
  };
  for (const auto& [text, bytes] : cases) {
    EXPECT_EQ(hex(EncodeUtf8(text)), hex(bytes)) << bytes;
    EXPECT_EQ(DecodeUtf8(bytes), text) << bytes;
  }
  for (const char* sample : kJapaneseSamples) EXPECT_EQ(EncodeUtf8(fromUtf8(sample)), sample);
}

TEST(Utf8, MalformedBytesAreSkipped) {
  // Each malformed sequence is dropped whole, and the next valid byte is read normally. Surrogate
  // halves encoded separately are joined into the one character they form.
  const std::pair<std::string, Text> cases[] = {
      {"a\xFF"
       "b",
       u"ab"},
      {"a\xE3\x81", u"a"},  // cut short
      {"\xC0\xAF"
       "x",
       u"x"},  // overlong
      {"\xF5\x80\x80\x80"
       "x",
       u"x"},  // beyond U+10FFFF
      {"\xF0\x9F\x98"
       "x",
       u"x"},
      {"\xED\xA0\xBD\xED\xB8\x80", u"\U0001F600"},  // surrogate halves written one by one
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(DecodeUtf8(bytes), text) << hex(bytes);
  // A lone high surrogate cannot be written as UTF-8, so it becomes EF BF BD (U+FFFD), and the "a"
  // after it is still written.
  EXPECT_EQ(hex(EncodeUtf8(Text(1, 0xD800) + u"a")), hex("\xEF\xBF\xBD"
                                                         "a"));
}

// ---- the scramble ----

TEST(Scramble, TwiceWithTheSameKeyGivesTheTextBack) {
  const Text texts[] = {u"password", u"日本語と ASCII\r\n混在", u"～①髙ｱ", u"a,b、c"};
  // The keys include 0 and a negative number, and even key 0 must change every text.
  for (long key : {0L, 5L, 200L, -77L, 123456L}) {
    for (const Text& text : texts) {
      const Text once = ScrambleText(text, key);
      EXPECT_NE(once, text) << key;
      EXPECT_EQ(ScrambleText(once, key), text) << key;
      // The scrambled text survives a UTF-8 round trip, so it can be stored in a UTF-8 file and
      // still unscramble.
      EXPECT_EQ(ScrambleText(fromUtf8(toUtf8(once)), key), text) << "through UTF-8, key " << key;
    }
  }
  EXPECT_EQ(ScrambleText(u"", 9), u"");
  // Different keys give different results for the same text.
  EXPECT_NE(ScrambleText(u"abc", 1), ScrambleText(u"abc", 2));
}

// ---- the functions, called from scripts ----

TEST(EncodingFunctions, ValuesByParticleAndByPosition) {
  // Arguments come either by position after "、" or by particle (から, を, で) in any order. Kind names
  // match in full-width and in lower case. "97,130,160" names bytes: 97 is "a", and 130,160 (0x82
  // 0xA0) is あ in CP932. 変換 with an empty source kind and "UTF8" gives the UTF-8 bytes as a byte
  // text, which バイナリ配列 lists and ＵＲＬ形式 escapes.
  const std::pair<const char*, const char*> cases[] = {
      {"復元（「YWJj」、「ＢＡＳＥ６４」）", "abc"},
      {"復元（「ＢＡＳＥ６４」から「YWJj」を）", "abc"},
      {"復元（「gqA=」、「base64」）", "あ"},
      {"復元（「YWJj」、「ＥＵＣ」）", ""},
      {"復元（「YWJj」、「ＪＩＳ」）", ""},
      {"復元（「97,130,160」、「バイナリ」）", "aあ"},
      {"ＵＲＬ形式（「a b」）", "a+b"},
      {"ＵＲＬ形式（「ア」）", "%83%41"},
      {"ＵＲＬ形式（「あ」から「ＥＵＣ」で）", "%A4%A2"},
      {"ＵＲＬ形式（「euc」で「あ」から）", "%A4%A2"},
      {"ＵＲＬ形式（「aあ」、「JIS」）", "%1B%28Ba%1B%24B%24%22%1B%28B"},
      {"ＵＲＬ形式（「97,255」、「ﾊﾞｲﾅﾘ」）", "a%FF"},
      {"ＵＲＬ形式（変換（「あ」、「」、「UTF8」））", "%E3%81%82"},
      {"バイナリ配列（「A～①髙」）", "65,129,96,135,64,251,252"},
      {"バイナリ配列（「」）", ""},
      {"バイナリ配列（変換（「😀」、「」、「UTF8」））", "240,159,152,128"},
      {"変換（変換（「😀あ～」、「」、「UTF8」）、「UTF8」、「」）", "😀あ～"},
      {"変換（変換（「漢字～」、「」、「EUC」）、「EUC」、「」）", "漢字～"},
      {"変換（変換（「漢字a」、「」、「JIS」）、「JIS」、「」）", "漢字a"},
      {"バイナリ配列（変換（「あ」、「」、「EUC」））", "164,162"},
      {"バイナリ配列（変換（変換（「あ」、「」、「EUC」）、「EUC」、「UTF8」））", "227,129,130"},
      {"変換（「あ」、「euc」、「utf8」）", "あ"},  // the kinds of "変換" are matched exactly
      {"簡易符号化（簡易符号化（「秘密の文」、12）、12）", "秘密の文"},
      {"簡易符号化（12で簡易符号化（「秘密」を12で）を）", "秘密"},
      {"簡易符号化（「」、12）", ""},
  };
  for (const auto& [expression, expected] : cases) {
    // Each expression gets a fresh harness, so one case's error cannot leak into the next.
    ScriptHarness h;
    EXPECT_EQ(toUtf8(h.eval(expression)), expected) << expression;
    EXPECT_TRUE(h.ui.errors.empty()) << expression;
  }
}

TEST(EncodingFunctions, Base64OfAFile) {
  TempFolder folder;
  writeFile(folder.file("abc.bin"), "abc");
  writeFile(folder.file("ab.bin"), "ab");
  writeFile(folder.file("empty.bin"), "");
  // The file's bytes are encoded: three bytes give four characters, two end with one "=", and an
  // empty file gives an empty text.
  const std::pair<std::string, const char*> cases[] = {
      {"符号化（「" + folder.file("abc.bin") + "」）", "YWJj"},
      {"符号化（「" + folder.file("ab.bin") + "」を）", "YWI="},
      {"符号化（「" + folder.file("empty.bin") + "」）", ""},
      // Paths written the Windows way work too.
      {"符号化（「" + std::string(folder.file("ab.bin")).replace(0, 1, "\\") + "」）", "YWI="},
  };
  for (const auto& [expression, expected] : cases) {
    ScriptHarness h;
    EXPECT_EQ(toUtf8(h.eval(expression)), expected) << expression;
    EXPECT_TRUE(h.ui.errors.empty()) << expression;
  }
}

TEST(EncodingFunctions, Base64OfAMissingFileReportsError201) {
  TempFolder folder;
  ScriptHarness h;
  const std::string path = folder.file("none.bin");
  // A missing file gives an empty result, error 201, and a first line that is the path followed by
  // the message.
  EXPECT_EQ(h.eval("符号化（「" + path + "」）"), u"");
  ASSERT_EQ(h.errorNumbers(), std::vector<int>{201});
  EXPECT_EQ(toUtf8(h.errorFirstLines()[0]), path + "が見つかりません。");
}

TEST(EncodingFunctions, Base64OfAnUnreadableFileReportsError210) {
  // A file with no permissions is still readable by root, so the test would not reach error 210.
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not stop root";
  TempFolder folder;
  const std::string path = folder.file("locked.bin");
  writeFile(path, "abc");
  ::chmod(path.c_str(), 0);
  ScriptHarness h;
  EXPECT_EQ(h.eval("符号化（「" + path + "」）"), u"");
  EXPECT_EQ(h.errorNumbers(), std::vector<int>{210});
}

TEST(EncodingFunctions, ScrambleKeyTooLargeIsAnOverflow) {
  ScriptHarness h;
  // An eleven-digit key is reported as error 90.
  h.eval("簡易符号化（「abc」、99999999999）");
  EXPECT_EQ(h.errorNumbers(), std::vector<int>{90});
}

// ---- the command "復元" ----

TEST(DecodeToFile, WritesAndReplacesTheFile) {
  TempFolder folder;
  const std::string path = folder.file("out.bin");
  ScriptHarness h;
  // The first write creates the file.
  h.run("「YWJj」を「" + path + "」へ復元");
  EXPECT_EQ(readFile(path), "abc");
  // The old content is longer than the new, so any of its tail left behind would show in the
  // comparison. Its permissions are set to be checked after the replacement.
  writeFile(path, "a much longer old content");
  ::chmod(path.c_str(), 0640);
  // The second write takes its text from a variable, uses "に" instead of "へ", and writes the path
  // with a leading backslash.
  h.run("A は　「//4A」\nAを「" + std::string(path).replace(0, 1, "\\") + "」に復元");
  EXPECT_EQ(readFile(path), "\xFF\xFE\x00"s);
  struct stat st {};
  ::stat(path.c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0640u);    // the old file's permissions are kept
  EXPECT_EQ(entriesIn(folder.path), 1u);  // nothing left beside it
  EXPECT_TRUE(h.ui.errors.empty());
}

// Writing through a symbolic link changes the file it names, and the link stays a link.
TEST(DecodeToFile, WriteThroughALinkReplacesTheFileItNames) {
  TempFolder folder;
  const std::string file = folder.file("real.bin");
  const std::string link = folder.file("link.bin");
  writeFile(file, "old");
  ASSERT_EQ(::symlink(file.c_str(), link.c_str()), 0);
  ScriptHarness h;
  h.run("「YWJj」を「" + link + "」へ復元");
  EXPECT_EQ(readFile(file), "abc");
  EXPECT_TRUE(std::filesystem::is_symlink(link));
}

TEST(DecodeToFile, FailedWriteKeepsTheOldFileAndReportsError203) {
  TempFolder folder;
  const std::string path = folder.file("keep.bin");
  writeFile(path, "old");
  // A file-size limit makes the write fail part way, for root as for anyone.
  struct rlimit saved {};
  ::getrlimit(RLIMIT_FSIZE, &saved);
  struct rlimit small = saved;
  small.rlim_cur = 10;
  // Going past RLIMIT_FSIZE raises SIGXFSZ, whose default action ends the process. Ignoring it
  // turns that into a failed write that the command must report.
  auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  ScriptHarness h;
  // Fifty decoded bytes exceed the 10-byte limit, so the write fails part way.
  h.run("「" + toUtf8(EncodeBase64(std::string(50, 'x'))) + "」を「" + path + "」へ復元");
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, oldHandler);
  // Neither the old file nor a partial file beside it is changed or left behind.
  EXPECT_EQ(readFile(path), "old");
  EXPECT_EQ(entriesIn(folder.path), 1u);
  ASSERT_EQ(h.errorNumbers(), std::vector<int>{203});
  EXPECT_EQ(toUtf8(h.errorFirstLines()[0]), "ファイルへ保存できません。");
}

TEST(DecodeToFile, AsksTheFileWriteRestriction) {
  TempFolder folder;
  const std::string path = folder.file("r.bin");
  const std::string statement = "「" + toUtf8(EncodeBase64("new")) + "」を「" + path + "」へ復元";
  ScriptHarness h;
  // With only the file-write category restricted, the command is refused with error 99 and nothing
  // is written.
  h.engine->restrictedCategories = 1u << kFileWrites;
  h.run(statement);
  EXPECT_EQ(h.errorNumbers(), std::vector<int>{99});
  EXPECT_EQ(entriesIn(folder.path), 0u);
  // Asked instead of refused: No writes nothing, Yes writes.
  h.engine->restrictedCategories = (1u << kFileWrites) | (1u << kConfirmation);
  // The answers are used in order: the first run answers No, and the second answers Yes.
  h.ui.boxAnswers = {kNo, kYes};
  h.run(statement);
  EXPECT_EQ(entriesIn(folder.path), 0u);
  h.run(statement);
  EXPECT_EQ(readFile(path), "new");
}

TEST(DecodeToFile, MissingFolderOrFolderInTheWayReportsError203) {
  TempFolder folder;
  std::filesystem::create_directory(folder.path / "dir");
  // Both a folder that does not exist and a path that is itself a folder give error 203, and the
  // folder is left in place.
  for (const std::string& path : {folder.file("no/such/folder.bin"), folder.file("dir")}) {
    ScriptHarness h;
    h.run("「YWJj」を「" + path + "」へ復元");
    EXPECT_EQ(h.errorNumbers(), std::vector<int>{203}) << path;
  }
  EXPECT_TRUE(std::filesystem::is_directory(folder.path / "dir"));
  EXPECT_EQ(entriesIn(folder.path), 1u);
}

TEST(DecodeToFile, ReadOnlyFolderKeepsTheOldFile) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not stop root";
  TempFolder folder;
  const std::string path = folder.file("keep.bin");
  writeFile(path, "old");
  ::chmod(folder.path.c_str(), 0555);
  ScriptHarness h;
  h.run("「YWJj」を「" + path + "」へ復元");
  EXPECT_EQ(readFile(path), "old");
  EXPECT_EQ(h.errorNumbers(), std::vector<int>{203});
}

TEST(DecodeToFile, MissingArgumentsReportError35) {
  // One statement lacks the destination and the other lacks the source; both are error 35.
  for (const char* statement : {"「YWJj」を復元", "「x.bin」へ復元"}) {
    ScriptHarness h;
    h.run(statement);
    EXPECT_EQ(h.errorNumbers(), std::vector<int>{35}) << statement;
  }
}

}  // namespace
}  // namespace orv
