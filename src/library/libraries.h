// Opening the built-in library on an engine: what an application embedding the engine
// calls once after making it, as the host does. The engine itself registers nothing.
#pragma once

namespace orv {

class Orv;

// Registers the command, function and system-property tables in their order, binds every
// handler family to its rows and connects the hooks the core leaves to the library.
void OpenLibraries(Orv& engine);

}  // namespace orv
