// The picture box's widget.
#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

#include "objects/canvas.h"

namespace orv {

// A picture box keeps its drawing in an image of its own, so it survives repaints.
class PictureBox : public QWidget, public CanvasWidget {
 public:
  explicit PictureBox(QWidget* parent);
  QImage& canvas() { return drawing_.image(); }
  Canvas& drawing() override { return drawing_; }
  void setBackground(const QColor& colour);
  // "枠": 0 none, 1 a sunken border drawn over the edge of the drawing.
  int border = 0;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  Canvas drawing_;
};

}  // namespace orv
