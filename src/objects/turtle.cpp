// The turtle's pictures, drawn here with plain shapes, and its element.
#include "objects/turtle.h"

#include <QPainter>
#include <array>
#include <cmath>

#include "objects/element_kinds.h"

namespace orv {
namespace {

// A turtle seen from above, facing up, centred on (0, 0) of a painter turned to the bearing.
void drawTurtle(QPainter& p) {
  const QColor shell(34, 139, 34), rim(0, 90, 0), skin(154, 205, 50);
  p.setPen(QPen(rim, 1));
  p.setBrush(skin);
  // Legs, head and tail first, so the shell covers their roots.
  for (const QPoint leg : {QPoint(-10, -7), QPoint(10, -7), QPoint(-10, 7), QPoint(10, 7)})
    p.drawEllipse(QRect(leg.x() - 3, leg.y() - 3, 6, 6));
  p.drawEllipse(QRect(-4, -15, 8, 9));
  p.drawPolygon(QPolygon({QPoint(-2, 10), QPoint(2, 10), QPoint(0, 14)}));
  p.setBrush(shell);
  p.drawEllipse(QRect(-9, -10, 18, 21));
  // The plates of the shell.
  p.setPen(QPen(skin, 1));
  p.drawLine(0, -8, 0, 8);
  p.drawLine(-7, 0, 7, 0);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::black);
  p.drawRect(-2, -13, 1, 1);  // the eyes
  p.drawRect(1, -13, 1, 1);
}

QImage makePicture(int bearing) {
  QImage image(kTurtleSize, kTurtleSize, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing, false);
  p.translate(kTurtleSize / 2, kTurtleSize / 2);
  p.rotate(bearing);
  drawTurtle(p);
  return image;
}

}  // namespace

const QImage& StandardTurtlePicture(int bearing) {
  static std::array<QImage, 24> pictures;
  const int step = ((bearing % 360 + 360) % 360) / 15;
  if (pictures[step].isNull()) pictures[step] = makePicture(step * 15);
  return pictures[step];
}

TurtleWidget::TurtleWidget(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TranslucentBackground);
  setPicture(StandardTurtlePicture(0));
}

void TurtleWidget::setPicture(const QImage& picture) {
  picture_ = picture;
  resize(picture_.size());
  update();
}

void TurtleWidget::setPictureKeepingCentre(const QImage& picture) {
  const QPointF centre = QRectF(geometry()).center();
  setPicture(picture);
  move(static_cast<int>(std::nearbyint(centre.x() - width() / 2.0)),
       static_cast<int>(std::nearbyint(centre.y() - height() / 2.0)));
}

void TurtleWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawImage(0, 0, picture_);
}

ElementWidget MakeTurtle(ObjectEntry&, QWidget* parent) {
  return {new TurtleWidget(parent), {kTurtleSize, kTurtleSize}};
}

}  // namespace orv
