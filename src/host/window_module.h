// The window layer lives in a module of its own, loaded the first time a script needs a
// window, so that every other script starts without the window toolkit.
#pragma once

#include <memory>

#include "ui/object_layer.h"

namespace orv {

// Whether this program was built with the window module.
bool WindowModuleBuilt();

// Loads the module and makes its layer; nullptr with the reason in `whyNot` when the
// module cannot be loaded. `context` points to the WindowOptions.
std::unique_ptr<ObjectLayer> LoadWindowModule(void* context, Text& whyNot);

}  // namespace orv
