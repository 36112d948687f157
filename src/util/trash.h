// The user's wastebasket, as desktops on Linux keep it: $XDG_DATA_HOME/Trash, with the
// item in files/ and a note of where it came from and when in info/NAME.trashinfo, so
// that a file manager can put it back.
#pragma once

#include <string>

namespace orv {

// The trash folder (ending in "/").
std::string TrashFolder();

// Moves a file, folder or symbolic link into the trash; `trashedName` receives its name
// inside files/. False on failure (errno tells why), the item then stays where it was.
bool MoveToTrash(const std::string& path, std::string* trashedName = nullptr);

// The path as a .trashinfo file writes it: every byte outside the unreserved set and "/"
// as %XX.
std::string TrashInfoPath(const std::string& absolutePath);

}  // namespace orv
