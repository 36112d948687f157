// The persistent drawing of windows and picture boxes.
#include "objects/canvas.h"

#include <QPainter>

namespace orv {

Canvas::Canvas() : image_(1, 1, QImage::Format_RGB32) {
  image_.fill(Qt::white);
}

void Canvas::setBackground(const QBrush& background) {
  background_ = background;
  passing_ = QImage();
  QPainter painter(&image_);
  painter.fillRect(image_.rect(), background_);
}

void Canvas::cover(QSize size) {
  if (size != shown_) passing_ = QImage();  // a real resize
  shown_ = size;
  // Never beyond the bound, whatever size the widget was given.
  QSize grown = image_.size().expandedTo(size).expandedTo(QSize(1, 1));
  grown = grown.boundedTo(QSize(kMaxSurfaceSide, kMaxSurfaceSide));
  if (!SurfaceSizeAllowed(grown.width(), grown.height()))
    grown.setHeight(static_cast<int>(kMaxSurfacePixels / grown.width()));
  if (grown == image_.size()) return;
  QImage larger(grown, QImage::Format_RGB32);
  QPainter painter(&larger);
  painter.fillRect(larger.rect(), background_);
  painter.drawImage(0, 0, image_);
  painter.end();
  image_ = std::move(larger);
}

QImage& Canvas::target() {
  if (settings.persistent) {
    passing_ = QImage();
    return image_;
  }
  if (passing_.isNull()) passing_ = image_.copy();
  return passing_;
}

void Canvas::paintOn(QWidget* widget, const QRegion& area, QPoint origin) const {
  QPainter painter(widget);
  const QImage& shown = passing_.isNull() ? image_ : passing_;
  // One rectangle at a time: a copy clipped to a rectangle is a plain copy of memory, while
  // a clip of many rectangles (what many small drawings leave) goes through the general
  // blending, which costs far more.
  for (const QRect& r : area) {
    painter.setClipRect(r);
    painter.drawImage(r.topLeft(), shown, r.translated(-origin));
  }
}

bool& DrawingLock() {
  static bool lock = false;
  return lock;
}

}  // namespace orv
