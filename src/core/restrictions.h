// Command restrictions: the user's protection setting marks categories of dangerous
// operations that scripts may not run (or may run only after the user confirms each
// statement), and the restriction switch turns a fixed set of operations into no-ops.
#pragma once

#include "util/text.h"

namespace orv {

class Orv;

enum RestrictionCategory : int {
  kRegistryWrites = 0,    // registry and file-association writes
  kFileWrites = 1,        // file writes and file operations
  kSystemOperations = 2,  // shutdown, starting programs, deleting associations
  kConfirmation = 3,      // restricted statements are offered to the user instead
};

// Marks the categories a protection setting names. The setting is a string of decimal
// digits: a check digit, the category digits, and a check term; the check digit is the
// sum of all the other digits modulo 10. An empty setting restricts nothing. A damaged
// setting is reported, and the digits it holds restrict all the same.
void ReadProtectionSetting(Orv& engine, TextView setting);

// The categories a protection setting marks, as bits (category d is bit d): every digit
// between the check digit and the check term.
unsigned ProtectionCategories(TextView setting);
// Whether a protection setting passes its check (an empty setting does).
bool ProtectionSettingIntact(TextView setting);

// The protection setting for the given categories ("13" marks categories 1 and 3), with
// its check digit and a check term of 0.
Text MakeProtectionSetting(TextView categories);

// Whether the operation of `category` may run; asks or reports as the setting says.
bool Allowed(Orv& engine, int category);

// Whether the restriction switch turns the switchable operations into no-ops.
bool RestrictedSwitchOn(const Orv& engine);

}  // namespace orv
