// Drives as Linux has them: the mounted volumes (the root first), and their space.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

// The mount points of a mount table (the text of /proc/self/mounts) that hold files a
// user works with: volumes of block devices and network shares, each once, "/" first,
// each ending in "/". Kernel file systems (proc, sysfs, cgroup, ...) are left out, and so
// are mount points that are not folders (files bound into a container).
std::vector<std::string> DrivesOfMountTable(std::string_view table);

// The drives of this machine (from /proc/self/mounts; "/" alone when it cannot be read).
std::vector<std::string> MountedDrives();

struct DriveSpace {
  uint64_t total = 0;
  uint64_t free = 0;       // free for anyone
  uint64_t available = 0;  // free for this user
};

// The space of the volume that holds `path`; nullopt when it cannot be asked.
std::optional<DriveSpace> DriveSpaceOf(const std::string& path);

}  // namespace orv
