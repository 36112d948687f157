// The grid: its cells, the view that shows them, its properties and its printing.
#include "objects/grid.h"

#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPainter>
#include <QPrinter>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

#include "core/engine.h"
#include "core/errors.h"
#include "core/evaluate.h"
#include "objects/element_kinds.h"
#include "objects/printer.h"
#include "objects/properties.h"
#include "objects/qt_text.h"
#include "util/brackets.h"
#include "util/colour.h"
#include "util/numbers.h"
#include "util/paths.h"
#include "util/serialize.h"

namespace orv {
namespace {

// The most cells a grid may hold: beyond it a script's mistake would take all memory.
constexpr long long kMostCells = 5'000'000;

// Alignments 0 to 8 index a 3×3 table: the number divided by 3 gives the horizontal part and the
// remainder gives the vertical part. For example, 4 gives centre/middle and 7 gives right/middle.
// Any other value, with 9 as the stored "standard", decides by the text: "12.5" goes to the right,
// "abc" or an empty text to the left.
Qt::Alignment qtAlignment(int alignment, const QString& text) {
  if (alignment < 0 || alignment > 8) {
    // The standard: numbers to the right, other texts to the left, both in the middle.
    bool number = false;
    text.toDouble(&number);
    return (number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
  }
  const Qt::Alignment across[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
  const Qt::Alignment down[] = {Qt::AlignTop, Qt::AlignVCenter, Qt::AlignBottom};
  return across[alignment / 3] | down[alignment % 3];
}

}  // namespace

// ---- the cells ----

void GridCells::resize(int columns, int rows) {
  // While filling_ is set, the model reset is skipped, so a batch of changes between beginFill and
  // endFill is not reported to the view cell by cell.
  if (!filling_) beginResetModel();
  rows_.resize(rows);
  for (Row& r : rows_) r.cells.resize(columns);
  columns_ = columns;
  // Styles of columns cut off by a shrink are erased, so growing the table later brings back
  // empty, unstyled cells. Rows cut off by a shrink lose their styles together with the row.
  for (Row& r : rows_)
    if (r.styles)
      for (auto it = r.styles->begin(); it != r.styles->end();)
        it = it->first >= columns ? r.styles->erase(it) : std::next(it);
  if (!filling_) endResetModel();
}

// Expects column and row inside the table; there is no check here.
void GridCells::setText(int column, int row, const QString& text) {
  rows_[row].cells[column] = text;
  if (!filling_) styleChanged(column, row);
}

// The row's style map is made on first use, and a missing column gets a default CellStyle. Asking
// for a style therefore creates it.
CellStyle& GridCells::style(int column, int row) {
  Row& r = rows_[row];
  if (!r.styles) r.styles = std::make_unique<std::unordered_map<int, CellStyle>>();
  return (*r.styles)[column];
}

const CellStyle* GridCells::findStyle(int column, int row) const {
  const Row& r = rows_[row];
  if (!r.styles) return nullptr;
  auto it = r.styles->find(column);
  return it == r.styles->end() ? nullptr : &it->second;
}

// Row 0 holds the column headings and column 0 the row headings; the model sees only the cells
// from (1,1) on. For example, cell (3,0) refreshes horizontal header section 2, and cell (2,5)
// refreshes model index (4,1). The corner (0,0) is never shown, so nothing is refreshed for it.
void GridCells::styleChanged(int column, int row) {
  if (row == 0 && column == 0) return;
  if (row == 0) {
    Q_EMIT headerDataChanged(Qt::Horizontal, column - 1, column - 1);
  } else if (column == 0) {
    Q_EMIT headerDataChanged(Qt::Vertical, row - 1, row - 1);
  } else {
    const QModelIndex i = index(row - 1, column - 1);
    Q_EMIT dataChanged(i, i);
  }
}

// Only texts are cleared. Styles, pictures and the table's size stay.
void GridCells::clearTexts() {
  beginResetModel();
  for (Row& r : rows_)
    for (QString& cell : r.cells) cell.clear();
  endResetModel();
}

void GridCells::sortRows(int firstRow, int lastRow, int firstColumn, int lastColumn, int order) {
  // The heading row 0 never moves, though heading column 0 may be used as a sort key. With fewer
  // than two rows left, or an order outside 1 to 8, nothing happens.
  firstRow = std::max(firstRow, 1);
  lastRow = std::min(lastRow, rows() - 1);
  firstColumn = std::max(firstColumn, 0);
  lastColumn = std::min(lastColumn, columns() - 1);
  if (order < 1 || order > 8 || firstRow >= lastRow || firstColumn > lastColumn) return;
  // Orders 1 and 2 compare numerically when both cells are numbers, otherwise as text ignoring
  // case. Orders 3 and 4 count non-numbers as 0. Orders 5 and 6 compare text ignoring case, and 7
  // and 8 compare it case-sensitively. Odd orders are ascending and even ones descending; for
  // example, order 2 puts "10" before "9".
  auto compare = [&](const QString& a, const QString& b) {
    bool an = false, bn = false;
    const double x = a.toDouble(&an), y = b.toDouble(&bn);
    switch (order) {
      case 1:
      case 2:
        if (an && bn) return x < y ? -1 : x > y ? 1 : 0;
        return a.compare(b, Qt::CaseInsensitive);
      case 3:
      case 4: {
        const double p = an ? x : 0, q = bn ? y : 0;
        return p < q ? -1 : p > q ? 1 : 0;
      }
      case 5:
      case 6:
        return a.compare(b, Qt::CaseInsensitive);
      default:
        return a.compare(b, Qt::CaseSensitive);
    }
  };
  const bool descending = order % 2 == 0;
  beginResetModel();
  // Whole rows move, including their cells outside the key columns and their styles. Keys are
  // compared from left to right until one differs, and the stable sort keeps rows that tie in
  // their old order.
  std::stable_sort(rows_.begin() + firstRow, rows_.begin() + lastRow + 1,
                   [&](const Row& a, const Row& b) {
                     for (int c = firstColumn; c <= lastColumn; ++c) {
                       const int d = compare(a.cells[c], b.cells[c]);
                       if (d != 0) return descending ? d > 0 : d < 0;
                     }
                     return false;
                   });
  endResetModel();
}

// The model is a flat table without the heading row and column, so a nested parent has no
// children.
int GridCells::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : std::max(rows() - 1, 0);
}

int GridCells::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : std::max(columns() - 1, 0);
}

// Expects the cell inside the table. A cell without a style gives no font, so the view uses its
// own font. A styled cell starts from the grid's font and overrides only what its style sets.
QVariant GridCells::cellData(int column, int row, int role) const {
  const QString& text = rows_[row].cells[column];
  const CellStyle* s = findStyle(column, row);
  switch (role) {
    case Qt::DisplayRole:
      return text;
    case Qt::TextAlignmentRole:
      return static_cast<int>(qtAlignment(s ? s->alignment : 9, text));
    case Qt::BackgroundRole:
      if (s && s->back) return QtColour(*s->back);
      return {};
    case Qt::ForegroundRole:
      if (s && s->fore) return QtColour(*s->fore);
      return {};
    case Qt::FontRole: {
      if (!s) return {};
      QFont f = baseFont;
      if (!s->fontName.isEmpty()) f.setFamily(s->fontName);
      if (s->fontSize > 0) f.setPointSizeF(s->fontSize);
      if (s->bold) f.setBold(*s->bold);
      if (s->italic) f.setItalic(*s->italic);
      if (s->underline) f.setUnderline(*s->underline);
      return f;
    }
    case Qt::DecorationRole:
      if (s && !s->picture.isNull()) return s->picture;
      return {};
    default:
      return {};
  }
}

QVariant GridCells::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  return cellData(index.column() + 1, index.row() + 1, role);
}

// Header section s maps to heading cell (s+1, 0) across or (0, s+1) down. Sections past the table,
// or a table with no row or no column, give nothing.
QVariant GridCells::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal) {
    if (section + 1 >= columns() || rows() == 0) return {};
    return cellData(section + 1, 0, role);
  }
  if (section + 1 >= rows() || columns() == 0) return {};
  return cellData(0, section + 1, role);
}

// ---- the view ----

Grid::Grid(QWidget* parent) : QTableView(parent), cells_(new GridCells(this)) {
  cells_->baseFont = font();
  setModel(cells_);
  // Cells change only through the script's properties, never by typing in the view. Contiguous
  // selection keeps the selection to one block.
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionMode(QAbstractItemView::ContiguousSelection);
  setCornerButtonEnabled(false);
  for (QHeaderView* h : {horizontalHeader(), verticalHeader()}) {
    // A minimum section size of 0 lets a script set a width or height of 0.
    h->setMinimumSectionSize(0);
    h->setSectionResizeMode(QHeaderView::Interactive);
    h->setHighlightSections(false);
  }
  horizontalHeader()->setDefaultSectionSize(64);
  verticalHeader()->setDefaultSectionSize(20);
  // The heading row's height and the heading column's width are held by the grid and fixed on the
  // headers, not taken from the model.
  horizontalHeader()->setFixedHeight(fixedHeight_);
  verticalHeader()->setFixedWidth(fixedWidth_);
  horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  verticalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  // The grid starts on the first data cell, not on a heading.
  setCell(1, 1);
}

ElementWidget MakeGrid(ObjectEntry&, QWidget* parent) {
  // A new grid starts 257 wide and 129 high.
  return {new Grid(parent), {257, 129}};
}

void Grid::changeEvent(QEvent* event) {
  // A cell with a font of its own starts from the grid's font.
  if (event->type() == QEvent::FontChange) cells_->baseFont = font();
  QTableView::changeEvent(event);
}

void Grid::setCell(int column, int row) {
  // The current cell and the far corner of the selection become the same cell. A heading
  // coordinate of 0 is not a model cell, so the view's selection is cleared instead.
  column_ = selColumn_ = column;
  row_ = selRow_ = row;
  if (column >= 1 && row >= 1) {
    const QModelIndex i = cells_->index(row - 1, column - 1);
    selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect);
  } else {
    selectionModel()->clearSelection();
  }
}

// The current cell stays put; only the far corner moves. The view shows the block only when both
// corners are data cells. For example, with the current cell at (2,3), selectTo(4,1) selects model
// rows 0 to 2 and columns 1 to 3.
void Grid::selectTo(int column, int row) {
  selColumn_ = column;
  selRow_ = row;
  if (column_ < 1 || row_ < 1 || column < 1 || row < 1) return;
  const QItemSelection block(cells_->index(row_ - 1, column_ - 1),
                             cells_->index(row - 1, column - 1));
  selectionModel()->select(block, QItemSelectionModel::ClearAndSelect);
}

void Grid::resizeTable(int columns, int rows) {
  const bool wasQuiet = quiet;
  quiet = true;
  cells_->resize(columns, rows);
  // The current cell is clamped into the new size. For example, (5,5) after a resize to 3 columns
  // and 10 rows becomes (2,5).
  setCell(std::min(column_, columns - 1), std::min(row_, rows - 1));
  quiet = wasQuiet;
}

// Column 0 is the row-heading column, whose width is held in fixedWidth_. Column n is header
// section n−1.
int Grid::columnWidth(int column) const {
  return column == 0 ? fixedWidth_ : horizontalHeader()->sectionSize(column - 1);
}

int Grid::rowHeight(int row) const {
  return row == 0 ? fixedHeight_ : verticalHeader()->sectionSize(row - 1);
}

// A negative width becomes 0. Column 0's width is the vertical header's fixed width, because the
// row headings live in that header.
void Grid::setColumnWidth(int column, int width) {
  width = std::max(width, 0);
  if (column == 0) {
    fixedWidth_ = width;
    verticalHeader()->setFixedWidth(width);
  } else {
    horizontalHeader()->resizeSection(column - 1, width);
  }
}

void Grid::setRowHeight(int row, int height) {
  height = std::max(height, 0);
  if (row == 0) {
    fixedHeight_ = height;
    horizontalHeader()->setFixedHeight(height);
  } else {
    verticalHeader()->resizeSection(row - 1, height);
  }
}

// Returns the cell's rectangle in the grid widget's coordinates: the frame, plus the heading size,
// plus the section's place, minus the scroll offset. For example, with a frame of 1, a heading
// column 30 wide and 64-wide columns, column 3 starts at 1+30+128 = 159 when not scrolled.
QRect Grid::cellRect(int column, int row) const {
  const int frame = frameWidth();
  const int left = column == 0
                       ? frame
                       : frame + fixedWidth_ + horizontalHeader()->sectionPosition(column - 1) -
                             horizontalHeader()->offset();
  const int top = row == 0 ? frame
                           : frame + fixedHeight_ + verticalHeader()->sectionPosition(row - 1) -
                                 verticalHeader()->offset();
  return QRect(left, top, columnWidth(column), rowHeight(row));
}

void Grid::applyLines() {
  // Any non-zero line setting shows the lines, and every setting draws them solid.
  setShowGrid(cellLines != 0);
  setGridStyle(Qt::SolidLine);
  QPalette p = palette();
  // The view draws its lines in the palette's middle colour.
  p.setColor(QPalette::Mid, lineColour ? QtColour(*lineColour) : QColor(192, 192, 192));
  setPalette(p);
  viewport()->update();
}

// Makes the view's current index the current cell and collapses the selection onto it.
void Grid::followView(const QModelIndex& current) {
  if (!current.isValid()) return;
  column_ = current.column() + 1;
  row_ = current.row() + 1;
  selColumn_ = column_;
  selRow_ = row_;
}

// Takes the bounding block of all selected ranges and sets the far corner to the corner opposite
// the current cell. For example, with the current cell at (2,3) and model rows 2 to 5 and columns
// 1 to 4 selected, the far corner becomes (5,6).
void Grid::followSelection() {
  const QItemSelection s = selectionModel()->selection();
  if (s.isEmpty()) return;
  int top = s.front().top(), bottom = s.front().bottom();
  int left = s.front().left(), right = s.front().right();
  for (const QItemSelectionRange& r : s) {
    top = std::min(top, r.top());
    bottom = std::max(bottom, r.bottom());
    left = std::min(left, r.left());
    right = std::max(right, r.right());
  }
  // The corner across the block from the current cell.
  selRow_ = (row_ - 1 == top ? bottom : top) + 1;
  selColumn_ = (column_ - 1 == left ? right : left) + 1;
}

// ---- properties ----

namespace {

// Returns nullptr when the element's widget is not a grid.
Grid* gridOf(ObjectEntry& o) {
  return dynamic_cast<Grid*>(o.widget.data());
}

Text trueFalse(bool on) {
  return on ? u"True" : u"False";
}
// Rounds half away from zero, so 2.5 becomes 3 and −2.5 becomes −3.
int whole(double v) {
  return static_cast<int>(std::lround(v));
}

constexpr const char16_t* kAlignmentNames[] = {u"左上",   u"左中央", u"左下",   u"中央上", u"中央",
                                               u"中央下", u"右上",   u"右中央", u"右下",   u"標準"};
// MSFlexGrid's order is by column across: left top, left centre … which is the order above.
constexpr const char16_t* kSortNames[] = {u"なし", u"昇順", u"降順"};
// Lines "なし" (0) hide the cell lines; the other names only show them.
constexpr const char16_t* kLineNames[] = {u"なし", u"通常", u"くぼみ", u"浮き出し"};

template <size_t N>
int namedNumber(const PropRecord& r, const char16_t* const (&names)[N]) {
  for (size_t i = 0; i < N; ++i)
    if (trim(r.Value) == names[i]) return static_cast<int>(i);
  return whole(r.Number);
}
template <size_t N>
Text nameOfNumber(int n, const char16_t* const (&names)[N]) {
  // A number outside the table is given back as the number itself.
  return n >= 0 && static_cast<size_t>(n) < N ? Text(names[n]) : intText(n);
}

// A list value "a,b": each part evaluated when the raw text had the comma.
std::vector<int> listValue(Orv& engine, const PropRecord& r, size_t count) {
  // Parts that are missing stay 0. A part that is not finite becomes 0, and all parts are clamped
  // to ±2e9 before the int cast so the conversion cannot overflow. For example, "5" gives {5,0}.
  std::vector<int> out(count, 0);
  // When FindCommaOutside reports a comma in the raw text, each raw part is evaluated as an
  // expression. Otherwise the already evaluated value is split and each part read as a number.
  const bool rawList = FindCommaOutside(r.Raw, 0, true) != 0;
  TextList parts = SplitArguments(rawList ? r.Raw : r.Value);
  for (size_t i = 0; i < count && i < parts.size(); ++i) {
    const Text part = trim(parts[i]);
    const double v = rawList ? ToNumberOfValue(engine, part) : ToNumber(part);
    out[i] = std::isfinite(v) ? static_cast<int>(std::clamp(v, -2e9, 2e9)) : 0;
  }
  return out;
}

// Reports a size beyond what the grid holds; true when it is fine.
bool sizeFits(Orv& engine, long long columns, long long rows) {
  // Both counts must be at least 1 and their product at most kMostCells. For example, 3000×2000 =
  // 6,000,000 is refused. The long long operands keep the product from overflowing.
  if (columns >= 1 && rows >= 1 && columns * rows <= kMostCells) return true;
  const Text size = intText(columns) + u"," + intText(rows);
  ReportError(engine, ErrorCode::UnknownCause, MsgIcon::Information,
              ErrorDetailText(ErrorDetail::GridSize, size), size);
  return false;
}

// Reports a cell outside the grid; true when it is inside.
bool cellFits(Orv& engine, Grid& g, long long column, long long row) {
  // The heading row and column 0 count as inside the grid.
  if (column >= 0 && row >= 0 && column < g.cells().columns() && row < g.cells().rows())
    return true;
  const Text cell = intText(column) + u"," + intText(row);
  ReportError(engine, ErrorCode::NoSuchItem, MsgIcon::Error, cell);
  return false;
}

TextList linesOf(TextView value) {
  Text text(value);
  text = replaceAll(text, kCrLf, u"\n");
  TextList lines = split(text, u"\n");
  // Only one trailing empty line is dropped, so a text ending in a newline adds no extra row. For
  // example, "a\r\nb\r\n" gives two lines.
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

// Writes the cells of one array text into `row` from `column` on, growing the columns
// when `grow`, else leaving out what does not fit.
void writeRow(GridCells& cells, int row, int column, TextView line, bool grow) {
  // Expects `row` inside the table. Without `grow`, cells past the last column are dropped.
  const TextList parts = SplitArrayText(line);
  if (grow && column + static_cast<int>(parts.size()) > cells.columns())
    cells.resize(column + static_cast<int>(parts.size()), cells.rows());
  for (size_t i = 0; i < parts.size(); ++i) {
    const int c = column + static_cast<int>(i);
    if (c >= cells.columns()) break;
    cells.setText(c, row, qtText(parts[i]));
  }
}

// The bounds are inclusive. Rows are joined by CRLF and cells by commas, each cell escaped, so a
// 2×2 block reads "a,b\r\nc,d".
Text blockText(Grid& g, int left, int top, int right, int bottom) {
  Text out;
  GridCells& cells = g.cells();
  for (int r = top; r <= bottom; ++r) {
    if (r > top) out += kCrLf;
    for (int c = left; c <= right; ++c) {
      if (c > left) out += u',';
      out += Escape(scriptText(cells.text(c, r)));
    }
  }
  return out;
}

// Cells of a whole table, written while the view is told nothing.
class Filling {
 public:
  // The grid is hidden while it is filled and shown again afterwards only if it was visible
  // before.
  explicit Filling(Grid& g) : g_(g), wasQuiet_(g.quiet), visible_(!g.isHidden()) {
    g.quiet = true;
    if (visible_) g.hide();
    g.cells().beginFill();
  }
  // Being scoped, this also runs on every early return. It clamps the current cell into the size
  // the fill left and restores the quiet state.
  ~Filling() {
    g_.cells().endFill();
    g_.setCell(std::min(g_.column(), g_.cells().columns() - 1),
               std::min(g_.row(), g_.cells().rows() - 1));
    if (visible_) g_.show();
    g_.quiet = wasQuiet_;
  }

 private:
  Grid& g_;
  bool wasQuiet_, visible_;
};

// What a cell's style gives for one name; false when the name is not a cell style.
bool getCellStyle(Grid& g, TextView name, Text& out) {
  // Reads the style of the current cell. With no style, the defaults are: standard alignment, a
  // white background, black text, and the grid's own font.
  const CellStyle* s = g.cells().findStyle(g.column(), g.row());
  const QFont base = g.font();
  const Text n(name);
  if (n == u"セルの文字位置") {
    out = nameOfNumber(s ? s->alignment : 9, kAlignmentNames);
  } else if (n == u"セルの背景色") {
    out = ColourText(s && s->back ? *s->back : Rgb(255, 255, 255));
  } else if (n == u"セルの文字色") {
    out = ColourText(s && s->fore ? *s->fore : 0);
  } else if (n == u"セルの太字") {
    out = trueFalse(s && s->bold ? *s->bold : base.bold());
  } else if (n == u"セルの斜体") {
    out = trueFalse(s && s->italic ? *s->italic : base.italic());
  } else if (n == u"セルの下線") {
    out = trueFalse(s && s->underline ? *s->underline : base.underline());
  } else if (n == u"セルのフォント名") {
    out = scriptText(s && !s->fontName.isEmpty() ? s->fontName : base.family());
  } else if (n == u"セルのフォントサイズ") {
    // A font set in pixels is converted at 96 dots an inch, so 16 pixels reads as 12 points.
    const double size = s && s->fontSize > 0
                            ? s->fontSize
                            : (base.pointSizeF() > 0 ? base.pointSizeF() : base.pixelSize() * 0.75);
    out = formatNumber(size);
  } else if (n == u"セルの絵") {
    out = s ? s->pictureFile : Text();
  } else {
    return false;
  }
  return true;
}

bool setCellStyle(Orv& engine, Grid& g, TextView name, const PropRecord& r) {
  const Text n(name);
  static const Text styleNames[] = {u"セルの文字位置",   u"セルの背景色",         u"セルの文字色",
                                    u"セルの太字",       u"セルの斜体",           u"セルの下線",
                                    u"セルのフォント名", u"セルのフォントサイズ", u"セルの絵"};
  // False only when the name is not a cell style. A cell outside the table reports an error and
  // still returns true, so the name is not tried again elsewhere.
  if (std::find(std::begin(styleNames), std::end(styleNames), n) == std::end(styleNames))
    return false;
  if (!cellFits(engine, g, g.column(), g.row())) return true;
  // This creates the cell's style entry if it has none.
  CellStyle& s = g.cells().style(g.column(), g.row());
  // Any non-zero number turns bold, italic or underline on.
  const bool on = r.Number != 0;
  if (n == u"セルの文字位置")
    s.alignment = namedNumber(r, kAlignmentNames);
  else if (n == u"セルの背景色")
    s.back = ColourFromText(r.Value);
  else if (n == u"セルの文字色")
    s.fore = ColourFromText(r.Value);
  else if (n == u"セルの太字")
    s.bold = on;
  else if (n == u"セルの斜体")
    s.italic = on;
  else if (n == u"セルの下線")
    s.underline = on;
  else if (n == u"セルのフォント名")
    s.fontName = qtText(r.Value);
  else if (n == u"セルのフォントサイズ")
    s.fontSize = r.Number > 0 ? r.Number : 0;
  else if (n == u"セルの絵") {
    // The file name is kept even when the picture cannot be loaded, in which case the pixmap is
    // null and nothing is drawn. An empty name removes the picture.
    s.pictureFile = r.Value;
    s.picture = r.Value.empty()
                    ? QPixmap()
                    : QPixmap(QString::fromStdString(toSystemPathIgnoringCase(r.Value)));
  }
  g.cells().styleChanged(g.column(), g.row());
  return true;
}

}  // namespace

PropStatus GetGridProperty(Orv&, ObjectEntry& o, const PropRecord& record, Text& out) {
  Grid* g = gridOf(o);
  if (!g) return PropStatus::NoObject;
  GridCells& cells = g->cells();
  const Text name = trim(record.Name);
  const int columns = cells.columns(), rows = cells.rows();
  auto pair = [](long long a, long long b) { return intText(a) + u"," + intText(b); };
  // Only the upper bounds are checked, so "内容" of a cell past the table reads as empty.
  const bool inside = g->column() < columns && g->row() < rows;
  if (name == u"セルの位置") {
    out = pair(g->column(), g->row());
  } else if (name == u"セルの横") {
    out = intText(g->column());
  } else if (name == u"セルの縦") {
    out = intText(g->row());
  } else if (name == u"セルの量") {
    out = pair(columns, rows);
  } else if (name == u"セルの横の量") {
    out = intText(columns);
  } else if (name == u"セルの縦の量") {
    out = intText(rows);
  } else if (name == u"セルの幅") {
    out = intText(g->columnWidth(g->column()));
  } else if (name == u"セルの高さ") {
    out = intText(g->rowHeight(g->row()));
  } else if (name == u"全セルの幅") {
    out = intText(g->columnWidth(0));
  } else if (name == u"全セルの高さ") {
    out = intText(g->rowHeight(0));
  } else if (name == u"内容") {
    out = inside ? scriptText(cells.text(g->column(), g->row())) : Text();
  } else if (getCellStyle(*g, name, out)) {
  } else if (name == u"線の色") {
    out = ColourText(g->lineColour.value_or(Rgb(192, 192, 192)));
  } else if (name == u"セルの線") {
    out = nameOfNumber(g->cellLines, kLineNames);
  } else if (name == u"見出しの線") {
    out = nameOfNumber(g->headingLines, kLineNames);
  } else if (name == u"選択セルの大きさ" || name == u"選択セルの位置" ||
             name == u"選択セルの位置と大きさ") {
    // The rectangle is moved by the grid's position into its parent's coordinates, and the size is
    // reported one less in each direction. For example, a 64×20 cell at (159,22) in a grid at
    // (10,10) gives "169,32" for the position and "63,19" for the size, and "169,32,64,20" for
    // both together.
    QRect cell = g->cellRect(g->column(), g->row());
    cell.translate(g->pos());
    const Text place = pair(cell.x(), cell.y());
    const Text size = pair(cell.width() - 1, cell.height() - 1);
    out = name == u"選択セルの大きさ" ? size
          : name == u"選択セルの位置" ? place
                                      : place + u"," + pair(cell.width(), cell.height());
  } else if (name == u"一覧") {
    // Only the data cells are included; the result is empty when there is no data row or no data
    // column.
    out = rows > 1 && columns > 1 ? blockText(*g, 1, 1, columns - 1, rows - 1) : Text();
  } else if (name == u"全一覧") {
    out = blockText(*g, 0, 0, columns - 1, rows - 1);
  } else if (name == u"選択一覧") {
    // The block runs from the current cell to the far corner, clipped to the table's last row and
    // column.
    const int left = std::min(g->column(), g->selectedColumn());
    const int right = std::min(std::max(g->column(), g->selectedColumn()), columns - 1);
    const int top = std::min(g->row(), g->selectedRow());
    const int bottom = std::min(std::max(g->row(), g->selectedRow()), rows - 1);
    out = blockText(*g, left, top, right, bottom);
  } else if (name == u"見出し一覧") {
    out = blockText(*g, 0, 0, columns - 1, 0);
  } else {
    return PropStatus::NotSupported;
  }
  return PropStatus::Done;
}

PropStatus SetGridProperty(Orv& engine, ObjectEntry& o, const PropRecord& r) {
  Grid* g = gridOf(o);
  if (!g) return PropStatus::NoObject;
  GridCells& cells = g->cells();
  const Text name = trim(r.Name);
  const bool wasQuiet = g->quiet;
  g->quiet = true;
  // Restore puts the quiet flag back on every way out of this function, the early return for an
  // oversized list included.
  struct Restore {
    Grid* g;
    bool quiet;
    ~Restore() {
      if (g) g->quiet = quiet;
    }
  } restore{g, wasQuiet};
  if (name == u"セルの位置") {
    const auto v = listValue(engine, r, 2);
    if (cellFits(engine, *g, v[0], v[1])) g->setCell(v[0], v[1]);
  } else if (name == u"セルの横" || name == u"セルの縦") {
    const int n = whole(r.Number);
    const int column = name == u"セルの横" ? n : g->column();
    const int row = name == u"セルの縦" ? n : g->row();
    if (cellFits(engine, *g, column, row)) g->setCell(column, row);
  } else if (name == u"セルの量") {
    const auto v = listValue(engine, r, 2);
    if (sizeFits(engine, v[0], v[1])) g->resizeTable(v[0], v[1]);
  } else if (name == u"セルの横の量" || name == u"セルの縦の量") {
    // A number that is not finite becomes −1, which sizeFits then refuses.
    const long long n = std::isfinite(r.Number) ? std::llround(r.Number) : -1;
    const long long columns = name == u"セルの横の量" ? n : cells.columns();
    const long long rows = name == u"セルの縦の量" ? n : cells.rows();
    if (sizeFits(engine, columns, rows))
      g->resizeTable(static_cast<int>(columns), static_cast<int>(rows));
  } else if (name == u"セルの幅") {
    g->setColumnWidth(g->column(), whole(r.Number));
  } else if (name == u"セルの高さ") {
    g->setRowHeight(g->row(), whole(r.Number));
  } else if (name == u"全セルの幅") {
    // Sets every column, the heading column included, and changes the default section size so
    // columns added later get the same width.
    for (int c = 0; c < cells.columns(); ++c) g->setColumnWidth(c, whole(r.Number));
    g->horizontalHeader()->setDefaultSectionSize(std::max(whole(r.Number), 0));
  } else if (name == u"全セルの高さ") {
    g->setRowHeight(0, whole(r.Number));
    g->verticalHeader()->setDefaultSectionSize(std::max(whole(r.Number), 0));
    for (int row = 1; row < cells.rows(); ++row) g->setRowHeight(row, whole(r.Number));
  } else if (name == u"内容") {
    if (cellFits(engine, *g, g->column(), g->row()))
      cells.setText(g->column(), g->row(), qtText(r.Value));
  } else if (setCellStyle(engine, *g, name, r)) {
  } else if (name == u"ソート") {
    const int column = g->column(), row = g->row();
    const int toColumn = g->selectedColumn(), toRow = g->selectedRow();
    // Sorts the block between the current cell and the far corner; the order comes from a name or
    // a number.
    cells.sortRows(std::min(row, toRow), std::max(row, toRow), std::min(column, toColumn),
                   std::max(column, toColumn), namedNumber(r, kSortNames));
    // The block stays selected, as it was.
    g->setCell(column, row);
    g->selectTo(toColumn, toRow);
  } else if (name == u"線の色") {
    g->lineColour = ColourFromText(r.Value);
    g->applyLines();
  } else if (name == u"セルの線") {
    g->cellLines = namedNumber(r, kLineNames);
    g->applyLines();
  } else if (name == u"見出しの線") {
    g->headingLines = namedNumber(r, kLineNames);
    g->applyLines();
  } else if (name == u"一覧") {
    const TextList lines = linesOf(r.Value);
    size_t widest = 0;
    for (const Text& line : lines) widest = std::max(widest, SplitArrayText(line).size());
    // The table only grows, with one extra row and column for the headings. For example, 3 lines
    // of at most 4 cells into a 2×2 table give 5 columns and 4 rows. Cells beyond the written
    // lines keep their old text.
    const long long rows =
        std::max<long long>(cells.rows(), static_cast<long long>(lines.size()) + 1);
    const long long columns =
        std::max<long long>(cells.columns(), static_cast<long long>(widest) + 1);
    if (!sizeFits(engine, columns, rows)) return PropStatus::Done;
    Filling filling(*g);
    cells.resize(static_cast<int>(columns), static_cast<int>(rows));
    for (size_t i = 0; i < lines.size(); ++i)
      writeRow(cells, static_cast<int>(i) + 1, 1, lines[i], false);
  } else if (name == u"選択一覧") {
    const TextList lines = linesOf(r.Value);
    Filling filling(*g);
    // Writing starts at the current cell and stops at the last row. Cells past the last column are
    // dropped.
    for (size_t k = 0; k < lines.size() && g->row() + static_cast<int>(k) < cells.rows(); ++k)
      writeRow(cells, g->row() + static_cast<int>(k), g->column(), lines[k], false);
  } else if (name == u"見出し一覧") {
    // Row 0 is written from column 0, so the first cell lands in the corner.
    writeRow(cells, 0, 0, r.Value, false);
  } else {
    return PropStatus::NotSupported;
  }
  return PropStatus::Done;
}

void AddToGrid(Orv& engine, ObjectEntry& o, TextView text, bool list) {
  Grid* g = gridOf(o);
  if (!g) return;
  GridCells& cells = g->cells();
  const int column = g->column();
  // One row is written at the current row, and the columns grow to fit it. When the current row is
  // the last row, a new row is appended first. Afterwards the current cell goes to the last row:
  // for example, with 3 rows and the current row at 2, the text goes to row 2 and the current row
  // becomes the new row 3.
  if (!list) {
    const long long widest = column + static_cast<long long>(SplitArrayText(text).size());
    const bool last = g->row() >= cells.rows() - 1;
    if (!sizeFits(engine, std::max<long long>(widest, cells.columns()),
                  cells.rows() + (last ? 1 : 0)))
      return;
    Filling filling(*g);
    if (last) cells.resize(cells.columns(), cells.rows() + 1);
    writeRow(cells, g->row(), column, text, true);
    g->setCell(column, cells.rows() - 1);
    return;
  }
  // Each line fills one row from the current row on, and the rows and columns grow as needed. The
  // current cell then goes to the row after the last line written, clamped to the table's last
  // row.
  const TextList lines = linesOf(text);
  long long widest = cells.columns();
  for (const Text& line : lines)
    widest =
        std::max<long long>(widest, column + static_cast<long long>(SplitArrayText(line).size()));
  const long long rows =
      std::max<long long>(cells.rows(), g->row() + static_cast<long long>(lines.size()));
  if (!sizeFits(engine, widest, rows)) return;
  Filling filling(*g);
  cells.resize(static_cast<int>(widest), static_cast<int>(rows));
  int row = g->row();
  for (const Text& line : lines) writeRow(cells, row++, column, line, true);
  g->setCell(column, std::min(row, cells.rows() - 1));
}

bool AddToGridRows(Orv& engine, ObjectEntry& o, const AddRequest& request) {
  AddToGrid(engine, o, request.text, request.wholeList);
  // Always reports success, even when the size check refused the addition.
  return true;
}

void ClearGrid(ObjectEntry& o) {
  // Only texts are cleared, as in GridCells::clearTexts.
  if (Grid* g = gridOf(o)) g->cells().clearTexts();
}

void PrintGrid(Printers& printers, const DialogSettings& settings, Grid& g) {
  QPrinter& printer = printers.printer();
  QPainter& painter = printers.painter();
  // Converts millimetres and 96-dpi screen pixels into printer dots. At 600 dpi, 1 mm is about
  // 23.6 dots and one screen pixel is 6.25 dots.
  const double mm = printer.resolution() / 25.4;
  // Sizes on the screen are pixels of a screen of 96 dots an inch.
  const double dot = printer.resolution() / 96.0;
  const double scale = printers.zoom / 100.0;
  const double left = settings.margins[0] * mm, top = settings.margins[1] * mm;
  // The page height is divided by the zoom, so at a zoom of 50 twice the height is available
  // before the bottom margin.
  const double bottom =
      printer.paperRect(QPrinter::DevicePixel).height() / scale - settings.margins[3] * mm;
  GridCells& cells = g.cells();
  QFont font = g.font();
  if (font.pointSizeF() <= 0) font.setPointSizeF(font.pixelSize() * 0.75);
  double y = top;
  for (int r = 0; r < cells.rows(); ++r) {
    const double height = g.rowHeight(r) * dot;
    // A row that would cross the bottom margin starts a new page, unless it is already the first
    // row on the page. A row taller than the page is therefore printed anyway instead of forcing
    // page after page.
    if (y + height > bottom && y > top) {
      printers.newPage();
      y = top;
    }
    double x = left;
    for (int c = 0; c < cells.columns(); ++c) {
      const double width = g.columnWidth(c) * dot;
      const QRectF box(x, y, width, height);
      const CellStyle* s = cells.findStyle(c, r);
      painter.fillRect(box, s && s->back ? QtColour(*s->back) : QColor(Qt::white));
      painter.setPen(QColor(128, 128, 128));
      painter.drawRect(box);
      QFont cellFont = font;
      if (s) {
        if (!s->fontName.isEmpty()) cellFont.setFamily(s->fontName);
        if (s->fontSize > 0) cellFont.setPointSizeF(s->fontSize);
        if (s->bold) cellFont.setBold(*s->bold);
        if (s->italic) cellFont.setItalic(*s->italic);
        if (s->underline) cellFont.setUnderline(*s->underline);
      }
      // The font is rebuilt for the printer's device so its point size matches the printer's
      // resolution.
      painter.setFont(QFont(cellFont, &printer));
      painter.setPen(s && s->fore ? QtColour(*s->fore) : g.palette().color(QPalette::Text));
      const QString& text = cells.text(c, r);
      // The text is inset by two screen pixels on each side and aligned by the same rules as the
      // view.
      painter.drawText(box.adjusted(dot * 2, 0, -dot * 2, 0),
                       static_cast<int>(qtAlignment(s ? s->alignment : 9, text)), text);
      x += width;
    }
    y += height;
  }
}

}  // namespace orv
