// The element kinds as Qt widgets.
#include "objects/elements.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QStorageInfo>
#include <QTimer>
#include <QWindow>

#include "objects/turtle.h"

namespace orv {
namespace {

QString q(const char16_t* text) {
  return QString::fromUtf16(text);
}

// Subfolders of the current folder, as a folder list shows them.
void fillFolderList(QListWidget* list) {
  list->clear();
  QDir dir = QDir::current();
  list->addItem(dir.absolutePath());
  for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
    list->addItem(name);
}

void fillDriveList(QComboBox* combo) {
  combo->clear();
  combo->addItem(QStringLiteral("/"));
  for (const QStorageInfo& volume : QStorageInfo::mountedVolumes())
    if (volume.isValid() && volume.rootPath() != QStringLiteral("/"))
      combo->addItem(volume.rootPath());
}

}  // namespace

void MakeElementWidget(ObjectEntry& element, ObjectEntry& window, QWidget* holder) {
  QWidget* parent = holder ? holder : window.widget.data();
  QWidget* w = nullptr;
  QSize size(81, 25);
  switch (element.kind) {
    case Kind::Button:
      w = new QPushButton(q(u"ボタン"), parent);
      break;
    case Kind::TextBox:
      w = new QLineEdit(parent);
      size = {121, 21};
      break;
    case Kind::TextArea: {
      auto* edit = new QPlainTextEdit(parent);
      edit->setLineWrapMode(QPlainTextEdit::NoWrap);
      edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
      edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
      w = edit;
      size = {161, 81};
      break;
    }
    case Kind::Picture:
      w = new PictureBox(parent);
      size = {101, 101};
      break;
    case Kind::Image: {
      auto* image = new QLabel(parent);
      image->setScaledContents(false);
      w = image;
      size = {32, 32};
      break;
    }
    case Kind::Label: {
      auto* label = new QLabel(q(u"ラベル"), parent);
      label->setAttribute(Qt::WA_TranslucentBackground);
      label->adjustSize();
      w = label;
      size = label->size();
      break;
    }
    case Kind::DropList:
    case Kind::ComboEdit: {
      auto* combo = new QComboBox(parent);
      combo->setEditable(element.kind == Kind::ComboEdit);
      w = combo;
      size = {121, 21};
      break;
    }
    case Kind::VScroll:
    case Kind::HScroll: {
      auto* bar =
          new QScrollBar(element.kind == Kind::VScroll ? Qt::Vertical : Qt::Horizontal, parent);
      bar->setRange(0, 100);
      bar->setPageStep(10);
      w = bar;
      size = element.kind == Kind::VScroll ? QSize(17, 101) : QSize(101, 17);
      break;
    }
    case Kind::Check:
      w = new QCheckBox(q(u"チェック"), parent);
      size = {81, 17};
      break;
    case Kind::Option:
      w = new QRadioButton(q(u"オプション"), parent);
      size = {81, 17};
      break;
    case Kind::List:
      w = new QListWidget(parent);
      size = {121, 97};
      break;
    case Kind::Frame:
      w = new QGroupBox(q(u"フレーム"), parent);
      size = {121, 97};
      break;
    case Kind::Shape:
      w = new ShapeWidget(parent);
      size = {65, 65};
      break;
    case Kind::Line:
      w = new LineWidget(parent);
      size = {100, 1};
      break;
    case Kind::FolderList: {
      auto* list = new QListWidget(parent);
      fillFolderList(list);
      w = list;
      size = {121, 97};
      break;
    }
    case Kind::DriveList: {
      auto* combo = new QComboBox(parent);
      fillDriveList(combo);
      w = combo;
      size = {121, 21};
      break;
    }
    case Kind::Turtle:
      w = new TurtleWidget(parent);
      size = {kTurtleSize, kTurtleSize};
      break;
    case Kind::Timer:
      element.timer = std::make_unique<QTimer>();
      element.timer->setSingleShot(false);
      return;
    case Kind::Window:
    case Kind::Printer:
    case Kind::DialogObject:
    case Kind::Menu:
    case Kind::Later:
      return;
  }
  w->setProperty("orvanta_id", QVariant::fromValue<qulonglong>(element.id));
  w->setFont(window.widget->font());
  w->resize(size);
  // A window's menu bar takes its top: the client area starts below it.
  const int clientTop = window.widget->property("orvanta_client_top").toInt();
  w->move(holder ? QPoint(0, 0) : window.windowData->drawingPosition + QPoint(0, clientTop));
  w->hide();
  element.widget = w;
  // Text boxes, pictures, images and lists take dropped files from the start.
  switch (element.kind) {
    case Kind::TextBox:
    case Kind::TextArea:
    case Kind::Picture:
    case Kind::Image:
    case Kind::List:
      element.dropMode = 1;
      w->setAcceptDrops(true);
      if (auto* area = qobject_cast<QAbstractScrollArea*>(w))
        area->viewport()->setAcceptDrops(true);
      break;
    default:
      break;
  }
  if (w->focusPolicy() != Qt::NoFocus) window.windowData->tabOrder.push_back(w);
}

namespace {

// Keeps the docked elements of one container along its edges as it changes size.
class DockKeeper : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Resize) ArrangeDocked(static_cast<QWidget*>(watched));
    return false;
  }
};

}  // namespace

void SetDocking(ObjectEntry& element, int docking) {
  QWidget* w = element.widget;
  element.docking = docking;
  w->setProperty("orvanta_dock", docking);
  // The order of docking decides which element keeps the outer edge.
  static int order = 0;
  w->setProperty("orvanta_dock_order", ++order);
  QWidget* container = w->parentWidget();
  if (container && !container->property("orvanta_dock_keeper").toBool()) {
    container->setProperty("orvanta_dock_keeper", true);
    container->installEventFilter(new DockKeeper(container));
  }
  ArrangeDocked(container);
}

void ArrangeDocked(QWidget* container) {
  if (!container) return;
  std::vector<QWidget*> docked;
  for (QWidget* child : container->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
    if (child->property("orvanta_dock").toInt() > 0) docked.push_back(child);
  std::stable_sort(docked.begin(), docked.end(), [](QWidget* a, QWidget* b) {
    return a->property("orvanta_dock_order").toInt() < b->property("orvanta_dock_order").toInt();
  });
  QRect room = container->contentsRect();
  for (QWidget* w : docked) {
    const int side = w->property("orvanta_dock").toInt();
    QRect r;
    if (side == 1 || side == 2) {
      const int h = std::min(w->height(), room.height());
      r = QRect(room.left(), side == 1 ? room.top() : room.bottom() + 1 - h, room.width(), h);
      if (side == 1)
        room.setTop(room.top() + h);
      else
        room.setBottom(room.bottom() - h);
    } else if (side == 3 || side == 4) {
      const int wd = std::min(w->width(), room.width());
      r = QRect(side == 3 ? room.left() : room.right() + 1 - wd, room.top(), wd, room.height());
      if (side == 3)
        room.setLeft(room.left() + wd);
      else
        room.setRight(room.right() - wd);
    } else {
      continue;
    }
    w->setGeometry(r);
  }
}

// ---- windows ----

void ApplyWindowStyle(ObjectEntry& window, int style) {
  QWidget* w = window.widget;
  if (!w) return;
  const QSize client = w->size();
  const bool visible = w->isVisible();
  Qt::WindowFlags flags = Qt::Window;
  switch (style) {
    case 1:
      flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
               Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
               Qt::MSWindowsFixedSizeDialogHint;
      break;
    case 2:
    case 5:
      flags |= Qt::FramelessWindowHint;
      break;
    case 3:
    case 4:
      flags = Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
      break;
    default:
      flags |= Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
               Qt::WindowCloseButtonHint;
  }
  if (window.windowData->stayOnTop) flags |= Qt::WindowStaysOnTopHint;
  w->setWindowFlags(flags);
  if (style == 1 || style == 4)
    w->setFixedSize(client);
  else
    w->setMinimumSize(0, 0), w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  w->resize(client);
  if (style == 5) w->setWindowState(Qt::WindowFullScreen);
  window.windowData->style = style;
  if (visible) w->show();
}

void ApplyInitialState(ObjectEntry& window) {
  QWidget* w = window.widget;
  switch (window.windowData->initialState) {
    case 1:
      if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        w->move(area.center() -
                QPoint(w->frameGeometry().width() / 2, w->frameGeometry().height() / 2));
      }
      break;
    case 2:
      w->setWindowState(Qt::WindowMaximized);
      break;
    case 3:
      w->setWindowState(Qt::WindowMinimized);
      break;
    default:
      break;
  }
}

void SetStayOnTop(ObjectEntry& window, bool on) {
  window.windowData->stayOnTop = on;
  QWidget* w = window.widget;
  if (!w) return;
  const bool visible = w->isVisible();
  w->setWindowFlag(Qt::WindowStaysOnTopHint, on);
  if (visible) w->show();
}

bool ActOnObject(ObjectEntry& object, ObjectAction action) {
  QWidget* w = object.widget;
  if (!w) return false;
  switch (action) {
    case ObjectAction::Focus:
      if (object.kind == Kind::Window) {
        w->activateWindow();
        w->raise();
      } else {
        w->setFocus(Qt::OtherFocusReason);
      }
      return true;
    case ObjectAction::ToFront:
      w->raise();
      return true;
    case ObjectAction::ToBack:
      w->lower();
      return true;
    case ObjectAction::Repaint:
      w->update();
      return true;
    case ObjectAction::StartMove:
      if (QWindow* handle = w->window()->windowHandle()) return handle->startSystemMove();
      return false;
    case ObjectAction::StayOnTop:
    case ObjectAction::EndStayOnTop:
      if (object.kind != Kind::Window) return false;
      SetStayOnTop(object, action == ObjectAction::StayOnTop);
      return true;
    case ObjectAction::Undo:
      if (auto* line = qobject_cast<QLineEdit*>(w)) {
        line->undo();
        return true;
      }
      if (auto* text = qobject_cast<QPlainTextEdit*>(w)) {
        text->undo();
        return true;
      }
      return false;
    case ObjectAction::Clear:
      if (auto* list = qobject_cast<QListWidget*>(w)) {
        list->clear();
        return true;
      }
      if (auto* combo = qobject_cast<QComboBox*>(w)) {
        combo->clear();
        return true;
      }
      return false;
    case ObjectAction::RemoveElements:
      return false;  // the object layer's own: it knows the window's elements
  }
  return false;
}

bool RemoveListItem(ObjectEntry& object, int item) {
  if (auto* list = qobject_cast<QListWidget*>(object.widget.data())) {
    if (item >= 0 && item < list->count()) delete list->takeItem(item);
    return true;
  }
  if (auto* combo = qobject_cast<QComboBox*>(object.widget.data())) {
    if (item >= 0 && item < combo->count()) combo->removeItem(item);
    return true;
  }
  return false;
}

// ---- drawing widgets ----

PictureBox::PictureBox(QWidget* parent) : QWidget(parent) {
  // Its drawing covers all of it: nothing is filled in before it is painted.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void PictureBox::setBackground(const QColor& colour) {
  drawing_.setBackground(colour);
  update();
}

void PictureBox::resizeEvent(QResizeEvent*) {
  drawing_.cover(size());
}

void PictureBox::paintEvent(QPaintEvent* event) {
  drawing_.paintOn(this, event->region());
}

void ShapeWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setPen(QPen(borderColour, borderWidth));
  painter.setBrush(fillColour);
  const int inset = (borderWidth + 1) / 2;
  QRect r = rect().adjusted(inset, inset, -inset, -inset);
  if (shape == 1 || shape == 3) {
    const int side = std::min(r.width(), r.height());
    r = QRect(r.x() + (r.width() - side) / 2, r.y() + (r.height() - side) / 2, side, side);
  }
  if (shape == 2 || shape == 3)
    painter.drawEllipse(r);
  else if (shape == 4)
    painter.drawRoundedRect(r, 8, 8);
  else
    painter.drawRect(r);
}

void LineWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(QPen(colour, lineWidth));
  if (height() <= lineWidth)
    painter.drawLine(0, height() / 2, width(), height() / 2);
  else if (width() <= lineWidth)
    painter.drawLine(width() / 2, 0, width() / 2, height());
  else
    painter.drawLine(0, 0, width() - 1, height() - 1);
}

}  // namespace orv
