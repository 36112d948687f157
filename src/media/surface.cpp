// Finding the drawing of a window or picture box.
#include "media/surface.h"

#include "objects/canvas.h"
#include "window/qt_object_layer.h"

namespace orv {

void Surface::changed(const QRect& area) const {
  if (!widget || DrawingLock()) return;
  if (area.isEmpty())
    widget->update();
  else  // a window's drawing starts below its menu bar
    widget->update(area.translated(0, widget->property("orvanta_client_top").toInt()));
}

Surface SurfaceOf(QtObjectLayer& layer, ObjectId object) {
  ObjectEntry* e = layer.entry(object);
  if (!e || !e->widget) return {};
  Canvas* canvas = CanvasOf(e->widget.data());
  if (!canvas) return {};
  // A widget not shown yet has had no resize event: the drawing covers it now.
  canvas->cover(e->widget->size());
  return {&canvas->target(), e->widget.data(), canvas};
}

}  // namespace orv
