// The entry the program start looks up after loading the window module: the object
// layer on Qt with its drawing and its pictures.
#include "media/drawing.h"
#include "media/qt_pictures.h"
#include "window/qt_object_layer.h"

extern "C" __attribute__((visibility("default"))) orv::ObjectLayer* orvanta_make_object_layer(
    const orv::WindowOptions* options) {
  auto* layer = new orv::QtObjectLayer(*options);
  layer->setDrawing(std::make_unique<orv::QtDrawing>(*layer));
  layer->setPictures(std::make_unique<orv::QtPictures>(*layer));
  return layer;
}
