// A private home for tests that touch the user's settings: HOME and XDG_CONFIG_HOME point
// into a fresh temporary folder while the sandbox lives, and the user's settings store is
// opened afresh there (and again after the test, from the environment as it was).
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>

#include "util/settings_store.h"

namespace orv {

class SettingsSandbox {
 public:
  SettingsSandbox() {
    std::string pattern = (std::filesystem::temp_directory_path() / "orv-settings-XXXXXX").string();
    root_ = ::mkdtemp(pattern.data());
    save("HOME");
    save("XDG_CONFIG_HOME");
    ::setenv("HOME", root_.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    SettingsStore::ResetUser();
  }
  ~SettingsSandbox() {
    SettingsStore::ResetUser();
    restore("HOME", home_);
    restore("XDG_CONFIG_HOME", config_);
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  SettingsSandbox(const SettingsSandbox&) = delete;
  SettingsSandbox& operator=(const SettingsSandbox&) = delete;

  const std::filesystem::path& root() const { return root_; }
  std::string file(const std::string& name) const { return (root_ / name).string(); }
  // Where the user's settings database lives inside the sandbox.
  std::string databasePath() const { return (root_ / "config/orvanta/settings.db").string(); }

 private:
  void save(const char* name) {
    const char* v = ::getenv(name);
    (std::string(name) == "HOME" ? home_ : config_) =
        v ? std::optional<std::string>(v) : std::nullopt;
  }
  static void restore(const char* name, const std::optional<std::string>& value) {
    if (value)
      ::setenv(name, value->c_str(), 1);
    else
      ::unsetenv(name);
  }

  std::filesystem::path root_;
  std::optional<std::string> home_, config_;
};

}  // namespace orv
