// Picture boxes, images and frames: their widgets and properties.
#include "ui/pictures.h"

#include <qdrawutil.h>

#include <QGroupBox>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>

#include "core/engine.h"
#include "core/errors.h"
#include "core/evaluate.h"
#include "objects/element_kinds.h"
#include "objects/elements.h"
#include "objects/picture_box.h"
#include "objects/properties.h"
#include "objects/property_table.h"
#include "objects/qt_text.h"
#include "util/brackets.h"
#include "util/colour.h"
#include "util/japanese.h"
#include "util/numbers.h"
#include "util/serialize.h"

namespace orv::prop {

const PropertyTable& pictureBoxTable() {
  static const PropertyTable table{
      // Each picture given to the box makes it the picture's size; switched on, it takes
      // the size of the picture it already has.
      {{u"自動調整"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         Canvas* canvas = CanvasOf(o.widget.data());
         // Returns false, leaving the property unhandled, for a widget that has no canvas.
         return canvas && (out = flag(canvas->autoSize), true);
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         Canvas* canvas = CanvasOf(o.widget.data());
         if (!canvas) return false;
         canvas->autoSize = truth(r);
         // The widget is resized only when the switch is turned on and a picture size is known;
         // turning it off leaves the current size.
         if (canvas->autoSize && canvas->pictureSize.isValid())
           o.widget->resize(canvas->pictureSize);
         return true;
       }},
      {{u"枠"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         auto* box = dynamic_cast<PictureBox*>(o.widget.data());
         return box && (out = intText(box->border), true);
       },
       [](Orv& engine, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         auto* box = dynamic_cast<PictureBox*>(o.widget.data());
         if (!box) return false;
         // A value that is not a number, or any number other than 0 or 1, is reported as
         // InvalidNumber and leaves the border unchanged. The setter still returns true because
         // the property itself was handled.
         const int style = whole(r.Number);
         if ((style != 0 && style != 1) || !IsNumber(r.Value)) {
           ReportError(engine, ErrorCode::InvalidNumber, MsgIcon::Error, r.Value);
           return true;
         }
         box->border = style;
         box->update();
         return true;
       }},
  };
  return table;
}

}  // namespace orv::prop

namespace orv {

PictureBox::PictureBox(QWidget* parent) : QWidget(parent) {
  // Its drawing covers all of it: nothing is filled in before it is painted.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void PictureBox::setBackground(const QColor& colour) {
  drawing_.setBackground(colour);
  update();
}

void PictureBox::resizeEvent(QResizeEvent*) {
  // Keeps the drawing at least as large as the widget after each resize.
  drawing_.cover(size());
}

void PictureBox::paintEvent(QPaintEvent* event) {
  // Only the region Qt asks for is repainted. The sunken panel is drawn afterwards, so it lies
  // over the outer pixels of the drawing.
  drawing_.paintOn(this, event->region());
  if (border == 1) {
    QPainter painter(this);
    qDrawWinPanel(&painter, rect(), palette(), true);
  }
}

ElementWidget MakePicture(ObjectEntry&, QWidget* parent) {
  return {new PictureBox(parent), {101, 101}};
}

ElementWidget MakeImage(ObjectEntry&, QWidget* parent) {
  auto* image = new QLabel(parent);
  // The picture is shown at its own size and is not stretched to fit the label.
  image->setScaledContents(false);
  return {image, {32, 32}};
}

ElementWidget MakeFrame(ObjectEntry&, QWidget* parent) {
  return {new QGroupBox(QStringLiteral("フレーム"), parent), {121, 97}};
}

}  // namespace orv
