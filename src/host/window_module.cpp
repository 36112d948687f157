// Loading the window module beside the program.
#include "host/window_module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <string>

#include "util/program_modules.h"

namespace orv {

bool WindowModuleBuilt() {
#ifdef ORVANTA_WINDOW_MODULE
  return true;
#else
  return false;
#endif
}

std::unique_ptr<ObjectLayer> LoadWindowModule(void* context, Text& whyNot) {
#ifdef ORVANTA_WINDOW_MODULE
  using Make = ObjectLayer* (*)(const WindowOptions*);
  std::string errors;
  void* handle = OpenProgramModule(ORVANTA_WINDOW_MODULE, ORVANTA_WINDOW_MODULE_DIR, errors);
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
