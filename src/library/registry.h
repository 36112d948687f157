// The registry as scripts see it, kept in the user's settings store: root names, value
// paths written "ROOT\key\path\name", values read as text, and the changes that the
// restriction settings guard. Used by "設定" and the registry listings, and by the file
// family (associations, deleting keys).
#pragma once

#include <optional>

#include "core/restrictions.h"
#include "util/text.h"

namespace orv {

class Orv;

// The long name of a registry root ("HKEY_CURRENT_USER"), compared in upper case;
// nullopt when the name is not a root.
std::optional<Text> RegistryRootName(TextView name);

// A value's place: the key's full path (root included) and the value's name ("" for the
// default value).
struct RegistryValuePlace {
  Text root;  // the root as the script wrote it
  Text key;
  Text name;
};

// Cuts "ROOT\key\path\name": the root before the first backslash, the value name after
// the last. Reports error 32 when the backslashes are missing (warning) or the root is
// unknown (error); nullopt then.
std::optional<RegistryValuePlace> ParseRegistryValuePath(Orv& engine, TextView path);
// Cuts "ROOT\key\path" into the key's full path, reporting as above.
std::optional<Text> ParseRegistryKeyPath(Orv& engine, TextView path);

// A value as scripts read it: string values up to their first NUL (not expanded), a
// DWORD as eight hexadecimal digits, anything else as two-digit hexadecimal byte cells
// up to the first zero byte, joined with commas. nullopt when the key or value is missing.
std::optional<Text> RegistryReadText(TextView key, TextView name);

// How a guarded change of the user's settings went: done, refused by the restriction
// settings (already reported or declined by the user), or failed.
enum class SettingChange { kDone, kRefused, kFailed };

// Writes a string value, making the key when it is missing, once `askCategory` of the
// restriction settings allows it (a caller that has asked already passes -1).
SettingChange RegistryWriteString(Orv& engine, TextView key, TextView name, TextView value,
                                  int askCategory = kRegistryWrites);
// Deletes a key: with its whole subtree, or only a key without sub-keys (a key that has
// some is not deleted). Asks `askCategory` first, as writes do.
SettingChange RegistryDeleteKey(Orv& engine, TextView key, bool withSubtree,
                                int askCategory = kRegistryWrites);

}  // namespace orv
