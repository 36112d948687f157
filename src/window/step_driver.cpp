// The step file: one step a line, words separated by blanks, "#" starts a comment.
#include "window/step_driver.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QListWidget>
#include <QSlider>
#include <QTabBar>
#include <QToolBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <cstdio>
#include <fstream>

#include "core/engine.h"
#include "core/object_access.h"
#include "objects/furniture.h"
#include "objects/qt_text.h"
#include "util/numbers.h"
#include "window/common_dialogs.h"
#include "window/data_control_steps.h"
#include "window/menus.h"
#include "window/qt_object_layer.h"

namespace orv {
namespace {

// Named keys of the "key" step; single letters and digits name themselves.
struct NamedKey {
  const char* name;
  int qtKey;
};
constexpr NamedKey kNamedKeys[] = {
    {"Enter", Qt::Key_Return},
    {"Tab", Qt::Key_Tab},
    {"Space", Qt::Key_Space},
    {"Escape", Qt::Key_Escape},
    {"BackSpace", Qt::Key_Backspace},
    {"Delete", Qt::Key_Delete},
    {"Left", Qt::Key_Left},
    {"Right", Qt::Key_Right},
    {"Up", Qt::Key_Up},
    {"Down", Qt::Key_Down},
    {"Home", Qt::Key_Home},
    {"End", Qt::Key_End},
    {"Shift", Qt::Key_Shift},
    {"Ctrl", Qt::Key_Control},
    {"Alt", Qt::Key_Alt},
};

// "Ctrl+Shift+F1" → the key and its modifiers; false when the key is unknown.
bool parseKey(const std::string& text, int& key, Qt::KeyboardModifiers& modifiers, QString& typed) {
  modifiers = Qt::NoModifier;
  std::string rest = text;
  for (;;) {
    size_t plus = rest.find('+');
    if (plus == std::string::npos || plus + 1 == rest.size()) break;
    const std::string m = rest.substr(0, plus);
    if (m == "Shift")
      modifiers |= Qt::ShiftModifier;
    else if (m == "Ctrl")
      modifiers |= Qt::ControlModifier;
    else if (m == "Alt")
      modifiers |= Qt::AltModifier;
    else
      return false;
    rest = rest.substr(plus + 1);
  }
  typed.clear();
  for (const NamedKey& k : kNamedKeys)
    if (rest == k.name) {
      key = k.qtKey;
      if (key == Qt::Key_Return) typed = QStringLiteral("\r");
      if (key == Qt::Key_Space) typed = QStringLiteral(" ");
      return true;
    }
  if (rest.size() >= 2 && rest[0] == 'F' && std::isdigit(static_cast<unsigned char>(rest[1]))) {
    key = Qt::Key_F1 + std::stoi(rest.substr(1)) - 1;
    return true;
  }
  if (rest.size() == 1 && std::isalnum(static_cast<unsigned char>(rest[0]))) {
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(rest[0])));
    key = c;
    typed = QString(QChar(modifiers & Qt::ShiftModifier ? c : std::tolower(c)));
    return true;
  }
  return false;
}

// Each event may run a procedure that removes the widget (or closes its window, or opens
// a box whose wait carries out the steps that do): nothing more is sent to a widget gone.
void sendKey(const QPointer<QWidget>& target, int key, Qt::KeyboardModifiers modifiers,
             const QString& text) {
  if (!target) return;
  QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
  QApplication::sendEvent(target, &press);
  if (!target) return;
  QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
  QApplication::sendEvent(target, &release);
}

void sendMouse(const QPointer<QWidget>& target, QEvent::Type type, Qt::MouseButton button) {
  if (!target) return;
  const QPointF local(target->width() / 2.0, target->height() / 2.0);
  const QPointF global = target->mapToGlobal(local);
  QMouseEvent event(type, local, global, button,
                    type == QEvent::MouseButtonRelease ? Qt::NoButton : button, Qt::NoModifier);
  QApplication::sendEvent(target, &event);
}

// Acting as the user changes neither what "その" means nor the current window: the
// names a step looks up are put back as they were.
class ScriptStateKept {
 public:
  explicit ScriptStateKept(QtObjectLayer& layer)
      : layer_(layer), sono_(layer.engine().lastCreated), window_(layer.currentWindow()) {}
  ~ScriptStateKept() {
    layer_.engine().lastCreated = sono_;
    layer_.makeCurrentWindow(window_);
  }

 private:
  QtObjectLayer& layer_;
  ObjectId sono_, window_;
};

}  // namespace

StepDriver::StepDriver(QtObjectLayer& layer, const std::string& file,
                       const std::string& startFolder)
    : layer_(layer), startFolder_(startFolder) {
  std::ifstream in(file);
  if (!in) std::fprintf(stderr, "orvalis: the step file %s cannot be read\n", file.c_str());
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    Step s;
    s.line = number;
    size_t pos = 0;
    for (;;) {
      pos = line.find_first_not_of(" \t\r", pos);
      if (pos == std::string::npos) break;
      size_t end = line.find_first_of(" \t\r", pos);
      // The last word of "type", "print", "dialog" and "edit" keeps its blanks.
      if (!s.verb.empty() &&
          (((s.verb == u"type" || s.verb == u"dialog") && s.words.size() == 1) ||
           (s.verb == u"print" && s.words.empty()) || (s.verb == u"edit" && s.words.size() == 2)))
        end = line.find_last_not_of(" \t\r") + 1;
      const Text word = fromUtf8(line.substr(pos, end == std::string::npos ? end : end - pos));
      if (s.verb.empty())
        s.verb = word;
      else
        s.words.push_back(word);
      if (end == std::string::npos) break;
      pos = end;
    }
    if (!s.verb.empty()) steps_.push_back(std::move(s));
  }
  clock_.start();
}

bool StepDriver::finished() const {
  return next_ >= steps_.size() && waitingFor_.empty() && !waitingForDialog_ &&
         clock_.elapsed() >= dueAt_;
}

int StepDriver::millisecondsToNextStep() const {
  if (finished()) return 1 << 20;
  if (!waitingFor_.empty() || waitingForDialog_) return 10;
  return static_cast<int>(std::max<qint64>(dueAt_ - clock_.elapsed(), 0));
}

void StepDriver::fail(const Step& s, const std::string& message) {
  std::fprintf(stderr, "orvalis: step %d: %s\n", s.line, message.c_str());
  layer_.engine().errorsReported++;
  next_ = steps_.size();
  layer_.engine().state.stop = true;
}

QPointer<QWidget> StepDriver::widgetOf(TextView name, const Step& s) {
  ObjectId id = kNoObject;
  {
    ScriptStateKept kept(layer_);
    id = layer_.resolve(name, true);
  }
  ObjectEntry* e = layer_.entry(id);
  if (!e || !e->widget) {
    fail(s, "no object named " + toUtf8(name));
    return nullptr;
  }
  return e->widget;
}

void StepDriver::step(bool scriptWaits) {
  while (next_ < steps_.size() || !waitingFor_.empty() || waitingForDialog_) {
    if (layer_.engine().state.stop) return;
    if (waitingForDialog_) {
      if (ActiveDialog()) {
        waitingForDialog_ = false;
      } else if (clock_.elapsed() >= waitUntil_) {
        waitingForDialog_ = false;
        fail(steps_[next_], "no dialog opened");
        return;
      } else {
        return;
      }
    }
    if (!waitingFor_.empty()) {
      ObjectId id = kNoObject;
      {
        ScriptStateKept kept(layer_);
        id = layer_.resolve(waitingFor_, true);
      }
      ObjectEntry* e = layer_.entry(id);
      if (e && e->widget && e->widget->isVisible()) {
        waitingFor_.clear();
      } else if (clock_.elapsed() >= waitUntil_) {
        const Text name = waitingFor_;
        waitingFor_.clear();
        fail(steps_[next_ - 1], "no window " + toUtf8(name) + " appeared");
        return;
      } else {
        return;
      }
    }
    if (clock_.elapsed() < dueAt_ || next_ >= steps_.size()) return;
    if (steps_[next_].verb == u"idle") {
      // Drawing commands let events in as well; this step waits for the script to wait.
      if (!scriptWaits) return;
      ++next_;
      continue;
    }
    const Step& s = steps_[next_++];
    if (!perform(s)) return;
  }
  // The last step done, the run ends as with "終了".
  if (finished()) layer_.engine().state.stop = true;
}

bool StepDriver::perform(const Step& s) {
  auto word = [&](size_t i) { return i < s.words.size() ? s.words[i] : Text(); };
  const Text& v = s.verb;
  if (v == u"wait") {
    dueAt_ = clock_.elapsed() + static_cast<qint64>(ToNumber(word(0)));
    return true;
  }
  if (v == u"waitfor") {
    waitingFor_ = word(0);
    waitUntil_ =
        clock_.elapsed() + (s.words.size() > 1 ? static_cast<qint64>(ToNumber(word(1))) : 5000);
    return true;
  }
  if (v == u"end") {
    next_ = steps_.size();
    layer_.engine().state.stop = true;
    return false;
  }
  if (v == u"print") {
    Text value;
    bool found = false;
    {
      ScriptStateKept kept(layer_);
      found = GetProperty(layer_.engine(), word(0), {}, value, true);
    }
    if (!found) {
      fail(s, "no property " + toUtf8(word(0)));
      return false;
    }
    std::string out = toUtf8(value) + "\n";
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
    return true;
  }
  if (v == u"dialog") {
    // A dialog the script has not opened yet is waited for, as "waitfor" waits.
    if (!ActiveDialog()) {
      --next_;
      waitingForDialog_ = true;
      waitUntil_ = clock_.elapsed() + 5000;
      return false;
    }
    std::string error;
    if (!AnswerDialog(word(0), word(1), error)) {
      fail(s, error);
      return false;
    }
    return true;
  }
  // Held by a guarded pointer: any event below may take the widget away.
  const QPointer<QWidget> target = widgetOf(word(0), s);
  if (!target) return false;
  if (v == u"click" || v == u"rightclick") {
    const Qt::MouseButton button = v == u"click" ? Qt::LeftButton : Qt::RightButton;
    sendMouse(target, QEvent::MouseButtonPress, button);
    sendMouse(target, QEvent::MouseButtonRelease, button);
  } else if (v == u"doubleclick") {
    sendMouse(target, QEvent::MouseButtonPress, Qt::LeftButton);
    sendMouse(target, QEvent::MouseButtonRelease, Qt::LeftButton);
    sendMouse(target, QEvent::MouseButtonDblClick, Qt::LeftButton);
    sendMouse(target, QEvent::MouseButtonRelease, Qt::LeftButton);
  } else if (v == u"type") {
    target->setFocus(Qt::OtherFocusReason);
    for (QChar c : qtText(word(1))) {
      if (!target) break;
      const int key = c.isLetterOrNumber() && c.unicode() < 128 ? c.toUpper().unicode() : 0;
      sendKey(target, key, Qt::NoModifier, QString(c));
    }
  } else if (v == u"key") {
    int key = 0;
    Qt::KeyboardModifiers modifiers;
    QString typed;
    if (!parseKey(toUtf8(word(1)), key, modifiers, typed)) {
      fail(s, "unknown key " + toUtf8(word(1)));
      return false;
    }
    // A person presses keys on what has the focus: the window then knows where they go.
    target->setFocus(Qt::OtherFocusReason);
    if (target) sendKey(target, key, modifiers, typed);
  } else if (v == u"select") {
    const int n = static_cast<int>(ToNumber(word(1)));
    if (auto* list = qobject_cast<QListWidget*>(target.data())) {
      list->setCurrentRow(n);
    } else if (auto* combo = qobject_cast<QComboBox*>(target.data())) {
      combo->setCurrentIndex(n);
      if (target) QMetaObject::invokeMethod(combo, "activated", Q_ARG(int, n));
      // ---- window furniture: tab N, slider value N, tool-bar button N (from 0) ----
    } else if (QTabBar* tabs = TabBarOf(target.data())) {
      tabs->setCurrentIndex(n);
      QMetaObject::invokeMethod(tabs, "tabBarClicked", Q_ARG(int, n));
    } else if (auto* slider = qobject_cast<QSlider*>(target.data())) {
      QMetaObject::invokeMethod(slider, "sliderMoved", Q_ARG(int, n));
      slider->setValue(n);
    } else if (auto* bar = qobject_cast<QToolBar*>(target.data()); bar && n >= 0 && n < bar->actions().size()) {
      bar->actions()[n]->trigger();
      // ---- end of window furniture ----
    } else {
      // A list view chooses its items from 1, as the data-control steps do.
      std::string error;
      const TextList rest(s.words.begin() + 1, s.words.end());
      const StepOutcome done = DataControlStep(v, rest, target, error);
      if (done != StepOutcome::Done) {
        fail(s, done == StepOutcome::Failed ? error : toUtf8(word(0)) + " has no items to choose");
        return false;
      }
    }
  } else if (v == u"drop") {
    // Files dropped on the window or element, as a file manager drops them.
    QList<QUrl> urls;
    for (size_t i = 1; i < s.words.size(); ++i) {
      std::string file = toUtf8(s.words[i]);
      if (!file.empty() && file[0] != '/') file = startFolder_ + "/" + file;
      urls.push_back(QUrl::fromLocalFile(QString::fromStdString(file)));
    }
    QMimeData data;
    data.setUrls(urls);
    // The drag comes in first; Qt hands the drop only to a widget that a drag entered.
    const QPoint middle(target->width() / 2, target->height() / 2);
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(middle, offered, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(middle, offered, &data, Qt::LeftButton, Qt::NoModifier);
    if (target) QApplication::sendEvent(target, &drop);
  } else if (v == u"close") {
    target->window()->close();
    // ---- window furniture: menus ----
  } else if (v == u"menu") {
    // menu WINDOW PATH: chooses the item ファイルの開く of the window's menu bar.
    ObjectEntry* e = layer_.entryOfWidget(target);
    if (!e || !layer_.menus().choose(e->window, word(1))) {
      fail(s, "no menu item " + toUtf8(word(1)) + " to choose");
      return false;
    }
    // ---- end of window furniture ----
  } else if (v == u"screenshot") {
    std::string file = toUtf8(word(1));
    if (!file.empty() && file[0] != '/') file = startFolder_ + "/" + file;
    ObjectEntry* e = layer_.entryOfWidget(target);
    if (!e || !layer_.grab(e->window).save(QString::fromStdString(file), "PNG")) {
      fail(s, "cannot save the picture " + file);
      return false;
    }
  } else {
    // The steps of tree views and grids.
    std::string error;
    const TextList rest(s.words.begin() + (s.words.empty() ? 0 : 1), s.words.end());
    switch (DataControlStep(v, rest, target, error)) {
      case StepOutcome::Done:
        return true;
      case StepOutcome::Failed:
        fail(s, error);
        return false;
      case StepOutcome::NotMine:
        break;
    }
    fail(s, "unknown step " + toUtf8(v));
    return false;
  }
  return true;
}

}  // namespace orv
