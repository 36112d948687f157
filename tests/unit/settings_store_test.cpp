// The per-user settings store: registry keys and values, application settings and our
// own settings, kept in SQLite in the user's configuration folder.
#include "util/settings_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>

#include "support/settings_sandbox.h"

namespace orv {
namespace {

class SettingsStoreTest : public ::testing::Test {
 protected:
  SettingsSandbox sandbox;
  // Members are built in the order they are declared, so the sandbox is set up before User() opens
  // the store, and it is torn down after the store.
  SettingsStore& store = SettingsStore::User();
};

TEST_F(SettingsStoreTest, LivesInAPrivateFolderUnderXdgConfigHome) {
  ASSERT_TRUE(store.isOpen());
  // Writing one setting makes sure the folder and the database file exist before their modes are
  // checked.
  ASSERT_TRUE(store.setOwn(u"protection", u"0130"));
  struct stat st {};
  ASSERT_EQ(::stat(sandbox.databasePath().c_str(), &st), 0);
  // st is reused: this stat replaces the file's result with the folder's, and the file is stat'ed
  // again below.
  ASSERT_EQ(::stat((sandbox.root() / "config/orvanta").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat(sandbox.databasePath().c_str(), &st), 0);
  // The mask 0077 checks only the group and other bits: the owner's own bits may be anything.
  EXPECT_EQ(st.st_mode & 0077, 0u);
}

TEST(SettingsStoreFolder, AnOpenFolderIsMadePrivate) {
  SettingsSandbox sandbox;
  const std::string folder = (sandbox.root() / "config/orvanta").string();
  // Folders made with 0755 before the store first opens; opening it must narrow the inner folder
  // to 0700.
  ASSERT_EQ(::mkdir((sandbox.root() / "config").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  ASSERT_TRUE(SettingsStore::User().isOpen());
  struct stat st {};
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(SettingsStoreTest, KeysAndNamesIgnoreLetterCaseButKeepTheirSpelling) {
  ASSERT_TRUE(
      store.setValue(u"HKEY_CURRENT_USER\\Software\\Ｏｒｖ\\App", u"Size", {kRegString, u"large"}));
  // Letter case is ignored, full-width letters included, and "/" is taken as a separator.
  auto v = store.value(u"hkey_current_user/SOFTWARE/ｏＲＶ/app", u"SIZE");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->data, u"large");
  // The short root and a doubled separator name the same key.
  EXPECT_TRUE(store.keyExists(u"HKCU\\\\software\\ＯＲＶ\\APP\\"));
  // The listing gives the spelling from the first write, not the spelling of this query.
  EXPECT_EQ(store.subKeys(u"HKCU\\Software"), TextList{u"Ｏｒｖ"});
  // Width is not folded: a half-width name is another key.
  EXPECT_FALSE(store.keyExists(u"HKCU\\Software\\Orv"));
  // Writing again under another spelling changes the value, not the name.
  ASSERT_TRUE(store.setValue(u"HKCU\\Software\\ｏｒｖ\\App", u"size", {kRegString, u"small"}));
  // The value name keeps its first spelling, "Size", while its data is replaced.
  EXPECT_EQ(store.valueNames(u"HKCU\\Software\\Ｏｒｖ\\App"), TextList{u"Size"});
  EXPECT_EQ(store.value(u"HKCU\\Software\\Ｏｒｖ\\App", u"Size")->data, u"small");
}

TEST_F(SettingsStoreTest, TypesRoundTrip) {
  std::u16string bytes;
  // Holds every code unit from 0 to 255, so a binary value must round-trip each byte value.
  for (char16_t b = 0; b < 256; ++b) bytes.push_back(b);
  const RegistryValue cases[] = {
      {kRegString, u"日本語\r\nと \"引用\" 'x'"},
      {kRegExpandString, u"%HOME%/x"},
      {kRegBinary, bytes},
      {kRegDword, u"42"},
      {kRegMultiString, u"one\r\ntwo"},
      {kRegString, u""},
  };
  int i = 0;
  for (const auto& c : cases) {
    // i is raised after the name is made, so the failure messages show one more than the number in
    // the value's name.
    Text name = u"v" + intText(i++);
    ASSERT_TRUE(store.setValue(u"HKCU\\Types", name, c));
    auto back = store.value(u"HKCU\\Types", name);
    ASSERT_TRUE(back) << i;
    EXPECT_EQ(back->type, c.type) << i;
    EXPECT_EQ(back->data, c.data) << i;
  }
}

TEST_F(SettingsStoreTest, ListingsKeepTheOrderOfCreation) {
  for (TextView name : {u"zeta", u"alpha", u"Mid"})
    ASSERT_TRUE(store.createKey(u"HKCU\\Order\\" + Text(name)));
  for (TextView name : {u"b", u"a", u"", u"c"})
    ASSERT_TRUE(store.setValue(u"HKCU\\Order", name, {kRegString, u"x"}));
  // "A" matches "a" without letter case: it rewrites that value in place, adding no name and
  // moving nothing.
  ASSERT_TRUE(store.setValue(u"HKCU\\Order", u"A", {kRegString, u"changed"}));
  EXPECT_EQ(store.subKeys(u"HKCU\\Order"), (TextList{u"zeta", u"alpha", u"Mid"}));
  EXPECT_EQ(store.valueNames(u"HKCU\\Order"), (TextList{u"b", u"a", u"", u"c"}));

  ASSERT_TRUE(store.setAppSetting(u"App", u"S2", u"k2", u"1"));
  ASSERT_TRUE(store.setAppSetting(u"App", u"S1", u"k1", u"1"));
  ASSERT_TRUE(store.setAppSetting(u"App", u"s2", u"k0", u"1"));
  // The application and section names match without letter case, so "s2" joins "S2"; the sections
  // and the keys inside S2 keep the order in which they were first made.
  EXPECT_EQ(store.appSections(u"app"), (TextList{u"S2", u"S1"}));
  EXPECT_EQ(store.appKeys(u"APP", u"S2"), (TextList{u"k2", u"k0"}));
}

TEST_F(SettingsStoreTest, DeletingAKeyTakesItsSubtreeAndLeavesItsSiblings) {
  ASSERT_TRUE(store.setValue(u"HKCU\\T\\A\\B\\C", u"deep", {kRegString, u"1"}));
  ASSERT_TRUE(store.setValue(u"HKCU\\T\\A", u"top", {kRegString, u"1"}));
  ASSERT_TRUE(store.setValue(u"HKCU\\T\\AB", u"sibling", {kRegString, u"1"}));
  // Deleting T\A takes everything below it but not T\AB, whose name starts with the same letters.
  EXPECT_TRUE(store.deleteKey(u"hkcu\\t\\a"));
  EXPECT_FALSE(store.keyExists(u"HKCU\\T\\A"));
  EXPECT_FALSE(store.keyExists(u"HKCU\\T\\A\\B\\C"));
  EXPECT_FALSE(store.value(u"HKCU\\T\\A", u"top"));
  EXPECT_EQ(store.value(u"HKCU\\T\\AB", u"sibling")->data, u"1");
  EXPECT_EQ(store.subKeys(u"HKCU\\T"), TextList{u"AB"});
  // A key made again after its deletion starts empty.
  ASSERT_TRUE(store.createKey(u"HKCU\\T\\A\\B"));
  // A key made again after its deletion has none of the old key's values or sub-keys.
  EXPECT_TRUE(store.valueNames(u"HKCU\\T\\A\\B").empty());
  EXPECT_TRUE(store.subKeys(u"HKCU\\T\\A\\B").empty());
  // Missing keys and the roots themselves are not deleted.
  EXPECT_FALSE(store.deleteKey(u"HKCU\\T\\Missing"));
  // Both this call and the one before it return false, and T\AB is still there afterward.
  EXPECT_FALSE(store.deleteKey(u"HKEY_CURRENT_USER"));
  EXPECT_TRUE(store.keyExists(u"HKCU\\T\\AB"));
}

TEST_F(SettingsStoreTest, ValuesAndMissingThings) {
  // A key that was never made gives no value, no sub-keys and a failed delete, without creating
  // anything.
  EXPECT_FALSE(store.value(u"HKCU\\Nothing", u"x"));
  EXPECT_TRUE(store.subKeys(u"HKCU\\Nothing").empty());
  EXPECT_FALSE(store.deleteValue(u"HKCU\\Nothing", u"x"));
  // The empty name holds the key's default value; deleting that value leaves the key itself in
  // place.
  ASSERT_TRUE(store.setValue(u"HKCU\\V", u"", {kRegString, u"default"}));
  EXPECT_EQ(store.value(u"HKCU\\V", u"")->data, u"default");
  EXPECT_TRUE(store.deleteValue(u"HKCU\\V", u""));
  EXPECT_FALSE(store.value(u"HKCU\\V", u""));
  EXPECT_TRUE(store.keyExists(u"HKCU\\V"));
}

TEST_F(SettingsStoreTest, NamesWithQuotesAndSqlStayData) {
  // Quotes, a semicolon and SQL words go into a key path, into value and setting names, and into
  // data; each must read back unchanged.
  const Text nasty = u"x'); DROP TABLE registry_keys; --\"";
  ASSERT_TRUE(store.setValue(u"HKCU\\" + nasty, nasty, {kRegString, nasty}));
  ASSERT_TRUE(store.setAppSetting(nasty, nasty, nasty, nasty));
  ASSERT_TRUE(store.setOwn(nasty, nasty));
  EXPECT_EQ(store.value(u"HKCU\\" + nasty, nasty)->data, nasty);
  EXPECT_EQ(store.appSetting(nasty, nasty, nasty), nasty);
  EXPECT_EQ(store.own(nasty), nasty);
  // After the SQL-like writes, the listing still works and shows the odd key as a single name.
  EXPECT_EQ(store.subKeys(u"HKCU"), TextList{nasty});
  // A pattern character is compared as itself.
  EXPECT_FALSE(store.appSetting(u"%", u"%", u"%"));
}

TEST_F(SettingsStoreTest, ApplicationSettingsDeleteByKeySectionOrApplication) {
  // Writing again with different letter case in the section and key updates the same setting, so
  // reading "score" gives "11".
  ASSERT_TRUE(store.setAppSetting(u"Orvalis", u"AppSettings\\Game", u"Score", u"10"));
  ASSERT_TRUE(store.setAppSetting(u"Orvalis", u"AppSettings\\Game", u"Level", u"3"));
  ASSERT_TRUE(store.setAppSetting(u"Orvalis", u"AppSettings\\Other", u"Name", u"n"));
  ASSERT_TRUE(store.setAppSetting(u"Orvalis", u"appsettings\\game", u"SCORE", u"11"));
  EXPECT_EQ(store.appSetting(u"orvalis", u"AppSettings\\Game", u"score"), u"11");

  // A key deletes one setting; an empty key deletes the whole section; an empty section and key
  // delete every section of the application.
  EXPECT_TRUE(store.deleteAppSetting(u"Orvalis", u"AppSettings\\Game", u"Score"));
  EXPECT_FALSE(store.appSetting(u"Orvalis", u"AppSettings\\Game", u"Score"));
  EXPECT_EQ(store.appSetting(u"Orvalis", u"AppSettings\\Game", u"Level"), u"3");

  EXPECT_TRUE(store.deleteAppSetting(u"Orvalis", u"AppSettings\\Game", u""));
  EXPECT_FALSE(store.appSetting(u"Orvalis", u"AppSettings\\Game", u"Level"));
  EXPECT_EQ(store.appSetting(u"Orvalis", u"AppSettings\\Other", u"Name"), u"n");

  EXPECT_TRUE(store.deleteAppSetting(u"Orvalis", u"", u""));
  EXPECT_TRUE(store.appSections(u"Orvalis").empty());
}

TEST_F(SettingsStoreTest, OwnSettings) {
  // A missing own setting reads as no value. Names match without letter case, and a later write
  // replaces the earlier one.
  EXPECT_FALSE(store.own(u"restriction switch"));
  ASSERT_TRUE(store.setOwn(u"Restriction Switch", u"0"));
  EXPECT_EQ(store.own(u"restriction switch"), u"0");
  ASSERT_TRUE(store.setOwn(u"restriction switch", u"!"));
  EXPECT_EQ(store.own(u"RESTRICTION SWITCH"), u"!");
  EXPECT_TRUE(store.deleteOwn(u"restriction switch"));
  EXPECT_FALSE(store.own(u"restriction switch"));
}

TEST_F(SettingsStoreTest, OwnSettingsReadStraightFromTheFile) {
  ASSERT_TRUE(store.setOwn(u"Protection", u"0130"));
  ASSERT_TRUE(store.setOwn(u"other", u"x"));
  // ReadOwn reads the named settings straight from a file path and gives one optional per name, in
  // the order asked.
  auto values = SettingsStore::ReadOwn(sandbox.databasePath(),
                                       {u"PROTECTION", u"restriction switch", u"other"});
  ASSERT_EQ(values.size(), 3u);
  EXPECT_EQ(values[0], u"0130");
  EXPECT_FALSE(values[1]);
  EXPECT_EQ(values[2], u"x");

  // A missing file stays missing; a file that is no database reads as nothing set.
  const std::string missing = sandbox.file("missing.db");
  // Reading a missing file neither creates it nor fails: it gives no value, and the stat below
  // proves the file is still absent.
  EXPECT_FALSE(SettingsStore::ReadOwn(missing, {u"protection"})[0]);
  struct stat st {};
  EXPECT_NE(::stat(missing.c_str(), &st), 0);
  const std::string text = sandbox.file("text.db");
  std::FILE* f = std::fopen(text.c_str(), "w");
  ASSERT_TRUE(f);
  std::fputs("not a database at all, just some text of a fair length\n", f);
  std::fclose(f);
  // A file that is not a database reads as nothing set, without an error.
  EXPECT_FALSE(SettingsStore::ReadOwn(text, {u"protection"})[0]);
}

TEST_F(SettingsStoreTest, EverythingSurvivesReopening) {
  ASSERT_TRUE(store.setValue(u"HKCU\\Keep", u"v", {kRegDword, u"7"}));
  ASSERT_TRUE(store.setAppSetting(u"A", u"S", u"K", u"kept"));
  ASSERT_TRUE(store.setOwn(u"protection", u"0130"));
  // ResetUser makes the next User() open the file again, so every kind of setting, with its stored
  // type, must come back from disk.
  SettingsStore::ResetUser();
  SettingsStore& again = SettingsStore::User();
  ASSERT_TRUE(again.isOpen());
  auto v = again.value(u"HKCU\\Keep", u"v");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->type, kRegDword);
  EXPECT_EQ(v->data, u"7");
  EXPECT_EQ(again.appSetting(u"A", u"S", u"K"), u"kept");
  EXPECT_EQ(again.own(u"protection"), u"0130");
}

TEST_F(SettingsStoreTest, AnUnopenableStoreFailsSoftly) {
  // A plain file where the folder should be.
  std::string blocked = sandbox.file("blocked");
  // An empty plain file where a folder is needed keeps the store from being made.
  std::FILE* f = std::fopen(blocked.c_str(), "w");
  ASSERT_TRUE(f);
  std::fclose(f);
  SettingsStore broken(blocked + "/orvanta/settings.db");
  // Every call on the unopened store fails softly: writes return false, reads give no value, and
  // listings are empty.
  EXPECT_FALSE(broken.isOpen());
  EXPECT_FALSE(broken.setValue(u"HKCU\\X", u"v", {kRegString, u"1"}));
  EXPECT_FALSE(broken.value(u"HKCU\\X", u"v"));
  EXPECT_FALSE(broken.setOwn(u"protection", u"1"));
  EXPECT_FALSE(broken.own(u"protection"));
  EXPECT_TRUE(broken.subKeys(u"HKCU").empty());
}

}  // namespace
}  // namespace orv
