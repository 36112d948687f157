// Writing files: whole files through private temporary files, appends under a lock, and
// the encoding and line ends of text files.
#include "util/text_files.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace orv {

namespace {

// The names of our temporary files: ".orvanta-PID-N.tmp" for new content (removed when
// their process is gone) and ".orvanta-PID-N.INODE.old" for the old content of a file
// being rewritten in place, INODE naming that file, so that the content can be put back
// when the process died during the rewrite.
std::string temporaryName(const std::string& folder, const std::string& extension) {
  static std::atomic<unsigned> counter{0};
  return folder + ".orvanta-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) +
         extension;
}

// A new private file of our own naming in `folder` ("" or ending in "/"); -1 with errno
// when none can be made.
int createTemporary(const std::string& folder, const std::string& extension, std::string& name) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = temporaryName(folder, extension);
    const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// What a name of ours tells: the process that made it, and for a kept-aside copy the
// inode of the file it keeps.
struct Leftover {
  pid_t process = 0;  // 0 when the name is not one of ours
  bool keptCopy = false;
  ino_t inode = 0;
};

// Reads decimal digits at `p`; false when there are none or too many.
bool readNumber(const char*& p, unsigned long long& value) {
  const char* digits = p;
  value = 0;
  while (*p >= '0' && *p <= '9') {
    if (value > (1ull << 60)) return false;
    value = value * 10 + static_cast<unsigned>(*p++ - '0');
  }
  return p != digits;
}

// ".orvanta-PID-N.tmp" or ".orvanta-PID-N.INODE.old".
Leftover leftoverOf(const char* name) {
  static constexpr char kPrefix[] = ".orvanta-";
  Leftover none;
  if (std::strncmp(name, kPrefix, sizeof kPrefix - 1) != 0) return none;
  const char* p = name + sizeof kPrefix - 1;
  unsigned long long pid = 0, counter = 0;
  if (!readNumber(p, pid) || pid >= (1ull << 30) || *p++ != '-' || !readNumber(p, counter))
    return none;
  Leftover found;
  found.process = static_cast<pid_t>(pid);
  if (std::strcmp(p, ".tmp") == 0) return found;
  unsigned long long inode = 0;
  if (*p++ != '.' || !readNumber(p, inode) || std::strcmp(p, ".old") != 0) return none;
  found.keptCopy = true;
  found.inode = static_cast<ino_t>(inode);
  return found;
}

int openLocked(const std::string& path, int flags, mode_t mode);
bool copyContent(int from, int to);

// Puts the content kept in `kept` (in the folder open as `dirFd`) back into the file of
// that folder whose inode is `inode`, under its lock; then removes the copy. A copy
// whose file is gone is removed too: nothing is left to mend.
void restoreKeptCopy(const std::string& folder, int dirFd, const char* kept, ino_t inode,
                     dev_t device) {
  std::string targetName;
  if (DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      if (entry->d_ino != inode) continue;
      struct stat st {};
      if (::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
          st.st_ino == inode && st.st_dev == device) {
        targetName = entry->d_name;
        break;
      }
    }
    ::closedir(dir);
  }
  if (!targetName.empty()) {
    const int copy = ::openat(dirFd, kept, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    const int target = openLocked(folder + targetName, O_WRONLY, 0);
    struct stat held {};
    const bool same = target >= 0 && ::fstat(target, &held) == 0 && held.st_ino == inode;
    const bool restored = copy >= 0 && same && copyContent(copy, target);
    if (copy >= 0) ::close(copy);
    if (target >= 0) ::close(target);
    if (!restored) return;  // the copy stays, the only safe place of the old content
  }
  ::unlinkat(dirFd, kept, 0);
}

// Mends what processes now gone left in `folder` when a write was cut short: a file torn
// by an in-place rewrite gets its kept-aside content back, and temporary files are
// removed. Each folder is looked at once per process: a leftover only appears when a
// process dies, and reading a large folder at every save would cost too much.
void removeLeftovers(const std::string& folder) {
  static std::mutex mutex;
  static std::set<std::string> done;  // by their absolute paths
  char* absolute = ::realpath(folder.empty() ? "." : folder.c_str(), nullptr);
  if (!absolute) return;
  const std::string key = absolute;
  ::free(absolute);
  {
    std::lock_guard<std::mutex> lock(mutex);
    if (!done.insert(key).second) return;
  }
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return;
  const int dirFd = ::dirfd(dir);
  struct stat folderStat {};
  ::fstat(dirFd, &folderStat);
  std::vector<std::pair<std::string, Leftover>> found;
  while (const dirent* entry = ::readdir(dir)) {
    const Leftover leftover = leftoverOf(entry->d_name);
    if (leftover.process <= 0 || leftover.process == ::getpid()) continue;
    if (::kill(leftover.process, 0) == 0 || errno != ESRCH) continue;  // alive, or not ours to ask
    struct stat st {};
    if (::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
        st.st_uid != ::geteuid())
      continue;
    found.emplace_back(entry->d_name, leftover);
  }
  // Kept copies first: a torn file is mended before anything else happens to it.
  for (const auto& [name, leftover] : found)
    if (leftover.keptCopy)
      restoreKeptCopy(folder, dirFd, name.c_str(), leftover.inode, folderStat.st_dev);
  for (const auto& [name, leftover] : found)
    if (!leftover.keptCopy) ::unlinkat(dirFd, name.c_str(), 0);
  ::closedir(dir);
}

// The folder part of a path ("" or ending in "/").
std::string folderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The file a symbolic link at `path` leads to, followed link by link, also when the last
// one names a file that does not exist yet; nullopt when the chain loops or a folder on
// the way is missing.
std::optional<std::string> linkDestination(const std::string& path) {
  std::string current = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      // Where the chain ends: its folder must exist; the file itself need not.
      const std::string folder = folderOf(current);
      char* real = ::realpath(folder.empty() ? "." : folder.c_str(), nullptr);
      if (!real) return std::nullopt;
      std::string out = real;
      ::free(real);
      if (out.back() != '/') out += '/';
      return out + current.substr(folder.size());
    }
    char buffer[4096];
    const ssize_t n = ::readlink(current.c_str(), buffer, sizeof buffer - 1);
    if (n <= 0) return std::nullopt;
    const std::string next(buffer, static_cast<size_t>(n));
    current = next.front() == '/' ? next : folderOf(current) + next;
  }
  errno = ELOOP;
  return std::nullopt;
}

bool writeAll(int fd, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      if (wrote == 0) errno = EIO;
      return false;
    }
    done += static_cast<size_t>(wrote);
  }
  return true;
}

// Copies the whole content of `from` over the content of `to` (both from their start)
// and cuts `to` to that length.
bool copyContent(int from, int to) {
  if (::lseek(from, 0, SEEK_SET) != 0 || ::lseek(to, 0, SEEK_SET) != 0) return false;
  char buffer[65536];
  off_t total = 0;
  for (;;) {
    const ssize_t got = ::read(from, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) break;
    if (!writeAll(to, std::string_view(buffer, static_cast<size_t>(got)))) return false;
    total += got;
  }
  return ::ftruncate(to, total) == 0 && ::fsync(to) == 0;
}

// Whether a file may be written: its owner's write bit is set (a file marked read-only
// stays so even for an administrator) and the process may write it.
int writeRefusal(const std::string& path, const struct stat& st) {
  if (!(st.st_mode & S_IWUSR)) return EACCES;
  if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) return errno;
  return 0;
}

// Opens and locks (flock) the file at `path`, again when it was replaced while the lock
// was awaited, so the lock is always on the file that the path names. -1 with errno on
// failure.
int openLocked(const std::string& path, int flags, mode_t mode) {
  // Each new attempt means another process replaced the file meanwhile, so the bound only
  // keeps a pathological case from going on for ever: writers that replace one file
  // many times a second make a waiter try again often.
  for (int attempt = 0; attempt < 100000; ++attempt) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
    if (fd < 0) return -1;
    int locked;
    while ((locked = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
    }
    struct stat held {};
    struct stat named {};
    if (locked == 0 && ::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 &&
        held.st_dev == named.st_dev && held.st_ino == named.st_ino)
      return fd;
    const int error = errno;
    ::close(fd);
    if (locked != 0) {
      errno = error;
      return -1;
    }
  }
  errno = EAGAIN;
  return -1;
}

// The mode a new file gets: 0666 less the process's umask.
mode_t newFileMode() {
  const mode_t mask = ::umask(022);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

ReplacingFile::ReplacingFile(const std::string& target, bool createLocked) : target_(target) {
  if (target.empty() || target.back() == '/') {
    error_ = EISDIR;
    return;
  }
  // A link is written through, live or dangling: the link stays, its file gets the
  // content.
  if (::lstat(target.c_str(), &old_) == 0 && S_ISLNK(old_.st_mode)) {
    auto destination = linkDestination(target);
    if (!destination) {
      error_ = errno ? errno : ENOENT;
      return;
    }
    target_ = *destination;
  }
  // What processes now gone left half done here is mended before this write reads or
  // replaces anything.
  removeLeftovers(folderOf(target_));
  existed_ = ::stat(target_.c_str(), &old_) == 0;
  if (!existed_ && createLocked) {
    lock_ = openLocked(target_, O_RDONLY | O_CREAT, newFileMode());
    if (lock_ < 0 || ::fstat(lock_, &old_) != 0) {
      error_ = errno;
      return;
    }
    existed_ = true;
    created_ = old_.st_size == 0;
  }
  if (existed_) {
    if (!S_ISREG(old_.st_mode)) {
      error_ = S_ISDIR(old_.st_mode) ? EISDIR : EINVAL;
      return;
    }
    if ((error_ = writeRefusal(target_, old_)) != 0) return;
    if (lock_ < 0) lock_ = openLocked(target_, O_RDONLY, 0);
    if (lock_ < 0 || ::fstat(lock_, &old_) != 0) {
      error_ = errno;
      return;
    }
  }
  // The new file is made beside the old one, so that the rename stays on one file
  // system; its name is short, so that a long target name cannot make it too long.
  fd_ = createTemporary(folderOf(target_), ".tmp", temp_);
  if (fd_ < 0) error_ = errno;
}

ReplacingFile::~ReplacingFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!committed_ && !temp_.empty()) ::unlink(temp_.c_str());
  // A file made empty only to be locked goes again when nothing was written into it.
  struct stat held {};
  struct stat named {};
  if (!committed_ && created_ && lock_ >= 0 && ::fstat(lock_, &held) == 0 && held.st_size == 0 &&
      ::stat(target_.c_str(), &named) == 0 && named.st_ino == held.st_ino)
    ::unlink(target_.c_str());
  if (lock_ >= 0) ::close(lock_);
}

bool ReplacingFile::write(std::string_view bytes) {
  if (fd_ < 0) return false;
  if (writeAll(fd_, bytes)) return true;
  error_ = errno;
  return false;
}

bool ReplacingFile::commit() {
  if (fd_ < 0) return false;
  bool inPlace = false;
  bool ok = true;
  if (existed_) {
    // The owner first: a change of owner clears the set-id bits that the mode then
    // gives back.
    if ((old_.st_uid != ::geteuid() || old_.st_gid != ::getegid()) &&
        ::fchown(fd_, old_.st_uid, old_.st_gid) != 0)
      inPlace = true;
    if (old_.st_nlink > 1) inPlace = true;
    if (!inPlace) ok = ::fchmod(fd_, mode_.value_or(old_.st_mode & 07777)) == 0;
  } else {
    ok = ::fchmod(fd_, mode_.value_or(newFileMode())) == 0;
  }
  if (ok) ok = ::fsync(fd_) == 0;  // the bytes are on disk before they replace the old file
  if (ok && inPlace) ok = rewriteInPlace();
  if (ok && !inPlace) ok = ::rename(temp_.c_str(), target_.c_str()) == 0;
  if (!ok) error_ = errno;
  ::close(fd_);
  fd_ = -1;
  if (inPlace || !ok) ::unlink(temp_.c_str());
  committed_ = ok;
  if (lock_ >= 0) ::close(lock_);
  lock_ = -1;
  return ok;
}

// Writes the new content over the target's own, as careful editors do for a file with
// several names or another owner: the old content is first copied aside, and put back
// when the rewrite fails.
bool ReplacingFile::rewriteInPlace() {
  const std::string folder = folderOf(target_);
  // The old content is copied under a temporary name and takes the name that records
  // its file only when it is whole, so that a copy named as kept is always complete.
  std::string copyName;
  const int kept = createTemporary(folder, ".tmp", copyName);
  if (kept < 0) return false;
  const int old = ::open(target_.c_str(), O_RDONLY | O_CLOEXEC);
  bool ok = old >= 0 && copyContent(old, kept);
  if (old >= 0) ::close(old);
  const std::string keptName =
      copyName.substr(0, copyName.size() - 4) + "." + std::to_string(old_.st_ino) + ".old";
  if (ok) ok = ::rename(copyName.c_str(), keptName.c_str()) == 0;
  if (!ok) {
    const int error = errno;
    ::close(kept);
    ::unlink(copyName.c_str());
    errno = error;
    return false;
  }
  int error = errno;
  if (ok) {
    const int out = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC);
    ok = out >= 0 && copyContent(fd_, out);
    error = errno;
    if (!ok && out >= 0 && !copyContent(kept, out)) {
      // The old content could not be put back: its copy stays for the user.
      ::close(out);
      ::close(kept);
      errno = error;
      return false;
    }
    if (out >= 0) ::close(out);
  }
  ::close(kept);
  ::unlink(keptName.c_str());
  errno = error;
  return ok;
}

bool WriteFileReplacing(const std::string& path, std::string_view bytes) {
  ReplacingFile file(path);
  if (file.write(bytes) && file.commit()) return true;
  errno = file.error();
  return false;
}

bool CopyFileReplacing(const std::string& from, const std::string& to, bool keepTime) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  struct stat source {};
  ReplacingFile file(to);
  bool ok = ::fstat(in, &source) == 0 && file.fd() >= 0;
  if (!ok && file.fd() < 0) errno = file.error();
  char buffer[65536];
  while (ok) {
    const ssize_t got = ::read(in, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      ok = got == 0;
      break;
    }
    ok = file.write(std::string_view(buffer, static_cast<size_t>(got)));
  }
  const int readError = errno;
  ::close(in);
  if (!ok) {
    errno = file.error() ? file.error() : readError;
    return false;
  }
  file.setMode(source.st_mode & 0777);  // no set-id bits for a copy
  const struct timespec times[2] = {source.st_atim, source.st_mtim};
  if ((keepTime && ::futimens(file.fd(), times) != 0) || !file.commit()) {
    if (file.error()) errno = file.error();
    return false;
  }
  return true;
}

bool AppendToFile(const std::string& path,
                  const std::function<Bytes(std::string_view existing)>& addition) {
  if (path.empty() || path.back() == '/') {
    errno = EISDIR;
    return false;
  }
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) {
      errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
      return false;
    }
    if (const int refusal = writeRefusal(path, st)) {
      errno = refusal;
      return false;
    }
  }
  removeLeftovers(folderOf(path));
  const int fd = openLocked(path, O_RDWR | O_APPEND | O_CREAT, 0666);
  if (fd < 0) return false;
  Bytes existing;
  char buffer[65536];
  bool ok = true;
  for (off_t at = 0;;) {
    const ssize_t got = ::pread(fd, buffer, sizeof buffer, at);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      ok = got == 0;
      break;
    }
    existing.append(buffer, static_cast<size_t>(got));
    at += got;
  }
  if (ok) {
    ok = writeAll(fd, addition(existing));
    // What part of the addition was written is taken away again, so the file is as it
    // was: half a line (ending inside a character) would spoil how the whole file reads.
    if (!ok) {
      const int error = errno;
      if (::ftruncate(fd, static_cast<off_t>(existing.size())) == 0) ::fsync(fd);
      errno = error;
    }
  }
  const int error = errno;
  ::close(fd);  // and with it the lock
  errno = error;
  return ok;
}

namespace {

TextFileStyle initialStyle() {
  const char* setting = ::getenv("ORVANTA_TEXT_ENCODING");
  if (setting && (::strcasecmp(setting, "cp932") == 0 || ::strcasecmp(setting, "sjis") == 0 ||
                  ::strcasecmp(setting, "shift_jis") == 0))
    return TextFileStyle::Cp932CrLf;
  return TextFileStyle::Utf8Lf;
}

TextFileStyle& currentStyle() {
  static TextFileStyle style = initialStyle();
  return style;
}

// CR LF (and a lone CR) turned into LF.
Text withLfLineEnds(TextView text) {
  Text out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\r') {
      out.push_back(u'\n');
      if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

// Every line break (CR LF, lone LF, lone CR) written as CR LF.
Text withCrLfLineEnds(TextView text) {
  Text lf = withLfLineEnds(text);
  Text out;
  out.reserve(lf.size() + lf.size() / 16);
  for (char16_t c : lf) {
    if (c == u'\n') out.push_back(u'\r');
    out.push_back(c);
  }
  return out;
}

Bytes encode(TextView text, bool utf8, bool crlf) {
  Text lines = crlf ? withCrLfLineEnds(text) : withLfLineEnds(text);
  return utf8 ? toUtf8(lines) : toCp932(lines);
}

}  // namespace

TextFileStyle NewTextFileStyle() {
  return currentStyle();
}

void SetNewTextFileStyle(TextFileStyle style) {
  currentStyle() = style;
}

Bytes EncodeNewTextFile(TextView text) {
  const bool windows = NewTextFileStyle() == TextFileStyle::Cp932CrLf;
  return encode(text, !windows, windows);
}

Bytes EncodeForAppend(TextView text, std::string_view existing) {
  if (existing.empty()) return EncodeNewTextFile(text);
  const bool bom = existing.size() >= 3 && existing.substr(0, 3) == "\xEF\xBB\xBF";
  const bool utf8 = bom || isValidUtf8(existing);
  const bool crlf = existing.find("\r\n") != std::string_view::npos;
  return encode(text, utf8, crlf);
}

}  // namespace orv
