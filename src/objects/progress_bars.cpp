// Progress bars and sliders: their widgets, properties and events.
#include <QProgressBar>
#include <QSlider>

#include "objects/element_kinds.h"
#include "objects/furniture.h"
#include "objects/property_table.h"
#include "util/numbers.h"

namespace orv::prop {
namespace {

// Index 0 is horizontal and 1 is vertical. namedNumber accepts either name, or else falls back to
// the value's number.
const char16_t* const kOrientations[] = {u"水平", u"垂直"};
// The index of the look is stored in the widget's "orvanta_look" property. Only this table writes
// and reads that property.
const char16_t* const kProgressLooks[] = {u"枠", u"棒"};

// The handlers use the result without a check, so they rely on the entry's widget being the
// QProgressBar that MakeProgressBar creates.
QProgressBar* progress(ObjectEntry& o) {
  return qobject_cast<QProgressBar*>(o.widget.data());
}
QSlider* slider(ObjectEntry& o) {
  return qobject_cast<QSlider*>(o.widget.data());
}

}  // namespace

// The table is built once, on the first call, and later calls return the same one. Names listed
// together in one row, such as 最大値 and 最高値, share a single getter and setter.
const PropertyTable& progressTable() {
  static const PropertyTable table{
      {{u"最大値", u"最高値"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         return out = intText(progress(o)->maximum()), true;
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         // whole rounds to the nearest integer, with halves rounded away from zero, so 7.5 sets 8
         // and -2.5 sets -3.
         return progress(o)->setMaximum(whole(r.Number)), true;
       }},
      {{u"最小値", u"最低値"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         return out = intText(progress(o)->minimum()), true;
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         return progress(o)->setMinimum(whole(r.Number)), true;
       }},
      {{u"数字"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         return out = intText(progress(o)->value()), true;
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         // A value above the maximum shows the maximum.
         QProgressBar* p = progress(o);
         // A value below the minimum shows the minimum. With the range 0 to 100, -5 gives 0 and
         // 150 gives 100.
         return p->setValue(std::clamp(whole(r.Number), p->minimum(), p->maximum())), true;
       }},
      {{u"方向"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         return out =
                    nameOfNumber(progress(o)->orientation() == Qt::Vertical ? 1 : 0, kOrientations),
                true;
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         QProgressBar* p = progress(o);
         // Only 垂直 or the number 1 makes the bar upright. Any other value, such as 2, gives
         // horizontal.
         const bool upright = namedNumber(r, kOrientations) == 1;
         // The width and height are swapped only on a real change, so a 150×20 bar becomes 20×150.
         // Without this test, setting the same orientation again would swap the size back.
         if ((p->orientation() == Qt::Vertical) != upright) {
           p->setOrientation(upright ? Qt::Vertical : Qt::Horizontal);
           p->resize(p->height(), p->width());
         }
         return true;
       }},
      {{u"見た目", u"スタイル"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         // A bar whose look was never set reads back as 0, which gives 枠, because an unset
         // property converts to 0.
         return out = nameOfNumber(progress(o)->property("orvanta_look").toInt(), kProgressLooks),
                true;
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         const int look = namedNumber(r, kProgressLooks);
         // Any number is stored as given. A look of 5 therefore reads back as "5", since
         // nameOfNumber has no name for it.
         progress(o)->setProperty("orvanta_look", look);
         // The percentage text is hidden whichever look is chosen.
         progress(o)->setTextVisible(false);
         return true;
       }},
  };
  return table;
}

// This is the slider's table, built once like the progress bar's. 最大幅 and 最小幅 are the slider's
// page step and single step.
const PropertyTable& sliderTable() {
  static const PropertyTable table{
      {{u"最大幅"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         return out = intText(slider(o)->pageStep()), true;
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         return slider(o)->setPageStep(whole(r.Number)), true;
       }},
      {{u"最小幅"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         return out = intText(slider(o)->singleStep()), true;
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         return slider(o)->setSingleStep(whole(r.Number)), true;
       }},
      {{u"最大値", u"最高値"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         return out = intText(slider(o)->maximum()), true;
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         return slider(o)->setMaximum(whole(r.Number)), true;
       }},
      {{u"最小値", u"最低値"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         return out = intText(slider(o)->minimum()), true;
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         return slider(o)->setMinimum(whole(r.Number)), true;
       }},
      {{u"目盛間隔"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         return out = intText(slider(o)->tickInterval()), true;
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         // The tick interval is in value units. With the range 0 to 10 and an interval of 2, six
         // ticks are drawn.
         return slider(o)->setTickInterval(whole(r.Number)), true;
       }},
      {{u"目盛位置"},
       nullptr,
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         // 0 ticks on both sides' first (above or left), 1 below or right, 2 both, 3 none.
         static const QSlider::TickPosition kStyles[] = {QSlider::TicksAbove, QSlider::TicksBelow,
                                                         QSlider::TicksBothSides, QSlider::NoTicks};
         const int n = whole(r.Number);
         // A number outside 0 to 3, such as 7 or -1, falls back to ticks below, which is the look
         // MakeSlider gives.
         slider(o)->setTickPosition(n >= 0 && n < 4 ? kStyles[n] : QSlider::TicksBelow);
         return true;
       }},
      {{u"数字"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         return out = intText(slider(o)->value()), true;
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         QSlider* s = slider(o);
         // The value is clamped like the progress bar's. With the range 0 to 10, 12 gives 10.
         return s->setValue(std::clamp(whole(r.Number), s->minimum(), s->maximum())), true;
       }},
  };
  return table;
}

}  // namespace orv::prop

namespace orv {

// A new bar runs from 0 to 100 at 0, with its text hidden. The size 150×20 is returned beside the
// widget.
ElementWidget MakeProgressBar(ObjectEntry&, QWidget* parent) {
  auto* bar = new QProgressBar(parent);
  bar->setRange(0, 100);
  bar->setValue(0);
  bar->setTextVisible(false);
  return {bar, QSize(150, 20)};
}

// A new slider runs from 0 to 10, has a page step of 5, and draws a tick at every unit below the
// groove. The size 150×30 is returned beside the widget.
ElementWidget MakeSlider(ObjectEntry&, QWidget* parent) {
  auto* s = new QSlider(Qt::Horizontal, parent);
  s->setRange(0, 10);
  s->setPageStep(5);
  s->setTickPosition(QSlider::TicksBelow);
  s->setTickInterval(1);
  return {s, QSize(150, 30)};
}

}  // namespace orv
