// The restriction settings in the user's settings store: the orvalis options that set
// and show them, and the engine reading them at every run.
#include "host/restriction_settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "core/restrictions.h"
#include "host/start.h"
#include "support/script_harness.h"
#include "support/settings_sandbox.h"
#include "util/settings_store.h"

namespace orv {
namespace {

// Builds an argv of pointers into the caller's words and passes it to ParseStartOptions. words is
// taken by value, so every pointer stays valid for the whole call. The first word plays the
// program name, as in a real command line.
StartOptions parse(std::vector<std::string> words) {
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  return ParseStartOptions(static_cast<int>(argv.size()), argv.data());
}

// What an option action printed, with its exit status.
struct Printed {
  // The value the action returned: the tests read 0 as an accepted option and 2 as a refused
  // value.
  int status;
  std::string out, err;
};

// Runs an action with two temporary files as its output and error streams, then rewinds each file
// and reads it back one byte at a time into the result, closing it after. The action runs while p
// is built, so its status is known before any text is read.
template <typename Action>
Printed capture(Action action) {
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  Printed p{action(out, err), {}, {}};
  // Each pair ties a stream to the string it fills; the binding copies the pair, and the pointer
  // lets the loop append to p itself.
  for (auto [file, text] : {std::pair{out, &p.out}, std::pair{err, &p.err}}) {
    std::rewind(file);
    for (int c; (c = std::fgetc(file)) != EOF;) text->push_back(static_cast<char>(c));
    std::fclose(file);
  }
  return p;
}

// True whenever stat succeeds, so a folder counts as existing too; the tests use it to prove that
// no store or output file was made.
bool exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

TEST(StartOptionsSettings, Parsing) {
  // Options with separate values, and a flag that takes none; with no script named, arguments stay
  // empty.
  StartOptions o = parse({"orvalis", "--protect", "13", "--restrict", "on", "--show-settings"});
  EXPECT_EQ(o.protect, "13");
  EXPECT_EQ(o.restrictionSwitch, "on");
  EXPECT_TRUE(o.showSettings);
  EXPECT_TRUE(o.arguments.empty());

  // "--protect=" gives an empty value, which later clears protection. Once the first plain word
  // appears, every later word, even "--protect", is an argument for the script.
  o = parse({"orvalis", "--protect=", "--restrict=off", "script.orv", "--protect"});
  EXPECT_EQ(o.protect, "");
  EXPECT_EQ(o.restrictionSwitch, "off");
  EXPECT_FALSE(o.showSettings);
  EXPECT_EQ(o.arguments, std::vector<std::string>({"script.orv", "--protect"}));

  // A trailing option with no value is reported as missing its value, not as unknown.
  // "--protection" is not taken as a longer spelling of "--protect".
  o = parse({"orvalis", "--protect"});
  EXPECT_EQ(o.optionWithoutValue, "--protect");
  EXPECT_TRUE(o.unknownOption.empty());
  o = parse({"orvalis", "--protection", "1"});
  EXPECT_EQ(o.unknownOption, "--protection");
  EXPECT_NE(UsageText().find("--show-settings"), std::string::npos);
}

class RestrictionSettingsTest : public ::testing::Test {
 protected:
  // Each test gets its own sandbox; the tests read and write SettingsStore::User() and expect no
  // store file until something is set.
  SettingsSandbox sandbox;
};

TEST_F(RestrictionSettingsTest, NothingStoredRestrictsNothingAndMakesNoStore) {
  // With nothing stored, protection reads empty and the switch reads "!", the same value that
  // turning the switch off stores later. Showing the settings must not create the database file.
  EXPECT_EQ(ReadUserRestrictionSettings(), (std::pair<Text, Text>{u"", u"!"}));
  Printed shown = capture(ShowSettingsOption);
  EXPECT_EQ(shown.status, 0);
  EXPECT_NE(shown.out.find("Protection: none"), std::string::npos);
  EXPECT_NE(shown.out.find("Restriction switch: off"), std::string::npos);
  EXPECT_FALSE(exists(sandbox.databasePath()));
}

TEST_F(RestrictionSettingsTest, ProtectOption) {
  Printed set = capture([](auto out, auto err) { return SetProtectionOption("13", out, err); });
  EXPECT_EQ(set.status, 0);
  // The store keeps MakeProtectionSetting's form of the digits, and the reader returns the form
  // checked on the next line.
  EXPECT_EQ(SettingsStore::User().own(kProtectionSettingName), MakeProtectionSetting(u"13"));
  EXPECT_EQ(ReadUserRestrictionSettings().first, u"4130");
  Printed shown = capture(ShowSettingsOption);
  // The listing names each chosen category by number and name, and has no line for a category that
  // was not chosen.
  EXPECT_NE(shown.out.find("  1  file writes"), std::string::npos);
  EXPECT_NE(shown.out.find("  3  confirmation"), std::string::npos);
  EXPECT_EQ(shown.out.find("  0  "), std::string::npos);

  // Each bad value is refused with status 2 and a message naming the option. The check after the
  // loop proves that a refusal keeps the earlier setting.
  for (const char* bad : {"14", "a", "1 3"}) {
    Printed refused =
        capture([&](auto out, auto err) { return SetProtectionOption(bad, out, err); });
    EXPECT_EQ(refused.status, 2) << bad;
    EXPECT_NE(refused.err.find("--protect"), std::string::npos);
  }
  EXPECT_EQ(ReadUserRestrictionSettings().first, u"4130");

  // An empty value clears protection, so it reads back empty, as when nothing was stored.
  capture([](auto out, auto err) { return SetProtectionOption("", out, err); });
  EXPECT_EQ(ReadUserRestrictionSettings().first, u"");
}

TEST_F(RestrictionSettingsTest, RestrictOption) {
  // "on" stores "0" and "off" stores "!"; any other word, such as "yes", is refused with status 2
  // and keeps the value before it.
  EXPECT_EQ(capture([](auto o, auto e) { return SetRestrictionSwitchOption("on", o, e); }).status,
            0);
  EXPECT_EQ(ReadUserRestrictionSettings().second, u"0");
  EXPECT_NE(capture(ShowSettingsOption).out.find("Restriction switch: on"), std::string::npos);
  EXPECT_EQ(capture([](auto o, auto e) { return SetRestrictionSwitchOption("yes", o, e); }).status,
            2);
  EXPECT_EQ(ReadUserRestrictionSettings().second, u"0");
  EXPECT_EQ(capture([](auto o, auto e) { return SetRestrictionSwitchOption("off", o, e); }).status,
            0);
  EXPECT_EQ(ReadUserRestrictionSettings().second, u"!");
}

TEST_F(RestrictionSettingsTest, ADamagedSettingIsShownAndStillRestricts) {
  // Writes the raw value straight into the store, past SetProtectionOption's check, so the reader
  // meets a value it calls damaged. The run then reports it, yet the engine still restricts file
  // writes and confirmation.
  ASSERT_TRUE(SettingsStore::User().setOwn(kProtectionSettingName, u"5130"));
  EXPECT_NE(capture(ShowSettingsOption).out.find("damaged"), std::string::npos);
  ScriptHarness h;
  ConnectRestrictionSettings(*h.engine);
  h.run("「x」を表示");
  EXPECT_EQ(h.errorFirstLines(), std::vector<Text>{u"保護機能の設定が壊れています。"});
  EXPECT_EQ(h.engine->restrictedCategories, 1u << kFileWrites | 1u << kConfirmation);
}

// A store that is there but cannot be read fails closed: every protected category is
// refused, the run says which file is wrong and how to make it anew, and
// `--protect ""` puts the damaged store aside and makes a new one.
TEST_F(RestrictionSettingsTest, AnUnreadableStoreFailsClosed) {
  const std::string db = sandbox.databasePath();
  // Each case pairs a name for the failure messages with a function that damages the file at the
  // given path.
  const struct {
    const char* name;
    void (*damage)(const std::string& path);
  } cases[] = {
      {"garbage", [](const std::string& p) { std::ofstream(p) << std::string(4096, '\x5a'); }},
      {"empty", [](const std::string& p) { std::ofstream{p}; }},
      {"truncated",
       [](const std::string& p) {
         // Makes a real store through a second SettingsStore on the same path, then sets the
         // file's size to 100 bytes.
         SettingsStore(p).setOwn(kProtectionSettingName, u"");
         std::filesystem::resize_file(p, 100);
       }},
      {"a folder", [](const std::string& p) { std::filesystem::create_directories(p); }},
  };
  for (const auto& c : cases) {
    // Each case starts from a new folder, open only to its owner, and a reset user store. Without
    // this, the previous case's damage, or the store made aside during its reset, would carry into
    // the next case.
    std::filesystem::remove_all(std::filesystem::path(db).parent_path());
    std::filesystem::create_directories(std::filesystem::path(db).parent_path());
    // owner_all replaces the folder's permission bits, so the folder ends up readable, writable
    // and searchable by its owner alone.
    std::filesystem::permissions(std::filesystem::path(db).parent_path(),
                                 std::filesystem::perms::owner_all);
    SettingsStore::ResetUser();
    c.damage(db);
    // The checked reader reports that it failed closed and gives a problem text that names the
    // database path.
    const UserRestrictionSettings read = ReadUserRestrictionSettingsChecked();
    EXPECT_TRUE(read.failedClosed) << c.name;
    EXPECT_NE(read.problem.find(db), std::string::npos) << c.name << ": " << read.problem;

    const std::string target = sandbox.file("written.txt");
    ScriptHarness h;
    ConnectRestrictionSettings(*h.engine);
    // The run tries to save a file. Its errors are 0 and then 99: the save is refused, the message
    // names the store and the command that makes it anew, and the target is never written.
    h.run("「x」を「" + target + "」へ保存");
    EXPECT_EQ(h.errorNumbers(), (std::vector<int>{0, 99})) << c.name;
    ASSERT_FALSE(h.ui.errors.empty());
    EXPECT_NE(h.ui.errors[0].text.find(fromUtf8(db)), Text::npos) << c.name;
    EXPECT_NE(h.ui.errors[0].text.find(u"orvalis --protect \"\""), Text::npos) << c.name;
    EXPECT_FALSE(exists(target)) << c.name;
    EXPECT_NE(capture(ShowSettingsOption).out.find("every protected category is refused"),
              std::string::npos)
        << c.name;

    // Clearing protection works even on the damaged store. The old file is kept as db +
    // ".damaged-1", and a fresh store reads without failing closed.
    Printed reset = capture([](auto o, auto e) { return SetProtectionOption("", o, e); });
    EXPECT_EQ(reset.status, 0) << c.name << ": " << reset.err;
    EXPECT_FALSE(ReadUserRestrictionSettingsChecked().failedClosed) << c.name;
    EXPECT_TRUE(exists(db + ".damaged-1")) << c.name;
  }
}

// A store that others may write cannot be trusted: one the user owns is made private
// again (and said so); one another user owns fails closed.
TEST_F(RestrictionSettingsTest, AStoreOthersMayWriteIsMadePrivateOrRefused) {
  // Setting protection first makes sure the store exists before its permissions are opened to
  // everyone.
  capture([](auto o, auto e) { return SetProtectionOption("1", o, e); });
  const std::string db = sandbox.databasePath();
  const std::string folder = std::filesystem::path(db).parent_path().string();
  ::chmod(db.c_str(), 0666);
  ::chmod(folder.c_str(), 0777);
  // A store the user owns is repaired instead of refused: the file goes back to 0600 and the
  // folder to 0700, repaired is set, and the stored setting is still returned.
  const UserRestrictionSettings read = ReadUserRestrictionSettingsChecked();
  EXPECT_FALSE(read.failedClosed);
  EXPECT_TRUE(read.repaired);
  EXPECT_EQ(read.protection, MakeProtectionSetting(u"1"));
  struct stat st {};
  ASSERT_EQ(::stat(db.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // Only the superuser may chown, so without it the second half is skipped.
  if (::geteuid() != 0) GTEST_SKIP() << "only the superuser can give the store to another user";
  // Gives the file to user and group 12345, not the user running the test, and opens it to
  // everyone again.
  ASSERT_EQ(::chown(db.c_str(), 12345, 12345), 0);
  ::chmod(db.c_str(), 0666);
  // This store is not repaired: it fails closed, is flagged unsafe, and its problem text mentions
  // another user.
  const UserRestrictionSettings foreign = ReadUserRestrictionSettingsChecked();
  EXPECT_TRUE(foreign.failedClosed);
  EXPECT_TRUE(foreign.unsafe);
  EXPECT_NE(foreign.problem.find("another user"), std::string::npos);
  ScriptHarness h;
  ConnectRestrictionSettings(*h.engine);
  // As in the unreadable case, the save is refused with errors 0 and 99 and no file appears.
  h.run("「x」を「" + sandbox.file("w.txt") + "」へ保存");
  EXPECT_EQ(h.errorNumbers(), (std::vector<int>{0, 99}));
  EXPECT_FALSE(exists(sandbox.file("w.txt")));
}

TEST_F(RestrictionSettingsTest, OptionsRunNoScript) {
  // The script names marker as its settings file and writes a value into it, so any run of the
  // script would create the marker.
  const std::string script = sandbox.file("s.orv");
  const std::string marker = sandbox.file("ran.ini");
  std::ofstream(script) << "設定ファイルは　「" << marker
                        << "」\n「1」を 設定ファイルの「a」の「b」へ設定\n";
  for (std::vector<std::string> words :
       {std::vector<std::string>{"orvalis", "--protect", "2", script},
        {"orvalis", "--restrict", "off", script},
        {"orvalis", "--show-settings", script}}) {
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    // Each option makes RunOrvalis return 0 without running the script named after it, so the
    // marker never appears.
    EXPECT_EQ(RunOrvalis(static_cast<int>(argv.size()), argv.data()), 0) << words[1];
    EXPECT_FALSE(exists(marker)) << words[1];
  }
  // After all three runs, protection holds "2" from the first command line.
  EXPECT_EQ(ReadUserRestrictionSettings().first, MakeProtectionSetting(u"2"));
}

TEST_F(RestrictionSettingsTest, EveryRunReadsTheSettings) {
  // One engine runs the same program three times, so a setting changed between runs shows that
  // each run reads the store again.
  ScriptHarness h;
  ConnectRestrictionSettings(*h.engine);
  const std::string ini = sandbox.file("r.ini");
  const std::string program =
      "設定ファイルは　「" + ini + "」\n「1」を 設定ファイルの「a」の「b」へ設定\n";

  h.run(program);
  EXPECT_TRUE(h.ui.errors.empty());
  EXPECT_FALSE(RestrictedSwitchOn(*h.engine));
  // Removing the file lets the later checks tell whether a restricted run wrote it again.
  std::remove(ini.c_str());

  capture([](auto o, auto e) { return SetProtectionOption("1", o, e); });
  capture([](auto o, auto e) { return SetRestrictionSwitchOption("on", o, e); });
  h.run(program);
  // With protection "1" (file writes) and the switch on, the write is refused with 99 and no file
  // appears.
  EXPECT_EQ(h.errorNumbers(), std::vector<int>{99});
  EXPECT_FALSE(exists(ini));
  EXPECT_TRUE(RestrictedSwitchOn(*h.engine));

  // The switch follows the latest run; protection marks stay for the whole process.
  capture([](auto o, auto e) { return SetProtectionOption("", o, e); });
  // Protection and the switch are both cleared before the third run.
  capture([](auto o, auto e) { return SetRestrictionSwitchOption("off", o, e); });
  h.run(program);
  EXPECT_FALSE(RestrictedSwitchOn(*h.engine));
  // Errors pile up across runs on the same harness, so the list holds the earlier 99 and a new
  // one: the cleared protection does not lift the mark already made.
  EXPECT_EQ(h.errorNumbers(), (std::vector<int>{99, 99}));
  EXPECT_FALSE(exists(ini));
}

}  // namespace
}  // namespace orv
