// Loading the window module beside the program.
#include "host/window_module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <string>

namespace orv {

bool WindowModuleBuilt() {
#ifdef ORVANTA_WINDOW_MODULE
  return true;
#else
  return false;
#endif
}

namespace {

// The program's own folder, where the build and the installation put the module.
std::string programFolder() {
  char self[4096];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return ".";
  std::string path(self, static_cast<size_t>(n));
  return path.substr(0, path.find_last_of('/'));
}

}  // namespace

std::unique_ptr<ObjectLayer> LoadWindowModule(void* context, Text& whyNot) {
#ifdef ORVANTA_WINDOW_MODULE
  using Make = ObjectLayer* (*)(const WindowOptions*);
  void* handle = nullptr;
  std::string errors;
  // Beside the program first; a packaged program copied elsewhere finds the build's.
  for (const std::string& folder : {programFolder(), std::string(ORVANTA_WINDOW_MODULE_DIR)}) {
    const std::string path = folder + "/" ORVANTA_WINDOW_MODULE;
    handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle) break;
    errors += std::string(::dlerror()) + "\n";
  }
  if (!handle) {
    whyNot = u"ウィンドウの部品を読み込めません。\n" + fromUtf8(errors);
    return nullptr;
  }
  // The module stays loaded for the rest of the process: Qt is not made to be unloaded.
  auto make = reinterpret_cast<Make>(::dlsym(handle, "orvanta_make_object_layer"));
  if (!make) {
    whyNot = u"ウィンドウの部品が正しくありません。";
    return nullptr;
  }
  return std::unique_ptr<ObjectLayer>(make(static_cast<const WindowOptions*>(context)));
#else
  (void)context;
  whyNot = u"この版はウィンドウなしで作られています。";
  return nullptr;
#endif
}

}  // namespace orv
