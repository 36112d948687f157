// "作れ" for folders and shortcuts.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/restrictions.h"
#include "support/script_harness.h"
#include "support/settings_sandbox.h"
#include "support/temp_folder.h"

namespace orv {
namespace {

using test_support::TempFolder;
namespace fs = std::filesystem;

// The script makes "a", makes it again with the imperative form, then asks for x/y while its
// parent x does not exist. The closing display shows that the run went on past both the existing
// folder and the failed nested one, with no error raised.
TEST(Create, FoldersOneLevelFailuresIgnored) {
  SettingsSandbox sandbox;
  TempFolder folder;
  ScriptHarness h;
  const std::string a = folder.file("a"), deep = folder.file("x/y");
  h.run("フォルダ「" + a + "」を作る\nフォルダ「" + a + "」を作れ\nフォルダ「" + deep +
        "」を作る\n「続く」を表示");
  EXPECT_TRUE(fs::is_directory(a));
  EXPECT_FALSE(fs::exists(deep));  // one level only, and the failure is silent
  EXPECT_TRUE(h.errorNumbers().empty());
  EXPECT_EQ(toUtf8(h.ui.output()), "続く\n");
}

TEST(Create, RestrictedFolderIsNotMade) {
  SettingsSandbox sandbox;
  TempFolder folder;
  ScriptHarness h;
  // Restricting the file-write category makes the folder statement raise error 99 instead of
  // creating anything.
  h.engine->restrictedCategories = 1u << kFileWrites;
  h.run("フォルダ「" + folder.file("a") + "」を作る");
  EXPECT_FALSE(fs::exists(folder.file("a")));
  EXPECT_EQ(h.errorNumbers(), std::vector<int>{99});
}

TEST(Create, ShortcutBecomesADesktopEntry) {
  SettingsSandbox sandbox;
  TempFolder folder;
  ScriptHarness h;
  h.run("ショートカット「" + folder.file("起動") + "」を「/bin/echo」の「こんにちは」で作る");
  EXPECT_TRUE(h.errorNumbers().empty());
  // The shortcut is written as a .desktop file beside the given name, with the target quoted on
  // its Exec line and the argument text included.
  const std::string entry = folder.read("起動.desktop");
  EXPECT_NE(entry.find("Exec=\"/bin/echo\""), std::string::npos) << entry;
  EXPECT_NE(entry.find("こんにちは"), std::string::npos) << entry;
}

TEST(Create, WindowsAndElementsWaitForTheObjectLayer) {
  ScriptHarness h;
  h.run("フォルダリスト1を作る\nボタン1を作れ\n自己解凍書庫を作る");
  // Three creation statements are expected to report exactly two 999 errors between them.
  EXPECT_EQ(h.errorNumbers(), (std::vector<int>{999, 999}));
}

}  // namespace
}  // namespace orv
