// Helpers shared by the modules of the file family.
#include <dirent.h>
#include <errno.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "core/engine.h"
#include "core/errors.h"
#include "library/files_internal.h"
#include "util/japanese.h"

namespace orv {

// Trims, then upper-cases, then widens, so " utf8 ", "UTF8" and "ＵＴＦ８" all give the same key.
Text FileKindKey(TextView kind) {
  return toFullWidth(toUpperCase(trim(kind)));
}

// The path is lower-cased first, so "DATA.CSV" counts too.
bool IsCsvPath(TextView path) {
  return endsWith(asciiLower(path), u".csv");
}

bool EntryExists(const std::string& path) {
  struct stat st {};
  // lstat does not follow the link, so a dangling link still counts as existing; an empty path
  // gives false without a system call.
  return !path.empty() && ::lstat(path.c_str(), &st) == 0;
}

bool IsFolder(const std::string& path) {
  struct stat st {};
  // stat follows links, so a link to a folder counts as a folder.
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

Text ErrorDescription(int error) {
  char buffer[256];
  // The result is passed straight to fromUtf8 as a string pointer, which may point into `buffer`
  // or to a fixed text.
  return fromUtf8(::strerror_r(error, buffer, sizeof buffer));
}

void ReportReadFailure(Orv& engine, TextView path, int error) {
  // The "0" test comes first, so a path of "0" gets 204 whatever the error was.
  if (path == u"0") {
    ReportError(engine, ErrorCode::FileNotFoundUnquoted, MsgIcon::Warning, path);
    return;
  }
  // An empty path and the errors that mean nothing is at the path give 201; any other error, for
  // example EACCES, gives 210.
  const bool missing = path.empty() || error == ENOENT || error == ENOTDIR || error == ENAMETOOLONG;
  ReportError(engine, missing ? ErrorCode::FileNotFound : ErrorCode::CannotOpen, MsgIcon::Warning,
              path);
}

void ReportWriteFailure(Orv& engine, TextView path, int error) {
  switch (error) {
    // An error of 0 is handled like the path errors, so the path is named in the report rather
    // than a system description.
    case 0:  // an empty name or a name ending in a separator
    case ENOENT:
    case ENOTDIR:
    case EISDIR:
    case EACCES:
    case EPERM:
    case EROFS:
    case ENAMETOOLONG:
    case EINVAL:
      ReportError(engine, ErrorCode::InvalidOrReadOnlyFolder, MsgIcon::Error, path);
      return;
    default:
      ReportError(engine, ErrorCode::CannotSaveFile, MsgIcon::Error, ErrorDescription(error));
  }
}

std::optional<std::vector<std::string>> FolderEntries(const std::string& folder) {
  // An empty folder text lists the working folder ".".
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return std::nullopt;
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  // The sort is by byte value, so "B" comes before "a".
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace orv
