// The widgets behind the element kinds, the window styles, and the object commands that
// act on a widget (focus, z-order, undo).
#pragma once

#include <QColor>
#include <QWidget>

#include "objects/object_table.h"

namespace orv {

// Makes the element's widget (or timer) on its window, hidden, at the window's drawing
// position, with the window's font and the kind's caption and size. With a `holder` (a
// frame or a picture box of the window) the element goes into it, at its top-left corner.
void MakeElementWidget(ObjectEntry& element, ObjectEntry& window, QWidget* holder = nullptr);

// Docking ("配置"): 0 none, 1 top, 2 bottom, 3 left, 4 right.
void SetDocking(ObjectEntry& element, int docking);
// Lays out the docked elements of a window or container along its edges, in the order
// they were docked, each taking the room the ones before it left; done again whenever
// the container changes size.
void ArrangeDocked(QWidget* container);

// Window kinds: 0 standard, 1 fixed, 2 borderless, 3 tool, 4 fixed tool, 5 full screen.
// The client area keeps its size.
void ApplyWindowStyle(ObjectEntry& window, int style);
// "初期状態" when the window is shown: 1 centred on the screen, 2 maximised, 3 minimised.
void ApplyInitialState(ObjectEntry& window);
void SetStayOnTop(ObjectEntry& window, bool on);
// The object commands; false when the object's kind has no such action.
bool ActOnObject(ObjectEntry& object, ObjectAction action);
// Removes entry `item` (from 0) of a list or combo box; false for other kinds.
bool RemoveListItem(ObjectEntry& object, int item);

}  // namespace orv
