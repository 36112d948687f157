// The property tables: windows, the common properties of elements, and the properties
// particular to text boxes, buttons, check and option buttons, labels, lists, scroll bars,
// shapes and timers.
#include "objects/properties.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>
#include <cmath>
#include <unordered_map>

#include "core/engine.h"
#include "core/errors.h"
#include "core/evaluate.h"
#include "objects/elements.h"
#include "objects/qt_text.h"
#include "ui/pictures.h"
#include "util/brackets.h"
#include "util/colour.h"
#include "util/japanese.h"
#include "util/numbers.h"
#include "util/serialize.h"

namespace orv {

QColor QtColour(int64_t value) {
  if (value < 0 || (value & 0x80000000LL)) {
    const QPalette palette = QApplication::palette();
    switch (value & 0xFF) {
      case 0x0F:
        return palette.color(QPalette::Button);
      case 0x08:
        return palette.color(QPalette::WindowText);
      case 0x01:
        return palette.color(QPalette::Dark);
      case 0x18:
        return palette.color(QPalette::ToolTipBase);
      case 0x02:
      case 0x0D:
        return palette.color(QPalette::Highlight);
      case 0x03:
        return palette.color(QPalette::Mid);
      default:
        return palette.color(QPalette::Window);
    }
  }
  return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                static_cast<int>((value >> 16) & 0xFF));
}

namespace {

int64_t colourValue(const QColor& c) {
  return Rgb(c.red(), c.green(), c.blue());
}

using Getter = bool (*)(ObjectEntry& o, ObjectEntry* window, Text& out);
using Setter = bool (*)(Orv& engine, ObjectEntry& o, ObjectEntry* window, const PropRecord& r);

// One property: its names, how it is read and how it is set (nullptr: it cannot be).
// A handler answers false when this object cannot have the property after all.
struct PropertyRow {
  std::initializer_list<const char16_t*> names;
  Getter get;
  Setter set;
};

class PropertyTable {
 public:
  PropertyTable(std::initializer_list<PropertyRow> rows) : rows_(rows) {
    for (const PropertyRow& row : rows_)
      for (const char16_t* name : row.names) index_.emplace(foldKey(name), &row);
  }
  const PropertyRow* find(TextView name) const {
    auto it = index_.find(foldKey(name));
    return it == index_.end() ? nullptr : it->second;
  }

 private:
  std::vector<PropertyRow> rows_;
  std::unordered_map<Text, const PropertyRow*> index_;
};

bool truth(const PropRecord& r) {
  return r.Number != 0;
}
Text flag(bool on) {
  return on ? u"1" : u"0";
}
int whole(double v) {
  return static_cast<int>(std::lround(v));
}

// A list value "x,y": each part evaluated already when the raw text had a comma (Value is
// then the raw text, so the parts are evaluated here), else the evaluated whole split.
std::vector<int> listValue(Orv& engine, const PropRecord& r, size_t count) {
  std::vector<int> out(count, 0);
  const bool rawList = FindCommaOutside(r.Raw, 0, true) != 0;
  TextList parts = SplitArguments(rawList ? r.Raw : r.Value);
  for (size_t i = 0; i < count && i < parts.size(); ++i) {
    const Text part = trim(parts[i]);
    const double v = rawList ? ToNumberOfValue(engine, part) : ToNumber(part);
    out[i] = toInt16(v).value_or(0);
  }
  return out;
}

// The index of a value among names ("なし", "上側" …), else its number; and back.
template <size_t N>
int namedNumber(const PropRecord& r, const char16_t* const (&names)[N]);
template <size_t N>
Text nameOfNumber(int n, const char16_t* const (&names)[N]);

// A property that Qt on Linux has no way to give.
bool reportNotOnLinux(Orv& engine, TextView name) {
  ReportError(engine, ErrorCode::UnknownCause, MsgIcon::Information,
              ErrorDetailText(ErrorDetail::NotOnLinux, name), name);
  return true;
}

Text pair(int a, int b) {
  return intText(a) + u"," + intText(b);
}

// ---- captions and texts ----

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
    if (o.kind == Kind::Label && l->property("orvanta_fixed_size").toBool() == false)
      l->adjustSize();
  } else if (auto* g = qobject_cast<QGroupBox*>(w))
    g->setTitle(text);
  else
    return false;
  return true;
}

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
    auto found = list->findItems(qtText(r.Value), Qt::MatchExactly);
    if (!found.isEmpty()) list->setCurrentItem(found.front());
  } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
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

// Where a window's client area starts below its menu bar (0 without one).
int clientTop(const QWidget* w) {
  const QWidget* parent = w->parentWidget();
  return parent && parent->isWindow() ? parent->property("orvanta_client_top").toInt() : 0;
}

QRect outerRect(ObjectEntry& o) {
  if (o.kind == Kind::Window) return o.widget->frameGeometry();
  return o.widget->geometry().translated(0, -clientTop(o.widget));
}

void setOuterRect(ObjectEntry& o, QRect r) {
  QWidget* w = o.widget;
  if (o.kind == Kind::Window) {
    const QRect frame = w->frameGeometry(), inner = w->geometry();
    const int dw = frame.width() - inner.width(), dh = frame.height() - inner.height();
    w->move(r.topLeft());
    w->resize(std::max(r.width() - dw, 0), std::max(r.height() - dh, 0));
  } else {
    w->setGeometry(r.translated(0, clientTop(w)));
    if (o.kind == Kind::Label) w->setProperty("orvanta_fixed_size", true);
  }
}

// The area an object is centred in: the screen for a window, else its window's client area.
QSize centringArea(ObjectEntry& o) {
  if (o.kind == Kind::Window) {
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry().size() : QSize(800, 600);
  }
  return o.widget->parentWidget() ? o.widget->parentWidget()->size() : QSize();
}

bool isCentre(const PropRecord& r) {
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
    rect.moveTo((area.width() - rect.width()) / 2, (area.height() - rect.height()) / 2);
  } else {
    auto v = listValue(engine, r, 2);
    rect.moveTo(v[0], v[1]);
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
  if (o.kind == Kind::Window) {
    const Text v = trim(r.Value);
    if (v == u"最大化") return o.widget->setWindowState(Qt::WindowMaximized), true;
    if (v == u"最小化") return o.widget->setWindowState(Qt::WindowMinimized), true;
    if (v == u"標準") return o.widget->setWindowState(Qt::WindowNoState), true;
  }
  auto v = listValue(engine, r, 2);
  QRect rect = outerRect(o);
  rect.setSize(QSize(std::max(v[0], 0), std::max(v[1], 0)));
  setOuterRect(o, rect);
  return true;
}
bool getBounds(ObjectEntry& o, ObjectEntry*, Text& out) {
  const QRect r = outerRect(o);
  out = pair(r.x(), r.y()) + u"," + pair(r.width(), r.height());
  return true;
}
bool setBounds(Orv& engine, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
  auto v = listValue(engine, r, 4);
  setOuterRect(o, QRect(v[0], v[1], std::max(v[2], 0), std::max(v[3], 0)));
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
bool setSide(Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
  QRect rect = outerRect(o);
  const int n = whole(r.Number);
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

std::optional<int64_t>& colourSlot(ObjectEntry& o, ColourRole role) {
  return role == Fore ? o.foreColour : role == Back ? o.backColour : o.fillColour;
}

void applyColour(ObjectEntry& o, ColourRole role, int64_t value) {
  QWidget* w = o.widget;
  const QColor c = QtColour(value);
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
  if (auto* line = dynamic_cast<LineWidget*>(w)) {
    line->colour = c;
    line->update();
    return;
  }
  if (auto* picture = dynamic_cast<PictureBox*>(w); picture && role == Back) {
    picture->setBackground(c);
    return;
  }
  QPalette p = w->palette();
  if (role == Fore) {
    for (auto r : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) p.setColor(r, c);
  } else {
    for (auto r : {QPalette::Window, QPalette::Base, QPalette::Button}) p.setColor(r, c);
    w->setAutoFillBackground(true);
    if (o.kind == Kind::Label) w->setAttribute(Qt::WA_TranslucentBackground, false);
  }
  w->setPalette(p);
}

template <ColourRole Role>
bool getColour(ObjectEntry& o, ObjectEntry*, Text& out) {
  if (auto& stored = colourSlot(o, Role)) {
    out = ColourText(*stored);
    return true;
  }
  const QPalette p = o.widget->palette();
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
  out = formatNumber(f.pointSizeF() > 0 ? f.pointSizeF() : f.pixelSize() * 0.75);
  return true;
}
bool setFontSize(Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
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
  o.widget->setAcceptDrops(o.dropMode != 0);
  return true;
}

// Mouse pointers by number and name.
struct PointerRow {
  int number;
  const char16_t* name;
  Qt::CursorShape shape;
};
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
  out = o.pointer == 99 ? o.pictureFile : intText(o.pointer);
  return true;
}
bool setPointer(Orv& engine, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
  int number = -1;
  if (IsNumber(r.Value) || ToNumber(r.Value) != 0) number = whole(ToNumber(r.Value));
  for (const PointerRow& row : kPointers)
    if (r.Value == row.name) number = row.number;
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
  o.pointer = std::max(number, 0);
  for (const PointerRow& row : kPointers)
    if (row.number == o.pointer) {
      if (o.pointer == 0)
        o.widget->unsetCursor();
      else
        o.widget->setCursor(row.shape);
    }
  return true;
}

bool getPicture(ObjectEntry& o, ObjectEntry*, Text& out) {
  out = o.pointer == 99 ? Text() : o.pictureFile;
  return true;
}
bool setPicture(Orv& engine, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
  Pictures* pictures = engine.ui.objects().pictures();
  if (!pictures) return false;
  pictures->loadPicture(o.id, r.Value, false);
  return true;
}

bool getObjectName(ObjectEntry&, ObjectEntry*, Text&) {
  return false;  // answered by the layer, which knows the names
}
bool getObjectNumber(ObjectEntry& o, ObjectEntry*, Text& out) {
  if (o.kind == Kind::Window) return false;
  out = intText(o.number);
  return true;
}
bool getObjectCount(ObjectEntry& o, ObjectEntry* window, Text& out) {
  if (!window || o.kind == Kind::Window) return false;
  int count = 0;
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
  if (!window || !window->windowData || o.kind == Kind::Window) return nullptr;
  auto& order = window->windowData->tabOrder;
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
  order->erase(std::find(order->begin(), order->end(), o.widget));
  const int at = std::clamp(whole(r.Number), 0, static_cast<int>(order->size()));
  order->insert(order->begin() + at, o.widget);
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
  o.widget->setFocusPolicy(truth(r) ? Qt::StrongFocus : Qt::ClickFocus);
  return true;
}

// Fonts on Linux are Unicode fonts: there is no character set to choose.
bool setCharacterSet(Orv& engine, ObjectEntry&, ObjectEntry*, const PropRecord& r) {
  return reportNotOnLinux(engine, r.Name);
}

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

// ---- windows ----

constexpr const char16_t* kWindowKindNames[] = {u"標準",   u"固定",       u"縁無し",
                                                u"ツール", u"固定ツール", u"フルスクリーン"};
constexpr const char16_t* kStateNames[] = {u"標準", u"最小化", u"最大化"};
constexpr const char16_t* kInitialStateNames[] = {u"標準", u"中央", u"最大化", u"最小化"};

// The index of `value` among `names`, else its number.
template <size_t N>
int namedNumber(const PropRecord& r, const char16_t* const (&names)[N]) {
  for (size_t i = 0; i < N; ++i)
    if (trim(r.Value) == names[i]) return static_cast<int>(i);
  return whole(r.Number);
}
template <size_t N>
Text nameOfNumber(int n, const char16_t* const (&names)[N]) {
  return n >= 0 && static_cast<size_t>(n) < N ? Text(names[n]) : intText(n);
}

int windowState(QWidget* w) {
  const Qt::WindowStates s = w->windowState();
  return s & Qt::WindowMinimized ? 1 : s & (Qt::WindowMaximized | Qt::WindowFullScreen) ? 2 : 0;
}
void setWindowState(QWidget* w, int state) {
  w->setWindowState(state == 1   ? Qt::WindowMinimized
                    : state == 2 ? Qt::WindowMaximized
                                 : Qt::WindowNoState);
}

bool getClientSize(ObjectEntry& o, ObjectEntry*, Text& out) {
  out = pair(o.widget->width(), o.widget->height());
  return true;
}
bool setClientSize(Orv& engine, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
  auto v = listValue(engine, r, 2);
  o.widget->resize(std::max(v[0], 0), std::max(v[1], 0));
  return true;
}
// The client width and height are set as they are, not through the outer size, so the
// units never mix.
template <int Side>
bool getClientSide(ObjectEntry& o, ObjectEntry*, Text& out) {
  out = intText(Side == 0 ? o.widget->width() : o.widget->height());
  return true;
}
template <int Side>
bool setClientSide(Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
  const int n = std::max(whole(r.Number), 0);
  if (Side == 0)
    o.widget->resize(n, o.widget->height());
  else
    o.widget->resize(o.widget->width(), n);
  return true;
}
bool getState(ObjectEntry& o, ObjectEntry*, Text& out) {
  out = kStateNames[windowState(o.widget)];
  return true;
}
bool setState(Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
  setWindowState(o.widget, namedNumber(r, kStateNames));
  return true;
}
bool getWindowBounds(ObjectEntry& o, ObjectEntry* w, Text& out) {
  getBounds(o, w, out);
  out += u"," + intText(windowState(o.widget));
  return true;
}
bool setWindowBounds(Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
  // Read from the value without evaluating its parts.
  TextList parts = SplitArguments(r.Value);
  std::vector<int> v(5, 0);
  for (size_t i = 0; i < 5 && i < parts.size(); ++i)
    v[i] = toInt16(ToNumber(trim(parts[i]))).value_or(0);
  setOuterRect(o, QRect(v[0], v[1], std::max(v[2], 0), std::max(v[3], 0)));
  setWindowState(o.widget, v[4]);
  return true;
}
bool getKind(ObjectEntry& o, ObjectEntry*, Text& out) {
  out = nameOfNumber(o.windowData->style, kWindowKindNames);
  return true;
}
bool setKind(Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
  ApplyWindowStyle(o, namedNumber(r, kWindowKindNames));
  return true;
}
bool getTransparency(ObjectEntry& o, ObjectEntry*, Text& out) {
  out = intText(o.windowData->transparency);
  return true;
}
bool setTransparency(Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
  const int percent = std::clamp(whole(r.Number), 0, 100);
  o.windowData->transparency = percent;
  // 255 − percent / 100 × 255, rounded as the platform's byte is.
  const double alpha = std::nearbyint(255 - percent / 100.0 * 255);
  o.widget->setWindowOpacity(alpha / 255.0);
  return true;
}
bool getOnTop(ObjectEntry& o, ObjectEntry*, Text& out) {
  out = flag(o.windowData->stayOnTop);
  return true;
}
bool setOnTop(Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
  SetStayOnTop(o, truth(r));
  return true;
}
bool getInitialState(ObjectEntry& o, ObjectEntry*, Text& out) {
  out = nameOfNumber(o.windowData->initialState, kInitialStateNames);
  return true;
}
bool setInitialState(Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
  o.windowData->initialState = namedNumber(r, kInitialStateNames);
  return true;
}
bool getIcon(ObjectEntry& o, ObjectEntry*, Text& out) {
  out = o.windowData->iconFile;
  return true;
}
bool setIcon(Orv& engine, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
  TextList parts = SplitArguments(r.Value);
  const Text file = trim(parts.empty() ? Text() : parts[0]);
  if (file.empty()) {
    o.widget->setWindowIcon(QIcon());
  } else {
    QIcon icon(qtText(file));
    if (icon.availableSizes().isEmpty()) {
      ReportError(engine, ErrorCode::FileNotFound, MsgIcon::Error, file);
      return true;
    }
    o.widget->setWindowIcon(icon);
  }
  o.windowData->iconFile = r.Value;
  return true;
}

template <Qt::WindowType Hint>
bool getWindowHint(ObjectEntry& o, ObjectEntry*, Text& out) {
  out = flag(o.widget->windowFlags().testFlag(Hint));
  return true;
}
template <Qt::WindowType Hint>
bool setWindowHint(Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
  const bool visible = o.widget->isVisible();
  o.widget->setWindowFlag(Qt::CustomizeWindowHint, true);
  o.widget->setWindowFlag(Hint, truth(r));
  if (visible) o.widget->show();
  return true;
}
bool getTaskBar(ObjectEntry& o, ObjectEntry*, Text& out) {
  out = flag(!o.widget->windowFlags().testFlag(Qt::Tool));
  return true;
}
bool setTaskBar(Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
  const bool visible = o.widget->isVisible();
  o.widget->setWindowFlag(Qt::Tool, !truth(r));
  if (visible) o.widget->show();
  return true;
}

// The window's drawing: persistence, drawing mode, line style, lock and coordinate unit.
constexpr const char16_t* kUnitNames[] = {u"標準", u"印刷用", u"ミリメートル", u"センチメートル"};

DrawingSettings* drawingSettings(ObjectEntry& o) {
  Canvas* canvas = CanvasOf(o.widget.data());
  return canvas ? &canvas->settings : nullptr;
}

const PropertyTable& windowDrawingTable() {
  static const PropertyTable table{
      {{u"再描画"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         DrawingSettings* s = drawingSettings(o);
         return s && (out = flag(s->persistent), true);
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         DrawingSettings* s = drawingSettings(o);
         return s && (s->persistent = truth(r), true);
       }},
      // A drawing mode is always set.
      {{u"描画モード"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         return drawingSettings(o) && (out = u"1", true);
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         DrawingSettings* s = drawingSettings(o);
         if (!s) return false;
         if (whole(r.Number) >= 1 && whole(r.Number) <= 16) s->drawMode = whole(r.Number);
         return true;
       }},
      {{u"描画スタイル"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         DrawingSettings* s = drawingSettings(o);
         return s && (out = intText(s->drawStyle), true);
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         DrawingSettings* s = drawingSettings(o);
         if (!s) return false;
         if (whole(r.Number) >= 0 && whole(r.Number) <= 6) s->drawStyle = whole(r.Number);
         return true;
       }},
      {{u"描画ロック"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         return drawingSettings(o) && (out = flag(DrawingLock()), true);
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         DrawingSettings* s = drawingSettings(o);
         if (!s) return false;
         s->persistent = DrawingLock() = truth(r);
         if (DrawingLock()) o.widget->update();
         return true;
       }},
      {{u"座標"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         DrawingSettings* s = drawingSettings(o);
         return s && (out = nameOfNumber(s->unit, kUnitNames), true);
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         DrawingSettings* s = drawingSettings(o);
         if (!s) return false;
         const int unit = namedNumber(r, kUnitNames);
         if (unit >= 0 && unit <= 3) s->unit = unit;
         return true;
       }},
  };
  return table;
}

const PropertyTable& windowTable() {
  static const PropertyTable table{
      {{u"名前"}, getCaption, setCaption},
      {{u"中の大きさ"}, getClientSize, setClientSize},
      {{u"中の幅"}, getClientSide<0>, setClientSide<0>},
      {{u"中の高さ"}, getClientSide<1>, setClientSide<1>},
      {{u"状態"}, getState, setState},
      {{u"位置と大きさ"}, getWindowBounds, setWindowBounds},
      {{u"種類"}, getKind, setKind},
      {{u"透明度"}, getTransparency, setTransparency},
      {{u"最前面"}, getOnTop, setOnTop},
      {{u"初期状態"}, getInitialState, setInitialState},
      {{u"アイコン"}, getIcon, setIcon},
      {{u"最小化ボタン"},
       getWindowHint<Qt::WindowMinimizeButtonHint>,
       setWindowHint<Qt::WindowMinimizeButtonHint>},
      {{u"最大化ボタン"},
       getWindowHint<Qt::WindowMaximizeButtonHint>,
       setWindowHint<Qt::WindowMaximizeButtonHint>},
      {{u"システムメニュー"},
       getWindowHint<Qt::WindowSystemMenuHint>,
       setWindowHint<Qt::WindowSystemMenuHint>},
      {{u"タスクバー表示"}, getTaskBar, setTaskBar},
      {{u"変形"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         out = FlagText(o.windowData->shaped);
         return true;
       },
       [](Orv& engine, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         // 1: the window takes the shape of its picture; anything else gives it back.
         Pictures* pictures = engine.ui.objects().pictures();
         if (!pictures) return false;
         o.windowData->shaped = r.Number == 1 && pictures->shapeFromPicture(o.id);
         if (!o.windowData->shaped) pictures->removeShape(o.id);
         return true;
       }},
      // A window without a caption cannot be moved by the user.
      {{u"位置固定"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         out = flag(o.windowData->style == 2 || o.windowData->style == 5);
         return true;
       },
       nullptr},
  };
  return table;
}

// ---- the kinds' own properties ----

QLineEdit* lineEdit(ObjectEntry& o) {
  return qobject_cast<QLineEdit*>(o.widget.data());
}
QPlainTextEdit* textArea(ObjectEntry& o) {
  return qobject_cast<QPlainTextEdit*>(o.widget.data());
}

// Selection start and length, and the selected text, of either text box.
struct Selection {
  int start = 0, length = 0;
  Text text;
};
Selection selectionOf(ObjectEntry& o) {
  Selection s;
  if (auto* l = lineEdit(o)) {
    s.start = l->hasSelectedText() ? l->selectionStart() : l->cursorPosition();
    s.length = static_cast<int>(l->selectedText().size());
    s.text = scriptText(l->selectedText());
  } else if (auto* t = textArea(o)) {
    QTextCursor c = t->textCursor();
    s.start = c.selectionStart();
    s.length = c.selectionEnd() - c.selectionStart();
    s.text = replaceAll(scriptText(c.selectedText()), u"\u2029", kCrLf);
  }
  return s;
}
void select(ObjectEntry& o, int start, int length) {
  if (auto* l = lineEdit(o)) {
    l->setSelection(start, length);
  } else if (auto* t = textArea(o)) {
    QTextCursor c = t->textCursor();
    const int end = static_cast<int>(t->toPlainText().size());
    c.setPosition(std::clamp(start, 0, end));
    c.setPosition(std::clamp(start + length, 0, end), QTextCursor::KeepAnchor);
    t->setTextCursor(c);
  }
}

// The text before the selection start, with lines ending in a lone LF.
Text textBefore(ObjectEntry& o) {
  const int start = selectionOf(o).start;
  if (auto* l = lineEdit(o)) return scriptText(l->text().left(start));
  return scriptText(textArea(o)->toPlainText().left(start));
}

// Input-method modes a program can choose on Linux: normal, off (direct input first),
// disabled and half-width letters only; switching a Japanese input method on or to kana
// is the user's choice there.
constexpr const char16_t* kInputMethodNames[] = {u"普通",         u"オン",     u"オフ",
                                                 u"無効",         u"ひらがな", u"カタカナ",
                                                 u"半角カタカナ", u"英数字",   u"半角英数字"};

bool getInputMethod(ObjectEntry& o, ObjectEntry*, Text& out) {
  out = nameOfNumber(o.imeMode, kInputMethodNames);
  return true;
}
bool setInputMethod(Orv& engine, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
  const int mode = namedNumber(r, kInputMethodNames);
  QWidget* w = o.widget;
  if (auto* t = textArea(o)) w = t->viewport();
  switch (mode) {
    case 0:
    case 2:
    case 3:
    case 8:
      o.imeMode = mode;
      o.widget->setAttribute(Qt::WA_InputMethodEnabled, mode != 3);
      if (w != o.widget.data()) w->setAttribute(Qt::WA_InputMethodEnabled, mode != 3);
      o.widget->setInputMethodHints(mode == 2   ? Qt::ImhPreferLatin
                                    : mode == 8 ? Qt::ImhLatinOnly
                                                : Qt::ImhNone);
      return true;
    default:
      return reportNotOnLinux(engine,
                              r.Name + u"（" + nameOfNumber(mode, kInputMethodNames) + u"）");
  }
}

const PropertyTable& textTable() {
  static const PropertyTable table{
      {{u"隠し文字"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         auto* l = lineEdit(o);
         if (!l) return false;
         out = l->echoMode() == QLineEdit::Password ? Text(u"*") : Text();
         return true;
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         auto* l = lineEdit(o);
         if (!l) return false;
         l->setEchoMode(r.Value.empty() ? QLineEdit::Normal : QLineEdit::Password);
         return true;
       }},
      {{u"選択"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         out = selectionOf(o).text;
         return true;
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         if (auto* l = lineEdit(o))
           l->insert(qtText(r.Value));
         else if (auto* t = textArea(o))
           t->insertPlainText(qtText(replaceAll(r.Value, kCrLf, u"\n")));
         return true;
       }},
      {{u"選択スタート"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         out = intText(selectionOf(o).start);
         return true;
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         select(o, whole(r.Number), 0);
         return true;
       }},
      {{u"選択長さ"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         out = intText(selectionOf(o).length);
         return true;
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         select(o, selectionOf(o).start, whole(r.Number));
         return true;
       }},
      {{u"制限文字数"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         auto* l = lineEdit(o);
         out = intText(l && l->maxLength() != 32767 ? l->maxLength() : 0);
         return l != nullptr;
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         auto* l = lineEdit(o);
         if (l) l->setMaxLength(r.Number > 0 ? whole(r.Number) : 32767);
         return l != nullptr;
       }},
      {{u"ＩＭＥの状態"}, getInputMethod, setInputMethod},
      {{u"折り返し"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         auto* t = textArea(o);
         if (!t) return false;
         out = flag(t->lineWrapMode() != QPlainTextEdit::NoWrap);
         return true;
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         // The wrapping form has a vertical scroll bar only; the text, font and colours stay.
         auto* t = textArea(o);
         if (!t) return false;
         const bool wrap = whole(r.Number) == 1;
         t->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
         t->setHorizontalScrollBarPolicy(wrap ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAlwaysOn);
         t->moveCursor(QTextCursor::Start);
         return true;
       }},
      {{u"行数"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         const Text before = textBefore(o);
         out = intText(static_cast<int>(std::count(before.begin(), before.end(), u'\n')) + 1);
         return true;
       },
       nullptr},
      {{u"桁数"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         const Text before = textBefore(o);
         const size_t lineStart = before.rfind(u'\n');
         out = intText(static_cast<int>(lineStart == Text::npos ? before.size() + 1
                                                                : before.size() - lineStart));
         return true;
       },
       nullptr},
      {{u"入力ロック"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         out = flag(lineEdit(o) ? lineEdit(o)->isReadOnly() : textArea(o)->isReadOnly());
         return true;
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         if (auto* l = lineEdit(o))
           l->setReadOnly(truth(r));
         else
           textArea(o)->setReadOnly(truth(r));
         return true;
       }},
  };
  return table;
}

const PropertyTable& buttonTable() {
  static const PropertyTable table{
      {{u"エンター"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         out = flag(qobject_cast<QPushButton*>(o.widget.data())->isDefault());
         return true;
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         qobject_cast<QPushButton*>(o.widget.data())->setDefault(truth(r));
         return true;
       }},
      // Escape on the button's window presses the cancel button.
      {{u"キャンセル"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) { return out = flag(o.cancelButton), true; },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         return o.cancelButton = truth(r), true;
       }},
  };
  return table;
}

const PropertyTable& checkTable() {
  static const PropertyTable table{
      {{u"チェック"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         if (auto* c = qobject_cast<QCheckBox*>(o.widget.data()))
           out = intText(c->checkState() == Qt::Checked            ? 1
                         : c->checkState() == Qt::PartiallyChecked ? 2
                                                                   : 0);
         else
           out = flag(qobject_cast<QAbstractButton*>(o.widget.data())->isChecked());
         return true;
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         const int n = whole(r.Number);
         if (auto* c = qobject_cast<QCheckBox*>(o.widget.data())) {
           c->setTristate(n == 2);
           c->setCheckState(n == 1 ? Qt::Checked : n == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
         } else {
           qobject_cast<QAbstractButton*>(o.widget.data())->setChecked(n != 0);
         }
         return true;
       }},
  };
  return table;
}

constexpr const char16_t* kAlignmentNames[] = {u"左", u"右", u"中央"};

const PropertyTable& labelTable() {
  static const PropertyTable table{
      {{u"自動調整"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         out = flag(!o.widget->property("orvanta_fixed_size").toBool());
         return true;
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         o.widget->setProperty("orvanta_fixed_size", !truth(r));
         if (truth(r)) o.widget->adjustSize();
         return true;
       }},
      {{u"表示位置"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         const Qt::Alignment a = qobject_cast<QLabel*>(o.widget.data())->alignment();
         out = kAlignmentNames[a & Qt::AlignRight ? 1 : a & Qt::AlignHCenter ? 2 : 0];
         return true;
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         const int n = namedNumber(r, kAlignmentNames);
         qobject_cast<QLabel*>(o.widget.data())
             ->setAlignment((n == 1   ? Qt::AlignRight
                             : n == 2 ? Qt::AlignHCenter
                                      : Qt::AlignLeft) |
                            Qt::AlignTop);
         return true;
       }},
      {{u"折り返し"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         out = flag(qobject_cast<QLabel*>(o.widget.data())->wordWrap());
         return true;
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         qobject_cast<QLabel*>(o.widget.data())->setWordWrap(truth(r));
         return true;
       }},
  };
  return table;
}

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

QScrollBar* scrollBar(ObjectEntry& o) {
  return qobject_cast<QScrollBar*>(o.widget.data());
}

const PropertyTable& scrollTable() {
  static const PropertyTable table{
      {{u"最大幅"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         return out = intText(scrollBar(o)->pageStep()), true;
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         return scrollBar(o)->setPageStep(whole(r.Number)), true;
       }},
      {{u"最小幅"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         return out = intText(scrollBar(o)->singleStep()), true;
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         return scrollBar(o)->setSingleStep(whole(r.Number)), true;
       }},
      {{u"最大値", u"最高値"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         return out = intText(scrollBar(o)->maximum()), true;
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         return scrollBar(o)->setMaximum(whole(r.Number)), true;
       }},
      {{u"最小値", u"最低値"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         return out = intText(scrollBar(o)->minimum()), true;
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         return scrollBar(o)->setMinimum(whole(r.Number)), true;
       }},
      {{u"数字"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         return out = intText(scrollBar(o)->value()), true;
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         return scrollBar(o)->setValue(whole(r.Number)), true;
       }},
  };
  return table;
}

constexpr const char16_t* kShapeNames[] = {u"長方形", u"正方形", u"楕円", u"円", u"丸めの長方形"};

ShapeWidget* shapeWidget(ObjectEntry& o) {
  return dynamic_cast<ShapeWidget*>(o.widget.data());
}

const PropertyTable& shapeTable() {
  static const PropertyTable table{
      {{u"形"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         out = nameOfNumber(shapeWidget(o)->shape, kShapeNames);
         return true;
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         shapeWidget(o)->shape = namedNumber(r, kShapeNames);
         o.widget->update();
         return true;
       }},
      {{u"線の太さ"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         return out = intText(shapeWidget(o)->borderWidth), true;
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         shapeWidget(o)->borderWidth = std::max(whole(r.Number), 0);
         o.widget->update();
         return true;
       }},
      {{u"線の色"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         out = ColourText(colourValue(shapeWidget(o)->borderColour));
         return true;
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         shapeWidget(o)->borderColour = QtColour(ColourFromText(r.Value));
         o.widget->update();
         return true;
       }},
  };
  return table;
}

const PropertyTable& timerTable() {
  static const PropertyTable table{
      {{u"時間", u"間隔"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) { return out = intText(o.timerInterval), true; },
       [](Orv& engine, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         const int n = whole(r.Number);
         if (n > 60000) ReportMessage(engine, ErrorText::TimerIntervalTooLong, MsgIcon::Warning);
         if (n < 0) {
           ReportMessage(engine, ErrorText::TimerIntervalInvalid, MsgIcon::Warning);
           return true;
         }
         o.timerInterval = n;
         // An interval of 0 never fires.
         if (n > 0 && o.timerEnabled)
           o.timer->start(n);
         else
           o.timer->stop();
         return true;
       }},
      {{u"有効"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) { return out = flag(o.timerEnabled), true; },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         o.timerEnabled = truth(r);
         if (o.timerEnabled && o.timerInterval > 0)
           o.timer->start(o.timerInterval);
         else
           o.timer->stop();
         return true;
       }},
  };
  return table;
}

const PropertyTable& pictureBoxTable() {
  static const PropertyTable table{
      // Each picture given to the box makes it the picture's size; switched on, it takes
      // the size of the picture it already has.
      {{u"自動調整"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         Canvas* canvas = CanvasOf(o.widget.data());
         return canvas && (out = flag(canvas->autoSize), true);
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         Canvas* canvas = CanvasOf(o.widget.data());
         if (!canvas) return false;
         canvas->autoSize = truth(r);
         if (canvas->autoSize && canvas->pictureSize.isValid())
           o.widget->resize(canvas->pictureSize);
         return true;
       }},
  };
  return table;
}

// The tables a kind tries, in order.
std::vector<const PropertyTable*> tablesOf(Kind kind) {
  switch (kind) {
    case Kind::Window:
      return {&windowTable(), &windowDrawingTable(), &commonTable()};
    case Kind::Button:
      return {&buttonTable(), &commonTable()};
    case Kind::TextBox:
    case Kind::TextArea:
      return {&textTable(), &commonTable()};
    case Kind::Check:
    case Kind::Option:
      return {&checkTable(), &commonTable()};
    case Kind::Label:
      return {&labelTable(), &commonTable()};
    case Kind::List:
    case Kind::DropList:
    case Kind::ComboEdit:
      return {&listTable(), &commonTable()};
    case Kind::VScroll:
    case Kind::HScroll:
      return {&scrollTable(), &commonTable()};
    case Kind::Shape:
      return {&shapeTable(), &commonTable()};
    case Kind::Timer:
      return {&timerTable()};
    case Kind::Picture:
      return {&pictureBoxTable(), &windowDrawingTable(), &commonTable()};
    default:
      return {&commonTable()};
  }
}

const PropertyRow* findRow(Kind kind, TextView name) {
  for (const PropertyTable* table : tablesOf(kind))
    if (const PropertyRow* row = table->find(name)) return row;
  return nullptr;
}

}  // namespace

PropStatus GetObjectProperty(ObjectEntry& object, ObjectEntry* window, const PropRecord& record,
                             Text& result) {
  if (object.kind != Kind::Timer && !object.widget) return PropStatus::NoObject;
  const PropertyRow* row = findRow(object.kind, record.Name);
  if (row && row->get && row->get(object, window, result)) return PropStatus::Done;
  // A frame, and a line, ignore names they do not have.
  if (object.kind == Kind::Frame || object.kind == Kind::Line) {
    result.clear();
    return PropStatus::Done;
  }
  return PropStatus::NotSupported;
}

PropStatus SetObjectProperty(Orv& engine, ObjectEntry& object, ObjectEntry* window,
                             const PropRecord& record) {
  if (object.kind != Kind::Timer && !object.widget) return PropStatus::NoObject;
  const PropertyRow* row = findRow(object.kind, record.Name);
  if (row && row->set && row->set(engine, object, window, record)) return PropStatus::Done;
  if (object.kind == Kind::Frame || object.kind == Kind::Line) return PropStatus::Done;
  return PropStatus::NotSupported;
}

}  // namespace orv
