// Scroll bars: their widgets and properties.
#include <QScrollBar>

#include "core/engine.h"
#include "core/errors.h"
#include "core/evaluate.h"
#include "objects/element_kinds.h"
#include "objects/elements.h"
#include "objects/properties.h"
#include "objects/property_table.h"
#include "objects/qt_text.h"
#include "ui/pictures.h"
#include "util/brackets.h"
#include "util/colour.h"
#include "util/japanese.h"
#include "util/numbers.h"
#include "util/serialize.h"

namespace orv::prop {
namespace {

// qobject_cast gives null when the element's widget is not a QScrollBar, and every accessor below
// dereferences the result unchecked, so this table fits only widgets built by MakeScrollBar.
QScrollBar* scrollBar(ObjectEntry& o) {
  return qobject_cast<QScrollBar*>(o.widget.data());
}

}  // namespace

// Built once on first call and shared afterwards; each entry pairs the names it answers to with a
// getter that writes the value as text and a setter that reads the record's number.
const PropertyTable& scrollTable() {
  static const PropertyTable table{
      {{u"最大幅"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         return out = intText(scrollBar(o)->pageStep()), true;
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         // The page step is how far a click in the trough moves the bar; whole turns the record's
         // number into an int.
         return scrollBar(o)->setPageStep(whole(r.Number)), true;
       }},
      {{u"最小幅"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         return out = intText(scrollBar(o)->singleStep()), true;
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         // The single step is how far one arrow click moves the bar.
         return scrollBar(o)->setSingleStep(whole(r.Number)), true;
       }},
      {{u"最大値", u"最高値"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         return out = intText(scrollBar(o)->maximum()), true;
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         // Qt keeps the range valid: a maximum below the minimum lowers the minimum too, and the
         // current value is pulled into the new range.
         return scrollBar(o)->setMaximum(whole(r.Number)), true;
       }},
      {{u"最小値", u"最低値"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         return out = intText(scrollBar(o)->minimum()), true;
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         // Likewise, a minimum above the maximum raises the maximum, and the value is clamped.
         return scrollBar(o)->setMinimum(whole(r.Number)), true;
       }},
      {{u"数字"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         return out = intText(scrollBar(o)->value()), true;
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         // Qt clamps the value into minimum..maximum, so with the default range 0..100 a value of
         // 150 is stored as 100.
         return scrollBar(o)->setValue(whole(r.Number)), true;
       }},
  };
  return table;
}

}  // namespace orv::prop

namespace orv {

ElementWidget MakeScrollBar(ObjectEntry& element, QWidget* parent) {
  // Only Kind::VScroll is vertical; every other kind gets a horizontal bar.
  const bool upright = element.kind == Kind::VScroll;
  auto* bar = new QScrollBar(upright ? Qt::Vertical : Qt::Horizontal, parent);
  bar->setRange(0, 100);
  bar->setPageStep(10);
  // The default size is 17 pixels thick and 101 long, swapped to suit the orientation.
  return {bar, upright ? QSize(17, 101) : QSize(101, 17)};
}

}  // namespace orv
