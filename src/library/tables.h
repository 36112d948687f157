// The language's vocabulary: the rows of the command, function and system-property
// dictionaries, registered in their order when the engine is built (the order matters
// to the partial lookup of command words).
#pragma once

#include <vector>

#include "core/handlers.h"

namespace orv {

class Orv;
struct HandlerRef;

struct CommandRow {
  const char16_t* names;  // primary name, then aliases, comma-separated
  int count;
  const char16_t* particles;         // comma-separated, or empty
  CommandHandler handler;            // null for a kana row: it runs the handler of `spells`
  const char16_t* spells = nullptr;  // a kana row: the primary name of the row it spells
};

struct FunctionRow {
  const char16_t* names;
  int count;
  const char16_t* particles;
  FunctionHandler handler;
};

struct PropertyRow {
  const char16_t* names;
  PropertyHandler handler;
};

void RegisterCommandTable(Orv& engine);
// A kana row: the row it spells and its primary name.
struct KanaRow {
  int spells = 0;
  TextView name;
};
// Every kana row (read from the first engine whose command table is registered: the
// rows are the table's, the same for every engine).
const std::vector<KanaRow>& KanaRows(const Orv& engine);
// Gives the kana rows that spell the command `name` its new handler, so that a family
// binding a command binds its kana spellings with it.
void BindKanaRows(Orv& engine, const std::vector<KanaRow>& kanaRows, TextView name,
                  HandlerRef handler);
void RegisterFunctionTable(Orv& engine);
void RegisterPropertyTable(Orv& engine);

// Handlers of families that are not built yet: each reports error 999 naming the command,
// function or property, never a silent success.
void CommandNotBuilt(StatementRecord& record, ProgramState& state);
void FunctionNotBuilt(Orv& engine, Text& result, const Text& args);
void PropertyNotBuilt(Orv& engine, StatementRecord& record);

}  // namespace orv
