// The drawing a window or a picture box keeps: an image that is painted under the
// elements, so what is drawn survives covering, resizing and minimising.
#pragma once

#include <QBrush>
#include <QImage>
#include <QRegion>
#include <QWidget>

namespace orv {

// The largest drawing surface (a window's or a picture box's kept image, a picture read
// from a file): each side and the whole, 256 MB at four bytes a pixel.
inline constexpr int kMaxSurfaceSide = 16384;
inline constexpr qint64 kMaxSurfacePixels = 64ll * 1024 * 1024;
// Whether a surface of this size stays within the bound.
inline bool SurfaceSizeAllowed(qint64 width, qint64 height) {
  return width <= kMaxSurfaceSide && height <= kMaxSurfaceSide &&
         width * height <= kMaxSurfacePixels;
}

// How drawing on a canvas behaves, as the window's drawing properties set it.
struct DrawingSettings {
  bool persistent = true;  // "再描画": off, drawing is lost when the widget is resized or hidden
  int drawMode = 13;       // "描画モード": the raster operation (13 copies the pen)
  int drawStyle = 0;  // "描画スタイル": 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot,
                      // 5 invisible, 6 inside solid
  int unit = 0;       // "座標": 0 pixels, 1 points, 2 millimetres, 3 centimetres
  int penWidth = 1;   // "太さ"
};

class Canvas {
 public:
  Canvas();
  // The drawing. It is at least as large as the widget that shows it (it grows with the
  // widget and never shrinks, so a window made smaller and larger again keeps its
  // drawing); the widget shows its top-left part.
  QImage& image() { return image_; }
  const QImage& image() const { return image_; }
  // Fills the whole drawing with the background (a colour or a picture brush).
  void setBackground(const QBrush& background);
  const QBrush& background() const { return background_; }
  // Grows the drawing to cover `size` (the widget's), filling the new part with the
  // background; a new size drops what was drawn without persistence.
  void cover(QSize size);
  // Where drawing goes now: the drawing itself, or while drawing is not persistent, a
  // copy of it that shows until the widget is next resized or hidden.
  QImage& target();
  // The widget was resized or hidden: what was drawn without persistence is gone.
  void forgetPassing() { passing_ = QImage(); }
  // Paints the part `area` of the widget from the drawing, whose top-left corner is at
  // `origin` of the widget (below a window's menu bar).
  void paintOn(QWidget* widget, const QRegion& area, QPoint origin = {}) const;
  DrawingSettings settings;
  // "自動調整" of a picture box: each picture it is given makes it the picture's size.
  bool autoSize = false;
  // The size of the picture it was last given; empty when it has none.
  QSize pictureSize;

 private:
  QImage image_;
  QImage passing_;
  QSize shown_;  // the size of the widget as last covered
  QBrush background_{Qt::white};
};

// A widget that shows a canvas: windows and picture boxes.
class CanvasWidget {
 public:
  virtual ~CanvasWidget() = default;
  virtual Canvas& drawing() = 0;
};

// The canvas of a window or picture box; nullptr for any other widget.
inline Canvas* CanvasOf(QWidget* widget) {
  auto* holder = dynamic_cast<CanvasWidget*>(widget);
  return holder ? &holder->drawing() : nullptr;
}

// The process-wide drawing lock ("描画ロック"): while it is on, drawing commands leave the
// repainting of the surface to the next repaint.
bool& DrawingLock();

}  // namespace orv
