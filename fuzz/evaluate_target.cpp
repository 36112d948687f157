// One value evaluation: the bytes, decoded as script text is, evaluated as an expression
// on an opened engine, as a host asks for a value ("変数"), with every restriction on as
// in the script target.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string_view>

#include "core/restrictions.h"
#include "fuzz_support.h"
#include "util/encoding.h"

namespace {
std::unique_ptr<orv::fuzz::OpenedEngine> opened;
std::string workFolder;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  using namespace orv;
  workFolder = fuzz::EnterPrivateFolder() + "/work";
  opened = std::make_unique<fuzz::OpenedEngine>();
  opened->engine->readRestrictionSettings = [] {
    return std::pair<Text, Text>(MakeProtectionSetting(u"012"), u"0");
  };
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orv;
  const Text expression =
      decodeTextFile(std::string_view(reinterpret_cast<const char*>(data), size));
  Orv& engine = *opened->engine;
  // A fresh run state for every input: variables, procedures and flags of the last one
  // are gone.
  engine.Run(Text(), 0, Text(), 0);
  opened->ui.tooDeep = false;
  (void)engine.GetSetInfo(u"変数", expression);
  // An expression nests no deeper than it is long, and a short one never exhausts the
  // stack: when it seems to, evaluation went round in a circle.
  if (opened->ui.tooDeep && size < 1000) {
    std::fprintf(stderr, "fuzz: %zu bytes reported nesting too deep\n", size);
    __builtin_trap();
  }
  fuzz::EmptyFolder(workFolder);
  return 0;
}
