// The shape of a property table and the small helpers every kind's table uses. A kind's
// file (buttons.cpp, lists.cpp …) defines its table beside its widget code; the kind
// table (element_kinds.cpp) says which tables a kind reads, in order.
#pragma once

#include <QColor>
#include <QRect>
#include <cmath>
#include <initializer_list>
#include <optional>
#include <unordered_map>
#include <vector>

#include "objects/object_table.h"
#include "ui/object_layer.h"
#include "util/japanese.h"
#include "util/numbers.h"
#include "util/text.h"

namespace orv {

class Orv;

namespace prop {

using Getter = bool (*)(ObjectEntry& o, ObjectEntry* window, Text& out);
using Setter = bool (*)(Orv& engine, ObjectEntry& o, ObjectEntry* window, const PropRecord& r);

// One property: its names, how it is read and how it is set (nullptr: it cannot be).
// A handler answers false when this object cannot have the property after all.
struct PropertyRow {
  std::initializer_list<const char16_t*> names;
  Getter get;
  Setter set;
};

class PropertyTable {
 public:
  PropertyTable(std::initializer_list<PropertyRow> rows) : rows_(rows) {
    for (const PropertyRow& row : rows_)
      for (const char16_t* name : row.names) index_.emplace(foldKey(name), &row);
  }
  const PropertyRow* find(TextView name) const {
    auto it = index_.find(foldKey(name));
    return it == index_.end() ? nullptr : it->second;
  }

 private:
  std::vector<PropertyRow> rows_;
  std::unordered_map<Text, const PropertyRow*> index_;
};

int64_t colourValue(const QColor& c);

inline bool truth(const PropRecord& r) {
  return r.Number != 0;
}
inline Text flag(bool on) {
  return on ? u"1" : u"0";
}
inline int whole(double v) {
  return static_cast<int>(std::lround(v));
}
inline Text pair(int a, int b) {
  return intText(a) + u"," + intText(b);
}

// A list value "x,y": each part evaluated already when the raw text had a comma (Value is
// then the raw text, so the parts are evaluated here), else the evaluated whole split.
// A part that is no 16-bit number is reported (error 31), and the list is none.
std::optional<std::vector<int>> listValue(Orv& engine, const PropRecord& r, size_t count);
// Whether the object may take this size: a negative side is reported (error 31), and so is
// a window or picture box beyond the bound of drawing surfaces (error 999).
bool sizeAllowed(Orv& engine, const ObjectEntry& o, int width, int height);

// The index of a value among names ("なし", "上側" …), else its number; and back.
template <size_t N>
int namedNumber(const PropRecord& r, const char16_t* const (&names)[N]) {
  for (size_t i = 0; i < N; ++i)
    if (trim(r.Value) == names[i]) return static_cast<int>(i);
  return whole(r.Number);
}
template <size_t N>
Text nameOfNumber(int n, const char16_t* const (&names)[N]) {
  return n >= 0 && static_cast<size_t>(n) < N ? Text(names[n]) : intText(n);
}

// A property that Qt on Linux has no way to give.
bool reportNotOnLinux(Orv& engine, TextView name);

// Shared by windows and elements (common_properties.cpp).
bool getCaption(ObjectEntry& o, ObjectEntry* window, Text& out);
bool setCaption(Orv& engine, ObjectEntry& o, ObjectEntry* window, const PropRecord& r);
QRect outerRect(ObjectEntry& o);
void setOuterRect(ObjectEntry& o, QRect r);
bool getBounds(ObjectEntry& o, ObjectEntry* window, Text& out);

// The tables, each in the file of its kind family.
const PropertyTable& commonTable();         // common_properties.cpp
const PropertyTable& windowTable();         // window_properties.cpp
const PropertyTable& windowDrawingTable();  // window_properties.cpp
const PropertyTable& buttonTable();         // buttons.cpp
const PropertyTable& checkTable();          // buttons.cpp
const PropertyTable& textTable();           // text_boxes.cpp
const PropertyTable& labelTable();          // labels.cpp
const PropertyTable& listTable();           // lists.cpp
const PropertyTable& scrollTable();         // scroll_bars.cpp
const PropertyTable& shapeTable();          // shapes.cpp
const PropertyTable& timerTable();          // timers.cpp
const PropertyTable& listViewTable();       // list_view.cpp
const PropertyTable& browserTable();        // browser.cpp
const PropertyTable& pictureBoxTable();     // pictures.cpp
const PropertyTable& toolBarTable();        // tool_bars.cpp
const PropertyTable& statusBarTable();      // status_bars.cpp
const PropertyTable& progressTable();       // progress_bars.cpp
const PropertyTable& sliderTable();         // progress_bars.cpp
const PropertyTable& tabStripTable();       // tab_strips.cpp
const PropertyTable& richTextTable();       // rich_text.cpp

}  // namespace prop
}  // namespace orv
