// INI files ("settings files"): sections of key=value lines, read and changed the way
// Windows programs expect. Section and key names compare without regard to letter case;
// a value loses its surrounding blanks and one pair of surrounding quotes; lines starting
// with ";" are comments. Changes keep every other line as it stands, and the file keeps
// its encoding and line ends; it is replaced whole, so a failure leaves the old file.
#pragma once

#include <optional>
#include <string>

#include "util/text.h"

namespace orv {

// ---- on the text of a file (lines joined with CR LF) ----

// The value of `key` in the first section called `section`; nullopt when missing.
std::optional<Text> IniValue(TextView content, TextView section, TextView key);
// The text with `key` set to `value`: the key's line is rewritten where it stands; a new
// key goes after the last line of its section, a new section at the end.
Text IniWithValue(TextView content, TextView section, TextView key, TextView value);
// The text without `key` in `section` (unchanged when there is none).
Text IniWithoutKey(TextView content, TextView section, TextView key);
// The text without the section: its header and every line up to the next header.
Text IniWithoutSection(TextView content, TextView section);

// Whether the names and value can be written without breaking the file's structure: no
// line breaks anywhere, a non-empty section and key, no "=" in the key and no key that
// would read as a header or a comment.
bool IniCanWrite(TextView section, TextView key, TextView value);

// ---- on files (system paths) ----

// The value, or nullopt when the file, the section or the key is missing.
std::optional<Text> ReadIniValue(const std::string& path, TextView section, TextView key);
// Sets a value, making the file when it is missing. False when the names or the value
// cannot be written (IniCanWrite) or the file cannot be replaced.
bool WriteIniValue(const std::string& path, TextView section, TextView key, TextView value);
// Removes a key, or the whole section when `key` is empty. Removing what is not there
// succeeds and leaves the file alone.
bool DeleteIniEntry(const std::string& path, TextView section, TextView key);

}  // namespace orv
