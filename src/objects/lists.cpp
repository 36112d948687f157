// List boxes and combo boxes, with the folder and drive lists: their widgets and
// properties.
#include <QComboBox>
#include <QDir>
#include <QListWidget>
#include <QStorageInfo>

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

// List boxes and combo boxes share their item properties.
int itemCount(ObjectEntry& o) {
  if (auto* l = qobject_cast<QListWidget*>(o.widget.data())) return l->count();
  return qobject_cast<QComboBox*>(o.widget.data())->count();
}
int currentItem(ObjectEntry& o) {
  if (auto* l = qobject_cast<QListWidget*>(o.widget.data())) return l->currentRow();
  return qobject_cast<QComboBox*>(o.widget.data())->currentIndex();
}
void setCurrentItem(ObjectEntry& o, int n) {
  if (auto* l = qobject_cast<QListWidget*>(o.widget.data()))
    l->setCurrentRow(n);
  else
    qobject_cast<QComboBox*>(o.widget.data())->setCurrentIndex(n);
}
void addItem(ObjectEntry& o, const Text& text) {
  if (auto* l = qobject_cast<QListWidget*>(o.widget.data()))
    l->addItem(qtText(text));
  else
    qobject_cast<QComboBox*>(o.widget.data())->addItem(qtText(text));
}
void clearItems(ObjectEntry& o) {
  if (auto* l = qobject_cast<QListWidget*>(o.widget.data()))
    l->clear();
  else
    qobject_cast<QComboBox*>(o.widget.data())->clear();
}
Text itemText(ObjectEntry& o, int i) {
  if (auto* l = qobject_cast<QListWidget*>(o.widget.data())) return scriptText(l->item(i)->text());
  return scriptText(qobject_cast<QComboBox*>(o.widget.data())->itemText(i));
}

}  // namespace

const PropertyTable& listTable() {
  static const PropertyTable table{
      {{u"数", u"個数"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         out = intText(itemCount(o));
         return true;
       },
       nullptr},
      {{u"番号"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         out = intText(currentItem(o));
         return true;
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         setCurrentItem(o, whole(r.Number));
         return true;
       }},
      {{u"追加"},
       nullptr,
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         addItem(o, r.Value);
         return true;
       }},
      {{u"削除"},
       nullptr,
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         RemoveListItem(o, whole(ToNumber(r.Value)));
         return true;
       }},
      {{u"一覧"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         TextList items;
         for (int i = 0; i < itemCount(o); ++i) items.push_back(Escape(itemText(o, i)));
         out = join(items, u",");
         return true;
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         const Text value = ReplaceSeparators(r.Value);
         const TextList pieces =
             value.find(kCrLf) != Text::npos ? split(value, kCrLf) : split(value, u",");
         o.widget->setEnabled(false);
         clearItems(o);
         for (const Text& piece : pieces) addItem(o, Unescape(piece));
         o.widget->setEnabled(true);
         if (itemCount(o) > 0) setCurrentItem(o, 0);
         return true;
       }},
  };
  return table;
}

}  // namespace orv::prop

namespace orv {

namespace {

// Subfolders of the current folder, as a folder list shows them.
void fillFolderList(QListWidget* list) {
  list->clear();
  QDir dir = QDir::current();
  list->addItem(dir.absolutePath());
  for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
    list->addItem(name);
}

void fillDriveList(QComboBox* combo) {
  combo->clear();
  combo->addItem(QStringLiteral("/"));
  for (const QStorageInfo& volume : QStorageInfo::mountedVolumes())
    if (volume.isValid() && volume.rootPath() != QStringLiteral("/"))
      combo->addItem(volume.rootPath());
}

}  // namespace

ElementWidget MakeList(ObjectEntry&, QWidget* parent) {
  return {new QListWidget(parent), {121, 97}};
}

ElementWidget MakeCombo(ObjectEntry& element, QWidget* parent) {
  auto* combo = new QComboBox(parent);
  combo->setEditable(element.kind == Kind::ComboEdit);
  return {combo, {121, 21}};
}

ElementWidget MakeFolderList(ObjectEntry&, QWidget* parent) {
  auto* list = new QListWidget(parent);
  fillFolderList(list);
  return {list, {121, 97}};
}

ElementWidget MakeDriveList(ObjectEntry&, QWidget* parent) {
  auto* combo = new QComboBox(parent);
  fillDriveList(combo);
  return {combo, {121, 21}};
}

}  // namespace orv
