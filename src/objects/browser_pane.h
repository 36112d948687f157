// The seam between the browser element and the browser module. The module is built on Qt
// WebEngine and loaded the first time a script makes a browser, so that no other script
// maps Chromium; both sides share Qt, so Qt types cross this seam, nothing else does.
#pragma once

#include <QString>
#include <QUrl>

class QWidget;

namespace orv {

// What a page tells its element, in the order it happens. Calls come from inside the
// engine of the page: a listener only takes note and acts later.
class BrowserListener {
 public:
  virtual ~BrowserListener() = default;
  // A navigation of the main frame is about to start.
  virtual void navigationStarting(const QUrl& url) = 0;
  virtual void loadStarted() = 0;
  virtual void loadFinished(bool ok) = 0;
  // A link under the pointer, or none ("").
  virtual void linkHovered(const QString& url) = 0;
  virtual void titleChanged(const QString& title) = 0;
  // A page asks for a new window showing `url`; the pane opened none.
  virtual void newWindowRequested(const QUrl& url) = 0;
  // A page asks to fill the screen, or to stop filling it.
  virtual void fullScreenRequested(bool on) = 0;
};

class BrowserPane {
 public:
  virtual ~BrowserPane() = default;
  // The view that shows the page; the pane deletes it.
  virtual QWidget* view() = 0;
  virtual void navigate(const QUrl& url) = 0;
  virtual QUrl address() const = 0;
  virtual bool loading() const = 0;
  virtual bool canGoBack() const = 0;
  virtual bool canGoForward() const = 0;
  virtual void back() = 0;
  virtual void forward() = 0;
  virtual void stop() = 0;
  virtual void reload() = 0;
  // The page's document element: its markup, or its text. Waits for the page's answer up
  // to `milliseconds` ("" when none came).
  virtual QString document(bool markup, int milliseconds) = 0;
  // Looks for `text` in the page, marking what it finds; whether it found it. Waits as
  // `document` does. An empty text clears the marks.
  virtual bool find(const QString& text, int milliseconds) = 0;
  // Offline, the page reaches no network address: only local files and data load.
  virtual void setOffline(bool on) = 0;
  virtual bool offline() const = 0;
  // Opens `url` in a window of its own, for a new window no script procedure took.
  virtual void openWindow(const QUrl& url) = 0;
};

// The module's entry points, looked up by these names.
// BrowserPane* orvanta_make_browser_pane(QWidget* parent, BrowserListener* listener)
inline constexpr const char* kMakeBrowserPaneEntry = "orvanta_make_browser_pane";
// const char* orvanta_browser_problem(): why the page engine cannot start here, or nullptr.
inline constexpr const char* kBrowserProblemEntry = "orvanta_browser_problem";

}  // namespace orv
