// Helpers shared by the modules of the file family: kinds, wildcards, existence tests and
// the reports of failed reads and writes.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "util/text.h"
#include "util/wildcards.h"

namespace orv {

class Orv;

// A file-kind word as kinds are compared: upper case, full width ("utf8" is "ＵＴＦ８").
Text FileKindKey(TextView kind);

// Whether the path names a CSV file (".csv" in any case).
bool IsCsvPath(TextView path);

// The pattern match of listings, on lower-cased names: "*" any run, "?" any character,
// "#" a digit, "[abc]", "[a-z]" and "[!a-z]" character lists.

// Whether anything (a file, a folder, a symbolic link, even a dangling one) is at the path.
bool EntryExists(const std::string& path);
bool IsFolder(const std::string& path);  // following symbolic links

// The system's description of an errno value.
Text ErrorDescription(int error);

// A failed read of `path` (the evaluated path text): 204 when the path is "0" (a script
// that forgot the brackets around a path), 201 when nothing is there, 210 otherwise; all
// with the warning icon.
void ReportReadFailure(Orv& engine, TextView path, int error);

// A failed write: 202 with the path when the path is at fault (missing folder, a folder in
// the way, no permission, read-only), 203 with the system's description otherwise.
void ReportWriteFailure(Orv& engine, TextView path, int error);

// The names of a folder's entries ("." and ".." left out), in name order so that
// listings come out the same every time; nullopt when the folder cannot be read.
std::optional<std::vector<std::string>> FolderEntries(const std::string& folder);

}  // namespace orv
