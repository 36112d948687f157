/*
 * Lists the mounted volumes a user would browse, and reports one volume's space. MountedDrives
 * reads /proc/self/mounts and hands the text to DrivesOfMountTable. DrivesOfMountTable keeps
 * block-device and network mounts whose mount point is an existing folder, and it decodes escaped
 * mount points before checking them. DriveSpaceOf stands apart and asks statvfs about a single
 * path.
 */
#include "util/drives.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace orv {

namespace {

// Mount table fields write a blank, tab, newline and backslash as octal escapes.
std::string unescapeMountField(std::string_view field) {
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    // An escape needs three more characters, all octal digits, so "/mnt/my\040disk" becomes
    // "/mnt/my disk" (4×8 = 32, a blank). Any other backslash is copied unchanged.
    if (field[i] == '\\' && i + 3 < field.size()) {
      const std::string_view digits = field.substr(i + 1, 3);
      if (digits.size() == 3 &&
          std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '7'; })) {
        out.push_back(
            static_cast<char>((digits[0] - '0') * 64 + (digits[1] - '0') * 8 + (digits[2] - '0')));
        i += 3;
        continue;
      }
    }
    out.push_back(field[i]);
  }
  return out;
}

bool isNetworkType(const std::string& type) {
  static const char* const kTypes[] = {"nfs",   "nfs4",       "cifs", "smb3",  "smbfs",
                                       "sshfs", "fuse.sshfs", "9p",   "davfs", "fuse.davfs"};
  return std::find(std::begin(kTypes), std::end(kTypes), type) != std::end(kTypes);
}

bool isFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::vector<std::string> DrivesOfMountTable(std::string_view table) {
  // Seeding "/" here puts the root first, and the table's own "/" line is then skipped as a
  // duplicate.
  std::vector<std::string> drives{"/"};
  std::istringstream in{std::string(table)};
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string source, point, type;
    if (!(fields >> source >> point >> type)) continue;
    // This drops lines like "proc /proc proc" but keeps "server:/export /mnt nfs4" because of its
    // network type.
    if (source.empty() || (source.front() != '/' && !isNetworkType(type))) continue;
    // Unescaping comes only after splitting, because the escapes are what keep a blank inside a
    // single field.
    point = unescapeMountField(point);
    if (point.empty() || point.front() != '/' || !isFolder(point)) continue;
    if (point.back() != '/') point.push_back('/');
    if (std::find(drives.begin(), drives.end(), point) == drives.end()) drives.push_back(point);
  }
  return drives;
}

std::vector<std::string> MountedDrives() {
  std::ifstream in("/proc/self/mounts");
  if (!in) return {"/"};
  std::stringstream text;
  text << in.rdbuf();
  return DrivesOfMountTable(text.str());
}

std::optional<DriveSpace> DriveSpaceOf(const std::string& path) {
  struct statvfs v {};
  if (::statvfs(path.c_str(), &v) != 0) return std::nullopt;
  // Block counts are in f_frsize units, and f_bsize stands in when that is zero.
  const uint64_t unit = v.f_frsize ? v.f_frsize : v.f_bsize;
  return DriveSpace{static_cast<uint64_t>(v.f_blocks) * unit,
                    static_cast<uint64_t>(v.f_bfree) * unit,
                    static_cast<uint64_t>(v.f_bavail) * unit};
}

}  // namespace orv
