// Drawing and the turtle as the library reaches them: the window module draws; the
// library binds the arguments, keeps the turtle's heading and pen, and does the geometry.
#pragma once

#include <cstdint>
#include <optional>

#include "ui/object_layer.h"
#include "util/text.h"

namespace orv {

// A point on the drawing surface, in the surface's own unit (pixels on windows and picture
// boxes unless their coordinate unit says otherwise, points on the printer).
struct DrawPoint {
  double x = 0;
  double y = 0;
};

// A colour value of the language: red in the low byte; &H80000000 + n is system colour n.
using ColourValue = int64_t;

class Drawing {
 public:
  virtual ~Drawing() = default;

  // ---- the surface ----
  // The window, picture box or printer that drawing goes to (the current window until
  // another is chosen; kNoObject when there is none).
  virtual ObjectId surface() = 0;
  // Chooses the surface and moves the turtle into a window or picture box; false when the
  // object no longer exists. An object that cannot be drawn on takes no drawing.
  virtual bool setSurface(ObjectId object) = 0;
  // The surface's drawing position, and setting it without moving the turtle.
  virtual DrawPoint position() = 0;
  virtual void setPosition(DrawPoint point) = 0;
  // Moves the drawing position; on a window the turtle is centred on it as well.
  virtual void moveTo(DrawPoint point) = 0;
  // The centre of the surface's inner area.
  virtual DrawPoint centre() = 0;
  // The pen width of the surface ("太さ").
  virtual int penWidth() = 0;
  virtual void setPenWidth(int width) = 0;

  // ---- drawing; each swallows a surface that cannot be drawn on ----
  // A line from `from` to `to`, the end point itself left out.
  virtual void line(DrawPoint from, DrawPoint to, ColourValue colour) = 0;
  // A box between two opposite corners, outlined or filled.
  virtual void box(DrawPoint corner, DrawPoint opposite, ColourValue colour, bool filled) = 0;
  // An ellipse in the bounding box from `topLeft`, `width` by `height`.
  virtual void ellipse(DrawPoint topLeft, double width, double height, ColourValue colour,
                       bool filled) = 0;
  // Writes text at the drawing position in the surface's font; CR ends a line. With one
  // line the position ends just after the text on the same line, else at the start of the
  // line after it.
  virtual void text(TextView text, ColourValue colour) = 0;
  // A dot of the pen width at the drawing position.
  virtual void dot(ColourValue colour) = 0;
  // Fills the connected area of the colour at `seed` with `colour`.
  virtual void fill(DrawPoint seed, ColourValue colour) = 0;
  // Paints the turtle's picture scaled by sx, sy, with its top-left corner at `topLeft`,
  // or else placed as the unscaled picture centred on the drawing position would be.
  virtual void stamp(std::optional<DrawPoint> topLeft, double sx, double sy) = 0;
  // The colour of the surface at a point; nullopt where there is no readable pixel.
  virtual std::optional<ColourValue> pixel(DrawPoint point) = 0;
  // Clears a window or picture box (kNoObject: the surface) to its background and sets its
  // pen width to 1; false when the object is not one that is drawn on.
  virtual bool clear(ObjectId object) = 0;

  // ---- the turtle ----
  // Centres the current turtle on a point of its surface.
  virtual void placeTurtle(DrawPoint centre) = 0;
  virtual void showTurtle(bool shown) = 0;
  // Shows the standard picture for a clockwise bearing (0 up, steps of 15 degrees).
  virtual void setTurtleBearing(int bearing) = 0;
  // Gives the turtle a picture by the picture loader (a picture file, an icon of a
  // program or icon file, another element's picture), which reports its own failures;
  // false when the turtle's picture did not change.
  virtual bool setTurtlePicture(TextView spec) = 0;
  // Moves an element by (dx, dy) pixels; false when it is not an element.
  virtual bool shiftElement(ObjectId element, double dx, double dy) = 0;
};

}  // namespace orv
