// Status bars: panels of text, time, date and key states along the window's bottom edge.
#include <QtGui/qguiapplication_platform.h>
#include <dlfcn.h>

#include <QDateTime>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <optional>

#include "core/evaluate.h"
#include "objects/element_kinds.h"
#include "objects/furniture.h"
#include "objects/property_table.h"
#include "objects/qt_text.h"
#include "util/numbers.h"
#include "util/serialize.h"

namespace orv {
namespace {

// Whether a lock key is on, where the platform tells it: on X11 the keyboard's named
// indicator ("Caps Lock"), through the X library Qt has loaded already. Elsewhere
// (Wayland, the offscreen platform) nobody knows, and the panel shows the key as on.
std::optional<bool> lockKeyOn(const char* indicator) {
#if QT_CONFIG(xcb)
  // qGuiApp is null before the application exists, and nativeInterface gives null off X11; either
  // case yields "unknown".
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  Display* display = x11 ? x11->display() : nullptr;
  if (!display) return std::nullopt;
  using InternAtom = unsigned long (*)(Display*, const char*, int);
  using NamedIndicator = int (*)(Display*, unsigned int, unsigned long, int*, int*, void*, void*);
  // RTLD_NOLOAD returns a handle only if libX11 is already loaded and never loads it. The static
  // keeps the first result for the whole process, including a failed one.
  static void* xlib = ::dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
  if (!xlib) return std::nullopt;
  // Symbols are resolved once and cached with the handle.
  static auto intern = reinterpret_cast<InternAtom>(::dlsym(xlib, "XInternAtom"));
  static auto named = reinterpret_cast<NamedIndicator>(::dlsym(xlib, "XkbGetNamedIndicator"));
  if (!intern || !named) return std::nullopt;
  const unsigned int kCoreKeyboard = 0x100;  // XkbUseCoreKbd
  int index = 0, on = 0;
  // XInternAtom with only_if_exists 0 always yields an atom for the name. A zero return from
  // XkbGetNamedIndicator means no answer, reported as unknown.
  if (!named(display, kCoreKeyboard, intern(display, indicator, 0), &index, &on, nullptr, nullptr))
    return std::nullopt;
  return on != 0;
#else
  (void)indicator;
  return std::nullopt;
#endif
}

}  // namespace

// One panel: its text, or what its style shows (0 text, 5 time, 6 date; 1 Caps, 2 Num,
// 3 Ins, 4 Scroll, 7 Kana show the key's name).
struct Panel {
  // Parented to the StatusBar; clear deletes it.
  QLabel* label = nullptr;
  Text text;
  int style = 0;
  // width applies only when autoSize is 0; minimumWidth is a floor in every mode.
  int width = 100;
  int minimumWidth = 10;
  // 0 draws no frame, 2 draws a raised panel, and any other value draws a sunken one.
  int bevel = 1;
  int autoSize = 0;  // 0 標準, 1 均等 (shares the free width), 2 自動 (its text's width)
  // 0 left, 1 centre, 2 right; any other value aligns left.
  int alignment = 0;
};

class StatusBar : public QWidget {
 public:
  explicit StatusBar(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(2);
    auto* clock = new QTimer(this);
    // The one-second timer repaints every panel, so the time, date and lock-key states stay
    // current.
    QObject::connect(clock, &QTimer::timeout, this, [this] { refresh(); });
    clock->start(1000);
    // A new bar starts with one empty panel.
    add(Text());
  }
  std::vector<Panel>& panels() { return panels_; }
  void clear() {
    // Deleting a label also takes it out of the layout, so layout items keep matching panels_.
    for (Panel& p : panels_) delete p.label;
    panels_.clear();
  }
  void add(const Text& text) {
    Panel p;
    p.label = new QLabel(this);
    p.label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    p.text = text;
    // Appending to the row and to panels_ together keeps panel i at layout item i, which refresh
    // relies on for setStretch(i).
    layout()->addWidget(p.label);
    panels_.push_back(p);
    refresh();
  }
  void refresh() {
    // Indexed by style; 5 and 6 are empty because time and date are handled before this lookup.
    static const char16_t* const kKeys[] = {u"",     u"CAPS", u"NUM", u"INS",
                                            u"SCRL", u"",     u"",    u"KANA"};
    // The indicators of the lock keys; the insert mode is no state of the keyboard here.
    static const char* const kIndicators[] = {nullptr,       "Caps Lock", "Num Lock", nullptr,
                                              "Scroll Lock", nullptr,     nullptr,    "Kana"};
    const QDateTime now = QDateTime::currentDateTime();
    // Assumes the QHBoxLayout installed by the constructor.
    auto* row = static_cast<QHBoxLayout*>(layout());
    for (size_t i = 0; i < panels_.size(); ++i) {
      Panel& p = panels_[i];
      QString shown = qtText(p.text);
      if (p.style == 5)
        shown = now.toString(QStringLiteral("HH:mm"));
      else if (p.style == 6)
        shown = now.toString(QStringLiteral("yyyy/MM/dd"));
      else if (p.style > 0 && p.style < 8)
        shown = qtText(kKeys[p.style]);
      p.label->setText(shown);
      // A lock key's name is greyed while the key is off.
      const char* indicator = p.style > 0 && p.style < 8 ? kIndicators[p.style] : nullptr;
      // An indicator-less style such as 3 (INS) stays enabled, and an unknown key state counts as
      // on.
      p.label->setEnabled(!indicator || lockKeyOn(indicator).value_or(true));
      static const Qt::Alignment kAlign[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
      p.label->setAlignment(
          (p.alignment >= 0 && p.alignment < 3 ? kAlign[p.alignment] : Qt::AlignLeft) |
          Qt::AlignVCenter);
      p.label->setFrameShadow(p.bevel == 2 ? QFrame::Raised : QFrame::Sunken);
      p.label->setFrameShape(p.bevel == 0 ? QFrame::NoFrame : QFrame::Panel);
      p.label->setMinimumWidth(p.minimumWidth);
      if (p.autoSize == 1) {
        // setFixedWidth in another mode also set a maximum; lifting it here lets stretch 1 share
        // the free width equally among such panels.
        p.label->setMaximumWidth(QWIDGETSIZE_MAX);
        row->setStretch(static_cast<int>(i), 1);
      } else if (p.autoSize == 2) {
        // The width of the shown text, but never below minimumWidth.
        p.label->setFixedWidth(std::max(p.minimumWidth, p.label->sizeHint().width()));
        row->setStretch(static_cast<int>(i), 0);
      } else {
        // For example, width 5 with minimumWidth 10 gives 10.
        p.label->setFixedWidth(std::max(p.minimumWidth, p.width));
        row->setStretch(static_cast<int>(i), 0);
      }
    }
  }

 private:
  std::vector<Panel> panels_;
};

namespace prop {
namespace {

// Indices are the numbers stored in Panel::autoSize and Panel::alignment.
const char16_t* const kAutoSizes[] = {u"標準", u"均等", u"自動"};
const char16_t* const kAlignments[] = {u"左側", u"中央", u"右側"};

StatusBar* bar(ObjectEntry& o) {
  return dynamic_cast<StatusBar*>(o.widget.data());
}

}  // namespace

const PropertyTable& statusBarTable() {
  static const PropertyTable table{
      {{u"追加"},
       nullptr,
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         // No getter: adding is write-only.
         return AddFurnitureItem(o, r.Value, {}), true;
       }},
      {{u"個数"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         // No setter: the count is read-only.
         return out = intText(static_cast<int>(bar(o)->panels().size())), true;
       },
       nullptr},
      {{u"一覧"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         TextList cells;
         for (const Panel& p : bar(o)->panels()) cells.push_back(p.text);
         // Lists each panel's own text, not what time, date or key styles show.
         return out = JoinArrayText(cells), true;
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         // Replaces every panel; each add refreshes the bar.
         bar(o)->clear();
         for (const Text& cell : SplitArrayText(r.Value)) bar(o)->add(cell);
         return true;
       }},
  };
  return table;
}

// Handles names of the form "<n>番目の<sub>": out set means read, null means write. With an engine
// the number part is evaluated as an expression; otherwise it is converted directly.
PropStatus PanelProperty(Orv* engine, ObjectEntry& o, const PropRecord& r, Text* out) {
  const size_t at = r.Name.find(u"番目の");
  if (at == Text::npos) return PropStatus::NotSupported;
  const Text numberText = trim(TextView(r.Name).substr(0, at));
  const double n = engine ? ToNumber(Evaluate(*engine, numberText)) : ToNumber(numberText);
  // at + 3 skips the three UTF-16 units of 番目の.
  const Text sub = trim(TextView(r.Name).substr(at + 3));
  StatusBar* s = bar(o);
  // Panels count from 1: "2番目の幅" gives index 1 and sub "幅". The cast truncates, so 1.9 selects the
  // first panel and 0.5 gives -1, which is out of range.
  const long index = static_cast<long>(n) - 1;
  // A panel out of range leaves the access without effect.
  if (index < 0 || index >= static_cast<long>(s->panels().size())) {
    // A read returns empty text and a write is dropped; both still report Done.
    if (out) out->clear();
    return PropStatus::Done;
  }
  Panel& p = s->panels()[static_cast<size_t>(index)];
  struct Field {
    const char16_t* name;
    int Panel::*number;
  };
  // Sub-properties stored as plain ints, reached through member pointers.
  static const Field kNumbers[] = {{u"種類", &Panel::style},
                                   {u"幅", &Panel::width},
                                   {u"最小幅", &Panel::minimumWidth},
                                   {u"立体表示", &Panel::bevel}};
  if (sub == u"内容") {
    if (out)
      *out = p.text;
    else
      p.text = r.Value;
  } else if (sub == u"自動調整") {
    if (out)
      *out = nameOfNumber(p.autoSize, kAutoSizes);
    else
      p.autoSize = namedNumber(r, kAutoSizes);
  } else if (sub == u"場所") {
    if (out)
      *out = nameOfNumber(p.alignment, kAlignments);
    else
      p.alignment = namedNumber(r, kAlignments);
  } else {
    const Field* field = nullptr;
    for (const Field& f : kNumbers)
      if (sub == f.name) field = &f;
    // Unknown sub-names are reported as unsupported rather than handled.
    if (!field) return PropStatus::NotSupported;
    if (out)
      *out = intText(p.*(field->number));
    else
      p.*(field->number) = whole(r.Number);
  }
  // Writes refresh at once instead of waiting up to a second for the timer.
  if (!out) s->refresh();
  return PropStatus::Done;
}

}  // namespace prop

ElementWidget MakeStatusBar(ObjectEntry&, QWidget* parent) {
  // Default size is 300x22.
  return {new StatusBar(parent), QSize(300, 22)};
}

void AddStatusPanel(QWidget* widget, const Text& text) {
  // A widget that is not a StatusBar is silently ignored.
  if (auto* s = dynamic_cast<StatusBar*>(widget)) s->add(text);
}

}  // namespace orv
