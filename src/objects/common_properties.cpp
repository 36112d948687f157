// The properties every element shares: captions and contents, geometry, colours, fonts,
// visibility, pointers, pictures, docking and tab order.
#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPalette>
#include <QPlainTextEdit>
#include <QScreen>

#include "core/engine.h"
#include "core/errors.h"
#include "core/evaluate.h"
#include "objects/elements.h"
#include "objects/picture_box.h"
#include "objects/properties.h"
#include "objects/property_table.h"
#include "objects/qt_text.h"
#include "objects/shapes.h"
#include "ui/pictures.h"
#include "util/brackets.h"
#include "util/colour.h"
#include "util/japanese.h"
#include "util/numbers.h"
#include "util/serialize.h"

namespace orv::prop {
namespace {

// ---- captions and texts ----

}  // namespace

// Checks the window kind first, then button, label and group box in turn; for any other widget it
// returns false and leaves out untouched.
bool getCaption(ObjectEntry& o, ObjectEntry*, Text& out) {
  QWidget* w = o.widget;
  if (o.kind == Kind::Window)
    out = scriptText(w->windowTitle());
  else if (auto* b = qobject_cast<QAbstractButton*>(w))
    out = scriptText(b->text());
  else if (auto* l = qobject_cast<QLabel*>(w))
    out = scriptText(l->text());
  else if (auto* g = qobject_cast<QGroupBox*>(w))
    out = scriptText(g->title());
  else
    return false;
  return true;
}

bool setCaption(Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
  QWidget* w = o.widget;
  const QString text = qtText(r.Value);
  if (o.kind == Kind::Window)
    w->setWindowTitle(text);
  else if (auto* b = qobject_cast<QAbstractButton*>(w))
    b->setText(text);
  else if (auto* l = qobject_cast<QLabel*>(w)) {
    l->setText(text);
    // Only a label that has never been given explicit geometry resizes to fit its new caption;
    // setOuterRect sets the property that stops this.
    if (o.kind == Kind::Label && l->property("orvanta_fixed_size").toBool() == false)
      l->adjustSize();
  } else if (auto* g = qobject_cast<QGroupBox*>(w))
    g->setTitle(text);
  else
    return false;
  return true;
}

namespace {

// For elements other than text widgets and push buttons, the content is the caption.
bool getContent(ObjectEntry& o, ObjectEntry* window, Text& out) {
  QWidget* w = o.widget;
  if (auto* line = qobject_cast<QLineEdit*>(w))
    out = scriptText(line->text());
  else if (auto* text = qobject_cast<QPlainTextEdit*>(w))
    out = replaceAll(scriptText(text->toPlainText()), u"\n", kCrLf);
  else if (auto* list = qobject_cast<QListWidget*>(w))
    out = list->currentItem() ? scriptText(list->currentItem()->text()) : Text();
  else if (auto* combo = qobject_cast<QComboBox*>(w))
    out = scriptText(combo->currentText());
  else if (o.kind == Kind::Button)
    return false;  // a push button has no text of its own
  else
    return getCaption(o, window, out);
  return true;
}

bool setContent(Orv& engine, ObjectEntry& o, ObjectEntry* window, const PropRecord& r) {
  QWidget* w = o.widget;
  // Line and multi-line edits refuse text longer than this; a longer value reports ContentTooLarge
  // and returns true, so the text stays as it was.
  constexpr size_t kLongest = 65535;
  if ((qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w)) &&
      r.Value.size() > kLongest) {
    ReportMessage(engine, ErrorText::ContentTooLarge, MsgIcon::Error);
    return true;
  }
  if (auto* line = qobject_cast<QLineEdit*>(w))
    line->setText(qtText(r.Value));
  else if (auto* text = qobject_cast<QPlainTextEdit*>(w))
    text->setPlainText(qtText(replaceAll(r.Value, kCrLf, u"\n")));
  else if (auto* list = qobject_cast<QListWidget*>(w)) {
    // Only an exact match is selected; with no match, the current item stays.
    auto found = list->findItems(qtText(r.Value), Qt::MatchExactly);
    if (!found.isEmpty()) list->setCurrentItem(found.front());
  } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
    // An editable combo box takes any text, but a fixed one only moves to a matching entry and
    // otherwise keeps its choice.
    if (combo->isEditable())
      combo->setEditText(qtText(r.Value));
    else if (int i = combo->findText(qtText(r.Value)); i >= 0)
      combo->setCurrentIndex(i);
  } else if (o.kind == Kind::Button)
    return false;  // its caption is "名前"
  else
    return setCaption(engine, o, window, r);
  return true;
}

// ---- geometry: elements in pixels of their window, windows on the screen ----

}  // namespace

// Where a window's client area starts below its menu bar (0 without one).
int clientTop(const QWidget* w) {
  // Only a widget whose parent is a window is offset; a missing property converts to 0.
  const QWidget* parent = w->parentWidget();
  return parent && parent->isWindow() ? parent->property("orvanta_client_top").toInt() : 0;
}

// A window is measured by its frame, decorations included, while an element is measured from the
// top of its window's client area: at widget y 30 under a 20-pixel menu bar, it reports y 10.
QRect outerRect(ObjectEntry& o) {
  if (o.kind == Kind::Window) return o.widget->frameGeometry();
  return o.widget->geometry().translated(0, -clientTop(o.widget));
}

// This is the inverse of outerRect, so a value that is read and then written back leaves the
// widget where it was.
void setOuterRect(ObjectEntry& o, QRect r) {
  QWidget* w = o.widget;
  if (o.kind == Kind::Window) {
    const QRect frame = w->frameGeometry(), inner = w->geometry();
    // Frame extra: with a frame of 810×630 around 800×600, dw is 10 and dh is 30, so asking for
    // 400×300 gives a 390×270 inside; sizes smaller than the frame clamp to 0.
    const int dw = frame.width() - inner.width(), dh = frame.height() - inner.height();
    w->move(r.topLeft());
    w->resize(std::max(r.width() - dw, 0), std::max(r.height() - dh, 0));
  } else {
    // The client-area offset is added back. A label given explicit geometry is marked fixed, so
    // later caption and font changes no longer resize it.
    w->setGeometry(r.translated(0, clientTop(w)));
    if (o.kind == Kind::Label) w->setProperty("orvanta_fixed_size", true);
  }
}

namespace {

// The area an object is centred in: the screen for a window, else its window's client area.
QSize centringArea(ObjectEntry& o) {
  if (o.kind == Kind::Window) {
    // Uses the primary screen's available area, with 800×600 when there is no screen.
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry().size() : QSize(800, 600);
  }
  return o.widget->parentWidget() ? o.widget->parentWidget()->size() : QSize();
}

bool isCentre(const PropRecord& r) {
  // The word counts whether it is written literally (in the trimmed source text) or is what the
  // value evaluated to.
  return trim(r.Raw) == u"中央" || r.Value == u"中央";
}

bool getPosition(ObjectEntry& o, ObjectEntry*, Text& out) {
  const QRect r = outerRect(o);
  out = pair(r.x(), r.y());
  return true;
}
bool setPosition(Orv& engine, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
  QRect rect = outerRect(o);
  if (isCentre(r)) {
    const QSize area = centringArea(o);
    // Example: an area of 1920×1040 and a window of 800×600 place the window at (560, 220).
    rect.moveTo((area.width() - rect.width()) / 2, (area.height() - rect.height()) / 2);
  } else {
    auto v = listValue(engine, r, 2);
    // When listValue yields no two numbers, the position stays and the property still counts as
    // handled.
    if (!v) return true;
    rect.moveTo((*v)[0], (*v)[1]);
  }
  setOuterRect(o, rect);
  return true;
}
bool getSize(ObjectEntry& o, ObjectEntry*, Text& out) {
  const QRect r = outerRect(o);
  out = pair(r.width(), r.height());
  return true;
}
bool setSize(Orv& engine, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
  // A window also accepts the three state words, which change its window state rather than its
  // size.
  if (o.kind == Kind::Window) {
    const Text v = trim(r.Value);
    if (v == u"最大化") return o.widget->setWindowState(Qt::WindowMaximized), true;
    if (v == u"最小化") return o.widget->setWindowState(Qt::WindowMinimized), true;
    if (v == u"標準") return o.widget->setWindowState(Qt::WindowNoState), true;
  }
  auto v = listValue(engine, r, 2);
  // A refused or unreadable size leaves the rectangle unchanged.
  if (!v || !sizeAllowed(engine, o, (*v)[0], (*v)[1])) return true;
  QRect rect = outerRect(o);
  rect.setSize(QSize((*v)[0], (*v)[1]));
  setOuterRect(o, rect);
  return true;
}
}  // namespace

bool getBounds(ObjectEntry& o, ObjectEntry*, Text& out) {
  const QRect r = outerRect(o);
  // The value lists left, top, width and height, in that order.
  out = pair(r.x(), r.y()) + u"," + pair(r.width(), r.height());
  return true;
}

namespace {

bool setBounds(Orv& engine, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
  auto v = listValue(engine, r, 4);
  // Only the width and height are checked; the position is taken as given.
  if (!v || !sizeAllowed(engine, o, (*v)[2], (*v)[3])) return true;
  setOuterRect(o, QRect((*v)[0], (*v)[1], (*v)[2], (*v)[3]));
  return true;
}

// One side of the rectangle: 0 left, 1 top, 2 width, 3 height.
template <int Side>
bool getSide(ObjectEntry& o, ObjectEntry*, Text& out) {
  const QRect r = outerRect(o);
  const int v[] = {r.x(), r.y(), r.width(), r.height()};
  out = intText(v[Side]);
  return true;
}
template <int Side>
bool setSide(Orv& engine, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
  QRect rect = outerRect(o);
  // The number is read even when centring is requested; the centring branch ignores it.
  const int n = whole(r.Number);
  // The new width or height is checked together with the other side's current value.
  if (Side == 2 && !sizeAllowed(engine, o, n, rect.height())) return true;
  if (Side == 3 && !sizeAllowed(engine, o, rect.width(), n)) return true;
  // Only left and top accept centring, and each centres along its own axis only.
  if (Side < 2 && isCentre(r)) {
    const QSize area = centringArea(o);
    if (Side == 0) rect.moveLeft((area.width() - rect.width()) / 2);
    if (Side == 1) rect.moveTop((area.height() - rect.height()) / 2);
  } else if (Side == 0)
    rect.moveLeft(n);
  else if (Side == 1)
    rect.moveTop(n);
  else if (Side == 2)
    rect.setWidth(std::max(n, 0));
  else
    rect.setHeight(std::max(n, 0));
  setOuterRect(o, rect);
  return true;
}

// ---- colours, fonts, visibility ----

enum ColourRole { Fore, Back, Fill };

// Returns the entry's stored slot by reference, so setColour records exactly what the script set
// and getColour can return it ahead of the palette.
std::optional<int64_t>& colourSlot(ObjectEntry& o, ColourRole role) {
  return role == Fore ? o.foreColour : role == Back ? o.backColour : o.fillColour;
}

void applyColour(ObjectEntry& o, ColourRole role, int64_t value) {
  QWidget* w = o.widget;
  const QColor c = QtColour(value);
  // Shapes take both the background and the fill colour as their fill, and the foreground as their
  // border.
  if (auto* shape = dynamic_cast<ShapeWidget*>(w)) {
    if (role == Fill)
      shape->fillColour = c;
    else if (role == Back)
      shape->fillColour = c;
    else
      shape->borderColour = c;
    shape->update();
    return;
  }
  // Lines have one colour, which every role sets.
  if (auto* line = dynamic_cast<LineWidget*>(w)) {
    line->colour = c;
    line->update();
    return;
  }
  // A picture box's background goes to its canvas; its other roles fall through to the palette.
  if (auto* picture = dynamic_cast<PictureBox*>(w); picture && role == Back) {
    picture->setBackground(c);
    return;
  }
  QPalette p = w->palette();
  if (role == Fore) {
    // Three roles are set, so the text of labels, edit fields and buttons all change.
    for (auto r : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) p.setColor(r, c);
  } else {
    for (auto r : {QPalette::Window, QPalette::Base, QPalette::Button}) p.setColor(r, c);
    // Without auto-fill, the palette's background would not be painted; labels also have
    // translucency cleared so the colour shows.
    w->setAutoFillBackground(true);
    if (o.kind == Kind::Label) w->setAttribute(Qt::WA_TranslucentBackground, false);
  }
  w->setPalette(p);
}

template <ColourRole Role>
bool getColour(ObjectEntry& o, ObjectEntry*, Text& out) {
  // A colour the script has set is returned as stored; only otherwise is it read from the palette.
  if (auto& stored = colourSlot(o, Role)) {
    out = ColourText(*stored);
    return true;
  }
  const QPalette p = o.widget->palette();
  // Windows and labels read their background from the Window role, and all other elements from
  // Base.
  const QColor c = Role == Fore                                      ? p.color(QPalette::WindowText)
                   : o.kind == Kind::Window || o.kind == Kind::Label ? p.color(QPalette::Window)
                                                                     : p.color(QPalette::Base);
  out = ColourText(colourValue(c));
  return true;
}
template <ColourRole Role>
bool setColour(Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
  const int64_t value = ColourFromText(r.Value);
  colourSlot(o, Role) = value;
  applyColour(o, Role, value);
  return true;
}

bool getVisible(ObjectEntry& o, ObjectEntry*, Text& out) {
  // isHidden reports only the widget's own hidden flag, so an element inside a hidden window still
  // reads as shown.
  out = flag(!o.widget->isHidden());
  return true;
}
bool setVisible(Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
  o.widget->setVisible(truth(r));
  return true;
}
bool getEnabled(ObjectEntry& o, ObjectEntry*, Text& out) {
  out = flag(o.widget->isEnabled());
  return true;
}
bool setEnabled(Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
  o.widget->setEnabled(truth(r));
  return true;
}

bool getFontName(ObjectEntry& o, ObjectEntry*, Text& out) {
  out = scriptText(o.widget->font().family());
  return true;
}
bool setFontName(Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
  QFont f = o.widget->font();
  f.setFamily(qtText(r.Value));
  o.widget->setFont(f);
  return true;
}
bool getFontSize(ObjectEntry& o, ObjectEntry*, Text& out) {
  const QFont f = o.widget->font();
  // A font set in pixels has no point size (pointSizeF is -1), so its size is taken as 0.75 points
  // per pixel: 16 px reads as 12.
  out = formatNumber(f.pointSizeF() > 0 ? f.pointSizeF() : f.pixelSize() * 0.75);
  return true;
}
bool setFontSize(Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
  // Zero and negative sizes are ignored.
  if (r.Number <= 0) return true;
  QFont f = o.widget->font();
  f.setPointSizeF(r.Number);
  o.widget->setFont(f);
  if (o.kind == Kind::Label && !o.widget->property("orvanta_fixed_size").toBool())
    o.widget->adjustSize();
  return true;
}

enum FontFlag { Bold, Italic, Underline, StrikeOut };
template <FontFlag F>
bool getFontFlag(ObjectEntry& o, ObjectEntry*, Text& out) {
  const QFont f = o.widget->font();
  // The array follows the order of FontFlag, so F indexes its own flag.
  const bool on[] = {f.bold(), f.italic(), f.underline(), f.strikeOut()};
  out = flag(on[F]);
  return true;
}
template <FontFlag F>
bool setFontFlag(Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
  QFont f = o.widget->font();
  if (F == Bold) f.setBold(truth(r));
  if (F == Italic) f.setItalic(truth(r));
  if (F == Underline) f.setUnderline(truth(r));
  if (F == StrikeOut) f.setStrikeOut(truth(r));
  o.widget->setFont(f);
  return true;
}

bool getHint(ObjectEntry& o, ObjectEntry*, Text& out) {
  out = scriptText(o.widget->toolTip());
  return true;
}
bool setHint(Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
  o.widget->setToolTip(qtText(r.Value));
  return true;
}
bool getInfo(ObjectEntry& o, ObjectEntry*, Text& out) {
  out = o.info;
  return true;
}
bool setInfo(Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
  o.info = r.Value;
  return true;
}
bool setLayer(Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
  // 0 brings the widget to the front; any other number sends it to the back.
  if (whole(r.Number) == 0)
    o.widget->raise();
  else
    o.widget->lower();
  return true;
}
bool getDropMode(ObjectEntry& o, ObjectEntry*, Text& out) {
  out = intText(o.dropMode);
  return true;
}
bool setDropMode(Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
  o.dropMode = whole(r.Number);
  // Any nonzero mode makes the widget accept drops.
  o.widget->setAcceptDrops(o.dropMode != 0);
  return true;
}

// Mouse pointers by number and name.
struct PointerRow {
  int number;
  const char16_t* name;
  Qt::CursorShape shape;
};
// Pointer numbers run from 0 to 15; several names share the same Qt shape.
constexpr PointerRow kPointers[] = {
    {0, u"標準", Qt::ArrowCursor},
    {1, u"矢印", Qt::ArrowCursor},
    {2, u"十文字", Qt::CrossCursor},
    {3, u"テキスト選択", Qt::IBeamCursor},
    {4, u"２重の四角形", Qt::SizeAllCursor},
    {5, u"移動", Qt::SizeAllCursor},
    {6, u"右上左下", Qt::SizeBDiagCursor},
    {7, u"上下", Qt::SizeVerCursor},
    {8, u"左上右下", Qt::SizeFDiagCursor},
    {9, u"左右", Qt::SizeHorCursor},
    {10, u"上矢印", Qt::UpArrowCursor},
    {11, u"砂時計", Qt::WaitCursor},
    {12, u"禁止", Qt::ForbiddenCursor},
    {13, u"矢印と砂時計", Qt::BusyCursor},
    {14, u"矢印とヘルプ", Qt::WhatsThisCursor},
    {15, u"サイズ変更", Qt::SizeAllCursor},
};

bool getPointer(ObjectEntry& o, ObjectEntry*, Text& out) {
  // 99 marks a pointer loaded from a picture file, whose path is then what reads back.
  out = o.pointer == 99 ? o.pictureFile : intText(o.pointer);
  return true;
}
bool setPointer(Orv& engine, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
  // -1 means not resolved yet.
  int number = -1;
  // Numeric text, or text that converts to a nonzero number, gives a number; a matching pointer
  // name then overrides it.
  if (IsNumber(r.Value) || ToNumber(r.Value) != 0) number = whole(ToNumber(r.Value));
  for (const PointerRow& row : kPointers)
    if (r.Value == row.name) number = row.number;
  // An unresolved value longer than three units is taken as a picture file; if loading fails,
  // FileNotFound is reported and the pointer is unchanged.
  if (number < 0 && r.Value.size() > 3) {
    QPixmap picture(qtText(r.Value));
    if (picture.isNull()) {
      ReportError(engine, ErrorCode::FileNotFound, MsgIcon::Error, r.Value);
      return true;
    }
    o.widget->setCursor(QCursor(picture));
    o.pointer = 99;
    o.pictureFile = r.Value;
    return true;
  }
  // Unresolved values become 0. A number with no row, such as 20, is stored but leaves the cursor
  // as it is.
  o.pointer = std::max(number, 0);
  for (const PointerRow& row : kPointers)
    if (row.number == o.pointer) {
      // 0 unsets the cursor so the parent's shows, rather than forcing an arrow.
      if (o.pointer == 0)
        o.widget->unsetCursor();
      else
        o.widget->setCursor(row.shape);
    }
  return true;
}

bool getPicture(ObjectEntry& o, ObjectEntry*, Text& out) {
  // pictureFile is shared: while the pointer is 99 it holds the pointer's file, so the picture
  // reads back empty.
  out = o.pointer == 99 ? Text() : o.pictureFile;
  return true;
}
bool setPicture(Orv& engine, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
  Pictures* pictures = engine.ui.objects().pictures();
  // Without a Pictures service, the property counts as unsupported.
  if (!pictures) return false;
  pictures->loadPicture(o.id, r.Value, false);
  return true;
}

bool getObjectName(ObjectEntry&, ObjectEntry*, Text&) {
  return false;  // answered by the layer, which knows the names
}
bool getObjectNumber(ObjectEntry& o, ObjectEntry*, Text& out) {
  // Windows have no element number.
  if (o.kind == Kind::Window) return false;
  out = intText(o.number);
  return true;
}
bool getObjectCount(ObjectEntry& o, ObjectEntry* window, Text& out) {
  if (!window || o.kind == Kind::Window) return false;
  int count = 0;
  // Counts the window's array keys of this element's kind whose second part is nonzero.
  for (const auto& [key, id] : window->windowData->arrays)
    if (key.first == o.kind && key.second != 0) ++count;
  out = intText(count);
  return true;
}

// ---- docking, mask colour, tab order, character set ----

constexpr const char16_t* kDockingNames[] = {u"なし", u"上側", u"下側", u"左側", u"右側"};

bool getDocking(ObjectEntry& o, ObjectEntry*, Text& out) {
  if (o.kind == Kind::Window) return false;
  out = nameOfNumber(o.docking, kDockingNames);
  return true;
}
bool setDocking(Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
  if (o.kind == Kind::Window) return false;
  SetDocking(o, namedNumber(r, kDockingNames));
  return true;
}

bool getMaskColour(ObjectEntry& o, ObjectEntry*, Text& out) {
  // The mask colour is light grey until the script chooses one.
  out = ColourText(o.maskColour.value_or(Rgb(192, 192, 192)));
  return true;
}
bool setMaskColour(Orv& engine, ObjectEntry& o, ObjectEntry* window, const PropRecord& r) {
  // The picture is loaded again, so the new mask colour applies to it; this is skipped when there
  // is no picture, or when pictureFile holds a pointer's file.
  o.maskColour = ColourFromText(r.Value);
  if (!o.pictureFile.empty() && o.pointer != 99) {
    PropRecord again = r;
    again.Value = o.pictureFile;
    setPicture(engine, o, window, again);
  }
  return true;
}

// The elements of the window that Tab visits, those gone left out.
std::vector<QPointer<QWidget>>* tabOrder(ObjectEntry& o, ObjectEntry* window) {
  // Returns null for windows, for a missing window or window data, and for an element that is not
  // in the order.
  if (!window || !window->windowData || o.kind == Kind::Window) return nullptr;
  auto& order = window->windowData->tabOrder;
  // Destroyed widgets, whose QPointer is null, are pruned first, so the indexes count only live
  // elements.
  order.erase(std::remove_if(order.begin(), order.end(), [](const auto& w) { return !w; }),
              order.end());
  return std::find(order.begin(), order.end(), o.widget) == order.end() ? nullptr : &order;
}
bool getTabIndex(ObjectEntry& o, ObjectEntry* window, Text& out) {
  auto* order = tabOrder(o, window);
  if (!order) return false;
  out =
      intText(static_cast<int>(std::find(order->begin(), order->end(), o.widget) - order->begin()));
  return true;
}
bool setTabIndex(Orv&, ObjectEntry& o, ObjectEntry* window, const PropRecord& r) {
  auto* order = tabOrder(o, window);
  if (!order) return false;
  // The element is taken out, then put back at the clamped index: in an order of 4, 10 becomes 3
  // (last) and -2 becomes 0 (first).
  order->erase(std::find(order->begin(), order->end(), o.widget));
  const int at = std::clamp(whole(r.Number), 0, static_cast<int>(order->size()));
  order->insert(order->begin() + at, o.widget);
  // Qt's tab chain is rebuilt pair by pair, so Tab follows the vector's order.
  for (size_t i = 1; i < order->size(); ++i) QWidget::setTabOrder((*order)[i - 1], (*order)[i]);
  return true;
}
bool getTabStop(ObjectEntry& o, ObjectEntry* window, Text& out) {
  if (!tabOrder(o, window)) return false;
  out = flag(o.widget->focusPolicy() & Qt::TabFocus);
  return true;
}
bool setTabStop(Orv&, ObjectEntry& o, ObjectEntry* window, const PropRecord& r) {
  if (!tabOrder(o, window)) return false;
  // Turning this off keeps focus on click but removes the element from Tab.
  o.widget->setFocusPolicy(truth(r) ? Qt::StrongFocus : Qt::ClickFocus);
  return true;
}

// Fonts on Linux are Unicode fonts: there is no character set to choose.
bool setCharacterSet(Orv& engine, ObjectEntry&, ObjectEntry*, const PropRecord& r) {
  return reportNotOnLinux(engine, r.Name);
}

}  // namespace

// A nullptr getter makes a name write-only, and a nullptr setter makes it read-only.
const PropertyTable& commonTable() {
  static const PropertyTable table{
      {{u"位置"}, getPosition, setPosition},
      {{u"大きさ"}, getSize, setSize},
      {{u"位置と大きさ"}, getBounds, setBounds},
      {{u"横"}, getSide<0>, setSide<0>},
      {{u"縦"}, getSide<1>, setSide<1>},
      {{u"幅"}, getSide<2>, setSide<2>},
      {{u"高さ"}, getSide<3>, setSide<3>},
      {{u"名前"}, getCaption, setCaption},
      {{u"内容"}, getContent, setContent},
      {{u"色"}, getColour<Fore>, setColour<Fore>},
      {{u"背景"}, getColour<Back>, setColour<Back>},
      {{u"塗りつぶし色"}, getColour<Fill>, setColour<Fill>},
      {{u"表示"}, getVisible, setVisible},
      {{u"有効"}, getEnabled, setEnabled},
      {{u"マウスカーソル"}, getPointer, setPointer},
      {{u"絵"}, getPicture, setPicture},
      {{u"フォント名"}, getFontName, setFontName},
      {{u"フォントサイズ"}, getFontSize, setFontSize},
      {{u"太字"}, getFontFlag<Bold>, setFontFlag<Bold>},
      {{u"斜体"}, getFontFlag<Italic>, setFontFlag<Italic>},
      {{u"下線"}, getFontFlag<Underline>, setFontFlag<Underline>},
      {{u"取り消し線"}, getFontFlag<StrikeOut>, setFontFlag<StrikeOut>},
      {{u"ヒント"}, getHint, setHint},
      {{u"階層"}, nullptr, setLayer},
      {{u"ドラッグ＆ドロップ"}, getDropMode, setDropMode},
      {{u"情報"}, getInfo, setInfo},
      {{u"配置"}, getDocking, setDocking},
      {{u"透明色"}, getMaskColour, setMaskColour},
      {{u"タブインデックス"}, getTabIndex, setTabIndex},
      {{u"タブ移動"}, getTabStop, setTabStop},
      {{u"文字セット"}, nullptr, setCharacterSet},
      {{u"オブジェクト名"}, getObjectName, nullptr},
      {{u"オブジェクト数"}, getObjectCount, nullptr},
      {{u"オブジェクト番号"}, getObjectNumber, nullptr},
  };
  return table;
}

}  // namespace orv::prop
