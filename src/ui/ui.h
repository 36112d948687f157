// The seam between the engine and the screen. The core reaches boxes, dialogs, event
// delivery and the object layer only through this interface, so one engine serves the
// headless front end, the windowed one and the tests' fake.
#pragma once

#include <memory>
#include <optional>

#include "ui/object_layer.h"
#include "util/text.h"

namespace orv {

// Message-box icons and buttons, with the values scripts use for them.
enum class MsgIcon { None = 0, Error = 16, Question = 32, Warning = 48, Information = 64 };
enum class MsgButtons {
  Ok = 0,
  OkCancel = 1,
  AbortRetryIgnore = 2,
  YesNoCancel = 3,
  YesNo = 4,
  RetryCancel = 5
};
// The pressed button.
enum MsgResult : int {
  kOk = 1,
  kCancel = 2,
  kAbort = 3,
  kRetry = 4,
  kIgnore = 5,
  kYes = 6,
  kNo = 7
};

struct FileDialogResult {
  enum Status { Chosen, Cancelled, Unavailable } status = Unavailable;
  Text fileName;
};

class Ui {
 public:
  virtual ~Ui() = default;

  // A message box; returns the pressed button.
  virtual int messageBox(TextView text, TextView title, MsgButtons buttons, MsgIcon icon) = 0;
  // The box that reports a script error (its text already holds the location line).
  virtual int errorBox(TextView text, TextView title, MsgButtons buttons, MsgIcon icon) = 0;
  // One line of input; nullopt means Cancel.
  virtual std::optional<Text> inputBox(TextView prompt, TextView title, TextView defaultText) = 0;
  // The open-file dialog; Unavailable when no dialog can be shown.
  virtual FileDialogResult openFileDialog(TextView title, TextView filter) = 0;

  // The object layer: windows, their elements and their events. Until a front end
  // installs its own, the layer holds no object.
  ObjectLayer& objects() { return *objects_; }
  const ObjectLayer& objects() const { return *objects_; }
  void setObjectLayer(std::unique_ptr<ObjectLayer> layer) { objects_ = std::move(layer); }

  // Delivers pending window messages once.
  virtual void processEvents() {
    if (objects_->deliversEvents()) objects_->processEvents();
  }
  // Whether anything (a window, a timer) could ever deliver an event; a wait for events
  // returns at once when nothing could.
  virtual bool hasEventSources() const { return objects_->hasEventSources(); }
  // Sleeps up to `milliseconds`, returning early when an event arrives.
  virtual void waitForEvents(int milliseconds) { objects_->waitForEvents(milliseconds); }

  // The application title shown by the platform.
  virtual void setApplicationTitle(TextView) {}

  // Hands a command to a plug-in control; false when `name` is no plug-in control.
  virtual bool runPluginCommand(TextView name, TextView command, TextView args) {
    (void)name, (void)command, (void)args;
    return false;
  }
  // Runs the web-browser words (中止, 更新, 検索, ホーム) on a browser element named
  // `object`; false when it is none.
  virtual bool runBrowserWord(TextView object, TextView verb);
  // Lets ended media playback run its end-of-play step. Asked before every statement: a
  // front end that plays media turns `mediaToPoll_` on, and for the others it costs one test.
  void pollMedia() {
    if (mediaToPoll_) pollPlayingMedia();
  }
  // Prepares every open script window before a wait for events (menus).
  virtual void prepareWindowsForWaiting() {}
  // Tears down what a run created (menus, objects, media, the message channel).
  virtual void teardown() { objects_->teardown(); }

  // ---- the screen, the desktop's windows, fonts and the clipboard ----
  // Each default answers as a front end that has none of them.
  struct Point {
    int x = 0;
    int y = 0;
  };
  struct Size {
    int width = 0;
    int height = 0;
  };
  // The screen's size in pixels.
  virtual Size screenSize() const { return {}; }
  // The mouse pointer's position on the screen.
  virtual Point cursorPosition() const { return {}; }
  // The mouse position of the last mouse event in the script window.
  virtual Point lastMousePosition() const {
    const ObjectLayer::MousePoint p = objects_->lastMouse();
    return {p.x, p.y};
  }
  // The titles of the visible top-level windows, in window order.
  virtual TextList topLevelWindowTitles() const { return {}; }
  // The title of the window that has the focus.
  virtual Text activeWindowTitle() const { return {}; }
  // The family names of the fonts available for the screen.
  virtual TextList fontNames() const { return {}; }
  // The clipboard's text; setting it answers false when there is no clipboard.
  virtual Text clipboardText() const { return {}; }
  virtual bool setClipboardText(TextView text) {
    (void)text;
    return false;
  }

 protected:
  virtual void pollPlayingMedia() {}
  bool mediaToPoll_ = false;

 private:
  std::unique_ptr<ObjectLayer> objects_ = std::make_unique<NoObjectLayer>();
};

}  // namespace orv
