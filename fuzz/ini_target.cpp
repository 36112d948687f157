// The INI reader: the bytes are a section name and a key (the first two lines) and the
// text of a settings file (the rest, decoded as text files are); the value is read, set,
// and removed, and the file form is read and written through a file on disk.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string_view>

#include "fuzz_support.h"
#include "util/encoding.h"
#include "util/ini_file.h"

namespace {
std::string workFolder;

std::string_view nextLine(std::string_view& rest) {
  const size_t end = rest.find('\n');
  std::string_view line = rest.substr(0, end);
  rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  return line;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  workFolder = orv::fuzz::EnterPrivateFolder() + "/work";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orv;
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  const Text section = decodeTextFile(nextLine(rest));
  const Text key = decodeTextFile(nextLine(rest));
  const Text content = decodeTextFile(rest);

  (void)IniValue(content, section, key);
  const Text value = u"v=\"1\"";
  const Text written = IniWithValue(content, section, key, value);
  if (IniCanWrite(section, key, value)) {
    // What was written reads back.
    const auto back = IniValue(written, section, key);
    if (!back || *back != u"v=\"1\"") __builtin_trap();
  }
  (void)IniWithoutKey(content, section, key);
  (void)IniWithoutSection(content, section);

  // The file form, on the raw bytes.
  const std::string path = workFolder + "/fuzz.ini";
  std::ofstream(path, std::ios::binary)
      .write(rest.data(), static_cast<std::streamsize>(rest.size()));
  (void)ReadIniValue(path, section, key);
  (void)WriteIniValue(path, section, key, u"x");
  (void)DeleteIniEntry(path, section, key);
  (void)DeleteIniEntry(path, section, Text());
  fuzz::EmptyFolder(workFolder);
  return 0;
}
