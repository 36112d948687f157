// Families of handlers bind themselves to the rows of the command and function tables
// that they carry out; the rows themselves stay in the tables, in their order.
#pragma once

#include <initializer_list>

#include "core/handlers.h"

namespace orv {

class Orv;

// A command bound to a handler brings the kana rows that spell it along.
struct CommandBinding {
  const char16_t* name;  // the primary name of the row
  CommandHandler handler;
};

struct FunctionBinding {
  const char16_t* name;
  FunctionHandler handler;
};

void BindCommands(Orv& engine, std::initializer_list<CommandBinding> bindings);
void BindFunctions(Orv& engine, std::initializer_list<FunctionBinding> bindings);

// The master list: every family binds its rows here, once, when the engine is built.
void BindLibraryFamilies(Orv& engine);

}  // namespace orv
