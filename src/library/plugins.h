// Plug-in objects: libraries that fulfil the C interface of <orvanta/plugin.h>, held by a
// bridge under their script names. A name of a plug-in kind (ＣＰＵ, メール, or one a
// script registered with "利用") makes its object on first use; property reads and
// writes, functions and statements addressed to the name go to the plug-in.
#pragma once

#include <string>
#include <vector>

#include "util/text.h"

struct OrvPluginClass;  // <orvanta/plugin.h>

namespace orv {

class Orv;

// The folders a plug-in library is looked for in, in order: the script's folder, the
// program's folder, $XDG_DATA_HOME/orvanta/plugins.
std::vector<std::string> PluginFolders(const Orv& engine);

// The classes that come with the program ("OrvExtra.InfoCPU" ...), through the same
// interface as those of a library; nullptr for a class it does not have.
const OrvPluginClass* BuiltInPluginClass(TextView componentId);

// Attaches the bridge to the engine, so the core offers it the names it cannot resolve.
void RegisterPlugins(Orv& engine);

}  // namespace orv
