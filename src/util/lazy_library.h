// Shared libraries that only some scripts need (HTTP, archives, fonts, patterns, readings,
// the settings store, native calls) are loaded when first used, so that every other
// script starts without paying for loading them and their dependencies.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <mutex>
#include <string>
#include <vector>

namespace orv {

class LazyLibrary {
 public:
  // The file names to try, in order ("libcurl.so.4", ...).
  LazyLibrary(const char* purpose, std::initializer_list<const char*> fileNames);
  LazyLibrary(const LazyLibrary&) = delete;
  LazyLibrary& operator=(const LazyLibrary&) = delete;

  // Loads the library on first call; false when none of the names can be loaded.
  bool load();
  // Why the library could not be loaded ("" when it was).
  const std::string& error() const { return error_; }
  // The address of `name`; ends the program with a message when it is missing, since a
  // library that loaded without one of its functions is not the library we built for.
  void* symbol(const char* name);

 private:
  const char* purpose_;
  std::vector<const char*> fileNames_;
  std::once_flag once_;
  void* handle_ = nullptr;
  std::string error_;
};

// The function `name` of `library`, typed as the declaration the library's header gives
// (for a data object, such as libffi's ffi_type_sint32, a pointer to it).
template <typename Function>
Function LazyFunction(LazyLibrary& library, const char* name) {
  return reinterpret_cast<Function>(library.symbol(name));
}

}  // namespace orv

// Calls through this, not the function itself, so the program does not link the library:
// ORV_LAZY(curlLibrary(), curl_easy_init)().  Each call site looks its function up once.
// A data object comes the same way, as its address: ORV_LAZY(ffiLibrary(), ffi_type_pointer).
#define ORV_LAZY(library, function)                                                           \
  ([]() {                                                                                     \
    static const auto address = ::orv::LazyFunction<decltype(&function)>(library, #function); \
    return address;                                                                           \
  }())
