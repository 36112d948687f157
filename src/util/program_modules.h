// Finding what lies beside the running program: the modules it loads on first use.
#pragma once

#include <dlfcn.h>
#include <unistd.h>

#include <string>

namespace orv {

// The folder of the running program ("." when the system cannot tell).
inline std::string ProgramFolder() {
  char self[4096];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return ".";
  const std::string path(self, static_cast<size_t>(n));
  return path.substr(0, path.find_last_of('/'));
}

// Opens a module the program loads on first use: beside the program first (an installed
// program, or a packaged one copied elsewhere), then in the build folder it was made in.
// Null when neither opens; `errors` then holds the loader's reasons, one a line.
inline void* OpenProgramModule(const char* fileName, const char* buildFolder, std::string& errors) {
  for (const std::string& folder : {ProgramFolder(), std::string(buildFolder)}) {
    const std::string path = folder + "/" + fileName;
    if (void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) return handle;
    errors += std::string(::dlerror()) + "\n";
  }
  return nullptr;
}

}  // namespace orv
