// The packaged-program container reader: the bytes as a whole packaged executable file
// (its image found as ELF or PE, the container after it) and as a container alone. A
// container that reads is written again and must read back the same.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string_view>

#include "fuzz_support.h"
#include "host/executable_image.h"
#include "host/packaging.h"
#include "util/scrambled_script.h"

namespace {
std::string workFolder;

void checkRoundTrip(const orv::PackagedProgram& program) {
  using namespace orv;
  const auto encoded = EncodeStartScript(program.startScript);
  if (!encoded) return;  // the writer refuses what CP932 cannot hold
  for (const Attachment& a : program.attachments)
    if (FirstCharacterCp932Lacks(a.name)) return;
  const Bytes container = BuildContainer(*encoded, program.attachments);
  const ContainerReading again = ParseContainer(container, u"again");
  if (!again.program || again.program->startScript != program.startScript ||
      again.program->attachments.size() != program.attachments.size())
    __builtin_trap();
  for (size_t i = 0; i < program.attachments.size(); ++i)
    if (again.program->attachments[i].name != program.attachments[i].name ||
        again.program->attachments[i].data != program.attachments[i].data)
      __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  workFolder = orv::fuzz::EnterPrivateFolder() + "/work";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orv;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  // The container alone.
  const ContainerReading alone = ParseContainer(bytes, u"fuzz");
  if (alone.program) {
    checkRoundTrip(*alone.program);
    for (const Attachment& a : alone.program->attachments) (void)AttachmentPath(a.name);
  }

  // The whole file, as a packaged program is read at its start.
  (void)ElfImageEnd(bytes);
  (void)PeImageEnd(bytes);
  if (auto end = ImageEnd(bytes); end && *end > bytes.size()) __builtin_trap();
  const std::string path = workFolder + "/program";
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(size));
  (void)ReadPackagedProgram(path);
  return 0;
}
