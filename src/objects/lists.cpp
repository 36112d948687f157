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
  // Any widget that is not a list box is treated as a combo box, so both list kinds share one
  // helper for each item operation.
  if (auto* l = qobject_cast<QListWidget*>(o.widget.data())) return l->count();
  return qobject_cast<QComboBox*>(o.widget.data())->count();
}
// Both widgets number entries from 0, and Qt gives -1 for either one when no entry is current, so
// "番号" reads -1 on an empty list.
int currentItem(ObjectEntry& o) {
  if (auto* l = qobject_cast<QListWidget*>(o.widget.data())) return l->currentRow();
  return qobject_cast<QComboBox*>(o.widget.data())->currentIndex();
}
// The number is passed to Qt unchanged, so the script addresses entries from 0, matching what
// currentItem reports.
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
// Gives nullptr for a combo box; properties that only a list box has return false in that case,
// leaving the property unhandled.
QListWidget* listBox(ObjectEntry& o) {
  return qobject_cast<QListWidget*>(o.widget.data());
}
// The pieces of a list text: "、" and "，" read as ",", split at line breaks when it has
// one, else at ","; each piece unescaped.
TextList listPieces(TextView text) {
  // For example, "a,b、c" becomes "a,b,c" and splits into three pieces, while "x,y" followed by a
  // kCrLf break and "z" splits only at the break, giving "x,y" and "z".
  const Text value = ReplaceSeparators(text);
  TextList pieces = value.find(kCrLf) != Text::npos ? split(value, kCrLf) : split(value, u",");
  for (Text& piece : pieces) piece = Unescape(piece);
  return pieces;
}
// The index must lie between 0 and itemCount(o) - 1, because the list box's item(i) is used
// without a check.
Text itemText(ObjectEntry& o, int i) {
  if (auto* l = qobject_cast<QListWidget*>(o.widget.data())) return scriptText(l->item(i)->text());
  return scriptText(qobject_cast<QComboBox*>(o.widget.data())->itemText(i));
}

}  // namespace

const PropertyTable& listTable() {
  // Built once, on the first call; a nullptr getter or setter makes that property write-only or
  // read-only.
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
         // Entries count from 0 here as well.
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
         // The number is read from the value text through ToNumber, not from r.Number.
         RemoveListItem(o, whole(ToNumber(r.Value)));
         return true;
       }},
      // A sorted list keeps its entries in order as they come.
      {{u"ソート"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         // Combo boxes have no sort switch of their own, so their setting is kept as the
         // "orvanta_sorted" widget property and read back from there.
         if (QListWidget* l = listBox(o)) return out = flag(l->isSortingEnabled()), true;
         return out = flag(o.widget->property("orvanta_sorted").toBool()), true;
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         if (QListWidget* l = listBox(o)) {
           l->setSortingEnabled(truth(r));
           // sortItems puts the entries already present in order; switching sorting off leaves the
           // current order unchanged.
           if (truth(r)) l->sortItems();
         } else {
           auto* combo = qobject_cast<QComboBox*>(o.widget.data());
           combo->setProperty("orvanta_sorted", truth(r));
           // The combo's model is sorted once here; AddToList sorts it again after each addition
           // while the flag is set.
           if (truth(r)) combo->model()->sort(0);
         }
         return true;
       }},
      {{u"複数選択"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         QListWidget* l = listBox(o);
         // Returns false for a combo box; any mode other than single selection reads as on.
         return l && (out = flag(l->selectionMode() != QAbstractItemView::SingleSelection), true);
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         QListWidget* l = listBox(o);
         if (!l) return false;
         l->setSelectionMode(truth(r) ? QAbstractItemView::ExtendedSelection
                                      : QAbstractItemView::SingleSelection);
         // Repaints the viewport so the change shows at once.
         l->viewport()->update();
         return true;
       }},
      // Every entry whose text is one of the cells becomes selected.
      {{u"選択一覧"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         QListWidget* l = listBox(o);
         if (!l) return false;
         TextList texts;
         for (int i = 0; i < l->count(); ++i)
           if (l->item(i)->isSelected()) texts.push_back(scriptText(l->item(i)->text()));
         return out = JoinArrayText(texts), true;
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         QListWidget* l = listBox(o);
         if (!l) return false;
         // Selections are only added: an entry already selected stays selected even if its text is
         // not among the cells, and every entry with a matching text is selected, duplicates
         // included.
         const TextList cells = SplitArrayText(r.Value);
         for (int i = 0; i < l->count(); ++i) {
           const Text text = scriptText(l->item(i)->text());
           if (std::find(cells.begin(), cells.end(), text) != cells.end())
             l->item(i)->setSelected(true);
         }
         return true;
       }},
      {{u"一覧"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         TextList items;
         // Each text is escaped before joining, so a comma inside an entry survives being written
         // back, because listPieces unescapes each piece.
         for (int i = 0; i < itemCount(o); ++i) items.push_back(Escape(itemText(o, i)));
         out = join(items, u",");
         return true;
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         o.widget->setEnabled(false);
         clearItems(o);
         for (const Text& piece : listPieces(r.Value)) addItem(o, piece);
         o.widget->setEnabled(true);
         // The first entry becomes current when any were added; an empty text leaves the list with
         // nothing current.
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
  // The first entry is the current folder's absolute path, followed by the bare names of its
  // subfolders sorted by name, with "." and ".." left out.
  list->clear();
  QDir dir = QDir::current();
  list->addItem(dir.absolutePath());
  for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
    list->addItem(name);
}

void fillDriveList(QComboBox* combo) {
  // "/" always comes first; each other valid mounted volume follows by its root path, and "/" is
  // skipped so it is not listed twice.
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
  // Only the "入力選択リスト" kind lets the user type; "選択リスト" stays a pick-only list.
  combo->setEditable(element.kind == Kind::ComboEdit);
  return {combo, {121, 21}};
}

ElementWidget MakeFolderList(ObjectEntry&, QWidget* parent) {
  auto* list = new QListWidget(parent);
  // The folder list is filled from the current folder when the widget is made.
  fillFolderList(list);
  return {list, {121, 97}};
}

ElementWidget MakeDriveList(ObjectEntry&, QWidget* parent) {
  auto* combo = new QComboBox(parent);
  fillDriveList(combo);
  return {combo, {121, 21}};
}

// There are three cases: a whole-list request splits like "一覧", text with a line break adds one
// entry per line, and any other text adds one entry.
bool AddToList(Orv&, ObjectEntry& o, const AddRequest& request) {
  if (request.wholeList) {
    for (const Text& piece : prop::listPieces(request.text)) prop::addItem(o, piece);
  } else if (request.text.find(u'\n') != Text::npos) {
    // Each line an entry, and the first entry selected.
    for (const Text& line : split(replaceAll(request.text, kCrLf, u"\n"), u"\n"))
      prop::addItem(o, line);
    // This makes entry 0 of the whole list current, not the first of the lines just added.
    prop::setCurrentItem(o, 0);
  } else {
    prop::addItem(o, request.text);
  }
  // Combo boxes do not keep themselves in order, so a combo with the "orvanta_sorted" flag set is
  // sorted again after every addition.
  if (auto* combo = qobject_cast<QComboBox*>(o.widget.data());
      combo && combo->property("orvanta_sorted").toBool())
    combo->model()->sort(0);
  return true;
}

void ClearList(ObjectEntry& o) {
  prop::clearItems(o);
}

}  // namespace orv
