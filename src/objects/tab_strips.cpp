// Tab strips: a row of tabs over the area their contents take, its properties and events.
#include <QTabBar>
#include <QVBoxLayout>

#include "core/evaluate.h"
#include "objects/element_kinds.h"
#include "objects/furniture.h"
#include "objects/property_table.h"
#include "objects/qt_text.h"
#include "util/brackets.h"
#include "util/numbers.h"
#include "util/serialize.h"

namespace orv {

// The strip: its tabs along one edge and the frame of the area the tabs' contents take
// (the script places elements there; "中の縦" … give its place).
class TabStrip : public QWidget {
 public:
  // The bar is a child of the strip and is positioned only by arrange(). Calling arrange() here
  // lays it out for the default placement 0 (top) before any resize arrives.
  explicit TabStrip(QWidget* parent) : QWidget(parent), bar_(new QTabBar(this)) {
    bar_->setDrawBase(true);
    bar_->setExpanding(false);
    arrange();
  }
  QTabBar* bar() { return bar_; }
  int placement() const { return placement_; }
  // The number p is stored as it is given, but only 0 to 3 pick a shape: 0 top, 1 bottom, 2 left,
  // 3 right, in the same order as kPlacements. Any other value draws the tabs on top, and
  // arrange() and inner() treat it as top through their default cases, so all three agree.
  void setPlacement(int p) {
    placement_ = p;
    static const QTabBar::Shape kShapes[] = {QTabBar::RoundedNorth, QTabBar::RoundedSouth,
                                             QTabBar::RoundedWest, QTabBar::RoundedEast};
    bar_->setShape(p >= 0 && p < 4 ? kShapes[p] : QTabBar::RoundedNorth);
    arrange();
  }
  // The area inside the frame, below (beside) the tabs, in the strip's coordinates.
  QRect inner() const {
    // This uses the bar's size hint, the same measure arrange() uses, so the area always starts
    // where the bar ends. Example: a 200×150 strip with tabs on top and a hint height of 24 gives
    // top 24; the 2-pixel inset then yields a 196×122 area at (2, 26).
    const QSize s = bar_->sizeHint();
    QRect r = rect();
    switch (placement_) {
      case 1:
        r.setBottom(r.bottom() - s.height());
        break;
      case 2:
        r.setLeft(r.left() + s.width());
        break;
      case 3:
        r.setRight(r.right() - s.width());
        break;
      default:
        r.setTop(r.top() + s.height());
        break;
    }
    // The 2-pixel inset leaves room for the frame that paintEvent draws around this area.
    return r.adjusted(2, 2, -2, -2);
  }

 protected:
  // Any size change re-lays out the bar, because its length follows the strip's width (top and
  // bottom) or height (left and right).
  void resizeEvent(QResizeEvent*) override { arrange(); }
  void paintEvent(QPaintEvent*) override;

 private:
  // For placements 0 and 1 the bar spans the full width at its hinted height. For 2 and 3 it spans
  // the full height at its hinted width. Placement 1 uses height() - s.height() and placement 3
  // uses width() - s.width() to keep the bar flush with the far edge.
  void arrange() {
    const QSize s = bar_->sizeHint();
    switch (placement_) {
      case 1:
        bar_->setGeometry(0, height() - s.height(), width(), s.height());
        break;
      case 2:
        bar_->setGeometry(0, 0, s.width(), height());
        break;
      case 3:
        bar_->setGeometry(width() - s.width(), 0, s.width(), height());
        break;
      default:
        bar_->setGeometry(0, 0, width(), s.height());
        break;
    }
  }
  QTabBar* bar_;
  int placement_ = 0;
};

}  // namespace orv

#include <QPainter>

namespace orv {

// Draws the frame in the palette's Mid colour. The rectangle is inner() widened again by the
// 2-pixel inset on the left and top, and by 1 pixel on the right and bottom.
void TabStrip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setPen(palette().color(QPalette::Mid));
  p.drawRect(inner().adjusted(-2, -2, 1, 1));
}

namespace prop {
namespace {

// Index i of kPlacements names placement number i, which is the index into kShapes. For
// kTabStyles, 0 is the standard look, and any other number turns on the bar's document mode.
const char16_t* const kPlacements[] = {u"上側", u"下側", u"左側", u"右側"};
const char16_t* const kTabStyles[] = {u"標準", u"ボタン", u"フラット"};

// Returns null when the element's widget is not a TabStrip.
TabStrip* strip(ObjectEntry& o) {
  return dynamic_cast<TabStrip*>(o.widget.data());
}

// "2番目の名前": the tab (from 0) and the sub-property; false when the name has no "番目の".
bool tabAddress(Orv* engine, TextView name, int& index, Text& sub) {
  // "番目の" is three UTF-16 units, so at + 3 is where the sub-property starts. When an engine is
  // given, the number part is evaluated as an expression; otherwise its text is converted
  // directly. The result is shifted from 1-based to 0-based: "2番目の名前" gives index 1 and sub "名前".
  const size_t at = name.find(u"番目の");
  if (at == TextView::npos) return false;
  const Text number = trim(name.substr(0, at));
  index = static_cast<int>(ToNumber(engine ? Evaluate(*engine, number) : number)) - 1;
  sub = trim(name.substr(at + 3));
  return true;
}

// Removes every tab, then adds one per array cell. Each tab's data keeps the caption it was added
// with, so the 選択内容 setter can still find a tab by that caption after its shown text is renamed.
void setList(TabStrip& s, const Text& value) {
  QTabBar* bar = s.bar();
  while (bar->count()) bar->removeTab(0);
  for (const Text& cell : SplitArrayText(value)) {
    const int i = bar->addTab(qtText(cell));
    bar->setTabData(i, qtText(cell));
  }
  s.update();
}

}  // namespace

// The addressed tabs ("N番目の…") take their own path before the table: see TabProperty.
const PropertyTable& tabStripTable() {
  // Built once on first use and shared by every tab strip element.
  static const PropertyTable table{
      {{u"選択内容", u"選択", u""},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         // Reads as empty text when no tab is current, that is, when currentIndex() is -1.
         QTabBar* bar = strip(o)->bar();
         return out = bar->currentIndex() < 0 ? Text()
                                              : scriptText(bar->tabText(bar->currentIndex())),
                true;
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         // The value is first compared with each tab's added caption (its data) and its current
         // text, and the first match wins. Otherwise the record's number is used as a 1-based
         // position, and an out-of-range number changes nothing. Example: the value "3" with no
         // tab called "3" selects the third tab.
         QTabBar* bar = strip(o)->bar();
         const QString wanted = qtText(trim(r.Value));
         for (int i = 0; i < bar->count(); ++i)
           if (bar->tabData(i).toString() == wanted || bar->tabText(i) == wanted) {
             bar->setCurrentIndex(i);
             return true;
           }
         const int n = whole(r.Number) - 1;
         if (n >= 0 && n < bar->count()) bar->setCurrentIndex(n);
         return true;
       }},
      {{u"追加"},
       nullptr,
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         // Adding goes through the shared furniture path with no picture.
         return AddFurnitureItem(o, r.Value, {}), true;
       }},
      {{u"個数"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         return out = intText(strip(o)->bar()->count()), true;
       },
       nullptr},
      {{u"番号"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         // The position is 1-based, so the result is 0 when no tab is current.
         return out = intText(strip(o)->bar()->currentIndex() + 1), true;
       },
       nullptr},
      {{u"配置"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         return out = nameOfNumber(strip(o)->placement(), kPlacements), true;
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         // namedNumber accepts a placement name or its number. Both resolve to the index used by
         // setPlacement.
         return strip(o)->setPlacement(namedNumber(r, kPlacements)), true;
       }},
      {{u"見た目", u"スタイル"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         // The style lives in a dynamic property, and an unset property reads as 0, the standard
         // look.
         return out = nameOfNumber(strip(o)->property("orvanta_style").toInt(), kTabStyles), true;
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         const int style = namedNumber(r, kTabStyles);
         strip(o)->setProperty("orvanta_style", style);
         // Every nonzero style switches the bar to document mode; only 0 keeps the normal base.
         strip(o)->bar()->setDocumentMode(style != 0);
         return true;
       }},
      {{u"区切り線"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         return out = flag(strip(o)->property("orvanta_separators").toBool()), true;
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         // The flag is stored as a dynamic property, and the getter above reads it back from
         // there.
         return strip(o)->setProperty("orvanta_separators", truth(r)), true;
       }},
      {{u"中の縦"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         // Adding the strip's own position gives 中の縦 and 中の横 in the parent's coordinates, which is
         // where the script places elements. Example: a strip at y = 40 with an inner top of 26
         // reads 66. The height and width below need no offset.
         return out = intText(strip(o)->inner().top() + o.widget->y()), true;
       },
       nullptr},
      {{u"中の横"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         return out = intText(strip(o)->inner().left() + o.widget->x()), true;
       },
       nullptr},
      {{u"中の高さ"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         return out = intText(strip(o)->inner().height()), true;
       },
       nullptr},
      {{u"中の幅"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         return out = intText(strip(o)->inner().width()), true;
       },
       nullptr},
      {{u"一覧"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         // Collects the tabs' current shown texts, not their added captions, joined as array text.
         // The setter replaces all tabs through setList.
         QTabBar* bar = strip(o)->bar();
         TextList cells;
         for (int i = 0; i < bar->count(); ++i) cells.push_back(scriptText(bar->tabText(i)));
         return out = JoinArrayText(cells), true;
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         return setList(*strip(o), r.Value), true;
       }},
  };
  return table;
}

// Handles the "N番目の…" names ahead of the table. NotSupported is returned when the name has no such
// address or the sub-property is unknown, so the caller can try other lookups.
PropStatus TabProperty(Orv* engine, ObjectEntry& o, const PropRecord& r, Text* out) {
  int index = 0;
  Text sub;
  if (!tabAddress(engine, r.Name, index, sub)) return PropStatus::NotSupported;
  QTabBar* bar = strip(o)->bar();
  // A tab out of range leaves the access without effect.
  if (index < 0 || index >= bar->count()) {
    if (out) out->clear();
    return PropStatus::Done;
  }
  // Reading gives "True" or "False". Writing selects the tab only for a nonzero number, so writing
  // 0 never deselects it.
  if (sub == u"選択") {
    if (out)
      *out = bar->currentIndex() == index ? u"True" : u"False";
    else if (r.Number != 0)
      bar->setCurrentIndex(index);
  } else if (sub == u"名前") {
    // Renaming changes the shown text only. The tab's data keeps its first caption.
    if (out)
      *out = scriptText(bar->tabText(index));
    else
      bar->setTabText(index, qtText(r.Value));
  } else if (sub == u"ヒント") {
    if (out)
      *out = scriptText(bar->tabToolTip(index));
    else
      bar->setTabToolTip(index, qtText(r.Value));
  } else {
    return PropStatus::NotSupported;
  }
  return PropStatus::Done;
}

}  // namespace prop

// A new strip starts at 200×150.
ElementWidget MakeTabStrip(ObjectEntry&, QWidget* parent) {
  return {new TabStrip(parent), QSize(200, 150)};
}

// Returns null for any widget that is not a TabStrip, so AddTab does nothing for other kinds.
QTabBar* TabBarOf(QWidget* widget) {
  auto* s = dynamic_cast<TabStrip*>(widget);
  return s ? s->bar() : nullptr;
}

// Pairs the tab's text and data the same way setList does.
void AddTab(QWidget* widget, const Text& caption) {
  if (QTabBar* bar = TabBarOf(widget)) {
    const int i = bar->addTab(qtText(caption));
    bar->setTabData(i, qtText(caption));
  }
}

}  // namespace orv
