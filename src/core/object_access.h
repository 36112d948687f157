// The engine's side of the object layer: names resolved with the language's error
// reports, property paths ("ボタン1の位置", "ウィンドウ2のボタン1の位置") split and read or
// written with a filled property record.
#pragma once

#include <memory>

#include "ui/object_layer.h"
#include "util/text.h"

namespace orv {

class Orv;

// The object a name means; unless `quiet`, an empty name reports 105 and a name that
// finds nothing reports 104 with the name as written.
ObjectId ResolveObject(Orv& engine, TextView name, bool quiet);

// The notification-area icon of the window layer; reports why there is none (error 999
// naming `word`).
TrayIcon* TrayOrReport(Orv& engine, TextView word);

// Whether an object of this name exists; finds quietly, so nothing is created or changed.
bool ObjectExists(Orv& engine, TextView name);

// An object property path split at its "の": the object and the property's name.
struct PropertyPath {
  ObjectId object = kNoObject;
  Text objectName;
  Text property;
};
// Splits and resolves quietly; false when the text names no object's property.
bool SplitPropertyPath(Orv& engine, TextView path, PropertyPath& out);

// A property path cut at its "の" once, so that reading it again (in a loop) only looks
// the names up: the object's name and the property, and the same cut one "の" further
// for an element of a named window (ウィンドウ2のボタン1の位置).
struct PropertyPathPlan {
  Text objectName, property;
  Text elementPath, elementProperty;  // empty when the property holds no further "の"
};
// nullptr when the text holds no "の" with a name before it.
std::shared_ptr<const PropertyPathPlan> PlanPropertyPath(TextView path);
bool ResolvePropertyPath(Orv& engine, const PropertyPathPlan& plan, PropertyPath& out);
// Reads the property through a path cut before; as GetProperty otherwise.
bool GetPlannedProperty(Orv& engine, const PropertyPathPlan& plan, TextView args, Text& result,
                        bool quiet);

// The record of a property set: the value evaluated unless it is a list.
PropRecord MakePropRecord(Orv& engine, TextView name, TextView raw);

// Reads the property a path names; false when the path names no object's property. A
// name the object's kind does not have reports 102 unless `quiet`.
bool GetProperty(Orv& engine, TextView path, TextView args, Text& result, bool quiet);

// Sets the property of an object or of a pseudo-object ("タスクトレイ", "呼び出し元" …) a
// path names; false when it names neither (the path is then a variable's name).
bool SetPathProperty(Orv& engine, TextView path, TextView raw);
// Sets the property a path names, reporting 104 when the object is missing and 102 when
// its kind has no such property.
void SetProperty(Orv& engine, TextView path, TextView raw);
// The same on an object already found.
void SetObjectProperty(Orv& engine, ObjectId object, TextView objectName, TextView property,
                       TextView raw);

}  // namespace orv
