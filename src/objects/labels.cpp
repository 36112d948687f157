// Labels: their widget and properties.
#include <QLabel>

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

// Indexed by the alignment code used by the table below: 0 is left, 1 is right and 2 is centre.
constexpr const char16_t* kAlignmentNames[] = {u"左", u"右", u"中央"};

}  // namespace

const PropertyTable& labelTable() {
  static const PropertyTable table{
      {{u"自動調整"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         // The widget's dynamic property stores the inverse of this flag; until it is first set,
         // toBool gives false, so a new label reads as auto-adjusting.
         out = flag(!o.widget->property("orvanta_fixed_size").toBool());
         return true;
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         o.widget->setProperty("orvanta_fixed_size", !truth(r));
         // Turning it on resizes the label to its current content at once; turning it off keeps
         // the present size.
         if (truth(r)) o.widget->adjustSize();
         return true;
       }},
      {{u"表示位置"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         const Qt::Alignment a = qobject_cast<QLabel*>(o.widget.data())->alignment();
         // Right is tested before centre, so a value carrying both reads as right; with neither,
         // index 0 (left) is returned.
         out = kAlignmentNames[a & Qt::AlignRight ? 1 : a & Qt::AlignHCenter ? 2 : 0];
         return true;
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         const int n = namedNumber(r, kAlignmentNames);
         // Every setting adds AlignTop, so the text stays at the top; any number other than 1 or 2
         // gives left.
         qobject_cast<QLabel*>(o.widget.data())
             ->setAlignment((n == 1   ? Qt::AlignRight
                             : n == 2 ? Qt::AlignHCenter
                                      : Qt::AlignLeft) |
                            Qt::AlignTop);
         return true;
       }},
      {{u"折り返し"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         out = flag(qobject_cast<QLabel*>(o.widget.data())->wordWrap());
         return true;
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         qobject_cast<QLabel*>(o.widget.data())->setWordWrap(truth(r));
         return true;
       }},
      // A transparent label shows what is behind it; an opaque one fills its background
      // colour.
      {{u"透明化"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         out = flag(!o.widget->autoFillBackground());
         return true;
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         // Only a whole value of exactly 1 makes the label transparent; 0, 2 or any other value
         // makes it opaque.
         const bool clear = whole(r.Number) == 1;
         o.widget->setAttribute(Qt::WA_TranslucentBackground, clear);
         // The getter reads autoFillBackground, so both attributes change together for it to
         // report what was set.
         o.widget->setAutoFillBackground(!clear);
         o.widget->update();
         return true;
       }},
  };
  return table;
}

}  // namespace orv::prop

namespace orv {

ElementWidget MakeLabel(ObjectEntry&, QWidget* parent) {
  // A new label starts transparent, because autoFillBackground keeps its default of false, and is
  // sized to its default text; that size is returned with the widget.
  auto* label = new QLabel(QStringLiteral("ラベル"), parent);
  label->setAttribute(Qt::WA_TranslucentBackground);
  label->adjustSize();
  return {label, label->size()};
}

}  // namespace orv
