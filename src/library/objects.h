// The commands and functions that reach windows and their elements through the object
// layer: creation, removal, property changes, the object commands, "について", and the
// values that window events leave behind.
#pragma once

#include "core/statement.h"
#include "util/text.h"

namespace orv {

class Orv;

// The window kind words, in the order they are tested.
inline constexpr const char16_t* kWindowKindWords[] = {u"ウィンドウ",           u"固定ウィンドウ",
                                                       u"縁無しウィンドウ",     u"ツールウィンドウ",
                                                       u"固定ツールウィンドウ", u"フルスクリーン"};
// Whether `text` begins with a window kind word.
bool StartsWithWindowKind(TextView text);

// "作れ" for windows and elements: the を argument is the kind text, として the name.
void CreateObjectCommand(Orv& engine, StatementRecord& record, TextView kind, TextView nameRaw);

// "表示" of a window: true when `text` named a window (shown, or made and shown).
bool ShowWindowByName(Orv& engine, TextView text, TextView mode, TextView target);

// The system properties "背景" and "マウスカーソル": the script window's background and
// mouse pointer.
void PropertyBackground(Orv& engine, StatementRecord& record);
void PropertyMousePointer(Orv& engine, StatementRecord& record);
// The system property "場所": where new elements go (a window, a frame or a picture box).
void PropertyPlace(Orv& engine, StatementRecord& record);

// Binds the object commands and the event-value functions.
void RegisterObjects(Orv& engine);

}  // namespace orv
