// The script window as a Qt widget, and the watcher that turns the events of elements
// into the script's event procedures.
#pragma once

#include <QWidget>

#include "objects/canvas.h"
#include "objects/object_table.h"

class QMimeData;
class QMouseEvent;

namespace orv {

class QtObjectLayer;

class ScriptWindow : public QWidget, public CanvasWidget {
 public:
  ScriptWindow(QtObjectLayer& layer, ObjectId id);
  // What is drawn on the window, under its elements.
  Canvas& drawing() override { return drawing_; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  ObjectEntry* self();
  // Where the client area starts below the menu bar (0 without one), and a mouse
  // position in the client area's pixels, as scripts and drawings count them.
  int clientTop() const;
  QPoint clientPixel(const QMouseEvent* event) const;
  // Whether a key that reaches the window came up from the element that has the focus.
  bool keyOfAnElement() const;
  QtObjectLayer& layer_;
  ObjectId id_;
  bool pressed_ = false;
  Canvas drawing_;
};

// The local files a drop carries; empty when it carries anything else.
TextList DroppedPaths(const QMimeData* data);

// Connects an element's widget (or timer) to its event procedures.
void WatchElement(QtObjectLayer& layer, ObjectEntry& element);
// The signals of a tree view's and of a grid's view.
void WatchTreeView(QtObjectLayer& layer, ObjectEntry& element);
void WatchGrid(QtObjectLayer& layer, ObjectEntry& element);
// The events of tool bars, sliders, tab strips and rich text (furniture_events.cpp).
void WatchFurniture(QtObjectLayer& layer, ObjectEntry& element);
// The page events of a browser (browser_events.cpp).
void WatchBrowser(QtObjectLayer& layer, ObjectEntry& element);

}  // namespace orv
