// Script paths: both separators, drive letters mapped to the drive root, XDG folders.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <utility>
#include <vector>

#include "util/paths.h"

namespace orv {
namespace {

TEST(PathParts, NameFolderAndExtension) {
  struct Case {
    const char16_t* path;
    const char16_t* name;
    const char16_t* folder;
    const char16_t* extension;
  };
  const Case cases[] = {
      {u"C:\\a\\b.txt", u"b.txt", u"C:\\a\\", u"txt"},
      {u"/home/u/B.TXT", u"B.TXT", u"/home/u/", u"txt"},
      {u"C:\\a/b\\c.Tar.GZ", u"c.Tar.GZ", u"C:\\a/b\\", u"gz"},
      {u"dir.d\\file", u"file", u"dir.d\\", u""},  // a dot in the folder is no extension
      {u"noext", u"noext", u"", u""},
      {u"C:\\a\\", u"", u"C:\\a\\", u""},
      {u"", u"", u"", u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(toUtf8(c.path));
    EXPECT_EQ(FileNamePart(c.path), c.name);
    EXPECT_EQ(FolderPart(c.path), c.folder);
    EXPECT_EQ(Extension(c.path), c.extension);
  }
}

TEST(WithTrailingSeparator, AppendsSlashOnlyWhenMissing) {
  EXPECT_EQ(WithTrailingSeparator(u"C:\\w"), u"C:\\w/");
  EXPECT_EQ(WithTrailingSeparator(u"C:\\w\\"), u"C:\\w\\");
  EXPECT_EQ(WithTrailingSeparator(u"/tmp/"), u"/tmp/");
}

TEST(ResolvePath, JoinsRelativePathsAndKeepsAbsoluteOnes) {
  struct Case {
    const char16_t* path;
    const char16_t* base;
    const char16_t* expected;
  };
  const Case cases[] = {
      {u"a.txt", u"C:\\w", u"C:/w/a.txt"},
      {u"sub\\a.txt", u"C:\\w", u"C:/w/sub/a.txt"},
      {u"a.txt", u"C:\\w\\", u"C:/w/a.txt"},
      {u"x/y.txt", u"/home/u", u"/home/u/x/y.txt"},
      {u"D:\\x\\a.txt", u"C:\\w", u"D:\\x\\a.txt"},
      {u"d:a.txt", u"C:\\w", u"d:a.txt"},
      {u"/etc/a.txt", u"C:\\w", u"/etc/a.txt"},
      {u"\\x\\a.txt", u"C:\\w", u"\\x\\a.txt"},
      {u"a.txt", u"", u"a.txt"},  // no base: stays relative
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(toUtf8(c.path) + " in " + toUtf8(c.base));
    EXPECT_EQ(ResolvePath(c.path, c.base), c.expected);
  }
}

TEST(RelativePath, BacksCommonPartUpToAFolder) {
  struct Case {
    const char16_t* from;
    const char16_t* to;
    const char16_t* expected;
  };
  const Case cases[] = {
      {u"C:\\a\\b\\c.orv", u"C:\\a\\d.txt", u"../d.txt"},
      // A common prefix that ends inside a folder name must not cut that name.
      {u"C:\\ab\\x", u"C:\\abc\\y", u"../abc/y"},
      {u"C:\\a\\x.orv", u"C:\\a\\y.txt", u"y.txt"},
      {u"C:\\a\\x.orv", u"C:\\a\\sub\\y.txt", u"sub/y.txt"},
      {u"C:\\a\\b\\c\\x.orv", u"C:\\a\\y.txt", u"../../y.txt"},
      {u"C:/a/b/c.orv", u"C:\\a\\d.txt", u"../d.txt"},  // "\" and "/" compare equal
      {u"/home/u/p/s.orv", u"/home/u/q/r.txt", u"../q/r.txt"},
      {u"C:\\a\\x", u"D:\\b\\y", u"D:/b/y"},  // other drive: no relative form
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(toUtf8(c.from) + " -> " + toUtf8(c.to));
    EXPECT_EQ(RelativePath(c.from, c.to), c.expected);
  }
}

TEST(SystemPaths, DriveLettersMapToTheDriveRoot) {
  const std::string saved = driveRoot();
  struct Case {
    const char* root;
    const char16_t* path;
    const char* expected;
  };
  const Case cases[] = {
      {"/", u"C:\\a\\b.txt", "/a/b.txt"},
      {"/", u"c:/a", "/a"},
      {"/", u"C:", "/"},
      {"/", u"C:x", "/x"},
      {"/", u"a\\b", "a/b"},
      {"/", u"C:\\データ\\a.txt", "/データ/a.txt"},
      {"/mnt/c", u"C:\\a", "/mnt/c/a"},
      {"/mnt/c", u"z:x", "/mnt/c/x"},
      {"/mnt/c/", u"C:\\a", "/mnt/c/a"},
      {"/mnt/c/", u"/abs/a", "/abs/a"},  // no drive letter: root not used
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.root) + " " + toUtf8(c.path));
    setDriveRoot(c.root);
    EXPECT_EQ(driveRoot(), c.root);
    EXPECT_EQ(toSystemPath(c.path), c.expected);
  }
  setDriveRoot(saved);
  EXPECT_EQ(fromSystemPath("/tmp/データ"), u"/tmp/データ");
}

// Paths that do not exist as written are looked up folder by folder ignoring letter case
// (full-width letters too, but not width), and taken only where one entry matches.
TEST(SystemPaths, LetterCaseIsFoundWhereThePathIsMissing) {
  namespace fs = std::filesystem;
  std::string pattern = (fs::temp_directory_path() / "orv-case-XXXXXX").string();
  const std::string t = ::mkdtemp(pattern.data());
  fs::create_directories(t + "/Data");
  std::ofstream(t + "/Data/Meibo.csv") << "x";
  fs::create_directories(t + "/dup");
  std::ofstream(t + "/dup/a.txt") << "x";
  std::ofstream(t + "/dup/A.TXT") << "x";
  fs::create_directories(t + "/ＦＵＬＬ");
  std::ofstream(t + "/ＦＵＬＬ/ｘ.txt") << "x";
  const std::pair<std::string, std::string> cases[] = {
      {"/Data/Meibo.csv", "/Data/Meibo.csv"},          // as written
      {"/DATA/meibo.CSV", "/Data/Meibo.csv"},          // found
      {"/dup/a.Txt", "/dup/a.Txt"},                    // two matches: as written
      {"/dup/A.TXT", "/dup/A.TXT"},                    // as written wins
      {"/ｆｕｌｌ/Ｘ.TXT", "/ＦＵＬＬ/ｘ.txt"},        // full-width letters fold their case
      {"/Ｄａｔａ/Meibo.csv", "/Ｄａｔａ/Meibo.csv"},  // but not their width
      {"/DATA/New.txt", "/Data/New.txt"},              // a new file in a found folder
      {"/none/Meibo.csv", "/none/Meibo.csv"},          // a missing folder: the rest as written
      {"/DATA/./MEIBO.CSV", "/Data/./Meibo.csv"},
  };
  for (const auto& [path, expected] : cases)
    EXPECT_EQ(FindIgnoringCase(t + path), t + expected) << path;
  // Relative paths are found from the current folder.
  const fs::path previous = fs::current_path();
  fs::current_path(t);
  EXPECT_EQ(FindIgnoringCase("data/MEIBO.CSV"), "Data/Meibo.csv");
  EXPECT_EQ(toSystemPathIgnoringCase(u"DATA\\Meibo.CSV"), "Data/Meibo.csv");
  fs::current_path(previous);
  fs::remove_all(t);
}

// Sets environment variables for one test and puts the old values back.
class EnvGuard {
 public:
  void set(const char* name, const std::string& value) {
    remember(name);
    setenv(name, value.c_str(), 1);
  }
  void unset(const char* name) {
    remember(name);
    unsetenv(name);
  }
  ~EnvGuard() {
    // Newest first, so a variable changed twice gets its first value back.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      const auto& [name, value] = *it;
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
  }

 private:
  void remember(const char* name) {
    const char* v = getenv(name);
    saved_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

class SpecialFolders : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("orv_paths_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
            std::to_string(getpid()));
    std::filesystem::create_directories(dir_ / "config");
    env_.set("HOME", (dir_ / "home").string());
    env_.set("XDG_CONFIG_HOME", (dir_ / "config").string());
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::filesystem::path dir_;
  EnvGuard env_;
};

TEST_F(SpecialFolders, UserDirsFileGivesDesktopAndDocuments) {
  std::ofstream(dir_ / "config" / "user-dirs.dirs") << "# written by xdg-user-dirs-update\n"
                                                    << "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
                                                    << "XDG_DOCUMENTS_DIR=\"/data/docs\"\n";
  const std::string home = (dir_ / "home").string();
  EXPECT_EQ(HomeFolder(), fromUtf8(home + "/"));
  EXPECT_EQ(DesktopFolder(), fromUtf8(home + "/Schreibtisch/"));
  EXPECT_EQ(DocumentsFolder(), u"/data/docs/");
}

TEST_F(SpecialFolders, WithoutUserDirsFileFallsBackToHomeSubfolders) {
  const std::string home = (dir_ / "home").string();
  EXPECT_EQ(DesktopFolder(), fromUtf8(home + "/Desktop/"));
  EXPECT_EQ(DocumentsFolder(), fromUtf8(home + "/Documents/"));
}

TEST_F(SpecialFolders, TempFolderFromTmpdir) {
  env_.set("TMPDIR", "/var/tmp");
  EXPECT_EQ(TempFolder(), u"/var/tmp/");
  env_.unset("TMPDIR");
  EXPECT_EQ(TempFolder(), u"/tmp/");
}

}  // namespace
}  // namespace orv
