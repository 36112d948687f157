// Properties of windows and elements by their Japanese names: one table per kind, tried
// before the common properties. Only the names in these tables reach a widget; a script
// never sets a platform property by a name of its own choosing.
#pragma once

#include <QColor>

#include "objects/object_table.h"
#include "ui/object_layer.h"

namespace orv {

class Orv;

PropStatus GetObjectProperty(Orv& engine, ObjectEntry& object, ObjectEntry* window,
                             const PropRecord& record, Text& result);
PropStatus SetObjectProperty(Orv& engine, ObjectEntry& object, ObjectEntry* window,
                             const PropRecord& record);

// "追加" and "クリア" by the object's kind; false when its kind has no items.
bool AddToObject(Orv& engine, ObjectEntry& object, const AddRequest& request);
bool ClearObject(ObjectEntry& object);

// A colour value (red in the lowest byte; &H80000000 + n a system colour) as Qt's colour.
QColor QtColour(int64_t value);

}  // namespace orv
