// The restriction settings in the user's settings store.
#include "host/restriction_settings.h"

#include <sys/stat.h>

#include <memory>
#include <string>

#include "core/engine.h"
#include "core/errors.h"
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

UserRestrictionSettings ReadUserRestrictionSettingsChecked() {
  UserRestrictionSettings out;
  out.restrictionSwitch = u"!";
  // A user who never set anything has no store, and a run neither makes one nor loads
  // SQLite to find that out. Only read: the store is prepared for writing when a script
  // or an option writes to it.
  const auto read = SettingsStore::ReadOwnChecked(SettingsStore::UserDatabasePath(),
                                                  {kProtectionSettingName, kRestrictionSwitchName});
  out.repaired = read.repaired;
  out.problem = read.problem;
  switch (read.status) {
    case SettingsStore::OwnSettings::kAbsent:
      break;
    case SettingsStore::OwnSettings::kRead:
      out.protection = read.values[0].value_or(Text());
      out.restrictionSwitch = read.values[1].value_or(u"!");
      break;
    case SettingsStore::OwnSettings::kUnreadable:
    case SettingsStore::OwnSettings::kUnsafe:
      // Protection fails closed: a store that cannot be read or trusted might have held
      // any protection, so every category is refused until the user mends it.
      out.failedClosed = true;
      out.unsafe = read.status == SettingsStore::OwnSettings::kUnsafe;
      out.protection = MakeProtectionSetting(u"012");
      break;
  }
  return out;
}

std::pair<Text, Text> ReadUserRestrictionSettings() {
  UserRestrictionSettings settings = ReadUserRestrictionSettingsChecked();
  return {settings.protection, settings.restrictionSwitch};
}

void ConnectRestrictionSettings(Orv& engine) {
  // The start of a packaged program reads the settings more than once; the problem is
  // told once.
  auto told = std::make_shared<std::string>();
  engine.readRestrictionSettings = [&engine, told] {
    UserRestrictionSettings settings = ReadUserRestrictionSettingsChecked();
    const Text where = fromUtf8(settings.problem);
    const std::string news = settings.problem + (settings.repaired ? "\nmade private" : "");
    const bool tell = news != *told;
    *told = news;
    if (tell && settings.failedClosed)
      ReportMessage(
          engine,
          settings.unsafe ? ErrorText::SettingsStoreUnsafe : ErrorText::SettingsStoreUnreadable,
          MsgIcon::Error, where);
    else if (tell && settings.repaired)
      std::fprintf(stderr, "orvalis: the settings store %s was open to others; made private\n",
                   SettingsStore::UserDatabasePath().c_str());
    return std::pair<Text, Text>{settings.protection, settings.restrictionSwitch};
  };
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
  // "--protect ''" is the way out of a damaged store: it is put aside and a new one made.
  // A store others may write is left to its owner to mend.
  const UserRestrictionSettings current = ReadUserRestrictionSettingsChecked();
  if (current.failedClosed && current.unsafe) {
    std::fprintf(
        err, "orvalis: the settings store is not safe (%s); make it writable by its owner only\n",
        current.problem.c_str());
    return 1;
  }
  if (current.failedClosed) {
    SettingsStore::ResetUser();
    std::string keptAs;
    if (!SettingsStore::SetDamagedStoreAside(SettingsStore::UserDatabasePath(), &keptAs)) {
      std::fprintf(err, "orvalis: the damaged settings store %s could not be put aside\n",
                   SettingsStore::UserDatabasePath().c_str());
      return 1;
    }
    std::fprintf(out, "The damaged settings store (%s) was kept as %s; a new one is made.\n",
                 current.problem.c_str(), keptAs.c_str());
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
  const UserRestrictionSettings settings = ReadUserRestrictionSettingsChecked();
  const Text& protection = settings.protection;
  const Text& restrictionSwitch = settings.restrictionSwitch;
  std::fprintf(out, "Settings store: %s%s\n", SettingsStore::UserDatabasePath().c_str(),
               storeExists() ? "" : " (not made yet)");
  if (settings.failedClosed)
    std::fprintf(
        out, "The store cannot be %s (%s): every protected category is refused until %s.\n",
        settings.unsafe ? "trusted" : "read", settings.problem.c_str(),
        settings.unsafe ? "only its owner may write it" : "orvalis --protect \"\" makes a new one");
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
