// Default behaviour shared by every front end, and the object layers that hold no object.
#include "ui/ui.h"

#include <chrono>
#include <thread>
#include <utility>

#include "util/japanese.h"

namespace orv {

void NoObjectLayer::waitForEvents(int milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

Text NoObjectLayer::unavailableReason() const {
  return u"この版はウィンドウなしで作られています。";
}

namespace {

// Names that mean an object even before the script made one: the startup window, the
// active window, the printer and the dialog object exist as soon as the window layer does.
bool namesStartupWindow(TextView name) {
  const Text key = foldKey(trim(name));
  for (const char16_t* prefix : {u"ウィンドウ", u"アクティブ", u"プリンタ", u"選択ウィンドウ"})
    if (key.compare(0, foldKey(prefix).size(), foldKey(prefix)) == 0) return true;
  return false;
}

}  // namespace

bool Ui::runBrowserWord(TextView object, TextView verb) {
  // The first word the verb holds decides, in this order.
  static constexpr std::pair<const char16_t*, BrowserAction> kWords[] = {
      {u"中止", BrowserAction::Stop},
      {u"更新", BrowserAction::Reload},
      {u"検索", BrowserAction::Search},
      {u"ホーム", BrowserAction::Home},
  };
  if (trim(object).empty()) return false;
  for (const auto& [word, action] : kWords) {
    if (verb.find(word) == TextView::npos) continue;
    const ObjectId id = objects().resolve(object, true);
    return id != kNoObject && objects().browse(id, action, {}, nullptr);
  }
  return false;
}

ObjectLayer* LazyObjectLayer::load() {
  if (real_) return real_.get();
  if (failed_) return nullptr;
  real_ = factory_ ? factory_(context_, whyNot_) : nullptr;
  deliversEvents_ = real_ != nullptr;
  if (!real_) {
    failed_ = true;
    if (whyNot_.empty()) whyNot_ = NoObjectLayer::unavailableReason();
    return nullptr;
  }
  if (engine_) real_->attach(*engine_);
  return real_.get();
}

ObjectId LazyObjectLayer::resolve(TextView name, bool quiet) {
  // Before the first window only the startup window's names can find anything.
  if (!real_ && !namesStartupWindow(name)) return kNoObject;
  ObjectLayer* layer = load();
  return layer ? layer->resolve(name, quiet) : kNoObject;
}

ObjectId LazyObjectLayer::create(TextView kind, TextView name, bool show) {
  ObjectLayer* layer = load();
  return layer ? layer->create(kind, name, show) : kNoObject;
}

PropStatus LazyObjectLayer::get(ObjectId o, const PropRecord& r, Text& v) {
  return real_ ? real_->get(o, r, v) : PropStatus::NoObject;
}

PropStatus LazyObjectLayer::set(ObjectId o, const PropRecord& r) {
  return real_ ? real_->set(o, r) : PropStatus::NoObject;
}

bool LazyObjectLayer::remove(ObjectId o, int item) {
  return real_ && real_->remove(o, item);
}

bool LazyObjectLayer::showWindow(ObjectId w, bool top, bool modal) {
  return real_ && real_->showWindow(w, top, modal);
}

void LazyObjectLayer::closeWindow(ObjectId w) {
  if (real_) real_->closeWindow(w);
}

void LazyObjectLayer::keepOpen() {
  if (real_) real_->keepOpen();
}

void LazyObjectLayer::processEvents() {
  if (real_) real_->processEvents();
}

void LazyObjectLayer::waitForEvents(int milliseconds) {
  if (real_)
    real_->waitForEvents(milliseconds);
  else
    NoObjectLayer::waitForEvents(milliseconds);
}

void LazyObjectLayer::teardown() {
  if (real_) real_->teardown();
}

CommonDialogs* LazyObjectLayer::dialogs() {
  ObjectLayer* layer = load();
  return layer ? layer->dialogs() : nullptr;
}

Pictures* LazyObjectLayer::pictures() {
  ObjectLayer* layer = load();
  return layer ? layer->pictures() : nullptr;
}

Drawing* LazyObjectLayer::drawing() {
  ObjectLayer* layer = load();
  return layer ? layer->drawing() : nullptr;
}

TrayIcon* LazyObjectLayer::tray() {
  ObjectLayer* layer = load();
  return layer ? layer->tray() : nullptr;
}

void LazyObjectLayer::sendKeys(TextView keys, TextView window) {
  if (ObjectLayer* layer = load()) layer->sendKeys(keys, window);
}

}  // namespace orv
