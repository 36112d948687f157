// The tree view ("ツリービュー"): nodes keyed by their full paths, added one by one or
// from a list of paths, with the pictures of the tree's own image list, and its property
// table (whole-tree names, and node names written as an address, "の" and a name).
#pragma once

#include <QIcon>
#include <QPointer>
#include <QTreeWidget>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

#include "objects/object_table.h"
#include "ui/object_layer.h"

namespace orv {

class Orv;

class TreeView : public QTreeWidget {
 public:
  explicit TreeView(QWidget* parent);

  // The separator between the levels of a path ("区切り文字"); a backslash at first.
  Text separator = u"\\";

  // ---- nodes ----
  // The node keyed `key` (its full path when it was made), or nullptr.
  QTreeWidgetItem* find(TextView key) const;
  // The node at `position` (from 1, in the order the nodes were made), or nullptr.
  QTreeWidgetItem* nodeAt(int position) const;
  // A node's position (from 1); 0 for none.
  int positionOf(const QTreeWidgetItem* node) const;
  Text keyOf(const QTreeWidgetItem* node) const;
  // The texts of the node and its ancestors joined with the separator.
  Text pathOf(const QTreeWidgetItem* node) const;
  // Every node in the order they were made.
  const std::vector<QTreeWidgetItem*>& nodes() const { return order_; }
  // Moves a node to `position` (from 1) of that order.
  void moveTo(QTreeWidgetItem* node, int position);

  // One node under the node keyed `parentKey` (a root node when it is empty), showing
  // image `image` (0: none). nullptr when the parent does not exist or the key is taken.
  QTreeWidgetItem* addNode(TextView parentKey, TextView text, int image);
  // Nodes from an array text of paths: the missing folder nodes of each path are made
  // level by level, then its last name (nothing for a path ending in the separator).
  // Answers the first key that was taken already, empty when none was.
  Text addPaths(TextView parentKey, TextView list, int image);
  // Removes a node with everything under it.
  void removeNode(QTreeWidgetItem* node);
  void clearNodes();
  // Sorts the children of `node` (nullptr: the root nodes) now and as they are added.
  void setChildrenSorted(QTreeWidgetItem* node, bool sorted);
  bool childrenSorted(const QTreeWidgetItem* node) const;

  // ---- the image list: made on first need, with the window icon and the folder icons ----
  // Adds a picture under `key`; its number (from 1).
  int addImage(const QPixmap& picture, TextView key);
  // Replaces the picture keyed `key` (adding it when it is missing).
  void replaceImage(const QPixmap& picture, TextView key);
  // The number of the picture keyed `key`, 0 when there is none.
  int imageNumber(TextView key);
  void setNodeImage(QTreeWidgetItem* node, int image);
  int nodeImage(const QTreeWidgetItem* node) const;
  std::optional<int64_t> maskColour;  // "透明色" of the image list

  // ---- check boxes, label editing ----
  void setCheckBoxes(bool on);
  // Whether the node's check mark changed since it was last seen; notes the new one.
  bool checkChanged(QTreeWidgetItem* node);
  bool checkBoxes() const { return checkBoxes_; }
  bool directLabelEdit() const { return directEdit_; }
  void setDirectLabelEdit(bool on);
  bool hotTracking = false;
  bool fullRowSelect = false;
  // What the last label edit delivered, and the flag that vetoes an edit.
  Text labelEditText;
  bool labelEditCancel = false;
  // The script's procedures around an edit, set by the window layer: before an edit
  // starts, and after the user typed the new label.
  std::function<void()> beforeLabelEdit;
  std::function<void()> afterLabelEdit;

 protected:
  using QTreeWidget::edit;
  bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;

 private:
  void forget(QTreeWidgetItem* node);
  void ensureImages();
  void placeChild(QTreeWidgetItem* parent, QTreeWidgetItem* child);
  QTreeWidgetItem* makeNode(QTreeWidgetItem* parent, TextView text, TextView key);

  std::vector<QTreeWidgetItem*> order_;
  std::unordered_map<Text, QTreeWidgetItem*> byKey_;
  std::vector<std::pair<Text, QIcon>> images_;
  bool checkBoxes_ = false;
  bool directEdit_ = true;
  bool rootsSorted_ = false;
};

// The tree view's own names; NotSupported for the common ones.
PropStatus GetTreeProperty(Orv& engine, ObjectEntry& tree, const PropRecord& record, Text& out);
PropStatus SetTreeProperty(Orv& engine, ObjectEntry& tree, const PropRecord& record);
// "追加": one node (`list` off) or the nodes of a list of paths under `parentKey`, with
// the picture file `picture` ("" none). Reports its own errors.
void AddToTree(Orv& engine, ObjectEntry& tree, TextView parentKey, TextView text, TextView picture,
               bool list);

}  // namespace orv
