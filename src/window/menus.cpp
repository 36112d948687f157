// Menus of script windows, on QMenuBar and QMenu.
#include "window/menus.h"

#include <QAction>
#include <QCursor>
#include <QEvent>
#include <QMenu>
#include <QMenuBar>

#include "core/engine.h"
#include "core/errors.h"
#include "core/evaluate.h"
#include "objects/object_table.h"
#include "objects/qt_text.h"
#include "util/brackets.h"
#include "util/japanese.h"
#include "util/numbers.h"
#include "window/qt_object_layer.h"

namespace orv {

namespace {

// The caption up to its first tab: a tab separates the shortcut text shown at the right.
Text shownCaption(const Text& caption) {
  // With no tab, find gives npos and the whole caption is kept: 保存\tCtrl+S gives 保存, and 保存 stays
  // 保存.
  return caption.substr(0, caption.find(u'\t'));
}

bool truth(const PropRecord& r) {
  return ToNumber(r.Value) != 0;
}

// Keeps a menu bar as wide as its window.
class BarKeeper : public QObject {
 public:
  explicit BarKeeper(QMenuBar* bar) : QObject(bar), bar_(bar) {}

 protected:
  // The filter is installed on the form. Each resize of the form sets the bar to the form's width
  // at the bar's own height. Returning false lets the form handle the resize as usual. The keeper
  // is a child of the bar, so it is deleted along with the bar.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Resize && bar_)
      bar_->resize(static_cast<QWidget*>(watched)->width(), bar_->height());
    return false;
  }

 private:
  QMenuBar* bar_;
};

}  // namespace

WindowMenus::~WindowMenus() {
  clear();
}

// It only looks the window up. Unlike windows_[window], it never adds an entry, so a window
// without menus gives nullptr.
WindowMenus::Menus* WindowMenus::menusOf(ObjectId window) {
  auto it = windows_.find(window);
  return it == windows_.end() ? nullptr : &it->second;
}

// The window's entry is added even when no bar can be made. The bar is a child of the window's
// widget and is kept inside the window, not in a native menu bar; menuBars_ counts each bar that
// is made.
QMenuBar* WindowMenus::ensureBar(ObjectId window) {
  Menus& m = windows_[window];
  if (m.bar) return m.bar;
  ObjectEntry* w = layer_.entry(window);
  if (!w || !w->widget) return nullptr;
  auto* bar = new QMenuBar(w->widget);
  bar->setNativeMenuBar(false);
  bar->setFont(w->widget->font());
  m.bar = bar;
  ++menuBars_;
  return bar;
}

// Once the bar holds its first menu: it takes the top of the window, and the client area
// (what was placed there, what docks to the top edge, positions the script reads and
// writes) starts below it.
void WindowMenus::placeBar(ObjectId window) {
  Menus& m = windows_[window];
  ObjectEntry* w = layer_.entry(window);
  if (!m.bar || m.placed || !w || !w->widget) return;
  m.placed = true;
  QWidget* form = w->widget;
  // The bar is at least one line of its font plus 6: a font 16 high with a size hint of 20 gives
  // 22.
  const int height = std::max(m.bar->sizeHint().height(), m.bar->fontMetrics().height() + 6);
  // Children that were already placed move down by the bar's height; top-level windows and the bar
  // itself stay where they are.
  for (QObject* child : form->children())
    if (auto* widget = qobject_cast<QWidget*>(child);
        widget && widget != m.bar && !widget->isWindow())
      widget->move(widget->x(), widget->y() + height);
  form->setProperty("orvanta_client_top", height);
  const QMargins margins = form->contentsMargins();
  form->setContentsMargins(margins.left(), margins.top() + height, margins.right(),
                           margins.bottom());
  m.bar->setGeometry(0, 0, form->width(), height);
  m.bar->show();
  m.bar->raise();
  form->installEventFilter(new BarKeeper(m.bar));
}

// The caption is evaluated as an expression. A top menu starts a new build for this window: the
// open levels become this menu alone, so later entries go under it, and its path is just its
// caption.
void WindowMenus::addTopMenu(ObjectId window, TextView captionText) {
  const Text caption = Evaluate(layer_.engine(), trim(captionText));
  QMenuBar* bar = ensureBar(window);
  if (!bar) return;
  Menus& m = windows_[window];
  auto* menu = new QMenu(qtText(caption), bar);
  bar->addMenu(menu);
  placeBar(window);
  Record r;
  r.text = shownCaption(caption);
  r.treePath = r.text;
  r.menu = menu;
  r.action = menu->menuAction();
  m.records.push_back(r);
  building_ = window;
  openMenus_ = {menu};
  openCaptions_ = {r.text};
}

void WindowMenus::addSubEntry(ObjectId window, TextView textIn) {
  const Text text = trim(textIn);
  Menus* m = menusOf(window);
  // An entry before any menu of this window, or after every level was closed, has no
  // menu to go in: it is reported as a missing item, never placed at random.
  if (!m || building_ != window || openMenus_.empty() || !openMenus_.back()) {
    ReportError(layer_.engine(), ErrorCode::NoSuchItem, MsgIcon::Information, text);
    return;
  }
  // Every > or ＞ in the text counts, not only the leading ones: >> with a top menu and two
  // submenus open closes both submenus.
  if (!text.empty() && (text[0] == u'>' || text[0] == u'＞')) {
    size_t levels = 0;
    for (char16_t c : text)
      if (c == u'>' || c == u'＞') ++levels;
    // The top-level menu stays open: closing more levels than were opened stops there.
    while (levels-- > 0 && openMenus_.size() > 1) {
      openMenus_.pop_back();
      openCaptions_.pop_back();
    }
    return;
  }
  // The path names each open menu followed by の: the item 保存 under ファイル and then 最近 gets the path
  // ファイルの最近の保存.
  auto join = [&](const Text& last) {
    Text path;
    for (const Text& c : openCaptions_) path += c + u"の";
    return path + last;
  };
  // A line starting with < opens a submenu of the innermost open menu. The submenu becomes the
  // innermost one, so the entries after it go into it until a > closes it.
  if (!text.empty() && (text[0] == u'<' || text[0] == u'＜')) {
    const Text caption = Evaluate(layer_.engine(), trim(TextView(text).substr(1)));
    auto* menu = new QMenu(qtText(caption), openMenus_.back());
    openMenus_.back()->addMenu(menu);
    Record r;
    r.text = shownCaption(caption);
    r.treePath = join(r.text);
    r.menu = menu;
    r.action = menu->menuAction();
    m->records.push_back(r);
    openMenus_.push_back(menu);
    openCaptions_.push_back(r.text);
    return;
  }
  const Text caption = Evaluate(layer_.engine(), text);
  Record r;
  r.text = shownCaption(caption);
  r.treePath = join(r.text);
  // A caption of - becomes a separator, which still gets a record and a connection.
  QAction* action = caption == u"-" ? openMenus_.back()->addSeparator()
                                    : openMenus_.back()->addAction(qtText(caption));
  r.action = action;
  // The lambda captures the record's position, not a pointer. Records are only appended, so the
  // index stays valid while the window's menus exist.
  const size_t index = m->records.size();
  QObject::connect(action, &QAction::triggered, [this, window, index] { clicked(window, index); });
  m->records.push_back(r);
}

// Both sides go through foldKey, and the first record whose path matches wins, so of two items
// with the same path the earlier one is found.
WindowMenus::Record* WindowMenus::find(ObjectId window, TextView path) {
  Menus* m = menusOf(window);
  if (!m) return nullptr;
  const Text key = foldKey(trim(path));
  for (Record& r : m->records)
    if (foldKey(r.treePath) == key) return &r;
  return nullptr;
}

void WindowMenus::clicked(ObjectId window, size_t index) {
  Menus* m = menusOf(window);
  ObjectEntry* w = layer_.entry(window);
  if (!m || !w || index >= m->records.size()) return;
  const Text path = m->records[index].treePath;
  const Text tag = w->windowData->tag;
  // Without a window tag, the procedure is named by the path alone, for example ファイルの開くをクリック.
  if (tag.empty()) {
    layer_.tryProcedure(path + u"をクリック", window);
    return;
  }
  const Text full = tag + u"の" + path + u"をクリック";
  if (layer_.tryProcedure(full, window)) return;
  // With a single menu bar in the run, the name without the window still runs, and the
  // script is told to name the window.
  if (menuBars_ == 1 && layer_.tryProcedure(path + u"をクリック", window))
    ReportMessage(layer_.engine(), ErrorText::MenuProcedureNeedsWindow, MsgIcon::Warning, full);
}

// The name has the form <path>の<property> and is split at its last の. チェック, 有効 and 表示 read and
// write the record's flags, and 名前 reads and writes the caption; any other property is
// NotSupported. A non-null result means a read, where a flag comes back as 1 or 0.
PropStatus WindowMenus::property(ObjectId window, const PropRecord& record, Text* result) {
  Orv& engine = layer_.engine();
  if (record.Name == u"ポップアップメニュー") {
    popup(window, record);
    return PropStatus::Done;
  }
  const size_t last = record.Name.rfind(u"の");
  if (last == Text::npos || last == 0) {
    // The item is missing from the name.
    ReportMessage(engine, ErrorText::MenuItemMissing, MsgIcon::Information);
    return PropStatus::Done;
  }
  const Text path = trim(TextView(record.Name).substr(0, last));
  const Text name = foldKey(trim(TextView(record.Name).substr(last + 1)));
  Record* r = find(window, path);
  if (!r) {
    ReportError(engine, ErrorCode::NoSuchItem, MsgIcon::Information, path);
    return PropStatus::Done;
  }
  bool* state = nullptr;
  if (name == foldKey(u"チェック"))
    state = &r->check;
  else if (name == foldKey(u"有効"))
    state = &r->enable;
  else if (name == foldKey(u"表示"))
    state = &r->visible;
  else if (name != foldKey(u"名前"))
    return PropStatus::NotSupported;
  if (result) {
    *result = state ? Text(*state ? u"1" : u"0") : r->text;
    return PropStatus::Done;
  }
  if (!state) {
    // The shown caption changes; the item keeps its path.
    if (r->action) r->action->setText(qtText(record.Value));
    return PropStatus::Done;
  }
  *state = truth(record);
  if (!r->action) return PropStatus::Done;
  if (state == &r->check) {
    // The action is made checkable first, since an action that is not checkable ignores
    // setChecked.
    r->action->setCheckable(true);
    r->action->setChecked(r->check);
  } else if (state == &r->enable) {
    r->action->setEnabled(r->enable);
  } else {
    r->action->setVisible(r->visible);
  }
  return PropStatus::Done;
}

// The caption must match r.text exactly, without foldKey, and only records with a menu count. The
// menu pops up at the cursor unless Raw gives at least two arguments, which are taken as x and y.
// No match, or no menus at all, reports NoSuchItem.
void WindowMenus::popup(ObjectId window, const PropRecord& record) {
  Menus* m = menusOf(window);
  const Text caption = trim(record.Value);
  if (m)
    for (Record& r : m->records) {
      if (r.text != caption || !r.menu) continue;
      QPoint at = QCursor::pos();
      const TextList parts = SplitArguments(record.Raw);
      if (parts.size() >= 2)
        at = QPoint(static_cast<int>(ToNumber(parts[0])), static_cast<int>(ToNumber(parts[1])));
      r.menu->popup(at);
      return;
    }
  ReportError(layer_.engine(), ErrorCode::NoSuchItem, MsgIcon::Information, caption);
}

bool WindowMenus::choose(ObjectId window, TextView path) {
  Record* r = find(window, path);
  // Submenus, separators and items the script disabled or hid through their flags are refused.
  // Otherwise trigger emits triggered, which runs clicked as a real click does.
  if (!r || !r->action || r->menu || !r->enable || !r->visible || r->action->isSeparator())
    return false;
  r->action->trigger();
  return true;
}

int WindowMenus::barHeight(ObjectId window) const {
  auto it = windows_.find(window);
  if (it == windows_.end() || !it->second.bar) return 0;
  return it->second.bar->height();
}

void WindowMenus::removeWindow(ObjectId window) {
  auto it = windows_.find(window);
  if (it == windows_.end()) return;
  // Deleting the bar deletes the menus parented to it. If this window was being built, its open
  // levels are dropped, so a later entry for it is reported as a missing item.
  if (it->second.bar) delete it->second.bar.data();
  windows_.erase(it);
  if (building_ == window) {
    building_ = kNoObject;
    openMenus_.clear();
    openCaptions_.clear();
  }
}

void WindowMenus::clear() {
  while (!windows_.empty()) removeWindow(windows_.begin()->first);
  menuBars_ = 0;
}

}  // namespace orv
