// Drawing and the turtle on Qt: shapes, text, dots, fills and stamps on the persistent
// drawing of windows and picture boxes and on the printer's page, with the pen width,
// drawing mode, line style and coordinate unit of the surface. No antialiasing: a line
// covers the pixels from its start up to, not including, its end point; a box or an
// ellipse covers its width and height in pixels from its top-left corner.
#pragma once

#include <QImage>
#include <QPointF>
#include <QRect>
#include <functional>
#include <set>
#include <unordered_map>

#include "ui/drawing.h"

class QPainter;

namespace orv {

class QtObjectLayer;
class TurtleWidget;
struct ObjectEntry;

class QtDrawing : public Drawing {
 public:
  explicit QtDrawing(QtObjectLayer& layer) : layer_(layer) {}

  ObjectId surface() override;
  bool setSurface(ObjectId object) override;
  DrawPoint position() override;
  void setPosition(DrawPoint point) override;
  void moveTo(DrawPoint point) override;
  DrawPoint centre() override;
  int penWidth() override;
  void setPenWidth(int width) override;

  void line(DrawPoint from, DrawPoint to, ColourValue colour) override;
  void box(DrawPoint corner, DrawPoint opposite, ColourValue colour, bool filled) override;
  void ellipse(DrawPoint topLeft, double width, double height, ColourValue colour,
               bool filled) override;
  void text(TextView text, ColourValue colour) override;
  void dot(ColourValue colour) override;
  void fill(DrawPoint seed, ColourValue colour) override;
  void stamp(std::optional<DrawPoint> topLeft, double sx, double sy) override;
  std::optional<ColourValue> pixel(DrawPoint point) override;
  bool clear(ObjectId object) override;

  void placeTurtle(DrawPoint centre) override;
  void showTurtle(bool shown) override;
  void setTurtleBearing(int bearing) override;
  bool setTurtlePicture(TextView spec) override;
  bool shiftElement(ObjectId element, double dx, double dy) override;

 private:
  struct Target;
  // The surface as drawing needs it; `ok` is false when it cannot be drawn on.
  Target target();
  // Pixels of the surface per unit of its coordinates.
  double scale(ObjectId surface);
  // Draws a shape in the pen colour with the surface's drawing mode: `paint` draws it
  // with a painter in pixels of the surface, `bounds` holds every pixel it may touch.
  void drawShape(Target& t, QRect bounds, ColourValue colour,
                 const std::function<void(QPainter&)>& paint);
  // A line one pixel wide in the surface's line style, its end point left out.
  void thinLine(Target& t, QPoint from, QPoint to, ColourValue colour);
  void done(Target& t);
  TurtleWidget* turtle(ObjectEntry** entry = nullptr);
  // Shows a turtle the script has not hidden, with its window.
  void reveal(ObjectEntry& turtle);
  void showWindowOf(ObjectEntry& element);

  QtObjectLayer& layer_;
  ObjectId chosen_ = kNoObject;                       // set by "場所"
  std::unordered_map<ObjectId, QPointF> positions_;   // drawing positions, in units
  std::set<ObjectId> hidden_;                         // turtles hidden by "隠れ"
  std::unordered_map<ObjectId, QPointF> shiftRests_;  // fractions of "進" moves
  int printerPenWidth_ = 1;
};

// The pixels of the connected area of the seed's colour (its four neighbours each) take
// `colour`; false when the seed is outside the picture.
bool FloodFill(QImage& image, QPoint seed, QRgb colour);

// The platform's raster operations (1 black … 13 the pen … 16 white) on one pixel.
QRgb RasterOperation(int mode, QRgb pen, QRgb destination);

}  // namespace orv
