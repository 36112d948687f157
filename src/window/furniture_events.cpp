// The events of window furniture: tool-bar buttons, sliders, tab strips and rich text.
#include <QAction>
#include <QSlider>
#include <QTabBar>
#include <QTextEdit>
#include <QToolBar>

#include "objects/elements.h"
#include "objects/furniture.h"
#include "util/numbers.h"
#include "window/qt_object_layer.h"
#include "window/script_window.h"

namespace orv {

void WatchFurniture(QtObjectLayer& layer, ObjectEntry& element) {
  const ObjectId id = element.id;
  QtObjectLayer* l = &layer;
  // Each event finds its element again: a procedure may have removed it.
  auto run = [l, id](TextView what) {
    ObjectEntry* e = l->entry(id);
    // True only when the element still exists and an event procedure ran.
    return e && l->runElementEvent(*e, what);
  };
  switch (element.kind) {
    case Kind::ToolBar: {
      auto* bar = static_cast<QToolBar*>(element.widget.data());
      SetDocking(element, 1);
      QObject::connect(bar, &QToolBar::actionTriggered, [l, id, run](QAction* action) {
        // The tool bar is fetched again through the entry. The action's position counts from 1, so
        // the third button runs の3番目のボタンをクリック and then the general click.
        ObjectEntry* e = l->entry(id);
        if (!e) return;
        const int n =
            static_cast<int>(static_cast<QToolBar*>(e->widget.data())->actions().indexOf(action)) +
            1;
        run(u"の" + intText(n) + u"番目のボタンをクリック");
        run(u"をクリック");
      });
      break;
    }
    case Kind::StatusBar:
      SetDocking(element, 2);
      break;
    case Kind::Slider: {
      auto* slider = static_cast<QSlider*>(element.widget.data());
      // Every value change, whether by dragging, by keys or by the script, runs が変化 and then
      // が変化した; sliderMoved comes only while the handle is being dragged.
      QObject::connect(slider, &QSlider::valueChanged, [run] {
        run(u"が変化");
        run(u"が変化した");
      });
      QObject::connect(slider, &QSlider::sliderMoved, [run] { run(u"を移動"); });
      break;
    }
    case Kind::TabStrip:
      if (QTabBar* bar = TabBarOf(element.widget)) {
        QObject::connect(bar, &QTabBar::tabBarClicked, [run](int index) {
          // A click outside every tab gives -1 and runs nothing; tab 0 is named as the 1st.
          if (index < 0) return;
          run(u"の" + intText(index + 1) + u"番目のタブをクリック");
          run(u"をクリック");
        });
      }
      break;
    case Kind::RichText:
      QObject::connect(static_cast<QTextEdit*>(element.widget.data()), &QTextEdit::textChanged,
                       [run] { run(u"が変化"); });
      break;
    case Kind::Browser:
      WatchBrowser(layer, element);
      break;
    default:
      break;
  }
}

}  // namespace orv
