// Tool bars: buttons with captions, pictures and hints along an edge of the window.
#include <QAction>
#include <QIcon>
#include <QPixmap>
#include <QToolBar>
#include <QToolButton>

#include "core/evaluate.h"
#include "objects/element_kinds.h"
#include "objects/furniture.h"
#include "objects/image_lists.h"
#include "objects/properties.h"
#include "objects/property_table.h"
#include "objects/qt_text.h"
#include "util/colour.h"
#include "util/numbers.h"

namespace orv {
namespace {

// In kToolBarStyles, 1 (flat) turns auto-raise on. In kTextPlaces, 0 puts captions under the
// picture and 1 beside it.
const char16_t* const kToolBarStyles[] = {u"ボタン", u"フラット"};
const char16_t* const kTextPlaces[] = {u"下側", u"右側"};

// A tool bar and the image list its buttons' pictures come from: pictures are read once
// per file, through the picture loader (files, icons of programs as file,index, other
// elements' pictures), and keep their own size.
class ScriptToolBar : public QToolBar {
 public:
  using QToolBar::QToolBar;
  // The bar's own image list. showPicture adds files to it and takes icons from it by number.
  ImageList pictures{0};
};

QToolBar* toolBar(ObjectEntry& o) {
  return qobject_cast<QToolBar*>(o.widget.data());
}

// Returns null for a tool bar that was not made as a ScriptToolBar.
ImageList* picturesOf(QWidget* widget) {
  auto* bar = dynamic_cast<ScriptToolBar*>(widget);
  return bar ? &bar->pictures : nullptr;
}

// Shows picture `file` of the tool bar's image list on a button; its number there, 0 when
// it cannot be read.
int showPicture(QWidget* bar, QAction* button, const Text& file) {
  // When there is no list or the file cannot be read, the button keeps its current picture and 0
  // is returned. Otherwise the number is stored on the button for 絵 to read.
  ImageList* list = picturesOf(bar);
  const int n = list ? list->add(file) : 0;
  if (n == 0) return 0;
  button->setIcon(list->icon(n));
  button->setProperty("orvanta_picture", n);
  return n;
}

// The buttons (separators included), in order.
QList<QAction*> buttons(QToolBar* bar) {
  // Separators are actions too, so 個数 and "N番目" count them. Example: adding "A", "-", "B" gives 個数
  // 3, and B is 3番目.
  return bar->actions();
}

}  // namespace

namespace prop {

const PropertyTable& toolBarTable() {
  static const PropertyTable table{
      {{u"追加"},
       nullptr,
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         return AddFurnitureItem(o, r.Value, {}), true;
       }},
      {{u"個数"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         return out = intText(static_cast<int>(buttons(toolBar(o)).size())), true;
       },
       nullptr},
      {{u"見た目", u"スタイル"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         return out = nameOfNumber(toolBar(o)->property("orvanta_style").toInt(), kToolBarStyles),
                true;
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         // Only buttons that exist now are changed, and buttons added later keep the default look.
         // Separators have no QToolButton and are skipped.
         const int style = namedNumber(r, kToolBarStyles);
         toolBar(o)->setProperty("orvanta_style", style);
         for (QAction* a : buttons(toolBar(o)))
           if (auto* b = qobject_cast<QToolButton*>(toolBar(o)->widgetForAction(a)))
             b->setAutoRaise(style == 1);
         return true;
       }},
      {{u"文字配置"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         // Any style other than text beside the icon reads as 0, text under the icon.
         const bool beside = toolBar(o)->toolButtonStyle() == Qt::ToolButtonTextBesideIcon;
         return out = nameOfNumber(beside ? 1 : 0, kTextPlaces), true;
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         // Only 1 puts the text beside the icon; any other number puts it under.
         toolBar(o)->setToolButtonStyle(namedNumber(r, kTextPlaces) == 1
                                            ? Qt::ToolButtonTextBesideIcon
                                            : Qt::ToolButtonTextUnderIcon);
         return true;
       }},
      {{u"境界線"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         return out = intText(toolBar(o)->property("orvanta_border").toInt()), true;
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         // Any nonzero number gives a 1-pixel gray border. 0 clears the bar's style sheet
         // entirely.
         toolBar(o)->setProperty("orvanta_border", whole(r.Number));
         toolBar(o)->setStyleSheet(
             whole(r.Number) ? QStringLiteral("QToolBar{border:1px solid gray}") : QString());
         return true;
       }},
      {{u"透明色"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         ImageList* list = picturesOf(o.widget);
         // Fails when the widget is not a ScriptToolBar. Otherwise it reads the list's mask colour
         // as a number.
         return list && (out = intText(colourValue(list->mask)), true);
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         ImageList* list = picturesOf(o.widget);
         return list && (list->mask = QtColour(ColourFromText(r.Value)), true);
       }},
      {{u"折り返し"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         return out = flag(toolBar(o)->property("orvanta_wrap").toBool()), true;
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         // Buttons that do not fit go to the extension menu at the end of the bar either way;
         // the flag is kept for scripts that read it.
         return toolBar(o)->setProperty("orvanta_wrap", truth(r)), true;
       }},
  };
  return table;
}

// "N番目の名前" or "キーの名前": a button and its sub-property.
PropStatus ToolButtonProperty(Orv* engine, ObjectEntry& o, const PropRecord& r, Text* out) {
  // Splits at the first "の", and a name without one, or starting with it, is NotSupported. The
  // address is either "N番目", a 1-based position that counts separators, or a key compared with
  // each button's data, which is the caption it was added with. An unknown button is reported with
  // the address as written, and the call still counts as done.
  const size_t no = r.Name.find(u"の");
  if (no == Text::npos || no == 0) return PropStatus::NotSupported;
  const Text address = trim(TextView(r.Name).substr(0, no));
  const Text sub = trim(TextView(r.Name).substr(no + 1));
  QToolBar* bar = toolBar(o);
  const QList<QAction*> all = buttons(bar);
  QAction* button = nullptr;
  int position = 0;
  if (endsWith(address, u"番目")) {
    // "番目" is two UTF-16 units, removed from the end.
    const Text n = trim(TextView(address).substr(0, address.size() - 2));
    position = static_cast<int>(engine ? ToNumber(Evaluate(*engine, n)) : ToNumber(n));
    if (position >= 1 && position <= all.size()) button = all[position - 1];
  } else {
    const Text key = engine ? Evaluate(*engine, address) : address;
    // The loop does not stop at a match, so when two buttons share a key, the later one is used.
    for (int i = 0; i < all.size(); ++i)
      if (all[i]->data().toString() == qtText(key)) {
        button = all[i];
        position = i + 1;
      }
  }
  if (!button) {
    if (engine) ReportError(*engine, ErrorCode::NoSuchItem, MsgIcon::Error, address);
    return PropStatus::Done;
  }
  const bool read = out != nullptr;
  if (sub == u"名前") {
    if (read)
      *out = scriptText(button->text());
    else
      button->setText(qtText(r.Value));
  } else if (sub == u"ヒント") {
    if (read)
      *out = scriptText(button->toolTip());
    else
      button->setToolTip(qtText(r.Value));
  } else if (sub == u"チェック") {
    if (read)
      *out = intText(button->isChecked() ? 1 : 0);
    else {
      // Setting a check makes the button checkable first, so the check takes effect.
      button->setCheckable(true);
      button->setChecked(r.Number != 0);
    }
  } else if (sub == u"スタイル" || sub == u"見た目") {
    // 0 normal, 1 check, 2 button group, 3 separator, 4 placeholder, 5 drop-down.
    if (read)
      *out = intText(button->property("orvanta_style").toInt());
    else {
      // Only styles 1 and 2 make the button checkable. Every value is stored for reading back.
      button->setProperty("orvanta_style", whole(r.Number));
      button->setCheckable(whole(r.Number) == 1 || whole(r.Number) == 2);
    }
  } else if (sub == u"番号") {
    // The position is read only and counts from 1.
    if (!read) return PropStatus::NotSupported;
    *out = intText(position);
  } else if (sub == u"説明") {
    if (read)
      *out = scriptText(button->statusTip());
    else
      button->setStatusTip(qtText(r.Value));
  } else if (sub == u"情報") {
    if (read)
      *out = scriptText(button->property("orvanta_info").toString());
    else
      button->setProperty("orvanta_info", qtText(r.Value));
  } else if (sub == u"有効") {
    if (read)
      *out = flag(button->isEnabled());
    else
      button->setEnabled(r.Number != 0);
  } else if (sub == u"表示") {
    if (read)
      *out = flag(button->isVisible());
    else
      button->setVisible(r.Number != 0);
  } else if (sub == u"絵") {
    // Reads the picture number stored by showPicture, which is 0 when none was shown. Writing a
    // file that cannot be read leaves the picture unchanged.
    if (read)
      *out = intText(button->property("orvanta_picture").toInt());
    else
      showPicture(bar, button, r.Value);
  } else {
    return PropStatus::NotSupported;
  }
  return PropStatus::Done;
}

}  // namespace prop

// A fixed tool bar with text under 16×16 icons, starting at 300×28.
ElementWidget MakeToolBar(ObjectEntry&, QWidget* parent) {
  auto* bar = new ScriptToolBar(parent);
  bar->setMovable(false);
  bar->setFloatable(false);
  bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  bar->setIconSize(QSize(16, 16));
  return {bar, QSize(300, 28)};
}

// "追加" on a tool bar: "-" a placeholder; a picture file makes the button show it.
bool AddToolButton(QWidget* widget, const Text& text, const Text& pictureFile) {
  // Fails for widgets that are not tool bars.
  auto* bar = qobject_cast<QToolBar*>(widget);
  if (!bar) return false;
  // The separator counts as a button for positions and 個数.
  if (text == u"-") {
    bar->addSeparator();
    return true;
  }
  QAction* a = bar->addAction(qtText(text));
  // The data keeps the caption for key lookups in ToolButtonProperty, even after 名前 changes the
  // shown text.
  a->setData(qtText(text));
  if (!pictureFile.empty()) {
    // A button whose picture cannot be read is not added at all.
    if (!showPicture(bar, a, pictureFile)) {
      // The action made by addAction is removed and deleted, so a failed add leaves the bar as it
      // was.
      bar->removeAction(a);
      delete a;
      return false;
    }
    // Only buttons with a picture get the caption as their hint.
    a->setToolTip(qtText(text));
  }
  return true;
}

}  // namespace orv
