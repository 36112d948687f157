// Push buttons, check buttons and option buttons: their widgets and properties.
#include <QAbstractButton>
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>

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

// Both rows cast the element's widget to QPushButton and use it directly, so they rely on the
// widget being the push button that MakeButton creates.
const PropertyTable& buttonTable() {
  // A function-local static: the table is built on the first call and the same object is returned
  // afterwards.
  static const PropertyTable table{
      {{u"エンター"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         out = flag(qobject_cast<QPushButton*>(o.widget.data())->isDefault());
         return true;
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         qobject_cast<QPushButton*>(o.widget.data())->setDefault(truth(r));
         return true;
       }},
      // Escape on the button's window presses the cancel button.
      {{u"キャンセル"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) { return out = flag(o.cancelButton), true; },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         // The cancel flag is kept only on the entry; this row never touches the widget itself.
         return o.cancelButton = truth(r), true;
       }},
  };
  return table;
}

// Check buttons and option buttons share this row: a check box reads back 0, 1 or 2, and any other
// button reads back a 0/1 flag.
const PropertyTable& checkTable() {
  static const PropertyTable table{
      {{u"チェック"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         if (auto* c = qobject_cast<QCheckBox*>(o.widget.data()))
           out = intText(c->checkState() == Qt::Checked            ? 1
                         : c->checkState() == Qt::PartiallyChecked ? 2
                                                                   : 0);
         else
           out = flag(qobject_cast<QAbstractButton*>(o.widget.data())->isChecked());
         return true;
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         // The number picks the state: for example, 1 checks and 2 partly checks; any other value,
         // such as 3 or -1, unchecks.
         const int n = whole(r.Number);
         if (auto* c = qobject_cast<QCheckBox*>(o.widget.data())) {
           // The third state is enabled only for 2, so a later 0 or 1 turns tristate off again.
           c->setTristate(n == 2);
           c->setCheckState(n == 1 ? Qt::Checked : n == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
         } else {
           // For option buttons, any nonzero value checks the button.
           qobject_cast<QAbstractButton*>(o.widget.data())->setChecked(n != 0);
         }
         return true;
       }},
  };
  return table;
}

}  // namespace orv::prop

namespace orv {

ElementWidget MakeButton(ObjectEntry&, QWidget* parent) {
  // Unlike MakeCheck and MakeOption, no second value is passed with the widget.
  return {new QPushButton(QStringLiteral("ボタン"), parent)};
}

ElementWidget MakeCheck(ObjectEntry&, QWidget* parent) {
  return {new QCheckBox(QStringLiteral("チェック"), parent), {81, 17}};
}

ElementWidget MakeOption(ObjectEntry&, QWidget* parent) {
  return {new QRadioButton(QStringLiteral("オプション"), parent), {81, 17}};
}

}  // namespace orv
