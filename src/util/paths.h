// Paths as scripts write them: "\" and "/" both accepted, drive letters mapped to a
// configurable root ("/" by default), "/" handed back to scripts.
#pragma once

#include <string>

#include "util/text.h"

namespace orv {

// The text after the last "\" or "/" (the whole path when there is none).
Text FileNamePart(TextView path);
// The text up to and including the last "\" or "/" ("" when there is none).
Text FolderPart(TextView path);
// The lower-cased text after the last "." of the file-name part ("" when none).
Text Extension(TextView path);
// The path with a separator appended when it does not end in "\" or "/" ("/" is added).
Text WithTrailingSeparator(TextView path);
// A relative path joined to `base`; an absolute path ("/...", "\...", "C:...") unchanged.
Text ResolvePath(TextView path, TextView base);
// `to` relative to `from`: the common part is backed up to its last separator, then one
// "../" for every separator of `from` beyond it, then the rest of `to`.
Text RelativePath(TextView from, TextView to);

// Where a drive letter ("C:") points; "/" unless set (ORVANTA_DRIVE_ROOT).
std::string driveRoot();
void setDriveRoot(const std::string& root);

// A script's path turned into a path of the operating system: "\" becomes "/", a leading
// drive letter is mapped to the drive root.
std::string toSystemPath(TextView path);
// Windows does not tell letter case apart in file names, and scripts written there count
// on it. Where `systemPath` does not exist as written, it is looked up folder by folder:
// each part that is missing is replaced by the one entry of its folder that matches it
// ignoring letter case (full-width letters included; width is not folded); where no
// entry or several match, that part and the rest stay as written. So a file to be made
// keeps the name written, in the folders found.
std::string FindIgnoringCase(const std::string& systemPath);
// toSystemPath, then FindIgnoringCase: the path of the file a script means.
std::string toSystemPathIgnoringCase(TextView path);

// A path of the operating system handed back to a script ("/" separators).
Text fromSystemPath(const std::string& path);

// Special folders from the XDG conventions, each with a trailing "/".
Text HomeFolder();
Text DesktopFolder();
Text DocumentsFolder();
Text TempFolder();
// $XDG_DATA_HOME (~/.local/share) and $XDG_CONFIG_HOME (~/.config).
Text DataHomeFolder();
Text ConfigHomeFolder();
// Where menu entries live ($XDG_DATA_HOME/applications): the start menu and its programs.
Text ApplicationsFolder();
// Entries started at log-in ($XDG_CONFIG_HOME/autostart).
Text AutostartFolder();

}  // namespace orv
