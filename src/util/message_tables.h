// The program's fixed vocabularies (error messages, constant names, colour names, note
// names, dialog flags, application names), kept as "key=value" line tables compiled
// into the program. A table is looked up by its number.
#pragma once

#include <utility>
#include <vector>

#include "util/text.h"

namespace orv {

// Table numbers.
enum : int {
  kNoteNames = 104,
  kDriveProperties = 105,
  kErrorMessages = 106,
  kMessageBoxKinds = 201,
  kArchiveSwitches = 202,
  kApplicationNames = 203,
  kFileAttributes = 204,
  kOnOffConstants = 205,
  kColourNames = 206,
  kMousePointers = 207,
  kDialogFlags1 = 208,
  kDialogFlags2 = 209,
  kDialogFlags3 = 210,
  kAddOnComponents = 211,
};

// The whole table as its lines' (key, value) pairs, in order; empty for an unknown id.
const std::vector<std::pair<Text, Text>>& TableRows(int id);

// The value of the first line whose key is exactly `key`; "" when absent. Messages keep
// their literal "\n" and "%1" sequences.
Text TableValue(int id, TextView key);

// The value for `name` read as a 32-bit integer; -1 when absent.
long TableNumber(int id, TextView name);

}  // namespace orv
