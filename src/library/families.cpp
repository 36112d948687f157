// The master list of handler families.
#include "library/families.h"

#include <cstdio>

#include "core/dictionary.h"
#include "core/engine.h"
#include "library/archives.h"
#include "library/arrays.h"
#include "library/create.h"
#include "library/dates.h"
#include "library/declarations.h"
#include "library/dialogs.h"
#include "library/drawing.h"
#include "library/encodings.h"
#include "library/files.h"
#include "library/libraries.h"
#include "library/media.h"
#include "library/menus.h"
#include "library/network.h"
#include "library/objects.h"
#include "library/pictures.h"
#include "library/plugins.h"
#include "library/settings.h"
#include "library/strings.h"
#include "library/system.h"
#include "library/system_power.h"
#include "library/tables.h"

namespace orv {

// For each binding, fills a HandlerRef with the command handler, binds it to the row of that name
// in engine.commands, then binds the same handler to that name's kana rows.
void BindCommands(Orv& engine, std::initializer_list<CommandBinding> bindings) {
  // Fetched once before the loop and shared by every binding in the list.
  const std::vector<KanaRow>& kanaRows = KanaRows(engine);
  for (const auto& b : bindings) {
    HandlerRef h;
    h.command = b.handler;
    // A name with no row is only reported on stderr; the loop goes on with the next binding.
    if (!BindRow(engine.commands, b.name, h))
      std::fprintf(stderr, "orvalis: no command row named %s\n", toUtf8(b.name).c_str());
    BindKanaRows(engine, kanaRows, b.name, h);  // its kana spellings run the same handler
  }
}

// Works like BindCommands, but fills the function slot in engine.functions and binds no kana rows.
void BindFunctions(Orv& engine, std::initializer_list<FunctionBinding> bindings) {
  for (const auto& b : bindings) {
    HandlerRef h;
    h.function = b.handler;
    if (!BindRow(engine.functions, b.name, h))
      std::fprintf(stderr, "orvalis: no function row named %s\n", toUtf8(b.name).c_str());
  }
}

void BindLibraryFamilies(Orv& engine) {
  RegisterArrays(engine);
  RegisterEncodings(engine);
  RegisterStrings(engine);
  RegisterDates(engine);
  RegisterFiles(engine);
  RegisterCreate(engine);
  RegisterObjects(engine);
  RegisterDialogs(engine);
  RegisterPictures(engine);
  RegisterDrawing(engine);
  RegisterMedia(engine);
  RegisterSettings(engine);
  RegisterNetwork(engine);
  RegisterArchives(engine);
  RegisterSystem(engine);
  RegisterDeclarations(engine);
  RegisterPlugins(engine);
  RegisterMenus(engine);
}

// The three tables are registered first, so their rows exist before BindLibraryFamilies binds
// handlers to them by name.
void OpenLibraries(Orv& engine) {
  RegisterCommandTable(engine);
  RegisterFunctionTable(engine);
  RegisterPropertyTable(engine);
  BindLibraryFamilies(engine);
  // The hook powers off only when the object names the system; any other object does nothing.
  engine.endTheSystem = [](Orv& e, const Text& object) {
    if (NamesTheSystem(object)) PerformPowerAction(e, PowerAction::PowerOff);
  };
}

}  // namespace orv
