// Archive listing and extraction through our code: the bytes are an archive file, its
// format is found from its content (as for a file whose extension names none) and "解凍"
// extracts it into a folder of its own on an engine with no restriction. Afterwards
// nothing may exist beside the archive and that folder, and no link inside the folder may
// lead out of it.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string_view>

#include "fuzz_support.h"
#include "library/archives.h"

namespace fs = std::filesystem;

namespace {
std::unique_ptr<orv::fuzz::OpenedEngine> opened;
std::string workFolder;

void failIf(bool condition, const char* what, const fs::path& path) {
  if (!condition) return;
  std::fprintf(stderr, "fuzz: %s: %s\n", what, path.c_str());
  __builtin_trap();
}

// Every entry of the extracted tree stays inside it.
void checkInside(const fs::path& out) {
  std::error_code ec;
  const fs::path root = fs::canonical(out, ec);
  if (ec) return;  // nothing was extracted
  const std::string prefix = root.string() + "/";
  std::set<std::pair<dev_t, ino_t>> inside;
  std::vector<std::pair<fs::path, struct stat>> multiplyLinked;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    const fs::path p = it->path();
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0) continue;
    inside.insert({st.st_dev, st.st_ino});
    if (S_ISLNK(st.st_mode)) {
      std::error_code linkError;
      const fs::path to = fs::weakly_canonical(p, linkError);
      if (!linkError)
        failIf(to != root && to.string().compare(0, prefix.size(), prefix) != 0,
               "a link leads outside the destination", p);
    } else if (S_ISREG(st.st_mode) && st.st_nlink > 1) {
      multiplyLinked.push_back({p, st});
    }
  }
  // A hard link shares its file with another entry of the tree, never with a file outside.
  for (const auto& [p, st] : multiplyLinked) {
    size_t sharing = 0;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::end(it);
         it.increment(ec)) {
      struct stat other {};
      if (::lstat(it->path().c_str(), &other) == 0 && other.st_ino == st.st_ino &&
          other.st_dev == st.st_dev)
        ++sharing;
    }
    failIf(sharing < st.st_nlink, "a hard link shares a file outside the destination", p);
  }
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  workFolder = orv::fuzz::EnterPrivateFolder() + "/work";
  opened = std::make_unique<orv::fuzz::OpenedEngine>();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orv;
  const std::string archive = workFolder + "/in.dat";
  std::ofstream(archive, std::ios::binary)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  (void)DetectArchiveFormat(archive);
  Orv& engine = *opened->engine;
  engine.Run(u"「" + fromUtf8(archive) + u"」を「" + fromUtf8(workFolder) + u"/out」へ解凍", 0,
             Text(), 0);
  // Nothing beside the archive and the destination.
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(workFolder, ec)) {
    const std::string name = entry.path().filename().string();
    failIf(name != "in.dat" && name != "out", "an entry was written outside", entry.path());
  }
  checkInside(fs::path(workFolder) / "out");
  fuzz::EmptyFolder(workFolder);
  return 0;
}
