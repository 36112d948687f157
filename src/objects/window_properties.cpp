// The properties of windows: their kind, state, size of the client area, icon, and the
// drawing settings a window shares with picture boxes.
#include <QIcon>

#include "core/engine.h"
#include "core/errors.h"
#include "core/evaluate.h"
#include "objects/canvas.h"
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

// ---- windows ----

constexpr const char16_t* kWindowKindNames[] = {u"標準",   u"固定",       u"縁無し",
                                                u"ツール", u"固定ツール", u"フルスクリーン"};
// The getter indexes this array with windowState's answer directly, so its order must match: 0
// normal, 1 minimised, 2 maximised.
constexpr const char16_t* kStateNames[] = {u"標準", u"最小化", u"最大化"};
// These names are only stored and read back as their position here, so 中央 is 1 and 最小化 is 3 to a
// script.
constexpr const char16_t* kInitialStateNames[] = {u"標準", u"中央", u"最大化", u"最小化"};

// Minimised is checked first, so a window flagged both minimised and maximised reads 1; full
// screen also counts as 2, and every other state as 0.
int windowState(QWidget* w) {
  const Qt::WindowStates s = w->windowState();
  return s & Qt::WindowMinimized ? 1 : s & (Qt::WindowMaximized | Qt::WindowFullScreen) ? 2 : 0;
}
// Any number other than 1 or 2, such as 0, -1 or 5, clears the state to normal; full screen is
// never set from here.
void setWindowState(QWidget* w, int state) {
  w->setWindowState(state == 1   ? Qt::WindowMinimized
                    : state == 2 ? Qt::WindowMaximized
                                 : Qt::WindowNoState);
}

// The widget's own width and height, inside any frame, unlike 位置と大きさ.
bool getClientSize(ObjectEntry& o, ObjectEntry*, Text& out) {
  out = pair(o.widget->width(), o.widget->height());
  return true;
}
// When listValue gives no two numbers or sizeAllowed refuses, nothing changes, yet the setter
// still answers true, so the property counts as handled.
bool setClientSize(Orv& engine, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
  auto v = listValue(engine, r, 2);
  if (!v || !sizeAllowed(engine, o, (*v)[0], (*v)[1])) return true;
  o.widget->resize((*v)[0], (*v)[1]);
  return true;
}
// The client width and height are set as they are, not through the outer size, so the
// units never mix.
template <int Side>
bool getClientSide(ObjectEntry& o, ObjectEntry*, Text& out) {
  // Side 0 is the width; any other value is the height.
  out = intText(Side == 0 ? o.widget->width() : o.widget->height());
  return true;
}
template <int Side>
bool setClientSide(Orv& engine, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
  // The other side keeps its current value for both the check and the resize: width 300 on a
  // 200×150 window is checked and applied as 300×150.
  const int n = whole(r.Number);
  if (!sizeAllowed(engine, o, Side == 0 ? n : o.widget->width(),
                   Side == 0 ? o.widget->height() : n))
    return true;
  if (Side == 0)
    o.widget->resize(n, o.widget->height());
  else
    o.widget->resize(o.widget->width(), n);
  return true;
}
bool getState(ObjectEntry& o, ObjectEntry*, Text& out) {
  out = kStateNames[windowState(o.widget)];
  return true;
}
bool setState(Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
  // setWindowState turns any answer other than 1 or 2 into the normal state.
  setWindowState(o.widget, namedNumber(r, kStateNames));
  return true;
}
// A comma and the state number follow what getBounds wrote, giving the fifth field that
// setWindowBounds reads back.
bool getWindowBounds(ObjectEntry& o, ObjectEntry* w, Text& out) {
  getBounds(o, w, out);
  out += u"," + intText(windowState(o.widget));
  return true;
}
bool setWindowBounds(Orv& engine, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
  // Read from the value without evaluating its parts.
  TextList parts = SplitArguments(r.Value);
  // Fields are left, top, width, height and state; missing parts stay 0, so "10,20" asks for a 0×0
  // size, which sizeAllowed then judges.
  std::vector<int> v(5, 0);
  for (size_t i = 0; i < 5 && i < parts.size(); ++i)
    v[i] = toInt16(ToNumber(trim(parts[i]))).value_or(0);
  if (!sizeAllowed(engine, o, v[2], v[3])) return true;
  // The rectangle goes through setOuterRect, and the state is applied after it, so a maximised
  // state follows the new geometry.
  setOuterRect(o, QRect(v[0], v[1], v[2], v[3]));
  setWindowState(o.widget, v[4]);
  return true;
}
bool getKind(ObjectEntry& o, ObjectEntry*, Text& out) {
  // style is the index into kWindowKindNames; 位置固定 reads the same number.
  out = nameOfNumber(o.windowData->style, kWindowKindNames);
  return true;
}
bool setKind(Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
  ApplyWindowStyle(o, namedNumber(r, kWindowKindNames));
  return true;
}
bool getTransparency(ObjectEntry& o, ObjectEntry*, Text& out) {
  out = intText(o.windowData->transparency);
  return true;
}
bool setTransparency(Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
  // Clamped, so 150 stores 100 and -5 stores 0; the getter reads this stored percent.
  const int percent = std::clamp(whole(r.Number), 0, 100);
  o.windowData->transparency = percent;
  // 255 − percent / 100 × 255, rounded as the platform's byte is.
  const double alpha = std::nearbyint(255 - percent / 100.0 * 255);
  o.widget->setWindowOpacity(alpha / 255.0);
  return true;
}
bool getOnTop(ObjectEntry& o, ObjectEntry*, Text& out) {
  out = flag(o.windowData->stayOnTop);
  return true;
}
bool setOnTop(Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
  SetStayOnTop(o, truth(r));
  return true;
}
bool getInitialState(ObjectEntry& o, ObjectEntry*, Text& out) {
  out = nameOfNumber(o.windowData->initialState, kInitialStateNames);
  return true;
}
bool setInitialState(Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
  // The number is only stored; nothing here applies it to the widget.
  o.windowData->initialState = namedNumber(r, kInitialStateNames);
  return true;
}
bool getIcon(ObjectEntry& o, ObjectEntry*, Text& out) {
  out = o.windowData->iconFile;
  return true;
}
bool setIcon(Orv& engine, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
  TextList parts = SplitArguments(r.Value);
  // Only the first argument, trimmed, is the file; an empty one clears the icon.
  const Text file = trim(parts.empty() ? Text() : parts[0]);
  if (file.empty()) {
    o.widget->setWindowIcon(QIcon());
  } else {
    QIcon icon(qtText(file));
    // An icon whose file could not be read has no sizes; then an error is reported and both the
    // icon and iconFile stay as they were.
    if (icon.availableSizes().isEmpty()) {
      ReportError(engine, ErrorCode::FileNotFound, MsgIcon::Error, file);
      return true;
    }
    o.widget->setWindowIcon(icon);
  }
  // The whole raw value, not the trimmed file, is stored, so the getter answers exactly what was
  // set.
  o.windowData->iconFile = r.Value;
  return true;
}

template <Qt::WindowType Hint>
bool getWindowHint(ObjectEntry& o, ObjectEntry*, Text& out) {
  out = flag(o.widget->windowFlags().testFlag(Hint));
  return true;
}
template <Qt::WindowType Hint>
bool setWindowHint(Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
  // Changing window flags hides a shown Qt widget, so visibility is noted first and the window is
  // shown again after.
  const bool visible = o.widget->isVisible();
  // CustomizeWindowHint turns off the default title hints, so the one hint set next decides
  // whether its button appears.
  o.widget->setWindowFlag(Qt::CustomizeWindowHint, true);
  o.widget->setWindowFlag(Hint, truth(r));
  if (visible) o.widget->show();
  return true;
}
bool getTaskBar(ObjectEntry& o, ObjectEntry*, Text& out) {
  // Shown on the taskbar reads as the Tool flag being clear.
  out = flag(!o.widget->windowFlags().testFlag(Qt::Tool));
  return true;
}
bool setTaskBar(Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
  const bool visible = o.widget->isVisible();
  // The same re-show as for the other window flags is needed here.
  o.widget->setWindowFlag(Qt::Tool, !truth(r));
  if (visible) o.widget->show();
  return true;
}

// The window's drawing: persistence, drawing mode, line style, lock and coordinate unit.
constexpr const char16_t* kUnitNames[] = {u"標準", u"印刷用", u"ミリメートル", u"センチメートル"};

DrawingSettings* drawingSettings(ObjectEntry& o) {
  // A widget without a canvas gives nullptr, and every entry of the drawing table then answers
  // false instead of touching settings.
  Canvas* canvas = CanvasOf(o.widget.data());
  return canvas ? &canvas->settings : nullptr;
}

}  // namespace

const PropertyTable& windowDrawingTable() {
  static const PropertyTable table{
      {{u"再描画"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         DrawingSettings* s = drawingSettings(o);
         // The comma expression assigns and then yields true, so the lambda answers true only when
         // settings exist.
         return s && (out = flag(s->persistent), true);
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         DrawingSettings* s = drawingSettings(o);
         return s && (s->persistent = truth(r), true);
       }},
      // A drawing mode is always set.
      {{u"描画モード"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         // Any window with a canvas reads 1; the stored drawMode is never read back.
         return drawingSettings(o) && (out = u"1", true);
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         DrawingSettings* s = drawingSettings(o);
         if (!s) return false;
         // Only 1 to 16 is stored; other numbers are ignored but still answer true.
         if (whole(r.Number) >= 1 && whole(r.Number) <= 16) s->drawMode = whole(r.Number);
         return true;
       }},
      {{u"描画スタイル"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         DrawingSettings* s = drawingSettings(o);
         return s && (out = intText(s->drawStyle), true);
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         DrawingSettings* s = drawingSettings(o);
         if (!s) return false;
         // Only 0 to 6 is stored; other numbers leave the style unchanged.
         if (whole(r.Number) >= 0 && whole(r.Number) <= 6) s->drawStyle = whole(r.Number);
         return true;
       }},
      {{u"描画ロック"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         return drawingSettings(o) && (out = flag(DrawingLock()), true);
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         DrawingSettings* s = drawingSettings(o);
         if (!s) return false;
         // DrawingLock() is one shared value assigned through its reference; the same truth also
         // sets this window's persistence, and locking asks for a repaint.
         s->persistent = DrawingLock() = truth(r);
         if (DrawingLock()) o.widget->update();
         return true;
       }},
      {{u"座標"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         DrawingSettings* s = drawingSettings(o);
         return s && (out = nameOfNumber(s->unit, kUnitNames), true);
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         DrawingSettings* s = drawingSettings(o);
         if (!s) return false;
         const int unit = namedNumber(r, kUnitNames);
         // A number outside 0 to 3 leaves the unit as it was.
         if (unit >= 0 && unit <= 3) s->unit = unit;
         return true;
       }},
  };
  return table;
}

const PropertyTable& windowTable() {
  // Built on the first call as a function-local static and reused by every later call.
  static const PropertyTable table{
      {{u"名前"}, getCaption, setCaption},
      // Elements always lie above the window's drawing here, clipped or not: the setting
      // is kept for scripts that read it back.
      {{u"オブジェクト再描画"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         // A dynamic Qt property on the widget, unset at first, so it reads 1 until a script sets
         // 0.
         out = flag(!o.widget->property("orvanta_elements_unclipped").toBool());
         return true;
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         o.widget->setProperty("orvanta_elements_unclipped", !truth(r));
         return true;
       }},
      {{u"中の大きさ"}, getClientSize, setClientSize},
      {{u"中の幅"}, getClientSide<0>, setClientSide<0>},
      {{u"中の高さ"}, getClientSide<1>, setClientSide<1>},
      {{u"状態"}, getState, setState},
      {{u"位置と大きさ"}, getWindowBounds, setWindowBounds},
      {{u"種類"}, getKind, setKind},
      {{u"透明度"}, getTransparency, setTransparency},
      {{u"最前面"}, getOnTop, setOnTop},
      {{u"初期状態"}, getInitialState, setInitialState},
      {{u"アイコン"}, getIcon, setIcon},
      {{u"最小化ボタン"},
       getWindowHint<Qt::WindowMinimizeButtonHint>,
       setWindowHint<Qt::WindowMinimizeButtonHint>},
      {{u"最大化ボタン"},
       getWindowHint<Qt::WindowMaximizeButtonHint>,
       setWindowHint<Qt::WindowMaximizeButtonHint>},
      {{u"システムメニュー"},
       getWindowHint<Qt::WindowSystemMenuHint>,
       setWindowHint<Qt::WindowSystemMenuHint>},
      {{u"タスクバー表示"}, getTaskBar, setTaskBar},
      {{u"変形"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         out = FlagText(o.windowData->shaped);
         return true;
       },
       [](Orv& engine, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         // 1: the window takes the shape of its picture; anything else gives it back.
         Pictures* pictures = engine.ui.objects().pictures();
         // Without the pictures layer the property answers false and nothing changes.
         if (!pictures) return false;
         // Shaped only when the value is exactly 1 and shapeFromPicture succeeds; otherwise the
         // shape is removed, so a failed attempt leaves a plain window.
         o.windowData->shaped = r.Number == 1 && pictures->shapeFromPicture(o.id);
         if (!o.windowData->shaped) pictures->removeShape(o.id);
         return true;
       }},
      // A window without a caption cannot be moved by the user.
      {{u"位置固定"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         // Kinds 2 (縁無し) and 5 (フルスクリーン) have no caption; the entry has no setter, so it can only
         // be read.
         out = flag(o.windowData->style == 2 || o.windowData->style == 5);
         return true;
       },
       nullptr},
  };
  return table;
}

}  // namespace orv::prop
