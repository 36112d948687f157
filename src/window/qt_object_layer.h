// The object layer on Qt: the registry of windows and elements with their names, creation
// by kind word, property access through the kind tables, and the delivery of window
// events to the script's event procedures. One thread: Qt delivers events only when the
// engine asks it to, at the language's delivery points.
#pragma once

#include <QImage>
#include <QPointer>
#include <memory>
#include <set>
#include <string>

#include "objects/object_table.h"
#include "ui/drawing.h"
#include "ui/object_layer.h"
#include "ui/pictures.h"

class QApplication;

namespace orv {

class StepDriver;
class PaintPacer;
class QtCommonDialogs;
class WindowMenus;
class QtTrayIcon;

class QtObjectLayer : public ObjectLayer {
 public:
  explicit QtObjectLayer(const WindowOptions& options);
  ~QtObjectLayer() override;

  void attach(Orv& engine) override;
  ObjectId resolve(TextView name, bool quiet) override;
  ObjectId create(TextView kind, TextView name, bool show) override;
  PropStatus get(ObjectId object, const PropRecord& record, Text& result) override;
  PropStatus set(ObjectId object, const PropRecord& record) override;
  bool remove(ObjectId object, int item) override;
  bool alive(ObjectId object) const override { return objects_.count(object) != 0; }
  Text nameOf(ObjectId object) const override;
  bool isWindow(ObjectId object) const override;
  bool isTextBox(ObjectId object) const override;
  bool showWindow(ObjectId window, bool stayOnTop, bool modal) override;
  void closeWindow(ObjectId window) override;
  void keepOpen() override { keepOpen_ = true; }
  bool act(ObjectId object, ObjectAction action) override;
  MousePoint lastMouse() const override { return mouse_; }
  Text lastButton() const override { return lastButton_; }
  Text lastKey() const override { return lastKey_; }
  bool keyDown(int keyCode) const override { return keysDown_.count(keyCode) != 0; }
  void processEvents() override;
  void waitForEvents(int milliseconds) override;
  bool hasEventSources() const override;
  void teardown() override;
  CommonDialogs* dialogs() override;
  Pictures* pictures() override { return pictures_.get(); }
  // The picture routines live above this folder; the module gives them to the layer.
  void setPictures(std::unique_ptr<Pictures> pictures);
  Drawing* drawing() override { return drawing_.get(); }
  // Gives the layer its drawing (the window module's entry does, once).
  void setDrawing(std::unique_ptr<Drawing> drawing);
  TrayIcon* tray() override;
  bool setContainer(ObjectId object, bool report) override;
  ObjectId container() const override;
  bool selectItemStartingWith(ObjectId object, TextView text) override;
  bool add(ObjectId object, const AddRequest& request) override;
  bool insertText(ObjectId object, TextView text) override;
  bool browse(ObjectId object, BrowserAction action, TextView text, Text* answer) override;
  void sendKeys(TextView keys, TextView windowTitle) override;
  // The menus of the windows.
  WindowMenus& menus() { return *menus_; }

  // ---- for the window's event code, the property tables and the step driver ----
  Orv& engine() { return *engine_; }
  ObjectEntry* entry(ObjectId object);
  const ObjectEntry* entry(ObjectId object) const;
  ObjectEntry* entryOfWidget(const QObject* widget);
  ObjectId startupWindow() const { return startupWindow_; }
  ObjectId currentWindow() const { return currentWindow_; }
  void makeCurrentWindow(ObjectId window);
  // The turtle that turtle commands move: the one last named or made, else the startup
  // window's own.
  ObjectId currentTurtle() const { return currentTurtle_; }
  // Every window of the run, the startup window first.
  std::vector<ObjectId> windows() const;

  // Event delivery: each answers whether a procedure ran.
  bool runElementEvent(ObjectEntry& element, TextView what);
  bool runWindowEvent(ObjectEntry& window, TextView what);
  bool tryProcedure(TextView name, ObjectId eventObject);
  // The mouse and key sequences of elements and windows.
  void mousePressed(ObjectEntry& target, int button, QPoint position);
  void mouseMoved(ObjectEntry& target, QPoint position);
  void mouseReleased(ObjectEntry& target, int button, QPoint position);
  void keyPressed(ObjectEntry& target, int keyCode, int modifiers, bool ownKeys);
  void keyReleased(ObjectEntry& target, int keyCode, int modifiers, bool ownKeys);
  void keyTyped(ObjectEntry& target);
  void timerFired(ObjectId timer);
  // Files dropped on a window or an element run its drop procedures.
  void filesDropped(ObjectEntry& target, const TextList& paths);
  // A message of the notification-area icon reaches its window as a mouse move at
  // (message, 0): 514 a click, 515 a double click, 517 a right click.
  void trayMessage(ObjectId window, int message);
  // Escape on a window presses its cancel button, if it has one.
  void pressCancelButton(ObjectId window);
  // The user (or the step driver) asks to close a window: false when it stays open.
  bool windowCloseRequested(ObjectEntry& window, bool byProgram);

  // A picture of a window's client area with its elements.
  QImage grab(ObjectId window);

  // Whether windows are on the offscreen platform, where nobody sees a dialog.
  bool headless() const { return options_.headless; }
  // The step file acting as the user, or nullptr.
  const StepDriver* driver() const { return driver_.get(); }

 private:
  ObjectId newId() { return nextId_++; }
  ObjectEntry& makeWindow(TextView kindWord, TextView number, TextView name);
  ObjectId createWindow(TextView kind, TextView name, bool show);
  ObjectId createElement(TextView kind, TextView name, bool show);
  ObjectEntry& makeElement(ObjectEntry& window, Kind kind, int number, TextView name);
  // A window by its kind word and number; a window found becomes the current one.
  ObjectId resolveWindow(TextView name);
  ObjectId lookupIn(ObjectId window, TextView name) const;
  ObjectId lookupTopLevel(TextView name) const;
  void registerElement(ObjectEntry& window, ObjectId element, TextView name);
  void forget(ObjectId object);
  // Widgets and timers of removed objects, deleted by buryTheDead once no event
  // procedure runs (one of their events may be on the stack until then).
  void bury(QObject* gone);
  void buryTheDead();
  void showElement(ObjectEntry& element);
  void destroyWindow(ObjectId window);
  void resetRegistry();
  // The number text after a kind word, as a 16-bit number; nullopt when the text is
  // not a number form (a plain word that merely begins like a kind word).
  std::optional<int> elementNumber(TextView numberText);
  // The printer ("プリンタ", "プリンタ2") and the dialog object ("選択ウィンドウ"): objects
  // without a window, made when first named; kNoObject for any other name.
  ObjectId resolveDeviceObject(TextView name);
  // Whether the object can hold elements: a window, a frame or a picture box.
  bool holdsElements(ObjectId object) const;
  // "表示場所": moves an element into a container of its window (reported when it cannot).
  void moveIntoContainer(ObjectEntry& element, const PropRecord& record);

  WindowOptions options_;
  std::unique_ptr<QApplication> application_;
  Orv* engine_ = nullptr;
  std::unordered_map<ObjectId, std::unique_ptr<ObjectEntry>> objects_;
  std::map<Text, ObjectId> topLevel_;  // folded window names → window
  ObjectId startupWindow_ = kNoObject;
  ObjectId currentWindow_ = kNoObject;
  ObjectId nextId_ = 1;
  bool keepOpen_ = false;
  bool silent_ = false;  // windows are being torn down: events run no procedure
  MousePoint mouse_;
  Text lastButton_, lastKey_;
  std::set<int> keysDown_;
  std::unique_ptr<PaintPacer> paintPacer_;
  std::unique_ptr<StepDriver> driver_;
  std::unique_ptr<QtCommonDialogs> dialogs_;
  std::unique_ptr<Pictures> pictures_;
  std::unique_ptr<Drawing> drawing_;
  ObjectId currentTurtle_ = kNoObject;
  std::unique_ptr<QtTrayIcon> tray_;
  ObjectId container_ = kNoObject;  // "場所": where new elements go (none: the current window)
  std::map<std::pair<Kind, int>, ObjectId> deviceObjects_;
  std::unique_ptr<WindowMenus> menus_;
  std::vector<QPointer<QObject>> graveyard_;
  int proceduresRunning_ = 0;  // event procedures on the stack
};

// The name of a key as scripts see it ("A", "エンター", "シフト＋A", "32").
Text KeyName(int keyCode, int modifiers);
// The language's key code of a Qt key (the codes of the Windows keyboard).
int KeyCodeOfQtKey(int qtKey, const Text& text);
// Modifier bits of Qt's keyboard modifiers: 1 Shift, 2 Ctrl, 4 Alt.
int ModifierBits(Qt::KeyboardModifiers modifiers);

}  // namespace orv
