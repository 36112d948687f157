// Registry, settings files and application settings: "設定" as command and function,
// the registry listings, and the settings-file changes other families make.
#pragma once

#include "library/registry.h"
#include "util/text.h"

namespace orv {

class Orv;

// Binds the family's commands and functions to their rows.
void RegisterSettings(Orv& engine);

// The INI file that "設定" reads and writes, as the property "設定ファイル" named it ("" until
// a script names one; a fresh run forgets it).
Text& SettingsFile(Orv& engine);

// Removes a key (or, with an empty `key`, the whole section) from the settings file the
// property "設定ファイル" names, once file writes are allowed. Fails when no settings file
// is named or the file cannot be rewritten.
SettingChange DeleteSettingsFileEntry(Orv& engine, TextView section, TextView key);

}  // namespace orv
