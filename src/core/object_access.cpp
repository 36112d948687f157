// Object names and property paths, as statements and values meet them.
#include "core/object_access.h"

#include "core/engine.h"
#include "core/errors.h"
#include "core/evaluate.h"
#include "util/brackets.h"
#include "util/numbers.h"

namespace orv {

ObjectId ResolveObject(Orv& engine, TextView name, bool quiet) {
  const Text trimmed = trim(name);
  if (trimmed.empty()) {
    if (!quiet) ReportError(engine, ErrorCode::MissingObject, MsgIcon::Information);
    return kNoObject;
  }
  ObjectLayer& objects = engine.ui.objects();
  const ObjectId found = objects.resolve(trimmed, quiet);
  if (found != kNoObject && objects.alive(found)) return found;
  if (!quiet) ReportError(engine, ErrorCode::ObjectNotFound, MsgIcon::Warning, trimmed);
  return kNoObject;
}

bool ObjectExists(Orv& engine, TextView name) {
  return ResolveObject(engine, name, true) != kNoObject;
}

bool SplitPropertyPath(Orv& engine, TextView path, PropertyPath& out) {
  const size_t no = FindOutside(path, u"の", 1);
  if (no == 0) return false;
  ObjectLayer& objects = engine.ui.objects();
  out.objectName = trim(path.substr(0, no - 1));
  out.property = trim(path.substr(no));
  if (out.objectName.empty()) return false;
  out.object = objects.resolve(out.objectName, true);
  if (out.object == kNoObject) return false;
  // ウィンドウ2のボタン1の位置: an element of a named window.
  if (objects.isWindow(out.object)) {
    if (size_t second = FindOutside(out.property, u"の", 1)) {
      Text elementPath = out.objectName + u"の" + out.property.substr(0, second - 1);
      if (ObjectId element = objects.resolve(elementPath, true)) {
        out.object = element;
        out.objectName = std::move(elementPath);
        out.property = trim(TextView(out.property).substr(second));
      }
    }
  }
  return !out.property.empty();
}

PropRecord MakePropRecord(Orv& engine, TextView name, TextView raw) {
  PropRecord record;
  record.Name = Text(name);
  record.Raw = Text(raw);
  if (FindCommaOutside(raw, 0, true)) {
    record.Value = record.Raw;
    return record;
  }
  record.Value = Evaluate(engine, raw);
  record.Number = static_cast<float>(ToNumber(record.Value));
  return record;
}

namespace {

void reportNotSupported(Orv& engine, TextView objectName, TextView property) {
  ReportError(engine, ErrorCode::UnknownProperty, MsgIcon::Information,
              ErrorDetailText(ErrorDetail::PropertyOfObject, objectName, property));
}

}  // namespace

bool GetProperty(Orv& engine, TextView path, TextView args, Text& result, bool quiet) {
  PropertyPath p;
  if (!SplitPropertyPath(engine, path, p)) return false;
  PropRecord record;
  record.Name = args.empty() ? p.property : p.property + u"（" + Text(args) + u"）";
  result.clear();
  switch (engine.ui.objects().get(p.object, record, result)) {
    case PropStatus::Done:
      return true;
    case PropStatus::NotSupported:
      if (!quiet) ReportError(engine, ErrorCode::UnknownProperty, MsgIcon::Information, record.Name);
      return true;
    case PropStatus::NoObject:
      if (!quiet) ReportError(engine, ErrorCode::ObjectNotFound, MsgIcon::Warning, p.objectName);
      return true;
  }
  return true;
}

void SetObjectProperty(Orv& engine, ObjectId object, TextView objectName, TextView property,
                       TextView raw) {
  const PropRecord record = MakePropRecord(engine, property, raw);
  switch (engine.ui.objects().set(object, record)) {
    case PropStatus::Done:
      break;
    case PropStatus::NotSupported: {
      Text name = objectName.empty() ? engine.ui.objects().nameOf(object) : Text(objectName);
      reportNotSupported(engine, name, property);
      break;
    }
    case PropStatus::NoObject:
      ReportError(engine, ErrorCode::ObjectNotFound, MsgIcon::Information, objectName);
      break;
  }
}

void SetProperty(Orv& engine, TextView path, TextView raw) {
  PropertyPath p;
  if (!SplitPropertyPath(engine, path, p)) {
    const size_t no = FindOutside(path, u"の", 1);
    ReportError(engine, ErrorCode::ObjectNotFound, MsgIcon::Information, no ? trim(path.substr(0, no - 1)) : Text(path));
    return;
  }
  SetObjectProperty(engine, p.object, p.objectName, p.property, raw);
}

}  // namespace orv
