// The file commands: copying, moving, renaming and deleting files and folders (the
// recycle-bin forms go to the user's trash), opening documents with the desktop's
// program for them, making folders and shortcuts.
#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "core/binding.h"
#include "core/engine.h"
#include "core/errors.h"
#include "core/evaluate.h"
#include "core/restrictions.h"
#include "core/statement.h"
#include "library/arguments.h"
#include "library/file_family.h"
#include "library/files.h"
#include "library/files_internal.h"
#include "util/japanese.h"
#include "util/paths.h"
#include "util/text_files.h"
#include "util/trash.h"

extern char** environ;

namespace orv {

namespace fs = std::filesystem;

namespace {

// A failed step of a file operation: the path and the system's reason.
void reportOperationFailure(Orv& engine, const std::string& path, int error) {
  ReportMessage(engine, ErrorText::FileOperationFailed, MsgIcon::Error,
                fromSystemPath(path) + Text(kCrLf) + ErrorDescription(error));
}

std::string joinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

std::string lastName(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  const size_t slash = p.rfind('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

// The entries a source names: itself when it exists, or the entries of its folder whose
// names match its wildcard pattern (hidden ones included).
std::vector<std::string> expandSource(TextView source) {
  std::string path = toSystemPathIgnoringCase(source);
  while (path.size() > 1 && path.back() == '/') path.pop_back();  // "folder/" is the folder
  if (EntryExists(path)) return {path};
  const Text pattern = FileNamePart(source);
  std::vector<std::string> found;
  if (!HasWildcard(pattern)) return found;
  const std::string folder = toSystemPathIgnoringCase(FolderPart(source));
  const Text lowerPattern = toLowerCase(pattern);
  if (auto names = FolderEntries(folder))
    for (const std::string& name : *names)
      if (MatchesWildcard(toLowerCase(fromSystemPath(name)), lowerPattern))
        found.push_back(joinPath(folder, name));
  return found;
}

// Whether an existing destination may be replaced: in silent mode always; otherwise the
// user is asked, as a file manager would.
bool mayReplace(Orv& engine, const std::string& destination, bool silent) {
  if (silent || !EntryExists(destination)) return true;
  return engine.ui.messageBox(
             u"「" + fromSystemPath(destination) + u"」は既にあります。\r\n置き換えますか？",
             engine.title, MsgButtons::YesNo, MsgIcon::Question) == kYes;
}

// Whether `inner` lies inside (or is) `outer`, so that copying or moving `outer` into it
// would never end.
bool isInside(const std::string& inner, const std::string& outer) {
  std::error_code ec;
  const fs::path a = fs::weakly_canonical(inner, ec);
  const fs::path b = fs::weakly_canonical(outer, ec);
  if (ec) return false;
  auto ai = a.begin();
  for (auto bi = b.begin(); bi != b.end(); ++bi, ++ai)
    if (ai == a.end() || *ai != *bi) return false;
  return true;
}

// Copies a file, a symbolic link or a whole folder (links are copied as links, so a link
// that points back up the tree is not followed).
bool copyEntry(const std::string& from, const std::string& to) {
  struct stat st {};
  if (::lstat(from.c_str(), &st) != 0) return false;
  if (S_ISDIR(st.st_mode) && isInside(to, from)) {
    errno = EINVAL;
    return false;
  }
  std::error_code ec;
  if (S_ISREG(st.st_mode)) {
    if (IsFolder(to)) {
      errno = EISDIR;
      return false;
    }
    // Through a new file beside the destination, so that a failed copy never leaves
    // half a file and an old destination stays whole until the copy is done.
    return CopyFileReplacing(from, to, false);
  }
  if (S_ISLNK(st.st_mode)) {
    fs::remove(to, ec);
    fs::copy_symlink(from, to, ec);
  } else {
    fs::copy(from, to,
             fs::copy_options::recursive | fs::copy_options::copy_symlinks |
                 fs::copy_options::overwrite_existing,
             ec);
  }
  if (ec) errno = ec.value();
  return !ec;
}

bool moveEntry(const std::string& from, const std::string& to) {
  struct stat st {};
  if (::lstat(from.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && isInside(to, from)) {
    errno = EINVAL;
    return false;
  }
  if (::rename(from.c_str(), to.c_str()) == 0) return true;
  if (errno != EXDEV) return false;
  // Another file system: copy, then take the original away.
  if (!copyEntry(from, to)) return false;
  std::error_code ec;
  fs::remove_all(from, ec);
  if (ec) errno = ec.value();
  return !ec;
}

enum class FileOperation { Copy, Move, Rename, Delete };

// Where a source goes: into the destination when it is a folder (or names one with a
// final separator, or several sources go there), else to the destination itself.
std::string destinationFor(const std::string& source, const std::string& destination,
                           bool severalSources) {
  const bool folder = IsFolder(destination) ||
                      (!destination.empty() && destination.back() == '/') || severalSources;
  return folder ? joinPath(destination, lastName(source)) : destination;
}

void runFileOperation(StatementRecord& record, Orv& engine, FileOperation operation) {
  if (!Allowed(engine, kFileWrites)) return;
  if (trim(record.target) == u"すぐ") {
    // "すぐに削除" binds "すぐ" as the destination: the verb must be written "すぐ削除".
    ReportMessage(engine, ErrorText::UseShorterImmediateForm, MsgIcon::Warning, trim(record.verb));
    return;
  }
  const bool silent = contains(record.verb, u"すぐ");
  const Text source = Evaluate(engine, record.object);
  // "ごみ箱" may stand without brackets, as a word of the language.
  const bool trashWord = operation == FileOperation::Move && trim(record.target) == u"ごみ箱";
  const Text destination = operation == FileOperation::Delete || trashWord
                               ? Text(trashWord ? u"ごみ箱" : u"")
                               : Evaluate(engine, record.target);
  const bool toTrash = operation == FileOperation::Move && destination == u"ごみ箱";
  const std::vector<std::string> sources =
      source.empty() ? std::vector<std::string>{} : expandSource(source);
  if (sources.empty()) {
    ReportError(engine, ErrorCode::FileNotFound, MsgIcon::Error, source);
    return;
  }
  if (operation != FileOperation::Delete && destination.empty()) {
    MissingArgument(engine);
    return;
  }
  const std::string to = toSystemPathIgnoringCase(destination);
  const bool several = sources.size() > 1;
  if (several && (operation == FileOperation::Copy || operation == FileOperation::Move) &&
      !toTrash && !IsFolder(to) && ::mkdir(to.c_str(), 0777) != 0) {
    reportOperationFailure(engine, to, errno);
    return;
  }
  for (const std::string& from : sources) {
    bool ok = true;
    std::string failed = from;
    switch (operation) {
      case FileOperation::Copy: {
        const std::string target = destinationFor(from, to, several);
        failed = target;
        if (!mayReplace(engine, target, silent)) continue;
        ok = copyEntry(from, target);
        break;
      }
      case FileOperation::Move: {
        if (toTrash) {
          ok = MoveToTrash(from);
          break;
        }
        const std::string target = destinationFor(from, to, several);
        failed = target;
        if (!mayReplace(engine, target, silent)) continue;
        ok = moveEntry(from, target);
        break;
      }
      case FileOperation::Rename: {
        // Renaming stays in the source's folder and never replaces another entry.
        const std::string folder = fs::path(from).parent_path().string();
        const std::string target = joinPath(folder, toSystemPath(FileNamePart(destination)));
        failed = target;
        if (EntryExists(target) && target != from) {
          errno = EEXIST;
          ok = false;
        } else {
          ok = ::rename(from.c_str(), target.c_str()) == 0;
        }
        break;
      }
      case FileOperation::Delete: {
        struct stat st {};
        const bool plainFile = ::lstat(from.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
        if (!silent) {
          ok = MoveToTrash(from);
        } else if (plainFile) {
          ok = ::unlink(from.c_str()) == 0;
        } else {
          std::error_code ec;
          fs::remove_all(from, ec);
          if (ec) errno = ec.value();
          ok = !ec;
        }
        break;
      }
    }
    if (!ok) {
      reportOperationFailure(engine, failed, errno);
      return;
    }
    if (operation == FileOperation::Delete || (operation == FileOperation::Move && toTrash))
      MoveStoredAttributes(from, std::string());
    else if (operation != FileOperation::Copy)
      MoveStoredAttributes(from, failed);
  }
}

bool isFolderSeparator(char16_t c) {
  return isBlank(c) || c == u'、' || c == u'，' || c == u',' || c == u':' || c == u'：';
}

}  // namespace

void CommandCopy(StatementRecord& record, ProgramState& state) {
  Orv& engine = *state.engine;
  if (record.target.empty()) {
    // Without a destination the value goes to the clipboard as text. The error's word is
    // the command's name.
    static constexpr char16_t kCommandName[] = u"コピー";
    if (!engine.ui.setClipboardText(Evaluate(engine, record.object)))
      ReportError(engine, ErrorCode::UnknownCause, MsgIcon::Error,
                  ErrorDetailText(ErrorDetail::ClipboardCopyNotBuilt), kCommandName);
    return;
  }
  runFileOperation(record, engine, FileOperation::Copy);
}

void CommandMove(StatementRecord& record, ProgramState& state) {
  runFileOperation(record, *state.engine, FileOperation::Move);
}

void CommandRename(StatementRecord& record, ProgramState& state) {
  runFileOperation(record, *state.engine, FileOperation::Rename);
}

// "削除": the を-argument, as written, chooses what goes: "フォルダ" and a folder, a
// registry key, a settings-file entry, an association, or else files and folders.
void CommandDelete(StatementRecord& record, ProgramState& state) {
  Orv& engine = *state.engine;
  const Text what = trim(record.object);
  if (what.size() > 4 && startsWith(what, u"フォルダ") && isFolderSeparator(what[4])) {
    if (!Allowed(engine, kFileWrites)) return;
    const Text folder = Evaluate(engine, TextView(what).substr(5));
    if (::rmdir(toSystemPathIgnoringCase(folder).c_str()) != 0)
      ReportError(engine, ErrorCode::InvalidFolderName, MsgIcon::Error,
                  folder + Text(kCrLf) + ErrorDescription(errno));
    return;
  }
  if (startsWith(what, u"レジストリの")) {
    DeleteRegistryKey(engine, TextView(what).substr(6), trim(record.target));
    return;
  }
  if (startsWith(what, u"設定ファイルの")) {
    DeleteSettingsEntry(engine, TextView(what).substr(7));
    return;
  }
  if (endsWith(what, u"関連付け") || endsWith(what, u"関連づけ")) {
    DeleteAssociation(engine, what);
    return;
  }
  runFileOperation(record, engine, FileOperation::Delete);
}

// ---- opening documents ----

namespace {

bool isUrl(TextView text) {
  return contains(text, u"://") || startsWith(asciiLower(text), u"mailto:");
}

// Starts xdg-open with the document as its one argument (never through a shell); the
// child is reaped in the background so that it leaves no zombie behind.
int startOpener(const std::string& document) {
  std::string program = "xdg-open";
  std::vector<char*> argv{program.data(), const_cast<char*>(document.c_str()), nullptr};
  pid_t pid = 0;
  const int error = ::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
  if (error != 0) return error;
  std::thread([pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return 0;
}

}  // namespace

// "開け" (command): file (を), verb (で, "Open" by default).
void CommandOpenDocument(StatementRecord& record, ProgramState& state) {
  Orv& engine = *state.engine;
  if (!Allowed(engine, kFileWrites)) return;
  const Text verbRaw = BindExtra(record, {u"で"})[0];
  const Text verb = verbRaw.empty() ? Text(u"Open") : Evaluate(engine, verbRaw);
  const Text file = Evaluate(engine, record.object);
  const Text verbKey = asciiLower(trim(verb));
  if (!(verbKey.empty() || verbKey == u"open" || verbKey == u"explore" || verbKey == u"開く")) {
    // The desktop opens documents in one way only; printing or editing by verb it cannot.
    ReportMessage(engine, ErrorText::CannotOpenWithOperation, MsgIcon::Error, verb);
    return;
  }
  std::string document = isUrl(file) ? toUtf8(file) : toSystemPathIgnoringCase(file);
  if (file.empty() || (!isUrl(file) && !EntryExists(document))) {
    ReportError(engine, ErrorCode::FileNotFound, MsgIcon::Error, file);
    return;
  }
  // An absolute path, so that a name beginning with "-" is never read as an option.
  std::error_code ec;
  if (!isUrl(file)) document = fs::absolute(document, ec).lexically_normal().string();
  const int error = startOpener(document);
  if (error != 0)
    ReportMessage(engine, ErrorText::FileOpenerNotStarted, MsgIcon::Error,
                  file + Text(kCrLf) + ErrorDescription(error));
}

// ---- folders and shortcuts ----

bool CreateFolderFromKind(Orv& engine, TextView kindText) {
  const Text kind = trim(kindText);
  if (!startsWith(kind, u"フォルダ") || startsWith(kind, u"フォルダリスト")) return false;
  if (!Allowed(engine, kFileWrites)) return false;
  const Text folder = Evaluate(engine, TextView(kind).substr(4));
  return !folder.empty() && ::mkdir(toSystemPathIgnoringCase(folder).c_str(), 0777) == 0;
}

namespace {

// A string value of a desktop entry: its line breaks, tabs and backslashes escaped.
std::string entryValue(std::string_view value) {
  std::string out;
  for (char c : value) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else if (c == '\t')
      out += "\\t";
    else
      out.push_back(c);
  }
  return out;
}

// One argument of an Exec line, quoted; "%" is doubled so that no field code is read.
std::string quotedArgument(const std::string& argument) {
  std::string out = "\"";
  for (char c : argument) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') out.push_back('\\');
    if (c == '%') out.push_back('%');
    out.push_back(c);
  }
  return out + "\"";
}

std::string fileUrl(const std::string& absolutePath) {
  return "file://" + TrashInfoPath(absolutePath);
}

std::string shortcutFilePath(TextView path) {
  std::string p = toSystemPath(path);
  const Text lower = asciiLower(path);
  if (endsWith(lower, u".lnk")) return p.substr(0, p.size() - 4) + ".desktop";
  if (!endsWith(lower, u".desktop")) return p + ".desktop";
  return p;
}

// A program named without a folder, found on PATH as a launcher would find it.
std::string programOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (name.empty() || name.find('/') != std::string::npos || !path) return std::string();
  std::string folders = path;
  size_t start = 0;
  while (start <= folders.size()) {
    size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    const std::string folder = folders.substr(start, end - start);
    if (!folder.empty()) {
      const std::string candidate = joinPath(folder, name);
      struct stat st {};
      if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
          ::access(candidate.c_str(), X_OK) == 0)
        return candidate;
    }
    start = end + 1;
  }
  return std::string();
}

}  // namespace

bool CreateShortcut(Orv& engine, const Shortcut& shortcut) {
  auto fail = [&](const Text& why) {
    ReportError(engine, ErrorCode::UnknownCause, MsgIcon::Warning, why);
    return false;
  };
  if (shortcut.path.empty() || shortcut.target.empty())
    return fail(u"ショートカットの名前と対象が必要です。");
  if (!Allowed(engine, kFileWrites)) return false;
  const std::string file = shortcutFilePath(shortcut.path);
  const std::string given = toSystemPathIgnoringCase(shortcut.target);
  std::string target = EntryExists(given) ? std::string() : programOnPath(given);
  std::error_code ec;
  if (target.empty()) target = fs::absolute(given, ec).lexically_normal().string();
  std::string name = fs::path(file).stem().string();

  std::string entry = "[Desktop Entry]\nVersion=1.0\nName=" + entryValue(name) + "\n";
  struct stat st {};
  const bool program = ::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
                       ::access(target.c_str(), X_OK) == 0;
  if (program) {
    std::string exec = quotedArgument(target);
    if (!shortcut.arguments.empty()) {
      std::string arguments;
      for (char c : toUtf8(shortcut.arguments)) {
        if (c == '%') arguments.push_back('%');
        arguments.push_back(c == '\r' || c == '\n' ? ' ' : c);
      }
      exec += " " + arguments;
    }
    entry += "Type=Application\nExec=" + entryValue(exec) + "\n";
    if (!shortcut.workingFolder.empty())
      entry += "Path=" + entryValue(toSystemPathIgnoringCase(shortcut.workingFolder)) + "\n";
  } else {
    entry += "Type=Link\nURL=" + entryValue(fileUrl(target)) + "\n";
  }
  if (!shortcut.iconFile.empty())
    entry += "Icon=" + entryValue(toSystemPathIgnoringCase(shortcut.iconFile)) + "\n";

  const bool existed = EntryExists(file);
  if (!WriteFileReplacing(file, entry))
    return fail(fromSystemPath(file) + Text(kCrLf) + ErrorDescription(errno));
  // Desktops start only link files that are marked executable.
  if (!existed && ::stat(file.c_str(), &st) == 0)
    ::chmod(file.c_str(), (st.st_mode & 07777) | S_IXUSR);
  return true;
}

}  // namespace orv
