// The object layer as the engine sees it: windows and their elements are reached by
// number, never by pointer. Everything that can outlive an object (その, この, aliases,
// event sinks, timers) keeps its `ObjectId`, so an object that was removed is simply no
// longer found, and the script meets error 104 instead of a dangling reference.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "util/text.h"

namespace orv {

class Orv;
class CommonDialogs;
class Pictures;
class Drawing;
class TrayIcon;

// A number given to each object when it is made, never given again in the process.
using ObjectId = uint64_t;
inline constexpr ObjectId kNoObject = 0;

// One property access, as every property handler receives it.
struct PropRecord {
  Text Name;         // the property name, for example "位置"
  Text Raw;          // the value as written, not evaluated
  Text Value;        // Raw itself when it holds a comma outside brackets, else Raw evaluated
  float Number = 0;  // the number read from Value; 0 when Raw holds a comma
};

// How a property access went.
enum class PropStatus {
  Done,          // the handler took the name
  NotSupported,  // the object's kind has no property of that name (error 102)
  NoObject,      // the object does not exist (any more)
};

// The object commands that are not property assignments.
enum class ObjectAction {
  Focus,           // "焦点": keyboard focus
  ToFront,         // "最前面"
  ToBack,          // "最背面"
  Repaint,         // "再描画"
  StartMove,       // "移動開始"
  StayOnTop,       // "常に手前"
  EndStayOnTop,    // "常に手前にしない"
  Undo,            // "元に戻"
  Clear,           // "クリア" of a list: all its items
  RemoveElements,  // "クリア" of "オブジェクト": every element the script made on the window
};

// "追加" on an object: one item, or a whole list (the を argument ended in "の一覧"), with
// the path inside the object (a column, a node), a picture and a kind ("カラム" …).
struct AddRequest {
  Text path;
  Text text;
  Text picture;
  Text kind;
  bool wholeList = false;
};

// What a script asks of a browser element beyond its properties.
enum class BrowserAction {
  Stop,     // "中止": stop loading
  Reload,   // "更新"
  Search,   // "検索": with a text, looks for it in the page
  Home,     // "ホーム": the first page the browser showed
  Back,     // "戻"
  Forward,  // "進"
};

// What the program start tells a window layer that it loads.
struct WindowOptions {
  bool headless = false;    // Qt's offscreen platform instead of a display
  std::string driveFile;    // --drive: the step file that acts as the user ("" none)
  std::string startFolder;  // where relative paths of the step file start
};

class ObjectLayer {
 public:
  virtual ~ObjectLayer() = default;

  // Gives the layer its engine, so property handlers and events can evaluate and run
  // procedures. Called once, when the engine is made.
  virtual void attach(Orv& engine) = 0;

  // The object a script name means (a window, an element, "その", "この", a path of a
  // window name, "の" and an element name), or kNoObject; the caller reports a name that
  // finds nothing. A name that still holds a removed object gives that object's id, for
  // which `alive` is false. A window that a name finds becomes the current window, quiet or
  // not (so a value that names a window reads that window's elements next). A quiet lookup
  // (an existence test, a property read) never creates anything; a lookup that is not quiet
  // fetches element 0 of a kind named without a number.
  virtual ObjectId resolve(TextView name, bool quiet) = 0;

  // Creates a window or an element from a kind text (ボタン3, ウィンドウ2 ...), registered
  // under `name` (the normalised kind text when empty); an element that exists already is
  // returned unchanged. Reports its own failures (103, 999) and returns kNoObject.
  virtual ObjectId create(TextView kind, TextView name, bool show) = 0;
  // Why this layer cannot make objects at all ("" when it can): a program built without
  // windows, or a window module that could not be loaded.
  virtual Text unavailableReason() const { return {}; }

  // Property access through the handler table of the object's kind.
  virtual PropStatus get(ObjectId object, const PropRecord& record, Text& result) = 0;
  virtual PropStatus set(ObjectId object, const PropRecord& record) = 0;

  // Removes the object ("消せ"); with `item` (≥ 0) only that item of a list. False when
  // the object does not exist.
  virtual bool remove(ObjectId object, int item) = 0;

  // Whether the object still exists.
  virtual bool alive(ObjectId object) const = 0;
  // The object's script name (full-width), "" when it has none.
  virtual Text nameOf(ObjectId object) const = 0;
  // Whether the object is a window.
  virtual bool isWindow(ObjectId object) const = 0;
  // Whether the object is a text box (the replace command works on those).
  virtual bool isTextBox(ObjectId object) const = 0;

  // Shows a window; `modal` returns only once it has closed. False when it cannot be shown.
  virtual bool showWindow(ObjectId window, bool stayOnTop, bool modal) = 0;
  // Closes a window (kNoObject: the active one) as the program's own request.
  virtual void closeWindow(ObjectId window) = 0;
  // "閉じない": the next close of a window by the user is cancelled.
  virtual void keepOpen() = 0;
  // Carries out an object command; false when the object's kind cannot.
  virtual bool act(ObjectId object, ObjectAction action) = 0;

  // Event values of the last mouse and key events.
  struct MousePoint {
    int x = 0;
    int y = 0;
  };
  virtual MousePoint lastMouse() const = 0;
  virtual Text lastButton() const = 0;
  virtual Text lastKey() const = 0;
  // Whether the key of that virtual-key code is held down (as far as the layer saw it).
  virtual bool keyDown(int keyCode) const = 0;

  // Delivers pending window messages once.
  virtual void processEvents() = 0;
  // Whether processEvents could deliver anything: false while the layer holds no object,
  // so that a delivery point of a script without windows costs one test.
  bool deliversEvents() const { return deliversEvents_; }
  // Sleeps up to `milliseconds`, returning early when an event arrives.
  virtual void waitForEvents(int milliseconds) = 0;
  // Whether a visible window or a running timer could still deliver an event.
  virtual bool hasEventSources() const = 0;
  // The end of a run: every window of the run is closed and its objects destroyed.
  virtual void teardown() = 0;

  // The common dialogs and printing; nullptr when this layer has none.
  virtual CommonDialogs* dialogs() { return nullptr; }
  // Effects, picture files, copies and capture; nullptr when this layer has none.
  virtual Pictures* pictures() { return nullptr; }
  // Drawing and the turtle; nullptr when this layer has none.
  virtual Drawing* drawing() { return nullptr; }
  // The program's icon in the notification area; nullptr when this layer has none.
  virtual TrayIcon* tray() { return nullptr; }

  // Where new elements go ("場所"): a window, a frame or a picture box. False when the
  // object cannot hold elements (reported unless `report` is off).
  virtual bool setContainer(ObjectId, bool /*report*/) { return false; }
  virtual ObjectId container() const { return kNoObject; }
  // "検索" in a list box: selects the first item that begins with `text` (none: no
  // selection). False when the object is not a list box.
  virtual bool selectItemStartingWith(ObjectId, TextView) { return false; }
  // "追加": one item or a whole list, at the request's path inside the object (a node's
  // path, a column), with a picture file and a kind word ("として"). False when the object's
  // kind takes no items (reported by the caller); the layer reports its own other errors.
  virtual bool add(ObjectId, const AddRequest&) { return false; }
  // "挿入": the text replaces the selection of a text box or an editable combo box. False
  // when the object is no such kind.
  virtual bool insertText(ObjectId, TextView) { return false; }
  // A browser action on a browser element; false when the object is none. "検索" answers
  // "1" or "0" in `answer` (found or not). The layer reports its own errors.
  virtual bool browse(ObjectId, BrowserAction, TextView /*text*/, Text* /*answer*/) {
    return false;
  }
  // "入力": sends keys, written in the key syntax ("+" Shift, "^" Ctrl, "%" Alt, braces for
  // named keys), to the focused element of the active window, after activating the
  // window titled `window` when it is not empty. Reports its own failures.
  virtual void sendKeys(TextView, TextView) {}

 protected:
  bool deliversEvents_ = true;
};

// The icon of the program in the notification area and its balloon. What it was told is
// kept in a record, also where no notification area exists (offscreen, no tray), so that
// the icon is never shown there but stays readable.
struct TrayRecord {
  bool added = false;    // the icon is in the notification area (or would be)
  bool visible = false;  // a real notification area shows it
  ObjectId owner = kNoObject;
  Text tip;
  Text iconFile;  // as the script gave it: file,index
  Text balloonTitle;
  Text balloonText;
  int balloonIcon = 0;  // 0 none, 16 error, 48 warning, 64 information
  int balloons = 0;     // balloons shown so far
};

class TrayIcon {
 public:
  virtual ~TrayIcon() = default;
  // Adds the current window's icon, titled with the window's title.
  virtual void add() = 0;
  virtual void remove() = 0;
  // "アイコン" and "説明".
  virtual PropStatus get(const PropRecord& record, Text& result) = 0;
  virtual PropStatus set(const PropRecord& record) = 0;
  // A balloon with the tip as its title; `icon` as in the record.
  virtual void balloon(TextView text, int icon) = 0;
  virtual const TrayRecord& record() const = 0;
};

// The layer of a program built without windows, and of the engine's own tests: it holds
// no object, and creating one reports that windows are not available.
class NoObjectLayer : public ObjectLayer {
 public:
  NoObjectLayer() { deliversEvents_ = false; }
  void attach(Orv& engine) override { engine_ = &engine; }
  ObjectId resolve(TextView, bool) override { return kNoObject; }
  ObjectId create(TextView, TextView, bool) override { return kNoObject; }
  Text unavailableReason() const override;
  PropStatus get(ObjectId, const PropRecord&, Text&) override { return PropStatus::NoObject; }
  PropStatus set(ObjectId, const PropRecord&) override { return PropStatus::NoObject; }
  bool remove(ObjectId, int) override { return false; }
  bool alive(ObjectId) const override { return false; }
  Text nameOf(ObjectId) const override { return {}; }
  bool isWindow(ObjectId) const override { return false; }
  bool isTextBox(ObjectId) const override { return false; }
  bool showWindow(ObjectId, bool, bool) override { return false; }
  void closeWindow(ObjectId) override {}
  void keepOpen() override {}
  bool act(ObjectId, ObjectAction) override { return false; }
  MousePoint lastMouse() const override { return {}; }
  Text lastButton() const override { return {}; }
  Text lastKey() const override { return {}; }
  bool keyDown(int) const override { return false; }
  void processEvents() override {}
  void waitForEvents(int milliseconds) override;
  bool hasEventSources() const override { return false; }
  void teardown() override {}

 protected:
  Orv* engine_ = nullptr;
};

// Makes the real layer the first time a script needs one. Until then every lookup finds
// nothing and event delivery costs nothing, so a script that opens no window never loads
// the window toolkit. The factory answers nullptr when no layer can be made (the module
// is missing); creation then reports why.
class LazyObjectLayer : public NoObjectLayer {
 public:
  using Factory = std::unique_ptr<ObjectLayer> (*)(void* context, Text& whyNot);
  LazyObjectLayer(Factory factory, void* context) : factory_(factory), context_(context) {}

  ObjectId resolve(TextView name, bool quiet) override;
  ObjectId create(TextView kind, TextView name, bool show) override;
  Text unavailableReason() const override { return real_ ? Text() : whyNot_; }
  PropStatus get(ObjectId o, const PropRecord& r, Text& v) override;
  PropStatus set(ObjectId o, const PropRecord& r) override;
  bool remove(ObjectId o, int item) override;
  bool alive(ObjectId o) const override { return real_ && real_->alive(o); }
  Text nameOf(ObjectId o) const override { return real_ ? real_->nameOf(o) : Text(); }
  bool isWindow(ObjectId o) const override { return real_ && real_->isWindow(o); }
  bool isTextBox(ObjectId o) const override { return real_ && real_->isTextBox(o); }
  bool showWindow(ObjectId w, bool top, bool modal) override;
  void closeWindow(ObjectId w) override;
  void keepOpen() override;
  bool act(ObjectId o, ObjectAction a) override { return real_ && real_->act(o, a); }
  MousePoint lastMouse() const override { return real_ ? real_->lastMouse() : MousePoint(); }
  Text lastButton() const override { return real_ ? real_->lastButton() : Text(); }
  Text lastKey() const override { return real_ ? real_->lastKey() : Text(); }
  bool keyDown(int code) const override { return real_ && real_->keyDown(code); }
  void processEvents() override;
  void waitForEvents(int milliseconds) override;
  bool hasEventSources() const override { return real_ && real_->hasEventSources(); }
  void teardown() override;
  CommonDialogs* dialogs() override;
  Pictures* pictures() override;
  Drawing* drawing() override;
  TrayIcon* tray() override;
  bool setContainer(ObjectId o, bool report) override {
    return real_ && real_->setContainer(o, report);
  }
  ObjectId container() const override { return real_ ? real_->container() : kNoObject; }
  bool selectItemStartingWith(ObjectId o, TextView t) override {
    return real_ && real_->selectItemStartingWith(o, t);
  }
  bool add(ObjectId o, const AddRequest& r) override { return real_ && real_->add(o, r); }
  bool insertText(ObjectId o, TextView t) override { return real_ && real_->insertText(o, t); }
  bool browse(ObjectId o, BrowserAction a, TextView text, Text* answer) override {
    return real_ && real_->browse(o, a, text, answer);
  }
  void sendKeys(TextView keys, TextView window) override;

  // Whether the real layer has been made.
  bool loaded() const { return real_ != nullptr; }
  // Makes the real layer now; nullptr when it cannot be made (unavailableReason says why).
  ObjectLayer* load();

 private:
  Factory factory_;
  void* context_;
  std::unique_ptr<ObjectLayer> real_;
  bool failed_ = false;
  Text whyNot_;
};

}  // namespace orv
