// Files, folders and drives: reading and writing in every kind, appends that keep a
// file's encoding, failed saves that keep the old file, restrictions, listings (a link
// loop included), the file commands with the trash, attributes, associations, opening
// documents, shortcuts, drives and special folders. Every test runs in a private home.
#include "library/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>

#include "core/engine.h"
#include "core/restrictions.h"
#include "library/files_internal.h"
#include "support/script_harness.h"
#include "support/settings_sandbox.h"
#include "util/drives.h"
#include "util/paths.h"
#include "util/settings_store.h"
#include "util/text_files.h"
#include "util/trash.h"

namespace orv {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

void writeFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Keeps an environment variable and puts it back afterwards.
class SavedVariable {
 public:
  explicit SavedVariable(const char* name) : name_(name) {
    if (const char* v = ::getenv(name)) value_ = v;
  }
  ~SavedVariable() {
    if (value_)
      ::setenv(name_, value_->c_str(), 1);
    else
      ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> value_;
};

// A private home (HOME, XDG_CONFIG_HOME and XDG_DATA_HOME in a temporary folder) with a
// working folder inside it, which is the current folder while the test runs.
class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("XDG_DATA_HOME", (sandbox.root() / "data").c_str(), 1);
    work = sandbox.root() / "work";
    fs::create_directories(work);
    savedCwd = fs::current_path();
    fs::current_path(work);
  }
  void TearDown() override {
    fs::current_path(savedCwd);
    // Folders a test made read-only must not stop the sandbox from going away.
    for (auto& e : fs::recursive_directory_iterator(sandbox.root(),
                                                    fs::directory_options::skip_permission_denied))
      if (e.is_directory() && !e.is_symlink())
        fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add);
  }

  std::vector<int> errors() const { return h.errorNumbers(); }

  SavedVariable savedData{"XDG_DATA_HOME"};
  SavedVariable savedPath{"PATH"};
  SettingsSandbox sandbox;
  fs::path work;
  fs::path savedCwd;
  ScriptHarness h;
};

// ---- reading ----

TEST_F(FilesTest, OpenReadsEveryKind) {
  writeFile(work / "sjis.txt", "\x93\xfa\x96\x7b\r\n\x8c\xea");  // 日本 CR LF 語 in CP932
  writeFile(work / "euc.txt", "\xc6\xfc\xcb\xdc\n");
  writeFile(work / "jis.txt", "\x1b$BF|K\\\x1b(B");
  writeFile(work / "utf8.txt", "\xef\xbb\xbf\xe6\x97\xa5\n\xe6\x9c\xac");
  writeFile(work / "lf.txt", "a\nb");
  writeFile(work / "bytes.bin", "\x00\x7f\xff"s);
  writeFile(work / "empty.bin", "");
  writeFile(work / "t.CSV", "a,\"b,c\"\r\n1,2\r\n");
  struct Case {
    const char* expression;
    Text expected;
  };
  const Case cases[] = {
      {"開け（「sjis.txt」）", u"日本\r\n語"},
      {"開け（「lf.txt」）", u"a\r\nb"},
      {"開け（「euc.txt」を「ＥＵＣ」で）", u"日本\r\n"},
      {"開け（「euc.txt」を「euc」で）", u"日本\r\n"},
      {"ＥＵＣで開け（「euc.txt」）", u"日本\r\n"},
      {"ＪＩＳで開け（「jis.txt」）", u"日本"},
      {"開け（「utf8.txt」を「utf8」で）", u"日\r\n本"},
      {"開け（「bytes.bin」を「バイナリ」で）", u"0,127,255"},
      {"開け（「empty.bin」を「バイナリ」で）", u""},
      {"開け（「t.CSV」）", u"a,b{**}c\r\n1,2\r\n"},
      // Any other kind text reads as no kind.
      {"開け（「sjis.txt」を「なにか」で）", u"日本\r\n語"},
  };
  for (const Case& c : cases) EXPECT_EQ(h.eval(c.expression), c.expected) << c.expression;
  EXPECT_TRUE(errors().empty());
}

TEST_F(FilesTest, ReadFailuresAreReported) {
  fs::create_directories(work / "folder");
  EXPECT_EQ(h.eval("開け（「missing.txt」）"), u"");
  EXPECT_EQ(h.eval("開け（0）"), u"");
  EXPECT_EQ(h.eval("開け（「folder」）"), u"");
  EXPECT_EQ(errors(), (std::vector<int>{201, 204, 210}));
}

// ---- saving ----

TEST_F(FilesTest, SaveWritesEachKind) {
  struct Case {
    const char* statement;
    const char* file;
    std::string bytes;
  };
  const Case cases[] = {
      {"「abc」を「a.txt」へ保存", "a.txt", "abc"},
      {"「a」＆改行＆「b」を「lines.txt」へ保存", "lines.txt", "a\nb"},  // new files: UTF-8, LF
      {"「日本」を「e.txt」へ「euc」で保存", "e.txt", "\xc6\xfc\xcb\xdc"},
      {"「日本」を「j.txt」へ「ＪＩＳ」で保存", "j.txt", "\x1b$BF|K\\\x1b(B"},
      {"「日本」を「u.txt」へ「UTF8」で保存", "u.txt", "\xe6\x97\xa5\xe6\x9c\xac"},
      {"「0,10,255」を「b.bin」へ「バイナリ」で保存", "b.bin", "\x00\x0a\xff"s},
      {"「a,b{**}c」＆改行＆「1,2」を「t.csv」へ保存", "t.csv", "\"a\",\"b,c\"\n1,2"},
  };
  for (const Case& c : cases) {
    h.run(c.statement);
    EXPECT_EQ(readFile(work / c.file), c.bytes) << c.statement;
  }
  EXPECT_TRUE(errors().empty());
}

TEST_F(FilesTest, SaveInTheWindowsStyleWritesCp932AndCrLf) {
  SetNewTextFileStyle(TextFileStyle::Cp932CrLf);
  h.run("「日本」＆改行＆「語」を「w.txt」へ保存");
  SetNewTextFileStyle(TextFileStyle::Utf8Lf);
  EXPECT_EQ(readFile(work / "w.txt"), "\x93\xfa\x96\x7b\r\n\x8c\xea");
}

TEST_F(FilesTest, SavesThatCannotBeDoneKeepTheOldFile) {
  writeFile(work / "keep.txt", "old");
  fs::create_directories(work / "folder");
  writeFile(work / "folder" / "inside.txt", "x");
  writeFile(work / "plain", "file");
  h.run("「new」を「keep.txt」へ「ＥＵＣＸ」で保存");    // a mistyped kind
  h.run("「1,2,x」を「keep.txt」へ「バイナリ」で保存");  // not a byte array
  h.run("「1,256」を「keep.txt」へ「バイナリ」で保存");  // beyond a byte
  h.run("「new」を「folder」へ保存");                    // a folder in the way
  h.run("「new」を「plain/sub.txt」へ保存");             // a file where a folder should be
  h.run("「new」を「nowhere/sub.txt」へ保存");           // a missing folder
  EXPECT_EQ(errors(), (std::vector<int>{203, 90, 90, 202, 202, 202}));
  EXPECT_EQ(readFile(work / "keep.txt"), "old");
  EXPECT_TRUE(fs::is_directory(work / "folder"));
  EXPECT_EQ(readFile(work / "folder" / "inside.txt"), "x");
  EXPECT_EQ(readFile(work / "plain"), "file");
  // Nothing of the failed writes is left behind.
  size_t entries = 0;
  for ([[maybe_unused]] auto& e : fs::directory_iterator(work)) ++entries;
  EXPECT_EQ(entries, 3u);
}

TEST_F(FilesTest, SaveIntoAReadOnlyFolderKeepsTheOldFile) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not stop root";
  fs::create_directories(work / "ro");
  writeFile(work / "ro" / "f.txt", "old");
  fs::permissions(work / "ro", fs::perms::owner_read | fs::perms::owner_exec);
  h.run("「new」を「ro/f.txt」へ保存");
  EXPECT_EQ(errors(), std::vector<int>{202});
  EXPECT_EQ(readFile(work / "ro" / "f.txt"), "old");
}

// A read-only file (no write bit for its owner, as ファイル属性変更 makes it) is never
// replaced or appended to, not even by a user the system would let write it.
TEST_F(FilesTest, ReadOnlyFilesStayAsTheyWere) {
  writeFile(work / "mode.txt", "old");
  fs::permissions(work / "mode.txt",
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  writeFile(work / "attr.txt", "old");
  h.run("「attr.txt」を読み取り専用ファイルへファイル属性変更");
  ASSERT_TRUE(errors().empty());
  const char* statements[] = {
      "「new」を「%s」へ保存",
      "「1,2」を「%s」へ「バイナリ」で保存",
      "「new」を「%s」へ追加保存",
      "「new」を「%s」の1行目へ追加保存",
  };
  for (const char* file : {"mode.txt", "attr.txt"}) {
    for (const char* statement : statements) {
      char line[200];
      std::snprintf(line, sizeof line, statement, file);
      h.run(line);
      EXPECT_EQ(readFile(work / file), "old") << line;
      EXPECT_EQ(fs::status(work / file).permissions() & fs::perms::all,
                fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read)
          << line;
    }
  }
  EXPECT_EQ(errors(), std::vector<int>(8, 202));
}

// Replacing a file keeps its mode; a file with other names (hard links) is rewritten in
// place, so every name sees the new content; no temporary file is left behind.
TEST_F(FilesTest, SavesKeepModeAndHardLinks) {
  writeFile(work / "private.txt", "old");
  fs::permissions(work / "private.txt", fs::perms::owner_read | fs::perms::owner_write);
  writeFile(work / "linked.txt", "old");
  fs::create_hard_link(work / "linked.txt", work / "other-name.txt");
  struct stat before {};
  ASSERT_EQ(::stat((work / "linked.txt").c_str(), &before), 0);
  h.run(
      "「new」を「private.txt」へ保存\n"
      "「new」を「linked.txt」へ保存\n"
      "「more」を「linked.txt」の1行目へ追加保存\n"
      "「end」を「linked.txt」へ「改行しない」で追加保存");
  EXPECT_TRUE(errors().empty());
  EXPECT_EQ(readFile(work / "private.txt"), "new");
  EXPECT_EQ(fs::status(work / "private.txt").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(readFile(work / "linked.txt"), "new\nmoreend");
  EXPECT_EQ(readFile(work / "other-name.txt"), "new\nmoreend");
  struct stat after {};
  ASSERT_EQ(::stat((work / "linked.txt").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_nlink, 2u);
  size_t entries = 0;
  for ([[maybe_unused]] auto& e : fs::directory_iterator(work)) ++entries;
  EXPECT_EQ(entries, 3u);
}

// A save killed midway leaves its temporary file; the next write into that folder takes
// away such leftovers of processes that are gone, and nothing else.
TEST_F(FilesTest, LeftoversOfDeadSavesAreRemoved) {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ASSERT_GT(child, 0);
  ASSERT_EQ(::waitpid(child, nullptr, 0), child);
  const std::string dead = ".orvanta-" + std::to_string(child) + "-0.tmp";
  const std::string alive = ".orvanta-" + std::to_string(::getpid()) + "-999999.tmp";
  writeFile(work / dead, "half a save");
  writeFile(work / alive, "a save going on");
  writeFile(work / ".orvanta-notes.tmp", "the user's own");
  h.run("「x」を「a.txt」へ保存");
  EXPECT_FALSE(fs::exists(work / dead));
  EXPECT_TRUE(fs::exists(work / alive));
  EXPECT_TRUE(fs::exists(work / ".orvanta-notes.tmp"));
  EXPECT_EQ(readFile(work / "a.txt"), "x");
}

// A symbolic link as the target of a write is written through, whether its file exists
// or not: the link stays a link, and the file it names gets the content (made when
// missing). Every command that writes a file follows the same rule.
TEST_F(FilesTest, LinksAreWrittenThroughLiveOrDangling) {
  struct Case {
    const char* statement;  // writes into 「link.txt」
    std::string expected;
  };
  const Case cases[] = {
      {"「new」を「link.txt」へ保存", "new"},
      {"「new」を「link.txt」へ追加保存", "new\n"},
      {"「new」を「link.txt」の1行目へ追加保存", "new"},
      {"「source.txt」を「link.txt」へすぐコピー", "source"},
  };
  writeFile(work / "source.txt", "source");
  fs::create_directories(work / "real");
  for (const Case& c : cases) {
    for (bool dangling : {true, false}) {
      fs::remove(work / "link.txt");
      fs::remove(work / "real" / "file.txt");
      if (!dangling) writeFile(work / "real" / "file.txt", "");
      fs::create_symlink("real/file.txt", work / "link.txt");
      h.run(c.statement);
      EXPECT_TRUE(errors().empty()) << c.statement << dangling;
      EXPECT_TRUE(fs::is_symlink(fs::symlink_status(work / "link.txt"))) << c.statement << dangling;
      EXPECT_EQ(readFile(work / "real" / "file.txt"), c.expected) << c.statement << dangling;
      h.ui.errors.clear();
    }
  }
  // A link whose folder does not exist makes nothing and says so.
  fs::create_symlink("nowhere/file.txt", work / "lost.txt");
  h.run("「x」を「lost.txt」へ保存");
  EXPECT_EQ(errors(), std::vector<int>{202});
  EXPECT_FALSE(fs::exists(work / "nowhere"));
}

// A save killed while it rewrites a file with several names in place leaves the file
// torn; the next write into that folder, from any process, puts the old content back
// exactly before it does anything else, and removes the kept copy.
TEST_F(FilesTest, ARewriteKilledMidwayIsMendedByTheNextWrite) {
  const std::string old(32 << 20, 'o');
  const std::string fresh(32 << 20, 'n');
  bool caughtTorn = false;
  for (int attempt = 0; attempt < 8 && !caughtTorn; ++attempt) {
    writeFile(work / "big.txt", old);
    fs::remove(work / "other-name.txt");
    fs::create_hard_link(work / "big.txt", work / "other-name.txt");
    const pid_t child = ::fork();
    if (child == 0) {
      WriteFileReplacing((work / "big.txt").string(), fresh);
      ::_exit(0);
    }
    ASSERT_GT(child, 0);
    // Waits until the rewrite has begun to change the file, then kills the writer.
    const int fd = ::open((work / "big.txt").c_str(), O_RDONLY);
    char first = 'o';
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (first == 'o' && std::chrono::steady_clock::now() < giveUp)
      if (::pread(fd, &first, 1, 0) != 1) first = 'o';
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(fd);
    const std::string after = readFile(work / "big.txt");
    caughtTorn = after != old && after != fresh;
  }
  ASSERT_TRUE(caughtTorn) << "the rewrite was never caught midway";
  bool keptCopyLeft = false;
  for (auto& e : fs::directory_iterator(work)) keptCopyLeft |= e.path().extension() == ".old";
  EXPECT_TRUE(keptCopyLeft);

  h.run("「x」を「a.txt」へ保存");
  EXPECT_TRUE(readFile(work / "big.txt") == old);
  EXPECT_TRUE(readFile(work / "other-name.txt") == old);
  std::set<std::string> names;
  for (auto& e : fs::directory_iterator(work)) names.insert(e.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{"a.txt", "big.txt", "other-name.txt"}));
}

// "追加保存" that cannot write its whole line (a full file system, or a file size limit)
// reports 203 and leaves the file exactly as it was: no half line, no half character.
TEST_F(FilesTest, AFailedAppendLeavesTheFileAsItWas) {
  const std::string before = "\xe6\x97\xa5\xe6\x9c\xac\n";  // 日本, UTF-8
  std::string line;
  for (int i = 0; i < 200000; ++i) line += "語";
  struct Way {
    const char* name;
    fs::path folder;
    rlim_t sizeLimit;  // RLIM_INFINITY: a small file system instead
  };
  std::vector<Way> ways = {{"file size limit", work, 4096}};
  fs::create_directories(work / "small");
  if (::geteuid() == 0 && std::system(("mount -t tmpfs -o size=256k tmpfs " +
                                       (work / "small").string() + " 2>/dev/null")
                                          .c_str()) == 0)
    ways.push_back({"full tmpfs", work / "small", RLIM_INFINITY});
  for (const Way& way : ways) {
    const fs::path log = way.folder / "log.txt";
    writeFile(log, before);
    const pid_t child = ::fork();
    if (child == 0) {
      ::signal(SIGXFSZ, SIG_IGN);
      if (way.sizeLimit != RLIM_INFINITY) {
        const rlimit limit{way.sizeLimit, way.sizeLimit};
        ::setrlimit(RLIMIT_FSIZE, &limit);
      }
      h.run("「" + line + "」を「" + log.string() + "」へ追加保存");
      ::_exit(h.errorNumbers() == std::vector<int>{203} ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << way.name;
    EXPECT_EQ(readFile(log), before) << way.name;
    if (way.sizeLimit == RLIM_INFINITY) std::system(("umount " + way.folder.string()).c_str());
  }
}

// Inserts at a line from many processes at once, into a file that does not exist yet:
// every line arrives. (Appends from several processes have a test of their own.)
TEST_F(FilesTest, ConcurrentInsertsKeepEveryLine) {
  constexpr int kWriters = 8;
  constexpr int kEach = 20;
  int start[2];
  ASSERT_EQ(::pipe(start), 0);
  std::vector<pid_t> children;
  for (int w = 0; w < kWriters; ++w) {
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(start[1]);
      char go;
      if (::read(start[0], &go, 1) != 1) ::_exit(2);
      for (int i = 0; i < kEach; ++i) {
        const std::string tag = std::to_string(w) + "-" + std::to_string(i);
        h.run("「i" + tag + "」を「log.txt」の1行目へ追加保存");
      }
      ::_exit(h.errorNumbers().empty() ? 0 : 1);
    }
    children.push_back(child);
  }
  ::close(start[0]);
  const std::string go(kWriters, 'g');
  ASSERT_EQ(::write(start[1], go.data(), go.size()), static_cast<ssize_t>(go.size()));
  ::close(start[1]);
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::set<std::string> lines;
  std::istringstream in(readFile(work / "log.txt"));
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.insert(line);
  EXPECT_EQ(lines.size(), static_cast<size_t>(kWriters * kEach));
}

TEST_F(FilesTest, RestrictionsGovernSave) {
  // Category 1 refused: error 99, nothing written.
  h.engine->restrictedCategories = 1u << kFileWrites;
  h.run("「a」を「r.txt」へ保存");
  EXPECT_EQ(errors(), std::vector<int>{99});
  EXPECT_FALSE(fs::exists(work / "r.txt"));

  // Categories 1 and 3: the user is asked; Yes writes, No does not.
  h.engine->restrictedCategories = (1u << kFileWrites) | (1u << kConfirmation);
  h.ui.boxAnswers = {kYes, kNo};
  h.run("「yes」を「y.txt」へ保存");
  h.run("「no」を「n.txt」へ保存");
  EXPECT_EQ(readFile(work / "y.txt"), "yes");
  EXPECT_FALSE(fs::exists(work / "n.txt"));
  EXPECT_EQ(h.ui.messages.size(), 2u);
  EXPECT_EQ(h.ui.messages[0].buttons, MsgButtons::YesNo);

  // The switch: a silent no-op, not even a question.
  h.engine->restrictedCategories = 0;
  h.engine->restrictedSwitch = true;
  h.run("「s」を「s.txt」へ保存");
  EXPECT_FALSE(fs::exists(work / "s.txt"));
  EXPECT_EQ(errors(), std::vector<int>{99});
  EXPECT_EQ(h.ui.messages.size(), 2u);
}

TEST_F(FilesTest, FileOperationsAskTheRestrictionToo) {
  writeFile(work / "a.txt", "a");
  fs::create_directories(work / "empty");
  h.engine->restrictedCategories = 1u << kFileWrites;
  h.run(
      "「b」を「a.txt」へ追加保存\n"
      "「a.txt」を「b.txt」へコピー\n"
      "「a.txt」を「c.txt」へ移動\n"
      "「a.txt」を「d.txt」へ変更\n"
      "「a.txt」をすぐ削除\n"
      "フォルダ　「empty」を削除\n"
      "「a.txt」を読み取り専用ファイルへファイル属性変更\n"
      "「a.txt」を開く");
  EXPECT_EQ(errors(), std::vector<int>(8, 99));
  EXPECT_EQ(readFile(work / "a.txt"), "a");
  EXPECT_TRUE(fs::exists(work / "empty"));
  EXPECT_FALSE(fs::exists(work / "b.txt") || fs::exists(work / "c.txt") ||
               fs::exists(work / "d.txt"));
  EXPECT_EQ(fs::status(work / "a.txt").permissions() & fs::perms::owner_write,
            fs::perms::owner_write);
}

// ---- appending ----

TEST_F(FilesTest, AppendToLines) {
  struct Case {
    std::string before;
    const char* target;
    const char* kind;
    std::string after;
  };
  const Case cases[] = {
      {"a\r\nb\r\nc", "の2行目", "", "a\r\nb\r\nX\r\nc"},
      {"a\r\nb\r\nc", "の9行目", "", "a\r\nb\r\nc\r\nX"},
      {"a\r\nb\r\nc\r\n", "の9行目", "", "a\r\nb\r\nc\r\n\r\nX"},
      {"a\r\nb\r\nc", "の2行目", "「改行しない」で", "a\r\nbX\r\nc"},
      {"", "の3行目", "", "X"},
      {"a\nb\nc", "の1行目", "", "a\nX\nb\nc"},  // LF files keep LF
      {"\xEF\xBB\xBF"
       "a\r\nb",
       "の1行目", "",
       "\xEF\xBB\xBF"
       "a\r\nX\r\nb"},
  };
  for (const Case& c : cases) {
    writeFile(work / "l.txt", c.before);
    h.run("「X」を「l.txt」"s + c.target + "へ" + c.kind + "追加保存");
    EXPECT_EQ(readFile(work / "l.txt"), c.after) << c.target << c.kind;
  }
  h.run("「X」を「l.txt」の0行目へ追加保存");
  EXPECT_EQ(errors(), std::vector<int>{9});
}

TEST_F(FilesTest, AppendAtTheEnd) {
  SetNewTextFileStyle(TextFileStyle::Cp932CrLf);
  h.run("「abc」を「new.txt」へ追加保存");
  h.run("「abc」を「bare.txt」へ「改行しない」で追加保存");
  SetNewTextFileStyle(TextFileStyle::Utf8Lf);
  EXPECT_EQ(readFile(work / "new.txt"), "abc\r\n");
  EXPECT_EQ(readFile(work / "bare.txt"), "abc");

  // A CP932 file with CR LF stays CP932 with CR LF.
  writeFile(work / "sjis.txt", "\x93\xfa\x96\x7b\r\n");
  h.run("「語」＆改行＆「語」を「sjis.txt」へ追加保存");
  EXPECT_EQ(readFile(work / "sjis.txt"), "\x93\xfa\x96\x7b\r\n\x8c\xea\r\n\x8c\xea\r\n");
  // A UTF-8 file with LF stays UTF-8 with LF.
  writeFile(work / "utf8.txt", "\xe6\x97\xa5\n");
  h.run("「語」を「utf8.txt」へ追加保存");
  EXPECT_EQ(readFile(work / "utf8.txt"), "\xe6\x97\xa5\n\xe8\xaa\x9e\n");
  // An explicit kind keeps an EUC-JP file in EUC-JP, with its LF line ends.
  writeFile(work / "euc.txt", "\xc6\xfc\n");
  h.run("「本」を「euc.txt」へ「ＥＵＣ」で追加保存");
  h.run("「語」を「euc.txt」の1行目へ「ＥＵＣ」で追加保存");
  EXPECT_EQ(readFile(work / "euc.txt"), "\xc6\xfc\n\xb8\xec\n\xcb\xdc");
  // Bytes go on at the end untouched.
  writeFile(work / "b.bin", "\x01");
  h.run("「13,10」を「b.bin」へ「バイナリ」で追加保存");
  EXPECT_EQ(readFile(work / "b.bin"), "\x01\r\n");
  // A CSV line is appended without its escapes.
  writeFile(work / "t.csv", "");
  h.run("「a{**}b」を「t.csv」へ「改行しない」で追加保存");
  EXPECT_EQ(readFile(work / "t.csv"), "a,b");
  EXPECT_TRUE(errors().empty());
}

// Windows scripts name files without regard to letter case: a path that does not exist
// as written is looked up folder by folder ignoring case, and used when it is the only
// match; a new file keeps the spelling written, in the folder found.
TEST_F(FilesTest, PathsIgnoreLetterCaseWhenNotFoundAsWritten) {
  fs::create_directories(work / "data");
  writeFile(work / "data" / "meibo.csv", "a,b\r\n");
  fs::create_directories(work / "two");
  writeFile(work / "two" / "x.txt", "lower");
  writeFile(work / "two" / "X.TXT", "upper");
  struct Case {
    const char* expression;
    Text expected;
  };
  const Case cases[] = {
      {"開け（「DATA\\Meibo.CSV」）", u"a,b\r\n"},
      {"ファイルサイズ（「Data/MEIBO.csv」）", u"5"},
      {"開け（「two/x.txt」）", u"lower"},  // as written wins
      {"開け（「two/X.TXT」）", u"upper"},
  };
  for (const Case& c : cases) EXPECT_EQ(h.eval(c.expression), c.expected) << c.expression;
  EXPECT_TRUE(errors().empty());
  // Two files that differ only in case: no guess.
  EXPECT_EQ(h.eval("開け（「two/X.txt」）"), u"");
  EXPECT_EQ(errors(), std::vector<int>{201});

  h.run(
      "「c,d」を「DATA\\MEIBO.CSV」へ追加保存\n"
      "「new」を「DATA\\New.txt」へ保存\n"
      "「DATA\\NEW.TXT」を「Data\\Copy.txt」へすぐコピー");
  EXPECT_EQ(errors(), std::vector<int>{201});
  EXPECT_EQ(readFile(work / "data" / "meibo.csv"), "a,b\r\nc,d\r\n");
  EXPECT_EQ(readFile(work / "data" / "New.txt"), "new");
  EXPECT_EQ(readFile(work / "data" / "Copy.txt"), "new");
  EXPECT_FALSE(fs::exists(work / "DATA"));
}

// ---- listings ----

TEST(Wildcards, MatchLikeListingsDo) {
  struct Case {
    const char16_t* name;
    const char16_t* pattern;
    bool matches;
  };
  const Case cases[] = {
      {u"a.txt", u"*.txt", true},      {u"a.txt", u"a*", true},
      {u"b.txt", u"a*", false},        {u"a.txt", u"?.txt", true},
      {u"ab.txt", u"?.txt", false},    {u"f1.txt", u"f#.txt", true},
      {u"fx.txt", u"f#.txt", false},   {u"c.txt", u"[a-c].txt", true},
      {u"d.txt", u"[a-c].txt", false}, {u"d.txt", u"[!a-c].txt", true},
      {u"a.txt.bak", u"*.txt", false}, {u"", u"*", true},
      {u"[x]", u"[[]x]", true},        {u"aaa", u"*a*a*a*", true},
      {u"aa", u"*a*a*a*", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MatchesWildcard(c.name, c.pattern), c.matches)
        << toUtf8(c.name) << " " << toUtf8(c.pattern);
}

TEST_F(FilesTest, ListingsOfOneFolder) {
  for (const char* name : {"a.txt", "b.TXT", "c.log", ".hidden"}) writeFile(work / name, "");
  fs::create_directories(work / "sub");
  fs::create_directories(work / "z,folder");
  EXPECT_EQ(h.eval("ファイル一覧（「」）"), u".hidden,a.txt,b.TXT,c.log");
  // A file is taken once for every pattern it matches.
  EXPECT_EQ(h.eval("ファイル一覧（「*.txt;a*」）"), u"a.txt,a.txt,b.TXT");
  EXPECT_EQ(h.eval("ファイル一覧（「" + work.string() + "/*.log」）"), u"c.log");
  EXPECT_EQ(h.eval("フォルダ一覧（「./」）"), u"sub/,z{**}folder/");
  EXPECT_EQ(h.eval("ファイル検索（「*.log」）"), u"c.log");
  EXPECT_EQ(h.eval("ファイル検索（「*.none」）"), u"");
  EXPECT_EQ(h.eval("フォルダ検索（「./」）"), u"sub");
}

TEST_F(FilesTest, TreeListingsGoDownAndSurviveLinkLoops) {
  fs::create_directories(work / "t" / "x" / "y");
  writeFile(work / "t" / "top.txt", "");
  writeFile(work / "t" / "x" / "mid.txt", "");
  writeFile(work / "t" / "x" / "y" / "deep.txt", "");
  writeFile(work / "t" / "x" / "y" / "deep.log", "");
  fs::create_directory_symlink("../..", work / "t" / "x" / "y" / "loop");
  EXPECT_EQ(h.eval("全ファイル一覧（「t/*.txt」）"), u"top.txt,x/mid.txt,x/y/deep.txt");
  EXPECT_EQ(h.eval("全フォルダ一覧（「t/」）"), u"x/,x/y/,x/y/loop/");
  EXPECT_EQ(h.eval("全フォルダ一覧（「」）"), u"");
  h.engine->restrictedSwitch = true;
  EXPECT_EQ(h.eval("全ファイル一覧（「t/」）"), u"");
  EXPECT_EQ(h.eval("全フォルダ一覧（「t/」）"), u"");
}

TEST_F(FilesTest, PathFunctions) {
  struct Case {
    const char* expression;
    Text expected;
  };
  const Case cases[] = {
      {"拡張子だけ（「A.TXT」）", u"txt"},
      {"拡張子だけ（「README」）", u""},
      {"名前だけ（「C:\\a\\b.txt」）", u"b.txt"},
      {"名前だけ（「b.txt」）", u"b.txt"},
      {"フォルダだけ（「/a/b.txt」）", u"/a/"},
      {"フォルダだけ（「b.txt」）", u"b.txt"},
      {"相対パス（「/a/b/」、「/a/b/」）", u""},
      {"相対パス（「/a/b/」、「/a/c/d.txt」）", u"../c/d.txt"},
  };
  for (const Case& c : cases) EXPECT_EQ(h.eval(c.expression), c.expected) << c.expression;
}

TEST_F(FilesTest, SizesDatesAndPlaces) {
  writeFile(work / "f.txt", "12345");
  EXPECT_EQ(h.eval("ファイルサイズ（「f.txt」）"), u"5");
  {
    SavedVariable savedTz("TZ");
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    const timespec times[2] = {{981173106, 0}, {981173106, 0}};  // 2001-02-03 04:05:06 UTC
    ASSERT_EQ(::utimensat(AT_FDCWD, "f.txt", times, 0), 0);
    EXPECT_EQ(h.eval("ファイル更新日（「f.txt」）"), u"2001/02/03 4:05:06");
  }
  ::tzset();
  EXPECT_EQ(h.eval("ファイルサイズ（「none.txt」）"), u"");
  EXPECT_EQ(errors(), std::vector<int>{201});
  EXPECT_EQ(h.eval("作業フォルダ"), fromUtf8(fs::current_path().string() + "/"));
  h.engine->mainFilePath = u"/some/where/prog.orv";
  EXPECT_EQ(h.eval("今の位置"), u"/some/where/");
  EXPECT_EQ(h.eval("アプリのファイル名"), u"prog.orv");
  h.engine->startupText = u"a.txt \"b c.txt\"  d";
  EXPECT_EQ(h.eval("選択されたファイル"), u"a.txt,b c.txt,d");
  DroppedFiles(*h.engine) = u"/x/1.txt,/x/2.txt";
  EXPECT_EQ(h.eval("ドロップされたファイル"), u"/x/1.txt,/x/2.txt");
}

TEST_F(FilesTest, SpecialFoldersFollowXdg) {
  const std::string root = sandbox.root().string();
  EXPECT_EQ(h.eval("スタートメニューフォルダ"), fromUtf8(root + "/data/applications/"));
  EXPECT_EQ(h.eval("スタートアップフォルダ"), fromUtf8(root + "/config/autostart/"));
  EXPECT_EQ(h.eval("マイドキュメント"), fromUtf8(root + "/Documents/"));
  EXPECT_EQ(h.eval("ウィンドウズフォルダ"), u"");
  EXPECT_EQ(h.eval("プログラムファイルフォルダ"), u"/opt/");
  SettingsStore::User().setValue(
      u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion", u"ProgramFilesDir",
      {kRegString, u"C:\\Program Files"});
  EXPECT_EQ(h.eval("プログラムファイルフォルダ"), u"/Program Files/");
  // The start-up folder is a system operation.
  h.engine->restrictedCategories = 1u << kSystemOperations;
  EXPECT_EQ(h.eval("スタートアップフォルダ"), u"");
  EXPECT_EQ(errors(), std::vector<int>{99});
}

// ---- drives ----

TEST(Drives, MountTableGivesVolumesOnce) {
  const std::string table =
      "overlay / overlay rw 0 0\n"
      "proc /proc proc rw 0 0\n"
      "tmpfs /dev/shm tmpfs rw 0 0\n"
      "/dev/sda1 /tmp ext4 rw 0 0\n"
      "/dev/sda1 /tmp ext4 rw 0 0\n"
      "server:/x /tmp/../tmp nfs4 rw 0 0\n"
      "/dev/sdb1 /no\\040such\\040folder ext4 rw 0 0\n"
      "/dev/sda1 /etc/hostname ext4 rw 0 0\n";
  EXPECT_EQ(DrivesOfMountTable(table), (std::vector<std::string>{"/", "/tmp/", "/tmp/../tmp/"}));
}

TEST(Drives, SpaceOfTheRoot) {
  auto space = DriveSpaceOf("/");
  ASSERT_TRUE(space);
  EXPECT_GT(space->total, 0u);
  EXPECT_LE(space->available, space->total);
  EXPECT_FALSE(DriveSpaceOf("/no/such/folder"));
}

TEST_F(FilesTest, DriveFunctions) {
  const Text list = h.eval("ドライブ一覧");
  EXPECT_TRUE(startsWith(list, u"/"));
  EXPECT_EQ(h.eval("ドライブ検索（0）"), u"/");
  EXPECT_EQ(h.eval("ドライブ検索（999）"), u"");
}

// ---- file commands ----

TEST_F(FilesTest, CopyMoveAndRename) {
  writeFile(work / "a.txt", "A");
  fs::create_directories(work / "dir");
  h.run(
      "「a.txt」を「b.txt」へコピー\n"
      "「a.txt」を「dir」へコピー\n"
      "「b.txt」を「dir/c.txt」へ移動\n"
      "「dir/c.txt」を「d.txt」へ変更\n");
  EXPECT_TRUE(errors().empty());
  EXPECT_EQ(readFile(work / "a.txt"), "A");
  EXPECT_EQ(readFile(work / "dir" / "a.txt"), "A");
  EXPECT_FALSE(fs::exists(work / "b.txt"));
  EXPECT_EQ(readFile(work / "dir" / "d.txt"), "A");  // renamed within its own folder
  // A copy keeps the permissions, and nothing of the way it was made is left over.
  writeFile(work / "run.sh", "#!/bin/sh\n");
  fs::permissions(work / "run.sh", fs::perms(0750));
  h.run("「run.sh」を「run2.sh」へコピー");
  EXPECT_EQ(fs::status(work / "run2.sh").permissions(), fs::perms(0750));
  for (auto& e : fs::directory_iterator(work))
    EXPECT_EQ(e.path().filename().string().rfind(".orvanta", 0), std::string::npos);

  // Renaming never replaces another entry; a missing source is error 201.
  writeFile(work / "e.txt", "E");
  h.run("「a.txt」を「e.txt」へ変更");
  h.run("「none.txt」を「x.txt」へコピー");
  EXPECT_EQ(readFile(work / "e.txt"), "E");
  EXPECT_EQ(errors(), (std::vector<int>{91, 201}));
}

TEST_F(FilesTest, ReplacingAskUnlessSilent) {
  writeFile(work / "a.txt", "new");
  writeFile(work / "b.txt", "old");
  h.ui.boxAnswers = {kNo};
  h.run("「a.txt」を「b.txt」へコピー");
  EXPECT_EQ(readFile(work / "b.txt"), "old");
  h.run("「a.txt」を「b.txt」へすぐコピー");
  EXPECT_EQ(readFile(work / "b.txt"), "new");
  EXPECT_EQ(h.ui.messages.size(), 1u);
}

TEST_F(FilesTest, CopyingAFolderCopiesLinksAsLinks) {
  fs::create_directories(work / "src" / "inner");
  writeFile(work / "src" / "inner" / "f.txt", "F");
  fs::create_directory_symlink("..", work / "src" / "inner" / "up");
  h.run("「src」を「copy」へコピー");
  EXPECT_TRUE(errors().empty());
  EXPECT_EQ(readFile(work / "copy" / "inner" / "f.txt"), "F");
  EXPECT_TRUE(fs::is_symlink(work / "copy" / "inner" / "up"));
  // A folder is not copied into itself.
  h.run("「src」を「src/inner/again」へコピー");
  EXPECT_EQ(errors(), std::vector<int>{91});
  EXPECT_FALSE(fs::exists(work / "src" / "inner" / "again"));
}

TEST_F(FilesTest, DeletingAndTheTrash) {
  writeFile(work / "gone.txt", "G");
  writeFile(work / "kept.txt", "K");
  writeFile(work / "bin.txt", "B");
  fs::create_directories(work / "tree" / "leaf");
  // "すぐに削除" binds "すぐ" as the destination: a hint, and nothing is deleted.
  h.run("「kept.txt」をすぐに削除");
  EXPECT_TRUE(fs::exists(work / "kept.txt"));
  EXPECT_EQ(errors(), std::vector<int>{91});
  EXPECT_NE(h.ui.errors[0].text.find(u"「すぐに削除」を「すぐ削除」へ"), Text::npos);
  // "すぐ削除" deletes for good, folders too.
  h.run("「gone.txt」をすぐ削除\n「tree」をすぐ削除");
  EXPECT_FALSE(fs::exists(work / "gone.txt"));
  EXPECT_FALSE(fs::exists(work / "tree"));
  const fs::path trash = sandbox.root() / "data" / "Trash";
  EXPECT_FALSE(fs::exists(trash / "files" / "gone.txt"));

  // "ごみ箱" and a plain "削除" go to the trash, with a note of where they came from.
  h.run("「bin.txt」をごみ箱へ移動\n「kept.txt」を削除");
  EXPECT_FALSE(fs::exists(work / "bin.txt"));
  EXPECT_FALSE(fs::exists(work / "kept.txt"));
  EXPECT_EQ(readFile(trash / "files" / "kept.txt"), "K");
  const std::string info = readFile(trash / "info" / "bin.txt.trashinfo");
  const std::string pathLine = "Path=" + TrashInfoPath((work / "bin.txt").string()) + "\n";
  ASSERT_NE(info.find(pathLine), std::string::npos) << info;
  EXPECT_EQ(info.rfind("[Trash Info]\n", 0), 0u);
  EXPECT_NE(info.find("DeletionDate="), std::string::npos);
  // The round trip: put back from the note, the file is whole again.
  fs::rename(trash / "files" / "bin.txt", work / "bin.txt");
  EXPECT_EQ(readFile(work / "bin.txt"), "B");
  // A second item of the same name gets a name of its own.
  writeFile(work / "kept.txt", "K2");
  h.run("「kept.txt」を削除");
  EXPECT_EQ(readFile(trash / "files" / "kept.txt.2"), "K2");
  EXPECT_TRUE(fs::exists(trash / "info" / "kept.txt.2.trashinfo"));
  EXPECT_EQ(errors(), std::vector<int>{91});
}

TEST_F(FilesTest, TrashNamesAreEscaped) {
  EXPECT_EQ(TrashInfoPath("/a b/日.txt"), "/a%20b/%E6%97%A5.txt");
}

TEST_F(FilesTest, DeletingWithWildcards) {
  for (const char* name : {"x1.tmp", "x2.tmp", "keep.txt"}) writeFile(work / name, "");
  h.run("「*.tmp」をすぐ削除");
  EXPECT_FALSE(fs::exists(work / "x1.tmp") || fs::exists(work / "x2.tmp"));
  EXPECT_TRUE(fs::exists(work / "keep.txt"));
}

TEST_F(FilesTest, DeletingFolders) {
  fs::create_directories(work / "empty");
  fs::create_directories(work / "full");
  writeFile(work / "full" / "f", "");
  h.run("フォルダ　「empty」を削除\nフォルダ、「full」を削除");
  EXPECT_FALSE(fs::exists(work / "empty"));
  EXPECT_TRUE(fs::exists(work / "full" / "f"));
  EXPECT_EQ(errors(), std::vector<int>{211});
}

// ---- attributes ----

TEST_F(FilesTest, AttributesReadAndSet) {
  writeFile(work / "f.txt", "");
  writeFile(work / ".dot", "");
  fs::create_directories(work / "d");
  struct Case {
    const char* expression;
    Text expected;
  };
  const Case before[] = {
      {"ファイル属性（「f.txt」の読み取り専用ファイルについて）", u"0"},
      {"ファイル属性（「f.txt」のアーカイブについて）", u"-1"},
      {"ファイル属性（「f.txt」の通常ファイルについて）", u"-1"},
      {"ファイル属性（「.dot」の隠しファイルについて）", u"-1"},
      {"ファイル属性（「d」のフォルダについて）", u"-1"},
      {"ファイル属性（「f.txt」のフォルダについて）", u"0"},
  };
  for (const Case& c : before) EXPECT_EQ(h.eval(c.expression), c.expected) << c.expression;

  h.run("「f.txt」を読み取り専用ファイル＋隠しファイル＋システムファイルへファイル属性変更");
  EXPECT_EQ(fs::status(work / "f.txt").permissions() & fs::perms::all &
                (fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write),
            fs::perms::none);
  EXPECT_EQ(h.eval("ファイル属性（「f.txt」の読み取り専用ファイルについて）"), u"-1");
  EXPECT_EQ(h.eval("ファイル属性（「f.txt」の隠しファイルについて）"), u"-1");
  EXPECT_EQ(h.eval("ファイル属性（「f.txt」のシステムファイルについて）"), u"-1");
  EXPECT_EQ(h.eval("ファイル属性（「f.txt」のアーカイブについて）"), u"0");
  // The stored bits follow the file from another working folder.
  fs::current_path(sandbox.root());
  EXPECT_EQ(h.eval("ファイル属性（「work/f.txt」の隠しファイルについて）"), u"-1");
  fs::current_path(work);

  // They go with the file when it is renamed, and away when it is deleted.
  h.run("「f.txt」を「g.txt」へ変更");
  EXPECT_EQ(h.eval("ファイル属性（「g.txt」のシステムファイルについて）"), u"-1");
  h.run("「g.txt」をすぐ削除\n「」を「g.txt」へ保存\n「g.txt」を「f.txt」へ変更");
  EXPECT_EQ(h.eval("ファイル属性（「f.txt」のシステムファイルについて）"), u"0");
  h.run("「f.txt」を読み取り専用ファイル＋隠しファイルへファイル属性変更");

  h.run("「f.txt」を0へファイル属性変更");
  EXPECT_EQ(fs::status(work / "f.txt").permissions() & fs::perms::owner_write,
            fs::perms::owner_write);
  EXPECT_EQ(h.eval("ファイル属性（「f.txt」の隠しファイルについて）"), u"0");
  EXPECT_TRUE(errors().empty());

  EXPECT_EQ(h.eval("ファイル属性（「f.txt」の「大きいファイル」について）"), u"0");
  h.run("「f.txt」を「abc」へファイル属性変更");
  h.run("「none.txt」を隠しファイルへファイル属性変更");
  EXPECT_EQ(errors(), (std::vector<int>{91, 40, 201}));
}

// ---- associations and registry keys ----

TEST_F(FilesTest, AssociationsLiveInTheSettingsStore) {
  SettingsStore& store = SettingsStore::User();
  h.run("「orx」を「/usr/bin/orvalis %1」へ「Orvanta スクリプト」として関連づけ");
  auto value = [&](const char16_t* key) {
    auto v = store.value(key, u"");
    return v ? v->data : Text(u"(none)");
  };
  EXPECT_EQ(value(u"HKEY_CLASSES_ROOT\\.orx"), u"FileORX");
  EXPECT_EQ(value(u"HKEY_CLASSES_ROOT\\FileORX"), u"Orvanta スクリプト");
  EXPECT_EQ(value(u"HKEY_CLASSES_ROOT\\FileORX\\shell\\open\\command"), u"/usr/bin/orvalis %1");
  EXPECT_EQ(value(u"HKEY_CLASSES_ROOT\\FileORX\\DefaultIcon"), u"/usr/bin/orvalis %1");
  // An extension with a class of its own keeps it.
  store.setValue(u"HKEY_CLASSES_ROOT\\.abc", u"", {kRegString, u"AbcDoc"});
  h.run("「abc」を「ed」へ「ABC」として「abc.png」で関連付け");
  EXPECT_EQ(value(u"HKEY_CLASSES_ROOT\\AbcDoc\\DefaultIcon"), u"abc.png");

  h.run("orxの関連付けを削除");
  EXPECT_FALSE(store.keyExists(u"HKEY_CLASSES_ROOT\\FileORX"));
  EXPECT_TRUE(errors().empty());

  // Category 0 refused: nothing is written.
  h.engine->restrictedCategories = 1u << kRegistryWrites;
  h.run("「zzz」を「ed」へ「Z」として関連づけ");
  EXPECT_FALSE(store.keyExists(u"HKEY_CLASSES_ROOT\\.zzz"));
  EXPECT_EQ(errors(), std::vector<int>{99});
}

TEST_F(FilesTest, DeletingRegistryKeys) {
  SettingsStore& store = SettingsStore::User();
  store.createKey(u"HKEY_CURRENT_USER\\Software\\Orv\\A\\B");
  store.createKey(u"HKEY_CURRENT_USER\\Software\\Orv\\C");
  h.run("レジストリの「HKEY_CURRENT_USER\\Software\\Orv\\C」を削除");
  EXPECT_FALSE(store.keyExists(u"HKEY_CURRENT_USER\\Software\\Orv\\C"));
  // A key with sub-keys goes only with "完全".
  h.run("レジストリの「HKEY_CURRENT_USER\\Software\\Orv\\A」を削除");
  EXPECT_TRUE(store.keyExists(u"HKEY_CURRENT_USER\\Software\\Orv\\A\\B"));
  h.run("レジストリの「HKEY_CURRENT_USER\\Software\\Orv」を完全に削除");
  EXPECT_FALSE(store.keyExists(u"HKEY_CURRENT_USER\\Software\\Orv"));
  // A key right under a root is never taken away whole.
  h.run("レジストリの「HKEY_CURRENT_USER\\Software」を完全に削除");
  EXPECT_TRUE(store.keyExists(u"HKEY_CURRENT_USER\\Software"));
  EXPECT_EQ(errors(), (std::vector<int>{30, 91}));
}

TEST_F(FilesTest, DeletingRegistryKeysIsARegistryWrite) {
  SettingsStore& store = SettingsStore::User();
  store.createKey(u"HKEY_CURRENT_USER\\Software\\Orv\\A");
  h.engine->restrictedCategories = 1u << kRegistryWrites;
  h.run("レジストリの「HKEY_CURRENT_USER\\Software\\Orv\\A」を削除");
  EXPECT_TRUE(store.keyExists(u"HKEY_CURRENT_USER\\Software\\Orv\\A"));
  EXPECT_EQ(errors(), std::vector<int>{99});
}

TEST_F(FilesTest, DeletingSettingsFileEntries) {
  h.run("設定ファイルの「S」の「A」を削除");
  EXPECT_EQ(errors(), std::vector<int>{39});  // no settings file named yet
  writeFile(work / "s.ini", "[S]\r\nA=1\r\nB=2\r\n[T]\r\nC=3\r\n");
  h.run("設定ファイルは　「s.ini」\n設定ファイルの「S」の「A」を削除\n設定ファイルの「T」を削除");
  const std::string ini = readFile(work / "s.ini");
  EXPECT_EQ(ini.find("A=1"), std::string::npos) << ini;
  EXPECT_NE(ini.find("B=2"), std::string::npos) << ini;
  EXPECT_EQ(ini.find("[T]"), std::string::npos) << ini;
  EXPECT_EQ(errors(), std::vector<int>{39});
}

// ---- opening documents ----

TEST_F(FilesTest, OpeningStartsXdgOpenWithTheDocumentAsItsArgument) {
  const fs::path bin = sandbox.root() / "bin";
  fs::create_directories(bin);
  const fs::path log = sandbox.root() / "opened.log";
  writeFile(bin / "xdg-open", "#!/bin/sh\nprintf '%s|' \"$@\" > " + log.string() + ".tmp\nmv " +
                                  log.string() + ".tmp " + log.string() + "\n");
  fs::permissions(bin / "xdg-open", fs::perms::owner_all);
  ::setenv("PATH", (bin.string() + ":/usr/bin:/bin").c_str(), 1);
  writeFile(work / "doc; rm -rf x.txt", "");
  h.run("「doc; rm -rf x.txt」を開く");
  EXPECT_TRUE(errors().empty());
  // The stand-in runs on its own; wait until it has written what it was given.
  for (int i = 0; i < 500 && !fs::exists(log); ++i) ::usleep(10000);
  EXPECT_EQ(readFile(log), (work / "doc; rm -rf x.txt").string() + "|");

  h.run("「none.txt」を開く");
  h.run("「doc; rm -rf x.txt」を「print」で開く");
  ::setenv("PATH", (sandbox.root() / "empty").c_str(), 1);
  h.run("「doc; rm -rf x.txt」を開く");
  EXPECT_EQ(errors(), (std::vector<int>{201, 91, 91}));
}

// ---- folders and shortcuts ----

TEST_F(FilesTest, FolderCreationMakesOneLevel) {
  EXPECT_TRUE(CreateFolderFromKind(*h.engine, u"フォルダ「made」"));
  EXPECT_TRUE(fs::is_directory(work / "made"));
  EXPECT_FALSE(CreateFolderFromKind(*h.engine, u"フォルダ「a/b/c」"));
  EXPECT_FALSE(fs::exists(work / "a"));
  EXPECT_FALSE(CreateFolderFromKind(*h.engine, u"フォルダリスト1"));
  EXPECT_TRUE(errors().empty());
}

TEST_F(FilesTest, ShortcutsAreDesktopEntries) {
  const fs::path program = work / "run me";
  writeFile(program, "#!/bin/sh\n");
  fs::permissions(program, fs::perms::owner_all);
  writeFile(work / "LinkTmp.lnk", "a user's file");
  Shortcut s;
  s.path = u"start.lnk";
  s.target = fromUtf8(program.string());
  s.arguments = u"--size 100%";
  s.workingFolder = u"/tmp";
  s.iconFile = u"/icons/a.png";
  ASSERT_TRUE(CreateShortcut(*h.engine, s));
  const std::string entry = readFile(work / "start.desktop");
  EXPECT_NE(entry.find("[Desktop Entry]\n"), std::string::npos);
  EXPECT_NE(entry.find("Type=Application\n"), std::string::npos);
  EXPECT_NE(entry.find("Exec=\"" + program.string() + "\" --size 100%%\n"), std::string::npos)
      << entry;
  EXPECT_NE(entry.find("Path=/tmp\n"), std::string::npos);
  EXPECT_NE(entry.find("Icon=/icons/a.png\n"), std::string::npos);
  EXPECT_EQ(readFile(work / "LinkTmp.lnk"), "a user's file");

  // A document or a folder is opened by a link.
  s.path = u"docs";
  s.target = fromUtf8(work.string());
  ASSERT_TRUE(CreateShortcut(*h.engine, s));
  EXPECT_NE(readFile(work / "docs.desktop").find("Type=Link\nURL=file://" + work.string() + "\n"),
            std::string::npos);

  // A program named alone is found on PATH.
  s.path = u"shell.lnk";
  s.target = u"sh";
  s.arguments.clear();
  ASSERT_TRUE(CreateShortcut(*h.engine, s));
  const std::string shell = readFile(work / "shell.desktop");
  EXPECT_NE(shell.find("Type=Application\nExec=\"/"), std::string::npos) << shell;
  EXPECT_NE(shell.find("/sh\"\n"), std::string::npos) << shell;

  s.target.clear();
  EXPECT_FALSE(CreateShortcut(*h.engine, s));
  EXPECT_EQ(errors(), std::vector<int>{999});
}

}  // namespace
}  // namespace orv
