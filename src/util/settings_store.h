// The per-user settings store: one SQLite database, $XDG_CONFIG_HOME/orvanta/settings.db
// (~/.config when XDG_CONFIG_HOME is unset), holding what Windows keeps in the registry
// (keys under their Windows paths, with typed values), the application settings, and
// settings of our own (the restriction settings among them). Every change runs in a
// transaction; key paths and names compare without regard to letter case; listings come
// in a stable order (the order of creation). Names are data, bound as parameters, never
// part of SQL text.
#pragma once

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "util/text.h"

namespace orv {

// Registry value types, with the numbers Windows gives them.
enum RegistryValueType : int {
  kRegString = 1,        // REG_SZ
  kRegExpandString = 2,  // REG_EXPAND_SZ
  kRegBinary = 3,        // REG_BINARY: `data` holds one character per byte (0-255)
  kRegDword = 4,         // REG_DWORD: `data` holds the number as decimal text
  kRegMultiString = 7,   // REG_MULTI_SZ: `data` holds the strings joined with CR LF
};

struct RegistryValue {
  int type = kRegString;
  Text data;
};

class SettingsStore {
 public:
  // The store of the user running the program, opened on first use.
  static SettingsStore& User();
  // Forgets the user's store, so that the next User() opens it again from the environment
  // (tests point XDG_CONFIG_HOME somewhere else between cases).
  static void ResetUser();
  // Where the user's store lives: $XDG_CONFIG_HOME/orvanta/settings.db, or under
  // ~/.config when XDG_CONFIG_HOME is unset or not absolute.
  static std::string UserDatabasePath();

  // Settings of our own ("protection", ...) read straight from the database at
  // `databasePath`: one look that neither makes the file nor prepares it for writing, as
  // every run takes at its start. Each name's value, nullopt where it is not set or the
  // database cannot be read.
  static std::vector<std::optional<Text>> ReadOwn(const std::string& databasePath,
                                                  std::initializer_list<TextView> names);

  // The same look, telling apart a store that is not there from one that is there but
  // cannot be trusted, so that protection can fail closed. A store whose file or folder
  // the user owns but others may write is made private first (`repaired` says so); one
  // that others own and may write is `kUnsafe`. `problem` says what is wrong, in words
  // for the user.
  struct OwnSettings {
    enum Status { kAbsent, kRead, kUnreadable, kUnsafe };
    Status status = kAbsent;
    std::string problem;
    bool repaired = false;
    std::vector<std::optional<Text>> values;
  };
  // A store that holds no settings of our own gets a note beside it saying so (see
  // OwnEmptyNotePath), and the next look believes the note while the store is the same
  // file, unchanged, without loading SQLite.
  static OwnSettings ReadOwnChecked(const std::string& databasePath,
                                    std::initializer_list<TextView> names);
  // Where that note lives: beside the store, "settings.db.no-own-settings". setOwn
  // removes it first.
  static std::string OwnEmptyNotePath(const std::string& databasePath);

  // Puts a damaged store (a file that is no database, or anything else in its place)
  // aside as "settings.db.damaged-N", so that a new one can be made; the old one is kept
  // for the user. True when nothing damaged is left in its place.
  static bool SetDamagedStoreAside(const std::string& databasePath, std::string* keptAs);

  // A store in the given database file (made, with its folder, when missing).
  explicit SettingsStore(const std::string& databasePath);
  ~SettingsStore();
  SettingsStore(const SettingsStore&) = delete;
  SettingsStore& operator=(const SettingsStore&) = delete;

  // False when the database could not be opened (or SQLite, loaded on first use, could
  // not be loaded); every call then fails softly.
  bool isOpen() const;

  // ---- the registry: keys are full paths such as "HKEY_CURRENT_USER\Software\Orvanta";
  // "/" is accepted for "\", and the short roots "HKCU", "HKLM", "HKCR", "HKU" name the
  // long ones. ----
  bool createKey(TextView key);  // with every missing parent; true when it exists after
  bool keyExists(TextView key);
  bool deleteKey(TextView key);    // with its whole subtree and values
  TextList subKeys(TextView key);  // the names of the direct children
  bool setValue(TextView key, TextView name, const RegistryValue& value);  // creates the key
  std::optional<RegistryValue> value(TextView key, TextView name);         // "" names the default
  bool deleteValue(TextView key, TextView name);
  TextList valueNames(TextView key);

  // ---- application settings: application, section, key ----
  std::optional<Text> appSetting(TextView application, TextView section, TextView key);
  bool setAppSetting(TextView application, TextView section, TextView key, TextView value);
  // An empty `key` deletes the whole section; an empty `section` the whole application.
  bool deleteAppSetting(TextView application, TextView section, TextView key);
  TextList appSections(TextView application);
  TextList appKeys(TextView application, TextView section);

  // ---- settings of our own, by name ("protection", "restriction switch", ...) ----
  std::optional<Text> own(TextView name);
  bool setOwn(TextView name, TextView value);
  bool deleteOwn(TextView name);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace orv
