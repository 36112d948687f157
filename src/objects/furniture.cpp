// What the furniture kinds share: the properties that address their parts, and "追加".
#include "objects/furniture.h"

#include "objects/element_kinds.h"
#include "util/serialize.h"

namespace orv {

void AddStatusPanel(QWidget* widget, const Text& text);                          // status_bars.cpp
void AddTab(QWidget* widget, const Text& caption);                               // tab_strips.cpp
bool AddToolButton(QWidget* widget, const Text& text, const Text& pictureFile);  // tool_bars.cpp

// Picks the part handler by kind. Every other kind gets NotSupported, so the caller's lookup falls
// through to the kind's tables.
PropStatus FurnitureProperty(Orv* engine, ObjectEntry& o, const PropRecord& r, Text* out) {
  switch (o.kind) {
    case Kind::StatusBar:
      return prop::PanelProperty(engine, o, r, out);
    case Kind::TabStrip:
      return prop::TabProperty(engine, o, r, out);
    case Kind::ToolBar:
      return prop::ToolButtonProperty(engine, o, r, out);
    default:
      return PropStatus::NotSupported;
  }
}

bool AddFurnitureItem(ObjectEntry& o, const Text& text, const Text& pictureFile) {
  switch (o.kind) {
    case Kind::StatusBar:
      AddStatusPanel(o.widget, text);
      return true;
    case Kind::TabStrip:
      AddTab(o.widget, text);
      return true;
    case Kind::ToolBar:
      return AddToolButton(o.widget, text, pictureFile);
    default:
      return false;
  }
}

// Only a non-furniture object yields false. A single item that fails to add, such as a tool button
// whose picture cannot be read, still returns true.
bool AddFurnitureItems(ObjectEntry& o, const Text& text, const Text& pictureFile, bool list) {
  if (o.kind != Kind::StatusBar && o.kind != Kind::TabStrip && o.kind != Kind::ToolBar)
    return false;
  if (!list) {
    AddFurnitureItem(o, text, pictureFile);
    return true;
  }
  // Each cell of the array text becomes its own item, and all of them share the same picture file.
  for (const Text& cell : SplitArrayText(text)) AddFurnitureItem(o, cell, pictureFile);
  return true;
}

// `wholeList` chooses between one item and one item per cell of the array text.
bool AddToFurniture(Orv&, ObjectEntry& o, const AddRequest& request) {
  return AddFurnitureItems(o, request.text, request.picture, request.wholeList);
}

}  // namespace orv
