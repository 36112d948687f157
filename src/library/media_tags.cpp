// Reaching the tag module: loaded beside the program (or from the build) on first use.
#include "library/media_tags.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>

#include "library/tag_module_abi.h"
#include "util/program_modules.h"

namespace orv {
namespace {

struct TagModule {
  OrvantaReadTags read = nullptr;
  OrvantaWriteTags write = nullptr;
  std::string error;
};

// The module is loaded once, even when several threads ask at the same time. Both entry points
// must resolve for loading to count as done.
const TagModule& tagModule() {
  static TagModule module;
  static std::once_flag once;
  std::call_once(once, [] {
#ifdef ORVANTA_TAG_MODULE
    if (void* handle =
            OpenProgramModule(ORVANTA_TAG_MODULE, ORVANTA_TAG_MODULE_DIR, module.error)) {
      module.read = reinterpret_cast<OrvantaReadTags>(::dlsym(handle, "orvanta_read_tags"));
      module.write = reinterpret_cast<OrvantaWriteTags>(::dlsym(handle, "orvanta_write_tags"));
      if (module.read && module.write) return;
      // dlerror gives the most recent dlsym failure.
      const char* why = ::dlerror();
      module.error = why ? why : "";
    }
    // The reason from loading or from dlerror follows this text.
    module.error = "the tag module cannot be loaded " + module.error;
#else
    module.error = "this build has no tag module (TagLib)";
#endif
  });
  return module;
}

// The text is cut at 1023 bytes of UTF-8, which can split a multi-byte character, and is always
// terminated.
void copyInto(char (&to)[1024], TextView text) {
  const std::string utf8 = toUtf8(text);
  const size_t n = std::min(utf8.size(), sizeof to - 1);
  utf8.copy(to, n);
  to[n] = '\0';
}

}  // namespace

bool ReadTags(const std::string& systemPath, TagRecord& record, std::string& error) {
  const TagModule& module = tagModule();
  if (!module.read) {
    error = module.error;
    return false;
  }
  // The record starts zeroed, and the module fills it.
  OrvantaTagRecord r{};
  char why[512] = "";
  if (!module.read(systemPath.c_str(), &r, why, sizeof why)) {
    error = why;
    return false;
  }
  record.title = fromUtf8(r.title);
  record.artist = fromUtf8(r.artist);
  record.album = fromUtf8(r.album);
  record.comment = fromUtf8(r.comment);
  record.year = r.year;
  record.genre = r.genre;
  record.channels = r.channels;
  record.bitRate = r.bitRate;
  record.sampleRate = r.sampleRate;
  record.seconds = r.seconds;
  return true;
}

bool WriteTags(const std::string& systemPath, const TagRecord& record, std::string& error) {
  const TagModule& module = tagModule();
  if (!module.write) {
    error = module.error;
    return false;
  }
  OrvantaTagRecord r{};
  // Only these text fields, the year and the genre are written; the channels, rates and length are
  // left out.
  copyInto(r.title, record.title);
  copyInto(r.artist, record.artist);
  copyInto(r.album, record.album);
  copyInto(r.comment, record.comment);
  r.year = record.year;
  r.genre = record.genre;
  char why[512] = "";
  if (!module.write(systemPath.c_str(), &r, why, sizeof why)) {
    error = why;
    return false;
  }
  return true;
}

}  // namespace orv
