// "ポップアップメニュー": a menu of the current window shown at a point.
#include "library/menus.h"

#include "core/binding.h"
#include "core/engine.h"
#include "core/errors.h"
#include "core/evaluate.h"
#include "library/families.h"
#include "util/brackets.h"
#include "util/numbers.h"

namespace orv {
namespace {

// The caption (「」 taken off) を, an optional "x,y" in screen pixels で; without a point
// the menu opens at the mouse pointer.
void CommandPopupMenu(StatementRecord& record, ProgramState& state) {
  Orv& engine = *state.engine;
  const Text at = BindExtra(record, {u"で"})[0];
  PropRecord popup;
  popup.Name = u"ポップアップメニュー";
  popup.Value = trim(StripPair(trim(record.object), u"「", u"」"));
  if (!trim(at).empty()) {
    const TextList parts = SplitArguments(at);
    if (parts.size() >= 2)
      popup.Raw = formatNumber(ToNumber(Evaluate(engine, trim(parts[0])))) + u"," +
                  formatNumber(ToNumber(Evaluate(engine, trim(parts[1]))));
  }
  // The window layer keeps the menus; without one there is no menu to show.
  ObjectLayer& objects = engine.ui.objects();
  const ObjectId menus = objects.resolve(u"メニュー", true);
  if (menus == kNoObject || objects.set(menus, popup) != PropStatus::Done)
    ReportError(engine, ErrorCode::NoSuchItem, MsgIcon::Information, popup.Value);
}

}  // namespace

void RegisterMenus(Orv& engine) {
  BindCommands(engine, {{u"ポップアップメニュー", CommandPopupMenu}});
}

}  // namespace orv
