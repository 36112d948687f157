// One script as a whole: the bytes are decoded as script files are (UTF-8, else CP932),
// and run on a fresh engine opened as the host opens it, with every restriction category
// marked (registry writes, file writes, system operations), the restriction switch on, and
// no program start.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/restrictions.h"
#include "fuzz_support.h"
#include "util/encoding.h"

namespace {
std::string workFolder;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  workFolder = orv::fuzz::EnterPrivateFolder() + "/work";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orv;
  const Text program = decodeTextFile(std::string_view(reinterpret_cast<const char*>(data), size));
  {
    fuzz::OpenedEngine opened;
    Orv& engine = *opened.engine;
    engine.runMode = kEngineFile;
    // What the user's settings store gives when every category is protected and the
    // switch is on ("0" turns it on).
    engine.readRestrictionSettings = [] {
      return std::pair<Text, Text>(MakeProtectionSetting(u"012"), u"0");
    };
    engine.Run(program, 0, u"fuzz.orv", 0);
  }
  fuzz::EmptyFolder(workFolder);
  return 0;
}
