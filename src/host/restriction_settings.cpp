// The restriction settings in the user's settings store.
#include "host/restriction_settings.h"

#include <sys/stat.h>

#include "core/engine.h"
#include "core/restrictions.h"
#include "util/settings_store.h"

namespace orv {

namespace {

constexpr const char* kCategoryNames[] = {
    "registry and file-association writes",
    "file writes and file operations",
    "system operations (shutdown, starting programs, deleting associations)",
    "confirmation: restricted statements are offered to the user instead of refused",
};

bool storeExists() {
  struct stat st {};
  return ::stat(SettingsStore::UserDatabasePath().c_str(), &st) == 0;
}

// The user's store for an option that changes it; reports when it cannot be opened.
SettingsStore* openStore(std::FILE* err) {
  SettingsStore& store = SettingsStore::User();
  if (store.isOpen()) return &store;
  std::fprintf(err, "orvalis: cannot open the settings store %s\n",
               SettingsStore::UserDatabasePath().c_str());
  return nullptr;
}

}  // namespace

std::pair<Text, Text> ReadUserRestrictionSettings() {
  // A user who never set anything has no store, and a run does not make one.
  if (!storeExists()) return {Text(), u"!"};
  // Only read: the store is prepared for writing when a script or an option writes to it.
  auto values = SettingsStore::ReadOwn(SettingsStore::UserDatabasePath(),
                                       {kProtectionSettingName, kRestrictionSwitchName});
  return {values[0].value_or(Text()), values[1].value_or(u"!")};
}

void ConnectRestrictionSettings(Orv& engine) {
  engine.readRestrictionSettings = ReadUserRestrictionSettings;
}

int SetProtectionOption(const std::string& categories, std::FILE* out, std::FILE* err) {
  for (char c : categories) {
    if (c < '0' || c > '3') {
      std::fprintf(err,
                   "orvalis: --protect takes category digits 0 to 3 (for example 13), or \"\" "
                   "to clear the protection\n");
      return 2;
    }
  }
  SettingsStore* store = openStore(err);
  if (!store) return 1;
  bool done = categories.empty() ? store->deleteOwn(kProtectionSettingName)
                                 : store->setOwn(kProtectionSettingName,
                                                 MakeProtectionSetting(fromUtf8(categories)));
  if (!done) {
    std::fprintf(err, "orvalis: the protection setting could not be saved\n");
    return 1;
  }
  std::fprintf(out, categories.empty() ? "Protection cleared.\n" : "Protection set.\n");
  return 0;
}

int SetRestrictionSwitchOption(const std::string& value, std::FILE* out, std::FILE* err) {
  if (value != "on" && value != "off") {
    std::fprintf(err, "orvalis: --restrict takes on or off\n");
    return 2;
  }
  SettingsStore* store = openStore(err);
  if (!store) return 1;
  bool done = value == "on" ? store->setOwn(kRestrictionSwitchName, u"0")
                            : store->deleteOwn(kRestrictionSwitchName);
  if (!done) {
    std::fprintf(err, "orvalis: the restriction switch could not be saved\n");
    return 1;
  }
  std::fprintf(out, "Restriction switch %s.\n", value.c_str());
  return 0;
}

int ShowSettingsOption(std::FILE* out, std::FILE*) {
  auto [protection, restrictionSwitch] = ReadUserRestrictionSettings();
  std::fprintf(out, "Settings store: %s%s\n", SettingsStore::UserDatabasePath().c_str(),
               storeExists() ? "" : " (not made yet)");
  unsigned marks = ProtectionCategories(protection);
  if (marks == 0) std::fprintf(out, "Protection: none\n");
  if (marks != 0) std::fprintf(out, "Protection:\n");
  for (unsigned d = 0; d < 10; ++d) {
    if (!(marks & (1u << d))) continue;
    std::fprintf(out, "  %u  %s\n", d, d < 4 ? kCategoryNames[d] : "(no meaning)");
  }
  if (!ProtectionSettingIntact(protection))
    std::fprintf(out, "  the stored setting \"%s\" is damaged; set it again with --protect\n",
                 toUtf8(protection).c_str());
  std::fprintf(out, "Restriction switch: %s\n", restrictionSwitch == u"0" ? "on" : "off");
  return 0;
}

}  // namespace orv
