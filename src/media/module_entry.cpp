// The entry the program start looks up after loading the window module: the object
// layer on Qt with its drawing and its pictures.
#include "media/drawing.h"
#include "media/qt_pictures.h"
#include "objects/image_lists.h"
#include "window/qt_object_layer.h"

extern "C" __attribute__((visibility("default"))) orv::ObjectLayer* orvanta_make_object_layer(
    const orv::WindowOptions* options) {
  auto* layer = new orv::QtObjectLayer(*options);
  layer->setDrawing(std::make_unique<orv::QtDrawing>(*layer));
  auto pictures = std::make_unique<orv::QtPictures>(*layer);
  orv::QtPictures* reader = pictures.get();
  orv::SetImageReader(
      [reader](orv::TextView spec, int side) { return reader->readForImageList(spec, side); });
  layer->setPictures(std::move(pictures));
  return layer;
}
