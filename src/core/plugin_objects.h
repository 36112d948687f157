// Plug-in objects as the core sees them: names it cannot resolve otherwise are offered
// to the plug-in bridge of the library, which the library attaches to the engine.
#pragma once

#include "core/engine.h"
#include "util/text.h"

namespace orv {

// Each call answers false when `name` is no plug-in object and no plug-in kind, so the
// caller goes on as without plug-ins; a kind's object is made on first use.
class PluginObjects {
 public:
  virtual ~PluginObjects() = default;
  // A property read; with `args` a function of the object (名前（引数）).
  virtual bool get(Orv& engine, TextView name, TextView property, TextView args, Text& result,
                   bool quiet) = 0;
  virtual bool set(Orv& engine, TextView name, TextView property, TextView raw) = 0;
  // A statement addressed to the object; false also when the plug-in did not take it.
  virtual bool runCommand(Orv& engine, TextView name, TextView verb, TextView noun) = 0;
};

// Where the engine keeps its bridge; empty until the library attaches one.
struct PluginObjectsSlot : Orv::ModuleState {
  PluginObjects* bridge = nullptr;
};

inline PluginObjects* PluginBridgeOf(Orv& engine) {
  return engine.moduleState<PluginObjectsSlot>().bridge;
}

}  // namespace orv
