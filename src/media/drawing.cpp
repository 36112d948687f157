// Drawing and the turtle on Qt.
#include "media/drawing.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLineF>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "media/surface.h"
#include "objects/canvas.h"
#include "objects/printer.h"
#include "objects/properties.h"
#include "objects/qt_text.h"
#include "objects/turtle.h"
#include "ui/pictures.h"
#include "util/colour.h"
#include "window/common_dialogs.h"
#include "window/qt_object_layer.h"

namespace orv {

// Combines the pen colour with the colour already on the surface, bit by bit, on the low 24 bits
// only. Mode 13 and any mode not listed give the pen unchanged. For example, mode 7 with pen
// 0xFF0000 over 0x00FF00 gives 0xFFFF00.
QRgb RasterOperation(int mode, QRgb pen, QRgb destination) {
  const QRgb p = pen & 0xFFFFFF, d = destination & 0xFFFFFF;
  QRgb r = p;
  switch (mode) {
    case 1:
      r = 0;
      break;
    case 2:
      r = ~(d | p);
      break;
    case 3:
      r = d & ~p;
      break;
    case 4:
      r = ~p;
      break;
    case 5:
      r = p & ~d;
      break;
    case 6:
      r = ~d;
      break;
    case 7:
      r = d ^ p;
      break;
    case 8:
      r = ~(d & p);
      break;
    case 9:
      r = d & p;
      break;
    case 10:
      r = ~(d ^ p);
      break;
    case 11:
      r = d;
      break;
    case 12:
      r = d | ~p;
      break;
    case 14:
      r = p | ~d;
      break;
    case 15:
      r = d | p;
      break;
    case 16:
      r = 0xFFFFFF;
      break;
    default:
      break;
  }
  // The complements set the top byte, so the result is masked to 24 bits and then made fully
  // opaque again.
  return 0xFF000000 | (r & 0xFFFFFF);
}

// Fills the 4-connected area of the seed's colour with `colour`, using its own stack rather than
// recursion. Returns false only when the seed lies outside the image.
bool FloodFill(QImage& image, QPoint seed, QRgb colour) {
  if (!image.rect().contains(seed)) return false;
  // The fill reads and writes whole QRgb words through scan lines, so the image must be 32-bit.
  if (image.format() != QImage::Format_RGB32) image = image.convertToFormat(QImage::Format_RGB32);
  colour |= 0xFF000000;
  const int w = image.width(), h = image.height();
  auto row = [&](int y) { return reinterpret_cast<QRgb*>(image.scanLine(y)); };
  const QRgb old = row(seed.y())[seed.x()];
  // Without this early return, filled pixels would still match `old` and be pushed again forever.
  if (old == colour) return true;
  // Scan lines: fill a run, then look for runs of the old colour above and below it.
  std::vector<QPoint> stack{seed};
  while (!stack.empty()) {
    const QPoint p = stack.back();
    stack.pop_back();
    QRgb* line = row(p.y());
    // A point may have been filled by another run after it was pushed.
    if (line[p.x()] != old) continue;
    int left = p.x(), right = p.x();
    while (left > 0 && line[left - 1] == old) --left;
    while (right < w - 1 && line[right + 1] == old) ++right;
    for (int x = left; x <= right; ++x) line[x] = colour;
    // For each neighbouring row, one point is pushed per run of the old colour under [left,
    // right]: the run's rightmost pixel inside that span. The run is widened to its full length
    // when that point is popped.
    for (int ny : {p.y() - 1, p.y() + 1}) {
      if (ny < 0 || ny >= h) continue;
      const QRgb* next = row(ny);
      for (int x = left; x <= right; ++x)
        if (next[x] == old && (x == right || next[x + 1] != old)) stack.push_back({x, ny});
    }
  }
  return true;
}

namespace {

QRgb rgbOf(ColourValue colour) {
  return QtColour(colour).rgb();
}

// Scaled coordinates become pixels. Non-finite values give 0, and values are clamped to ±1e9 so
// the int cast cannot overflow. Rounding follows the current mode; the default is to nearest, so
// 2.5 gives 2 and 3.5 gives 4.
int whole(double v) {
  if (!std::isfinite(v)) return 0;
  return static_cast<int>(std::nearbyint(std::clamp(v, -1e9, 1e9)));
}

// The on and off runs of the line styles one pixel wide: dash, dot, dash-dot, dash-dot-dot.
const std::vector<int>& stylePattern(int style) {
  // Runs alternate on and off, starting on. For dashDot that is 9 on, 6 off, 3 on, 6 off, then
  // again. Styles outside 1–4 get the empty pattern, which thinLine draws solid.
  static const std::vector<int> solid, dash{18, 6}, dot{3, 3}, dashDot{9, 6, 3, 6},
      dashDotDot{9, 3, 3, 3, 3, 3};
  switch (style) {
    case 1:
      return dash;
    case 2:
      return dot;
    case 3:
      return dashDot;
    case 4:
      return dashDotDot;
    default:
      return solid;
  }
}

// Only these kinds take drawing and can hold the turtle.
bool isSurfaceKind(const ObjectEntry& e) {
  return e.kind == Kind::Window || e.kind == Kind::Picture || e.kind == Kind::Printer;
}

}  // namespace

// The surface of one drawing command.
struct QtDrawing::Target {
  bool ok = false;
  ObjectId id = kNoObject;
  Surface surface;               // a window or a picture box
  Printers* printers = nullptr;  // the printer, its document open
  double scale = 1;              // pixels per unit
  int penWidth = 1;
  // 13 is the mode in which the pen simply replaces the pixels. Only surfaces carry a mode, so
  // printer drawing always uses it.
  int drawMode = 13;
  int drawStyle = 0;
  QFont font;
  QRect dirty;  // what the command drew on, in pixels; empty: the whole surface
  QPainter& printerPainter() { return printers->painter(); }
};

// Pixels per drawing unit. A printer always uses its resolution over 72, whatever the unit
// setting; a surface uses its unit and the widget's logical DPI.
double QtDrawing::scale(ObjectId object) {
  ObjectEntry* e = layer_.entry(object);
  if (!e) return 1;
  if (e->kind == Kind::Printer) {
    auto* dialogs = static_cast<QtCommonDialogs*>(layer_.dialogs());
    return dialogs->printers().printer().resolution() / 72.0;
  }
  Surface s = SurfaceOf(layer_, object);
  if (!s || s.canvas->settings.unit == 0) return 1;  // pixels: the screen is not asked
  const double dpi = s.widget->logicalDpiX();
  // At 96 DPI, unit 2 gives 96 / 25.4 ≈ 3.78 pixels per unit, and unit 1 gives 96 / 72 ≈ 1.33.
  switch (s.canvas->settings.unit) {
    case 1:
      return dpi / 72.0;
    case 2:
      return dpi / 25.4;
    case 3:
      return dpi / 2.54;
    default:
      return 1;
  }
}

// The chosen object serves only while it still exists; after it is destroyed, drawing falls back
// to the current window.
ObjectId QtDrawing::surface() {
  return layer_.alive(chosen_) ? chosen_ : layer_.currentWindow();
}

// Returns false only when `object` is unknown.
bool QtDrawing::setSurface(ObjectId object) {
  ObjectEntry* e = layer_.entry(object);
  if (!e) return false;
  // Any object may be chosen; one that cannot be drawn on takes no drawing.
  chosen_ = object;
  // The turtle goes into the surface it draws on.
  ObjectEntry* t = nullptr;
  // The turtle is reparented only onto a surface kind with a widget. It is shown again unless the
  // script hid it, because setParent hides a widget.
  if (TurtleWidget* turtleWidget = turtle(&t);
      turtleWidget && isSurfaceKind(*e) && e->widget && turtleWidget->parentWidget() != e->widget) {
    turtleWidget->setParent(e->widget);
    if (!hidden_.count(t->id) && t->widget) t->widget->show();
  }
  return true;
}

// Every drawing command starts here. A target that is not ok makes the command do nothing.
QtDrawing::Target QtDrawing::target() {
  Target t;
  t.id = surface();
  ObjectEntry* e = layer_.entry(t.id);
  if (!e) return t;
  t.scale = scale(t.id);
  if (e->kind == Kind::Printer) {
    auto* dialogs = static_cast<QtCommonDialogs*>(layer_.dialogs());
    Printers& printers = dialogs->printers();
    Text why;
    // The printer's document is begun on the first drawing command. If it cannot begin, the
    // command draws nothing.
    if (!printers.printing() && !printers.begin(why)) return t;
    t.printers = &printers;
    t.penWidth = printerPenWidth_;
    // The windows' font is sized in screen pixels; on paper it keeps its size in points.
    t.font = QApplication::font();
    // For example, a 16-pixel font becomes 12 points.
    if (t.font.pixelSize() > 0) t.font.setPointSizeF(t.font.pixelSize() * 72.0 / 96.0);
    t.ok = true;
    return t;
  }
  t.surface = SurfaceOf(layer_, t.id);
  if (!t.surface) return t;
  QImage& image = *t.surface.image;
  // thinLine and the draw modes write 32-bit pixels straight into memory, so the picture is
  // converted once, here.
  if (image.format() != QImage::Format_RGB32) image = image.convertToFormat(QImage::Format_RGB32);
  const DrawingSettings& s = t.surface.canvas->settings;
  t.penWidth = s.penWidth;
  t.drawMode = s.drawMode;
  t.drawStyle = s.drawStyle;
  t.font = t.surface.widget->font();
  t.ok = true;
  return t;
}

// A printer target has no surface, so only a window or picture is told what changed.
void QtDrawing::done(Target& t) {
  if (!t.surface) return;
  t.surface.changed(t.dirty);
  // The startup window shows itself when something is drawn on it.
  if (ObjectEntry* e = layer_.entry(t.id)) showWindowOf(*e);
}

void QtDrawing::showWindowOf(ObjectEntry& element) {
  ObjectEntry* w = layer_.entry(element.window);
  // Only the hidden startup window is shown; other windows keep their visibility.
  if (w && w->id == layer_.startupWindow() && w->widget && !w->widget->isVisible())
    layer_.showWindow(w->id, false, false);
}

// ---- position ----

DrawPoint QtDrawing::position() {
  // Each surface keeps its own position, so switching surfaces does not lose where drawing left
  // off.
  const ObjectId s = surface();
  auto it = positions_.find(s);
  if (it != positions_.end()) return {it->second.x(), it->second.y()};
  // A window starts at its own turtle's centre.
  ObjectEntry* w = layer_.entry(s);
  if (w && w->windowData) {
    auto t = w->windowData->arrays.find({Kind::Turtle, 0});
    if (ObjectEntry* turtleEntry =
            t == w->windowData->arrays.end() ? nullptr : layer_.entry(t->second);
        turtleEntry && turtleEntry->widget) {
      const QRect r = turtleEntry->widget->geometry();
      const double f = scale(s);
      // The turtle's centre in units. A 32×32 turtle at (100, 50) with scale 1 gives (116, 66).
      return {(r.x() + r.width() / 2.0) / f, (r.y() + r.height() / 2.0) / f};
    }
  }
  return {0, 0};
}

void QtDrawing::setPosition(DrawPoint point) {
  const ObjectId s = surface();
  positions_[s] = QPointF(point.x, point.y);
  // New elements are placed where drawing left off.
  if (ObjectEntry* w = layer_.entry(s); w && w->windowData) {
    const double f = scale(s);
    // drawingPosition is kept in pixels, so the units are scaled and rounded here.
    w->windowData->drawingPosition = QPoint(whole(point.x * f), whole(point.y * f));
  }
}

void QtDrawing::moveTo(DrawPoint point) {
  setPosition(point);
  // The turtle follows only on a window; on other surfaces only the stored position moves.
  if (layer_.isWindow(surface())) placeTurtle(point);
}

DrawPoint QtDrawing::centre() {
  const ObjectId s = surface();
  ObjectEntry* e = layer_.entry(s);
  if (!e) return {0, 0};
  const double f = scale(s);
  if (e->kind == Kind::Printer) {
    auto* dialogs = static_cast<QtCommonDialogs*>(layer_.dialogs());
    const QRect page = dialogs->printers().printer().pageLayout().paintRectPixels(
        dialogs->printers().printer().resolution());
    // The centre of the printable area, in the printer's units.
    return {page.width() / 2.0 / f, page.height() / 2.0 / f};
  }
  if (!e->widget) return {0, 0};
  return {e->widget->width() / 2.0 / f, e->widget->height() / 2.0 / f};
}

int QtDrawing::penWidth() {
  Target t = target();
  return t.ok ? t.penWidth : 1;
}

void QtDrawing::setPenWidth(int width) {
  // Widths below 1 become 1. The printer keeps its own width, which clear resets.
  width = std::max(width, 1);
  if (ObjectEntry* e = layer_.entry(surface()); e && e->kind == Kind::Printer) {
    printerPenWidth_ = width;
    return;
  }
  if (Surface s = SurfaceOf(layer_, surface())) s.canvas->settings.penWidth = width;
}

// ---- shapes ----

void QtDrawing::drawShape(Target& t, QRect bounds, ColourValue colour,
                          const std::function<void(QPainter&)>& paint) {
  // Runs `paint` with the command's pen. On paper it paints directly. On a surface the work is
  // clipped to `bounds`, which must enclose everything `paint` touches, and that area is added to
  // the dirty area.
  const QColor pen = QtColour(colour);
  if (t.printers) {
    QPainter& p = t.printerPainter();
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(pen, t.penWidth));
    p.setBrush(Qt::NoBrush);
    paint(p);
    p.restore();
    return;
  }
  QImage& image = *t.surface.image;
  bounds = bounds.intersected(image.rect());
  if (bounds.isEmpty()) return;
  t.dirty |= bounds;
  // In mode 13 the shape is painted directly, with no per-pixel pass.
  if (t.drawMode == 13) {
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(pen, t.penWidth));
    paint(p);
    return;
  }
  // Other drawing modes combine the pen with what is there, pixel by pixel: the shape is
  // drawn as a mask first.
  QImage mask(bounds.size(), QImage::Format_ARGB32_Premultiplied);
  mask.fill(Qt::transparent);
  {
    QPainter p(&mask);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.translate(-bounds.topLeft());
    p.setPen(QPen(Qt::black, t.penWidth));
    paint(p);
  }
  const QRgb penRgb = pen.rgb();
  // Every mask pixel with any alpha takes the raster operation once, so a shape drawn in mode 7
  // inverts each of its pixels exactly once.
  for (int y = 0; y < mask.height(); ++y) {
    const QRgb* m = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
    QRgb* d = reinterpret_cast<QRgb*>(image.scanLine(y + bounds.y())) + bounds.x();
    for (int x = 0; x < mask.width(); ++x)
      if (qAlpha(m[x])) d[x] = RasterOperation(t.drawMode, penRgb, d[x]);
  }
}

void QtDrawing::thinLine(Target& t, QPoint from, QPoint to, ColourValue colour) {
  if (t.drawStyle == 5) return;  // the invisible pen
  t.dirty |= QRect(from, to).normalized();
  const std::vector<int>& pattern = stylePattern(t.drawStyle);
  const QRgb pen = rgbOf(colour);
  QImage& image = *t.surface.image;
  // A line far longer than the picture is cut to the part near it first, so a huge
  // coordinate costs no time.
  const int reach = 4 * (image.width() + image.height());
  // The limit is the Manhattan length: four times the picture's width plus height, and never less
  // than 65536.
  if (std::abs(to.x() - from.x()) + std::abs(to.y() - from.y()) > std::max(reach, 65536)) {
    QLineF l(from, to);
    const QRectF area = QRectF(image.rect()).adjusted(-2, -2, 2, 2);
    QPointF a = l.p1(), b = l.p2();
    // The segment is clipped parametrically to the picture enlarged by 2 pixels on each side. t0
    // and t1 are the fractions of the line that enter and leave that area. A nonzero `d[k]`
    // narrows the interval, and an empty interval means nothing is visible.
    double t0 = 0, t1 = 1;
    const double d[2] = {b.x() - a.x(), b.y() - a.y()};
    const double lo[2] = {area.left() - a.x(), area.top() - a.y()};
    const double hi[2] = {area.right() - a.x(), area.bottom() - a.y()};
    for (int k = 0; k < 2; ++k) {
      if (d[k] == 0) {
        // A line parallel to this axis and outside the area's slab never enters it.
        if (lo[k] > 0 || hi[k] < 0) return;
        continue;
      }
      double u0 = lo[k] / d[k], u1 = hi[k] / d[k];
      if (u0 > u1) std::swap(u0, u1);
      t0 = std::max(t0, u0);
      t1 = std::min(t1, u1);
    }
    if (t0 >= t1) return;
    // The end point now lies inside the enlarged area. Because the loop stops before `to`, the
    // clipped line may lose its last visible pixel only near the border.
    from = QPoint(whole(a.x() + t0 * d[0]), whole(a.y() + t0 * d[1]));
    to = QPoint(whole(a.x() + t1 * d[0]), whole(a.y() + t1 * d[1]));
  }
  // Bresenham's steps from the start, stopping before the end point.
  int x = from.x(), y = from.y();
  const int dx = std::abs(to.x() - x), dy = -std::abs(to.y() - y);
  const int sx = x < to.x() ? 1 : -1, sy = y < to.y() ? 1 : -1;
  int error = dx + dy;
  size_t run = 0;
  // `left` counts the pixels remaining in the current on or off run.
  int left = pattern.empty() ? 0 : pattern[0];
  // The pixels are reached through the picture's memory directly: asking the picture for a
  // row and its bounds at every pixel cost more than the rest of the line.
  const int width = image.width(), height = image.height();
  uchar* const bits = image.bits();  // one detach for the whole line
  const qsizetype stride = image.bytesPerLine();
  // The end point is never drawn. Consecutive segments therefore do not draw their shared point
  // twice, which would undo it in an inverting mode.
  while (x != to.x() || y != to.y()) {
    const bool on = pattern.empty() || run % 2 == 0;
    // Pixels outside the picture still advance the pattern, so dashes stay aligned where a line
    // enters the picture.
    if (on && x >= 0 && x < width && y >= 0 && y < height) {
      QRgb* d = reinterpret_cast<QRgb*>(bits + stride * y) + x;
      *d = RasterOperation(t.drawMode, pen, *d);
    }
    if (!pattern.empty() && --left == 0) {
      run = (run + 1) % pattern.size();
      left = pattern[run];
    }
    const int e2 = 2 * error;
    if (e2 >= dy) error += dy, x += sx;
    if (e2 <= dx) error += dx, y += sy;
  }
}

void QtDrawing::line(DrawPoint fromUnits, DrawPoint toUnits, ColourValue colour) {
  Target t = target();
  if (!t.ok) return;
  const QPoint from(whole(fromUnits.x * t.scale), whole(fromUnits.y * t.scale));
  const QPoint to(whole(toUnits.x * t.scale), whole(toUnits.y * t.scale));
  // Only one-pixel lines on a window or picture take the Bresenham path. Wider pens and printers
  // go through QPainter with round caps, and the bounds are widened by the pen width to hold those
  // caps.
  if (t.surface && t.penWidth == 1) {
    thinLine(t, from, to, colour);
  } else {
    const int w = t.penWidth;
    drawShape(t, QRect(from, to).normalized().adjusted(-w, -w, w, w), colour, [&](QPainter& p) {
      QPen pen = p.pen();
      pen.setCapStyle(Qt::RoundCap);
      p.setPen(pen);
      p.drawLine(from, to);
    });
  }
  done(t);
}

void QtDrawing::box(DrawPoint a, DrawPoint b, ColourValue colour, bool filled) {
  Target t = target();
  if (!t.ok) return;
  const QPoint p1(whole(a.x * t.scale), whole(a.y * t.scale));
  const QPoint p2(whole(b.x * t.scale), whole(b.y * t.scale));
  // The box covers the pixels from the smaller corner up to, not including, the larger.
  const QRect r(QPoint(std::min(p1.x(), p2.x()), std::min(p1.y(), p2.y())),
                QPoint(std::max(p1.x(), p2.x()) - 1, std::max(p1.y(), p2.y()) - 1));
  // For corners (10, 10) and (20, 15), r runs from (10, 10) to (19, 14): 10 × 5 pixels. Equal x or
  // y corners give an empty box and nothing is drawn.
  if (r.isEmpty()) return;
  if (filled) {
    drawShape(t, r, colour, [&](QPainter& p) { p.fillRect(r, QtColour(colour)); });
  } else if (t.surface && t.penWidth == 1) {
    const QPoint tl = r.topLeft(), tr = r.topRight(), bl = r.bottomLeft(), br = r.bottomRight();
    // thinLine leaves out its end point, so the top and bottom edges are extended by one pixel to
    // reach the right column.
    thinLine(t, tl, tr + QPoint(1, 0), colour);
    if (r.height() > 1) thinLine(t, bl, br + QPoint(1, 0), colour);
    // The sides run from the row below the top to the row above the bottom, and are skipped when
    // the box is too small. Each pixel is drawn once, so inverting modes do not cancel at corners
    // or in boxes one or two pixels high or wide.
    if (r.height() > 2) {
      thinLine(t, tl + QPoint(0, 1), bl, colour);
      if (r.width() > 1) thinLine(t, tr + QPoint(0, 1), br, colour);
    }
  } else {
    const int w = t.penWidth;
    drawShape(t, r.adjusted(-w, -w, w, w), colour, [&](QPainter& p) {
      p.setBrush(Qt::NoBrush);
      p.drawRect(QRectF(r).adjusted(0, 0, -1, -1));
    });
  }
  done(t);
}

void QtDrawing::ellipse(DrawPoint topLeft, double width, double height, ColourValue colour,
                        bool filled) {
  Target t = target();
  if (!t.ok) return;
  QRect r(whole(topLeft.x * t.scale), whole(topLeft.y * t.scale), whole(width * t.scale),
          whole(height * t.scale));
  r = r.normalized();
  // A zero width or height draws nothing; negative sizes are turned around by normalized first.
  if (r.width() < 1 || r.height() < 1) return;
  const int w = t.penWidth;
  drawShape(t, r.adjusted(-w, -w, w, w), colour, [&](QPainter& p) {
    QPen pen = p.pen();
    const QColor ink = pen.color();
    // Style 5 gives no outline, but a filled ellipse is still painted with the pen colour. Dash
    // styles apply only to one-pixel pens, so wider outlines are solid.
    if (t.drawStyle == 5)
      pen = Qt::NoPen;
    else if (t.drawStyle >= 1 && t.drawStyle <= 4 && w == 1)
      pen.setStyle(Qt::PenStyle(t.drawStyle + 1));  // Qt's dash styles follow the same order
    p.setPen(pen);
    p.setBrush(filled ? QBrush(ink) : QBrush(Qt::NoBrush));
    p.drawEllipse(QRectF(r).adjusted(0, 0, -1, -1));
  });
  done(t);
}

void QtDrawing::dot(ColourValue colour) {
  Target t = target();
  if (!t.ok) return;
  const DrawPoint at = position();
  const QPoint c(whole(at.x * t.scale), whole(at.y * t.scale));
  const int w = t.penWidth;
  // A one-pixel dot is the pixel at the current position, so it also follows the draw mode.
  if (w == 1) {
    drawShape(t, QRect(c, QSize(1, 1)), colour,
              [&](QPainter& p) { p.fillRect(QRect(c, QSize(1, 1)), p.pen().color()); });
  } else {
    // A round dot: the pixels of the square whose middles are within half the width of
    // the square's middle.
    const QRect r(c.x() - w / 2, c.y() - w / 2, w, w);
    const QPointF middle = QRectF(r).center();
    drawShape(t, r, colour, [&](QPainter& p) {
      // For w = 4 the square starts 2 pixels up and left of the position. Its pixels whose centres
      // lie within 2.0 of the square's centre are filled, which leaves the four corners out.
      for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
          if (std::hypot(x + 0.5 - middle.x(), y + 0.5 - middle.y()) <= w / 2.0)
            p.fillRect(QRect(x, y, 1, 1), p.pen().color());
    });
  }
  done(t);
}

void QtDrawing::text(TextView text, ColourValue colour) {
  Target t = target();
  if (!t.ok) return;
  QFont font = t.font;
  // Text is drawn in the pen colour with plain painting and no antialiasing. It ignores the draw
  // mode and records no dirty area, so the whole surface counts as changed.
  font.setStyleStrategy(QFont::NoAntialias);
  const DrawPoint start = position();
  double x = start.x * t.scale, y = start.y * t.scale;
  // Lines are split on carriage returns only.
  const TextList lines = split(Text(text), u"\r");
  std::unique_ptr<QPainter> own;
  QPainter* p = nullptr;
  if (t.printers) {
    p = &t.printerPainter();
    p->save();
  } else {
    own = std::make_unique<QPainter>(t.surface.image);
    p = own.get();
  }
  p->setFont(font);
  p->setPen(QtColour(colour));
  // Metrics are taken for the device painted on, so printer lines are spaced in printer pixels.
  const QFontMetrics metrics(font, p->device());
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) {
      // Each further line starts at the left edge, one line lower.
      x = 0;
      y += metrics.height();
    }
    p->drawText(QPointF(x, y + metrics.ascent()), qtText(lines[i]));
    // Only single-line text moves the position along by its advance.
    if (lines.size() == 1) x += metrics.horizontalAdvance(qtText(lines[i]));
  }
  if (t.printers) p->restore();
  own.reset();
  // Single-line text leaves the position after its last character. Several lines leave it at the
  // left edge below the last one: three lines from y = 10 with a line height of 16 are drawn at
  // 10, 26 and 42, and the position ends at 58 / scale.
  if (lines.size() == 1)
    setPosition({x / t.scale, start.y});
  else
    setPosition({0, (y + metrics.height()) / t.scale});
  done(t);
}

void QtDrawing::fill(DrawPoint seed, ColourValue colour) {
  Target t = target();
  // Filling works only on a picture in memory, so it does nothing on a printer.
  if (!t.ok || !t.surface) return;
  FloodFill(*t.surface.image, QPoint(whole(seed.x * t.scale), whole(seed.y * t.scale)),
            rgbOf(colour));
  done(t);
}

void QtDrawing::stamp(std::optional<DrawPoint> topLeft, double sx, double sy) {
  TurtleWidget* turtleWidget = turtle();
  Target t = target();
  if (!t.ok || !turtleWidget) return;
  const QImage& picture = turtleWidget->picture();
  QPointF place;
  if (topLeft) {
    place = QPointF(topLeft->x * t.scale, topLeft->y * t.scale);
  } else {
    // Without a corner, the turtle's picture is centred on the current position.
    const DrawPoint at = position();
    place =
        QPointF(at.x * t.scale - picture.width() / 2.0, at.y * t.scale - picture.height() / 2.0);
  }
  auto paint = [&](QPainter& p) {
    // The corner is rounded to whole pixels before scaling, and the scaling is about that corner.
    p.translate(QPoint(whole(place.x()), whole(place.y())));
    p.scale(sx, sy);
    p.drawImage(0, 0, picture);
  };
  if (t.printers) {
    QPainter& p = t.printerPainter();
    p.save();
    paint(p);
    p.restore();
  } else {
    QPainter p(t.surface.image);
    paint(p);
  }
  done(t);
}

std::optional<ColourValue> QtDrawing::pixel(DrawPoint point) {
  Target t = target();
  if (!t.ok || !t.surface) return std::nullopt;
  const QPoint at(whole(point.x * t.scale), whole(point.y * t.scale));
  // Points outside the picture, and any printer target, give no colour.
  if (!t.surface.image->rect().contains(at)) return std::nullopt;
  const QColor c = t.surface.image->pixelColor(at);
  return Rgb(c.red(), c.green(), c.blue());
}

bool QtDrawing::clear(ObjectId object) {
  // kNoObject means the current surface. Only window, picture and printer kinds can be cleared.
  if (object == kNoObject) object = surface();
  ObjectEntry* e = layer_.entry(object);
  if (!e || !isSurfaceKind(*e)) return false;
  if (e->kind == Kind::Printer) {
    printerPenWidth_ = 1;
    return true;
  }
  Surface s = SurfaceOf(layer_, object);
  if (!s) return false;
  s.canvas->settings.penWidth = 1;
  s.canvas->pictureSize = QSize();  // its picture is gone with the drawing
  // Setting the background again repaints the picture with it, which wipes the drawing.
  s.canvas->setBackground(s.canvas->background());
  s.changed();
  showWindowOf(*e);
  return true;
}

// ---- the turtle ----

TurtleWidget* QtDrawing::turtle(ObjectEntry** entry) {
  ObjectEntry* e = layer_.entry(layer_.currentTurtle());
  if (!e || e->kind != Kind::Turtle) return nullptr;
  if (entry) *entry = e;
  // This is null when the current turtle's widget is not a TurtleWidget.
  return dynamic_cast<TurtleWidget*>(e->widget.data());
}

void QtDrawing::reveal(ObjectEntry& t) {
  // A turtle the script hid stays hidden until showTurtle(true) removes it from `hidden_`.
  if (hidden_.count(t.id) || !t.widget) return;
  if (!t.widget->isVisible()) t.widget->show();
  showWindowOf(t);
}

void QtDrawing::placeTurtle(DrawPoint centre) {
  ObjectEntry* e = nullptr;
  TurtleWidget* w = turtle(&e);
  if (!w) return;
  const double f = scale(surface());
  // The centre in units becomes the widget's top-left corner in pixels.
  w->move(whole(centre.x * f - w->width() / 2.0), whole(centre.y * f - w->height() / 2.0));
  reveal(*e);
}

void QtDrawing::showTurtle(bool shown) {
  ObjectEntry* e = nullptr;
  TurtleWidget* w = turtle(&e);
  if (!w) return;
  if (shown) {
    hidden_.erase(e->id);
    reveal(*e);
  } else {
    // Recording the id keeps reveal, which other turtle commands call, from showing the turtle
    // again.
    hidden_.insert(e->id);
    w->hide();
  }
}

void QtDrawing::setTurtleBearing(int bearing) {
  ObjectEntry* e = nullptr;
  TurtleWidget* w = turtle(&e);
  if (!w) return;
  const QImage& picture = StandardTurtlePicture(bearing);
  // Comparing cache keys skips replacing a picture that is already shown.
  if (w->picture().cacheKey() != picture.cacheKey()) w->setPictureKeepingCentre(picture);
  reveal(*e);
}

bool QtDrawing::setTurtlePicture(TextView spec) {
  ObjectEntry* e = nullptr;
  // Without a current turtle there is nothing to change, and that counts as success.
  if (!turtle(&e)) return true;
  Pictures* pictures = layer_.pictures();
  if (!pictures || !pictures->loadPicture(e->id, spec, false)) return false;
  reveal(*e);
  return true;
}

bool QtDrawing::shiftElement(ObjectId element, double dx, double dy) {
  ObjectEntry* e = layer_.entry(element);
  // Windows and objects without a widget are not moved and give false.
  if (!e || e->kind == Kind::Window || !e->widget) return false;
  // Fractions of a pixel are kept for the next move, so many small moves add up.
  QPointF& rest = shiftRests_[element];
  rest += QPointF(dx, dy);
  // Truncation is toward zero, so moves of 0.4 three times give steps of 0, 0 and 1, leaving 0.2.
  // Moves of -0.4 add up the same way in the other direction.
  const QPoint step(static_cast<int>(std::trunc(rest.x())), static_cast<int>(std::trunc(rest.y())));
  rest -= step;
  e->widget->move(e->widget->pos() + step);
  return true;
}

}  // namespace orv
