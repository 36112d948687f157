// The browser module: a browser element's page on Qt WebEngine. The window module loads it
// the first time a script makes a browser (objects/browser.cpp), so that every other
// script runs without mapping Chromium.
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QPointer>
#include <QTimer>
#include <QWebEngineFindTextResult>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "objects/browser_pane.h"

namespace orv {
namespace {

// Offline, requests for network addresses are refused; local files and data still load.
class OfflineGate : public QWebEngineUrlRequestInterceptor {
 public:
  using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
  bool closed = false;
  void interceptRequest(QWebEngineUrlRequestInfo& info) override {
    if (!closed) return;
    const QString scheme = info.requestUrl().scheme();
    if (scheme != QLatin1String("file") && scheme != QLatin1String("data") &&
        scheme != QLatin1String("about") && scheme != QLatin1String("qrc"))
      info.block(true);
  }
};

// A page asked for a new window: the window is a page of this kind, which learns the
// address from its first navigation, hands it to the listener and goes.
class NewWindowCatcher : public QWebEnginePage {
 public:
  NewWindowCatcher(QWebEngineProfile* profile, BrowserListener* listener)
      : QWebEnginePage(profile), listener_(listener) {}

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
    if (!isMainFrame || done_) return false;
    done_ = true;
    listener_->newWindowRequested(url);
    deleteLater();
    return false;
  }

 private:
  BrowserListener* listener_;
  bool done_ = false;
};

class ScriptPage : public QWebEnginePage {
 public:
  ScriptPage(QWebEngineProfile* profile, BrowserListener* listener, QObject* parent)
      : QWebEnginePage(profile, parent), listener_(listener) {}

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
    if (isMainFrame) listener_->navigationStarting(url);
    return true;
  }
  QWebEnginePage* createWindow(WebWindowType) override {
    return new NewWindowCatcher(profile(), listener_);
  }

 private:
  BrowserListener* listener_;
};

class WebEnginePane : public BrowserPane {
 public:
  WebEnginePane(QWidget* parent, BrowserListener* listener) : listener_(listener) {
    view_ = new QWebEngineView(parent);
    // The default profile keeps nothing on disk: no cookies or cache outlive the run.
    page_ = new ScriptPage(QWebEngineProfile::defaultProfile(), listener, view_);
    gate_ = new OfflineGate(page_);
    page_->setUrlRequestInterceptor(gate_);
    view_->setPage(page_);
    QObject::connect(page_, &QWebEnginePage::loadStarted, [this] {
      loading_ = true;
      listener_->loadStarted();
    });
    QObject::connect(page_, &QWebEnginePage::loadFinished, [this](bool ok) {
      loading_ = false;
      listener_->loadFinished(ok);
    });
    QObject::connect(page_, &QWebEnginePage::titleChanged,
                     [this](const QString& title) { listener_->titleChanged(title); });
    QObject::connect(page_, &QWebEnginePage::linkHovered,
                     [this](const QString& url) { listener_->linkHovered(url); });
    QObject::connect(page_, &QWebEnginePage::fullScreenRequested,
                     [this](QWebEngineFullScreenRequest request) {
                       request.accept();
                       listener_->fullScreenRequested(request.toggleOn());
                     });
  }
  ~WebEnginePane() override {
    for (const QPointer<QWebEngineView>& window : windows_) delete window.data();
    delete view_.data();
  }

  QWidget* view() override { return view_; }
  void navigate(const QUrl& url) override { page_->load(url); }
  QUrl address() const override { return page_->url(); }
  bool loading() const override { return loading_; }
  bool canGoBack() const override { return page_->history()->canGoBack(); }
  bool canGoForward() const override { return page_->history()->canGoForward(); }
  void back() override { page_->triggerAction(QWebEnginePage::Back); }
  void forward() override { page_->triggerAction(QWebEnginePage::Forward); }
  void stop() override { page_->triggerAction(QWebEnginePage::Stop); }
  void reload() override { page_->triggerAction(QWebEnginePage::Reload); }

  QString document(bool markup, int milliseconds) override {
    auto answer = std::make_shared<QString>();
    waitFor(milliseconds, [&](const std::function<void()>& done) {
      page_->runJavaScript(markup ? QStringLiteral("document.documentElement.outerHTML")
                                  : QStringLiteral("document.documentElement.innerText"),
                           [answer, done](const QVariant& value) {
                             *answer = value.toString();
                             done();
                           });
    });
    return *answer;
  }

  bool find(const QString& text, int milliseconds) override {
    auto found = std::make_shared<bool>(false);
    waitFor(milliseconds, [&](const std::function<void()>& done) {
      page_->findText(text, {}, [found, done](const QWebEngineFindTextResult& result) {
        *found = result.numberOfMatches() > 0;
        done();
      });
    });
    return *found && !text.isEmpty();
  }

  void setOffline(bool on) override { gate_->closed = on; }
  bool offline() const override { return gate_->closed; }

  void openWindow(const QUrl& url) override {
    auto* window = new QWebEngineView();
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->resize(800, 600);
    window->load(url);
    window->show();
    windows_.emplace_back(window);
  }

 private:
  // Starts an asynchronous request and delivers events until it answers or the time is
  // up. An answer that comes after the wait gave up lands in shared state, never on a
  // stack that is gone.
  void waitFor(int milliseconds, const std::function<void(const std::function<void()>&)>& start) {
    auto answered = std::make_shared<bool>(false);
    QEventLoop loop;
    QPointer<QEventLoop> guard(&loop);
    start([answered, guard] {
      *answered = true;
      if (guard) guard->quit();
    });
    if (*answered) return;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
  }

  BrowserListener* listener_;
  QPointer<QWebEngineView> view_;
  ScriptPage* page_ = nullptr;
  OfflineGate* gate_ = nullptr;
  bool loading_ = false;
  std::vector<QPointer<QWebEngineView>> windows_;
};

}  // namespace
}  // namespace orv

extern "C" {

__attribute__((visibility("default"))) orv::BrowserPane* orvanta_make_browser_pane(
    QWidget* parent, orv::BrowserListener* listener) {
  return new orv::WebEnginePane(parent, listener);
}

// Chromium ends the whole process when its helper program is missing: looked for first.
__attribute__((visibility("default"))) const char* orvanta_browser_problem() {
  static std::string problem;
  const char* set = std::getenv("QTWEBENGINEPROCESS_PATH");
  const QString helper = set && *set ? QString::fromLocal8Bit(set)
                                     : QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath) +
                                           QStringLiteral("/QtWebEngineProcess");
  if (!QFileInfo(helper).isExecutable()) {
    problem = "QtWebEngineProcess: " + helper.toStdString();
    return problem.c_str();
  }
  return nullptr;
}
}
