/*
 * Moves a file, folder or link into the user's trash. The trash folder comes from XDG_DATA_HOME or
 * HOME, and its files/ and info/ subfolders are created with mode 0700. A free name is reserved by
 * creating info/NAME.trashinfo exclusively, and that note is filled with the percent-encoded
 * original path and the local deletion time. Only then is the item renamed to files/NAME, or
 * copied and removed when the rename crosses file systems. Once a name is reserved, any later
 * failure unlinks the note again and leaves errno as the failing step set it.
 */
#include "util/trash.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <system_error>

namespace orv {

namespace fs = std::filesystem;

namespace {

std::string withSlash(std::string path) {
  if (path.empty() || path.back() != '/') path.push_back('/');
  return path;
}

std::string dataHome() {
  const char* data = std::getenv("XDG_DATA_HOME");
  // XDG_DATA_HOME counts only when it is absolute. Otherwise HOME is used, or "/" when HOME is
  // unset or empty, giving for example "/home/u/.local/share/".
  if (data && data[0] == '/') return withSlash(data);
  const char* home = std::getenv("HOME");
  return withSlash(home && home[0] ? home : "/") + ".local/share/";
}

bool makeFolder(const std::string& path) {
  if (::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST) {
    struct stat st {};
    // An existing entry passes only if it is a directory, so a plain file in the way makes the
    // move fail.
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  }
  return false;
}

bool writeAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A zero-byte write counts as failure too, which keeps the loop from spinning without
    // progress.
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

std::string deletionDate() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%S", &local);
  return buffer;
}

// Reserves a name in info/ by creating its .trashinfo exclusively; "name", "name.2", ...
int reserveInfo(const std::string& info, const std::string& name, std::string& chosen) {
  for (int n = 1; n < 10000; ++n) {
    chosen = n == 1 ? name : name + "." + std::to_string(n);
    const int fd = ::open((info + chosen + ".trashinfo").c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    // O_EXCL makes the reservation atomic between processes. Any error other than EEXIST ends the
    // search with that errno still set.
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// Across file systems a rename cannot move the item: it is copied and the original
// removed; a failed copy is taken away again.
bool copyThenRemove(const std::string& from, const std::string& to) {
  std::error_code ec;
  fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
  if (!ec) fs::remove_all(from, ec);
  if (ec) {
    std::error_code ignored;
    // The copy is deleted only while the source is still present (is_symlink also catches a
    // dangling link), so at least one of the two is kept.
    if (fs::exists(from, ignored) || fs::is_symlink(from, ignored)) fs::remove_all(to, ignored);
    errno = ec.value();
    return false;
  }
  return true;
}

}  // namespace

std::string TrashFolder() {
  return dataHome() + "Trash/";
}

// For example "/tmp/a b" becomes "/tmp/a%20b". Each byte of a multi-byte UTF-8 name is encoded on
// its own.
std::string TrashInfoPath(const std::string& absolutePath) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : absolutePath) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '.' || c == '_' || c == '~' || c == '/') {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 15]);
    }
  }
  return out;
}

bool MoveToTrash(const std::string& path, std::string* trashedName) {
  struct stat st {};
  // lstat is used, so a dangling link still counts as present, and the link itself rather than its
  // target is moved.
  if (path.empty() || ::lstat(path.c_str(), &st) != 0) return false;
  std::error_code ec;
  const fs::path absolute = fs::absolute(fs::path(path), ec).lexically_normal();
  if (ec) {
    errno = ec.value();
    return false;
  }
  std::string name = absolute.filename().string();
  if (name.empty()) name = absolute.parent_path().filename().string();  // "folder/"
  // For "/a/b/" the filename is empty, so both the name and the item come from "b".
  const fs::path item = absolute.has_filename() ? absolute : absolute.parent_path();
  if (name.empty() || name == "." || name == "..") {
    errno = EINVAL;
    return false;
  }

  const std::string trash = TrashFolder();
  const std::string files = trash + "files/";
  const std::string info = trash + "info/";
  fs::create_directories(dataHome(), ec);
  if (!makeFolder(trash) || !makeFolder(files) || !makeFolder(info)) return false;

  std::string chosen;
  const int fd = reserveInfo(info, name, chosen);
  if (fd < 0) return false;
  const std::string infoFile = info + chosen + ".trashinfo";
  const std::string note = "[Trash Info]\nPath=" + TrashInfoPath(item.string()) +
                           "\nDeletionDate=" + deletionDate() + "\n";
  bool ok = writeAll(fd, note);
  if (::close(fd) != 0) ok = false;
  if (ok) {
    const std::string destination = files + chosen;
    if (::rename(item.c_str(), destination.c_str()) != 0)
      ok = errno == EXDEV && copyThenRemove(item.string(), destination);
  }
  if (!ok) {
    // Saved so that the unlink cannot change the errno the caller reads.
    const int saved = errno;
    ::unlink(infoFile.c_str());
    errno = saved;
    return false;
  }
  if (trashedName) *trashedName = chosen;
  return true;
}

}  // namespace orv
