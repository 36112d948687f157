/*
 * Opens the library on first use, trying each file name once and in order, and looks up symbols in
 * it, aborting when one is missing.
 */
#include "util/lazy_library.h"

#include <dlfcn.h>

namespace orv {

LazyLibrary::LazyLibrary(const char* purpose, std::initializer_list<const char*> fileNames)
    : purpose_(purpose), fileNames_(fileNames) {}

bool LazyLibrary::load() {
  std::call_once(once_, [this] {
    for (const char* name : fileNames_) {
      handle_ = ::dlopen(name, RTLD_NOW | RTLD_LOCAL);
      if (handle_) return;
      // Keeps only the first failure's reason, or the file name when dlerror gives none.
      if (error_.empty()) {
        const char* why = ::dlerror();
        error_ = why ? why : name;
      }
    }
    error_ = std::string(purpose_) + ": " + error_;
  });
  // Clears a reason left behind by an earlier name that failed before a later one loaded.
  if (handle_) error_.clear();
  return handle_ != nullptr;
}

void* LazyLibrary::symbol(const char* name) {
  void* address = load() ? ::dlsym(handle_, name) : nullptr;
  if (!address) {
    std::fprintf(stderr, "orvalis: %s: %s is missing (%s)\n", purpose_, name, error_.c_str());
    std::abort();
  }
  return address;
}

}  // namespace orv
