// Shapes and lines: their widgets and properties.
#include "objects/shapes.h"

#include <QPainter>
#include <algorithm>

#include "core/engine.h"
#include "core/errors.h"
#include "core/evaluate.h"
#include "objects/element_kinds.h"
#include "objects/elements.h"
#include "objects/properties.h"
#include "objects/property_table.h"
#include "objects/qt_text.h"
#include "ui/pictures.h"
#include "util/brackets.h"
#include "util/colour.h"
#include "util/japanese.h"
#include "util/numbers.h"
#include "util/serialize.h"

namespace orv::prop {
namespace {

// A name's index is the number stored in ShapeWidget::shape, and paintEvent branches on those
// numbers.
constexpr const char16_t* kShapeNames[] = {u"長方形", u"正方形", u"楕円", u"円", u"丸めの長方形"};

// dynamic_cast gives null for any other widget, and the entries below dereference it unchecked.
ShapeWidget* shapeWidget(ObjectEntry& o) {
  return dynamic_cast<ShapeWidget*>(o.widget.data());
}

}  // namespace

const PropertyTable& shapeTable() {
  static const PropertyTable table{
      {{u"形"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         out = nameOfNumber(shapeWidget(o)->shape, kShapeNames);
         return true;
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         shapeWidget(o)->shape = namedNumber(r, kShapeNames);
         // update schedules a repaint so paintEvent draws the new value; without it the change
         // would show only at the next unrelated repaint.
         o.widget->update();
         return true;
       }},
      {{u"線の太さ"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         return out = intText(shapeWidget(o)->borderWidth), true;
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         // Negative widths are stored as 0; for example, -3 becomes 0.
         shapeWidget(o)->borderWidth = std::max(whole(r.Number), 0);
         o.widget->update();
         return true;
       }},
      {{u"線の色"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         out = ColourText(colourValue(shapeWidget(o)->borderColour));
         return true;
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         shapeWidget(o)->borderColour = QtColour(ColourFromText(r.Value));
         o.widget->update();
         return true;
       }},
      {{u"線の種類"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         return out = intText(shapeWidget(o)->borderStyle), true;
       },
       [](Orv& engine, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         const int style = whole(r.Number);
         // Text that IsNumber rejects is refused even when its number falls in 0..6. After the
         // error is reported, the old style stays and the call still counts as handled.
         if (style < 0 || style > 6 || !IsNumber(r.Value)) {
           ReportError(engine, ErrorCode::InvalidNumber, MsgIcon::Error, r.Value);
           return true;
         }
         shapeWidget(o)->borderStyle = style;
         o.widget->update();
         return true;
       }},
  };
  return table;
}

}  // namespace orv::prop

namespace orv {

void ShapeWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing, false);
  // Indexed by borderStyle; index 6 repeats SolidLine.
  static constexpr Qt::PenStyle kStyles[] = {Qt::NoPen,    Qt::SolidLine,   Qt::DashLine,
                                             Qt::DotLine,  Qt::DashDotLine, Qt::DashDotDotLine,
                                             Qt::SolidLine};
  // The clamp keeps the index in range even though the setter already limits the style to 0..6.
  QPen pen(borderColour, borderWidth, kStyles[std::clamp(borderStyle, 0, 6)]);
  // Patterns stay patterns only on thin lines, as the platform draws them.
  if (borderWidth > 1 && borderStyle >= 2 && borderStyle <= 5) pen.setStyle(Qt::SolidLine);
  painter.setPen(pen);
  painter.setBrush(fillColour);
  // A stroke is centred on its outline, so insetting by half the pen width, rounded up, keeps it
  // inside the widget: width 3 gives an inset of 2. Style 0 draws no pen and needs no inset.
  const int inset = borderStyle == 0 ? 0 : (borderWidth + 1) / 2;
  QRect r = rect().adjusted(inset, inset, -inset, -inset);
  if (shape == 1 || shape == 3) {
    // Square and circle take the shorter side and are centred: a 100x60 rectangle becomes 60x60,
    // shifted right by 20.
    const int side = std::min(r.width(), r.height());
    r = QRect(r.x() + (r.width() - side) / 2, r.y() + (r.height() - side) / 2, side, side);
  }
  // The final else covers shapes 0 and 1 and any number outside 0..4.
  if (shape == 2 || shape == 3)
    painter.drawEllipse(r);
  else if (shape == 4)
    painter.drawRoundedRect(r, 8, 8);
  else
    painter.drawRect(r);
}

void LineWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(QPen(colour, lineWidth));
  // A rectangle no taller than the pen draws a horizontal line through its middle; the default
  // 100x1 with width 1 gives a line at y=0. Otherwise a narrow one draws a vertical line, and
  // anything else draws a diagonal.
  if (height() <= lineWidth)
    painter.drawLine(0, height() / 2, width(), height() / 2);
  else if (width() <= lineWidth)
    painter.drawLine(width() / 2, 0, width() / 2, height());
  else
    painter.drawLine(0, 0, width() - 1, height() - 1);
}

ElementWidget MakeShape(ObjectEntry&, QWidget* parent) {
  // Default shape size is 65x65.
  return {new ShapeWidget(parent), {65, 65}};
}

ElementWidget MakeLine(ObjectEntry&, QWidget* parent) {
  // The default 100x1 size falls into LineWidget's horizontal case.
  return {new LineWidget(parent), {100, 1}};
}

}  // namespace orv
