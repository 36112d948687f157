// The surfaces that drawing commands, picture commands and effects draw on: the
// persistent drawing of a window or of a picture box, and the widget that shows it.
#pragma once

#include <QImage>
#include <QWidget>

#include "ui/object_layer.h"

namespace orv {

class QtObjectLayer;
class Canvas;

struct Surface {
  // The drawing itself, at least as large as the widget (its top-left part is what the
  // widget shows); while the surface's drawing is not persistent, a passing copy of it.
  // Draw on it with QPainter, then call `changed`.
  QImage* image = nullptr;
  // The window or picture box that shows it.
  QWidget* widget = nullptr;
  // Its settings (pen width, drawing mode, coordinate unit) and background.
  Canvas* canvas = nullptr;
  explicit operator bool() const { return image && widget; }
  // Shows what was drawn in `area` (all of it when empty): the widget repaints it unless
  // the drawing lock is on.
  void changed(const QRect& area = QRect()) const;
};

// The surface of a window or picture box; an empty Surface for any other object and for
// an object that no longer exists.
Surface SurfaceOf(QtObjectLayer& layer, ObjectId object);

}  // namespace orv
