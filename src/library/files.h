// Files, folders and drives: reading and writing files, listings, special folders,
// drives and the file commands.
#pragma once

#include "util/text.h"

namespace orv {

class Orv;

// Binds the family's commands and functions to their rows.
void RegisterFiles(Orv& engine);

// The files last dropped on a script window, as an array value; the window layer sets it
// and "ドロップされたファイル" reads it.
Text& DroppedFiles(Orv& engine);

// What "作れ" does with a kind text that begins with "フォルダ" (and is no folder list):
// the rest of the text is evaluated and that folder made, one level only; a failure is
// ignored, as the object layer expects. False when nothing was made.
bool CreateFolderFromKind(Orv& engine, TextView kindText);

// A shortcut: a freedesktop link file (a .desktop file; a ".lnk" name is given the
// ".desktop" extension instead) that starts `target` with `arguments` in
// `workingFolder`, or opens it when it is a folder or a document.
struct Shortcut {
  Text path;  // where the shortcut goes
  Text target;
  Text workingFolder;
  Text arguments;
  Text iconFile;
  int iconIndex = 0;
};
// Writes the shortcut; a failure is reported as error 999 with its description
// (warning) and gives false.
bool CreateShortcut(Orv& engine, const Shortcut& shortcut);

}  // namespace orv
