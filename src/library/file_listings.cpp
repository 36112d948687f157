// What scripts ask of the file system without changing it: listings of files, folders
// and drives, searches, sizes and dates, the parts of a path, the working folder, the
// script's own place, the special folders and the files handed to the script.
#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <utility>

#include "core/engine.h"
#include "core/evaluate.h"
#include "core/restrictions.h"
#include "library/arguments.h"
#include "library/file_family.h"
#include "library/files.h"
#include "library/files_internal.h"
#include "util/dates.h"
#include "util/drives.h"
#include "util/japanese.h"
#include "util/paths.h"
#include "util/serialize.h"

namespace orv {

namespace {

// A path pattern cut into the folder (as the system writes it, "" for the current
// folder) and the lower-cased patterns of its file-name part (none: every entry).
struct PathPattern {
  std::string folder;
  TextList patterns;
};

PathPattern cutPattern(TextView argument) {
  PathPattern p;
  p.folder = toSystemPathIgnoringCase(FolderPart(argument));
  for (const Text& piece : split(toLowerCase(FileNamePart(argument)), u";"))
    if (!piece.empty()) p.patterns.push_back(piece);
  return p;
}

std::string inFolder(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// Whether an entry of a listing is a folder: its full path is tested, so a symbolic link
// to a folder counts as one.
bool entryIsFolder(const std::string& folder, const std::string& name) {
  return IsFolder(inFolder(folder, name));
}

// The entries of one folder that a listing takes, each once per pattern it matches.
TextList matchingEntries(const PathPattern& p, bool folders) {
  TextList out;
  const auto names = FolderEntries(p.folder);
  if (!names) return out;
  for (const std::string& name : *names) {
    if (entryIsFolder(p.folder, name) != folders) continue;
    const Text text = fromSystemPath(name);
    const Text suffix = folders ? Text(u"/") : Text();
    if (p.patterns.empty()) {
      out.push_back(text + suffix);
      continue;
    }
    const Text lower = toLowerCase(text);
    for (const Text& pattern : p.patterns)
      if (MatchesWildcard(lower, pattern)) out.push_back(text + suffix);
  }
  return out;
}

using FolderIdentity = std::pair<dev_t, ino_t>;

// The folder's own entries, then each sub-folder's, with the sub-folder's name in front.
// A folder already listed (reached again through a symbolic link) is not entered again,
// so a link that points back up the tree cannot make the listing endless.
void listTree(const PathPattern& p, bool folders, const Text& prefix,
              std::set<FolderIdentity>& seen, TextList& out) {
  struct stat st {};
  if (::stat(p.folder.empty() ? "." : p.folder.c_str(), &st) != 0 ||
      !seen.insert({st.st_dev, st.st_ino}).second)
    return;
  for (Text& entry : matchingEntries(p, folders)) out.push_back(prefix + entry);
  const auto names = FolderEntries(p.folder);
  if (!names) return;
  for (const std::string& name : *names) {
    if (!entryIsFolder(p.folder, name)) continue;
    PathPattern sub{inFolder(p.folder, name), p.patterns};
    listTree(sub, folders, prefix + fromSystemPath(name) + u"/", seen, out);
  }
}

Text joinCells(const TextList& cells) {
  Text out;
  for (size_t i = 0; i < cells.size(); ++i) {
    if (i) out.push_back(u',');
    out += Escape(cells[i]);
  }
  return out;
}

Text folderText(const std::string& path) {
  return WithTrailingSeparator(fromSystemPath(path));
}

Text currentFolder() {
  char buffer[4096];
  if (!::getcwd(buffer, sizeof buffer)) return Text();
  return folderText(buffer);
}

// Stats the evaluated path of a function, reporting a failure.
bool statPath(Orv& engine, const Text& path, struct stat& st) {
  if (!path.empty() && ::stat(toSystemPathIgnoringCase(path).c_str(), &st) == 0) return true;
  ReportReadFailure(engine, path, path.empty() ? ENOENT : errno);
  return false;
}

}  // namespace

// ---- listings ----

void FunctionFileList(Orv& engine, Text& result, const Text& args) {
  result = joinCells(matchingEntries(cutPattern(Evaluate(engine, args)), false));
}

void FunctionFolderList(Orv& engine, Text& result, const Text& args) {
  result = joinCells(matchingEntries(cutPattern(Evaluate(engine, args)), true));
}

namespace {
Text treeListing(Orv& engine, const Text& args, bool folders) {
  if (RestrictedSwitchOn(engine)) return Text();
  const Text argument = Evaluate(engine, args);
  if (folders && argument.empty()) return Text();
  std::set<FolderIdentity> seen;
  TextList cells;
  listTree(cutPattern(argument), folders, Text(), seen, cells);
  return joinCells(cells);
}
}  // namespace

void FunctionAllFilesList(Orv& engine, Text& result, const Text& args) {
  result = treeListing(engine, args, false);
}

void FunctionAllFoldersList(Orv& engine, Text& result, const Text& args) {
  result = treeListing(engine, args, true);
}

void FunctionDriveList(Orv&, Text& result, const Text&) {
  result.clear();
  for (const std::string& drive : MountedDrives()) {
    if (!result.empty()) result.push_back(u',');
    result += fromSystemPath(drive);
  }
}

void FunctionDriveSearch(Orv& engine, Text& result, const Text& args) {
  result.clear();
  const double n = ToNumberOfValue(engine, args);
  const auto drives = MountedDrives();
  if (n >= 0 && n < static_cast<double>(drives.size()))
    result = fromSystemPath(drives[static_cast<size_t>(n)]);
}

void FunctionFileSearch(Orv& engine, Text& result, const Text& args) {
  result.clear();
  const PathPattern p = cutPattern(Evaluate(engine, args));
  const TextList found = matchingEntries(p, false);
  if (!found.empty()) result = found.front();
}

// The first entry of the folder whose name has no extension (the pattern "*." of the
// platform), folders included, hidden entries not.
void FunctionFolderSearch(Orv& engine, Text& result, const Text& args) {
  result.clear();
  const Text argument = Evaluate(engine, args);
  const std::string folder = toSystemPathIgnoringCase(FolderPart(argument));
  const Text prefix = toLowerCase(FileNamePart(argument));
  const auto names = FolderEntries(folder);
  if (!names) return;
  for (const std::string& name : *names) {
    const Text text = fromSystemPath(name);
    const Text lower = toLowerCase(text);
    if (startsWith(lower, prefix) &&
        TextView(lower).substr(prefix.size()).find(u'.') == Text::npos && lower.front() != u'.') {
      result = text;
      return;
    }
  }
}

// ---- one file ----

void FunctionFileSize(Orv& engine, Text& result, const Text& args) {
  result.clear();
  const Text path = Evaluate(engine, args);
  struct stat st {};
  if (statPath(engine, path, st)) result = intText(static_cast<long long>(st.st_size));
}

void FunctionFileDate(Orv& engine, Text& result, const Text& args) {
  result.clear();
  const Text path = Evaluate(engine, args);
  struct stat st {};
  if (statPath(engine, path, st)) result = DateText(SerialFromUnixTime(st.st_mtime));
}

// ---- parts of a path ----

void FunctionFolderOnly(Orv& engine, Text& result, const Text& args) {
  const Text path = Evaluate(engine, args);
  const Text folder = FolderPart(path);
  result = folder.empty() ? path : folder;
}

void FunctionNameOnly(Orv& engine, Text& result, const Text& args) {
  result = FileNamePart(Evaluate(engine, args));
}

void FunctionExtensionOnly(Orv& engine, Text& result, const Text& args) {
  result = toLowerCase(Extension(Evaluate(engine, args)));
}

void FunctionRelativePath(Orv& engine, Text& result, const Text& args) {
  const TextList a = EvaluatedArguments(engine, args);
  result = RelativePath(ArgText(a, 0), ArgText(a, 1));
}

// ---- the script and its folders ----

void FunctionWorkingFolder(Orv&, Text& result, const Text&) {
  result = currentFolder();
}

// The folder of the running script. A relative folder was entered when the run began,
// so it is the current folder.
void FunctionScriptFolder(Orv& engine, Text& result, const Text&) {
  const Text folder = FolderPart(engine.mainFilePath);
  if (!folder.empty() && (folder.front() == u'/' || folder.front() == u'\\' ||
                          (folder.size() >= 2 && folder[1] == u':')))
    result = WithTrailingSeparator(fromSystemPath(toSystemPath(folder)));
  else
    result = currentFolder();
}

void FunctionScriptFileName(Orv& engine, Text& result, const Text&) {
  result = FileNamePart(engine.mainFilePath);
}

namespace {

struct DroppedFilesState : Orv::ModuleState {
  Text files;
  void resetForRun(Orv&) override { files.clear(); }
};

}  // namespace

Text& DroppedFiles(Orv& engine) {
  return engine.moduleState<DroppedFilesState>().files;
}

void FunctionDroppedFiles(Orv& engine, Text& result, const Text&) {
  result = DroppedFiles(engine);
}

// The start-up text cut at blanks outside double quotes, each piece without its quotes.
void FunctionSelectedFiles(Orv& engine, Text& result, const Text&) {
  TextList pieces;
  Text piece;
  bool quoted = false;
  auto finish = [&] {
    if (piece.size() >= 2 && piece.front() == u'"' && piece.back() == u'"')
      piece = piece.substr(1, piece.size() - 2);
    if (!piece.empty()) pieces.push_back(piece);
    piece.clear();
  };
  for (char16_t c : engine.startupText) {
    if (c == u'"') quoted = !quoted;
    if (c == u' ' && !quoted)
      finish();
    else
      piece.push_back(c);
  }
  finish();
  result = joinCells(pieces);
}

// ---- special folders ----

void FunctionTempFolder(Orv&, Text& result, const Text&) {
  result = TempFolder();
}
void FunctionDesktopFolder(Orv&, Text& result, const Text&) {
  result = DesktopFolder();
}
void FunctionDocumentsFolder(Orv&, Text& result, const Text&) {
  result = DocumentsFolder();
}
void FunctionStartMenuFolder(Orv&, Text& result, const Text&) {
  result = ApplicationsFolder();
}
void FunctionStartupFolder(Orv& engine, Text& result, const Text&) {
  result = Allowed(engine, kSystemOperations) ? AutostartFolder() : Text();
}
// Folders Linux does not have (the system's own folders, favourites, "send to"): empty.
void FunctionNoSuchFolder(Orv&, Text& result, const Text&) {
  result.clear();
}

}  // namespace orv
