// Archive entry types: the bytes describe the entries of a tar archive, which is written
// with libarchive and extracted with "解凍". Each entry is a type byte (regular file,
// folder, symbolic link, hard link, block or character device, FIFO, socket, or any
// other value), a name and a link target, each cut at a zero byte, and up to 64 bytes of
// content. After the extraction, nothing but regular files, folders and links may exist
// in the destination, nothing beside it, and no link may lead out of it.
#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "fuzz_support.h"

namespace fs = std::filesystem;

namespace {

std::unique_ptr<orv::fuzz::OpenedEngine> opened;
std::string workFolder;

void failIf(bool condition, const char* what, const fs::path& path) {
  if (!condition) return;
  std::fprintf(stderr, "fuzz: %s: %s\n", what, path.c_str());
  __builtin_trap();
}

// Reads a field up to a zero byte (or the end).
std::string field(const uint8_t*& p, const uint8_t* end, size_t most) {
  std::string out;
  while (p < end && *p != 0 && out.size() < most) out.push_back(static_cast<char>(*p++));
  if (p < end) ++p;
  return out;
}

constexpr unsigned kTypes[] = {AE_IFREG, AE_IFDIR, AE_IFLNK,  AE_IFBLK,
                               AE_IFCHR, AE_IFIFO, AE_IFSOCK, 0};

void writeArchive(const std::string& path, const uint8_t* p, const uint8_t* end) {
  archive* a = archive_write_new();
  archive_write_set_format_pax_restricted(a);
  archive_write_open_filename(a, path.c_str());
  for (int entries = 0; p < end && entries < 32; ++entries) {
    const uint8_t kind = *p++;
    const std::string name = field(p, end, 64);
    const std::string link = field(p, end, 64);
    const size_t length = p < end ? *p++ % 65 : 0;
    std::string content;
    while (p < end && content.size() < length) content.push_back(static_cast<char>(*p++));
    if (name.empty()) continue;
    archive_entry* e = archive_entry_new();
    archive_entry_set_pathname(e, name.c_str());
    const unsigned type = kTypes[kind % std::size(kTypes)];
    archive_entry_set_mode(e, (type ? type : AE_IFREG) | (kind & 0x80 ? 06777 : 0644));
    if (kind & 0x40) archive_entry_set_hardlink(e, link.c_str());
    if (type == AE_IFLNK) archive_entry_set_symlink(e, link.c_str());
    if (type == AE_IFBLK || type == AE_IFCHR)
      archive_entry_set_rdev(e, kind & 0x20 ? 0x0801 : 0x0103);
    archive_entry_set_size(e,
                           type == AE_IFREG || !type ? static_cast<la_int64_t>(content.size()) : 0);
    if (archive_write_header(a, e) == ARCHIVE_OK && (type == AE_IFREG || !type))
      archive_write_data(a, content.data(), content.size());
    archive_entry_free(e);
  }
  archive_write_close(a);
  archive_write_free(a);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  workFolder = orv::fuzz::EnterPrivateFolder() + "/work";
  fs::create_directories(workFolder);
  opened = std::make_unique<orv::fuzz::OpenedEngine>();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orv;
  const std::string archivePath = workFolder + "/in.tar";
  writeArchive(archivePath, data, data + size);
  opened->engine->Run(
      u"「" + fromUtf8(archivePath) + u"」を「" + fromUtf8(workFolder) + u"/out」へ解凍", 0, Text(),
      0);
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(workFolder, ec)) {
    const std::string name = entry.path().filename().string();
    failIf(name != "in.tar" && name != "out", "an entry was written outside", entry.path());
  }
  const fs::path out = fs::path(workFolder) / "out";
  const fs::path root = fs::canonical(out, ec);
  if (!ec) {
    const std::string prefix = root.string() + "/";
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::end(it);
         it.increment(ec)) {
      struct stat st {};
      if (::lstat(it->path().c_str(), &st) != 0) continue;
      failIf(!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode) && !S_ISLNK(st.st_mode),
             "a device node, FIFO or socket was made", it->path());
      failIf(S_ISREG(st.st_mode) && (st.st_mode & (S_ISUID | S_ISGID)), "a set-id file was made",
             it->path());
      if (S_ISLNK(st.st_mode)) {
        std::error_code linkError;
        const fs::path to = fs::weakly_canonical(it->path(), linkError);
        if (!linkError)
          failIf(to != root && to.string().compare(0, prefix.size(), prefix) != 0,
                 "a link leads outside the destination", it->path());
      }
    }
  }
  fuzz::EmptyFolder(workFolder);
  return 0;
}
