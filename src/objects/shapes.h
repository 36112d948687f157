// The widgets of shapes and lines.
#pragma once

#include <QColor>
#include <QWidget>

namespace orv {

// A shape: rectangle, square, oval, circle or rounded rectangle, with its border and fill.
class ShapeWidget : public QWidget {
 public:
  explicit ShapeWidget(QWidget* parent) : QWidget(parent) {}
  int shape = 0;
  int borderWidth = 1;
  // "線の種類": 0 none, 1 solid, 2 dashes, 3 dots, 4 dash-dot, 5 dash-dot-dot, 6 solid
  // inside the shape.
  int borderStyle = 1;
  QColor borderColour = Qt::black;
  QColor fillColour = Qt::transparent;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// A line across the element's rectangle, from its top-left to its bottom-right corner;
// a flat or upright rectangle draws a horizontal or vertical line.
class LineWidget : public QWidget {
 public:
  explicit LineWidget(QWidget* parent) : QWidget(parent) {}
  int lineWidth = 1;
  QColor colour = Qt::black;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace orv
