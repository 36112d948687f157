// The list view: items with sub-items shown four ways (large icons, small icons, a list,
// details in columns) over one model, with check boxes, pictures from its image lists,
// label editing and sorting. Items and columns are numbered from 1.
#pragma once

#include <QListView>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTreeView>
#include <functional>

#include "objects/image_lists.h"
#include "util/text.h"

namespace orv {

class ListViewWidget : public QStackedWidget {
 public:
  explicit ListViewWidget(QWidget* parent);

  // Views: 0 large icons, 1 small icons, 2 list, 3 details.
  int view() const { return view_; }
  void setView(int view);
  QAbstractItemView* shown() const;
  QTreeView* details() const { return details_; }
  QListView* icons() const { return icons_; }
  QStandardItemModel& model() { return model_; }

  int itemCount() const { return model_.rowCount(); }
  // Column 0 of item `n`; nullptr when there is none.
  QStandardItem* item(int n) const;
  QStandardItem* cell(int n, int column) const;
  // The item whose key is `key`, 0 when none.
  int findItem(TextView key) const;
  // Adds an item: cell 0 its text and key (a key already given stays unset), the others
  // its sub-items, as many as there are columns after the first; `image` its large and
  // small picture number. Its number.
  int addItem(const TextList& cells, int image);
  void clearItems();
  // Every cell of an item: its text and its sub-items.
  TextList itemCells(int n) const;
  void setItemCells(int n, const TextList& cells);

  int columnCount() const { return columns_; }
  // The column whose text (its key) is `key`, 0 when none.
  int findColumn(TextView key) const;
  void addColumn(const Text& text);
  void clearColumns();
  Text columnText(int column) const;
  void setColumnText(int column, const Text& text);
  int columnWidth(int column) const;
  void setColumnWidth(int column, int width);
  // Alignment: 0 left, 1 right, 2 centre.
  int columnAlignment(int column) const;
  void setColumnAlignment(int column, int alignment);

  // The selected item (the current one), 0 when none.
  int selectedItem() const;
  void selectItem(int n);
  std::vector<int> selectedItems() const;
  bool multiSelect() const { return multiSelect_; }
  void setMultiSelect(bool on);

  bool checkBoxes() const { return checkBoxes_; }
  void setCheckBoxes(bool on);
  bool checked(int n) const;
  void setChecked(int n, bool on);

  bool labelEditing() const { return labelEditing_; }
  void setLabelEditing(bool on);

  // Sorts by column `column` (0 the item text, n sub-item n): the same column again flips
  // the order, another sorts ascending.
  void sortBy(int column);
  int sortColumn() const { return sortColumn_; }
  bool descending() const { return descending_; }

  // The item's picture number in list 0 (large) or 1 (small), and setting it.
  int imageOf(int n, int list) const;
  void setImage(int n, int list, int number);
  // Both image lists, made on the first picture.
  ImageList& imageList(int list);
  ImageLists& imageLists() { return images_; }

  // Options that change how items are shown and chosen.
  bool fullRowSelect() const {
    return details_->selectionBehavior() == QAbstractItemView::SelectRows;
  }
  void setFullRowSelect(bool on);
  bool gridLines() const { return gridLines_; }
  void setGridLines(bool on);
  bool hoverSelect() const { return hoverSelect_; }
  void setHoverSelect(bool on);
  bool hotTracking() const { return hotTracking_; }
  void setHotTracking(bool on);
  bool headersShown() const;
  void setHeadersShown(bool on);
  bool columnsMovable() const;
  void setColumnsMovable(bool on);

  // Label edits: cleared before each edit's event, set by the event procedure to refuse it.
  bool labelEditCancel = false;
  // The text the user typed in the last label edit.
  Text labelEditText;
  // Runs the element's event procedure for a phrase ("をクリック", "のラベル編集直前" …).
  std::function<void(TextView phrase)> raise;

  // The model's roles of an item's own values.
  static constexpr int kKeyRole = Qt::UserRole + 1;
  static constexpr int kTagRole = Qt::UserRole + 2;
  static constexpr int kLargeImageRole = Qt::UserRole + 3;
  static constexpr int kSmallImageRole = Qt::UserRole + 4;
  static constexpr int kGhostedRole = Qt::UserRole + 5;

  // Refreshes an item's picture from its image numbers.
  void updateIcon(int n);

 private:
  void event(TextView phrase) {
    if (raise) raise(phrase);
  }
  void ensureColumns();

  QStandardItemModel model_;
  QListView* icons_;
  QTreeView* details_;
  ImageLists images_;
  int view_ = 0;
  int columns_ = 0;
  int sortColumn_ = -1;
  bool descending_ = false;
  bool multiSelect_ = false;
  bool checkBoxes_ = false;
  bool labelEditing_ = true;
  bool gridLines_ = false;
  bool hoverSelect_ = false;
  bool hotTracking_ = false;
};

}  // namespace orv
