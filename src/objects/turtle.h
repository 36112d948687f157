// The turtle element: a small picture that moves over a window while it draws.
#pragma once

#include <QImage>
#include <QWidget>

namespace orv {

// The side of the standard turtle's picture.
inline constexpr int kTurtleSize = 32;

// The standard turtle, drawn by this program, facing a clockwise bearing (0 up, 90
// right), one picture per 15 degrees; a bearing between two is shown as the one below.
const QImage& StandardTurtlePicture(int bearing);

class TurtleWidget : public QWidget {
 public:
  explicit TurtleWidget(QWidget* parent);
  const QImage& picture() const { return picture_; }
  // Shows a picture; the element takes its size.
  void setPicture(const QImage& picture);
  // Shows a picture of any size with the turtle's centre where it was.
  void setPictureKeepingCentre(const QImage& picture);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage picture_;
};

}  // namespace orv
