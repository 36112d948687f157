// The common dialogs on Qt: files, folders, colours, fonts, page setup and the print
// dialog, find and replace as a dialog of our own, boxes for a display, and printing.
// One thread: a dialog runs in a loop of our own that delivers the script's events and the
// steps of a step file, so a step file can answer it; without a display and with nobody
// to answer, a dialog answers Cancel at once.
#pragma once

#include <QDialog>
#include <functional>

#include "objects/dialog_object.h"
#include "objects/object_table.h"
#include "objects/printer.h"
#include "ui/dialogs.h"

namespace orv {

class QtObjectLayer;

class QtCommonDialogs : public CommonDialogs {
 public:
  explicit QtCommonDialogs(QtObjectLayer& layer);
  ~QtCommonDialogs() override;

  int messageBox(TextView text, TextView title, MsgButtons buttons, MsgIcon icon) override;
  std::optional<Text> inputBox(TextView prompt, TextView title, TextView defaultText) override;
  FileDialogResult openFile(TextView title, TextView filter) override;
  void choose(DialogKind kind) override;
  void find(ObjectId textObject, TextView sought, TextView replacement, bool replace) override;
  void printText(TextView text, bool nextPage) override;
  void printObject(ObjectId object) override;

  // ---- the printer and the dialog object ----
  PropStatus get(ObjectEntry& object, const PropRecord& record, Text& result);
  PropStatus set(ObjectEntry& object, const PropRecord& record);
  DialogSettings& settings() { return settings_; }
  Printers& printers() { return printers_; }

  // The dialogs, each as "選択" and printing use them; the value of each is its answer.
  Text showOpen(TextView filter, TextView folder);
  Text showSave(TextView filter, TextView folder);
  Text showDir(TextView folder);
  std::optional<int64_t> showColour();
  Text showFont();
  bool showPageSetup();
  bool showPrinter();

  // For tests: called with each dialog once it shows, as a person would answer it.
  void setAnswerer(std::function<void(QDialog&)> answerer) { answerer_ = std::move(answerer); }

 private:
  // Shows a dialog and waits until it is answered; false when it was cancelled, or when
  // nobody could answer it. `check` may refuse an answer a step file gives.
  bool run(QDialog& dialog, std::function<bool()> check = nullptr);
  bool someoneAnswers() const;
  // The document of one print: printer chosen, started; false when nothing is printed.
  bool startDocument();

  QtObjectLayer& layer_;
  DialogSettings settings_;
  Printers printers_;
  std::function<void(QDialog&)> answerer_;
};

// The dialog the user answers now (the innermost one), or nullptr.
QDialog* ActiveDialog();
// A step of the step file on the active dialog: "type TEXT" fills its main field (a
// colour "#rrggbb" in the colour dialog, "family,size" in the font dialog), "press LABEL"
// clicks the button of that caption, "check LABEL" ticks a check box, "uncheck LABEL"
// clears it, "accept" confirms it as its default button does, "cancel" cancels it. False
// with `error` set when the step cannot be done.
bool AnswerDialog(TextView action, TextView argument, std::string& error);

}  // namespace orv
