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
#include <set>

namespace orv {

namespace {

// The names of our temporary files: ".orvanta-PID-N.tmp" for new content (removed when
// their process is gone) and ".orvanta-PID-N.old" for the old content of a file being
// rewritten in place (kept, as it may be the only copy left after a crash).
std::string temporaryName(const std::string& folder, const char* extension) {
  static std::atomic<unsigned> counter{0};
  return folder + ".orvanta-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) +
         extension;
}

// A new private file of our own naming in `folder` ("" or ending in "/"); -1 with errno
// when none can be made.
int createTemporary(const std::string& folder, const char* extension, std::string& name) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = temporaryName(folder, extension);
    const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// The process id in a name ".orvanta-PID-N.tmp"; 0 when the name is not of that form.
pid_t leftoverProcess(const char* name) {
  static constexpr char kPrefix[] = ".orvanta-";
  if (std::strncmp(name, kPrefix, sizeof kPrefix - 1) != 0) return 0;
  const char* p = name + sizeof kPrefix - 1;
  const char* digits = p;
  long pid = 0;
  while (*p >= '0' && *p <= '9' && pid < 1L << 30) pid = pid * 10 + (*p++ - '0');
  if (p == digits || *p++ != '-') return 0;
  const char* counter = p;
  while (*p >= '0' && *p <= '9') ++p;
  if (p == counter || std::strcmp(p, ".tmp") != 0) return 0;
  return static_cast<pid_t>(pid);
}

// Removes the temporary files that processes now gone left in `folder` when a save was
// cut short. Each folder is looked at once per process: a leftover only appears when a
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
  while (const dirent* entry = ::readdir(dir)) {
    const pid_t pid = leftoverProcess(entry->d_name);
    if (pid <= 0 || pid == ::getpid()) continue;
    if (::kill(pid, 0) == 0 || errno != ESRCH) continue;  // alive, or not ours to ask
    struct stat st {};
    if (::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
        st.st_uid != ::geteuid())
      continue;
    ::unlinkat(dirFd, entry->d_name, 0);
  }
  ::closedir(dir);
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
  for (int attempt = 0; attempt < 100; ++attempt) {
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

ReplacingFile::ReplacingFile(const std::string& target) : target_(target) {
  if (target.empty() || target.back() == '/') {
    error_ = EISDIR;
    return;
  }
  if (::lstat(target.c_str(), &old_) == 0 && S_ISLNK(old_.st_mode)) {
    if (char* real = ::realpath(target.c_str(), nullptr)) {
      target_ = real;
      ::free(real);
    }
  }
  existed_ = ::stat(target_.c_str(), &old_) == 0;
  if (existed_) {
    if (!S_ISREG(old_.st_mode)) {
      error_ = S_ISDIR(old_.st_mode) ? EISDIR : EINVAL;
      return;
    }
    if ((error_ = writeRefusal(target_, old_)) != 0) return;
    lock_ = openLocked(target_, O_RDONLY, 0);
    if (lock_ < 0 || ::fstat(lock_, &old_) != 0) {
      error_ = errno;
      return;
    }
  }
  // The new file is made beside the old one, so that the rename stays on one file
  // system; its name is short, so that a long target name cannot make it too long.
  const size_t slash = target_.rfind('/');
  const std::string folder =
      slash == std::string::npos ? std::string() : target_.substr(0, slash + 1);
  removeLeftovers(folder);
  fd_ = createTemporary(folder, ".tmp", temp_);
  if (fd_ < 0) error_ = errno;
}

ReplacingFile::~ReplacingFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!committed_ && !temp_.empty()) ::unlink(temp_.c_str());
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
  const size_t slash = target_.rfind('/');
  const std::string folder =
      slash == std::string::npos ? std::string() : target_.substr(0, slash + 1);
  std::string keptName;
  const int kept = createTemporary(folder, ".old", keptName);
  if (kept < 0) return false;
  const int old = ::open(target_.c_str(), O_RDONLY | O_CLOEXEC);
  bool ok = old >= 0 && copyContent(old, kept);
  if (old >= 0) ::close(old);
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
  if (ok) ok = writeAll(fd, addition(existing));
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
