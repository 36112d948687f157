// The kind table: for each kind of element, the factory that makes its widget and the
// property tables it reads. The factories live in the kind families' files, beside their
// property tables.
#pragma once

#include <QSize>
#include <QWidget>
#include <vector>

#include "objects/object_table.h"
#include "objects/property_table.h"

namespace orv {

class Orv;

// A new element's widget (nullptr for a kind without one, such as the timer) and the
// size it starts with.
struct ElementWidget {
  QWidget* widget = nullptr;
  QSize size{81, 25};
};
using ElementFactory = ElementWidget (*)(ObjectEntry& element, QWidget* parent);

struct KindFamily {
  Kind kind;
  ElementFactory make;                             // nullptr: not made as an element (a window)
  std::vector<const prop::PropertyTable*> tables;  // tried in this order
  bool takesDrops = false;                         // takes dropped files from the start
  // Names with "の" that address a part of the element (an item, a column), tried after
  // the tables.
  PropStatus (*getPart)(Orv&, ObjectEntry&, const PropRecord&, Text&) = nullptr;
  PropStatus (*setPart)(Orv&, ObjectEntry&, const PropRecord&) = nullptr;
  // "追加": one item or a whole list; false when nothing could be added.
  bool (*add)(Orv&, ObjectEntry&, const AddRequest&) = nullptr;
  // "クリア": empties the element; nullptr: it has no items.
  void (*clear)(ObjectEntry&) = nullptr;
};

// The row of `kind`, or nullptr for a kind without one (the printer, the dialog object).
const KindFamily* FindKindFamily(Kind kind);

// The factories, by the file that holds them.
ElementWidget MakeButton(ObjectEntry& element, QWidget* parent);      // buttons.cpp
ElementWidget MakeCheck(ObjectEntry& element, QWidget* parent);       // buttons.cpp
ElementWidget MakeOption(ObjectEntry& element, QWidget* parent);      // buttons.cpp
ElementWidget MakeTextBox(ObjectEntry& element, QWidget* parent);     // text_boxes.cpp
ElementWidget MakeTextArea(ObjectEntry& element, QWidget* parent);    // text_boxes.cpp
ElementWidget MakeLabel(ObjectEntry& element, QWidget* parent);       // labels.cpp
ElementWidget MakeList(ObjectEntry& element, QWidget* parent);        // lists.cpp
ElementWidget MakeCombo(ObjectEntry& element, QWidget* parent);       // lists.cpp
ElementWidget MakeFolderList(ObjectEntry& element, QWidget* parent);  // lists.cpp
ElementWidget MakeDriveList(ObjectEntry& element, QWidget* parent);   // lists.cpp
ElementWidget MakeScrollBar(ObjectEntry& element, QWidget* parent);   // scroll_bars.cpp
ElementWidget MakeShape(ObjectEntry& element, QWidget* parent);       // shapes.cpp
ElementWidget MakeLine(ObjectEntry& element, QWidget* parent);        // shapes.cpp
ElementWidget MakeTimer(ObjectEntry& element, QWidget* parent);       // timers.cpp
ElementWidget MakePicture(ObjectEntry& element, QWidget* parent);     // pictures.cpp
ElementWidget MakeImage(ObjectEntry& element, QWidget* parent);       // pictures.cpp
ElementWidget MakeFrame(ObjectEntry& element, QWidget* parent);       // pictures.cpp
ElementWidget MakeTurtle(ObjectEntry& element, QWidget* parent);      // turtle.cpp
ElementWidget MakeTreeView(ObjectEntry& element, QWidget* parent);    // tree_view.cpp
ElementWidget MakeGrid(ObjectEntry& element, QWidget* parent);        // grid.cpp
ElementWidget MakeToolBar(ObjectEntry& element, QWidget* parent);      // tool_bars.cpp
ElementWidget MakeStatusBar(ObjectEntry& element, QWidget* parent);    // status_bars.cpp
ElementWidget MakeProgressBar(ObjectEntry& element, QWidget* parent);  // progress_bars.cpp
ElementWidget MakeSlider(ObjectEntry& element, QWidget* parent);       // progress_bars.cpp
ElementWidget MakeTabStrip(ObjectEntry& element, QWidget* parent);     // tab_strips.cpp
ElementWidget MakeRichText(ObjectEntry& element, QWidget* parent);     // rich_text.cpp
ElementWidget MakeListView(ObjectEntry& element, QWidget* parent);    // list_view.cpp

// The parts and items of the kinds that have them.
PropStatus GetListViewPart(Orv& engine, ObjectEntry& o, const PropRecord& r, Text& out);
PropStatus SetListViewPart(Orv& engine, ObjectEntry& o, const PropRecord& r);
bool AddToListView(Orv& engine, ObjectEntry& o, const AddRequest& request);  // list_view.cpp
void ClearListView(ObjectEntry& o);                                          // list_view.cpp
bool AddToList(Orv& engine, ObjectEntry& o, const AddRequest& request);      // lists.cpp
void ClearList(ObjectEntry& o);                                              // lists.cpp
bool AddToTreeView(Orv& engine, ObjectEntry& o, const AddRequest& request);  // tree_view.cpp
void ClearTreeView(ObjectEntry& o);                                          // tree_view.cpp
bool AddToGridRows(Orv& engine, ObjectEntry& o, const AddRequest& request);  // grid.cpp
void ClearGrid(ObjectEntry& o);                                              // grid.cpp
// Panels, tabs and tool buttons.
bool AddToFurniture(Orv& engine, ObjectEntry& o, const AddRequest& request);  // furniture.cpp
ElementWidget MakeBrowser(ObjectEntry& element, QWidget* parent);      // browser.cpp

}  // namespace orv
