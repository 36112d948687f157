// Timers: an element without a widget that runs its procedure at an interval.
#include <QTimer>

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

// The timer runs only while it is enabled and its interval is above 0. Each setter either restarts
// the timer with the stored interval or stops it, so the two properties can be set in either
// order.
const PropertyTable& timerTable() {
  static const PropertyTable table{
      {{u"時間", u"間隔"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) { return out = intText(o.timerInterval), true; },
       [](Orv& engine, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         const int n = whole(r.Number);
         // An interval over 60000 is warned about but still applied.
         if (n > 60000) ReportMessage(engine, ErrorText::TimerIntervalTooLong, MsgIcon::Warning);
         // A negative interval is warned about and ignored, and the previous interval stays.
         if (n < 0) {
           ReportMessage(engine, ErrorText::TimerIntervalInvalid, MsgIcon::Warning);
           return true;
         }
         o.timerInterval = n;
         // An interval of 0 never fires.
         if (n > 0 && o.timerEnabled)
           o.timer->start(n);
         else
           o.timer->stop();
         return true;
       }},
      {{u"有効"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) { return out = flag(o.timerEnabled), true; },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         o.timerEnabled = truth(r);
         if (o.timerEnabled && o.timerInterval > 0)
           o.timer->start(o.timerInterval);
         else
           o.timer->stop();
         return true;
       }},
  };
  return table;
}

}  // namespace orv::prop

namespace orv {

// The element owns the repeating timer. No widget is returned, and the timer stays stopped until
// 有効 and 時間 allow it to run.
ElementWidget MakeTimer(ObjectEntry& element, QWidget*) {
  element.timer = std::make_unique<QTimer>();
  element.timer->setSingleShot(false);
  return {};
}

}  // namespace orv
