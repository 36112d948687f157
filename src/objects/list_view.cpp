// The list view: its widget over one item model, its properties (of the whole list, and of
// an item or a column addressed before "の"), and the way items come in from scripts.
#include "objects/list_view.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QStyledItemDelegate>

#include "core/engine.h"
#include "core/errors.h"
#include "core/evaluate.h"
#include "objects/element_kinds.h"
#include "objects/properties.h"
#include "objects/property_table.h"
#include "objects/qt_text.h"
#include "util/colour.h"
#include "util/serialize.h"

namespace orv {
namespace {

// Keys into images_ and selectors for imageOf and setImage: kLargeList picks the large-image role,
// and any other value picks the small one.
constexpr int kLargeList = 0, kSmallList = 1;
// Pixel side of an icon in each list; details and the two list modes use the small side.
constexpr int kLargeSide = 32, kSmallSide = 16;
// Width given to each new column's header section by addColumn.
constexpr int kColumnWidth = 100;

// Draws ghosted items dimmed, grid lines and hot tracking, and runs the label-edit events:
// the procedure before an edit may refuse it, the one after may refuse the new text.
class ItemDelegate : public QStyledItemDelegate {
 public:
  // Parented to the owning widget, so the delegate is destroyed with it.
  explicit ItemDelegate(ListViewWidget* owner) : QStyledItemDelegate(owner), owner_(owner) {}

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override {
    // Only column 0 holds the item's label, so sub-item cells never open an editor.
    if (index.column() != 0) return nullptr;
    // The flag is cleared before the event so that a refusal left over from an earlier edit cannot
    // block this one; a handler refuses by setting it to true.
    owner_->labelEditCancel = false;
    if (owner_->raise) owner_->raise(u"のラベル編集直前");
    if (owner_->labelEditCancel) return nullptr;
    return QStyledItemDelegate::createEditor(parent, option, index);
  }

  void setModelData(QWidget* editor, QAbstractItemModel* model,
                    const QModelIndex& index) const override {
    auto* line = qobject_cast<QLineEdit*>(editor);
    if (!line) return QStyledItemDelegate::setModelData(editor, model, index);
    owner_->labelEditCancel = false;
    // The new text is stored before the event, so the handler can read it through the after-edit
    // property and refuse it.
    owner_->labelEditText = scriptText(line->text());
    if (owner_->raise) owner_->raise(u"のラベル編集直後");
    if (owner_->labelEditCancel) return;
    // Reached only when no handler refused; after a refusal the model keeps the old text.
    model->setData(index, line->text());
  }

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    // The ghosted flag is read from column 0, so every cell of a ghosted row is dimmed, not just
    // the first.
    const QModelIndex first = index.siblingAtColumn(0);
    if (first.data(ListViewWidget::kGhostedRole).toBool())
      option->palette.setColor(QPalette::Text,
                               option->palette.color(QPalette::Disabled, QPalette::Text));
    // Needs the mouse tracking and WA_Hover set in the constructor, else State_MouseOver is never
    // reported.
    if (owner_->hotTracking() && (option->state & QStyle::State_MouseOver)) {
      option->font.setUnderline(true);
      option->palette.setColor(QPalette::Text, option->palette.color(QPalette::Link));
    }
  }

 public:
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    QStyledItemDelegate::paint(painter, option, index);
    // Grid lines are drawn only in view 3 (details), as each cell's bottom and right edge, which
    // together form the grid.
    if (owner_->gridLines() && owner_->view() == 3) {
      painter->save();
      painter->setPen(option.palette.color(QPalette::Mid));
      painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
      painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
      painter->restore();
    }
  }

 private:
  ListViewWidget* owner_;
};

TextList linesOf(TextView text) {
  // Line ends are normalised to LF first, so CRLF and LF text split the same way; a trailing empty
  // piece, as when the text ends with a break, is dropped so it adds no empty row.
  TextList lines = split(replaceAll(text, kCrLf, u"\n"), u"\n");
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

bool hasLineBreak(TextView text) {
  // Only LF is searched; CRLF text also contains it, so it counts as having a break too.
  return text.find(u'\n') != TextView::npos;
}

}  // namespace

ListViewWidget::ListViewWidget(QWidget* parent)
    : QStackedWidget(parent), icons_(new QListView(this)), details_(new QTreeView(this)) {
  icons_->setModel(&model_);
  details_->setModel(&model_);
  // One selection for every view.
  details_->setSelectionModel(icons_->selectionModel());
  details_->setRootIsDecorated(false);
  details_->setUniformRowHeights(true);
  details_->setAllColumnsShowFocus(true);
  details_->header()->setStretchLastSection(false);
  details_->header()->setSectionsMovable(false);
  details_->header()->setSectionsClickable(true);
  // Single cells are selected by default; setFullRowSelect switches between this and whole rows.
  details_->setSelectionBehavior(QAbstractItemView::SelectItems);
  for (QAbstractItemView* v :
       {static_cast<QAbstractItemView*>(icons_), static_cast<QAbstractItemView*>(details_)}) {
    v->setItemDelegate(new ItemDelegate(this));
    v->setSelectionMode(QAbstractItemView::SingleSelection);
    // An edit starts by clicking an item that is already selected or by the edit key, the same
    // triggers setLabelEditing(true) restores.
    v->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    v->setMouseTracking(true);
    v->viewport()->setAttribute(Qt::WA_Hover);
    connect(v, &QAbstractItemView::clicked, this, [this] { event(u"をクリック"); });
    connect(v, &QAbstractItemView::doubleClicked, this, [this] { event(u"をダブルクリック"); });
    connect(v, &QAbstractItemView::entered, this, [this, v](const QModelIndex& index) {
      // With hover select on, resting the mouse over any cell makes column 0 of that row current.
      if (hoverSelect_ && index.isValid()) v->setCurrentIndex(index.siblingAtColumn(0));
    });
  }
  connect(details_->header(), &QHeaderView::sectionClicked, this,
          [this](int section) { event(u"の項目" + columnText(section + 1) + u"をクリック"); });
  // A check box the user changes: its state is kept to tell it from other changes.
  connect(&model_, &QStandardItemModel::itemChanged, this, [this](QStandardItem* item) {
    // Only check boxes on column 0 are watched; role UserRole + 9 holds the last check state seen.
    if (item->column() != 0 || !item->isCheckable()) return;
    const int state = item->checkState();
    const QVariant seen = item->data(Qt::UserRole + 9);
    // A repeated state is ignored, and the first state ever seen is only recorded; the event runs
    // only on a real change from a recorded state, e.g. stored 0, now 2.
    if (seen.isValid() && seen.toInt() == state) return;
    item->setData(state, Qt::UserRole + 9);
    if (seen.isValid()) event(u"をチェック");
  });
  addWidget(icons_);
  addWidget(details_);
  // The list starts in view 0, large icons.
  setView(0);
}

void ListViewWidget::setView(int view) {
  // Out-of-range views are clamped, so 7 becomes 3 (details) and -1 becomes 0.
  view_ = std::clamp(view, 0, 3);
  if (view_ == 3) {
    // Details need at least one model column to show even before any column was added.
    ensureColumns();
    setCurrentWidget(details_);
    details_->setIconSize(QSize(kSmallSide, kSmallSide));
  } else {
    setCurrentWidget(icons_);
    if (view_ == 0) {
      icons_->setViewMode(QListView::IconMode);
      icons_->setIconSize(QSize(kLargeSide, kLargeSide));
      // A fixed grid cell keeps large icons and their wrapped text evenly spaced; the list modes
      // reset it to an empty size so it does not carry over.
      icons_->setGridSize(QSize(76, 64));
      icons_->setMovement(QListView::Static);
      icons_->setWordWrap(true);
    } else {
      icons_->setViewMode(QListView::ListMode);
      icons_->setGridSize(QSize());
      icons_->setIconSize(QSize(kSmallSide, kSmallSide));
      // Small icons run across and wrap; a list runs down in columns.
      icons_->setFlow(view_ == 1 ? QListView::LeftToRight : QListView::TopToBottom);
      icons_->setWrapping(true);
      icons_->setResizeMode(QListView::Adjust);
    }
  }
  // Which image list an icon comes from depends on the view, so every item's icon is rebuilt.
  for (int n = 1; n <= itemCount(); ++n) updateIcon(n);
}

QAbstractItemView* ListViewWidget::shown() const {
  // The one view on screen at present; both views share the selection model.
  return view_ == 3 ? static_cast<QAbstractItemView*>(details_) : icons_;
}

QStandardItem* ListViewWidget::item(int n) const {
  // Items are 1-based and map to model row n - 1, column 0.
  return cell(n, 0);
}

QStandardItem* ListViewWidget::cell(int n, int column) const {
  // Returns null for rows outside 1..itemCount or a negative column.
  if (n < 1 || n > itemCount() || column < 0) return nullptr;
  QStandardItem* it = model_.item(n - 1, column);
  // Missing sub-items of existing columns are created on demand, non-editable, so setters can
  // always write to them; const_cast is needed because this const method adds to the model.
  if (!it && column > 0 && column < model_.columnCount()) {
    it = new QStandardItem;
    it->setEditable(false);
    const_cast<QStandardItemModel&>(model_).setItem(n - 1, column, it);
  }
  return it;
}

int ListViewWidget::findItem(TextView key) const {
  // A linear search of the key stored on column 0; the first match gives its 1-based position, no
  // match gives 0.
  const QString k = qtText(key);
  for (int r = 0; r < model_.rowCount(); ++r)
    if (model_.item(r, 0)->data(kKeyRole).toString() == k) return r + 1;
  return 0;
}

void ListViewWidget::ensureColumns() {
  // Keeps at least one model column even with no columns added, and never removes columns.
  if (model_.columnCount() < std::max(columns_, 1)) model_.setColumnCount(std::max(columns_, 1));
}

int ListViewWidget::addItem(const TextList& cells, int image) {
  ensureColumns();
  // The first cell is both the item's text and its key; an empty list gives an empty text.
  const Text text = cells.empty() ? Text() : cells[0];
  auto* first = new QStandardItem(qtText(text));
  // A key already given stays with its item.
  if (!findItem(text)) first->setData(qtText(text), kKeyRole);
  if (checkBoxes_) {
    first->setCheckable(true);
    first->setCheckState(Qt::Unchecked);
    // The initial state is recorded as seen, so the first user click raises the check event while
    // this setup does not.
    first->setData(Qt::Unchecked, Qt::UserRole + 9);
  }
  first->setData(image, kLargeImageRole);
  // The same image number is stored for both lists; updateIcon chooses between them by view.
  first->setData(image, kSmallImageRole);
  QList<QStandardItem*> row{first};
  // Column 1 of the script is model column 0, so sub-items fill model columns 1..columns_ - 1;
  // missing cells stay empty.
  for (int c = 1; c < columns_; ++c) {
    auto* sub =
        new QStandardItem(c < static_cast<int>(cells.size()) ? qtText(cells[c]) : QString());
    sub->setEditable(false);
    // New sub-items take their column's header alignment, so rows added later match
    // setColumnAlignment.
    sub->setTextAlignment(
        Qt::Alignment(model_.headerData(c, Qt::Horizontal, Qt::TextAlignmentRole).toInt()) |
        Qt::AlignVCenter);
    row.push_back(sub);
  }
  model_.appendRow(row);
  // The new row is last, so its 1-based number equals the item count.
  const int n = itemCount();
  updateIcon(n);
  return n;
}

void ListViewWidget::clearItems() {
  // Only rows go; columns and headers stay.
  model_.removeRows(0, model_.rowCount());
}

// One text per column: column 0 always, then each later column, with an empty text for an absent
// sub-item; no item gives an empty list.
TextList ListViewWidget::itemCells(int n) const {
  TextList cells;
  if (!item(n)) return cells;
  cells.push_back(scriptText(item(n)->text()));
  for (int c = 1; c < columns_; ++c) {
    QStandardItem* sub = model_.item(n - 1, c);
    cells.push_back(sub ? scriptText(sub->text()) : Text());
  }
  return cells;
}

void ListViewWidget::setItemCells(int n, const TextList& cells) {
  if (!item(n)) return;
  for (size_t c = 0; c < cells.size(); ++c) {
    // Cells beyond the last column are dropped, but the first cell is always written even with no
    // columns; fewer cells leave the rest unchanged.
    if (c > 0 && static_cast<int>(c) >= columns_) break;
    if (QStandardItem* it = cell(n, static_cast<int>(c))) it->setText(qtText(cells[c]));
  }
}

int ListViewWidget::findColumn(TextView key) const {
  // Matches header text, returning the first 1-based column with that text, or 0.
  for (int c = 1; c <= columns_; ++c)
    if (columnText(c) == key) return c;
  return 0;
}

// columns_ counts script columns, and script column c is model column c - 1, so the first column
// added takes model column 0.
void ListViewWidget::addColumn(const Text& text) {
  ++columns_;
  // ensureColumns may have already made the model column, so it only grows when needed.
  if (model_.columnCount() < columns_) model_.setColumnCount(columns_);
  model_.setHeaderData(columns_ - 1, Qt::Horizontal, qtText(text));
  model_.setHeaderData(columns_ - 1, Qt::Horizontal, int(Qt::AlignLeft | Qt::AlignVCenter),
                       Qt::TextAlignmentRole);
  details_->header()->resizeSection(columns_ - 1, kColumnWidth);
}

void ListViewWidget::clearColumns() {
  // The items keep their texts; their sub-items go with the columns.
  if (model_.columnCount() > 1) model_.removeColumns(1, model_.columnCount() - 1);
  // Column 0 stays in the model to keep item texts, but with columns_ at 0 it no longer counts as
  // a script column and its header is blanked.
  columns_ = 0;
  model_.setHeaderData(0, Qt::Horizontal, QString());
}

Text ListViewWidget::columnText(int column) const {
  // Outside 1..columns_ the text is empty.
  if (column < 1 || column > columns_) return {};
  return scriptText(model_.headerData(column - 1, Qt::Horizontal).toString());
}

void ListViewWidget::setColumnText(int column, const Text& text) {
  model_.setHeaderData(column - 1, Qt::Horizontal, qtText(text));
}

int ListViewWidget::columnWidth(int column) const {
  return details_->header()->sectionSize(column - 1);
}

void ListViewWidget::setColumnWidth(int column, int width) {
  // Negative widths become 0.
  details_->header()->resizeSection(column - 1, std::max(width, 0));
}

int ListViewWidget::columnAlignment(int column) const {
  const int a = model_.headerData(column - 1, Qt::Horizontal, Qt::TextAlignmentRole).toInt();
  // Right is tested before centre; with no stored alignment toInt gives 0, which reads as left.
  return a & Qt::AlignRight ? 1 : a & Qt::AlignHCenter ? 2 : 0;
}

void ListViewWidget::setColumnAlignment(int column, int alignment) {
  // Any value other than 1 or 2 means left; AlignVCenter is always added.
  const Qt::Alignment a = (alignment == 1   ? Qt::AlignRight
                           : alignment == 2 ? Qt::AlignHCenter
                                            : Qt::AlignLeft) |
                          Qt::AlignVCenter;
  model_.setHeaderData(column - 1, Qt::Horizontal, int(a), Qt::TextAlignmentRole);
  // Existing cells are re-aligned here; rows added later copy the header alignment in addItem.
  for (int n = 1; n <= itemCount(); ++n)
    if (QStandardItem* it = cell(n, column - 1)) it->setTextAlignment(a);
}

int ListViewWidget::selectedItem() const {
  // The current row wins when it is selected; else the first selected row by position; 0 when
  // nothing is selected.
  const QModelIndex current = icons_->selectionModel()->currentIndex();
  if (current.isValid() && icons_->selectionModel()->isRowSelected(current.row()))
    return current.row() + 1;
  const std::vector<int> all = selectedItems();
  return all.empty() ? 0 : all.front();
}

void ListViewWidget::selectItem(int n) {
  QItemSelectionModel* s = icons_->selectionModel();
  // An out-of-range number, 0 included, clears the selection.
  if (n < 1 || n > itemCount()) {
    s->clearSelection();
    return;
  }
  const QModelIndex index = model_.index(n - 1, 0);
  // Selects the whole row and makes it current, then scrolls only the view on screen.
  s->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  shown()->scrollTo(index);
}

std::vector<int> ListViewWidget::selectedItems() const {
  std::vector<int> out;
  for (int r = 0; r < model_.rowCount(); ++r)
    if (icons_->selectionModel()->isSelected(model_.index(r, 0))) out.push_back(r + 1);
  return out;
}

void ListViewWidget::setMultiSelect(bool on) {
  multiSelect_ = on;
  // Both views change together, since they share one selection model.
  const auto mode = on ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection;
  icons_->setSelectionMode(mode);
  details_->setSelectionMode(mode);
}

void ListViewWidget::setCheckBoxes(bool on) {
  checkBoxes_ = on;
  for (int n = 1; n <= itemCount(); ++n) {
    QStandardItem* it = item(n);
    it->setCheckable(on);
    if (on) {
      // The present state is recorded as seen before it is set again, so switching boxes on raises
      // no check event.
      it->setData(it->checkState(), Qt::UserRole + 9);
      it->setCheckState(it->checkState());
    } else {
      // Removing the check state role takes the box away from the item.
      it->setData(QVariant(), Qt::CheckStateRole);
    }
  }
}

bool ListViewWidget::checked(int n) const {
  // A missing item reads as unchecked.
  return item(n) && item(n)->checkState() == Qt::Checked;
}

void ListViewWidget::setChecked(int n, bool on) {
  QStandardItem* it = item(n);
  if (!it) return;
  // A script's check is not the user's: no event.
  it->setData(on ? Qt::Checked : Qt::Unchecked, Qt::UserRole + 9);
  it->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

void ListViewWidget::setLabelEditing(bool on) {
  labelEditing_ = on;
  const auto triggers = on ? QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed
                           : QAbstractItemView::NoEditTriggers;
  icons_->setEditTriggers(triggers);
  details_->setEditTriggers(triggers);
}

void ListViewWidget::sortBy(int column) {
  // Sorting the same column again flips the direction; a different column starts ascending, e.g.
  // 2, 2, 1 gives ascending, descending, ascending.
  if (column == sortColumn_)
    descending_ = !descending_;
  else
    descending_ = false;
  sortColumn_ = column;
  model_.setSortRole(Qt::DisplayRole);
  // The number is used as a 0-based model column, and negatives sort column 0; the raw value is
  // kept, so -1 then 0 counts as a change of column.
  model_.sort(std::max(column, 0), descending_ ? Qt::DescendingOrder : Qt::AscendingOrder);
  details_->header()->setSortIndicatorShown(true);
  details_->header()->setSortIndicator(std::max(column, 0),
                                       descending_ ? Qt::DescendingOrder : Qt::AscendingOrder);
}

int ListViewWidget::imageOf(int n, int list) const {
  QStandardItem* it = item(n);
  // A missing item reads as image 0.
  return it ? it->data(list == kLargeList ? kLargeImageRole : kSmallImageRole).toInt() : 0;
}

void ListViewWidget::setImage(int n, int list, int number) {
  if (QStandardItem* it = item(n)) {
    it->setData(number, list == kLargeList ? kLargeImageRole : kSmallImageRole);
    // The icon is rebuilt at once so the change shows in the present view.
    updateIcon(n);
  }
}

ImageList& ListViewWidget::imageList(int list) {
  // Both lists come together, each starting with the window's icon.
  images_.create(kLargeList, kLargeSide, this);
  images_.create(kSmallList, kSmallSide, this);
  return *images_.get(list);
}

void ListViewWidget::updateIcon(int n) {
  QStandardItem* it = item(n);
  if (!it) return;
  const ImageList* large = images_.get(kLargeList);
  const ImageList* small = images_.get(kSmallList);
  const int l = it->data(kLargeImageRole).toInt(), s = it->data(kSmallImageRole).toInt();
  QIcon icon;
  // View 0 uses the large list, every other view the small one; a number of 0 or less, or a list
  // not yet created, leaves the item without an icon.
  if (view_ == 0 && large && l > 0)
    icon = large->icon(l);
  else if (view_ != 0 && small && s > 0)
    icon = small->icon(s);
  it->setIcon(icon);
}

void ListViewWidget::setFullRowSelect(bool on) {
  details_->setSelectionBehavior(on ? QAbstractItemView::SelectRows
                                    : QAbstractItemView::SelectItems);
}

void ListViewWidget::setGridLines(bool on) {
  gridLines_ = on;
  // Grid lines are drawn by the delegate, so the viewport must repaint to show the change.
  details_->viewport()->update();
}

void ListViewWidget::setHoverSelect(bool on) {
  hoverSelect_ = on;
}

void ListViewWidget::setHotTracking(bool on) {
  hotTracking_ = on;
  // Only the view on screen repaints; the other reads the flag when it next paints.
  shown()->viewport()->update();
}

bool ListViewWidget::headersShown() const {
  return !details_->isHeaderHidden();
}

void ListViewWidget::setHeadersShown(bool on) {
  details_->setHeaderHidden(!on);
}

bool ListViewWidget::columnsMovable() const {
  return details_->header()->sectionsMovable();
}

void ListViewWidget::setColumnsMovable(bool on) {
  details_->header()->setSectionsMovable(on);
}

// ---- filling from scripts ----

void FillListView(ListViewWidget& list, TextView text, int image, bool plain) {
  TextList rows;
  // Plain text without a line break is one array text whose elements each become a row, each
  // escaped before the per-row split below; otherwise each line is a row whose cells fill the
  // columns.
  if (plain && !hasLineBreak(text)) {
    for (const Text& cell : SplitArrayText(text)) rows.push_back(Escape(cell));
  } else {
    rows = linesOf(text);
  }
  // Every row gets the same image number.
  for (const Text& row : rows) list.addItem(SplitArrayText(row), image);
  // Repaints with the new rows.
  list.shown()->viewport()->update();
}

namespace {

ListViewWidget* listView(ObjectEntry& o) {
  // Null when the widget is not a list view; flagRow and partProperty test for this before use.
  return dynamic_cast<ListViewWidget*>(o.widget.data());
}

// The position of a name is the view number setView takes.
constexpr const char16_t* kViewNames[] = {u"大きいアイコン", u"小さいアイコン", u"一覧", u"詳細"};
constexpr const char16_t* kAlignmentNames[] = {u"左", u"右", u"中央"};

// A flag of the whole list: how it is read and set.
template <bool (ListViewWidget::*Get)() const, void (ListViewWidget::*Set)(bool)>
prop::PropertyRow flagRow(std::initializer_list<const char16_t*> names) {
  return {names,
          [](ObjectEntry& o, ObjectEntry*, Text& out) {
            ListViewWidget* l = listView(o);
            // The comma expression stores the text and yields true; a widget that is not a list
            // view yields false.
            return l && (out = prop::flag((l->*Get)()), true);
          },
          [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
            ListViewWidget* l = listView(o);
            return l && ((l->*Set)(prop::truth(r)), true);
          }};
}

// An item or column address: "n番目" is a position, anything else is evaluated and used as
// a position when it is a number, else as a key. 0 when there is no such item or column.
int addressed(Orv& engine, TextView address, int count, const std::function<int(TextView)>& byKey) {
  // The two-character suffix is stripped before evaluation; a value that fails toInt16 gives 0,
  // and any result outside 1..count, from a key lookup too, gives 0, e.g. the third item in a list
  // of 2.
  const Text a = trim(address);
  int n = 0;
  if (endsWith(a, u"番目")) {
    n = toInt16(ToNumber(Evaluate(engine, a.substr(0, a.size() - 2)))).value_or(0);
  } else {
    const Text value = Evaluate(engine, a);
    n = IsNumber(value) ? toInt16(ToNumber(value)).value_or(0) : byKey(value);
  }
  return n >= 1 && n <= count ? n : 0;
}

// 太字 and 隠し表示 read back as these words, while チェック reads back through prop::flag.
Text truthWord(bool on) {
  return on ? u"True" : u"False";
}

// Reads (`out` given) or sets a property of one item.
PropStatus itemProperty(Orv& engine, ListViewWidget& l, int n, TextView sub, const PropRecord& r,
                        Text* out) {
  // Callers pass an n already checked against the item count, so it is not null.
  QStandardItem* it = l.item(n);
  const Text name = trim(sub);
  // Applies to every column of the row, at least one; cell() creates missing sub-items so each
  // column gets the style.
  auto eachCell = [&](auto&& apply) {
    for (int c = 0; c < std::max(l.columnCount(), 1); ++c)
      if (QStandardItem* cell = l.cell(n, c)) apply(cell);
  };
  if (name == u"内容") {
    if (out) return *out = scriptText(it->text()), PropStatus::Done;
    // Only column 0's text changes.
    it->setText(qtText(r.Value));
  } else if (name == u"チェック") {
    if (out) return *out = prop::flag(l.checked(n)), PropStatus::Done;
    // Any non-zero number checks the item, through setChecked, so no user check event is raised.
    l.setChecked(n, ToNumber(r.Value) != 0);
  } else if (name == u"番号") {
    if (out) return *out = intText(n), PropStatus::Done;
    // Read-only; the caller reports NotSupported as an unknown property.
    return PropStatus::NotSupported;
  } else if (name == u"大きいアイコン" || name == u"小さいアイコン") {
    const int list = name == u"大きいアイコン" ? kLargeList : kSmallList;
    if (out) return *out = intText(l.imageOf(n, list)), PropStatus::Done;
    // r.Value is added to the chosen image list and the item takes the number the list returns.
    l.setImage(n, list, l.imageList(list).add(r.Value));
  } else if (name == u"太字") {
    // Reads column 0's font; the setter applies r.Number to every cell.
    if (out) return *out = truthWord(it->font().bold()), PropStatus::Done;
    eachCell([&](QStandardItem* cell) {
      QFont f = cell->font();
      f.setBold(r.Number != 0);
      cell->setFont(f);
    });
  } else if (name == u"色") {
    if (out) {
      const QColor c = it->foreground().color();
      // With no foreground brush set, the palette's text colour is reported, so an unstyled item
      // still reads a real colour.
      return *out = intText(prop::colourValue(
                 it->foreground().style() == Qt::NoBrush ? l.palette().color(QPalette::Text) : c)),
             PropStatus::Done;
    }
    const QColor c = QtColour(ColourFromText(r.Value));
    eachCell([&](QStandardItem* cell) { cell->setForeground(c); });
  } else if (name == u"隠し表示") {
    if (out)
      return *out = truthWord(it->data(ListViewWidget::kGhostedRole).toBool()), PropStatus::Done;
    // Stored on column 0 only; the delegate reads it from there for every cell of the row.
    it->setData(r.Number != 0, ListViewWidget::kGhostedRole);
  } else if (name == u"ヒント") {
    if (out) return *out = scriptText(it->toolTip()), PropStatus::Done;
    eachCell([&](QStandardItem* cell) { cell->setToolTip(qtText(r.Value)); });
  } else if (name == u"情報") {
    if (out)
      return *out = scriptText(it->data(ListViewWidget::kTagRole).toString()), PropStatus::Done;
    it->setData(qtText(r.Value), ListViewWidget::kTagRole);
  } else if (name == u"全内容") {
    if (out) return *out = JoinArrayText(l.itemCells(n)), PropStatus::Done;
    l.setItemCells(n, SplitArrayText(r.Value));
  } else {
    return PropStatus::NotSupported;
  }
  // Every setter that reaches here repaints the view on screen.
  l.shown()->viewport()->update();
  return PropStatus::Done;
}

PropStatus columnProperty(ListViewWidget& l, int c, TextView sub, const PropRecord& r, Text* out) {
  const Text name = trim(sub);
  if (name == u"順番" || name == u"表示項目") {
    QHeaderView* header = l.details()->header();
    // Reads the 1-based on-screen position of the column, which can differ from c once sections
    // are moved.
    if (out) return *out = intText(header->visualIndex(c - 1) + 1), PropStatus::Done;
    if (name == u"表示項目") return PropStatus::NotSupported;
    // The target is clamped, so with 3 columns a value of 5 moves the column to last.
    const int to = std::clamp(prop::whole(r.Number), 1, l.columnCount());
    header->moveSection(header->visualIndex(c - 1), to - 1);
  } else if (name == u"内容") {
    if (out) return *out = l.columnText(c), PropStatus::Done;
    l.setColumnText(c, r.Value);
  } else if (name == u"幅") {
    if (out) return *out = intText(l.columnWidth(c)), PropStatus::Done;
    l.setColumnWidth(c, prop::whole(r.Number));
  } else if (name == u"表示位置") {
    if (out)
      return *out = prop::nameOfNumber(l.columnAlignment(c), kAlignmentNames), PropStatus::Done;
    l.setColumnAlignment(c, prop::namedNumber(r, kAlignmentNames));
  } else {
    return PropStatus::NotSupported;
  }
  return PropStatus::Done;
}

// A name with "の": the part before it addresses an item or a column.
PropStatus partProperty(Orv& engine, ObjectEntry& o, const PropRecord& r, Text* out) {
  ListViewWidget* l = listView(o);
  // Splits at the first の, so the address is what comes before it and the rest names the property,
  // e.g. an address of 2番目 followed by 内容.
  const size_t of = r.Name.find(u"の");
  if (!l || of == Text::npos) return PropStatus::NotSupported;
  const Text address = r.Name.substr(0, of);
  Text sub = r.Name.substr(of + 1);
  PropStatus status;
  Text missing = sub;
  if (startsWith(sub, u"見出しの") || startsWith(sub, u"カラムの")) {
    // Both prefixes are four UTF-16 units long, so substr(4) leaves just the column property name.
    sub = sub.substr(4);
    missing = sub;
    const int c = addressed(engine, address, l->columnCount(),
                            [l](TextView key) { return l->findColumn(key); });
    // A bad address is reported here and Done returned, so the caller does not report a second
    // error.
    if (!c) {
      ReportError(engine, ErrorCode::NoSuchItem, MsgIcon::Error, address);
      return PropStatus::Done;
    }
    status = columnProperty(*l, c, sub, r, out);
  } else {
    // This address uses the selected item; with no selection it gives 0 and is reported as no such
    // item.
    const int n = trim(address) == u"選択"
                      ? l->selectedItem()
                      : addressed(engine, address, l->itemCount(),
                                  [l](TextView key) { return l->findItem(key); });
    if (!n) {
      ReportError(engine, ErrorCode::NoSuchItem, MsgIcon::Error, address);
      return PropStatus::Done;
    }
    status = itemProperty(engine, *l, n, sub, r, out);
  }
  // An unknown sub-property is reported by its name and turned into Done.
  if (status == PropStatus::NotSupported) {
    ReportError(engine, ErrorCode::UnknownProperty, MsgIcon::Error, missing);
    return PropStatus::Done;
  }
  return status;
}

}  // namespace

PropStatus GetListViewPart(Orv& engine, ObjectEntry& o, const PropRecord& r, Text& out) {
  // Passing a target means read; passing null means set.
  return partProperty(engine, o, r, &out);
}

PropStatus SetListViewPart(Orv& engine, ObjectEntry& o, const PropRecord& r) {
  return partProperty(engine, o, r, nullptr);
}

bool AddToListView(Orv& engine, ObjectEntry& o, const AddRequest& request) {
  ListViewWidget* l = listView(o);
  if (!l) return false;
  const Text kind = trim(request.kind);
  if (request.wholeList) {
    // The whole-list picture goes into both lists and every item uses the number the large list
    // returns; no picture gives image 0.
    const int image = request.picture.empty() ? 0 : l->imageList(kLargeList).add(request.picture);
    if (image) l->imageList(kSmallList).add(request.picture);
    FillListView(*l, request.text, image, true);
    return true;
  }
  if (kind == u"カラム" || kind == u"見出し") {
    l->addColumn(request.text);
  } else if (kind == u"大きい絵" || kind == u"小さい絵") {
    // Adds a picture to one list only, without creating an item.
    l->imageList(kind == u"大きい絵" ? kLargeList : kSmallList).add(request.text);
  } else {
    int image = 0;
    if (!request.picture.empty()) {
      image = l->imageList(kLargeList).add(request.picture);
      l->imageList(kSmallList).add(request.picture);
    }
    // Otherwise the text is one item whose array cells fill the columns.
    l->addItem(SplitArrayText(request.text), image);
  }
  (void)engine;
  return true;
}

void ClearListView(ObjectEntry& o) {
  ListViewWidget* l = listView(o);
  if (!l) return;
  l->clearItems();
  // The image lists start again from the window's icon.
  if (!l->imageLists().empty()) {
    l->imageLists().clear();
    l->imageList(kLargeList);
  }
}

ElementWidget MakeListView(ObjectEntry&, QWidget* parent) {
  // A new list view starts at 201 by 121.
  return {new ListViewWidget(parent), {201, 121}};
}

namespace prop {

const PropertyTable& listViewTable() {
  using L = ListViewWidget;
  static const PropertyTable table{
      {{u"見た目", u"スタイル"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         return out = nameOfNumber(listView(o)->view(), kViewNames), true;
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         return listView(o)->setView(namedNumber(r, kViewNames)), true;
       }},
      {{u"整列"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         // Icons wrap along the top; a list and details are not arranged.
         const int v = listView(o)->view();
         // Read-only: views 0 and 1 report the first word, lists and details the second.
         return out = v <= 1 ? u"上" : u"なし", true;
       },
       nullptr},
      flagRow<&L::fullRowSelect, &L::setFullRowSelect>({u"行全体選択"}),
      flagRow<&L::gridLines, &L::setGridLines>({u"補助線"}),
      flagRow<&L::hoverSelect, &L::setHoverSelect>({u"自動選択"}),
      flagRow<&L::hotTracking, &L::setHotTracking>({u"強調表示"}),
      flagRow<&L::headersShown, &L::setHeadersShown>({u"カラム表示"}),
      flagRow<&L::columnsMovable, &L::setColumnsMovable>({u"カラム調整"}),
      flagRow<&L::checkBoxes, &L::setCheckBoxes>({u"チェックボックス"}),
      flagRow<&L::multiSelect, &L::setMultiSelect>({u"複数選択"}),
      // Scroll bars on Linux are drawn by the style: there is no flat kind to ask for.
      {{u"フラットスクロールバー"},
       [](ObjectEntry&, ObjectEntry*, Text& out) { return out = u"0", true; },
       [](Orv& engine, ObjectEntry&, ObjectEntry*, const PropRecord& r) {
         // The setter only reports that this property is not supported on Linux.
         return reportNotOnLinux(engine, r.Name);
       }},
      {{u"ラベル編集"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         return out = flag(listView(o)->labelEditing()), true;
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         // Only a whole value of exactly 1 turns editing on.
         return listView(o)->setLabelEditing(whole(r.Number) == 1), true;
       }},
      {{u"ラベル編集中止"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         // The delegate clears this flag before each label-edit event; a handler sets it to refuse
         // the edit or its new text.
         return out = flag(listView(o)->labelEditCancel), true;
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         return listView(o)->labelEditCancel = truth(r), true;
       }},
      {{u"ラベル編集後"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         // Holds the text from the last finished edit, stored before the after-edit event runs.
         return out = listView(o)->labelEditText, true;
       },
       nullptr},
      {{u"個数", u"数"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         return out = intText(listView(o)->itemCount()), true;
       },
       nullptr},
      {{u"内容"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         ListViewWidget* l = listView(o);
         const int n = l->selectedItem();
         // With no selection the text is "0".
         return out = n ? scriptText(l->item(n)->text()) : u"0", true;
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         ListViewWidget* l = listView(o);
         // With no selection item(0) is null and nothing changes.
         if (QStandardItem* it = l->item(l->selectedItem())) it->setText(qtText(r.Value));
         return true;
       }},
      {{u"番号"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         return out = intText(listView(o)->selectedItem()), true;
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         // An out-of-range number clears the selection.
         return listView(o)->selectItem(whole(r.Number)), true;
       }},
      {{u"チェック"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         ListViewWidget* l = listView(o);
         // With no selection checked(0) reads false and setChecked(0) does nothing.
         return out = flag(l->checked(l->selectedItem())), true;
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         ListViewWidget* l = listView(o);
         return l->setChecked(l->selectedItem(), truth(r)), true;
       }},
      {{u"一覧"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         ListViewWidget* l = listView(o);
         TextList lines;
         // Each item becomes one line of its joined cells, and lines are joined with CRLF.
         for (int n = 1; n <= l->itemCount(); ++n) lines.push_back(JoinArrayText(l->itemCells(n)));
         return out = join(lines, kCrLf), true;
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         ListViewWidget* l = listView(o);
         l->clearItems();
         // The plain form, so a single line without breaks still fills several rows.
         FillListView(*l, r.Value, 0, true);
         return true;
       }},
      {{u"詳細一覧"},
       nullptr,
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         ListViewWidget* l = listView(o);
         l->clearItems();
         // Always split by lines, so each line is one row with its cells across the columns.
         FillListView(*l, r.Value, 0, false);
         return true;
       }},
      {{u"カラム一覧"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         ListViewWidget* l = listView(o);
         TextList texts;
         for (int c = 1; c <= l->columnCount(); ++c) texts.push_back(l->columnText(c));
         return out = JoinArrayText(texts), true;
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         ListViewWidget* l = listView(o);
         // All columns are replaced; items keep their first text but lose their sub-items.
         l->clearColumns();
         for (const Text& cell : SplitArrayText(r.Value)) l->addColumn(cell);
         return true;
       }},
      {{u"カラム幅一覧"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         ListViewWidget* l = listView(o);
         TextList widths;
         for (int c = 1; c <= l->columnCount(); ++c) widths.push_back(intText(l->columnWidth(c)));
         return out = join(widths, u","), true;
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         ListViewWidget* l = listView(o);
         const TextList cells = SplitArrayText(r.Value);
         // Extra widths are ignored, and a value that fails toInt16 gives width 0.
         for (size_t i = 0; i < cells.size() && static_cast<int>(i) < l->columnCount(); ++i)
           l->setColumnWidth(static_cast<int>(i) + 1, toInt16(ToNumber(cells[i])).value_or(0));
         return true;
       }},
      {{u"透明色"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         const ImageList* small = listView(o)->imageLists().get(kSmallList);
         // Without a small list a fixed default colour is reported.
         return out = intText(small ? colourValue(small->mask) : Rgb(128, 128, 0)), true;
       },
       [](Orv& engine, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         ListViewWidget* l = listView(o);
         // With no image lists there is nowhere to keep the mask, so only a message is shown.
         if (l->imageLists().empty()) {
           ReportMessage(engine, ErrorText::AddPicturesFirst, MsgIcon::Information);
           return true;
         }
         const QColor mask = QtColour(ColourFromText(r.Value));
         // The same mask colour goes to both lists.
         l->imageList(kLargeList).mask = mask;
         l->imageList(kSmallList).mask = mask;
         return true;
       }},
      {{u"並び替え対象"},
       nullptr,
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         // The whole number is taken as a 0-based model column.
         return listView(o)->sortBy(whole(r.Number)), true;
       }},
      {{u"選択一覧"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         ListViewWidget* l = listView(o);
         TextList texts;
         // Texts of the selected items in ascending item order.
         for (int n : l->selectedItems()) texts.push_back(scriptText(l->item(n)->text()));
         return out = JoinArrayText(texts), true;
       },
       nullptr},
      {{u"全内容"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         ListViewWidget* l = listView(o);
         const int n = l->selectedItem();
         // Empty when nothing is selected.
         return out = n ? JoinArrayText(l->itemCells(n)) : Text(), true;
       },
       nullptr},
  };
  return table;
}

}  // namespace prop

}  // namespace orv
