// The step file: one step a line, words separated by blanks, "#" starts a comment.
#include "window/step_driver.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <cstdio>
#include <fstream>

#include "core/engine.h"
#include "core/object_access.h"
#include "objects/list_view.h"
#include "objects/qt_text.h"
#include "util/numbers.h"
#include "window/common_dialogs.h"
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

void sendKey(QWidget* target, int key, Qt::KeyboardModifiers modifiers, const QString& text) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
  QApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
  QApplication::sendEvent(target, &release);
}

void sendMouse(QWidget* target, QEvent::Type type, Qt::MouseButton button) {
  const QPointF local(target->width() / 2.0, target->height() / 2.0);
  const QPointF global = target->mapToGlobal(local);
  QMouseEvent event(type, local, global, button,
                    type == QEvent::MouseButtonRelease ? Qt::NoButton : button, Qt::NoModifier);
  QApplication::sendEvent(target, &event);
}

// A click of the left button at a point of the widget, as the user makes it.
void clickAt(QWidget* target, QPoint local) {
  QPointer<QWidget> guard(target);
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    if (!guard) return;
    QMouseEvent event(type, QPointF(local), QPointF(target->mapToGlobal(local)), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &event);
  }
}

// Item `n` (from 1) of a list view as its shown view has it; invalid when there is none.
QModelIndex listViewItem(ListViewWidget* list, int n) {
  return n >= 1 && n <= list->itemCount() ? list->model().index(n - 1, 0) : QModelIndex();
}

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
      // The last word of "type", "edit", "print" and "dialog" keeps its blanks.
      if (!s.verb.empty() && (((s.verb == u"type" || s.verb == u"dialog" || s.verb == u"edit") &&
                               s.words.size() == 1) ||
                              (s.verb == u"print" && s.words.empty())))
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

QWidget* StepDriver::widgetOf(TextView name, const Step& s) {
  Orv& engine = layer_.engine();
  const ObjectId keep = engine.lastCreated;  // acting as the user changes no "その"
  const ObjectId id = layer_.resolve(name, true);
  engine.lastCreated = keep;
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
      Orv& engine = layer_.engine();
      const ObjectId keep = engine.lastCreated;
      ObjectEntry* e = layer_.entry(layer_.resolve(waitingFor_, true));
      engine.lastCreated = keep;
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
    if (!GetProperty(layer_.engine(), word(0), {}, value, true)) {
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
  QWidget* target = widgetOf(word(0), s);
  if (!target) return false;
  if (v == u"click" || v == u"rightclick") {
    const Qt::MouseButton button = v == u"click" ? Qt::LeftButton : Qt::RightButton;
    QPointer<QWidget> guard(target);
    sendMouse(target, QEvent::MouseButtonPress, button);
    if (guard) sendMouse(target, QEvent::MouseButtonRelease, button);
  } else if (v == u"doubleclick") {
    QPointer<QWidget> guard(target);
    sendMouse(target, QEvent::MouseButtonPress, Qt::LeftButton);
    if (guard) sendMouse(target, QEvent::MouseButtonRelease, Qt::LeftButton);
    if (guard) sendMouse(target, QEvent::MouseButtonDblClick, Qt::LeftButton);
    if (guard) sendMouse(target, QEvent::MouseButtonRelease, Qt::LeftButton);
  } else if (v == u"type") {
    target->setFocus(Qt::OtherFocusReason);
    QPointer<QWidget> guard(target);
    for (QChar c : qtText(word(1))) {
      if (!guard) break;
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
    sendKey(target, key, modifiers, typed);
  } else if (auto* listView = dynamic_cast<ListViewWidget*>(target);
             listView && (v == u"select" || v == u"check" || v == u"edit" || v == u"header")) {
    // Items and columns of a list view are numbered from 1.
    const Text arguments = word(1);
    const size_t blank = arguments.find(u' ');
    const int n = static_cast<int>(ToNumber(arguments.substr(0, blank)));
    const Text text = blank == Text::npos ? Text() : arguments.substr(blank + 1);
    QAbstractItemView* view = listView->shown();
    const QModelIndex index = listViewItem(listView, n);
    if (v == u"header") {
      QHeaderView* header = listView->details()->header();
      if (listView->view() != 3 || n < 1 || n > listView->columnCount()) {
        fail(s, toUtf8(word(0)) + " shows no column " + toUtf8(intText(n)));
        return false;
      }
      const int x = header->sectionViewportPosition(n - 1) + header->sectionSize(n - 1) / 2;
      clickAt(header->viewport(), QPoint(x, header->height() / 2));
      return true;
    }
    if (!index.isValid()) {
      fail(s, toUtf8(word(0)) + " has no item " + toUtf8(intText(n)));
      return false;
    }
    view->scrollTo(index);
    if (v == u"select") {
      clickAt(view->viewport(), view->visualRect(index).center());
    } else if (v == u"check") {
      // What a click on the item's check box does.
      const bool on = listView->model().data(index, Qt::CheckStateRole).toInt() == Qt::Checked;
      listView->model().setData(index, on ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    } else {
      // A label edit as the user makes it: the editor opens (unless the list refuses),
      // takes the text and is confirmed with Enter.
      if (!listView->labelEditing()) {
        fail(s, toUtf8(word(0)) + " does not let its labels be edited");
        return false;
      }
      view->setCurrentIndex(index);
      view->edit(index);
      // The editor just opened is the newest: the one of an edit before may not be gone yet.
      const QList<QLineEdit*> editors = view->viewport()->findChildren<QLineEdit*>();
      if (QLineEdit* editor = editors.isEmpty() ? nullptr : editors.last();
          editor && editor->isVisible()) {
        editor->setText(qtText(text));
        sendKey(editor, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
      }
    }
  } else if (v == u"select") {
    const int n = static_cast<int>(ToNumber(word(1)));
    if (auto* list = qobject_cast<QListWidget*>(target)) {
      list->setCurrentRow(n);
    } else if (auto* combo = qobject_cast<QComboBox*>(target)) {
      combo->setCurrentIndex(n);
      QMetaObject::invokeMethod(combo, "activated", Q_ARG(int, n));
    } else {
      fail(s, toUtf8(word(0)) + " has no items to choose");
      return false;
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
    QPointer<QWidget> guard(target);
    QDragEnterEvent enter(middle, offered, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(middle, offered, &data, Qt::LeftButton, Qt::NoModifier);
    if (guard) QApplication::sendEvent(target, &drop);
  } else if (v == u"close") {
    target->window()->close();
  } else if (v == u"screenshot") {
    std::string file = toUtf8(word(1));
    if (!file.empty() && file[0] != '/') file = startFolder_ + "/" + file;
    ObjectEntry* e = layer_.entryOfWidget(target);
    if (!e || !layer_.grab(e->window).save(QString::fromStdString(file), "PNG")) {
      fail(s, "cannot save the picture " + file);
      return false;
    }
  } else {
    fail(s, "unknown step " + toUtf8(v));
    return false;
  }
  return true;
}

}  // namespace orv
