// The kinds of script objects and what the object layer keeps about each object: its
// kind, its window, its element number, its widget, and the few values the widget
// itself cannot hold (colours as the script set them, the free tag text, the pointer).
#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "ui/object_layer.h"
#include "util/text.h"

namespace orv {

enum class Kind {
  Window,
  Button,
  TextBox,
  TextArea,
  Picture,
  Image,
  Label,
  DropList,
  ComboEdit,
  VScroll,
  HScroll,
  Check,
  Option,
  List,
  Frame,
  Shape,
  Line,
  FolderList,
  DriveList,
  Timer,
  TreeView,      // "ツリービュー": nodes addressed by their paths
  Grid,          // "表": a table of text cells under a fixed heading row and column
  ListView,      // "リストビュー"
  Turtle,        // "カメ": the turtle picture that drawing moves
  Printer,       // "プリンタ": no widget; its number picks a printer (0: the current one)
  DialogObject,  // "選択ウィンドウ": no widget
  Menu,          // "メニュー": the menus of the current window; no widget
  ToolBar,
  StatusBar,
  ProgressBar,
  Slider,
  TabStrip,
  RichText,  // "拡張テキスト"
  Browser,   // "ブラウザ": a page of the browser module
  Later,  // a kind that later work builds: creating it reports that it is not available
};

// One row of the kind table: the word a kind text begins with, the kind made, the word
// in the element's reported name and in its event procedures' names.
struct KindRow {
  const char16_t* word;
  Kind kind;
  const char16_t* nameWord;
};

// The kind words of elements, in the order they are tested against a kind text (a longer
// word that begins like a shorter one comes first).
const std::vector<KindRow>& ElementKindRows();
// The row whose word `text` begins with, or nullptr.
const KindRow* FindKindRow(TextView text);
// The word that names an element of this kind ("ボタン").
Text KindNameWord(Kind kind);

// A window's own registry and settings.
struct WindowData {
  Text tag;         // the script name; empty for the startup window until named
  Text windowType;  // the kind word ("ウィンドウ", "固定ウィンドウ", ...)
  int style = 0;    // "種類": 0 standard … 5 full screen
  int initialState = 0;
  int transparency = 0;
  bool stayOnTop = false;
  bool shaped = false;  // "変形": the window has the shape of its picture
  bool closing = false;                             // its "を閉じる" procedure is running
  bool mouseBusy = false;                           // an element's mouse-move procedure is running
  std::map<Text, ObjectId> names;                   // folded name → element
  std::unordered_map<ObjectId, Text> aliases;       // element → the name it reports
  std::map<std::pair<Kind, int>, ObjectId> arrays;  // (kind, number) → element
  QPoint drawingPosition;                           // where new elements are placed
  Text iconFile;
  std::vector<QPointer<QWidget>> tabOrder;  // the elements in the order Tab visits them
};

struct ObjectEntry {
  ObjectId id = kNoObject;
  Kind kind = Kind::Window;
  ObjectId window = kNoObject;  // the window it sits on (itself for a window)
  int number = 0;               // its element number
  QPointer<QWidget> widget;     // none for a timer
  std::unique_ptr<QTimer> timer;
  int timerInterval = 0;  // the interval set by the script; 0 never fires
  bool timerEnabled = true;
  bool timerSwitched = false;  // "有効" was written while the timer's own procedure ran
  std::optional<int64_t> foreColour, backColour, fillColour, maskColour;
  Text info;                               // "情報"
  Text pictureFile;                        // "絵"
  int pointer = 0;                         // "マウスカーソル"
  int dropMode = 0;                        // "ドラッグ＆ドロップ"
  int docking = 0;                         // "配置"
  bool cancelButton = false;               // buttons: Escape presses it ("キャンセル")
  int imeMode = 0;                         // text boxes: "ＩＭＥの状態"
  int shape = 0;                           // shapes: "形"
  std::unique_ptr<WindowData> windowData;  // windows only
};

}  // namespace orv
