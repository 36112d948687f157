// The browser element: its host widget, the loading of the browser module, its properties
// and the browser actions of statements.
#include "objects/browser.h"

#include <dlfcn.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QVBoxLayout>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "core/errors.h"
#include "objects/element_kinds.h"
#include "objects/properties.h"
#include "objects/property_table.h"
#include "objects/qt_text.h"
#include "util/error_catalogue.h"
#include "util/paths.h"
#include "util/program_modules.h"

namespace orv {
namespace {

// How long a property read waits for the page to answer.
constexpr int kPageAnswerMilliseconds = 5000;

// The status texts of a load, as the element's "状況" gives them; while a link is under the
// pointer, its address is the status.
constexpr char16_t kLoadDone[] = u"完了";
constexpr char16_t kLoadFailed[] = u"ページを表示できません";

using MakePane = BrowserPane* (*)(QWidget* parent, BrowserListener* listener);

struct BrowserModule {
  bool tried = false;
  MakePane make = nullptr;
  Text problem;  // why no browser can be made ("" when one can)
};

bool switchedOn(const char* name) {
  const char* value = std::getenv(name);
  return value && *value && std::strcmp(value, "0") != 0;
}

bool procReadsZero(const char* path) {
  std::ifstream in(path);
  std::string value;
  return in >> value && value == "0";
}

// Chromium's sandbox refuses to run as root and needs user namespaces; where it cannot
// work, Chromium ends the whole process. So this is asked before it starts, and running
// without the sandbox is only ever the user's own explicit choice.
Text sandboxProblem() {
  if (switchedOn("ORVANTA_BROWSER_NO_SANDBOX")) {
    ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
    return {};
  }
  // Qt's own switches, set by the user, say the same.
  if (switchedOn("QTWEBENGINE_DISABLE_SANDBOX")) return {};
  if (const char* flags = std::getenv("QTWEBENGINE_CHROMIUM_FLAGS");
      flags && std::strstr(flags, "--no-sandbox"))
    return {};
  if (::geteuid() == 0) return ErrorDetailText(ErrorDetail::BrowserAsRoot);
  if (procReadsZero("/proc/sys/user/max_user_namespaces") ||
      procReadsZero("/proc/sys/kernel/unprivileged_userns_clone"))
    return ErrorDetailText(ErrorDetail::BrowserNoSandbox);
  return {};
}

BrowserModule& browserModule() {
  static BrowserModule module;
  if (module.tried) return module;
  module.tried = true;
#ifdef ORVANTA_BROWSER_MODULE
  module.problem = sandboxProblem();
  if (!module.problem.empty()) return module;
  std::string errors;
  void* handle = OpenProgramModule(ORVANTA_BROWSER_MODULE, ORVANTA_BROWSER_MODULE_DIR, errors);
  if (!handle) {
    module.problem = fromUtf8(errors);
    return module;
  }
  // The module stays loaded for the rest of the process, as Qt's libraries do.
  using Problem = const char* (*)();
  auto problem = reinterpret_cast<Problem>(::dlsym(handle, kBrowserProblemEntry));
  module.make = reinterpret_cast<MakePane>(::dlsym(handle, kMakeBrowserPaneEntry));
  if (!problem || !module.make) {
    module.make = nullptr;
    module.problem = fromUtf8(ORVANTA_BROWSER_MODULE);
    return module;
  }
  if (const char* why = problem()) {
    module.make = nullptr;
    module.problem = fromUtf8(why);
  }
#else
  module.problem = ErrorDetailText(ErrorDetail::BrowserNotBuilt);
#endif
  return module;
}

bool isAsciiLetter(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// The address a script gives: a path as scripts write them ("C:\..", "\..", "./..") is a
// local file; anything else is read as a browser's address bar reads it (an existing
// file of the current folder, else a web address).
QUrl addressUrl(TextView value) {
  const Text t = trim(value);
  const bool drive = t.size() >= 2 && isAsciiLetter(t[0]) && t[1] == u':' &&
                     (t.size() == 2 || t[2] == u'\\' || t[2] == u'/');
  const bool path = drive || startsWith(t, u"/") || startsWith(t, u"\\") || startsWith(t, u"./") ||
                    startsWith(t, u".\\") || startsWith(t, u"../") || startsWith(t, u"..\\");
  if (path)
    return QUrl::fromLocalFile(
        QFileInfo(QString::fromStdString(toSystemPathIgnoringCase(t))).absoluteFilePath());
  return QUrl::fromUserInput(qtText(t), QDir::currentPath());
}

}  // namespace

// ---- the host ----

BrowserHost::BrowserHost(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  pane_.reset(browserModule().make(this, this));
  layout->addWidget(pane_->view());
  noteTimer_.setSingleShot(true);
  QObject::connect(&noteTimer_, &QTimer::timeout, [this] { runNotes(); });
}

BrowserHost::~BrowserHost() {
  // The page goes first: it must not report to a listener that is half gone.
  pane_.reset();
}

void BrowserHost::navigate(const QUrl& url) {
  if (home_.isEmpty()) home_ = url;
  pane_->navigate(url);
}

void BrowserHost::setFullScreen(bool on) {
  if (on == fullScreen_) return;
  fullScreen_ = on;
  QWidget* view = pane_->view();
  if (on) {
    view->setParent(nullptr);
    view->showFullScreen();
  } else {
    view->showNormal();
    layout()->addWidget(view);
    view->show();
  }
}

void BrowserHost::navigationStarting(const QUrl& url) {
  loading_ = url;
  note(Note::Navigation, url.toString());
}
void BrowserHost::loadStarted() {
  note(Note::DownloadBegun, {});
  note(Note::Status, loading_.toString());
}
void BrowserHost::loadFinished(bool ok) {
  note(Note::DownloadDone, {});
  note(Note::Status, qtText(ok ? kLoadDone : kLoadFailed));
}
void BrowserHost::linkHovered(const QString& url) {
  // The page reports "no link" also when none was under the pointer: only leaving a link
  // changes the status.
  if (url.isEmpty() && !hovering_) return;
  hovering_ = !url.isEmpty();
  note(Note::Status, url);
}
void BrowserHost::titleChanged(const QString& title) {
  note(Note::Title, title);
}
void BrowserHost::newWindowRequested(const QUrl& url) {
  note(Note::NewWindow, url.toString());
}
void BrowserHost::fullScreenRequested(bool on) {
  setFullScreen(on);
}

void BrowserHost::note(Note kind, const QString& text) {
  notes_.emplace_back(kind, text);
  if (!running_) noteTimer_.start(0);
}

// The notes run in order; a procedure that waits for events lets later notes arrive, which
// queue behind the one running.
void BrowserHost::runNotes() {
  running_ = true;
  while (!notes_.empty()) {
    const auto [kind, qtext] = notes_.front();
    notes_.pop_front();
    const Text text = scriptText(qtext);
    switch (kind) {
      case Note::Navigation:
        newAddress_ = text;
        if (runEvent) runEvent(u"のページ表示開始");
        break;
      case Note::DownloadBegun:
        if (runEvent) runEvent(u"のダウンロード開始");
        break;
      case Note::DownloadDone:
        if (runEvent) runEvent(u"のダウンロード完了");
        break;
      case Note::Status:
        // The same status twice is one change.
        if (text == status_) break;
        status_ = text;
        if (runEvent) runEvent(u"の状況が変わる");
        break;
      case Note::Title:
        if (text == title_) break;
        title_ = text;
        if (runEvent) runEvent(u"のタイトル変更");
        break;
      case Note::NewWindow:
        newAddress_ = text;
        if (!newWindow || !newWindow(QUrl(qtext))) pane_->openWindow(QUrl(qtext));
        break;
    }
  }
  running_ = false;
}

// ---- the element ----

bool BrowserAvailable(Orv& engine) {
  const BrowserModule& module = browserModule();
  if (module.make) return true;
  ReportError(engine, ErrorCode::UnknownCause, MsgIcon::Error,
              ErrorDetailText(ErrorDetail::BrowserCannotStart, module.problem),
              KindNameWord(Kind::Browser));
  return false;
}

BrowserHost* BrowserHostOf(ObjectEntry& element) {
  return element.kind == Kind::Browser ? dynamic_cast<BrowserHost*>(element.widget.data())
                                       : nullptr;
}

ElementWidget MakeBrowser(ObjectEntry&, QWidget* parent) {
  if (!browserModule().make) return {};
  return {new BrowserHost(parent), QSize(320, 240)};
}

bool BrowseElement(Orv& engine, ObjectEntry& element, BrowserAction action, TextView text,
                   Text* answer) {
  BrowserHost* host = BrowserHostOf(element);
  if (!host) return false;
  BrowserPane& pane = host->pane();
  switch (action) {
    case BrowserAction::Stop:
      pane.stop();
      break;
    case BrowserAction::Reload:
      pane.reload();
      break;
    case BrowserAction::Home:
      host->navigate(host->home().isEmpty() ? QUrl(QStringLiteral("about:blank")) : host->home());
      break;
    case BrowserAction::Back:
      pane.back();
      break;
    case BrowserAction::Forward:
      pane.forward();
      break;
    case BrowserAction::Search:
      // There is no search page to go to: a browser searches the page it shows.
      if (text.empty()) {
        ReportError(engine, ErrorCode::UnknownCause, MsgIcon::Information,
                    ErrorDetailText(ErrorDetail::BrowserNoSearchPage,
                                    KindNameWord(Kind::Browser) + intText(element.number)));
        break;
      }
      if (answer) *answer = prop::flag(pane.find(qtText(text), kPageAnswerMilliseconds));
      break;
  }
  return true;
}

namespace prop {
namespace {

BrowserHost* host(ObjectEntry& o) {
  return BrowserHostOf(o);
}

}  // namespace

const PropertyTable& browserTable() {
  static const PropertyTable table{
      {{u"アドレス"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         return host(o) && (out = scriptText(host(o)->pane().address().toString()), true);
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         return host(o) && (host(o)->navigate(addressUrl(r.Value)), true);
       }},
      {{u"新アドレス"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         return host(o) && (out = host(o)->newAddress(), true);
       },
       nullptr},
      {{u"タイトル"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         return host(o) && (out = host(o)->title(), true);
       },
       nullptr},
      {{u"状態"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         return host(o) && (out = host(o)->pane().loading() ? u"True" : u"False", true);
       },
       nullptr},
      {{u"状況"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         return host(o) && (out = host(o)->status(), true);
       },
       nullptr},
      {{u"ソース"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         return host(o) &&
                (out = scriptText(host(o)->pane().document(true, kPageAnswerMilliseconds)), true);
       },
       nullptr},
      {{u"内容"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         return host(o) &&
                (out = scriptText(host(o)->pane().document(false, kPageAnswerMilliseconds)), true);
       },
       nullptr},
      {{u"オフライン"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         return host(o) && (out = flag(host(o)->pane().offline()), true);
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         return host(o) && (host(o)->pane().setOffline(truth(r)), true);
       }},
      {{u"フルスクリーン"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         return host(o) && (out = flag(host(o)->fullScreen()), true);
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         return host(o) && (host(o)->setFullScreen(truth(r)), true);
       }},
      {{u"戻る"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         return host(o) && (out = flag(host(o)->pane().canGoBack()), true);
       },
       nullptr},
      {{u"進む"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         return host(o) && (out = flag(host(o)->pane().canGoForward()), true);
       },
       nullptr},
  };
  return table;
}

}  // namespace prop
}  // namespace orv
