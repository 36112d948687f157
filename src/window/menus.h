// The menus of script windows: a menu bar built statement by statement (メニューファイル,
// サブメニュー開く, サブメニュー<最近使ったファイル, サブメニュー>), its items addressed by
// their paths of captions joined with "の" (ファイルの開く), and the click procedures.
#pragma once

#include <QPointer>
#include <map>
#include <memory>
#include <vector>

#include "ui/object_layer.h"
#include "util/text.h"

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace orv {

class QtObjectLayer;

class WindowMenus {
 public:
  explicit WindowMenus(QtObjectLayer& layer) : layer_(layer) {}
  ~WindowMenus();

  // "メニュー" + caption: a top-level menu on the window's menu bar (made on the first).
  void addTopMenu(ObjectId window, TextView captionText);
  // "サブメニュー" + text: "<" opens a submenu, ">" (one per level) closes, else an item;
  // "-" is a separator.
  void addSubEntry(ObjectId window, TextView text);

  // The pseudo-object "メニュー" on a window: the record's name is the item's path, "の"
  // and the property (ファイルの開くの有効); `result` null for a write. The name
  // "ポップアップメニュー" shows the menu whose caption is the value at the mouse pointer,
  // or at the point "x,y" of the screen the raw text gives. Reports a missing item itself.
  PropStatus property(ObjectId window, const PropRecord& record, Text* result);

  // Chooses the item of that path as the user would (the step driver); false when the
  // window has no such item or it is disabled or hidden.
  bool choose(ObjectId window, TextView path);

  // The height the window's menu bar takes at its top (0 without one).
  int barHeight(ObjectId window) const;

  // The window closes or the run ends.
  void removeWindow(ObjectId window);
  void clear();

 private:
  struct Record {
    Text text;      // the caption shown, without the part from its first tab
    Text treePath;  // captions from the top menu down, joined with "の"
    QPointer<QAction> action;
    QPointer<QMenu> menu;  // for a top-level menu or a submenu
    bool check = false, enable = true, visible = true;
  };
  struct Menus {
    QPointer<QMenuBar> bar;
    bool placed = false;
    std::vector<Record> records;
  };
  Menus* menusOf(ObjectId window);
  Record* find(ObjectId window, TextView path);
  QMenuBar* ensureBar(ObjectId window);
  void placeBar(ObjectId window);
  void clicked(ObjectId window, size_t index);
  void popup(ObjectId window, const PropRecord& record);

  QtObjectLayer& layer_;
  std::map<ObjectId, Menus> windows_;
  // The building state: one window's menu is built at a time.
  ObjectId building_ = kNoObject;
  std::vector<QPointer<QMenu>> openMenus_;
  std::vector<Text> openCaptions_;
  int menuBars_ = 0;  // windows that got a menu bar in this run
};

}  // namespace orv
