// The registry of windows and elements, their names, creation by kind word, and the
// event pump.
#include "window/qt_object_layer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFont>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTimer>
#include <cstdlib>

#include "core/engine.h"
#include "core/errors.h"
#include "core/evaluate.h"
#include "core/object_access.h"
#include "core/procedures.h"
#include "core/variables.h"
#include "library/files.h"
#include "library/objects.h"
#include "objects/browser.h"
#include "objects/canvas.h"
#include "objects/elements.h"
#include "objects/furniture.h"
#include "objects/grid.h"
#include "objects/list_view.h"
#include "objects/properties.h"
#include "objects/qt_text.h"
#include "objects/tree_view.h"
#include "util/brackets.h"
#include "util/japanese.h"
#include "util/numbers.h"
#include "window/common_dialogs.h"
#include "window/menus.h"
#include "window/paint_pacer.h"
#include "window/script_window.h"
#include "window/step_driver.h"
#include "window/tray_icon.h"

namespace orv {
namespace {

// Qt's own warnings (fonts, platform plug-ins) would mix with the script's output on the
// terminal; they are shown only when ORVANTA_QT_MESSAGES is set.
void quietQtMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtFatalMsg || type == QtCriticalMsg || std::getenv("ORVANTA_QT_MESSAGES"))
    std::fprintf(stderr, "qt: %s\n", message.toLocal8Bit().constData());
}

// Qt wants a private runtime folder; one is made under /tmp when the session has none. A
// folder of that name that is not ours (or not a folder) is never used: a fresh one is.
void ensureRuntimeFolder() {
  const char* dir = std::getenv("XDG_RUNTIME_DIR");
  if (dir && *dir) return;
  std::string path = "/tmp/orvanta-runtime-" + std::to_string(::getuid());
  ::mkdir(path.c_str(), 0700);
  struct stat st {};
  const bool ours = ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
                    st.st_uid == ::getuid() && (st.st_mode & 0077) == 0;
  if (!ours) {
    char fresh[] = "/tmp/orvanta-runtime-XXXXXX";
    if (!::mkdtemp(fresh)) return;
    path = fresh;
  }
  ::setenv("XDG_RUNTIME_DIR", path.c_str(), 1);
}

int argcStore = 1;
char argv0[] = "orvalis";
char* argvStore[] = {argv0, nullptr};

}  // namespace

QtObjectLayer::QtObjectLayer(const WindowOptions& options) : options_(options) {
  ensureRuntimeFolder();
  if (options_.headless) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  qInstallMessageHandler(quietQtMessages);
  // The browser module's page engine shares its drawing contexts with the application,
  // which must be told before it starts; nothing else notices.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  if (!QApplication::instance())
    application_ = std::make_unique<QApplication>(argcStore, argvStore);
  // One Japanese font everywhere, so that pictures of windows compare between machines.
  QFont font(QStringLiteral("IPAGothic"));
  font.setPixelSize(12);
  QApplication::setFont(font);
  QApplication::setQuitOnLastWindowClosed(false);
  paintPacer_ = std::make_unique<PaintPacer>();
  dialogs_ = std::make_unique<QtCommonDialogs>(*this);
  menus_ = std::make_unique<WindowMenus>(*this);
  tray_ = std::make_unique<QtTrayIcon>(*this);
  if (!options_.driveFile.empty())
    driver_ = std::make_unique<StepDriver>(*this, options_.driveFile, options_.startFolder);
}

QtObjectLayer::~QtObjectLayer() {
  // The engine may be gone already; hiding widgets sends focus events that run nothing now.
  engine_ = nullptr;
  silent_ = true;
  driver_.reset();
  menus_.reset();
  dialogs_.reset();
  pictures_.reset();
  drawing_.reset();
  tray_.reset();
  for (ObjectId w : windows()) destroyWindow(w);
  objects_.clear();
  proceduresRunning_ = 0;
  buryTheDead();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void QtObjectLayer::setDrawing(std::unique_ptr<Drawing> drawing) {
  drawing_ = std::move(drawing);
}

void QtObjectLayer::attach(Orv& engine) {
  engine_ = &engine;
  resetRegistry();
}

ObjectEntry* QtObjectLayer::entry(ObjectId object) {
  auto it = objects_.find(object);
  return it == objects_.end() ? nullptr : it->second.get();
}

const ObjectEntry* QtObjectLayer::entry(ObjectId object) const {
  auto it = objects_.find(object);
  return it == objects_.end() ? nullptr : it->second.get();
}

ObjectEntry* QtObjectLayer::entryOfWidget(const QObject* widget) {
  for (const QObject* w = widget; w; w = w->parent()) {
    bool ok = false;
    const ObjectId id = w->property("orvanta_id").toULongLong(&ok);
    if (ok && id) return entry(id);
  }
  return nullptr;
}

std::vector<ObjectId> QtObjectLayer::windows() const {
  std::vector<ObjectId> out;
  for (const auto& [id, e] : objects_)
    if (e->kind == Kind::Window) out.push_back(id);
  std::sort(out.begin(), out.end());
  return out;
}

void QtObjectLayer::makeCurrentWindow(ObjectId window) {
  if (const ObjectEntry* e = entry(window); e && e->kind == Kind::Window) currentWindow_ = window;
}

// ---- registry ----

void QtObjectLayer::resetRegistry() {
  // The windows of the run close without running its procedures.
  silent_ = true;
  if (menus_) menus_->clear();
  for (ObjectId w : windows()) destroyWindow(w);
  silent_ = false;
  objects_.clear();
  topLevel_.clear();
  deviceObjects_.clear();
  keepOpen_ = false;
  DrawingLock() = false;
  container_ = kNoObject;
  if (tray_) tray_->remove();
  mouse_ = {};
  lastButton_.clear();
  lastKey_.clear();
  ObjectEntry& startup = makeWindow({}, {}, {});
  startup.windowData->tag.clear();
  startup.windowData->windowType.clear();
  startupWindow_ = currentWindow_ = startup.id;
  currentTurtle_ = startup.windowData->arrays[{Kind::Turtle, 0}];
  if (engine_) engine_->currentObject = engine_->lastCreated = engine_->savedThis = kNoObject;
}

ObjectEntry& QtObjectLayer::makeWindow(TextView kindWord, TextView number, TextView name) {
  auto e = std::make_unique<ObjectEntry>();
  e->id = newId();
  e->kind = Kind::Window;
  e->window = e->id;
  e->windowData = std::make_unique<WindowData>();
  e->windowData->windowType = Text(kindWord);
  e->windowData->tag = name.empty() ? Text(kindWord) + Text(number) : Text(name);
  auto* widget = new ScriptWindow(*this, e->id);
  widget->setProperty("orvanta_id", QVariant::fromValue<qulonglong>(e->id));
  paintPacer_->watch(widget);
  e->widget = widget;
  e->windowData->drawingPosition = QPoint(0, 0);
  ObjectEntry& ref = *e;
  objects_.emplace(e->id, std::move(e));
  // Every window has its turtle, hidden until the script draws with it, in the middle.
  ObjectEntry& turtle = makeElement(ref, Kind::Turtle, 0, {});
  turtle.widget->move((widget->width() - turtle.widget->width()) / 2,
                      (widget->height() - turtle.widget->height()) / 2);
  return ref;
}

// Lookups give the id a name holds even when its object is gone: a name the script still
// uses for a removed object means that object, and using it reports 104.
ObjectId QtObjectLayer::lookupTopLevel(TextView name) const {
  auto it = topLevel_.find(foldKey(name));
  return it == topLevel_.end() ? kNoObject : it->second;
}

ObjectId QtObjectLayer::lookupIn(ObjectId window, TextView name) const {
  const ObjectEntry* w = entry(window);
  if (!w || !w->windowData) return kNoObject;
  auto it = w->windowData->names.find(foldKey(name));
  return it == w->windowData->names.end() ? kNoObject : it->second;
}

void QtObjectLayer::registerElement(ObjectEntry& window, ObjectId element, TextView name) {
  const Text full = toFullWidth(name);
  window.windowData->names[foldKey(full)] = element;
  window.windowData->aliases.emplace(element, full);
}

std::optional<int> QtObjectLayer::elementNumber(TextView numberText) {
  const Text t = trim(numberText);
  if (t.empty()) return 0;
  double value = 0;
  bool isVariable = false;
  if (IsNumber(t)) {
    value = ToNumber(t);
  } else if (startsWith(t, u"（") || startsWith(t, u"(")) {
    // A computed number: ボタン（Ｎ）.
    value = ToNumber(Evaluate(*engine_, t));
  } else if (const Text held = GetVariable(*engine_, t, {}, &isVariable);
             isVariable && IsNumber(trim(held))) {
    // A variable that holds the number: ボタンＡ with Ａ = 3 is ボタン3. Other words are
    // never evaluated here: a name such as テキスト入力 must not open an input box.
    value = ToNumber(trim(held));
  } else {
    return std::nullopt;
  }
  return toInt16(value).value_or(0);
}

ObjectId QtObjectLayer::resolveWindow(TextView name) {
  const Text key = foldKey(name);
  // The longer words first: 固定ツールウィンドウ begins neither like ツールウィンドウ
  // nor like ウィンドウ, but 固定ウィンドウ and 固定ツールウィンドウ share a beginning.
  for (const char16_t* word : kWindowKindWords) {
    const Text w = foldKey(word);
    if (!startsWith(key, w)) continue;
    auto number = elementNumber(TextView(name).substr(Text(word).size()));
    if (!number) continue;
    const Text rest = trim(TextView(name).substr(Text(word).size()));
    const Text lookup = Text(word) + (rest.empty() ? Text() : intText(*number));
    // Named, a window becomes the current one, also when read quietly inside a value.
    if (ObjectId found = lookupTopLevel(lookup)) {
      currentWindow_ = found;
      return found;
    }
  }
  return kNoObject;
}

ObjectId QtObjectLayer::resolve(TextView nameIn, bool quiet) {
  const Text name = trim(nameIn);
  if (name.empty()) return kNoObject;
  ObjectId found = kNoObject;
  if (name[0] == u'そ' || name[0] == u'こ')
    return name[0] == u'そ' ? engine_->lastCreated : engine_->currentObject;
  found = lookupTopLevel(name);
  if (!found) found = lookupIn(currentWindow_, name);
  if (!found) found = resolveDeviceObject(name);
  if (!found) {
    // ウィンドウ2のボタン1: an element of a named window (the startup window included).
    if (size_t no = FindOutside(name, u"の", 1)) {
      const Text windowName = trim(TextView(name).substr(0, no - 1));
      ObjectId w = lookupTopLevel(windowName);
      if (!w && foldKey(windowName) == foldKey(u"ウィンドウ0")) w = startupWindow_;
      if (w) found = lookupIn(w, trim(TextView(name).substr(no)));
    }
  }
  bool normalised = false;
  if (!found) {
    const Text key = foldKey(name);
    if (key == foldKey(u"アクティブウィンドウ")) {
      found = currentWindow_;
    } else if (key == foldKey(u"アクティブ")) {
      if (QWidget* focus = QApplication::focusWidget())
        if (ObjectEntry* e = entryOfWidget(focus); e && e->kind != Kind::Window) found = e->id;
    } else if (key == foldKey(u"ウィンドウ0")) {
      found = startupWindow_;
    } else if (StartsWithWindowKind(name)) {
      found = resolveWindow(name);
      if (found) normalised = true;  // resolveWindow made it current already
    } else if (const KindRow* row = FindKindRow(name); row && row->kind != Kind::Later) {
      const Text word = row->word;
      if (auto number = elementNumber(TextView(name).substr(word.size()))) {
        normalised = true;
        const Text normal = Text(row->nameWord) + intText(*number);
        found = lookupTopLevel(normal);
        // Looked up in the current window even while it is the only window.
        if (!found) found = lookupIn(currentWindow_, normal);
        if (!found && *number == 0 && !quiet) found = createElement(name, {}, false);
      }
    }
  }
  if (!found || !alive(found)) return found;
  // Naming a turtle makes it the one that turtle commands move.
  if (entry(found)->kind == Kind::Turtle) currentTurtle_ = found;
  if (!normalised && isWindow(found)) currentWindow_ = found;
  engine_->lastCreated = found;
  return found;
}

ObjectId QtObjectLayer::resolveDeviceObject(TextView name) {
  const Text key = foldKey(name);
  Kind kind = Kind::DialogObject;
  int number = 0;
  if (key == foldKey(u"メニュー")) {
    kind = Kind::Menu;  // the menus of whichever window is current when it is used
  } else if (key != foldKey(u"選択ウィンドウ")) {
    const Text printer = foldKey(u"プリンタ");
    if (!startsWith(key, printer)) return kNoObject;
    const Text rest = trim(TextView(name).substr(Text(u"プリンタ").size()));
    if (!rest.empty() && !IsNumber(rest)) return kNoObject;
    kind = Kind::Printer;
    number = rest.empty() ? 0 : static_cast<int>(ToNumber(rest));
  }
  ObjectId& id = deviceObjects_[{kind, number}];
  if (!alive(id)) {
    auto e = std::make_unique<ObjectEntry>();
    e->id = id = newId();
    e->kind = kind;
    e->number = number;
    objects_.emplace(id, std::move(e));
  }
  return id;
}

Text QtObjectLayer::nameOf(ObjectId object) const {
  const ObjectEntry* e = entry(object);
  if (!e) return {};
  if (e->kind == Kind::DialogObject) return u"選択ウィンドウ";
  if (e->kind == Kind::Menu) return u"メニュー";
  if (e->kind == Kind::Printer)
    return e->number ? u"プリンタ" + toFullWidth(intText(e->number)) : Text(u"プリンタ");
  if (e->kind == Kind::Window) {
    const WindowData& d = *e->windowData;
    if (!d.tag.empty()) return d.tag;
    return object == startupWindow_ ? Text(u"ウィンドウ０") : d.windowType;
  }
  if (const ObjectEntry* w = entry(e->window)) {
    auto it = w->windowData->aliases.find(object);
    if (it != w->windowData->aliases.end()) return it->second;
  }
  return toFullWidth(KindNameWord(e->kind) + intText(e->number));
}

bool QtObjectLayer::isWindow(ObjectId object) const {
  const ObjectEntry* e = entry(object);
  return e && e->kind == Kind::Window;
}

bool QtObjectLayer::isTextBox(ObjectId object) const {
  const ObjectEntry* e = entry(object);
  return e && (e->kind == Kind::TextBox || e->kind == Kind::TextArea);
}

// ---- creation ----

ObjectId QtObjectLayer::create(TextView kindIn, TextView name, bool show) {
  const Text kind = trim(kindIn);
  if (StartsWithWindowKind(kind)) return createWindow(kind, name, show);
  // Menus belong to the current window: "メニュー" + caption, "サブメニュー" + entry.
  for (const auto& [word, top] : {std::pair{TextView(u"サブメニュー"), false},
                                  std::pair{TextView(u"メニュー"), true}}) {
    if (!startsWith(foldKey(kind), foldKey(word))) continue;
    const ObjectId window = currentWindow_ ? currentWindow_ : startupWindow_;
    if (!entry(window)) return kNoObject;
    if (top)
      menus_->addTopMenu(window, TextView(kind).substr(word.size()));
    else
      menus_->addSubEntry(window, TextView(kind).substr(word.size()));
    return window;
  }
  return createElement(kind, name, show);
}

ObjectId QtObjectLayer::createWindow(TextView kind, TextView name, bool show) {
  if (ObjectId existing = resolveWindow(kind)) {
    if (show) showWindow(existing, false, false);
    return existing;
  }
  const char16_t* word = nullptr;
  for (const char16_t* w : kWindowKindWords)
    if (startsWith(foldKey(kind), foldKey(w))) word = w;  // the longest match wins
  if (!word) return kNoObject;
  const Text rest = trim(kind.substr(Text(word).size()));
  auto number = elementNumber(rest);
  const Text numberText = rest.empty() || !number ? Text() : intText(*number);
  ObjectEntry& window = makeWindow(word, numberText, trim(name));
  const int style =
      static_cast<int>(std::find_if(std::begin(kWindowKindWords), std::end(kWindowKindWords),
                                    [&](const char16_t* w) { return Text(w) == word; }) -
                       std::begin(kWindowKindWords));
  ApplyWindowStyle(window, style);
  topLevel_[foldKey(window.windowData->tag)] = window.id;
  currentWindow_ = window.id;
  container_ = kNoObject;
  engine_->lastCreated = window.id;
  if (show) showWindow(window.id, false, false);
  // Pending events run, but the step driver waits until the script waits.
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  return window.id;
}

ObjectId QtObjectLayer::createElement(TextView kind, TextView nameIn, bool show) {
  const KindRow* row = FindKindRow(kind);
  if (!row) {
    ReportError(*engine_, ErrorCode::UnknownObjectKind, MsgIcon::Warning, kind);
    return kNoObject;
  }
  if (row->kind == Kind::Later) {
    ReportError(*engine_, ErrorCode::UnknownCause, MsgIcon::Information,
                ErrorDetailText(ErrorDetail::NotBuiltYet, row->word), kind);
    return kNoObject;
  }
  auto number = elementNumber(kind.substr(Text(row->word).size()));
  if (!number) {
    ReportError(*engine_, ErrorCode::UnknownObjectKind, MsgIcon::Warning, kind);
    return kNoObject;
  }
  if (row->kind == Kind::Browser && !BrowserAvailable(*engine_)) return kNoObject;
  ObjectEntry* window = entry(currentWindow_);
  if (!window) {
    // Every window was closed: elements go on a new startup window.
    ObjectEntry& startup = makeWindow({}, {}, {});
    startupWindow_ = currentWindow_ = startup.id;
    window = &startup;
  }
  const Text normal = Text(row->nameWord) + intText(*number);
  const Text name = trim(nameIn).empty() ? normal : trim(nameIn);
  WindowData& data = *window->windowData;
  auto existing = data.arrays.find({row->kind, *number});
  if (existing != data.arrays.end() && alive(existing->second)) {
    registerElement(*window, existing->second, name);
    engine_->lastCreated = existing->second;
    if (show && *number == 0) showElement(*entry(existing->second));
    return existing->second;
  }
  ObjectEntry& element = makeElement(*window, row->kind, *number, name);
  engine_->lastCreated = element.id;
  if (element.kind == Kind::Turtle) currentTurtle_ = element.id;
  if (show) showElement(element);
  return element.id;
}

ObjectEntry& QtObjectLayer::makeElement(ObjectEntry& window, Kind kind, int number, TextView name) {
  auto e = std::make_unique<ObjectEntry>();
  e->id = newId();
  e->kind = kind;
  e->window = window.id;
  e->number = number;
  ObjectEntry& element = *e;
  objects_.emplace(e->id, std::move(e));
  // A frame or a picture box chosen by "場所" on this window takes the new element.
  QWidget* holder = nullptr;
  if (const ObjectEntry* c = entry(container_); c && c->window == window.id && c != &window)
    holder = c->widget;
  MakeElementWidget(element, window, holder);
  WatchElement(*this, element);
  window.windowData->arrays[{kind, number}] = element.id;
  registerElement(window, element.id,
                  name.empty() ? Text(KindNameWord(kind)) + intText(number) : Text(name));
  return element;
}

// A visible element needs a visible window: the startup window shows with its first one.
void QtObjectLayer::showElement(ObjectEntry& element) {
  if (element.widget) element.widget->show();
  ObjectEntry* window = entry(element.window);
  if (element.window == startupWindow_ && window && window->widget && !window->widget->isVisible())
    showWindow(startupWindow_, false, false);
}

// ---- removal ----

void QtObjectLayer::forget(ObjectId object) {
  ObjectEntry* e = entry(object);
  if (!e) return;
  // A frame or a picture box takes the elements inside it along.
  if ((e->kind == Kind::Frame || e->kind == Kind::Picture) && e->widget) {
    std::vector<ObjectId> inside;
    for (const QWidget* w : e->widget->findChildren<QWidget*>()) {
      bool ok = false;
      const ObjectId id = w->property("orvanta_id").toULongLong(&ok);
      if (ok && id && id != object && alive(id)) inside.push_back(id);
    }
    for (ObjectId id : inside) forget(id);
    e = entry(object);
    if (!e) return;
  }
  if (ObjectEntry* w = entry(e->window); w && w != e) {
    // The name the object reports goes; its other names stay until they are given to
    // another object, and meet error 104 meanwhile.
    WindowData& d = *w->windowData;
    if (auto alias = d.aliases.find(object); alias != d.aliases.end()) {
      d.names.erase(foldKey(alias->second));
      d.aliases.erase(alias);
    }
    if (auto slot = d.arrays.find({e->kind, e->number});
        slot != d.arrays.end() && slot->second == object)
      d.arrays.erase(slot);
  }
  // Timers and widgets go later: this may run inside their own signal or event.
  if (e->timer) {
    e->timer->stop();
    bury(e->timer.release());
  }
  if (e->widget) {
    e->widget->hide();
    e->widget->setProperty("orvanta_id", QVariant());
    bury(e->widget);
  }
  objects_.erase(object);
}

void QtObjectLayer::bury(QObject* gone) {
  graveyard_.emplace_back(gone);
}

void QtObjectLayer::buryTheDead() {
  // Inside an event procedure some widget's event may still be on the stack, however
  // deep the waits below it deliver events: the dead go once every procedure has returned.
  if (proceduresRunning_ > 0 || graveyard_.empty()) return;
  std::vector<QPointer<QObject>> dead;
  dead.swap(graveyard_);
  for (QPointer<QObject>& gone : dead) delete gone.data();  // a window takes its elements along
}

bool QtObjectLayer::remove(ObjectId object, int item) {
  ObjectEntry* e = entry(object);
  if (!e) return false;
  if (item >= 0) return RemoveListItem(*e, item);
  if (e->kind == Kind::Window) {
    closeWindow(object);
    return true;
  }
  forget(object);
  return true;
}

void QtObjectLayer::destroyWindow(ObjectId window) {
  ObjectEntry* w = entry(window);
  if (!w) return;
  if (menus_) menus_->removeWindow(window);
  std::vector<ObjectId> elements;
  for (const auto& [id, e] : objects_)
    if (e->window == window && id != window) elements.push_back(id);
  for (ObjectId id : elements) forget(id);
  for (auto it = topLevel_.begin(); it != topLevel_.end();)
    it = it->second == window ? topLevel_.erase(it) : std::next(it);
  forget(window);
  if (currentWindow_ == window) currentWindow_ = alive(startupWindow_) ? startupWindow_ : kNoObject;
  if (!currentWindow_) {
    auto rest = windows();
    if (!rest.empty()) currentWindow_ = rest.front();
  }
}

// ---- windows ----

bool QtObjectLayer::showWindow(ObjectId window, bool stayOnTop, bool modal) {
  ObjectEntry* w = entry(window);
  if (!w || !w->widget) return false;
  if (stayOnTop) SetStayOnTop(*w, true);
  ApplyInitialState(*w);
  if (modal) w->widget->setWindowModality(Qt::ApplicationModal);
  w->widget->show();
  currentWindow_ = window;
  if (!modal) return true;
  // A modal show returns once the window has closed; events go on meanwhile.
  while (alive(window) && entry(window)->widget && entry(window)->widget->isVisible() &&
         !engine_->state.stop) {
    processEvents();
    waitForEvents(20);
  }
  if (ObjectEntry* still = entry(window); still && still->widget)
    still->widget->setWindowModality(Qt::NonModal);
  return true;
}

bool QtObjectLayer::windowCloseRequested(ObjectEntry& window, bool byProgram) {
  const ObjectId id = window.id;
  // A "を閉じる" procedure that closes its own window closes it without asking again.
  if (window.windowData->closing) return true;
  window.windowData->closing = true;
  runWindowEvent(window, u"を閉じる");
  if (ObjectEntry* still = entry(id)) still->windowData->closing = false;
  if (!byProgram && keepOpen_) {
    keepOpen_ = false;
    return false;
  }
  if (!alive(id)) return true;
  // The run ends with the script's last open window: any other visible window of the
  // script keeps it going, and a modal window hands control back to its show.
  bool othersOpen = window.widget && window.widget->windowModality() != Qt::NonModal;
  for (ObjectId other : windows()) {
    const ObjectEntry* o = entry(other);
    if (other != id && o->widget && o->widget->isVisible()) othersOpen = true;
  }
  if (!othersOpen && engine_ && engine_->status == kRunning) engine_->state.stop = true;
  destroyWindow(id);
  return true;
}

void QtObjectLayer::closeWindow(ObjectId window) {
  if (window == kNoObject) {
    window = currentWindow_;
    if (QWidget* active = QApplication::activeWindow())
      if (ObjectEntry* e = entryOfWidget(active); e && e->kind == Kind::Window) window = e->id;
  }
  if (ObjectEntry* w = entry(window); w && w->kind == Kind::Window) windowCloseRequested(*w, true);
}

bool QtObjectLayer::act(ObjectId object, ObjectAction action) {
  ObjectEntry* e = entry(object);
  if (!e) return false;
  if (action == ObjectAction::RemoveElements) {
    if (e->kind != Kind::Window) return false;
    // The window's own elements of number 0 (its turtle) belong to it, not to the script.
    std::vector<ObjectId> elements;
    for (const auto& [id, element] : objects_)
      if (element->window == object && id != object && element->number != 0) elements.push_back(id);
    for (ObjectId id : elements) forget(id);
    return true;
  }
  return ActOnObject(*e, action);
}

// ---- properties ----

PropStatus QtObjectLayer::get(ObjectId object, const PropRecord& record, Text& result) {
  ObjectEntry* e = entry(object);
  if (!e) return PropStatus::NoObject;
  if (e->kind == Kind::Printer || e->kind == Kind::DialogObject)
    return dialogs_->get(*e, record, result);
  if (e->kind == Kind::Menu)
    return menus_->property(currentWindow_ ? currentWindow_ : startupWindow_, record, &result);
  if (foldKey(record.Name) == foldKey(u"オブジェクト名")) {
    result = nameOf(object);
    return PropStatus::Done;
  }
  if (foldKey(record.Name) == foldKey(u"表示場所") && e->kind != Kind::Window && e->widget) {
    const ObjectEntry* holder = entryOfWidget(e->widget->parentWidget());
    result = holder ? nameOf(holder->id) : Text();
    return PropStatus::Done;
  }
  // Trees and grids answer their own names first, then the common ones.
  if (e->kind == Kind::TreeView || e->kind == Kind::Grid) {
    const PropStatus own = e->kind == Kind::TreeView
                               ? GetTreeProperty(*engine_, *e, record, result)
                               : GetGridProperty(*engine_, *e, record, result);
    if (own != PropStatus::NotSupported) return own;
  }
  return GetObjectProperty(*engine_, *e, entry(e->window), record, result);
}

PropStatus QtObjectLayer::set(ObjectId object, const PropRecord& record) {
  ObjectEntry* e = entry(object);
  if (!e) return PropStatus::NoObject;
  if (e->kind == Kind::Printer || e->kind == Kind::DialogObject) return dialogs_->set(*e, record);
  if (e->kind == Kind::Menu)
    return menus_->property(currentWindow_ ? currentWindow_ : startupWindow_, record, nullptr);
  if (foldKey(record.Name) == foldKey(u"表示場所") && e->kind != Kind::Window && e->widget) {
    moveIntoContainer(*e, record);
    return PropStatus::Done;
  }
  // A timer switched on or off by its own procedure stays as the procedure left it.
  if (e->kind == Kind::Timer && foldKey(record.Name) == foldKey(u"有効")) e->timerSwitched = true;
  if (e->kind == Kind::TreeView || e->kind == Kind::Grid) {
    const PropStatus own = e->kind == Kind::TreeView ? SetTreeProperty(*engine_, *e, record)
                                                     : SetGridProperty(*engine_, *e, record);
    if (own != PropStatus::NotSupported) return own;
  }
  return SetObjectProperty(*engine_, *e, entry(e->window), record);
}

// ---- events ----

bool QtObjectLayer::tryProcedure(TextView name, ObjectId eventObject) {
  if (silent_ || !engine_ || engine_->state.stop) return false;
  if (!engine_->procedures.find(name)) return false;
  if (isWindow(eventObject)) currentWindow_ = eventObject;
  // The statement waiting for this event gets its record back afterwards.
  const StatementRecord* waiting = engine_->state.currentStatement;
  struct Running {
    int& count;
    explicit Running(int& c) : count(c) { ++count; }
    ~Running() { --count; }
  } running(proceduresRunning_);
  const bool ran = RunProcedureIfExists(*engine_, name, eventObject);
  engine_->state.currentStatement = waiting;
  return ran;
}

bool QtObjectLayer::runElementEvent(ObjectEntry& element, TextView what) {
  ObjectEntry* window = entry(element.window);
  if (!window) return false;
  const WindowData& d = *window->windowData;
  const Text prefix = d.tag.empty() ? Text() : d.tag + u"の";
  const Text kindWord = KindNameWord(element.kind);
  const ObjectId id = element.id;
  if (element.number == 0) return tryProcedure(prefix + kindWord + Text(what), id);
  Text name;
  if (auto it = d.aliases.find(id); it != d.aliases.end()) name = it->second;
  if (name.empty()) name = kindWord + intText(element.number);
  const Text windowType = d.windowType;
  if (tryProcedure(prefix + name + Text(what), id)) return true;
  if (tryProcedure(prefix + kindWord + Text(what), id)) return true;
  return !windowType.empty() && tryProcedure(windowType + u"の" + name + Text(what), id);
}

bool QtObjectLayer::runWindowEvent(ObjectEntry& window, TextView what) {
  if (silent_ || !engine_ || engine_->state.stop) return false;
  const WindowData& d = *window.windowData;
  const ObjectId id = window.id;
  const Text windowType = d.windowType;
  if (!d.tag.empty() && tryProcedure(d.tag + Text(what), id)) return true;
  return !windowType.empty() && tryProcedure(windowType + Text(what), id);
}

void QtObjectLayer::timerFired(ObjectId timer) {
  ObjectEntry* t = entry(timer);
  if (!t || !t->timer) return;
  // Off while its own procedure runs, so that it never overlaps it: "有効" reads 0 there.
  t->timer->stop();
  t->timerEnabled = false;
  t->timerSwitched = false;
  ObjectEntry* window = entry(t->window);
  if (window) {
    const Text prefix = window->windowData->tag.empty() ? Text() : window->windowData->tag + u"の";
    tryProcedure(prefix + u"タイマー" + intText(t->number) + u"が時間になった", window->id);
  }
  // On again afterwards, unless the procedure removed the timer or switched it off itself;
  // the next period counts from the procedure's end.
  ObjectEntry* still = entry(timer);
  if (!still || !still->timer) return;
  if (!still->timerSwitched) still->timerEnabled = true;
  still->timerSwitched = false;
  if (still->timerEnabled && still->timerInterval > 0) still->timer->start(still->timerInterval);
}

// ---- the event pump ----

void QtObjectLayer::processEvents() {
  buryTheDead();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  paintPacer_->paintWaiting(false);
  if (driver_) driver_->step();
}

void QtObjectLayer::waitForEvents(int milliseconds) {
  if (driver_) milliseconds = std::min(milliseconds, driver_->millisecondsToNextStep());
  buryTheDead();
  paintPacer_->paintWaiting(true);  // the script waits: its windows show what it made
  QTimer wake;
  wake.setSingleShot(true);
  wake.start(std::max(milliseconds, 0));
  QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  if (driver_) driver_->step(true);
}

bool QtObjectLayer::hasEventSources() const {
  if (driver_ && !driver_->finished()) return true;
  for (const auto& [id, e] : objects_) {
    if (e->kind == Kind::Window && e->widget && e->widget->isVisible()) return true;
    if (e->timer && e->timer->isActive()) return true;
  }
  return false;
}

void QtObjectLayer::teardown() {
  resetRegistry();  // the notification-area icon goes with the run
  buryTheDead();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

CommonDialogs* QtObjectLayer::dialogs() {
  return dialogs_.get();
}

void QtObjectLayer::setPictures(std::unique_ptr<Pictures> pictures) {
  pictures_ = std::move(pictures);
}

TrayIcon* QtObjectLayer::tray() {
  return tray_.get();
}

// ---- containers ----

bool QtObjectLayer::holdsElements(ObjectId object) const {
  const ObjectEntry* e = entry(object);
  return e && e->widget &&
         (e->kind == Kind::Window || e->kind == Kind::Frame || e->kind == Kind::Picture);
}

bool QtObjectLayer::setContainer(ObjectId object, bool report) {
  if (!holdsElements(object)) {
    if (report)
      ReportError(*engine_, ErrorCode::UnknownCause, MsgIcon::Information,
                ErrorDetailText(ErrorDetail::NotAContainer, nameOf(object)), nameOf(object));
    return false;
  }
  const ObjectEntry* e = entry(object);
  currentWindow_ = e->window;
  container_ = e->kind == Kind::Window ? kNoObject : object;
  return true;
}

ObjectId QtObjectLayer::container() const {
  const ObjectEntry* c = entry(container_);
  return c && c->window == currentWindow_ ? container_ : currentWindow_;
}

void QtObjectLayer::moveIntoContainer(ObjectEntry& element, const PropRecord& record) {
  const ObjectId target = ResolveObject(*engine_, record.Raw, false);
  if (target == kNoObject) return;
  const ObjectEntry* holder = entry(target);
  // A container of the element's own window, and never the element or one inside it.
  bool inside = false;
  for (QWidget* w = holder && holder->widget ? holder->widget.data() : nullptr; w;
       w = w->parentWidget())
    inside = inside || w == element.widget;
  if (!holdsElements(target) || holder->window != element.window || inside) {
    ReportError(*engine_, ErrorCode::UnknownCause, MsgIcon::Information,
                ErrorDetailText(ErrorDetail::NotAContainer, trim(record.Raw)), trim(record.Raw));
    return;
  }
  QWidget* w = element.widget;
  QWidget* old = w->parentWidget();
  const bool visible = !w->isHidden();
  const QRect place = w->geometry();  // kept in the new container's coordinates
  w->setParent(holder->widget);
  w->setGeometry(place);
  w->setVisible(visible);
  ArrangeDocked(old);
  ArrangeDocked(holder->widget);
}

bool QtObjectLayer::add(ObjectId object, const AddRequest& request) {
  ObjectEntry* e = entry(object);
  return e && AddToObject(*engine_, *e, request);
}

// The text replaces the selection of a text box or of an editable combo box's edit field.
bool QtObjectLayer::insertText(ObjectId object, TextView text) {
  ObjectEntry* e = entry(object);
  if (!e || !e->widget) return false;
  QLineEdit* line = qobject_cast<QLineEdit*>(e->widget.data());
  if (auto* combo = qobject_cast<QComboBox*>(e->widget.data()); combo && combo->isEditable())
    line = combo->lineEdit();
  if (line) {
    line->insert(qtText(text));
    return true;
  }
  if (auto* area = qobject_cast<QPlainTextEdit*>(e->widget.data())) {
    area->insertPlainText(qtText(replaceAll(text, kCrLf, u"\n")));
    return true;
  }
  return false;
}

bool QtObjectLayer::selectItemStartingWith(ObjectId object, TextView text) {
  ObjectEntry* e = entry(object);
  if (!e) return false;
  const QString sought = qtText(text);
  // A combo box and a list view choose the same way: their first item that begins with
  // the text, or none.
  if (auto* combo = qobject_cast<QComboBox*>(e->widget.data());
      combo && (e->kind == Kind::DropList || e->kind == Kind::ComboEdit)) {
    int found = -1;
    for (int i = 0; i < combo->count() && found < 0; ++i)
      if (combo->itemText(i).startsWith(sought, Qt::CaseInsensitive)) found = i;
    combo->setCurrentIndex(found);
    return true;
  }
  if (auto* view = dynamic_cast<ListViewWidget*>(e->widget.data())) {
    int found = 0;
    for (int n = 1; n <= view->itemCount() && found == 0; ++n)
      if (view->item(n)->text().startsWith(sought, Qt::CaseInsensitive)) found = n;
    view->selectItem(found);
    return true;
  }
  if (e->kind != Kind::List) return false;
  auto* list = qobject_cast<QListWidget*>(e->widget.data());
  if (!list) return false;
  for (int i = 0; i < list->count(); ++i)
    if (list->item(i)->text().startsWith(sought, Qt::CaseInsensitive)) {
      list->setCurrentRow(i);
      return true;
    }
  list->setCurrentRow(-1);
  list->clearSelection();
  return true;
}

bool QtObjectLayer::browse(ObjectId object, BrowserAction action, TextView text, Text* answer) {
  ObjectEntry* e = entry(object);
  return e && BrowseElement(*engine_, *e, action, text, answer);
}

// ---- drops and the notification area ----

void QtObjectLayer::filesDropped(ObjectEntry& target, const TextList& paths) {
  if (!engine_ || paths.empty()) return;
  if (target.kind != Kind::Window) {
    DroppedFiles(*engine_) = join(paths, u",");
    runElementEvent(target, u"にドラッグ＆ドロップ");
    return;
  }
  // One procedure run per file while the window has a per-file procedure; the files no
  // such procedure took are handed over together.
  const ObjectId id = target.id;
  TextList collected;
  for (const Text& path : paths) {
    ObjectEntry* w = entry(id);
    if (!w) return;
    if (collected.empty()) {
      engine_->TheAnswer = path;
      if (tryProcedure(u"ドラッグ＆ドロップされた", id)) continue;
      if ((w = entry(id)) && runWindowEvent(*w, u"にドラッグ＆ドロップされた")) continue;
    }
    collected.push_back(path);
  }
  if (collected.empty()) return;
  DroppedFiles(*engine_) = join(collected, u",");
  if (ObjectEntry* w = entry(id)) runWindowEvent(*w, u"にドラッグ＆ドロップ");
}

void QtObjectLayer::trayMessage(ObjectId window, int message) {
  ObjectEntry* w = entry(window);
  if (!w) return;
  mouseMoved(*w, QPoint(message, 0));
  if (message != 514 && message != 515 && message != 517) return;
  if ((w = entry(window)) && w->widget) {
    w->widget->raise();
    w->widget->activateWindow();
  }
  if (!(w = entry(window))) return;
  if (message == 514)
    runWindowEvent(*w, u"をクリック");
  else if (message == 515)
    runWindowEvent(*w, u"をダブルクリック");
  else
    mouseReleased(*w, 2, QPoint(0, 0));
}

void QtObjectLayer::pressCancelButton(ObjectId window) {
  for (const auto& [id, e] : objects_)
    if (e->window == window && e->cancelButton && e->widget && e->widget->isEnabled())
      if (auto* button = qobject_cast<QAbstractButton*>(e->widget.data())) {
        button->click();
        return;
      }
}

QImage QtObjectLayer::grab(ObjectId window) {
  ObjectEntry* w = entry(window);
  if (!w || !w->widget) return {};
  return w->widget->grab().toImage();
}

}  // namespace orv
