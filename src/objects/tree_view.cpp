// The tree view: its nodes, its image list, label editing with a veto, and its properties.
#include "objects/tree_view.h"

#include <QApplication>
#include <QLineEdit>
#include <QStyle>
#include <QStyledItemDelegate>
#include <algorithm>
#include <cmath>

#include "core/engine.h"
#include "core/errors.h"
#include "core/evaluate.h"
#include "objects/element_kinds.h"
#include "objects/properties.h"
#include "objects/qt_text.h"
#include "util/brackets.h"
#include "util/colour.h"
#include "util/japanese.h"
#include "util/numbers.h"
#include "util/paths.h"
#include "util/serialize.h"

namespace orv {
namespace {

// What a node keeps beside its text.
enum NodeRole {
  // The roles start at Qt::UserRole so they never collide with Qt's own item roles.
  KeyRole = Qt::UserRole,  // the key it was made with
  InfoRole,                // "情報"
  SortedRole,              // its children are kept sorted
  ImageRole,               // its picture's number in the image list
  ExpandedImageRole,       // the picture it shows while expanded (folders)
  CheckedRole,             // the check mark last seen, to tell check changes from others
  ForeRole,                // "色" as the script set it
  BackRole,                // "背景" as the script set it
};

// The delegate hands a finished label edit to the script before it is taken.
class LabelDelegate : public QStyledItemDelegate {
 public:
  // tree_ is a QPointer, so it becomes null once the tree is destroyed.
  explicit LabelDelegate(TreeView* tree) : QStyledItemDelegate(tree), tree_(tree) {}
  // The edited text is published in labelEditText, and afterLabelEdit runs, where the script can
  // read it and set ラベル編集中止. The model takes the text only when the edit is not cancelled. An
  // editor that is not a QLineEdit is ignored.
  void setModelData(QWidget* editor, QAbstractItemModel* model,
                    const QModelIndex& index) const override {
    auto* line = qobject_cast<QLineEdit*>(editor);
    if (!line || !tree_) return;
    // A local guard is checked after the callback, because the procedure may delete the tree.
    QPointer<TreeView> tree(tree_);
    tree->labelEditCancel = false;
    tree->labelEditText = scriptText(line->text());
    if (tree->afterLabelEdit) tree->afterLabelEdit();
    // The procedure may have removed the tree, or refused the new label.
    if (!tree || tree->labelEditCancel) return;
    QStyledItemDelegate::setModelData(editor, model, index);
  }

 private:
  QPointer<TreeView> tree_;
};

}  // namespace

// A single column with no header and 19-pixel indentation, with direct label editing on from the
// start.
TreeView::TreeView(QWidget* parent) : QTreeWidget(parent) {
  setHeaderHidden(true);
  setColumnCount(1);
  setIndentation(19);
  setItemDelegate(new LabelDelegate(this));
  setDirectLabelEdit(true);
  // Folders show their open picture while expanded.
  auto showFolder = [this](QTreeWidgetItem* node, bool open) {
    const int closed = node->data(0, ImageRole).toInt();
    const int opened = node->data(0, ExpandedImageRole).toInt();
    const int image = open && opened ? opened : closed;
    if (image > 0 && image <= static_cast<int>(images_.size()))
      node->setIcon(0, images_[image - 1].second);
  };
  connect(this, &QTreeWidget::itemExpanded, this,
          [showFolder](QTreeWidgetItem* n) { showFolder(n, true); });
  connect(this, &QTreeWidget::itemCollapsed, this,
          [showFolder](QTreeWidgetItem* n) { showFolder(n, false); });
}

ElementWidget MakeTreeView(ObjectEntry&, QWidget* parent) {
  return {new TreeView(parent), {161, 161}};
}

bool TreeView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
  // A click on a selected node asks again once its delay is over: the question goes to
  // the script then, once.
  const bool starts = index.isValid() && state() != EditingState && trigger != SelectedClicked &&
                      (trigger == AllEditTriggers || (editTriggers() & trigger)) &&
                      (model()->flags(index) & Qt::ItemIsEditable);
  if (starts) {
    QPointer<TreeView> self(this);
    labelEditCancel = false;
    if (beforeLabelEdit) beforeLabelEdit();
    // The index is checked again, because the procedure may have changed the tree.
    if (!self || labelEditCancel || !index.isValid()) return false;
  }
  return QTreeWidget::edit(index, trigger, event);
}

// When on, a click on the selected node or the edit key starts an edit. When off, no user action
// starts one.
void TreeView::setDirectLabelEdit(bool on) {
  directEdit_ = on;
  setEditTriggers(on ? EditTriggers(SelectedClicked | EditKeyPressed)
                     : EditTriggers(NoEditTriggers));
}

// ---- nodes ----

QTreeWidgetItem* TreeView::find(TextView key) const {
  // byKey_ maps each key to its single node.
  auto it = byKey_.find(Text(key));
  return it == byKey_.end() ? nullptr : it->second;
}

// order_ holds positions in creation order, or as moved by 番号, and is independent of the display
// order. Positions count from 1.
QTreeWidgetItem* TreeView::nodeAt(int position) const {
  if (position < 1 || position > static_cast<int>(order_.size())) return nullptr;
  return order_[position - 1];
}

// Returns 0 for a node that is not in order_.
int TreeView::positionOf(const QTreeWidgetItem* node) const {
  auto it = std::find(order_.begin(), order_.end(), node);
  return it == order_.end() ? 0 : static_cast<int>(it - order_.begin()) + 1;
}

Text TreeView::keyOf(const QTreeWidgetItem* node) const {
  return scriptText(node->data(0, KeyRole).toString());
}

// Joins the current texts (not the keys) from the top-level node down. Example: "A" containing
// "B", with separator "/", gives "A/B".
Text TreeView::pathOf(const QTreeWidgetItem* node) const {
  Text path;
  for (const QTreeWidgetItem* n = node; n; n = n->parent())
    path = n == node ? scriptText(n->text(0)) : scriptText(n->text(0)) + separator + path;
  return path;
}

// Changes only the position numbering, not the display. A position of 0 or less moves the node
// first, and one past the end moves it last.
void TreeView::moveTo(QTreeWidgetItem* node, int position) {
  auto it = std::find(order_.begin(), order_.end(), node);
  if (it == order_.end()) return;
  order_.erase(it);
  const int at = std::clamp(position - 1, 0, static_cast<int>(order_.size()));
  order_.insert(order_.begin() + at, node);
}

// In a sorted parent, the child goes before the first sibling whose text compares greater in the
// locale, so equal texts follow the existing ones. Example: siblings "a" and "c" with a new "b"
// give index 1. Unsorted parents append.
void TreeView::placeChild(QTreeWidgetItem* parent, QTreeWidgetItem* child) {
  const bool sorted = parent ? parent->data(0, SortedRole).toBool() : rootsSorted_;
  const int count = parent ? parent->childCount() : topLevelItemCount();
  int at = count;
  if (sorted) {
    const QString text = child->text(0);
    at = 0;
    while (at < count &&
           (parent ? parent->child(at) : topLevelItem(at))->text(0).localeAwareCompare(text) <= 0)
      ++at;
  }
  if (parent)
    parent->insertChild(at, child);
  else
    insertTopLevelItem(at, child);
}

// byKey_.emplace keeps an existing entry for the same key, so callers check find() before making a
// node. Check boxes are given only while they are on.
QTreeWidgetItem* TreeView::makeNode(QTreeWidgetItem* parent, TextView text, TextView key) {
  auto* node = new QTreeWidgetItem(QStringList(qtText(text)));
  node->setFlags(node->flags() | Qt::ItemIsEditable);
  node->setData(0, KeyRole, qtText(key));
  if (checkBoxes_) {
    node->setCheckState(0, Qt::Unchecked);
    node->setData(0, CheckedRole, false);
  }
  placeChild(parent, node);
  order_.push_back(node);
  byKey_.emplace(Text(key), node);
  return node;
}

// A non-empty parent key must exist, and a key already in use returns null without changing
// anything. Example: parent key "A" and text "B" give the key "A", then the separator, then "B".
QTreeWidgetItem* TreeView::addNode(TextView parentKey, TextView text, int image) {
  QTreeWidgetItem* parent = nullptr;
  if (!parentKey.empty() && !(parent = find(parentKey))) return nullptr;
  const Text key = parent ? keyOf(parent) + separator + Text(text) : Text(text);
  if (find(key)) return nullptr;
  QTreeWidgetItem* node = makeNode(parent, text, key);
  if (image > 0) setNodeImage(node, image);
  return node;
}

// Each cell is a path. The folders it names are created level by level, with folder pictures, and
// then the last part is added. The first key already in use is returned, and others are skipped
// silently. Drawing is suspended meanwhile.
Text TreeView::addPaths(TextView parentKey, TextView list, int image) {
  Text taken;
  const bool visible = isVisible();
  setUpdatesEnabled(false);
  for (const Text& cell : SplitArrayText(list)) {
    if (cell.empty()) continue;
    const size_t last = cell.rfind(separator);
    // The folder part, without its last separator; the name after it.
    Text folder = last == Text::npos ? Text() : cell.substr(0, last);
    const Text name = last == Text::npos ? cell : cell.substr(last + separator.size());
    if (!parentKey.empty())
      folder = folder.empty() ? Text(parentKey) : Text(parentKey) + separator + folder;
    QTreeWidgetItem* parent = nullptr;
    if (!folder.empty() && !(parent = find(folder))) {
      // The missing folders, level by level.
      Text path;
      size_t start = 0;
      for (;;) {
        const size_t end = folder.find(separator, start);
        const Text level = folder.substr(start, end == Text::npos ? Text::npos : end - start);
        // The path grows one level at a time, "p", then "p/x", then "p/x/y", and levels that
        // already exist are reused as parents.
        path = path.empty() && start == 0 ? level : path + separator + level;
        QTreeWidgetItem* existing = find(path);
        if (!existing) {
          existing = makeNode(parent, level, path);
          ensureImages();
          // ensureImages guarantees that Folder1 and Folder2 exist, so their numbers are never 0
          // here.
          existing->setData(0, ImageRole, imageNumber(u"Folder1"));
          existing->setData(0, ExpandedImageRole, imageNumber(u"Folder2"));
          existing->setIcon(0, images_[imageNumber(u"Folder1") - 1].second);
        }
        parent = existing;
        if (end == Text::npos) break;
        start = end + separator.size();
      }
    }
    // A cell ending in the separator only creates folders.
    if (name.empty()) continue;
    const Text key = folder.empty() ? name : folder + separator + name;
    if (find(key)) {
      if (taken.empty()) taken = key;
      continue;
    }
    QTreeWidgetItem* node = makeNode(parent, name, key);
    if (image > 0) setNodeImage(node, image);
  }
  setUpdatesEnabled(true);
  if (visible) update();
  return taken;
}

// Removes the node and all its descendants from order_ and byKey_. A key entry is erased only when
// it points to this node.
void TreeView::forget(QTreeWidgetItem* node) {
  for (int i = 0; i < node->childCount(); ++i) forget(node->child(i));
  order_.erase(std::remove(order_.begin(), order_.end(), node), order_.end());
  auto it = byKey_.find(keyOf(node));
  if (it != byKey_.end() && it->second == node) byKey_.erase(it);
}

// forget() runs first, because deleting the node also deletes its children.
void TreeView::removeNode(QTreeWidgetItem* node) {
  forget(node);
  delete node;
}

// The image list is kept; only the nodes go.
void TreeView::clearNodes() {
  order_.clear();
  byKey_.clear();
  clear();
}

// Turning sorting on sorts the existing children once, and later children are placed in order by
// placeChild. Turning it off keeps the current order.
void TreeView::setChildrenSorted(QTreeWidgetItem* node, bool sorted) {
  if (node)
    node->setData(0, SortedRole, sorted);
  else
    rootsSorted_ = sorted;
  if (!sorted) return;
  if (node)
    node->sortChildren(0, Qt::AscendingOrder);
  else
    sortItems(0, Qt::AscendingOrder);
}

bool TreeView::childrenSorted(const QTreeWidgetItem* node) const {
  return node ? node->data(0, SortedRole).toBool() : rootsSorted_;
}

// ---- the image list ----

void TreeView::ensureImages() {
  // Fills three fixed entries on first use: 1 the window icon with an empty key, 2 Folder1 and 3
  // Folder2. Pictures added later therefore start at 4.
  if (!images_.empty()) return;
  QStyle* s = style();
  images_.emplace_back(Text(), window() ? window()->windowIcon() : QIcon());
  images_.emplace_back(u"Folder1", s->standardIcon(QStyle::SP_DirClosedIcon));
  images_.emplace_back(u"Folder2", s->standardIcon(QStyle::SP_DirOpenIcon));
}

// Returns the picture's 1-based number; the first picture added gets 4. The mask colour applies
// when one is set.
int TreeView::addImage(const QPixmap& picture, TextView key) {
  ensureImages();
  QPixmap shown = picture;
  if (maskColour) shown.setMask(picture.createMaskFromColor(QtColour(*maskColour)));
  images_.emplace_back(Text(key), QIcon(shown));
  return static_cast<int>(images_.size());
}

// A key not yet in the list appends the picture. Otherwise the entry is replaced, and each node
// showing that number, counting the open picture of expanded folders, is redrawn.
void TreeView::replaceImage(const QPixmap& picture, TextView key) {
  const int n = imageNumber(key);
  if (n == 0) {
    addImage(picture, key);
    return;
  }
  QPixmap shown = picture;
  if (maskColour) shown.setMask(picture.createMaskFromColor(QtColour(*maskColour)));
  images_[n - 1].second = QIcon(shown);
  for (QTreeWidgetItem* node : order_) {
    const int image = node->isExpanded() && node->data(0, ExpandedImageRole).toInt()
                          ? node->data(0, ExpandedImageRole).toInt()
                          : node->data(0, ImageRole).toInt();
    if (image == n) node->setIcon(0, images_[n - 1].second);
  }
}

// An empty key never matches, so it gives 0.
int TreeView::imageNumber(TextView key) {
  ensureImages();
  for (size_t i = 0; i < images_.size(); ++i)
    if (!key.empty() && images_[i].first == key) return static_cast<int>(i) + 1;
  return 0;
}

// Numbers out of range are ignored. Any open picture is cleared, so the node shows the same
// picture expanded or not.
void TreeView::setNodeImage(QTreeWidgetItem* node, int image) {
  ensureImages();
  if (image < 1 || image > static_cast<int>(images_.size())) return;
  node->setData(0, ImageRole, image);
  node->setData(0, ExpandedImageRole, QVariant());
  node->setIcon(0, images_[image - 1].second);
}

int TreeView::nodeImage(const QTreeWidgetItem* node) const {
  return node->data(0, ImageRole).toInt();
}

// Turning boxes on restores the check last recorded in CheckedRole, which is unchecked for nodes
// made while boxes were off. Turning them off removes the check data, so no box is drawn.
void TreeView::setCheckBoxes(bool on) {
  checkBoxes_ = on;
  for (QTreeWidgetItem* node : order_) {
    if (on) {
      node->setCheckState(0, node->data(0, CheckedRole).toBool() ? Qt::Checked : Qt::Unchecked);
    } else {
      node->setData(0, Qt::CheckStateRole, QVariant());
    }
  }
}

// True only when a box is shown and its state differs from CheckedRole; the new state is then
// recorded, so each change is reported once.
bool TreeView::checkChanged(QTreeWidgetItem* node) {
  if (!node->data(0, Qt::CheckStateRole).isValid()) return false;
  const bool checked = node->checkState(0) == Qt::Checked;
  if (node->data(0, CheckedRole).toBool() == checked) return false;
  node->setData(0, CheckedRole, checked);
  return true;
}

// ---- properties ----

namespace {

TreeView* treeOf(ObjectEntry& o) {
  return dynamic_cast<TreeView*>(o.widget.data());
}

// trueFalse is used for node properties; flag is used for tree-wide ones.
Text trueFalse(bool on) {
  return on ? u"True" : u"False";
}
Text flag(bool on) {
  return on ? u"1" : u"0";
}
bool truth(const PropRecord& r) {
  return r.Number != 0;
}

// A picture file as the tree's image list takes it; reported when it cannot be read.
std::optional<QPixmap> loadPicture(Orv& engine, TextView file) {
  // The file name is trimmed and resolved ignoring case. A file that cannot be read is reported as
  // not found and gives no picture.
  QPixmap picture(QString::fromStdString(toSystemPathIgnoringCase(trim(file))));
  if (picture.isNull()) {
    ReportError(engine, ErrorCode::FileNotFound, MsgIcon::Error, trim(file));
    return std::nullopt;
  }
  return picture;
}

// Returns the colour the script stored, or the palette colour when none was set.
Text colourOf(const QTreeWidgetItem* node, int role, const QColor& fallback) {
  const QVariant stored = node->data(0, role);
  if (stored.isValid()) return ColourText(stored.toLongLong());
  return ColourText(Rgb(fallback.red(), fallback.green(), fallback.blue()));
}

// The node an address means: "選択", "N番目", or a key (evaluated); none is reported
// with the address (a key as it was evaluated).
QTreeWidgetItem* nodeOf(Orv& engine, TreeView& tree, TextView address) {
  // For "N番目", a number that does not fit toInt16 becomes position 0, which finds no node.
  const Text a = trim(address);
  QTreeWidgetItem* node = nullptr;
  Text shown = a;
  if (a == u"選択") {
    node = tree.currentItem();
  } else if (endsWith(a, u"番目")) {
    const Text n = Evaluate(engine, TextView(a).substr(0, a.size() - 2));
    node = tree.nodeAt(toInt16(ToNumber(n)).value_or(0));
  } else {
    shown = Evaluate(engine, a);
    node = tree.find(shown);
  }
  if (!node) ReportError(engine, ErrorCode::NoSuchItem, MsgIcon::Error, shown);
  return node;
}

// Splits "address の name"; false when the name has no "の".
bool splitNodeName(TextView name, Text& address, Text& sub) {
  // The position counts from 1, with 0 meaning none. Example: "選択の内容" gives 3, address "選択" and
  // sub "内容".
  const size_t no = FindOutside(name, u"の", 1);
  if (!no) return false;
  address = trim(name.substr(0, no - 1));
  sub = trim(name.substr(no));
  return true;
}

// A node's property; false when the table has no such name.
bool getNode(TreeView& tree, QTreeWidgetItem* node, TextView name, Text& out) {
  const Text n(name);
  if (n == u"内容")
    out = scriptText(node->text(0));
  else if (n == u"番号")
    out = intText(tree.positionOf(node));
  else if (n == u"チェック")
    out = trueFalse(node->checkState(0) == Qt::Checked);
  else if (n == u"絵")
    out = intText(tree.nodeImage(node));
  else if (n == u"太字")
    out = trueFalse(node->font(0).bold());
  else if (n == u"背景")
    out = colourOf(node, BackRole, tree.palette().color(QPalette::Base));
  else if (n == u"色")
    out = colourOf(node, ForeRole, tree.palette().color(QPalette::Text));
  else if (n == u"展開")
    out = trueFalse(node->isExpanded());
  else if (n == u"情報")
    out = scriptText(node->data(0, InfoRole).toString());
  else if (n == u"表示")
    out = trueFalse(!node->isHidden());
  else if (n == u"並び替え")
    out = trueFalse(tree.childrenSorted(node));
  else if (n == u"パス")
    out = tree.pathOf(node);
  else if (n == u"個数")
    out = intText(node->childCount());
  else if (n == u"親") {
    // Returns the path, which here is the text, of the node's top-level ancestor. Example: "C"
    // inside "A", then "B", gives "A".
    const QTreeWidgetItem* root = node;
    while (root->parent()) root = root->parent();
    out = tree.pathOf(root);
  } else
    return false;
  return true;
}

bool setNode(Orv& engine, TreeView& tree, QTreeWidgetItem* node, TextView name,
             const PropRecord& r) {
  const Text n(name);
  const bool on = truth(r);
  if (n == u"内容") {
    node->setText(0, qtText(r.Value));
  } else if (n == u"番号") {
    // A position that does not fit toInt16 becomes 0, which moves the node first.
    tree.moveTo(node, toInt16(r.Number).value_or(0));
  } else if (n == u"チェック") {
    // CheckedRole is updated before the box, so checkChanged does not see a check made by the
    // script as a change.
    node->setData(0, CheckedRole, on);
    node->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
  } else if (n == u"絵") {
    // Each write loads the file and appends a new entry to the image list.
    if (auto picture = loadPicture(engine, r.Value))
      tree.setNodeImage(node, tree.addImage(*picture, {}));
  } else if (n == u"太字") {
    QFont f = node->font(0);
    f.setBold(on);
    node->setFont(0, f);
  } else if (n == u"背景" || n == u"色") {
    const int64_t value = ColourFromText(r.Value);
    // The colour number is stored as given, so 色 and 背景 read back exactly what was set.
    node->setData(0, n == u"色" ? ForeRole : BackRole, static_cast<qlonglong>(value));
    if (n == u"色")
      node->setForeground(0, QtColour(value));
    else
      node->setBackground(0, QtColour(value));
  } else if (n == u"展開") {
    node->setExpanded(on);
  } else if (n == u"情報") {
    node->setData(0, InfoRole, qtText(r.Value));
  } else if (n == u"表示") {
    node->setHidden(!on);
  } else if (n == u"並び替え") {
    tree.setChildrenSorted(node, on);
  } else {
    return false;  // パス, 個数 and 親 are read only
  }
  return true;
}

// The selected node's key or position: a number is a position.
QTreeWidgetItem* nodeOfValue(TreeView& tree, TextView value) {
  // A number means a position; any other value is a key, used without evaluation.
  if (IsNumber(value)) return tree.nodeAt(toInt16(ToNumber(value)).value_or(0));
  return tree.find(value);
}

}  // namespace

// Node addresses are tried first: a missing node reads as empty text, and an unknown sub-property
// is warned about and also reads as empty. Tree-wide, 内容 and 選択 read "0" when nothing is selected.
PropStatus GetTreeProperty(Orv& engine, ObjectEntry& o, const PropRecord& record, Text& out) {
  TreeView* tree = treeOf(o);
  if (!tree) return PropStatus::NoObject;
  const Text name = trim(record.Name);
  Text address, sub;
  if (splitNodeName(name, address, sub)) {
    QTreeWidgetItem* node = nodeOf(engine, *tree, address);
    if (!node) {
      out.clear();
      return PropStatus::Done;
    }
    if (!getNode(*tree, node, sub, out)) {
      ReportError(engine, ErrorCode::UnknownProperty, MsgIcon::Warning, sub);
      out.clear();
    }
    return PropStatus::Done;
  }
  QTreeWidgetItem* selected = tree->currentItem();
  if (name == u"内容" || name == u"選択") {
    out = selected ? scriptText(selected->text(0)) : Text(u"0");
  } else if (name == u"チェック") {
    out = flag(selected && selected->checkState(0) == Qt::Checked);
  } else if (name == u"個数") {
    out = intText(static_cast<long long>(tree->nodes().size()));
  } else if (name == u"番号") {
    out = intText(selected ? tree->positionOf(selected) : 0);
  } else if (name == u"一覧") {
    TextList keys;
    for (QTreeWidgetItem* node : tree->nodes()) keys.push_back(Escape(tree->keyOf(node)));
    // Keys are escaped and joined with commas.
    out = join(keys, u",");
  } else if (name == u"強調表示") {
    out = flag(tree->hotTracking);
  } else if (name == u"チェックボックス") {
    out = flag(tree->checkBoxes());
  } else if (name == u"行全体選択") {
    out = flag(tree->fullRowSelect);
  } else if (name == u"ラベル編集後") {
    out = tree->labelEditText;
  } else if (name == u"ラベル編集中止") {
    out = flag(tree->labelEditCancel);
  } else if (name == u"区切り文字") {
    out = tree->separator;
  } else if (name == u"透明色") {
    // With no mask colour set, this reads Rgb(128, 128, 0).
    out = intText(tree->maskColour.value_or(Rgb(128, 128, 0)));
  } else {
    return PropStatus::NotSupported;
  }
  return PropStatus::Done;
}

PropStatus SetTreeProperty(Orv& engine, ObjectEntry& o, const PropRecord& r) {
  TreeView* tree = treeOf(o);
  if (!tree) return PropStatus::NoObject;
  const Text name = trim(r.Name);
  Text address, sub;
  if (splitNodeName(name, address, sub)) {
    QTreeWidgetItem* node = nodeOf(engine, *tree, address);
    if (!node) return PropStatus::Done;
    if (!setNode(engine, *tree, node, sub, r))
      ReportError(engine, ErrorCode::UnknownProperty, MsgIcon::Warning, sub);
    return PropStatus::Done;
  }
  if (name == u"内容" || name == u"選択") {
    if (QTreeWidgetItem* node = nodeOfValue(*tree, r.Value))
      tree->setCurrentItem(node);
    else
      ReportError(engine, ErrorCode::NoSuchItem, MsgIcon::Error, r.Value);
  } else if (name == u"チェック") {
    if (QTreeWidgetItem* node = tree->currentItem()) {
      // A number is true when nonzero; text is true only when it folds to "true". Nothing happens
      // when no node is selected.
      const bool on =
          IsNumber(r.Value) ? ToNumber(r.Value) != 0 : foldKey(r.Value) == foldKey(u"true");
      node->setData(0, CheckedRole, on);
      node->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
    }
  } else if (name == u"一覧") {
    tree->clearNodes();
    // Replaces every node with the list, added at the root in list mode.
    AddToTree(engine, o, {}, r.Value, {}, true);
  } else if (name == u"強調表示") {
    tree->hotTracking = truth(r);
    tree->setAttribute(Qt::WA_Hover, tree->hotTracking);
  } else if (name == u"チェックボックス") {
    tree->setCheckBoxes(truth(r));
  } else if (name == u"行全体選択") {
    tree->fullRowSelect = truth(r);
    tree->setAllColumnsShowFocus(tree->fullRowSelect);
  } else if (name == u"ラベル編集") {
    // Only a number that rounds to 1 turns direct editing on. Example: 1.4 turns it on, and 2
    // turns it off.
    tree->setDirectLabelEdit(std::lround(r.Number) == 1);
  } else if (name == u"ラベル編集中止") {
    tree->labelEditCancel = truth(r);
  } else if (name == u"区切り文字") {
    // An empty separator is ignored. Keys made earlier keep the old separator.
    if (!r.Value.empty()) tree->separator = r.Value;
  } else if (name == u"透明色") {
    tree->maskColour = ColourFromText(r.Value);
  } else if (name == u"フォルダアイコン") {
    // The first raw argument sets the closed folder picture and the second the open one. Each is
    // evaluated and loaded, and a file that cannot be read is reported and skipped.
    const TextList parts = SplitArguments(r.Raw);
    for (size_t i = 0; i < 2 && i < parts.size(); ++i) {
      const Text file = Evaluate(engine, trim(parts[i]));
      if (auto picture = loadPicture(engine, file))
        tree->replaceImage(*picture, i == 0 ? u"Folder1" : u"Folder2");
    }
  } else {
    return PropStatus::NotSupported;
  }
  return PropStatus::Done;
}

// The picture is loaded once, and its image number is used for every node added by this call. If
// it cannot be read, nothing is added.
void AddToTree(Orv& engine, ObjectEntry& o, TextView parentKey, TextView text, TextView picture,
               bool list) {
  TreeView* tree = treeOf(o);
  if (!tree) return;
  int image = 0;
  if (!trim(picture).empty()) {
    auto loaded = loadPicture(engine, picture);
    if (!loaded) return;
    image = tree->addImage(*loaded, {});
  }
  // Hidden while it fills, so a long list is drawn once.
  const bool visible = !tree->isHidden();
  if (visible) tree->hide();
  if (list) {
    const Text taken = tree->addPaths(parentKey, text, image);
    // Only the first key already in use is reported.
    if (!taken.empty())
      ReportError(engine, ErrorCode::UnknownCause, MsgIcon::Information,
                  ErrorDetailText(ErrorDetail::NodeKeyTaken, taken), taken);
  } else if (!parentKey.empty() && !tree->find(parentKey)) {
    ReportError(engine, ErrorCode::NoSuchItem, MsgIcon::Error, parentKey);
  } else if (!tree->addNode(parentKey, text, image)) {
    const Text key =
        parentKey.empty() ? Text(text) : Text(parentKey) + tree->separator + Text(text);
    // The key in the message is the same one addNode would have made.
    ReportError(engine, ErrorCode::UnknownCause, MsgIcon::Information,
                ErrorDetailText(ErrorDetail::NodeKeyTaken, key), key);
  }
  if (visible) tree->show();
}

bool AddToTreeView(Orv& engine, ObjectEntry& o, const AddRequest& request) {
  // A picture alone goes to a tree's image list with its first node.
  if (!request.wholeList && trim(request.kind) == u"絵") return true;
  AddToTree(engine, o, request.path, request.text, request.picture, request.wholeList);
  return true;
}

// Does nothing for widgets that are not tree views.
void ClearTreeView(ObjectEntry& o) {
  if (TreeView* tree = treeOf(o)) tree->clearNodes();
}

}  // namespace orv
