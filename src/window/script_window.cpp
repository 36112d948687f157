// Window and element events, as the script's event procedures see them.
#include "window/script_window.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QUrl>
#include <cmath>

#include "objects/list_view.h"
#include "objects/qt_text.h"
#include "window/qt_object_layer.h"

namespace orv {
namespace {

// Mouse buttons as scripts number them: 1 left, 2 right, 4 middle.
int buttonNumber(Qt::MouseButton button) {
  switch (button) {
    case Qt::RightButton:
      return 2;
    case Qt::MiddleButton:
      return 4;
    default:
      return 1;
  }
}

QPoint pixel(const QMouseEvent* event) {
  // Halves round to even, as the platform's conversion to whole pixels does.
  return QPoint(static_cast<int>(std::nearbyint(event->position().x())),
                static_cast<int>(std::nearbyint(event->position().y())));
}

bool hasMouseEvents(Kind kind) {
  switch (kind) {
    case Kind::Button:
    case Kind::TextBox:
    case Kind::TextArea:
    case Kind::Picture:
    case Kind::Image:
    case Kind::Label:
    case Kind::Check:
    case Kind::Option:
    case Kind::List:
    case Kind::Frame:
    case Kind::TreeView:
    case Kind::Grid:
    case Kind::ToolBar:
    case Kind::Slider:
    case Kind::TabStrip:
    case Kind::RichText:
    case Kind::ListView:
      return true;
    default:
      return false;
  }
}

// Elements whose key events are their own; the others hand keys to their window.
bool hasOwnKeys(Kind kind) {
  return kind == Kind::TextBox || kind == Kind::TextArea || kind == Kind::ComboEdit ||
         kind == Kind::Check || kind == Kind::Option || kind == Kind::List ||
         kind == Kind::TreeView || kind == Kind::Grid ||
         kind == Kind::ListView;
}
bool passesKeysToWindow(Kind kind) {
  return kind == Kind::Button || kind == Kind::Picture || kind == Kind::VScroll ||
         kind == Kind::HScroll;
}
bool hasKeyPress(Kind kind) {
  return kind == Kind::TextBox || kind == Kind::TextArea || kind == Kind::ComboEdit ||
         kind == Kind::List || kind == Kind::TreeView || kind == Kind::Grid ||
         kind == Kind::ListView;
}
// Kinds whose press and release in one place make a click of their own (the others
// report clicks through their widget's signals).
bool clicksByMouse(Kind kind) {
  return kind == Kind::TextBox || kind == Kind::TextArea || kind == Kind::Picture ||
         kind == Kind::Image || kind == Kind::Label || kind == Kind::Frame ||
         kind == Kind::TreeView || kind == Kind::Grid;
}

// A drag of files is offered as a copy; any other data is refused.
bool takeDrag(QDropEvent* event) {
  if (DroppedPaths(event->mimeData()).empty()) {
    event->ignore();
    return false;
  }
  event->setDropAction(Qt::CopyAction);
  event->accept();
  return true;
}

bool visibleWindow(QtObjectLayer& layer, ObjectEntry& element) {
  ObjectEntry* w = layer.entry(element.window);
  return w && w->widget && w->widget->isVisible();
}

// Watches one element's widget for mouse, key and focus events.
class ElementWatcher : public QObject {
 public:
  ElementWatcher(QtObjectLayer& layer, ObjectId id, QObject* parent)
      : QObject(parent), layer_(layer), id_(id) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QtObjectLayer& layer_;
  ObjectId id_;
};

bool ElementWatcher::eventFilter(QObject*, QEvent* event) {
  ObjectEntry* e = layer_.entry(id_);
  if (!e) return false;
  const Kind kind = e->kind;
  // A turtle's clicks run the plain procedures "クリック" and "ダブルクリック".
  if (kind == Kind::Turtle) {
    const ObjectId window = e->window;
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
      layer_.tryProcedure(u"クリック", window);
    else if (event->type() == QEvent::MouseButtonDblClick)
      layer_.tryProcedure(u"ダブルクリック", window);
    return false;
  }
  switch (event->type()) {
    case QEvent::MouseButtonPress:
      if (hasMouseEvents(kind)) {
        auto* m = static_cast<QMouseEvent*>(event);
        layer_.mousePressed(*e, buttonNumber(m->button()), pixel(m));
      }
      break;
    case QEvent::MouseMove:
      if (hasMouseEvents(kind)) layer_.mouseMoved(*e, pixel(static_cast<QMouseEvent*>(event)));
      break;
    case QEvent::MouseButtonRelease:
      if (hasMouseEvents(kind)) {
        auto* m = static_cast<QMouseEvent*>(event);
        const int button = buttonNumber(m->button());
        const bool inside = e->widget && e->widget->rect().contains(pixel(m));
        if (kind == Kind::Option) {
          // An option button's mouse-up stores neither the button nor the position.
          layer_.runElementEvent(*e, button == 2 ? u"を右クリック" : u"をクリック");
          if ((e = layer_.entry(id_))) layer_.runElementEvent(*e, u"でマウスのボタンを上げる");
        } else {
          layer_.mouseReleased(*e, button, pixel(m));
        }
        if ((e = layer_.entry(id_)) && inside && clicksByMouse(kind) && button == 1) {
          layer_.runElementEvent(*e, u"をクリック");
          // A frame's click runs its left click as well.
          if (kind == Kind::Frame && (e = layer_.entry(id_)))
            layer_.runElementEvent(*e, u"を左クリック");
        }
      }
      break;
    case QEvent::MouseButtonDblClick:
      if (kind != Kind::Button && kind != Kind::VScroll && kind != Kind::HScroll)
        layer_.runElementEvent(*e, u"をダブルクリック");
      break;
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
      auto* k = static_cast<QKeyEvent*>(event);
      const int code = KeyCodeOfQtKey(k->key(), scriptText(k->text()));
      const int modifiers = ModifierBits(k->modifiers());
      const bool press = event->type() == QEvent::KeyPress;
      if (hasOwnKeys(kind) || passesKeysToWindow(kind)) {
        if (press)
          layer_.keyPressed(*e, code, modifiers, hasOwnKeys(kind));
        else
          layer_.keyReleased(*e, code, modifiers, hasOwnKeys(kind));
      }
      e = layer_.entry(id_);
      if (press && e && hasKeyPress(kind) && !k->text().isEmpty()) {
        layer_.keyTyped(*e);
        // Enter in a one-line text box is swallowed, so it neither enters nor sounds.
        if (kind == Kind::TextBox && code == 13) return true;
      }
      break;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: {
      // Text boxes and lists would take the dropped text themselves: only files go in,
      // and they go to the script.
      if (e->dropMode == 0) return false;
      auto* drop = static_cast<QDropEvent*>(event);
      if (takeDrag(drop) && event->type() == QEvent::Drop)
        layer_.filesDropped(*e, DroppedPaths(drop->mimeData()));
      return true;
    }
    case QEvent::FocusIn:
      if (kind == Kind::TextBox) layer_.runElementEvent(*e, u"をアクティブ");
      break;
    case QEvent::FocusOut:
      if (kind == Kind::TextBox) layer_.runElementEvent(*e, u"を離れる");
      break;
    case QEvent::Resize:
      if (kind == Kind::Picture && e->widget && e->widget->isVisible())
        layer_.runElementEvent(*e, u"の大きさが変わる");
      break;
    default:
      break;
  }
  return false;
}

// Runs `what` for element `id` if it still exists; `visibleOnly` asks for a visible window.
void runFor(QtObjectLayer& layer, ObjectId id, const char16_t* what, bool visibleOnly = false) {
  ObjectEntry* e = layer.entry(id);
  if (!e || (visibleOnly && !visibleWindow(layer, *e))) return;
  layer.runElementEvent(*e, what);
}

}  // namespace

TextList DroppedPaths(const QMimeData* data) {
  TextList paths;
  if (!data || !data->hasUrls()) return paths;
  for (const QUrl& url : data->urls()) {
    if (!url.isLocalFile()) return {};
    paths.push_back(scriptText(url.toLocalFile()));
  }
  return paths;
}

void WatchElement(QtObjectLayer& layer, ObjectEntry& element) {
  const ObjectId id = element.id;
  QtObjectLayer* l = &layer;
  if (element.timer) {
    QObject::connect(element.timer.get(), &QTimer::timeout, [l, id] { l->timerFired(id); });
    return;
  }
  QWidget* w = element.widget;
  if (!w) return;
  auto* watcher = new ElementWatcher(layer, id, w);
  w->installEventFilter(watcher);
  for (QWidget* child : w->findChildren<QWidget*>()) child->installEventFilter(watcher);
  switch (element.kind) {
    case Kind::Button:
      QObject::connect(static_cast<QPushButton*>(w), &QPushButton::clicked, [l, id] {
        // A click makes the button's window the current one first.
        if (ObjectEntry* e = l->entry(id)) l->makeCurrentWindow(e->window);
        runFor(*l, id, u"をクリック");
      });
      break;
    case Kind::TextBox:
      QObject::connect(static_cast<QLineEdit*>(w), &QLineEdit::textChanged,
                       [l, id] { runFor(*l, id, u"が変化"); });
      break;
    case Kind::TextArea:
      QObject::connect(static_cast<QPlainTextEdit*>(w), &QPlainTextEdit::textChanged,
                       [l, id] { runFor(*l, id, u"が変化"); });
      break;
    case Kind::DropList:
    case Kind::ComboEdit:
    case Kind::DriveList: {
      auto* combo = static_cast<QComboBox*>(w);
      const bool drive = element.kind == Kind::DriveList;
      QObject::connect(combo, &QComboBox::activated,
                       [l, id, drive] { runFor(*l, id, u"をクリック", !drive); });
      if (element.kind == Kind::ComboEdit)
        QObject::connect(combo, &QComboBox::editTextChanged,
                         [l, id] { runFor(*l, id, u"が変化"); });
      break;
    }
    case Kind::VScroll:
    case Kind::HScroll: {
      auto* bar = static_cast<QScrollBar*>(w);
      QObject::connect(bar, &QScrollBar::valueChanged, [l, id] { runFor(*l, id, u"をクリック"); });
      QObject::connect(bar, &QScrollBar::sliderMoved, [l, id] { runFor(*l, id, u"を移動"); });
      break;
    }
    case Kind::Check:
      QObject::connect(static_cast<QCheckBox*>(w), &QCheckBox::clicked,
                       [l, id] { runFor(*l, id, u"をクリック", true); });
      break;
    case Kind::List:
    case Kind::FolderList: {
      auto* list = static_cast<QListWidget*>(w);
      QObject::connect(list, &QListWidget::currentRowChanged, [l, id](int row) {
        if (row >= 0) runFor(*l, id, u"をクリック");
      });
      if (element.kind == Kind::List)
        QObject::connect(list->verticalScrollBar(), &QScrollBar::valueChanged,
                         [l, id] { runFor(*l, id, u"を移動"); });
      break;
    }
    case Kind::TreeView:
      WatchTreeView(layer, element);
      break;
    case Kind::Grid:
      WatchGrid(layer, element);
      break;
    case Kind::ListView:
      // Clicks, header clicks, checks and label edits come from the list view itself.
      static_cast<ListViewWidget*>(w)->raise = [l, id](TextView phrase) {
        if (ObjectEntry* e = l->entry(id)) l->runElementEvent(*e, phrase);
      };
      break;
    default:
      WatchFurniture(layer, element);
      break;
  }
}

// ---- the window ----

ScriptWindow::ScriptWindow(QtObjectLayer& layer, ObjectId id)
    : QWidget(nullptr), layer_(layer), id_(id) {
  setWindowTitle(QStringLiteral("Orvanta"));
  QPalette p = palette();
  p.setColor(QPalette::Window, Qt::white);
  setPalette(p);
  setAutoFillBackground(true);
  // Its drawing covers all of it: nothing is filled in before it is painted.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAcceptDrops(true);
  setFocusPolicy(Qt::StrongFocus);
  resize(400, 300);
}

ObjectEntry* ScriptWindow::self() {
  return layer_.entry(id_);
}

void ScriptWindow::mousePressEvent(QMouseEvent* event) {
  pressed_ = true;
  if (ObjectEntry* e = self())
    layer_.mousePressed(*e, buttonNumber(event->button()), clientPixel(event));
}

void ScriptWindow::mouseMoveEvent(QMouseEvent* event) {
  if (ObjectEntry* e = self()) layer_.mouseMoved(*e, clientPixel(event));
}

void ScriptWindow::mouseReleaseEvent(QMouseEvent* event) {
  const bool click = pressed_ && rect().contains(pixel(event));
  pressed_ = false;
  if (ObjectEntry* e = self())
    layer_.mouseReleased(*e, buttonNumber(event->button()), clientPixel(event));
  if (ObjectEntry* e = self(); e && click && event->button() == Qt::LeftButton)
    layer_.runWindowEvent(*e, u"をクリック");
}

void ScriptWindow::mouseDoubleClickEvent(QMouseEvent*) {
  if (ObjectEntry* e = self()) layer_.runWindowEvent(*e, u"をダブルクリック");
}

// A key an element had first comes up to its window when the element leaves it unused;
// the element's own sequence has handed it to the window already where it should.
bool ScriptWindow::keyOfAnElement() const {
  const QWidget* focus = focusWidget();
  return focus && focus != this;
}

void ScriptWindow::keyPressEvent(QKeyEvent* event) {
  if (keyOfAnElement()) return event->ignore();
  if (ObjectEntry* e = self())
    layer_.keyPressed(*e, KeyCodeOfQtKey(event->key(), scriptText(event->text())),
                      ModifierBits(event->modifiers()), false);
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier)
    layer_.pressCancelButton(id_);
}

void ScriptWindow::keyReleaseEvent(QKeyEvent* event) {
  if (keyOfAnElement()) return event->ignore();
  if (ObjectEntry* e = self())
    layer_.keyReleased(*e, KeyCodeOfQtKey(event->key(), scriptText(event->text())),
                       ModifierBits(event->modifiers()), false);
}

void ScriptWindow::closeEvent(QCloseEvent* event) {
  ObjectEntry* e = self();
  if (!e) return event->accept();
  // The window goes through the layer, which removes it when the close goes ahead.
  event->ignore();
  layer_.windowCloseRequested(*e, false);
}

void ScriptWindow::resizeEvent(QResizeEvent*) {
  drawing_.cover(size());
  if (ObjectEntry* e = self(); e && isVisible()) layer_.runWindowEvent(*e, u"の大きさが変わる");
}

void ScriptWindow::paintEvent(QPaintEvent* event) {
  // The drawing starts below the menu bar, where the client area does.
  drawing_.paintOn(this, event->region(), QPoint(0, clientTop()));
}

int ScriptWindow::clientTop() const {
  return property("orvanta_client_top").toInt();
}

QPoint ScriptWindow::clientPixel(const QMouseEvent* event) const {
  return pixel(event) - QPoint(0, clientTop());
}

void ScriptWindow::dragEnterEvent(QDragEnterEvent* event) {
  takeDrag(event);
}

void ScriptWindow::dragMoveEvent(QDragMoveEvent* event) {
  takeDrag(event);
}

void ScriptWindow::dropEvent(QDropEvent* event) {
  if (!takeDrag(event)) return;
  if (ObjectEntry* e = self()) layer_.filesDropped(*e, DroppedPaths(event->mimeData()));
}

void ScriptWindow::changeEvent(QEvent* event) {
  // A new background ("背景", "絵") starts the drawing afresh, as on a picture box.
  if (event->type() == QEvent::PaletteChange)
    drawing_.setBackground(palette().brush(QPalette::Window));
  // Minimised, the window loses what was drawn without persistence.
  if (event->type() == QEvent::WindowStateChange && isMinimized()) drawing_.forgetPassing();
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) layer_.makeCurrentWindow(id_);
  QWidget::changeEvent(event);
}

}  // namespace orv
