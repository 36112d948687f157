// "設定" over the registry, INI files and application settings, the registry listings,
// and the restriction settings guarding their writes.
#include "library/settings.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <fstream>
#include <string>

#include "core/restrictions.h"
#include "support/script_harness.h"
#include "support/settings_sandbox.h"
#include "util/encoding.h"
#include "util/ini_file.h"
#include "util/settings_store.h"

namespace orv {
namespace {

using namespace std::string_literals;

// Reads the whole file in binary mode, so line ends and encoding bytes compare exactly.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const std::string& path, const std::string& bytes) {
  // Writes the bytes in binary mode, replacing any earlier file, so tests set up exact encodings
  // and line ends.
  std::ofstream(path, std::ios::binary) << bytes;
}

class SettingsTest : public ::testing::Test {
 protected:
  SettingsSandbox sandbox;
  // The scripts move the working folder into the sandbox: it is put back before the
  // sandbox is removed, so the tests after these keep a folder to work in.
  struct KeepCurrentFolder {
    // The folder is recorded when the fixture is built, before any script changes it.
    std::filesystem::path previous = std::filesystem::current_path();
    ~KeepCurrentFolder() {
      std::error_code ec;
      // The error_code form keeps a failed restore from throwing out of a destructor.
      std::filesystem::current_path(previous, ec);
    }
  } keepCurrentFolder;
  ScriptHarness h;
  SettingsStore& store = SettingsStore::User();

  // Runs with the sandbox as the working folder, so relative INI paths land there.
  Text run(const std::string& program) {
    // The leading line sets the working folder, so a relative INI path given after it lands in the
    // sandbox.
    return h.run("作業フォルダは　「" + sandbox.root().string() + "」\n" + program);
  }
};

// ---- the registry ----

TEST_F(SettingsTest, RegistryWriteThenRead) {
  // The second read spells the key in other letter case and finds the same value. A missing value
  // gives the default "なし". A path ending in a backslash names the key's default value.
  Text out =
      run("「値１」を レジストリの「HKEY_CURRENT_USER\\Software\\x\\y」へ設定\n"
          "設定（レジストリの「HKEY_CURRENT_USER\\Software\\x\\y」、「なし」）を表示\n"
          "設定（レジストリの「hkey_current_user\\SOFTWARE\\X\\Y」、「なし」）を表示\n"
          "設定（レジストリの「HKEY_CURRENT_USER\\Software\\x\\missing」、「なし」）を表示\n"
          "「既定値」を レジストリの「HKEY_CURRENT_USER\\Software\\x\\」へ設定\n"
          "設定（レジストリの「HKEY_CURRENT_USER\\Software\\x\\」）を表示\n");
  EXPECT_EQ(out, u"値１\n値１\nなし\n既定値\n");
  EXPECT_TRUE(h.ui.errors.empty());
  auto stored = store.value(u"HKEY_CURRENT_USER\\Software\\x", u"y");
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->type, kRegString);
}

TEST_F(SettingsTest, RegistryValueTypesReadAsText) {
  // A DWORD reads as eight upper-case hex digits: 42 gives 0000002A, and 4294967295 gives
  // FFFFFFFF.
  ASSERT_TRUE(store.setValue(u"HKCU\\T", u"dword", {kRegDword, u"42"}));
  ASSERT_TRUE(store.setValue(u"HKCU\\T", u"big", {kRegDword, u"4294967295"}));
  ASSERT_TRUE(store.setValue(u"HKCU\\T", u"bin", {kRegBinary, Text{0x01, 0xAB, 0x00, 0x05}}));
  ASSERT_TRUE(store.setValue(u"HKCU\\T", u"multi", {kRegMultiString, u"ab\r\ncd"}));
  ASSERT_TRUE(store.setValue(u"HKCU\\T", u"nul", {kRegString, Text(u"ab\0cd", 5)}));
  ASSERT_TRUE(store.setValue(u"HKCU\\T", u"expand", {kRegExpandString, u"%HOME%"}));
  const std::pair<const char*, const char16_t*> cases[] = {
      {"dword", u"0000002A"}, {"big", u"FFFFFFFF"}, {"bin", u"01,AB"},
      {"multi", u"61,62"},    {"nul", u"ab"},       {"expand", u"%HOME%"},
  };
  for (const auto& [name, expected] : cases)
    EXPECT_EQ(h.eval("設定（レジストリの「HKEY_CURRENT_USER\\T\\"s + name + "」）"), expected)
        << name;
}

TEST_F(SettingsTest, RegistryListings) {
  ASSERT_TRUE(store.setValue(u"HKCU\\L", u"", {kRegString, u"d"}));
  ASSERT_TRUE(store.setValue(u"HKCU\\L", u"名前,付き", {kRegString, u"v"}));
  ASSERT_TRUE(store.createKey(u"HKCU\\L\\子"));
  ASSERT_TRUE(store.createKey(u"HKCU\\L\\b"));
  // The default value is listed as (既定), and the comma inside a name is written as {**}, so the
  // commas that separate names stay unambiguous.
  EXPECT_EQ(h.eval("レジストリの値一覧（「HKEY_CURRENT_USER\\L」）"), u"(既定),名前{**}付き");
  // Sub-keys are listed in the order they were made; a key without sub-keys gives empty text.
  EXPECT_EQ(h.eval("レジストリのサブキー一覧（「HKEY_CURRENT_USER\\L」）"), u"子,b");
  EXPECT_EQ(h.eval("レジストリのサブキー一覧（「HKEY_CURRENT_USER\\L\\b」）"), u"");
  EXPECT_TRUE(h.ui.errors.empty());
}

TEST_F(SettingsTest, MalformedRegistryPathsReportError32) {
  const char* cases[] = {
      "設定（レジストリの「HKEY_CURRENT_USER」、「d」）を表示",     // no key
      "設定（レジストリの「HKEY_CURRENT_USER\\y」、「d」）を表示",  // no value name
      "設定（レジストリの「HKEY_NOWHERE\\a\\b」、「d」）を表示",    // unknown root
      "「v」を レジストリの「HKEY_CURRENT_USER\\y」へ設定",
      "「v」を レジストリの「HKEY_NOWHERE\\a\\b」へ設定",
      "レジストリのサブキー一覧（「HKEY_CURRENT_USER」）を表示",
      "レジストリの値一覧（「HKEY_CURRENT_USER\\Missing」）を表示",
  };
  for (const char* line : cases) {
    // A new harness for each line keeps one case's error from affecting the next; each case must
    // give error 32 alone.
    ScriptHarness one;
    Text out = one.run(line);
    EXPECT_EQ(one.errorNumbers(), std::vector<int>{32}) << line;
  }
  // None of the malformed writes made a key, not even under the unknown root.
  EXPECT_TRUE(store.subKeys(u"HKCU").empty());
  EXPECT_FALSE(store.keyExists(u"HKEY_NOWHERE\\a"));
}

TEST_F(SettingsTest, RegistryRoutinesForOtherFamilies) {
  ASSERT_TRUE(store.createKey(u"HKCR\\Cls\\shell\\open"));
  // Only full root names are recognized, in any letter case; the short form "HKCR" is not.
  EXPECT_EQ(RegistryRootName(u"hkey_classes_root"), u"HKEY_CLASSES_ROOT");
  EXPECT_FALSE(RegistryRootName(u"HKCR"));
  EXPECT_EQ(RegistryWriteString(*h.engine, u"HKEY_CLASSES_ROOT\\.abc", u"", u"Cls"),
            SettingChange::kDone);
  EXPECT_EQ(RegistryReadText(u"HKEY_CLASSES_ROOT\\.abc", u""), u"Cls");
  // A key with sub-keys goes only with its subtree.
  EXPECT_EQ(RegistryDeleteKey(*h.engine, u"HKEY_CLASSES_ROOT\\Cls", false), SettingChange::kFailed);
  // The refused non-recursive delete left the subtree whole; deleting the leaf and then the
  // recursive delete both succeed, and a second recursive delete of a key that is gone fails.
  EXPECT_TRUE(store.keyExists(u"HKCR\\Cls\\shell\\open"));
  EXPECT_EQ(RegistryDeleteKey(*h.engine, u"HKEY_CLASSES_ROOT\\Cls\\shell\\open", false),
            SettingChange::kDone);
  EXPECT_EQ(RegistryDeleteKey(*h.engine, u"HKEY_CLASSES_ROOT\\Cls", true), SettingChange::kDone);
  EXPECT_FALSE(store.keyExists(u"HKCR\\Cls"));
  EXPECT_EQ(RegistryDeleteKey(*h.engine, u"HKEY_CLASSES_ROOT\\Cls", true), SettingChange::kFailed);
  // A caller that asked already is not asked again.
  h.engine->restrictedCategories = 1u << kRegistryWrites;
  // With registry writes restricted, the call with the extra -1 argument still writes and reports
  // no error.
  EXPECT_EQ(RegistryWriteString(*h.engine, u"HKEY_CLASSES_ROOT\\.abc", u"", u"X", -1),
            SettingChange::kDone);
  EXPECT_TRUE(h.ui.errors.empty());
}

// ---- application settings ----

TEST_F(SettingsTest, ApplicationSettings) {
  // An empty value deletes the key, so 点数 then reads its default "0".
  Text out =
      run("「10」を ゲームの「点数」へ設定\n"
          "「3」を ゲームの「面」へ設定\n"
          "設定（ゲームの「点数」、「0」）を表示\n"
          "「」を ゲームの「点数」へ設定\n"
          "設定（ゲームの「点数」、「0」）を表示\n"
          "設定（ゲームの「面」、「0」）を表示\n");
  EXPECT_EQ(out, u"10\n0\n3\n");
  // The section is stored as "AppSettings\\" plus its name under the application "Orvalis".
  EXPECT_EQ(store.appSetting(u"Orvalis", u"AppSettings\\ゲーム", u"面"), u"3");
  // Setting an empty value on the section alone deletes the whole section.
  run("「」を ゲームへ設定\n");
  EXPECT_FALSE(store.appSetting(u"Orvalis", u"AppSettings\\ゲーム", u"面"));
  EXPECT_TRUE(h.ui.errors.empty());
}

TEST_F(SettingsTest, AStoreThatCannotBeWrittenIsReported) {
  // A plain file stands where the configuration folder should be.
  writeFile(sandbox.file("blocked"), "");
  ::setenv("XDG_CONFIG_HOME", sandbox.file("blocked").c_str(), 1);
  // After XDG_CONFIG_HOME points at a plain file, ResetUser makes the next store open fail there.
  SettingsStore::ResetUser();
  Text out =
      run("「10」を ゲームの「点数」へ設定\n"
          "「v」を レジストリの「HKEY_CURRENT_USER\\Software\\x\\y」へ設定\n"
          "設定（ゲームの「点数」、「なし」）を表示\n");
  EXPECT_EQ(out, u"なし\n");
  // Both writes fail with 26 and the read gives its default; the first message names the section.
  EXPECT_EQ(h.errorNumbers(), (std::vector<int>{26, 26}));
  EXPECT_NE(h.ui.errors[0].text.find(u"ゲーム"), Text::npos);
}

TEST_F(SettingsTest, PathsWithTheWrongNumberOfPartsReportError35) {
  // Each path with too few or too many parts gives error 35: each of the three reads prints an
  // empty line, and no write stores anything.
  Text out = h.run(
      "設定（「ゲーム」、「既定」）を表示\n"
      "設定（ゲームの「a」の「b」、「既定」）を表示\n"
      "設定（レジストリの「HKEY_CURRENT_USER\\a\\b」の「c」、「既定」）を表示\n"
      "「1」を ゲームの「a」の「b」へ設定\n"
      "「1」を ゲームへ設定\n"
      "「1」を レジストリへ設定\n");
  EXPECT_EQ(out, u"\n\n\n");
  EXPECT_EQ(h.errorNumbers(), (std::vector<int>{35, 35, 35, 35, 35, 35}));
  EXPECT_TRUE(store.appSections(u"Orvalis").empty());
  EXPECT_TRUE(store.subKeys(u"HKCU").empty());
}

// ---- settings files ----

TEST_F(SettingsTest, SettingsFileMustBeNamedBeforeWriting) {
  // Writing to a settings file before one is named is an error shown with the error icon.
  run("「値」を 設定ファイルの「S」の「K」へ設定");
  ASSERT_EQ(h.ui.errors.size(), 1u);
  EXPECT_EQ(h.errorFirstLines()[0], u"設定に必要な情報が不足しています。");
  EXPECT_EQ(h.ui.errors[0].icon, MsgIcon::Error);
  // A file entry given with a section but no key is also an error, and the named file is not
  // created.
  run("設定ファイルは　「a.ini」\n「値」を 設定ファイルの「S」へ設定");
  EXPECT_EQ(h.ui.errors.size(), 2u);
  EXPECT_FALSE(std::filesystem::exists(sandbox.file("a.ini")));
}

TEST_F(SettingsTest, NewSettingsFileWriteReadAndDelete) {
  Text out =
      run("設定ファイルは　「new.ini」\n"
          "設定ファイルを表示\n"
          "「一」を 設定ファイルの「表」の「キー1」へ設定\n"
          "「二」を 設定ファイルの「表」の「キー2」へ設定\n"
          "「三」を 設定ファイルの「裏」の「キー1」へ設定\n"
          "「更新」を 設定ファイルの「表」の「キー1」へ設定\n"
          "設定（設定ファイルの「表」の「キー1」、「なし」）を表示\n"
          "設定（設定ファイルの「表」の「無い」、「なし」）を表示\n");
  // The file is created on the first write. Sections appear in the order first written, and a key
  // written again is replaced in place.
  EXPECT_EQ(out, u"new.ini\n更新\nなし\n");
  EXPECT_EQ(readFile(sandbox.file("new.ini")), "[表]\nキー1=更新\nキー2=二\n[裏]\nキー1=三\n");
  EXPECT_EQ(DeleteSettingsFileEntry(*h.engine, u"表", u"キー2"), SettingChange::kDone);
  // An empty key deletes the whole section 裏.
  EXPECT_EQ(DeleteSettingsFileEntry(*h.engine, u"裏", u""), SettingChange::kDone);
  EXPECT_EQ(readFile(sandbox.file("new.ini")), "[表]\nキー1=更新\n");
  EXPECT_TRUE(h.ui.errors.empty());
}

TEST_F(SettingsTest, Cp932FileKeepsItsEncodingAndLineEnds) {
  // The file is in CP932 with CR LF line ends, a comment, a quoted value and a blank line between
  // sections.
  const std::string original =
      toCp932(u"; 設定\r\n[一般]\r\n名前 = \"山田 太郎\"\r\n\r\n[他]\r\nx=1\r\n");
  writeFile(sandbox.file("sj.ini"), original);
  Text out =
      run("設定ファイルは　「sj.ini」\n"
          "設定（設定ファイルの「一般」の「名前」）を表示\n"
          "「東京」を 設定ファイルの「一般」の「住所」へ設定\n");
  // The quotes around the value are stripped when it is read.
  EXPECT_EQ(out, u"山田 太郎\n");
  // The new key goes after the last entry of its section, before the blank line; the other lines
  // keep their bytes, the file stays CP932, and CR LF is kept.
  EXPECT_EQ(
      readFile(sandbox.file("sj.ini")),
      toCp932(u"; 設定\r\n[一般]\r\n名前 = \"山田 太郎\"\r\n住所=東京\r\n\r\n[他]\r\nx=1\r\n"));
}

TEST_F(SettingsTest, Utf8FileWithMarkKeepsItAndLongValuesStayWhole) {
  writeFile(sandbox.file("u8.ini"), "\xEF\xBB\xBF[a]\nk=v\n");
  // 600 x's plus あ make 601 characters, which the run must read back whole.
  const std::string longValue(600, 'x');
  Text out =
      run("設定ファイルは　「u8.ini」\n"
          "「" +
          longValue +
          "あ」を 設定ファイルの「a」の「長い」へ設定\n"
          "文字数（設定（設定ファイルの「a」の「長い」））を表示\n");
  EXPECT_EQ(out, u"601\n");
  // The byte-order mark and LF line ends are kept, and the long value is written out in full.
  EXPECT_EQ(readFile(sandbox.file("u8.ini")), "\xEF\xBB\xBF[a]\nk=v\n長い=" + longValue + "あ\n");
}

TEST_F(SettingsTest, ValuesThatWouldBreakTheFileAreRefusedWithError39) {
  writeFile(sandbox.file("s.ini"), "[a]\nk=v\n");
  // A value that contains a line break, which would start a new [evil] section, and a key that
  // contains "=" are both refused with error 39; the file keeps its bytes.
  run("設定ファイルは　「s.ini」\n"
      "「x」＆改行＆「[evil]」を 設定ファイルの「a」の「k」へ設定\n"
      "「x」を 設定ファイルの「a」の「k=2」へ設定\n");
  EXPECT_EQ(h.errorNumbers(), (std::vector<int>{39, 39}));
  EXPECT_EQ(readFile(sandbox.file("s.ini")), "[a]\nk=v\n");
}

// ---- restrictions ----

TEST_F(SettingsTest, RestrictedWritesReport99AndWriteNothing) {
  writeFile(sandbox.file("r.ini"), "[a]\nk=v\n");
  // File writes and registry writes are restricted; the application setting in the same script is
  // not.
  h.engine->restrictedCategories = 1u << kFileWrites | 1u << kRegistryWrites;
  run("設定ファイルは　「r.ini」\n"
      "「新」を 設定ファイルの「a」の「k」へ設定\n"
      "「新」を レジストリの「HKEY_CURRENT_USER\\Software\\x\\y」へ設定\n"
      "「10」を ゲームの「点数」へ設定\n");
  // A refused registry write also says that the write failed, naming the root.
  EXPECT_EQ(h.errorNumbers(), (std::vector<int>{99, 99, 26}));
  // The refusal message quotes the script line that was refused.
  EXPECT_NE(h.ui.errors[0].text.find(u"「新」を 設定ファイルの「a」の「k」へ設定"), Text::npos);
  EXPECT_NE(h.ui.errors[2].text.find(u"HKEY_CURRENT_USER"), Text::npos);
  // Neither the INI file nor the registry key was written.
  EXPECT_EQ(readFile(sandbox.file("r.ini")), "[a]\nk=v\n");
  EXPECT_FALSE(store.keyExists(u"HKCU\\Software\\x"));
  // The delete routines are refused by the same restriction and leave the file as it was.
  EXPECT_EQ(DeleteSettingsFileEntry(*h.engine, u"a", u"k"), SettingChange::kRefused);
  EXPECT_EQ(RegistryDeleteKey(*h.engine, u"HKCU\\Software", true), SettingChange::kRefused);
  EXPECT_EQ(readFile(sandbox.file("r.ini")), "[a]\nk=v\n");
  // Application settings are not among the guarded writes.
  EXPECT_EQ(store.appSetting(u"Orvalis", u"AppSettings\\ゲーム", u"点数"), u"10");
}

TEST_F(SettingsTest, ConfirmationModeAsksAndWritesOnlyAfterYes) {
  writeFile(sandbox.file("c.ini"), "[a]\nk=v\n");
  // Confirmation with file writes makes each guarded write ask first. The answers are used in
  // order: yes writes, no leaves the value.
  h.engine->restrictedCategories = 1u << kFileWrites | 1u << kConfirmation;
  h.ui.boxAnswers = {kYes, kNo};
  run("設定ファイルは　「c.ini」\n"
      "「はい」を 設定ファイルの「a」の「k」へ設定\n"
      "「いいえ」を 設定ファイルの「a」の「k」へ設定\n");
  // One question per write, each with Yes and No buttons, quoting its script line; a no is not
  // reported as an error.
  ASSERT_EQ(h.ui.messages.size(), 2u);
  EXPECT_EQ(h.ui.messages[0].buttons, MsgButtons::YesNo);
  EXPECT_NE(h.ui.messages[1].text.find(u"「いいえ」を 設定ファイルの「a」の「k」へ設定"),
            Text::npos);
  EXPECT_TRUE(h.ui.errors.empty());
  EXPECT_EQ(readFile(sandbox.file("c.ini")), "[a]\nk=はい\n");
}

TEST_F(SettingsTest, TheRestrictionSwitchLeavesSettingsAlone) {
  // The switch silences saving files, downloads and the like; settings are not among them.
  h.engine->restrictedSwitch = true;
  // With the switch on and no categories restricted, the INI and registry writes both go through.
  Text out =
      run("設定ファイルは　「sw.ini」\n"
          "「1」を 設定ファイルの「a」の「b」へ設定\n"
          "「2」を レジストリの「HKEY_CURRENT_USER\\Software\\x\\y」へ設定\n"
          "設定（設定ファイルの「a」の「b」）を表示\n");
  EXPECT_EQ(out, u"1\n");
  EXPECT_TRUE(h.ui.errors.empty());
  EXPECT_EQ(store.value(u"HKCU\\Software\\x", u"y")->data, u"2");
}

// ---- the INI text itself ----

TEST(IniText, Reading) {
  // The text has a key before any section, a comment line, padded names and values, quoted values,
  // a line without "=", a padded section header and a second [sec] section.
  const Text ini =
      u"top=ignored\r\n; comment=1\r\n[Sec]\r\n  Key =  spaced value  \r\nq='quoted'\r\n"
      u"odd=\"x\r\nnoequals\r\n[ other ]\r\nKey=second\r\n[sec]\r\nKey=duplicate section\r\n";
  // Section and key names match without letter case or surrounding blanks, and values are trimmed.
  // Single quotes are stripped, while a lone double quote is kept. Neither a line without "=", nor
  // a comment, nor a key before the first section is found. The first of two like-named sections
  // wins.
  const std::tuple<const char16_t*, const char16_t*, std::optional<Text>> cases[] = {
      {u"sec", u"key", u"spaced value"},
      {u"Sec", u"q", u"quoted"},
      {u"Sec", u"odd", u"\"x"},
      {u"other", u"KEY", u"second"},
      {u"Sec", u"noequals", std::nullopt},
      {u"Sec", u"; comment", std::nullopt},
      {u"", u"top", std::nullopt},
      {u"none", u"Key", std::nullopt},
  };
  for (const auto& [section, key, expected] : cases)
    EXPECT_EQ(IniValue(ini, section, key), expected) << toUtf8(section) << " " << toUtf8(key);
}

TEST(IniText, Changing) {
  const Text ini = u"[a]\r\nx=1\r\n\r\n[b]\r\ny=2";
  // A new key goes after the section's last entry, before the blank line. A rewrite keeps the
  // file's spelling of the key, as "y=3" shows. A missing section is added at the end. Each result
  // ends in CR LF.
  EXPECT_EQ(IniWithValue(ini, u"A", u"new", u"n"), u"[a]\r\nx=1\r\nnew=n\r\n\r\n[b]\r\ny=2\r\n");
  EXPECT_EQ(IniWithValue(ini, u"b", u"Y", u"3"), u"[a]\r\nx=1\r\n\r\n[b]\r\ny=3\r\n");
  EXPECT_EQ(IniWithValue(ini, u"c", u"z", u""), u"[a]\r\nx=1\r\n\r\n[b]\r\ny=2\r\n[c]\r\nz=\r\n");
  EXPECT_EQ(IniWithValue(u"", u"c", u"z", u"1"), u"[c]\r\nz=1\r\n");
  EXPECT_EQ(IniWithoutKey(ini, u"a", u"X"), u"[a]\r\n\r\n[b]\r\ny=2\r\n");
  // Deleting a key that is not there returns the text unchanged, without the trailing CR LF that a
  // changed result would get.
  EXPECT_EQ(IniWithoutKey(ini, u"a", u"missing"), ini);
  // Removing a section takes its header, its entries and the blank line after them.
  EXPECT_EQ(IniWithoutSection(ini, u"a"), u"[b]\r\ny=2\r\n");
  EXPECT_EQ(IniWithoutSection(ini, u"B"), u"[a]\r\nx=1\r\n\r\n");
}

// The file gives its names without surrounding blanks, so names asked for with blanks
// find them: what is written reads back, and a second write replaces the first.
TEST(IniText, NamesWithSurroundingBlanks) {
  // The section header keeps the blanks it was given, while the key is written trimmed as "key".
  Text ini = IniWithValue(u"", u" sec\t", u"\tkey ", u"1");
  EXPECT_EQ(IniValue(ini, u" sec\t", u"\tkey "), u"1");
  EXPECT_EQ(IniValue(ini, u"sec", u"key"), u"1");
  ini = IniWithValue(ini, u" sec\t", u"\tkey ", u"2");
  EXPECT_EQ(ini, u"[ sec\t]\r\nkey=2\r\n");
  // The trimmed names match the stored ones, so the key and then the whole section are removed.
  EXPECT_EQ(IniWithoutKey(ini, u" sec", u"key "), u"[ sec\t]\r\n");
  EXPECT_EQ(IniWithoutSection(ini, u"sec "), u"");
}

}  // namespace
}  // namespace orv
