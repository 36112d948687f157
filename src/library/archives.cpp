// Archives and backup. "圧縮" writes zip and tar archives (tar also compressed), "解凍"
// reads zip, tar, lzh, cab and rar archives, both through libarchive; "バックアップ"
// copies the new and newer files of a folder tree.
#include "library/archives.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/binding.h"
#include "core/engine.h"
#include "core/errors.h"
#include "core/evaluate.h"
#include "core/restrictions.h"
#include "library/arguments.h"
#include "library/families.h"
#include "util/brackets.h"
#include "util/encoding.h"
#include "util/lazy_library.h"
#include "util/message_tables.h"
#include "util/paths.h"
#include "util/serialize.h"
#include "util/text_files.h"
#include "util/wildcards.h"

namespace orv {

namespace {

LazyLibrary& archiveLibrary() {
  static LazyLibrary library("libarchive", {"libarchive.so.13"});
  return library;
}
#define ARCHIVE_FN(function) ORV_LAZY(archiveLibrary(), function)

// The archive commands need libarchive; a system without it gets a clear error.
bool archiveLibraryLoaded(Orv& engine) {
  if (archiveLibrary().load()) return true;
  ReportError(engine, ErrorCode::UnknownCause, MsgIcon::Error, fromUtf8(archiveLibrary().error()));
  return false;
}

}  // namespace

namespace fs = std::filesystem;

// ---- kinds of archives ----

ArchiveKind ArchiveKindOfExtension(TextView extension) {
  static constexpr struct {
    const char16_t* extension;
    ArchiveKind kind;
  } kRows[] = {
      {u"lzh", {ArchiveFormat::kLzh}},
      {u"cab", {ArchiveFormat::kCab}},
      {u"zip", {ArchiveFormat::kZip}},
      {u"tar", {ArchiveFormat::kTar}},
      {u"taz", {ArchiveFormat::kTar, ArchiveCompression::kCompress}},
      {u"tgz", {ArchiveFormat::kTar, ArchiveCompression::kGzip}},
      {u"tb2", {ArchiveFormat::kTar, ArchiveCompression::kBzip2}},
      {u"tbz", {ArchiveFormat::kTar, ArchiveCompression::kBzip2}},
      {u"z", {ArchiveFormat::kTar, ArchiveCompression::kCompress}},
      {u"rar", {ArchiveFormat::kRar}},
      {u"gca", {ArchiveFormat::kGca}},
  };
  const Text key = asciiLower(extension);
  for (const auto& row : kRows)
    if (key == row.extension) return row.kind;
  return {};
}

Text ArchiveFormatName(ArchiveFormat format) {
  switch (format) {
    case ArchiveFormat::kLzh:
      return u"LZH";
    case ArchiveFormat::kCab:
      return u"CAB";
    case ArchiveFormat::kZip:
      return u"ZIP";
    case ArchiveFormat::kTar:
      return u"TAR";
    case ArchiveFormat::kRar:
      return u"RAR";
    case ArchiveFormat::kGca:
      return u"GCA";
    case ArchiveFormat::kUnknown:
      break;
  }
  return Text();
}

uint64_t UnpackAllowance(uint64_t archiveBytes, uint64_t freeBytes, uint64_t totalBytes,
                         double ratio) {
  const uint64_t reserve = std::min(totalBytes / 20, kUnpackReserveCap);
  const uint64_t space = freeBytes > reserve ? freeBytes - reserve : 0;
  if (ratio <= 0) return space;
  const double byRatio = std::max(static_cast<double>(kUnpackFloor), ratio * archiveBytes);
  return byRatio >= static_cast<double>(space) ? space : static_cast<uint64_t>(byRatio);
}

namespace {

// libarchive converts names through the current locale and fails on Japanese names in
// the "C" locale, so a UTF-8 locale is put in place for this thread while it works.
class Utf8LocaleScope {
 public:
  Utf8LocaleScope() {
    const char* codeset = ::nl_langinfo(CODESET);
    if (codeset && std::strcmp(codeset, "UTF-8") == 0) return;
    utf8_ = ::newlocale(LC_ALL_MASK, "C.UTF-8", static_cast<locale_t>(0));
    if (utf8_) previous_ = ::uselocale(utf8_);
  }
  ~Utf8LocaleScope() {
    if (!utf8_) return;
    ::uselocale(previous_);
    ::freelocale(utf8_);
  }
  Utf8LocaleScope(const Utf8LocaleScope&) = delete;
  Utf8LocaleScope& operator=(const Utf8LocaleScope&) = delete;

 private:
  locale_t utf8_ = static_cast<locale_t>(0);
  locale_t previous_ = static_cast<locale_t>(0);
};

// Turns on the readers of the formats a kind stands for; the tar reader takes every
// compression. Only the named formats are read, so an archive cannot pull in a reader
// that looks at other files on the disk.
void supportReading(archive* a, ArchiveFormat format) {
  switch (format) {
    case ArchiveFormat::kLzh:
      ARCHIVE_FN(archive_read_support_format_lha)(a);
      break;
    case ArchiveFormat::kCab:
      ARCHIVE_FN(archive_read_support_format_cab)(a);
      break;
    case ArchiveFormat::kZip:
      ARCHIVE_FN(archive_read_support_format_zip)(a);
      break;
    case ArchiveFormat::kTar:
      ARCHIVE_FN(archive_read_support_format_tar)(a);
      ARCHIVE_FN(archive_read_support_format_gnutar)(a);
      break;
    case ArchiveFormat::kRar:
      ARCHIVE_FN(archive_read_support_format_rar)(a);
      ARCHIVE_FN(archive_read_support_format_rar5)(a);
      break;
    case ArchiveFormat::kGca:
    case ArchiveFormat::kUnknown:
      break;
  }
  ARCHIVE_FN(archive_read_support_filter_all)(a);
}

ArchiveFormat formatOfCode(int code) {
  switch (code & ARCHIVE_FORMAT_BASE_MASK) {
    case ARCHIVE_FORMAT_LHA:
      return ArchiveFormat::kLzh;
    case ARCHIVE_FORMAT_CAB:
      return ArchiveFormat::kCab;
    case ARCHIVE_FORMAT_ZIP:
      return ArchiveFormat::kZip;
    case ARCHIVE_FORMAT_TAR:
      return ArchiveFormat::kTar;
    case ARCHIVE_FORMAT_RAR:
    case ARCHIVE_FORMAT_RAR_V5:
      return ArchiveFormat::kRar;
    default:
      return ArchiveFormat::kUnknown;
  }
}

// Names that are not marked as UTF-8 are read in the locale's encoding; old archives from
// Japanese Windows hold them in CP932 instead.
constexpr const char* kCp932Names = "hdrcharset=CP932";

// The format of an archive as libarchive recognises it; `options` as for reading.
ArchiveFormat detectWith(const std::string& path, const char* options) {
  archive* a = ARCHIVE_FN(archive_read_new)();
  for (ArchiveFormat f : {ArchiveFormat::kLzh, ArchiveFormat::kZip, ArchiveFormat::kCab,
                          ArchiveFormat::kTar, ArchiveFormat::kRar})
    supportReading(a, f);
  if (options) ARCHIVE_FN(archive_read_set_options)(a, options);
  ArchiveFormat found = ArchiveFormat::kUnknown;
  if (ARCHIVE_FN(archive_read_open_filename)(a, path.c_str(), 16384) == ARCHIVE_OK) {
    archive_entry* entry = nullptr;
    // The format is known once a header was read.
    if (ARCHIVE_FN(archive_read_next_header)(a, &entry) >= ARCHIVE_WARN)
      found = formatOfCode(ARCHIVE_FN(archive_format)(a));
  }
  ARCHIVE_FN(archive_read_free)(a);
  return found;
}

// Whether every header of an archive can be read with the given options.
bool headersReadable(const std::string& path, ArchiveFormat format, const char* options) {
  archive* a = ARCHIVE_FN(archive_read_new)();
  supportReading(a, format);
  if (options) ARCHIVE_FN(archive_read_set_options)(a, options);
  int r = ARCHIVE_FN(archive_read_open_filename)(a, path.c_str(), 65536);
  archive_entry* entry = nullptr;
  while (r >= ARCHIVE_WARN) {
    r = ARCHIVE_FN(archive_read_next_header)(a, &entry);
    if (r == ARCHIVE_EOF) break;
  }
  ARCHIVE_FN(archive_read_free)(a);
  return r == ARCHIVE_EOF;
}

}  // namespace

ArchiveFormat DetectArchiveFormat(const std::string& path) {
  Utf8LocaleScope locale;
  ArchiveFormat found = detectWith(path, nullptr);
  if (found == ArchiveFormat::kUnknown) found = detectWith(path, kCp932Names);
  return found;
}

namespace {

// ---- failures ----

// What went wrong, as the detail of errors 207 and 208: the system's error number when
// there is one, then what happened.
struct Failure {
  int code = 0;
  Text description;
};

Text failureDetail(const Failure& failure) {
  if (failure.code <= 0) return failure.description;
  return ErrorDetailText(ErrorDetail::SystemErrorNumber, intText(failure.code),
                         failure.description);
}

Failure archiveFailure(archive* a, const Text& subject) {
  const char* message = ARCHIVE_FN(archive_error_string)(a);
  Text description = subject;
  if (message && *message) {
    if (!description.empty()) description += u"：";
    description += fromUtf8(message);
  }
  return {ARCHIVE_FN(archive_errno)(a), description};
}

Failure systemFailure(int code, const Text& subject) {
  return {code, subject + u"：" + fromUtf8(std::strerror(code))};
}

// The parts of a "/" separated name, without the empty and "." ones.
std::vector<std::string> splitNames(const std::string& name) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    std::string part = name.substr(start, end - start);
    if (!part.empty() && part != ".") parts.push_back(std::move(part));
    start = end + 1;
  }
  return parts;
}

// ---- wildcards ----

// Whether a file name is taken by a list of patterns; none, or "*.*" (which means every
// file to anyone used to the Windows shell), takes every file.
bool takenByPatterns(const std::string& name, const TextList& patterns) {
  if (patterns.empty()) return true;
  const Text lower = asciiLower(fromUtf8(name));
  for (const Text& p : patterns)
    if (p == u"*.*" || MatchesWildcard(lower, p)) return true;
  return false;
}

TextList patternList(TextView fileNamePart) {
  TextList out;
  for (Text& p : split(asciiLower(fileNamePart), u";"))
    if (!trimView(p).empty()) out.push_back(trim(p));
  return out;
}

// The entries of a folder, sorted by name so that archives and copies come out in the
// same order every time. "." and ".." are never listed.
std::vector<std::string> folderEntries(const fs::path& folder, std::error_code& ec) {
  std::vector<std::string> names;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    names.push_back(it->path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

bool isFolder(const fs::path& path) {
  std::error_code ec;
  return fs::is_directory(fs::symlink_status(path, ec));
}

// ---- "圧縮" ----

// One thing to pack: where it is on the disk and its name inside the archive ("/"
// separated, relative).
struct PackItem {
  fs::path disk;
  std::string name;
};

// Adds a file, or a folder with everything below it.
void addToPack(const fs::path& disk, const std::string& name, std::vector<PackItem>& items) {
  items.push_back({disk, name});
  if (!isFolder(disk)) return;
  std::error_code ec;
  for (const std::string& child : folderEntries(disk, ec))
    addToPack(disk / child, name + "/" + child, items);
}

// The folder of a script path as a system path ("." for none).
fs::path systemFolder(TextView folder) {
  return folder.empty() ? fs::path(".") : fs::path(toSystemPathIgnoringCase(folder));
}

bool isAbsoluteScriptPath(TextView path) {
  return (!path.empty() && (path[0] == u'/' || path[0] == u'\\')) ||
         (path.size() >= 2 && path[1] == u':');
}

// The items named by the source text: a path or a pattern relative to `base`. A name
// without wildcards must exist; a pattern may match nothing.
std::optional<Failure> collectSource(const fs::path& base, TextView source,
                                     std::vector<PackItem>& items) {
  Text folder = FolderPart(source);
  Text namePart = FileNamePart(source);
  std::string prefix = toSystemPath(folder);
  while (!prefix.empty() && prefix.back() == '/') prefix.pop_back();
  const fs::path where = FindIgnoringCase((prefix.empty() ? base : base / prefix).string());
  const std::string namePrefix = prefix.empty() ? std::string() : prefix + "/";
  if (!HasWildcard(namePart)) {
    const fs::path disk = FindIgnoringCase((where / toSystemPath(namePart)).string());
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(disk, ec)))
      return systemFailure(ENOENT, fromUtf8(disk.string()));
    addToPack(disk, namePrefix + toSystemPath(namePart), items);
    return std::nullopt;
  }
  std::error_code ec;
  std::vector<std::string> names = folderEntries(where, ec);
  if (ec) return systemFailure(ec.value(), fromUtf8(where.string()));
  const TextList patterns{asciiLower(namePart)};
  for (const std::string& name : names)
    if (takenByPatterns(name, patterns)) addToPack(where / name, namePrefix + name, items);
  return std::nullopt;
}

// The longest folder that holds every path (all absolute, "/" separated).
fs::path commonFolder(const std::vector<fs::path>& paths) {
  if (paths.empty()) return fs::path(".");
  fs::path common = paths.front().parent_path();
  for (const fs::path& p : paths) {
    const fs::path folder = p.parent_path();
    fs::path shared;
    auto a = common.begin();
    auto b = folder.begin();
    for (; a != common.end() && b != folder.end() && *a == *b; ++a, ++b) shared /= *a;
    common = shared;
  }
  return common.empty() ? fs::path("/") : common;
}

// Several files (an array value): each is packed under its path relative to the folder
// that holds them all.
std::optional<Failure> collectArray(const fs::path& base, TextView value,
                                    std::vector<PackItem>& items) {
  std::vector<fs::path> files;
  for (const Text& cell : SplitArrayText(value)) {
    const Text file = trim(cell);
    if (file.empty()) continue;
    fs::path p(toSystemPath(file));
    if (p.is_relative()) p = base / p;
    p = FindIgnoringCase(p.string());
    std::error_code ec;
    p = fs::absolute(p, ec).lexically_normal();
    if (!fs::exists(fs::symlink_status(p, ec))) return systemFailure(ENOENT, fromUtf8(p.string()));
    files.push_back(p);
  }
  const fs::path common = commonFolder(files);
  for (const fs::path& p : files) addToPack(p, p.lexically_relative(common).string(), items);
  return std::nullopt;
}

void setCompression(archive* a, ArchiveCompression compression) {
  switch (compression) {
    case ArchiveCompression::kGzip:
      ARCHIVE_FN(archive_write_add_filter_gzip)(a);
      break;
    case ArchiveCompression::kBzip2:
      ARCHIVE_FN(archive_write_add_filter_bzip2)(a);
      break;
    case ArchiveCompression::kCompress:
      ARCHIVE_FN(archive_write_add_filter_compress)(a);
      break;
    case ArchiveCompression::kNone:
      break;
  }
}

// Writes one item's header and content.
std::optional<Failure> writeItem(archive* a, const PackItem& item) {
  struct stat st {};
  const std::string disk = item.disk.string();
  if (::lstat(disk.c_str(), &st) != 0) return systemFailure(errno, fromUtf8(disk));
  archive_entry* entry = ARCHIVE_FN(archive_entry_new)();
  ARCHIVE_FN(archive_entry_copy_stat)(entry, &st);
  // A name never climbs out of the archive: "." and ".." parts are left out.
  std::string name;
  for (const std::string& part : splitNames(item.name))
    if (part != "..") name += (name.empty() ? "" : "/") + part;
  ARCHIVE_FN(archive_entry_set_pathname_utf8)(entry, name.c_str());
  if (S_ISLNK(st.st_mode)) {
    std::error_code ec;
    const fs::path target = fs::read_symlink(item.disk, ec);
    if (ec) {
      ARCHIVE_FN(archive_entry_free)(entry);
      return systemFailure(ec.value(), fromUtf8(disk));
    }
    ARCHIVE_FN(archive_entry_set_symlink_utf8)(entry, target.string().c_str());
  } else if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
    ARCHIVE_FN(archive_entry_free)(entry);
    return std::nullopt;  // devices and pipes have no content to pack
  }
  std::optional<Failure> failure;
  int fd = -1;
  if (S_ISREG(st.st_mode)) {
    fd = ::open(disk.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) failure = systemFailure(errno, fromUtf8(disk));
  }
  if (!failure && ARCHIVE_FN(archive_write_header)(a, entry) < ARCHIVE_WARN)
    failure = archiveFailure(a, fromUtf8(item.name));
  if (!failure && fd >= 0) {
    char buffer[65536];
    while (true) {
      const ssize_t got = ::read(fd, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        failure = systemFailure(errno, fromUtf8(disk));
        break;
      }
      if (got == 0) break;
      if (ARCHIVE_FN(archive_write_data)(a, buffer, static_cast<size_t>(got)) < 0) {
        failure = archiveFailure(a, fromUtf8(item.name));
        break;
      }
    }
  }
  if (fd >= 0) ::close(fd);
  ARCHIVE_FN(archive_entry_free)(entry);
  return failure;
}

std::optional<Failure> writeArchive(const std::string& path, ArchiveKind kind,
                                    const std::vector<PackItem>& items) {
  Utf8LocaleScope locale;
  // A link to an archive has the archive it names replaced.
  std::error_code ec;
  const std::string target =
      fs::is_symlink(fs::symlink_status(path, ec)) ? fs::weakly_canonical(path, ec).string() : path;
  ReplacingFile file(target);
  if (file.fd() < 0) return systemFailure(file.error(), fromUtf8(path));
  // An archive written into a folder it packs must not pack itself.
  struct stat self {};
  const bool replacing = ::stat(target.c_str(), &self) == 0;

  archive* a = ARCHIVE_FN(archive_write_new)();
  if (kind.format == ArchiveFormat::kZip)
    ARCHIVE_FN(archive_write_set_format_zip)(a);
  else
    ARCHIVE_FN(archive_write_set_format_pax_restricted)
  (a);  // long and Japanese names kept as UTF-8
  setCompression(a, kind.compression);
  std::optional<Failure> failure;
  if (ARCHIVE_FN(archive_write_open_fd)(a, file.fd()) != ARCHIVE_OK)
    failure = archiveFailure(a, fromUtf8(path));
  for (size_t i = 0; !failure && i < items.size(); ++i) {
    struct stat st {};
    if (replacing && ::stat(items[i].disk.c_str(), &st) == 0 && st.st_dev == self.st_dev &&
        st.st_ino == self.st_ino)
      continue;
    failure = writeItem(a, items[i]);
  }
  if (ARCHIVE_FN(archive_write_close)(a) != ARCHIVE_OK && !failure)
    failure = archiveFailure(a, fromUtf8(path));
  ARCHIVE_FN(archive_write_free)(a);
  if (!failure && !file.commit()) failure = systemFailure(file.error(), fromUtf8(path));
  return failure;
}

// The switch text of the で-argument: names of the switch table stand for their texts,
// joined by "＋" or "＆"; each joined part is evaluated on its own, as the switch texts are
// words, not numbers to add.
Text evaluateSwitches(Orv& engine, TextView text) {
  Text switches;
  for (const Text& part : SplitAtOutside(replaceAll(text, u"＆", u"＋"), u"＋"))
    if (!trimView(part).empty()) switches += EvaluateWithTable(engine, kArchiveSwitches, part);
  return switches;
}

bool hasSwitch(TextView switches, TextView name) {
  for (const Text& word : split(replaceAll(switches, u"\u3000", u" "), u" "))
    if (asciiLower(word) == name) return true;
  return false;
}

// The kind of an archive: by its extension, else by its content when the file exists.
ArchiveKind kindOfArchive(TextView path, Text& name) {
  const Text extension = Extension(path);
  ArchiveKind kind = ArchiveKindOfExtension(extension);
  if (kind.format != ArchiveFormat::kUnknown) {
    name = asciiUpper(extension);
    return kind;
  }
  kind.format = DetectArchiveFormat(toSystemPathIgnoringCase(path));
  name = ArchiveFormatName(kind.format);
  return kind;
}

// "圧縮": files を, archive へ, switches で, base folder から.
void CommandPack(StatementRecord& record, ProgramState& state) {
  Orv& engine = *state.engine;
  if (!archiveLibraryLoaded(engine)) return;
  const TextList extra = BindExtra(record, {u"で", u"から"});
  if (record.object.empty() || record.target.empty()) {
    MissingArgument(engine);
    return;
  }
  if (!Allowed(engine, kFileWrites)) return;
  const Text source = Evaluate(engine, record.object);
  const Text archivePath = Evaluate(engine, record.target);
  const Text baseText = Evaluate(engine, ArgText(extra, 1));
  evaluateSwitches(engine, ArgText(extra, 0));  // no switch changes how zip and tar are written

  Text kindName;
  const ArchiveKind kind = kindOfArchive(archivePath, kindName);
  if (kind.format == ArchiveFormat::kUnknown) {
    ReportError(engine, ErrorCode::UnknownArchiveFormat, MsgIcon::Error);
    return;
  }
  if (kind.format != ArchiveFormat::kZip && kind.format != ArchiveFormat::kTar) {
    ReportError(engine, ErrorCode::UnsupportedArchiveFormat, MsgIcon::Error, kindName);
    return;
  }

  std::vector<PackItem> items;
  std::optional<Failure> failure;
  const fs::path base = systemFolder(baseText);
  if (FindCommaOutside(source) != 0) {
    failure = collectArray(base, source, items);
  } else if (isAbsoluteScriptPath(source)) {
    Text pattern = FileNamePart(source);
    if (pattern.empty()) pattern = u"*.*";
    failure = collectSource(systemFolder(FolderPart(source)), pattern, items);
  } else {
    failure = collectSource(base, source, items);
  }
  if (!failure) failure = writeArchive(toSystemPathIgnoringCase(archivePath), kind, items);
  if (failure)
    ReportError(engine, ErrorCode::CompressionFailed, MsgIcon::Warning, failureDetail(*failure));
}

// ---- "解凍" ----

// The working folder changed for the time of an extraction and put back afterwards:
// entries are written by their names relative to it, so that the secure-extraction
// checks can refuse every name that leaves it.
class WorkingFolderScope {
 public:
  explicit WorkingFolderScope(const std::string& folder) {
    previous_ = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (previous_ >= 0 && ::chdir(folder.c_str()) == 0)
      entered_ = true;
    else
      error_ = errno;
  }
  ~WorkingFolderScope() {
    if (previous_ < 0) return;
    if (entered_ && ::fchdir(previous_) != 0) {
      // Nothing better can be done: the folder it came from is gone.
    }
    ::close(previous_);
  }
  WorkingFolderScope(const WorkingFolderScope&) = delete;
  WorkingFolderScope& operator=(const WorkingFolderScope&) = delete;

  bool entered() const { return entered_; }
  int error() const { return error_; }

 private:
  int previous_ = -1;
  bool entered_ = false;
  int error_ = 0;
};

// A name as stored, made UTF-8: names that are not UTF-8 come from Japanese Windows, in
// CP932. Archives from Windows may separate folders with "\".
std::string decodedName(const char* raw, bool windowsSeparators) {
  std::string name = raw ? raw : "";
  if (!isValidUtf8(name)) name = toUtf8(fromCp932(name));
  if (windowsSeparators) std::replace(name.begin(), name.end(), '\\', '/');
  return name;
}

// Whether a name stays inside the folder it is read from: it is not absolute and no ".."
// takes it above its start. ("C:" is only a folder name here.)
bool staysInside(const std::string& name) {
  if (name.empty() || name.front() == '/') return false;
  int depth = 0;
  for (const std::string& part : splitNames(name))
    if ((depth += part == ".." ? -1 : 1) < 0) return false;
  return true;
}

// Whether the symbolic link at `link` (a name relative to the working folder, the
// destination) with the given target leads to a place inside the destination. The target
// is followed part by part from the link's folder through the tree as it stands, through
// any link it meets; it leaves when a ".." climbs above the destination, when a link on
// the way is absolute, and when a ".." comes after a part that is not there (yet): a
// later entry of that name could be a link to anywhere. The link's own folders are real
// folders, as the extraction never writes through a link.
bool linkStaysInside(const std::string& link, const std::string& target) {
  constexpr int kMostLinks = 40;  // as the system follows at most this many in a row
  if (target.empty() || target.front() == '/') return false;
  std::vector<std::string> path = splitNames(link);
  if (!path.empty()) path.pop_back();
  std::deque<std::string> rest;
  for (std::string& part : splitNames(target)) rest.push_back(std::move(part));
  bool missing = false;
  int links = 0;
  while (!rest.empty()) {
    const std::string part = std::move(rest.front());
    rest.pop_front();
    if (part == "..") {
      if (missing || path.empty()) return false;
      path.pop_back();
      continue;
    }
    path.push_back(part);
    if (missing) continue;
    std::string sofar;
    for (const std::string& p : path) sofar += (sofar.empty() ? "" : "/") + p;
    struct stat st {};
    if (::lstat(sofar.c_str(), &st) != 0) {
      missing = true;
      continue;
    }
    if (!S_ISLNK(st.st_mode)) continue;
    std::error_code ec;
    const std::string next = fs::read_symlink(sofar, ec).string();
    if (ec || next.empty() || next.front() == '/' || ++links > kMostLinks) return false;
    path.pop_back();
    const std::vector<std::string> parts = splitNames(next);
    rest.insert(rest.begin(), parts.begin(), parts.end());
  }
  return true;
}

// Gives the entry its decoded names; false when any of them leaves the destination.
bool prepareEntry(archive_entry* entry, bool windowsSeparators, Text& refused) {
  const char* rawPath = ARCHIVE_FN(archive_entry_pathname)(entry);
  if (!rawPath) rawPath = ARCHIVE_FN(archive_entry_pathname_utf8)(entry);
  const std::string path = decodedName(rawPath, windowsSeparators);
  refused = fromUtf8(path);
  if (!staysInside(path)) return false;
  ARCHIVE_FN(archive_entry_set_pathname_utf8)(entry, path.c_str());
  if (const char* rawLink = ARCHIVE_FN(archive_entry_hardlink)(entry)) {
    const std::string link = decodedName(rawLink, windowsSeparators);
    if (!staysInside(link)) return false;
    ARCHIVE_FN(archive_entry_set_hardlink_utf8)(entry, link.c_str());
  }
  if (ARCHIVE_FN(archive_entry_filetype)(entry) == AE_IFLNK) {
    const char* rawTarget = ARCHIVE_FN(archive_entry_symlink)(entry);
    if (!rawTarget) rawTarget = ARCHIVE_FN(archive_entry_symlink_utf8)(entry);
    const std::string target = decodedName(rawTarget, windowsSeparators);
    if (!linkStaysInside(path, target)) return false;
    ARCHIVE_FN(archive_entry_set_symlink_utf8)(entry, target.c_str());
  }
  return true;
}

// Whether an entry is a regular file, a folder, a symbolic link or a hard link: the only
// kinds an extraction makes.
bool ordinaryEntry(archive_entry* entry) {
  if (ARCHIVE_FN(archive_entry_hardlink)(entry)) return true;
  switch (ARCHIVE_FN(archive_entry_filetype)(entry)) {
    case AE_IFREG:
    case AE_IFDIR:
    case AE_IFLNK:
      return true;
    default:
      return false;
  }
}

// What an extraction may still write, counted as it writes.
struct OutputBudget {
  uint64_t allowed = 0;
  uint64_t written = 0;
  bool exceeded = false;
  // Takes `bytes` from the budget; false (and exceeded) when they do not fit.
  bool take(uint64_t bytes) {
    if (bytes > allowed - written) {
      exceeded = true;
      return false;
    }
    written += bytes;
    return true;
  }
};

Failure budgetFailure(const Text& name) {
  return {0, ErrorDetailText(ErrorDetail::UnpackLimitExceeded, name)};
}

std::optional<Failure> copyEntryData(archive* in, archive* out, const Text& name,
                                     OutputBudget& budget) {
  const void* block = nullptr;
  size_t size = 0;
  la_int64_t offset = 0;
  while (true) {
    const int r = ARCHIVE_FN(archive_read_data_block)(in, &block, &size, &offset);
    if (r == ARCHIVE_EOF) return std::nullopt;
    if (r < ARCHIVE_WARN) return archiveFailure(in, name);
    if (!budget.take(size)) return budgetFailure(name);
    if (ARCHIVE_FN(archive_write_data_block)(out, block, size, offset) < ARCHIVE_WARN)
      return archiveFailure(out, name);
  }
}

// The ratio of output to archive size that an extraction may reach: the user's
// ORVANTA_UNPACK_RATIO (0 for no bound), else kUnpackRatio.
double unpackRatio() {
  const char* setting = std::getenv("ORVANTA_UNPACK_RATIO");
  if (!setting || !*setting) return kUnpackRatio;
  char* end = nullptr;
  const double ratio = std::strtod(setting, &end);
  return *end == '\0' && ratio >= 0 ? ratio : kUnpackRatio;
}

// How much an extraction of the archive at `archivePath` into the working folder may
// write.
uint64_t allowanceHere(const std::string& archivePath) {
  struct stat archiveStat {};
  struct statvfs space {};
  if (::stat(archivePath.c_str(), &archiveStat) != 0 || ::statvfs(".", &space) != 0) return 0;
  return UnpackAllowance(static_cast<uint64_t>(archiveStat.st_size),
                         static_cast<uint64_t>(space.f_bavail) * space.f_frsize,
                         static_cast<uint64_t>(space.f_blocks) * space.f_frsize, unpackRatio());
}

// The size an entry's header gives (0 when it gives none).
uint64_t declaredSize(archive_entry* entry) {
  if (!ARCHIVE_FN(archive_entry_size_is_set)(entry)) return 0;
  return static_cast<uint64_t>(std::max<la_int64_t>(0, ARCHIVE_FN(archive_entry_size)(entry)));
}

// Looks once more at every link the extraction made, now that no later entry can change
// what it leads to, and takes away those that lead outside; the first is reported.
void removeLinksLeadingOutside(const std::vector<std::string>& names,
                               std::optional<Failure>& skipped) {
  for (const std::string& name : names) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(name, ec))) continue;
    const std::string target = fs::read_symlink(name, ec).string();
    if (!ec && linkStaysInside(name, target)) continue;
    ::unlink(name.c_str());
    if (!skipped)
      skipped = Failure{0, ErrorDetailText(ErrorDetail::EntryLeadsOutside, fromUtf8(name))};
  }
}

std::optional<Failure> extractArchive(const std::string& path, ArchiveFormat format,
                                      const std::string& destination, bool keepPermissions) {
  Utf8LocaleScope locale;
  std::error_code ec;
  const std::string archivePath = fs::absolute(path, ec).string();
  fs::create_directories(destination, ec);
  WorkingFolderScope folder(destination);
  if (!folder.entered()) return systemFailure(folder.error(), fromUtf8(destination));

  // The lzh, cab and rar readers cannot go on past a name they cannot convert, so names
  // are read as CP932 when they cannot all be read as the locale's. The zip reader hands
  // such names over as they are; each is decoded on its own below.
  const char* options = nullptr;
  if ((format == ArchiveFormat::kLzh || format == ArchiveFormat::kCab ||
       format == ArchiveFormat::kRar) &&
      !headersReadable(archivePath, format, nullptr) &&
      headersReadable(archivePath, format, kCp932Names))
    options = kCp932Names;
  archive* in = ARCHIVE_FN(archive_read_new)();
  supportReading(in, format);
  if (options) ARCHIVE_FN(archive_read_set_options)(in, options);
  archive* out = ARCHIVE_FN(archive_write_disk_new)();
  int flags = ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_SECURE_SYMLINKS |
              ARCHIVE_EXTRACT_SECURE_NODOTDOT | ARCHIVE_EXTRACT_SECURE_NOABSOLUTEPATHS;
  if (keepPermissions) flags |= ARCHIVE_EXTRACT_PERM;
  ARCHIVE_FN(archive_write_disk_set_options)(out, flags);

  // An archive that would write far more than any honest one does, or fill the disk, is
  // stopped, and the entry it was writing taken away.
  OutputBudget budget;
  budget.allowed = allowanceHere(archivePath);
  std::vector<std::string> links;  // every link made, looked at again at the end
  std::optional<Failure> failure;
  std::optional<Failure> skipped;  // the first entry not written; the others still are
  if (ARCHIVE_FN(archive_read_open_filename)(in, archivePath.c_str(), 65536) != ARCHIVE_OK)
    failure = archiveFailure(in, fromUtf8(path));
  const bool windowsSeparators = format != ArchiveFormat::kTar;
  while (!failure) {
    archive_entry* entry = nullptr;
    const int r = ARCHIVE_FN(archive_read_next_header)(in, &entry);
    if (r == ARCHIVE_EOF) break;
    if (r < ARCHIVE_WARN) {
      failure = archiveFailure(in, fromUtf8(path));
      break;
    }
    Text name;
    if (!prepareEntry(entry, windowsSeparators, name)) {
      if (!skipped) skipped = Failure{0, ErrorDetailText(ErrorDetail::EntryLeadsOutside, name)};
      continue;
    }
    // Device nodes, FIFOs and sockets are never made, whoever runs the extraction: an
    // archive is data, and such an entry would hand its maker a way into the machine.
    if (!ordinaryEntry(entry)) {
      if (!skipped) skipped = Failure{0, ErrorDetailText(ErrorDetail::SpecialFileEntry, name)};
      continue;
    }
    // An entry whose header already says it is too large is not begun.
    const uint64_t declared = declaredSize(entry);
    if (!budget.take(declared)) {
      failure = budgetFailure(name);
      break;
    }
    budget.written -= declared;  // counted again as its data comes, should the header lie
    const std::string entryName = ARCHIVE_FN(archive_entry_pathname_utf8)(entry);
    if (ARCHIVE_FN(archive_entry_filetype)(entry) == AE_IFLNK ||
        ARCHIVE_FN(archive_entry_hardlink)(entry))
      links.push_back(entryName);
    const int written = ARCHIVE_FN(archive_write_header)(out, entry);
    if (written == ARCHIVE_FATAL) {
      failure = archiveFailure(out, name);
    } else if (written < ARCHIVE_WARN) {
      if (!skipped) skipped = archiveFailure(out, name);
    } else {
      failure = copyEntryData(in, out, name, budget);
    }
    if (ARCHIVE_FN(archive_write_finish_entry)(out) < ARCHIVE_WARN && !failure)
      failure = archiveFailure(out, name);
    if (budget.exceeded) ::unlink(entryName.c_str());  // a cut file is no file
  }
  if (!failure) failure = skipped;
  if (ARCHIVE_FN(archive_write_close)(out) < ARCHIVE_WARN && !failure)
    failure = archiveFailure(out, fromUtf8(destination));
  ARCHIVE_FN(archive_write_free)(out);
  ARCHIVE_FN(archive_read_free)(in);
  removeLinksLeadingOutside(links, failure);
  return failure;
}

// "解凍": archive を, destination folder へ, switches で.
void CommandUnpack(StatementRecord& record, ProgramState& state) {
  Orv& engine = *state.engine;
  if (!archiveLibraryLoaded(engine)) return;
  if (RestrictedSwitchOn(engine)) return;
  const TextList extra = BindExtra(record, {u"で"});
  if (record.object.empty()) {
    MissingArgument(engine);
    return;
  }
  if (!Allowed(engine, kFileWrites)) return;
  const Text archivePath = Evaluate(engine, record.object);
  const Text destination = Evaluate(engine, record.target);
  const Text switches = evaluateSwitches(engine, ArgText(extra, 0));

  Text kindName;
  const ArchiveKind kind = kindOfArchive(archivePath, kindName);
  if (kind.format == ArchiveFormat::kUnknown) {
    ReportError(engine, ErrorCode::UnknownArchiveFormat, MsgIcon::Error);
    return;
  }
  if (kind.format == ArchiveFormat::kGca) {
    ReportError(engine, ErrorCode::UnknownCause, MsgIcon::Warning,
                ErrorDetailText(ErrorDetail::GcaArchivesUnsupported));
    return;
  }
  const std::string target =
      destination.empty() ? std::string(".") : toSystemPathIgnoringCase(destination);
  const auto failure = extractArchive(toSystemPathIgnoringCase(archivePath), kind.format, target,
                                      hasSwitch(switches, u"-a1"));
  if (failure)
    ReportError(engine, ErrorCode::ExtractionFailed, MsgIcon::Warning, failureDetail(*failure));
}

// ---- "バックアップ" ----

// The files below `folder` that a pattern list takes, as "/" separated names relative to
// it: the folder's own files first, then each sub-folder's in name order. Links to
// folders are not followed, and `skip` (the destination, when it lies inside) is left out.
void listFilesBelow(const fs::path& folder, const std::string& prefix, const TextList& patterns,
                    const fs::path& skip, std::vector<std::string>& out) {
  std::error_code ec;
  const std::vector<std::string> names = folderEntries(folder, ec);
  std::vector<std::string> folders;
  for (const std::string& name : names) {
    const fs::path p = folder / name;
    std::error_code linkError;
    if (isFolder(p))
      folders.push_back(name);
    else if (fs::is_symlink(fs::symlink_status(p, linkError)) && fs::is_directory(p, linkError))
      continue;
    else if (takenByPatterns(name, patterns))
      out.push_back(prefix + name);
  }
  for (const std::string& name : folders) {
    const fs::path p = folder / name;
    if (!skip.empty() && fs::equivalent(p, skip, ec)) continue;
    listFilesBelow(p, prefix + name + "/", patterns, skip, out);
  }
}

bool newerThan(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec > b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec > b.tv_nsec);
}

// The files that could not be copied, as the detail of the error: at most a screenful.
Text failedFilesDetail(const std::vector<std::string>& failed) {
  constexpr size_t kShown = 20;
  Text detail;
  for (size_t i = 0; i < failed.size() && i < kShown; ++i) {
    if (i > 0) detail += kCrLf;
    detail += fromUtf8(failed[i]);
  }
  if (failed.size() > kShown)
    detail +=
        Text(kCrLf) + ErrorDetailText(ErrorDetail::MoreNotShown,
                                      intText(static_cast<long long>(failed.size() - kShown)));
  return detail;
}

// "バックアップ": source path pattern を, destination folder へ.
void CommandBackup(StatementRecord& record, ProgramState& state) {
  Orv& engine = *state.engine;
  if (record.object.empty() || record.target.empty()) {
    MissingArgument(engine);
    return;
  }
  if (!Allowed(engine, kFileWrites)) return;
  // The recursive listing behind the copy is empty while the switch is on.
  if (RestrictedSwitchOn(engine)) return;
  Text pattern = Evaluate(engine, record.object);
  const Text destination = Evaluate(engine, record.target);
  std::error_code ec;
  // A folder named without a pattern means everything in it, not every file of that
  // name anywhere below the folder that holds it.
  if (!HasWildcard(FileNamePart(pattern)) && !FileNamePart(pattern).empty() &&
      fs::is_directory(toSystemPathIgnoringCase(pattern), ec))
    pattern = WithTrailingSeparator(pattern);
  const fs::path base = systemFolder(FolderPart(pattern));
  const fs::path target(toSystemPathIgnoringCase(WithTrailingSeparator(destination)));

  // A destination inside the source tree is not backed up into itself.
  const fs::path skip = fs::is_directory(target, ec) ? target : fs::path();
  std::vector<std::string> files;
  listFilesBelow(base, std::string(), patternList(FileNamePart(pattern)), skip, files);

  std::vector<std::string> failed;
  for (size_t i = 0; i < files.size(); ++i) {
    const fs::path from = base / files[i];
    const fs::path to = target / files[i];
    struct stat source {};
    struct stat existing {};
    bool ok = ::stat(from.c_str(), &source) == 0;
    if (ok) {
      fs::create_directories(to.parent_path(), ec);
      const bool exists = ::stat(to.c_str(), &existing) == 0;
      if (!exists || newerThan(source.st_mtim, existing.st_mtim))
        ok = CopyFileReplacing(from.string(), to.string(), true);
    }
    if (!ok) failed.push_back(from.string());
    engine.reportProgress(static_cast<double>(i + 1), static_cast<double>(files.size()));
  }
  if (!failed.empty())
    ReportError(engine, ErrorCode::CannotSaveFile, MsgIcon::Error, failedFilesDetail(failed));
}

}  // namespace

void RegisterArchives(Orv& engine) {
  BindCommands(engine, {
                           {u"圧縮", CommandPack},
                           {u"解凍", CommandUnpack},
                           {u"バックアップ", CommandBackup},
                       });
}

}  // namespace orv
