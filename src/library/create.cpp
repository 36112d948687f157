/*
 * Handles the create command. The trimmed object text chooses the kind by its leading word:
 * folders and shortcuts are made here, the self-extracting archive kind does nothing, and every
 * other kind goes to the object layer together with the として part. RegisterCreate binds the handler
 * under 作れ and its kana row つく.
 */
#include "library/create.h"

#include "core/binding.h"
#include "core/engine.h"
#include "core/errors.h"
#include "core/evaluate.h"
#include "core/statement.h"
#include "library/families.h"
#include "library/files.h"
#include "library/objects.h"
#include "library/tables.h"
#include "util/paths.h"

namespace orv {

namespace {

void CommandCreate(StatementRecord& record, ProgramState& state) {
  Orv& engine = *state.engine;
  // The bound parts come back in the order the particles are listed: の, then で, then として.
  const TextList extra = BindExtra(record, {u"の", u"で", u"として"});
  const Text kind = trim(record.object);

  // A folder, unless the kind is a folder-list element.
  if (startsWith(kind, u"フォルダ") && !startsWith(kind, u"フォルダリスト")) {
    CreateFolderFromKind(engine, kind);
    return;
  }
  if (startsWith(kind, u"ショートカット")) {
    Shortcut shortcut;
    // ショートカット is seven UTF-16 units, so the rest of the kind text is evaluated as the link path.
    // The の part gives the target, and an empty で part means no arguments.
    shortcut.path = Evaluate(engine, TextView(kind).substr(7));
    if (!endsWith(asciiLower(shortcut.path), u".lnk")) shortcut.path += u".lnk";
    shortcut.target = Evaluate(engine, extra[0]);
    shortcut.arguments = extra[1].empty() ? Text() : Evaluate(engine, extra[1]);
    shortcut.workingFolder = FolderPart(shortcut.path);
    shortcut.iconFile = shortcut.target;
    if (!CreateShortcut(engine, shortcut))
      ReportError(engine, ErrorCode::ShortcutFailed, MsgIcon::Error);
    return;
  }
  // Self-extracting archives are made by the archive commands.
  if (startsWith(kind, u"自己解凍書庫")) return;

  CreateObjectCommand(engine, record, kind, extra[2]);
}

}  // namespace

void RegisterCreate(Orv& engine) {
  BindCommands(engine, {{u"作れ", CommandCreate}, {u"つく", CommandCreate}});
}

}  // namespace orv
