// "選択" opens a common dialog by name, "置き換え" the find-and-replace dialog on a text
// element, "印刷" prints a text or an object. The dialogs themselves belong to the window
// layer; a program without one reports that it has none.
#include "library/dialogs.h"

#include "core/binding.h"
#include "core/engine.h"
#include "core/errors.h"
#include "core/evaluate.h"
#include "core/object_access.h"
#include "library/families.h"
#include "ui/dialogs.h"
#include "util/brackets.h"
#include "util/japanese.h"

namespace orv {
namespace {

// The dialogs, or nullptr after reporting why there are none.
CommonDialogs* dialogsOrReport(Orv& engine, TextView what) {
  if (CommonDialogs* d = engine.ui.objects().dialogs()) return d;
  ReportError(engine, ErrorCode::UnknownCause, MsgIcon::Information, engine.ui.objects().unavailableReason(), what);
  return nullptr;
}

struct DialogName {
  const char16_t* name;
  DialogKind kind;
};
constexpr DialogName kDialogNames[] = {
    {u"開くファイル", DialogKind::OpenFile}, {u"保存するファイル", DialogKind::SaveFile},
    {u"フォルダ", DialogKind::Folder},       {u"色", DialogKind::Colour},
    {u"フォント", DialogKind::Font},         {u"ページ設定", DialogKind::PageSetup},
};

void CommandChoose(StatementRecord& record, ProgramState& state) {
  Orv& engine = *state.engine;
  const Text name = StripPair(trim(record.object), u"「", u"」");
  for (const DialogName& d : kDialogNames) {
    if (foldKey(name) != foldKey(d.name)) continue;
    if (CommonDialogs* dialogs = dialogsOrReport(engine, name)) dialogs->choose(d.kind);
    return;
  }
  ReportError(engine, ErrorCode::NotSelectable, MsgIcon::Warning, name);
}

// テキスト1から「a」を「b」へ置き換え.
void CommandReplace(StatementRecord& record, ProgramState& state) {
  Orv& engine = *state.engine;
  const Text objectName = trim(BindExtra(record, {u"から"})[0]);
  const ObjectId object = ResolveObject(engine, objectName, true);
  if (object == kNoObject || !engine.ui.objects().isTextBox(object)) {
    ReportError(engine, ErrorCode::MissingObject, MsgIcon::Error, objectName);
    return;
  }
  const Text sought = Evaluate(engine, record.object);
  const Text replacement = Evaluate(engine, record.target);
  if (CommonDialogs* dialogs = dialogsOrReport(engine, objectName))
    dialogs->find(object, sought, replacement, true);
}

// The object a print names: テキスト1の内容 names テキスト1.
void CommandPrint(StatementRecord& record, ProgramState& state) {
  Orv& engine = *state.engine;
  const Text argument = trim(record.object);
  Text name = argument;
  if (size_t no = FindLastOutside(argument, u"の"))
    name = trim(TextView(argument).substr(0, no - 1));
  CommonDialogs* dialogs = engine.ui.objects().dialogs();
  if (!dialogs) {
    // No window layer: there is no printer and no way to print at all.
    ReportError(engine, ErrorCode::InvalidPrinterNumber, MsgIcon::Warning);
    return;
  }
  const ObjectId object = name.empty() ? kNoObject : ResolveObject(engine, name, true);
  if (object != kNoObject)
    dialogs->printObject(object);
  else
    dialogs->printText(Evaluate(engine, argument), trim(record.target) == u"次ページ");
}

}  // namespace

void RegisterDialogs(Orv& engine) {
  BindCommands(engine,
               {{u"選択", CommandChoose}, {u"置き換え", CommandReplace}, {u"印刷", CommandPrint}});
}

}  // namespace orv
