// The grid ("表"): a table of text cells numbered from 0, whose row 0 and column 0 are
// the fixed heading row and column, with a current cell, a selected block, per-cell
// fonts, colours, alignments and pictures, sorting, and its property table.
#pragma once

#include <QAbstractTableModel>
#include <QPixmap>
#include <QTableView>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "objects/object_table.h"
#include "ui/object_layer.h"

namespace orv {

class Orv;
class Printers;
struct DialogSettings;

// What a cell may have beside its text.
struct CellStyle {
  std::optional<int64_t> back, fore;
  std::optional<bool> bold, italic, underline;
  QString fontName;
  double fontSize = 0;
  int alignment = 9;  // 0 left top … 8 right bottom, 9 the standard (numbers right)
  Text pictureFile;
  QPixmap picture;
};

// The cells of a grid, every row with its cells and the styles of the cells that have one.
// The view shows the data cells; the fixed row and column are its headings.
class GridCells : public QAbstractTableModel {
 public:
  explicit GridCells(QObject* parent) : QAbstractTableModel(parent) { resize(2, 2); }

  int rows() const { return static_cast<int>(rows_.size()); }
  int columns() const { return columns_; }
  // Grows or shrinks the table; new cells are empty.
  void resize(int columns, int rows);
  const QString& text(int column, int row) const { return rows_[row].cells[column]; }
  void setText(int column, int row, const QString& text);
  // A cell's style, made when first asked for.
  CellStyle& style(int column, int row);
  const CellStyle* findStyle(int column, int row) const;
  void styleChanged(int column, int row);
  void clearTexts();
  // Starts and ends a fill of many cells: the view is told once, at the end.
  void beginFill() {
    beginResetModel();
    filling_ = true;
  }
  void endFill() {
    filling_ = false;
    endResetModel();
  }
  // Sorts rows first…last by the columns first…last: 1 ascending and 2 descending (numbers
  // as numbers), 3 and 4 by number, 5 and 6 ignoring case, 7 and 8 as texts.
  void sortRows(int firstRow, int lastRow, int firstColumn, int lastColumn, int order);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  QFont baseFont;

 private:
  struct Row {
    std::vector<QString> cells;
    std::unique_ptr<std::unordered_map<int, CellStyle>> styles;
  };
  QVariant cellData(int column, int row, int role) const;
  std::vector<Row> rows_;
  int columns_ = 0;
  bool filling_ = false;
};

class Grid : public QTableView {
 public:
  explicit Grid(QWidget* parent);
  GridCells& cells() { return *cells_; }

  int column() const { return column_; }
  int row() const { return row_; }
  int selectedColumn() const { return selColumn_; }
  int selectedRow() const { return selRow_; }
  // Moves the current cell; the selection becomes that cell.
  void setCell(int column, int row);
  // Selects the block from the current cell to (column, row), as a drag does.
  void selectTo(int column, int row);
  // Changes the numbers of columns and rows, keeping the current cell inside.
  void resizeTable(int columns, int rows);

  int columnWidth(int column) const;
  int rowHeight(int row) const;
  void setColumnWidth(int column, int width);
  void setRowHeight(int row, int height);
  // The current cell's rectangle in pixels of the grid itself.
  QRect cellRect(int column, int row) const;

  int cellLines = 1;     // "セルの線": 0 none, 1 flat, 2 inset, 3 raised
  int headingLines = 1;  // "見出しの線"
  std::optional<int64_t> lineColour;
  void applyLines();

  // While the script changes the grid, the view's signals run no procedure.
  bool quiet = false;
  // The view moved the current cell or the selection: the grid follows it.
  void followView(const QModelIndex& current);
  void followSelection();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  GridCells* cells_;
  int column_ = 1, row_ = 1, selColumn_ = 1, selRow_ = 1;
  int fixedWidth_ = 64, fixedHeight_ = 20;
};

PropStatus GetGridProperty(Orv& engine, ObjectEntry& grid, const PropRecord& record, Text& out);
PropStatus SetGridProperty(Orv& engine, ObjectEntry& grid, const PropRecord& record);
// "追加": one row (`list` off) or lines of rows, written from the current cell on.
void AddToGrid(Orv& engine, ObjectEntry& grid, TextView text, bool list);
// "クリア": every cell's text.
void ClearGrid(ObjectEntry& grid);
// "印刷": the grid as a table of boxes, on the open document.
void PrintGrid(Printers& printers, const DialogSettings& settings, Grid& grid);

}  // namespace orv
