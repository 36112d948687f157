#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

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

// The new content is private while it is written (a private file's next content is
// never readable by others), and takes the file's mode, or a new file's usual mode, only
// when it replaces the file.
TEST(TextFiles, ReplacementsArePrivateUntilTheyReplace) {
  namespace fs = std::filesystem;
  std::string pattern = (fs::temp_directory_path() / "orv-replace-XXXXXX").string();
  const std::string t = ::mkdtemp(pattern.data());
  std::ofstream(t + "/old.txt") << "old";
  ::chmod((t + "/old.txt").c_str(), 0640);
  const mode_t mask = ::umask(022);
  for (const char* name : {"old.txt", "new.txt"}) {
    ReplacingFile file(t + "/" + name);
    ASSERT_GE(file.fd(), 0) << name;
    struct stat st {};
    ASSERT_EQ(::fstat(file.fd(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u) << name;
    ASSERT_EQ(::write(file.fd(), "new", 3), 3);
    EXPECT_TRUE(file.commit()) << name;
  }
  ::umask(mask);
  struct stat st {};
  ASSERT_EQ(::stat((t + "/old.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  ASSERT_EQ(::stat((t + "/new.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  size_t entries = 0;
  for ([[maybe_unused]] auto& e : fs::directory_iterator(t)) ++entries;
  EXPECT_EQ(entries, 2u);
  fs::remove_all(t);
}

}  // namespace
}  // namespace orv
