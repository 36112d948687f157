// The common dialogs, the boxes of a display, find and replace, and printing.
#include "window/common_dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

#include "core/engine.h"
#include "core/errors.h"
#include "objects/grid.h"
#include "objects/list_view.h"
#include "objects/properties.h"
#include "objects/qt_text.h"
#include "ui/ui.h"
#include "util/colour.h"
#include "util/japanese.h"
#include "util/paths.h"
#include "util/serialize.h"
#include "objects/furniture.h"
#include "window/qt_object_layer.h"
#include "window/step_driver.h"

namespace orv {
namespace {

// The dialogs open now, the innermost last, each with the check a step file's answer
// must pass.
struct OpenDialog {
  // Points at a dialog on the stack of run's caller. run erases the entry before it returns, so
  // the pointer never outlives the dialog.
  QDialog* dialog;
  // Empty when the dialog has no extra check. Only AnswerDialog's "accept" consults it, before it
  // closes the dialog.
  std::function<bool()> check;
};
// back() is the innermost dialog, and ActiveDialog and AnswerDialog act on that one. A box opened
// from inside a check lands above the dialog that opened it.
std::vector<OpenDialog>& openDialogs() {
  static std::vector<OpenDialog> open;
  return open;
}

QString qtLines(TextView text) {
  // Script text breaks lines with kCrLf, while Qt widgets expect "\n".
  return qtText(replaceAll(Text(text), kCrLf, u"\n"));
}

// "説明|*.txt;*.log|説明2|*.*|" as Qt's filters ("説明 (*.txt *.log)").
QStringList qtFilters(TextView filter) {
  QStringList out;
  const TextList parts = split(Text(filter), u"|");
  // Parts come in pairs of description and patterns. "A|*.txt;*.log|" splits into "A",
  // "*.txt;*.log" and "". The step at i=0 gives "A (*.txt *.log)", and i=2 stops because 3 is not
  // below 3. A pair whose patterns are blank is dropped.
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    if (trim(parts[i + 1]).empty()) continue;
    QString patterns = qtText(trim(parts[i + 1]));
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    out << qtText(trim(parts[i])) + QStringLiteral(" (") + patterns + QStringLiteral(")");
  }
  return out;
}

// A path split after its last "/" or "\": the folder (with its separator) and the name.
std::pair<Text, Text> splitPath(TextView path) {
  // "docs/a.txt" gives {"docs/", "a.txt"}. A path with no separator gives an empty folder and the
  // whole text as the name.
  const size_t slash = Text(path).find_last_of(u"/\\");
  if (slash == Text::npos) return {Text(), Text(path)};
  return {Text(path.substr(0, slash + 1)), Text(path.substr(slash + 1))};
}

QString systemPath(TextView path) {
  return QString::fromStdString(toSystemPath(path));
}

Text scriptPath(const QString& path) {
  return fromSystemPath(path.toStdString());
}

// Fills a file dialog: never the desktop's own dialog, so every platform shows the same
// one and a step file can answer it.
void prepareFileDialog(QFileDialog& d, TextView title, TextView filter, TextView folder,
                       TextView name) {
  d.setOption(QFileDialog::DontUseNativeDialog, true);
  if (!title.empty()) d.setWindowTitle(qtText(title));
  const QStringList filters = qtFilters(filter);
  if (!filters.isEmpty()) d.setNameFilters(filters);
  // With no folder given, the dialog opens in the process's current directory.
  d.setDirectory(folder.empty() ? QDir::currentPath() : systemPath(folder));
  if (!name.empty()) d.selectFile(qtText(name));
}

// The buttons of a message box, with the captions a step file presses.
struct BoxButton {
  // The text that a step file's "press" compares with the button's caption.
  const char16_t* caption;
  // The value messageBox returns when this button is clicked.
  int result;
  QMessageBox::ButtonRole role;
};
// MsgButtons::Ok leaves the switch and gets the single OK button.
std::vector<BoxButton> boxButtons(MsgButtons buttons) {
  const BoxButton ok{u"OK", kOk, QMessageBox::AcceptRole};
  const BoxButton cancel{u"キャンセル", kCancel, QMessageBox::RejectRole};
  const BoxButton yes{u"はい", kYes, QMessageBox::YesRole};
  const BoxButton no{u"いいえ", kNo, QMessageBox::NoRole};
  switch (buttons) {
    case MsgButtons::OkCancel:
      return {ok, cancel};
    case MsgButtons::AbortRetryIgnore:
      // Abort takes the reject role, so closing the box without a click also counts as abort.
      return {{u"中止", kAbort, QMessageBox::RejectRole},
              {u"再試行", kRetry, QMessageBox::AcceptRole},
              {u"無視", kIgnore, QMessageBox::AcceptRole}};
    case MsgButtons::YesNoCancel:
      return {yes, no, cancel};
    case MsgButtons::YesNo:
      return {yes, no};
    case MsgButtons::RetryCancel:
      return {{u"再試行", kRetry, QMessageBox::AcceptRole}, cancel};
    case MsgButtons::Ok:
      break;
  }
  return {ok};
}

QMessageBox::Icon boxIcon(MsgIcon icon) {
  switch (icon) {
    case MsgIcon::Error:
      return QMessageBox::Critical;
    case MsgIcon::Question:
      return QMessageBox::Question;
    case MsgIcon::Warning:
      return QMessageBox::Warning;
    case MsgIcon::Information:
      return QMessageBox::Information;
    case MsgIcon::None:
      break;
  }
  return QMessageBox::NoIcon;
}

// ---- the text of a text element, as find and replace see it ----

struct TextElement {
  // At most one of the two pointers is set. Every accessor except valid() assumes that valid()
  // holds.
  QLineEdit* line = nullptr;
  QPlainTextEdit* area = nullptr;

  explicit TextElement(QWidget* w)
      : line(qobject_cast<QLineEdit*>(w)), area(qobject_cast<QPlainTextEdit*>(w)) {}
  bool valid() const { return line || area; }
  QString text() const { return line ? line->text() : area->toPlainText(); }
  void setText(const QString& t) {
    if (line)
      line->setText(t);
    else
      area->setPlainText(t);
  }
  int start() const {
    // Without a selection the start is the cursor, so a search moves on from the caret.
    if (line) return line->hasSelectedText() ? line->selectionStart() : line->cursorPosition();
    return area->textCursor().selectionStart();
  }
  int length() const {
    // Zero when nothing is selected. A plain text edit gives the same result because its selection
    // start and end then coincide.
    if (line) return line->hasSelectedText() ? static_cast<int>(line->selectedText().size()) : 0;
    const QTextCursor c = area->textCursor();
    return c.selectionEnd() - c.selectionStart();
  }
  QString selected() const { return text().mid(start(), length()); }
  // In a plain text edit the cursor is first placed at `at`, then moved with the anchor kept, to
  // select `count` characters.
  void select(int at, int count) {
    if (line) {
      line->setSelection(at, count);
      return;
    }
    QTextCursor c = area->textCursor();
    c.setPosition(at);
    c.setPosition(at + count, QTextCursor::KeepAnchor);
    area->setTextCursor(c);
  }
  void replaceSelection(const QString& with) {
    // Both widgets replace the current selection with the inserted text, or insert at the caret
    // when nothing is selected.
    if (line)
      line->insert(with);
    else
      area->insertPlainText(with);
  }
};

// The find dialog, and the find-and-replace dialog with `replace`.
class FindDialog : public QDialog {
 public:
  enum Request { FindNext, Replace, ReplaceAll };
  FindDialog(bool replace, const QString& sought, const QString& replacement) {
    setWindowTitle(replace ? QStringLiteral("置換") : QStringLiteral("検索"));
    auto* form = new QFormLayout;
    soughtEdit = new QLineEdit(sought);
    // This object name lets mainField find the sought-text field when a step file types into the
    // dialog.
    soughtEdit->setObjectName(QStringLiteral("orvanta_field"));
    form->addRow(QStringLiteral("検索する文字列:"), soughtEdit);
    if (replace) {
      replacementEdit = new QLineEdit(replacement);
      form->addRow(QStringLiteral("置換後の文字列:"), replacementEdit);
    }
    matchCase = new QCheckBox(QStringLiteral("大文字と小文字を区別する"));
    form->addRow(matchCase);
    auto* buttons = new QVBoxLayout;
    auto add = [&](const char* caption, Request request) {
      auto* b = new QPushButton(QString::fromUtf8(caption));
      // With autoDefault off, only "find next" is the default button, so Enter asks for the next
      // match rather than a replace.
      b->setAutoDefault(false);
      buttons->addWidget(b);
      // The request goes through onRequest, which may be empty, so a click before find() sets it
      // does nothing.
      connect(b, &QPushButton::clicked, this, [this, request] {
        if (onRequest) onRequest(request);
      });
      return b;
    };
    add("次を検索", FindNext)->setDefault(true);
    if (replace) {
      add("置換して次に", Replace);
      add("すべて置換", ReplaceAll);
    }
    auto* close = new QPushButton(QStringLiteral("閉じる"));
    close->setAutoDefault(false);
    // Closing rejects the dialog. Its finished signal then ends the wait in run.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(close);
    buttons->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
  }
  QString sought() const { return soughtEdit->text(); }
  // Empty on the plain find dialog, which has no replacement field.
  QString replacement() const { return replacementEdit ? replacementEdit->text() : QString(); }
  Qt::CaseSensitivity caseRule() const {
    return matchCase->isChecked() ? Qt::CaseSensitive : Qt::CaseInsensitive;
  }

  std::function<void(Request)> onRequest;

 private:
  QLineEdit* soughtEdit = nullptr;
  QLineEdit* replacementEdit = nullptr;
  QCheckBox* matchCase = nullptr;
};

// Keeps find from opening a second find dialog while one is already waiting in run.
bool findDialogOpen = false;

// The paper sizes of the page setup, as the printer object names them.
constexpr std::pair<const char16_t*, QPageSize::PageSizeId> kPageSetupPapers[] = {
    {u"A4", QPageSize::A4}, {u"A3", QPageSize::A3}, {u"A5", QPageSize::A5},
    {u"B4", QPageSize::B4}, {u"B5", QPageSize::B5}, {u"レター", QPageSize::Letter},
};

}  // namespace

QtCommonDialogs::QtCommonDialogs(QtObjectLayer& layer) : layer_(layer) {}

QtCommonDialogs::~QtCommonDialogs() = default;

QDialog* ActiveDialog() {
  return openDialogs().empty() ? nullptr : openDialogs().back().dialog;
}

bool QtCommonDialogs::someoneAnswers() const {
  // A visible desktop always has a person who can answer. Headless, an answerer or an unfinished
  // step file must be present, or every dialog is cancelled at once.
  if (answerer_ || !layer_.headless()) return true;
  const StepDriver* driver = layer_.driver();
  return driver && !driver->finished();
}

// Returns true only when the dialog finished as Accepted. Rejection, a stop of the run, or no one
// left to answer all give false.
bool QtCommonDialogs::run(QDialog& dialog, std::function<bool()> check) {
  if (!someoneAnswers()) return false;
  Orv& engine = layer_.engine();
  int result = -1;
  // The first answer counts; a dialog that has answered takes no more steps, even while
  // the steps that follow run in the same pass.
  auto close = [&dialog] {
    // Erases by pointer rather than popping, because a nested dialog may sit above this one when
    // it finishes.
    auto& open = openDialogs();
    open.erase(std::remove_if(open.begin(), open.end(),
                              [&](const OpenDialog& o) { return o.dialog == &dialog; }),
               open.end());
  };
  const QMetaObject::Connection finished =
      QObject::connect(&dialog, &QDialog::finished, [&result, close](int r) {
        // Only the first finished result is kept. Later answers from steps in the same pass are
        // ignored.
        if (result < 0) result = r;
        close();
      });
  // The dialog is shown rather than exec'd, so run drives the event loop itself and step files can
  // act in between.
  dialog.setWindowModality(Qt::ApplicationModal);
  openDialogs().push_back({&dialog, std::move(check)});
  dialog.show();
  if (answerer_) {
    auto answer = answerer_;
    // A zero-length timer runs the answerer after the dialog has appeared. The dialog as context
    // means the call is dropped if the dialog is gone first.
    QTimer::singleShot(0, &dialog, [answer, &dialog] { answer(dialog); });
  }
  // Events and steps go on while the dialog waits; a run that stops, or a step file that
  // has nothing more to say, cancels it.
  while (result < 0 && !engine.state.stop) {
    layer_.processEvents();
    if (result >= 0 || !someoneAnswers()) break;
    // Sleeps up to 20 ms for events, so waiting does not spin the processor.
    layer_.waitForEvents(20);
  }
  // Needed again for dialogs that never emitted finished, such as one left by a stop.
  close();
  // The handler writes `result` by reference, so it must not fire once this frame has returned.
  QObject::disconnect(finished);
  // An unanswered dialog is only hidden. It is left to its owner, which destroys it when its stack
  // frame ends.
  if (result < 0) dialog.hide();
  return result == QDialog::Accepted;
}

// ---- boxes ----

int QtCommonDialogs::messageBox(TextView text, TextView title, MsgButtons buttons, MsgIcon icon) {
  QMessageBox box;
  box.setText(qtLines(text));
  box.setWindowTitle(qtText(title));
  box.setIcon(boxIcon(icon));
  const std::vector<BoxButton> captions = boxButtons(buttons);
  std::vector<std::pair<QAbstractButton*, int>> made;
  for (const BoxButton& b : captions)
    made.emplace_back(box.addButton(qtText(b.caption), b.role), b.result);
  // The first button is the default, which a step file's "accept" clicks.
  box.setDefaultButton(static_cast<QPushButton*>(made.front().first));
  run(box);
  // Finds the clicked button's result, if any button was clicked.
  for (const auto& [button, result] : made)
    if (box.clickedButton() == button) return result;
  // Unanswered: No, or Cancel where the box has one, as on the terminal.
  int unanswered = captions.size() == 1 ? kOk : kNo;
  // With no click the box gives kOk for a lone OK button, and otherwise kNo unless a Cancel or
  // Abort button exists. YesNo gives kNo, YesNoCancel gives kCancel, and AbortRetryIgnore gives
  // kAbort.
  for (const BoxButton& b : captions)
    if (b.result == kCancel || b.result == kAbort) unanswered = b.result;
  return unanswered;
}

std::optional<Text> QtCommonDialogs::inputBox(TextView prompt, TextView title,
                                              TextView defaultText) {
  QInputDialog d;
  d.setLabelText(qtLines(prompt));
  d.setWindowTitle(qtText(title));
  d.setTextValue(qtText(defaultText));
  d.setOkButtonText(QStringLiteral("OK"));
  d.setCancelButtonText(QStringLiteral("キャンセル"));
  if (!run(d)) return std::nullopt;
  // The edited text goes back to the script's kCrLf line breaks.
  return replaceAll(scriptText(d.textValue()), u"\n", kCrLf);
}

FileDialogResult QtCommonDialogs::openFile(TextView title, TextView filter) {
  QFileDialog d;
  prepareFileDialog(d, title, filter, {}, {});
  d.setFileMode(QFileDialog::ExistingFile);
  // An accepted dialog with no selected file still counts as cancelled.
  if (!run(d) || d.selectedFiles().isEmpty()) return {FileDialogResult::Cancelled, {}};
  return {FileDialogResult::Chosen, scriptPath(d.selectedFiles().front())};
}

// ---- the dialogs of "選択" ----

Text QtCommonDialogs::showOpen(TextView filterIn, TextView folderIn) {
  settings_.cancel = false;
  const Text filter = filterIn.empty() ? settings_.filter : Text(filterIn);
  // The previous file name gives the starting folder and name. folderIn applies only when no file
  // name is stored, and the name alone stays stored while the dialog is open.
  auto [folder, name] = splitPath(settings_.fileName);
  if (!folderIn.empty() && settings_.fileName.empty()) folder = Text(folderIn);
  settings_.fileName = name;
  // Flags join bit by bit; with none, the path and the file must exist.
  int64_t flags = settings_.flags | 4;
  // Flags of 0 become 4|2048|4096: one existing file in an existing folder. Flags of 512 become
  // 516: several existing files, with no separate folder check.
  if (settings_.flags == 0) flags |= 2048 | 4096;
  const bool several = flags & 512;
  QFileDialog d;
  prepareFileDialog(d, settings_.dialogTitle, filter, folder, name);
  d.setFileMode(several        ? QFileDialog::ExistingFiles
                : flags & 4096 ? QFileDialog::ExistingFile
                               : QFileDialog::AnyFile);
  const bool fileMustExist = several || (flags & 4096);
  const bool pathMustExist = flags & 2048;
  // This check repeats the mode's existence rules for a step file's "accept", which bypasses
  // QFileDialog's own checks.
  auto check = [&d, fileMustExist, pathMustExist] {
    for (const QString& f : d.selectedFiles()) {
      if (fileMustExist && !QFileInfo(f).isFile()) return false;
      if (pathMustExist && !QFileInfo(f).dir().exists()) return false;
    }
    return !d.selectedFiles().isEmpty();
  };
  if (!run(d, check)) {
    settings_.fileName.clear();
    settings_.cancel = true;
    return {};
  }
  TextList chosen;
  for (const QString& f : d.selectedFiles()) chosen.push_back(scriptPath(f));
  // A single file is stored as it is. Several are joined into array text.
  settings_.fileName = chosen.size() == 1 ? chosen.front() : JoinArrayText(chosen);
  return settings_.fileName;
}

Text QtCommonDialogs::showSave(TextView filterIn, TextView folderIn) {
  settings_.cancel = false;
  const Text filter = filterIn.empty() ? settings_.filter : Text(filterIn);
  auto [folder, name] = splitPath(settings_.fileName);
  if (!folderIn.empty() && settings_.fileName.empty()) folder = Text(folderIn);
  settings_.fileName = name;
  const int64_t flags = settings_.flags | 4;
  QFileDialog d;
  prepareFileDialog(d, settings_.dialogTitle, filter, folder, name);
  d.setAcceptMode(QFileDialog::AcceptSave);
  d.setFileMode(QFileDialog::AnyFile);
  // Without bit 2 the dialog never asks about overwriting. With it, the check below asks instead,
  // for step files too.
  d.setOption(QFileDialog::DontConfirmOverwrite, !(flags & 2));
  // A step file's answer meets the checks a person's answer meets in the dialog.
  auto check = [this, &d, flags] {
    if (d.selectedFiles().isEmpty()) return false;
    const QFileInfo file(d.selectedFiles().front());
    if ((flags & 2048) && !file.dir().exists()) return false;
    // This box runs nested above the file dialog, so the next step answers the box. Only "yes"
    // lets the accept through.
    if ((flags & 2) && file.exists())
      return messageBox(
                 u"「" + scriptPath(file.filePath()) + u"」は既にあります。\r\n置き換えますか？",
                 scriptText(d.windowTitle()), MsgButtons::YesNo, MsgIcon::Warning) == kYes;
    return true;
  };
  // On cancel the stored file name keeps the bare name set above.
  if (!run(d, check) || d.selectedFiles().isEmpty()) {
    settings_.cancel = true;
    return {};
  }
  settings_.fileName = scriptPath(d.selectedFiles().front());
  return settings_.fileName;
}

Text QtCommonDialogs::showDir(TextView folder) {
  settings_.cancel = false;
  QFileDialog d;
  prepareFileDialog(d, u"フォルダを選択してください。", {}, folder, {});
  d.setFileMode(QFileDialog::Directory);
  d.setOption(QFileDialog::ShowDirsOnly, true);
  auto check = [&d] {
    return !d.selectedFiles().isEmpty() && QFileInfo(d.selectedFiles().front()).isDir();
  };
  if (!run(d, check) || d.selectedFiles().isEmpty()) {
    settings_.cancel = true;
    return {};
  }
  Text chosen = scriptPath(d.selectedFiles().front());
  // A trailing "/" is always added, so callers can append a file name directly.
  if (chosen.empty() || chosen.back() != u'/') chosen += u"/";
  return chosen;
}

std::optional<int64_t> QtCommonDialogs::showColour() {
  settings_.cancel = false;
  // The 16 custom colours are loaded from settings_ and copied back afterwards, even when the
  // dialog is cancelled.
  for (int i = 0; i < 16; ++i)
    QColorDialog::setCustomColor(i, QtColour(settings_.customColours[i]));
  // With no colour set, the dialog starts from black (0).
  QColorDialog d(QtColour(settings_.colour.value_or(0)));
  d.setOption(QColorDialog::DontUseNativeDialog, true);
  const bool chosen = run(d);
  for (int i = 0; i < 16; ++i) {
    const QColor c = QColorDialog::customColor(i);
    settings_.customColours[i] = Rgb(c.red(), c.green(), c.blue());
  }
  if (!chosen) {
    // Told apart from black: the colour reads empty until one is chosen or set.
    settings_.colour.reset();
    // cancel is set together with the empty colour, so the script can tell that the dialog was
    // cancelled.
    settings_.cancel = true;
    return std::nullopt;
  }
  // Falls back to the current colour when no selected colour has been recorded.
  const QColor c = d.selectedColor().isValid() ? d.selectedColor() : d.currentColor();
  settings_.colour = Rgb(c.red(), c.green(), c.blue());
  return settings_.colour;
}

Text QtCommonDialogs::showFont() {
  settings_.cancel = false;
  QFont start = QApplication::font();
  // Starts from the current window's font when that window has a widget, and otherwise from the
  // application font.
  if (ObjectEntry* w = layer_.entry(layer_.currentWindow()); w && w->widget)
    start = w->widget->font();
  // Pixel-sized fonts report no point size. 0.75 converts pixels to points at 96 dpi, so 12 px
  // becomes 9 pt.
  if (start.pointSizeF() <= 0) start.setPointSizeF(start.pixelSize() * 0.75);
  if (!settings_.fontName.empty()) start.setFamily(qtText(settings_.fontName));
  if (settings_.fontSize > 0) start.setPointSizeF(settings_.fontSize);
  // Bold is only switched on here, so a start font that is already bold stays bold whatever
  // settings_.bold says.
  if (settings_.bold) start.setBold(true);
  start.setItalic(settings_.italic);
  start.setUnderline(settings_.underline);
  start.setStrikeOut(settings_.strikethrough);
  QFontDialog d(start);
  d.setOption(QFontDialog::DontUseNativeDialog, true);
  if (!run(d)) {
    settings_.cancel = true;
    return {};
  }
  const QFont f = d.selectedFont();
  settings_.fontName = scriptText(f.family());
  // Rounds to whole points, so 10.5 becomes 11.
  settings_.fontSize = static_cast<int>(f.pointSizeF() + 0.5);
  // Any weight above Normal, Medium included, counts as bold.
  settings_.bold = f.weight() > QFont::Normal;
  settings_.italic = f.italic();
  settings_.underline = f.underline();
  settings_.strikethrough = f.strikeOut();
  return settings_.fontName;
}

// The page setup: paper, orientation and the four margins in millimetres.
bool QtCommonDialogs::showPageSetup() {
  settings_.cancel = false;
  // The paper and orientation go to the printer, while the margins are kept only in settings_.
  QPrinter& printer = printers_.printer();
  QDialog d;
  d.setWindowTitle(QStringLiteral("ページ設定"));
  auto* form = new QFormLayout(&d);
  auto* paper = new QComboBox;
  for (const auto& [name, id] : kPageSetupPapers) {
    paper->addItem(qtText(name), static_cast<int>(id));
    // Selects the printer's current paper when it is in the list. Otherwise the first entry, A4,
    // stays current.
    if (printer.pageLayout().pageSize().id() == id) paper->setCurrentIndex(paper->count() - 1);
  }
  form->addRow(QStringLiteral("用紙サイズ:"), paper);
  auto* orientation = new QComboBox;
  orientation->addItems({QStringLiteral("縦"), QStringLiteral("横")});
  // Converts the comparison result to an index: 0 for portrait, 1 for landscape.
  orientation->setCurrentIndex(printer.pageLayout().orientation() == QPageLayout::Landscape);
  form->addRow(QStringLiteral("印刷の向き:"), orientation);
  const char* sides[] = {"左 (mm):", "上 (mm):", "右 (mm):", "下 (mm):"};
  // Each spin box is owned by the dialog through its form layout, so no delete is needed.
  QSpinBox* margins[4];
  for (int i = 0; i < 4; ++i) {
    margins[i] = new QSpinBox;
    margins[i]->setRange(0, 200);
    margins[i]->setValue(settings_.margins[i]);
    form->addRow(QString::fromUtf8(sides[i]), margins[i]);
  }
  auto* buttons = new QDialogButtonBox;
  buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  buttons->addButton(QStringLiteral("キャンセル"), QDialogButtonBox::RejectRole);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &d, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
  form->addRow(buttons);
  if (!run(d)) {
    settings_.cancel = true;
    return false;
  }
  // Nothing is applied unless the dialog was accepted.
  printer.setPageSize(QPageSize(static_cast<QPageSize::PageSizeId>(paper->currentData().toInt())));
  printer.setPageOrientation(orientation->currentIndex() == 1 ? QPageLayout::Landscape
                                                              : QPageLayout::Portrait);
  for (int i = 0; i < 4; ++i) settings_.margins[i] = margins[i]->value();
  return true;
}

// The print dialog: the platform's for an installed printer; for the PDF printer a
// confirmation that says where the file goes.
bool QtCommonDialogs::showPrinter() {
  settings_.cancel = false;
  bool chosen = false;
  // With only the PDF printer there is no printer to choose, so the dialog just confirms the print
  // and states the documents folder.
  if (printers_.pdfOnly()) {
    QDialog d;
    d.setWindowTitle(QStringLiteral("印刷"));
    auto* layout = new QVBoxLayout(&d);
    layout->addWidget(new QLabel(QStringLiteral("プリンタがないため、PDFファイルに印刷します。\n") +
                                 qtText(DocumentsFolder())));
    auto* buttons = new QDialogButtonBox;
    buttons->addButton(QStringLiteral("印刷"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QStringLiteral("キャンセル"), QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    layout->addWidget(buttons);
    chosen = run(d);
  } else {
    QPrintDialog d(&printers_.printer());
    // Page ranges are turned off, so the dialog offers only whole documents.
    d.setOption(QAbstractPrintDialog::PrintPageRange, false);
    chosen = run(d);
    // The chosen printer is adopted only on acceptance. A cancelled dialog leaves the previous
    // printer in place.
    if (chosen) printers_.adoptChosen();
  }
  if (!chosen) settings_.cancel = true;
  return chosen;
}

void QtCommonDialogs::choose(DialogKind kind) {
  switch (kind) {
    case DialogKind::OpenFile:
      showOpen({}, {});
      break;
    case DialogKind::SaveFile:
      settings_.flags |= 2;  // the overwrite prompt, for this call
      showSave({}, {});
      break;
    case DialogKind::Folder:
      // The stored file name is the starting folder, and the result replaces it. A cancel leaves
      // it empty.
      settings_.fileName = showDir(settings_.fileName);
      break;
    case DialogKind::Colour:
      showColour();
      break;
    case DialogKind::Font:
      showFont();
      break;
    case DialogKind::PageSetup:
      showPageSetup();
      break;
  }
  // Flags set through properties last for one dialog only, the overwrite bit above included.
  settings_.flags = 0;
}

// ---- find and replace ----

void QtCommonDialogs::find(ObjectId textObject, TextView sought, TextView replacement,
                           bool replace) {
  if (findDialogOpen) return;  // one at a time
  FindDialog d(replace, qtLines(sought), qtLines(replacement));
  Orv& engine = layer_.engine();
  // The element is looked up again on every request, because a script may remove it while the
  // dialog waits.
  d.onRequest = [this, &d, &engine, textObject](FindDialog::Request request) {
    ObjectEntry* e = layer_.entry(textObject);
    if (!e || !e->widget) return;
    TextElement element(e->widget);
    if (!element.valid() || d.sought().isEmpty()) return;
    const Qt::CaseSensitivity rule = d.caseRule();
    // Replaces every occurrence under the case rule, then puts the caret back at its old start,
    // clamped to the new length.
    if (request == FindDialog::ReplaceAll) {
      const int start = element.start();
      QString text = element.text();
      text.replace(d.sought(), d.replacement(), rule);
      element.setText(text);
      element.select(std::min(start, static_cast<int>(text.size())), 0);
      return;
    }
    // Replace acts only on a selection that is the sought text.
    if (request == FindDialog::Replace && element.selected().compare(d.sought(), rule) == 0)
      element.replaceSelection(d.replacement());
    // The search starts after the selection, so a match already selected is not found again. It
    // never wraps to the start.
    const int at = element.text().indexOf(d.sought(), element.start() + element.length(), rule);
    // When nothing more is found, a message box runs nested above the find dialog and must be
    // answered first.
    if (at >= 0)
      element.select(at, static_cast<int>(d.sought().size()));
    else
      engine.ui.messageBox(u"すべて検索しました", u"検索", MsgButtons::Ok, MsgIcon::Information);
  };
  // Set only around run, so the guard holds for exactly as long as the dialog is open.
  findDialogOpen = true;
  run(d);
  findDialogOpen = false;
}

// ---- printing ----

bool QtCommonDialogs::startDocument() {
  if (!showPrinter()) return false;
  Text why;
  // If the document cannot begin, the reason is reported as a print error and nothing is printed.
  if (printers_.begin(why)) return true;
  ReportError(layer_.engine(), ErrorCode::PrintFailed, MsgIcon::Error, why);
  return false;
}

void QtCommonDialogs::printText(TextView text, bool nextPage) {
  // Adds a page to the document already printing. Otherwise a new document starts after the
  // printer dialog.
  if (nextPage && printers_.printing()) {
    printers_.newPage();
  } else if (!startDocument()) {
    return;
  }
  PrintLines(printers_, settings_, split(replaceAll(Text(text), u"\n", kCrLf), kCrLf),
             QApplication::font(), Qt::black);
  printers_.end();
}

namespace {

// The lines a list prints: its entries, or a list view's items with their sub-items, after
// a line of its column headings when it has columns.
TextList listLines(ObjectEntry& e) {
  TextList lines;
  // List view indices start at 1. The headings line appears only when the view has columns, and
  // cells are joined with an ideographic space.
  if (auto* view = dynamic_cast<ListViewWidget*>(e.widget.data())) {
    TextList headings;
    for (int c = 1; c <= view->columnCount(); ++c) headings.push_back(view->columnText(c));
    if (!headings.empty()) lines.push_back(join(headings, u"　"));
    for (int n = 1; n <= view->itemCount(); ++n) lines.push_back(join(view->itemCells(n), u"　"));
  } else if (auto* list = qobject_cast<QListWidget*>(e.widget.data())) {
    for (int i = 0; i < list->count(); ++i) lines.push_back(scriptText(list->item(i)->text()));
  } else if (auto* combo = qobject_cast<QComboBox*>(e.widget.data())) {
    for (int i = 0; i < combo->count(); ++i) lines.push_back(scriptText(combo->itemText(i)));
  }
  return lines;
}

}  // namespace

void QtCommonDialogs::printObject(ObjectId object) {
  ObjectEntry* e = layer_.entry(object);
  if (!e) return;
  switch (e->kind) {
    case Kind::TextBox:
    case Kind::TextArea: {
      if (!startDocument()) return;
      TextElement element(e->widget);
      PrintLines(printers_, settings_, split(scriptText(element.text()), u"\n"), e->widget->font(),
                 e->widget->palette().color(QPalette::Text));
      break;
    }
    case Kind::List:
    case Kind::DropList:
    case Kind::ComboEdit:
    case Kind::ListView: {
      // The lines are collected before the printer dialog opens.
      const TextList lines = listLines(*e);
      if (!startDocument()) return;
      PrintLines(printers_, settings_, lines, e->widget->font(),
                 e->widget->palette().color(QPalette::Text));
      break;
    }
    case Kind::RichText:
      if (!startDocument()) return;
      PrintRichText(e->widget, printers_.printer(), printers_.painter(),
                    [this] { printers_.newPage(); });
      break;
    case Kind::Window:
    case Kind::Picture:
    case Kind::Image: {
      // The picture is captured before the printer dialog is shown.
      const QImage picture =
          e->kind == Kind::Window ? layer_.grab(object) : e->widget->grab().toImage();
      if (!startDocument()) return;
      PrintPicture(printers_, settings_, picture);
      break;
    }
    case Kind::Grid: {
      auto* grid = dynamic_cast<Grid*>(e->widget.data());
      // A Grid-kind entry whose widget is not a Grid prints nothing and reports nothing.
      if (!grid || !startDocument()) return;
      PrintGrid(printers_, settings_, *grid);
      break;
    }
    // Returns before end(), because no document was started for this kind.
    default:
      ReportError(layer_.engine(), ErrorCode::ObjectCannotPrint, MsgIcon::Warning, layer_.nameOf(object));
      return;
  }
  // Every case that started a document ends it here, once.
  printers_.end();
}

// ---- the printer and the dialog object ----

PropStatus QtCommonDialogs::get(ObjectEntry& object, const PropRecord& record, Text& result) {
  // Dialog objects read the dialog settings. Any other object is a printer, and its number selects
  // which one first; 0 keeps the current printer.
  if (object.kind == Kind::DialogObject) return GetDialogProperty(settings_, record, result);
  // プリンタ2: the second printer, made the current one.
  if (object.number != 0 && !printers_.select(object.number - 1)) {
    ReportError(layer_.engine(), ErrorCode::InvalidPrinterNumber, MsgIcon::Warning);
    return PropStatus::Done;
  }
  return GetPrinterProperty(printers_, settings_, record, result);
}

PropStatus QtCommonDialogs::set(ObjectEntry& object, const PropRecord& record) {
  if (object.kind == Kind::DialogObject)
    return SetDialogProperty(layer_.engine(), settings_, record);
  // Same printer selection as in get, so printer 2 also becomes the current printer for later
  // calls.
  if (object.number != 0 && !printers_.select(object.number - 1)) {
    ReportError(layer_.engine(), ErrorCode::InvalidPrinterNumber, MsgIcon::Warning);
    return PropStatus::Done;
  }
  return SetPrinterProperty(layer_.engine(), printers_, settings_, record);
}

// ---- answers of a step file ----

namespace {

QString caption(const QAbstractButton* b) {
  // Removes "&" mnemonic markers, so a step file's "OK" matches a caption written as "&OK".
  return b->text().remove(QLatin1Char('&'));
}

QLineEdit* mainField(QDialog& d) {
  // The field that FindDialog names comes first. Otherwise the first visible line edit is used.
  if (auto* edit = d.findChild<QLineEdit*>(QStringLiteral("orvanta_field"))) return edit;
  for (QLineEdit* edit : d.findChildren<QLineEdit*>())
    if (edit->isVisible()) return edit;
  return nullptr;
}

}  // namespace

bool AnswerDialog(TextView action, TextView argument, std::string& error) {
  // Steps always act on the innermost dialog that is still open.
  if (openDialogs().empty()) {
    error = "no dialog is open";
    return false;
  }
  OpenDialog& top = openDialogs().back();
  QDialog& d = *top.dialog;
  const QString value = qtText(argument);
  if (action == u"type") {
    if (auto* colour = qobject_cast<QColorDialog*>(&d)) {
      // "R,G,B" in decimal (a step file's "#" starts a comment), or a colour's name.
      QColor chosen(value);
      // "255,0,0" takes the numeric path. Any other text is parsed as a colour name. "300,0,0"
      // fails the 0–255 range check and gives an error.
      const QStringList parts = value.split(QLatin1Char(','));
      if (parts.size() == 3) {
        bool ok[3] = {};
        const int r = parts[0].trimmed().toInt(&ok[0]), g = parts[1].trimmed().toInt(&ok[1]),
                  b = parts[2].trimmed().toInt(&ok[2]);
        const auto byte = [](int v) { return v >= 0 && v <= 255; };
        chosen =
            ok[0] && ok[1] && ok[2] && byte(r) && byte(g) && byte(b) ? QColor(r, g, b) : QColor();
      }
      if (!chosen.isValid()) {
        error = "no colour " + toUtf8(argument);
        return false;
      }
      colour->setCurrentColor(chosen);
      return true;
    }
    if (auto* font = qobject_cast<QFontDialog*>(&d)) {
      const QStringList parts = value.split(QLatin1Char(','));
      // "Name,12" sets the family and then the size. Without a comma only the family changes.
      QFont f(parts.front().trimmed());
      if (parts.size() > 1) f.setPointSizeF(parts[1].trimmed().toDouble());
      font->setCurrentFont(f);
      return true;
    }
    if (auto* files = qobject_cast<QFileDialog*>(&d)) {
      // The name typed replaces whatever the dialog had selected.
      files->selectFile(value);
      // The dialog's own name field, when present, is filled too, so it shows the typed name.
      if (auto* edit = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        edit->setText(value);
      return true;
    }
    QLineEdit* edit = mainField(d);
    if (!edit) {
      error = "the dialog has no field to type into";
      return false;
    }
    edit->setText(value);
    return true;
  }
  if (action == u"press") {
    // Clicks the first visible button whose caption matches. A click on a message box button
    // finishes the box.
    for (QAbstractButton* b : d.findChildren<QAbstractButton*>())
      if (b->isVisible() && caption(b) == value) {
        b->click();
        return true;
      }
    error = "the dialog has no button " + toUtf8(argument);
    return false;
  }
  if (action == u"check" || action == u"uncheck") {
    // Hidden check boxes are matched as well, unlike the buttons for "press".
    for (QCheckBox* b : d.findChildren<QCheckBox*>())
      if (caption(b) == value) {
        b->setChecked(action == u"check");
        return true;
      }
    error = "the dialog has no check box " + toUtf8(argument);
    return false;
  }
  if (action == u"accept") {
    if (auto* box = qobject_cast<QMessageBox*>(&d)) {
      // For a message box, "accept" means clicking its default button, the first one.
      if (QAbstractButton* b = box->defaultButton()) b->click();
      return true;
    }
    // A refused check still counts as a performed step. It is not reported as an error.
    if (top.check && !top.check()) return true;  // refused: the dialog stays open
    // A file dialog's own checks ask in boxes of their own; the check above made them.
    if (qobject_cast<QFileDialog*>(&d))
      d.QDialog::accept();
    else
      d.accept();
    return true;
  }
  if (action == u"cancel") {
    // Rejecting ends run with a false result, the same as a person pressing cancel.
    d.reject();
    return true;
  }
  // Any action other than type, press, check, uncheck, accept or cancel is reported back as an
  // error.
  error = "unknown dialog step " + toUtf8(action);
  return false;
}

}  // namespace orv
