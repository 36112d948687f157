// The seam between the engine and the screen. The core reaches boxes, dialogs, event
// delivery and the object layer only through this interface, so one engine serves the
// headless front end, the windowed one and the tests' fake.
#pragma once

#include <optional>

#include "util/text.h"

namespace orv {

struct ScriptObject;  // an object of the window layer; opaque to the core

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

  // Delivers pending window messages once.
  virtual void processEvents() {}
  // Whether anything (a window, a timer, media, the message channel) could ever deliver
  // an event; a wait for events returns at once when nothing could.
  virtual bool hasEventSources() const { return false; }
  // Sleeps up to `milliseconds`, returning early when an event arrives.
  virtual void waitForEvents(int milliseconds);

  // The application title shown by the platform.
  virtual void setApplicationTitle(TextView) {}

  // The object layer: property reads and writes of "object name の property" texts.
  // Each answers false when the name is not one of its objects ("not mine").
  virtual bool readProperty(TextView name, TextView args, Text& value) {
    (void)name, (void)args, (void)value;
    return false;
  }
  virtual bool writeProperty(TextView name, TextView rawValue) {
    (void)name, (void)rawValue;
    return false;
  }
  // Whether an object of this name exists.
  virtual bool objectExists(TextView name) const {
    (void)name;
    return false;
  }
  // Whether `text` names a window (the "表示" command shows it instead of a message).
  virtual bool showObject(TextView name) {
    (void)name;
    return false;
  }
  // Hands a command to a plug-in control; false when `name` is no plug-in control.
  virtual bool runPluginCommand(TextView name, TextView command, TextView args) {
    (void)name, (void)command, (void)args;
    return false;
  }
  // Runs the web-browser words (中止, 更新, 検索, ホーム) on a browser element named
  // `object`; false when it is none.
  virtual bool runBrowserWord(TextView object, TextView verb) {
    (void)object, (void)verb;
    return false;
  }
  // An event procedure of `object` runs: a window becomes the current window.
  virtual void makeCurrentWindow(ScriptObject* object) { (void)object; }
  // Lets ended media playback run its end-of-play step.
  virtual void pollMedia() {}
  // Prepares every open script window before a wait for events (menus).
  virtual void prepareWindowsForWaiting() {}
  // Tears down what a run created (menus, objects, media, the message channel).
  virtual void teardown() {}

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
  virtual Point lastMousePosition() const { return {}; }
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
};

}  // namespace orv
