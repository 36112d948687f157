// Paths as scripts write them. Scripts written for Windows use "\" and drive letters, so
// both separators are accepted everywhere, drive letters map to a configurable root, and
// paths go back to scripts with "/".
#include "util/paths.h"

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "util/japanese.h"

namespace orv {

namespace {

bool isSep(char16_t c) {
  return c == u'\\' || c == u'/';
}

bool isAsciiLetter(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// "X:" at the start, any letter in either case.
bool hasDriveLetter(TextView path) {
  return path.size() >= 2 && isAsciiLetter(path[0]) && path[1] == u':';
}

bool isAbsolute(TextView path) {
  return (!path.empty() && isSep(path[0])) || hasDriveLetter(path);
}

Text withSlashes(TextView path) {
  Text out(path);
  for (auto& c : out)
    if (c == u'\\') c = u'/';
  return out;
}

size_t lastSep(TextView path) {
  return path.find_last_of(u"\\/");
}

// The value of an environment variable; "" when unset.
std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

std::string withTrailingSlash(std::string path) {
  if (path.empty() || path.back() != '/') path.push_back('/');
  return path;
}

std::string homeDir() {
  std::string home = env("HOME");
  if (home.empty()) {
    // No HOME (a service or a stripped environment): the password database knows.
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) home = pw->pw_dir;
  }
  return home.empty() ? std::string("/") : home;
}

// A folder from the XDG user-dirs file ("XDG_DESKTOP_DIR="$HOME/Desktop""), "" when the
// file or the key is missing.
std::string xdgUserDir(const std::string& key, const std::string& home) {
  std::string config = env("XDG_CONFIG_HOME");
  if (config.empty()) config = withTrailingSlash(home) + ".config";
  std::ifstream in(withTrailingSlash(config) + "user-dirs.dirs");
  std::string line;
  const std::string prefix = key + "=";
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t b = line.find_first_not_of(" \t");
    if (b == std::string::npos || line.compare(b, prefix.size(), prefix) != 0) continue;
    std::string value = line.substr(b + prefix.size());
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
    for (const char* var : {"$HOME", "${HOME}"}) {
      std::string v(var);
      if (value.compare(0, v.size(), v) == 0 &&
          (value.size() == v.size() || value[v.size()] == '/')) {
        std::string h = home;
        while (!h.empty() && h.back() == '/') h.pop_back();  // no "//" after the home
        value = h + value.substr(v.size());
        if (value.empty()) value = "/";
        break;
      }
    }
    // The file allows only "$HOME/..." and absolute folders; anything else is ignored.
    if (!value.empty() && value.front() == '/') return value;
  }
  return std::string();
}

Text userFolder(const char* key, const char* fallbackName) {
  std::string home = homeDir();
  std::string dir = xdgUserDir(key, home);
  if (dir.empty()) dir = withTrailingSlash(home) + fallbackName;
  return fromSystemPath(withTrailingSlash(dir));
}

// An XDG base folder: the variable when it holds an absolute path, else `fallback` under
// the home folder.
std::string xdgBaseDir(const char* variable, const char* fallback) {
  std::string dir = env(variable);
  if (dir.empty() || dir.front() != '/') dir = withTrailingSlash(homeDir()) + fallback;
  return withTrailingSlash(dir);
}

std::string& driveRootStore() {
  // Read once: the mapping must not change under a running script.
  static std::string root = [] {
    std::string r = env("ORVANTA_DRIVE_ROOT");
    return r.empty() ? std::string("/") : r;
  }();
  return root;
}

}  // namespace

Text FileNamePart(TextView path) {
  size_t s = lastSep(path);
  return Text(s == TextView::npos ? path : path.substr(s + 1));
}

Text FolderPart(TextView path) {
  size_t s = lastSep(path);
  return s == TextView::npos ? Text() : Text(path.substr(0, s + 1));
}

Text Extension(TextView path) {
  size_t s = lastSep(path);
  TextView name = s == TextView::npos ? path : path.substr(s + 1);
  size_t dot = name.rfind(u'.');
  return dot == TextView::npos ? Text() : asciiLower(name.substr(dot + 1));
}

Text WithTrailingSeparator(TextView path) {
  Text out(path);
  if (out.empty() || !isSep(out.back())) out.push_back(u'/');
  return out;
}

Text ResolvePath(TextView path, TextView base) {
  // Without a base there is nothing to join to: "/a.txt" would turn a relative path
  // into an absolute one.
  if (isAbsolute(path) || base.empty()) return Text(path);
  return withSlashes(WithTrailingSeparator(base) + Text(path));
}

Text RelativePath(TextView from, TextView to) {
  size_t common = 0;
  while (common < from.size() && common < to.size() &&
         (from[common] == to[common] || (isSep(from[common]) && isSep(to[common]))))
    ++common;
  // Back the common part up to its last separator, so that "C:\ab" and "C:\abc" share
  // only "C:\".
  size_t folder = 0;
  for (size_t i = common; i > 0; --i) {
    if (isSep(from[i - 1])) {
      folder = i;
      break;
    }
  }
  // Nothing in common between two absolute paths (other drives): no relative form.
  if (folder == 0 && isAbsolute(to)) return withSlashes(to);
  Text out;
  for (size_t i = folder; i < from.size(); ++i)
    if (isSep(from[i])) out.append(u"../");
  out.append(withSlashes(to.substr(folder)));
  return out;
}

std::string driveRoot() {
  return driveRootStore();
}

void setDriveRoot(const std::string& root) {
  driveRootStore() = root.empty() ? "/" : root;
}

std::string toSystemPath(TextView path) {
  std::string out = toUtf8(withSlashes(path));
  if (!hasDriveLetter(path)) return out;
  std::string rest = out.substr(2);
  std::string root = driveRoot();
  if (rest.empty()) return root;
  // Exactly one "/" between the root and the rest ("C:\x" and "C:x" alike).
  if (root.back() == '/' && rest.front() == '/') return root + rest.substr(1);
  if (root.back() != '/' && rest.front() != '/') return root + "/" + rest;
  return root + rest;
}

std::string FindIgnoringCase(const std::string& systemPath) {
  struct stat st {};
  if (systemPath.empty() || ::lstat(systemPath.c_str(), &st) == 0) return systemPath;
  std::string found;  // the parts settled so far, each followed by "/"
  size_t start = 0;
  if (systemPath.front() == '/') {
    found = "/";
    start = 1;
  }
  while (start <= systemPath.size()) {
    size_t end = systemPath.find('/', start);
    const bool last = end == std::string::npos;
    if (last) end = systemPath.size();
    const std::string part = systemPath.substr(start, end - start);
    const std::string written = found + part;
    if (part.empty() || part == "." || part == ".." || ::lstat(written.c_str(), &st) == 0) {
      found = written;
    } else {
      // The one entry whose name is the part's in another letter case.
      const Text key = toLowerCase(fromUtf8(part));
      std::string match;
      int matches = 0;
      if (DIR* dir = ::opendir(found.empty() ? "." : found.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
          if (toLowerCase(fromUtf8(entry->d_name)) != key) continue;
          match = entry->d_name;
          if (++matches > 1) break;
        }
        ::closedir(dir);
      }
      // Nothing to be found below a part that is not there: the rest as written.
      if (matches != 1) return found + systemPath.substr(start);
      found += match;
    }
    if (last) break;
    found.push_back('/');
    start = end + 1;
  }
  return found;
}

std::string toSystemPathIgnoringCase(TextView path) {
  return FindIgnoringCase(toSystemPath(path));
}

Text fromSystemPath(const std::string& path) {
  return fromUtf8(path);
}

Text HomeFolder() {
  return fromSystemPath(withTrailingSlash(homeDir()));
}

Text DesktopFolder() {
  return userFolder("XDG_DESKTOP_DIR", "Desktop");
}

Text DocumentsFolder() {
  return userFolder("XDG_DOCUMENTS_DIR", "Documents");
}

Text TempFolder() {
  std::string tmp = env("TMPDIR");
  return fromSystemPath(withTrailingSlash(tmp.empty() ? std::string("/tmp") : tmp));
}

Text DataHomeFolder() {
  return fromSystemPath(xdgBaseDir("XDG_DATA_HOME", ".local/share"));
}

Text ConfigHomeFolder() {
  return fromSystemPath(xdgBaseDir("XDG_CONFIG_HOME", ".config"));
}

Text ApplicationsFolder() {
  return DataHomeFolder() + u"applications/";
}

Text AutostartFolder() {
  return ConfigHomeFolder() + u"autostart/";
}

}  // namespace orv
