// The restriction settings in the user's settings store, and the orvalis options that
// set and show them, so that a user needs no other tool.
//
// Both live among the store's own settings:
//   "protection"          the protection setting: a check digit, the category digits
//                         and a check term (MakeProtectionSetting); absent restricts nothing
//   "restriction switch"  "0" turns the switch on; anything else, or absence, leaves it off
#pragma once

#include <cstdio>
#include <string>
#include <utility>

#include "util/text.h"

namespace orv {

class Orv;

inline constexpr TextView kProtectionSettingName = u"protection";
inline constexpr TextView kRestrictionSwitchName = u"restriction switch";

// The restriction settings as a run reads them. A store that is there but cannot be
// read, or that others may write, fails closed: `failedClosed`, with a protection
// setting that refuses every category, and `problem` naming the file and what is wrong.
struct UserRestrictionSettings {
  Text protection;         // "" when none is stored
  Text restrictionSwitch;  // "!" (off) when none is stored
  bool failedClosed = false;
  bool unsafe = false;    // others may write the store (else it cannot be read)
  bool repaired = false;  // the store was ours but open to others, and made private
  std::string problem;
};
UserRestrictionSettings ReadUserRestrictionSettingsChecked();

// The protection setting and the switch's value as every Run reads them; "" and "!"
// (nothing restricted, switch off) when there is no store.
std::pair<Text, Text> ReadUserRestrictionSettings();

// Has the engine read the user's restriction settings at every Run; a store that fails
// closed is reported, naming the file and the way to mend it.
void ConnectRestrictionSettings(Orv& engine);

// --protect CATEGORIES: stores the protection setting for the category digits 0 to 3
// ("" clears it). Returns the exit status; messages go to `err`.
int SetProtectionOption(const std::string& categories, std::FILE* out, std::FILE* err);
// --restrict on|off.
int SetRestrictionSwitchOption(const std::string& value, std::FILE* out, std::FILE* err);
// --show-settings: where the store is, the protected categories and the switch.
int ShowSettingsOption(std::FILE* out, std::FILE* err);

}  // namespace orv
