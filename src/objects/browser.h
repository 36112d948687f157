// The browser element ("ブラウザ"): a widget that holds the page of the browser module and
// keeps what the page's events delivered (title, status, the address of the last
// navigation), for its properties and its event procedures.
#pragma once

#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <deque>
#include <functional>
#include <memory>

#include "objects/browser_pane.h"
#include "objects/object_table.h"
#include "ui/object_layer.h"
#include "util/text.h"

namespace orv {

class Orv;

class BrowserHost : public QWidget, public BrowserListener {
 public:
  // `pane` is made by the browser module with this host as its listener.
  explicit BrowserHost(QWidget* parent);
  ~BrowserHost() override;
  BrowserPane& pane() { return *pane_; }

  // Where the element's events go, in the order the page raised them, once the page's
  // own call has returned: an event procedure never runs inside the page engine's code.
  // `phrase` is the event phrase ("のタイトル変更"). The new-window sink answers whether
  // a procedure took the address; when none did, the page opens a window of its own.
  std::function<void(TextView phrase)> runEvent;
  std::function<bool(const QUrl& url)> newWindow;

  // The values the events left ("タイトル", "状況", "新アドレス").
  const Text& title() const { return title_; }
  const Text& status() const { return status_; }
  const Text& newAddress() const { return newAddress_; }
  // "ホーム": the first address the browser was sent to (about:blank before any).
  const QUrl& home() const { return home_; }
  void navigate(const QUrl& url);

  // "フルスクリーン": the page fills the screen in a window of its own, and comes back.
  void setFullScreen(bool on);
  bool fullScreen() const { return fullScreen_; }

  // BrowserListener
  void navigationStarting(const QUrl& url) override;
  void loadStarted() override;
  void loadFinished(bool ok) override;
  void linkHovered(const QString& url) override;
  void titleChanged(const QString& title) override;
  void newWindowRequested(const QUrl& url) override;
  void fullScreenRequested(bool on) override;

 private:
  enum class Note { Navigation, DownloadBegun, DownloadDone, Status, Title, NewWindow };
  void note(Note kind, const QString& text);
  void runNotes();

  std::unique_ptr<BrowserPane> pane_;
  std::deque<std::pair<Note, QString>> notes_;
  QTimer noteTimer_;
  bool running_ = false;
  Text title_, status_, newAddress_;
  QUrl home_;
  QUrl loading_;  // where the last navigation goes
  bool hovering_ = false;
  bool fullScreen_ = false;
};

// Whether a browser can be made here: the browser module is loaded the first time this is
// asked. When it cannot, the reason is reported (error 999) and the answer is false.
bool BrowserAvailable(Orv& engine);
// The host of a browser element, or nullptr for another object.
BrowserHost* BrowserHostOf(ObjectEntry& element);
// A browser action on a browser element; false when the element is none. Reports its own
// errors.
bool BrowseElement(Orv& engine, ObjectEntry& element, BrowserAction action, TextView text,
                   Text* answer);

}  // namespace orv
