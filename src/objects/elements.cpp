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

#include "objects/element_kinds.h"
#include "objects/grid.h"
#include "objects/tree_view.h"
#include "objects/properties.h"

namespace orv {

// Returns without a widget when the kind has no row or no factory, which is the case for windows.
// The element goes into `holder` when one is given, otherwise onto the window's own widget. The
// widget is tagged with the element's id as a dynamic property, takes the window's current font
// and the factory's starting size, and stays hidden until it is shown.
void MakeElementWidget(ObjectEntry& element, ObjectEntry& window, QWidget* holder) {
  QWidget* parent = holder ? holder : window.widget.data();
  const KindFamily* family = FindKindFamily(element.kind);
  if (!family || !family->make) return;
  const auto [w, size] = family->make(element, parent);
  if (!w) return;  // a timer
  w->setProperty("orvanta_id", QVariant::fromValue<qulonglong>(element.id));
  w->setFont(window.widget->font());
  w->resize(size);
  // A window's menu bar takes its top: the client area starts below it.
  const int clientTop = window.widget->property("orvanta_client_top").toInt();
  // In a holder the element sits at the top-left corner. On a window it sits at the drawing
  // position, pushed down by the menu bar's height. For example, a drawing position of (20,30)
  // with a client top of 22 places it at (20,52).
  w->move(holder ? QPoint(0, 0) : window.windowData->drawingPosition + QPoint(0, clientTop));
  w->hide();
  element.widget = w;
  // Text boxes, pictures, images and lists take dropped files from the start.
  if (family->takesDrops) {
    element.dropMode = 1;
    w->setAcceptDrops(true);
    // A Qt scroll area receives drag and drop events on its viewport, not on itself, so the
    // viewport must accept drops too.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) area->viewport()->setAcceptDrops(true);
  }
  // Widgets that can take focus are appended in the order they are made, so that order becomes the
  // window's tab order.
  if (w->focusPolicy() != Qt::NoFocus) window.windowData->tabOrder.push_back(w);
}

namespace {

// Keeps the docked elements of one container along its edges as it changes size.
class DockKeeper : public QObject {
 public:
  using QObject::QObject;

 protected:
  // Returns false so the resize still reaches the container after the docked children are laid out
  // again.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Resize) ArrangeDocked(static_cast<QWidget*>(watched));
    return false;
  }
};

}  // namespace

// Expects the element to have a widget. Docking 0 marks it as undocked, and ArrangeDocked then
// leaves it where it is.
void SetDocking(ObjectEntry& element, int docking) {
  QWidget* w = element.widget;
  element.docking = docking;
  w->setProperty("orvanta_dock", docking);
  // The order of docking decides which element keeps the outer edge.
  static int order = 0;
  // The counter is shared by every element of every container and grows on each call. An element
  // that is docked again therefore moves behind the ones docked since.
  w->setProperty("orvanta_dock_order", ++order);
  QWidget* container = w->parentWidget();
  if (container && !container->property("orvanta_dock_keeper").toBool()) {
    container->setProperty("orvanta_dock_keeper", true);
    // The keeper is parented to the container, so Qt deletes it along with the container. The flag
    // property ensures a container gets only one keeper.
    container->installEventFilter(new DockKeeper(container));
  }
  ArrangeDocked(container);
}

// Only direct children with a dock side above 0 take part. A stable sort by docking order means
// earlier elements claim the outer edges.
void ArrangeDocked(QWidget* container) {
  if (!container) return;
  std::vector<QWidget*> docked;
  for (QWidget* child : container->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
    if (child->property("orvanta_dock").toInt() > 0) docked.push_back(child);
  std::stable_sort(docked.begin(), docked.end(), [](QWidget* a, QWidget* b) {
    return a->property("orvanta_dock_order").toInt() < b->property("orvanta_dock_order").toInt();
  });
  // `room` is the space still free. Top and bottom elements keep their height and span the free
  // width; left and right elements keep their width and span the free height. Each is clipped to
  // what is left. For example, in a 300×200 area a top bar 30 high gets (0,0,300,30), and a left
  // panel 50 wide docked next gets (0,30,50,170).
  QRect room = container->contentsRect();
  for (QWidget* w : docked) {
    const int side = w->property("orvanta_dock").toInt();
    QRect r;
    if (side == 1 || side == 2) {
      const int h = std::min(w->height(), room.height());
      // QRect's bottom and right are inclusive, hence the +1. With a room bottom of 199 and h =
      // 20, the element's top is 180.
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
      // Any other side value leaves the widget's geometry untouched.
      continue;
    }
    w->setGeometry(r);
  }
}

// ---- windows ----

void ApplyWindowStyle(ObjectEntry& window, int style) {
  QWidget* w = window.widget;
  if (!w) return;
  // The size and visibility are saved because setWindowFlags hides the widget and may change its
  // size. The last steps restore both.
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
      // Tool styles replace the flags entirely rather than adding to Qt::Window.
      flags = Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
      break;
    // Covers style 0 and any number outside 1 to 5.
    default:
      flags |= Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
               Qt::WindowCloseButtonHint;
  }
  // The flags are rebuilt from scratch, so stay-on-top must be added again here.
  if (window.windowData->stayOnTop) flags |= Qt::WindowStaysOnTopHint;
  w->setWindowFlags(flags);
  // Only the fixed styles pin the size. Every other style clears the limits, which also releases a
  // window that was fixed before.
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
      // Centres the frame, not the client area, on the primary screen's available area. For
      // example, an area centred at (960,520) and a 400×300 frame give a position of (760,370).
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
    // 0 and any other value leave the window as it was placed.
    default:
      break;
  }
}

void SetStayOnTop(ObjectEntry& window, bool on) {
  // The flag is recorded even without a widget, so a later ApplyWindowStyle picks it up.
  window.windowData->stayOnTop = on;
  QWidget* w = window.widget;
  if (!w) return;
  const bool visible = w->isVisible();
  // Changing a window flag hides the widget, so a visible window is shown again.
  w->setWindowFlag(Qt::WindowStaysOnTopHint, on);
  if (visible) w->show();
}

bool ActOnObject(ObjectEntry& object, ObjectAction action) {
  QWidget* w = object.widget;
  if (!w) return false;
  switch (action) {
    case ObjectAction::Focus:
      // A window is activated and raised. Any other element only takes the keyboard focus within
      // its window.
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
      // The move is started on the top-level window that holds the widget. It is false before that
      // window has a native handle or when the platform refuses the move.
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
      // The kind's own clear from the kind table comes first. The plain Qt list and combo widgets
      // are the fallback.
      if (ClearObject(object)) return true;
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

// Returns true for a tree, list or combo even when `item` is out of range; such an item is simply
// ignored. False means the kind has no items to remove.
bool RemoveListItem(ObjectEntry& object, int item) {
  // A tree's nodes are numbered from 1, in the order they were made.
  if (auto* tree = dynamic_cast<TreeView*>(object.widget.data())) {
    if (QTreeWidgetItem* node = tree->nodeAt(item)) tree->removeNode(node);
    return true;
  }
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

}  // namespace orv
