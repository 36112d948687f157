// Object names and property paths, as statements and values meet them.
#include "core/object_access.h"

#include "core/engine.h"
#include "core/errors.h"
#include "core/evaluate.h"
#include "core/media_service.h"
#include "core/plugin_objects.h"
#include "util/brackets.h"
#include "util/japanese.h"
#include "util/numbers.h"

namespace orv {

// Resolves object names and property paths written with "の", and sends property reads and writes
// either to the object layer or, for words that are no registry object, to the media service,
// menus, tray icon, host or plugin bridge. A path is split once into a PropertyPathPlan that can
// be reused; resolving it looks the object up quietly and, for a window, tries a second "の" as one
// of its elements. Reads and writes try the registry object first and fall back to the pseudo
// owners only when resolution fails. ResolveObject trims the name, gives kNoObject for an empty or
// dead one, and reports unless `quiet` is set.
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

TrayIcon* TrayOrReport(Orv& engine, TextView word) {
  ObjectLayer& objects = engine.ui.objects();
  if (TrayIcon* tray = objects.tray()) return tray;
  ReportError(engine, ErrorCode::UnknownCause, MsgIcon::Information, objects.unavailableReason(),
              word);
  return nullptr;
}

bool ObjectExists(Orv& engine, TextView name) {
  return ResolveObject(engine, name, true) != kNoObject;
}

// FindOutside gives 0 when there is no "の" outside brackets; otherwise the object name is the text
// before position no-1 and the property the text from no on. For "ボタン1の位置" that is "ボタン1" and
// "位置". An empty object name yields no plan.
std::shared_ptr<const PropertyPathPlan> PlanPropertyPath(TextView path) {
  const size_t no = FindOutside(path, u"の", 1);
  if (no == 0) return nullptr;
  auto plan = std::make_shared<PropertyPathPlan>();
  plan->objectName = trim(path.substr(0, no - 1));
  plan->property = trim(path.substr(no));
  if (plan->objectName.empty()) return nullptr;
  // A second "の" is kept as an element path. For "ウィンドウ2のボタン1の位置" this gives elementPath
  // "ウィンドウ2のボタン1" and elementProperty "位置", while property keeps "ボタン1の位置" for the case where no
  // element is found.
  if (size_t second = FindOutside(plan->property, u"の", 1)) {
    plan->elementPath = plan->objectName + u"の" + plan->property.substr(0, second - 1);
    plan->elementProperty = trim(TextView(plan->property).substr(second));
  }
  return plan;
}

// Lookups are quiet, so a failed split reports nothing and callers can fall back to pseudo owners.
// The element path replaces the object only when the first object is a window and the element
// resolves. The call fails when the property left is empty.
bool ResolvePropertyPath(Orv& engine, const PropertyPathPlan& plan, PropertyPath& out) {
  ObjectLayer& objects = engine.ui.objects();
  out.object = objects.resolve(plan.objectName, true);
  if (out.object == kNoObject) return false;
  out.objectName = plan.objectName;
  out.property = plan.property;
  // ウィンドウ2のボタン1の位置: an element of a named window.
  if (!plan.elementPath.empty() && objects.isWindow(out.object)) {
    if (ObjectId element = objects.resolve(plan.elementPath, true)) {
      out.object = element;
      out.objectName = plan.elementPath;
      out.property = plan.elementProperty;
    }
  }
  return !out.property.empty();
}

bool SplitPropertyPath(Orv& engine, TextView path, PropertyPath& out) {
  const auto plan = PlanPropertyPath(path);
  return plan && ResolvePropertyPath(engine, *plan, out);
}

// A raw value with a comma outside brackets is a list: it is kept unevaluated as Value and Number
// stays unset. Any other raw value is evaluated once, and its numeric form is stored as a float.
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

// Words that stand for something that is no object of the registry: the media player, the
// menus, the notification-area icon and the host program. Their properties go to their
// owners.
enum class PseudoOwner { None, Media, Menu, Tray, Host };

struct PseudoRow {
  const char16_t* word;
  PseudoOwner owner;
};
// The words are compared after foldKey on both sides, so each spelling that folds to the same key
// picks the same owner.
constexpr PseudoRow kPseudoObjects[] = {
    {u"メディア", PseudoOwner::Media},  {u"ＭＩＤＩ", PseudoOwner::Media},
    {u"ＣＤ", PseudoOwner::Media},      {u"ＭＰ３", PseudoOwner::Media},
    {u"ビデオ", PseudoOwner::Media},    {u"動画", PseudoOwner::Media},
    {u"メニュー", PseudoOwner::Menu},   {u"タスクトレイ", PseudoOwner::Tray},
    {u"呼び出し元", PseudoOwner::Host},
};

// The owner a path's object name means ("MIDIの音量": the media player).
PseudoOwner pseudoOwnerOf(const Text& word, const Text& property) {
  // A word with no property is never a pseudo owner, so a bare "メディア" falls through to None.
  if (property.empty()) return PseudoOwner::None;
  const Text key = foldKey(word);
  for (const PseudoRow& row : kPseudoObjects)
    if (key == foldKey(row.word)) return row.owner;
  return PseudoOwner::None;
}

PseudoOwner pseudoOwner(TextView path, Text& word, Text& property) {
  const size_t no = FindOutside(path, u"の", 1);
  if (no == 0) return PseudoOwner::None;
  word = trim(path.substr(0, no - 1));
  property = trim(path.substr(no));
  return pseudoOwnerOf(word, property);
}

void reportNotBuilt(Orv& engine, TextView word) {
  ReportError(engine, ErrorCode::UnknownCause, MsgIcon::Information,
              ErrorDetailText(ErrorDetail::NotBuiltYet, word), word);
}

// Returns true whenever the word has an owner, even when that owner is missing or rejects the
// property, because then an error has already been reported (unless quiet). False tells the caller
// the word means nothing here. Only None asks the plugin bridge, and only when there is a
// property.
bool getPseudoProperty(Orv& engine, const Text& word, const Text& property, TextView args,
                       Text& result, bool quiet) {
  const PseudoOwner owner = pseudoOwnerOf(word, property);
  PropRecord record;
  record.Name = property;
  switch (owner) {
    case PseudoOwner::None:
      if (PluginObjects* plugins = property.empty() ? nullptr : PluginBridgeOf(engine))
        return plugins->get(engine, word, property, args, result, quiet);
      return false;
    case PseudoOwner::Media:
      if (MediaService* media = EngineMediaService(engine); !media) {
        if (!quiet) reportNotBuilt(engine, word);
      } else if (media->getProperty(engine, word, record, result) == PropStatus::NotSupported &&
                 !quiet) {
        ReportError(engine, ErrorCode::UnknownProperty, MsgIcon::Warning, property);
      }
      return true;
    case PseudoOwner::Menu:
      if (!quiet) reportNotBuilt(engine, word);
      return true;
    case PseudoOwner::Tray:
      if (TrayIcon* tray = TrayOrReport(engine, word))
        if (tray->get(record, result) == PropStatus::NotSupported && !quiet)
          ReportError(engine, ErrorCode::UnknownProperty, MsgIcon::Information, property);
      return true;
    // The host answers directly; no error path exists for an unknown property.
    case PseudoOwner::Host:
      result = engine.raiseQueryHost(property);
      return true;
  }
  return false;
}

// Unlike the getter, this splits the path itself and ignores quietness: every failure of a known
// owner is reported.
bool setPseudoProperty(Orv& engine, TextView path, TextView raw) {
  Text word, property;
  const PseudoOwner owner = pseudoOwner(path, word, property);
  switch (owner) {
    case PseudoOwner::None:
      if (PluginObjects* plugins = property.empty() ? nullptr : PluginBridgeOf(engine))
        return plugins->set(engine, word, property, raw);
      return false;
    case PseudoOwner::Media:
      if (MediaService* media = EngineMediaService(engine); !media) {
        reportNotBuilt(engine, word);
      } else if (media->setProperty(engine, word, MakePropRecord(engine, property, raw)) ==
                 PropStatus::NotSupported) {
        ReportError(engine, ErrorCode::UnknownProperty, MsgIcon::Warning, property);
      }
      return true;
    case PseudoOwner::Menu:
      reportNotBuilt(engine, word);
      return true;
    case PseudoOwner::Tray:
      if (TrayIcon* tray = TrayOrReport(engine, word)) {
        // The tray evaluates its values, lists included.
        PropRecord record = MakePropRecord(engine, property, raw);
        // MakePropRecord left a list as raw text. The tray instead gets each comma-separated part
        // evaluated on its own, rejoined with ",", so "1, a" becomes "1," followed by the value of
        // a.
        if (FindCommaOutside(raw, 0, true)) {
          TextList parts;
          for (const Text& part : SplitArguments(raw))
            parts.push_back(Evaluate(engine, trim(part)));
          record.Value = join(parts, u",");
        }
        if (tray->set(record) == PropStatus::NotSupported)
          reportNotSupported(engine, word, property);
      }
      return true;
    case PseudoOwner::Host: {
      const PropRecord record = MakePropRecord(engine, property, raw);
      bool cancel = false;
      if (engine.NotifyHostValue)
        engine.NotifyHostValue(cancel, record.Raw, ToNumber(record.Value), record.Value, property);
      return true;
    }
  }
  return false;
}

}  // namespace

bool GetProperty(Orv& engine, TextView path, TextView args, Text& result, bool quiet) {
  const auto plan = PlanPropertyPath(path);
  return plan && GetPlannedProperty(engine, *plan, args, result, quiet);
}

// Falls back to pseudo owners only when the path does not resolve to a registry object or its
// property is empty. Arguments are appended to the name in full-width parentheses: property "位置"
// with args "1" asks for "位置（1）". Every status returns true, since the path was taken.
bool GetPlannedProperty(Orv& engine, const PropertyPathPlan& plan, TextView args, Text& result,
                        bool quiet) {
  PropertyPath p;
  if (!ResolvePropertyPath(engine, plan, p))
    return getPseudoProperty(engine, plan.objectName, plan.property, args, result, quiet);
  PropRecord record;
  record.Name = args.empty() ? p.property : p.property + u"（" + Text(args) + u"）";
  result.clear();
  switch (engine.ui.objects().get(p.object, record, result)) {
    case PropStatus::Done:
      return true;
    case PropStatus::NotSupported:
      if (!quiet)
        ReportError(engine, ErrorCode::UnknownProperty, MsgIcon::Information, record.Name);
      return true;
    case PropStatus::NoObject:
      if (!quiet) ReportError(engine, ErrorCode::ObjectNotFound, MsgIcon::Warning, p.objectName);
      return true;
  }
  return true;
}

// When no name was given, an unsupported property is reported under the object's registered name.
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

// Returns false without reporting when neither an object nor a pseudo owner takes the path,
// leaving the report to the caller.
bool SetPathProperty(Orv& engine, TextView path, TextView raw) {
  PropertyPath p;
  if (SplitPropertyPath(engine, path, p)) {
    SetObjectProperty(engine, p.object, p.objectName, p.property, raw);
    return true;
  }
  return setPseudoProperty(engine, path, raw);
}

// Reports ObjectNotFound with the text before the first "の", or the whole path when it has none.
void SetProperty(Orv& engine, TextView path, TextView raw) {
  PropertyPath p;
  if (!SplitPropertyPath(engine, path, p)) {
    if (setPseudoProperty(engine, path, raw)) return;
    const size_t no = FindOutside(path, u"の", 1);
    ReportError(engine, ErrorCode::ObjectNotFound, MsgIcon::Information,
                no ? trim(path.substr(0, no - 1)) : Text(path));
    return;
  }
  SetObjectProperty(engine, p.object, p.objectName, p.property, raw);
}

}  // namespace orv
