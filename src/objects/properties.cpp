// Reading and setting a property by its Japanese name: the kind table gives the tables an
// object's kind reads, and the first that knows the name answers. Only the names in these
// tables reach a widget; a script never sets a platform property by a name of its own
// choosing.
#include "objects/properties.h"

#include <QApplication>
#include <QPalette>

#include "core/errors.h"
#include "core/evaluate.h"
#include "objects/canvas.h"
#include "objects/element_kinds.h"
#include "objects/furniture.h"
#include "util/brackets.h"
#include "util/colour.h"
#include "util/japanese.h"
#include "util/serialize.h"

namespace orv {

QColor QtColour(int64_t value) {
  if (value < 0 || (value & 0x80000000LL)) {
    const QPalette palette = QApplication::palette();
    switch (value & 0xFF) {
      case 0x0F:
        return palette.color(QPalette::Button);
      case 0x08:
        return palette.color(QPalette::WindowText);
      case 0x01:
        return palette.color(QPalette::Dark);
      case 0x18:
        return palette.color(QPalette::ToolTipBase);
      case 0x02:
      case 0x0D:
        return palette.color(QPalette::Highlight);
      case 0x03:
        return palette.color(QPalette::Mid);
      default:
        return palette.color(QPalette::Window);
    }
  }
  return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                static_cast<int>((value >> 16) & 0xFF));
}

namespace prop {

int64_t colourValue(const QColor& c) {
  return Rgb(c.red(), c.green(), c.blue());
}

// A list value "x,y": each part evaluated already when the raw text had a comma (Value is
// then the raw text, so the parts are evaluated here), else the evaluated whole split.
std::optional<std::vector<int>> listValue(Orv& engine, const PropRecord& r, size_t count) {
  std::vector<int> out(count, 0);
  const bool rawList = FindCommaOutside(r.Raw, 0, true) != 0;
  TextList parts = SplitArguments(rawList ? r.Raw : r.Value);
  for (size_t i = 0; i < count && i < parts.size(); ++i) {
    const Text part = trim(parts[i]);
    const double v = rawList ? ToNumberOfValue(engine, part) : ToNumber(part);
    const std::optional<int16_t> n = toInt16(v);
    if (!n) {
      // Positions and sizes are 16-bit numbers: 100000 is no position, not a 0.
      ReportError(engine, ErrorCode::NumberOutOfRange, MsgIcon::Information);
      return std::nullopt;
    }
    out[i] = *n;
  }
  return out;
}

namespace {

// The object as the message names it: a window by its name, an element by kind and number.
Text nameInMessage(const ObjectEntry& o) {
  if (o.kind == Kind::Window && o.windowData)
    return o.windowData->tag.empty() ? Text(u"ウィンドウ") : o.windowData->tag;
  return toFullWidth(KindNameWord(o.kind) + intText(o.number));
}

}  // namespace

bool sizeAllowed(Orv& engine, const ObjectEntry& o, int width, int height) {
  if (width < 0 || height < 0) {
    ReportError(engine, ErrorCode::NumberOutOfRange, MsgIcon::Information);
    return false;
  }
  // Windows and picture boxes keep an image of all they show.
  const bool surface = o.kind == Kind::Window || o.kind == Kind::Picture;
  if (surface && !SurfaceSizeAllowed(width, height)) {
    ReportError(
        engine, ErrorCode::UnknownCause, MsgIcon::Warning,
        ErrorDetailText(ErrorDetail::SurfaceTooLarge, nameInMessage(o), pair(width, height)));
    return false;
  }
  return true;
}

// A property that Qt on Linux has no way to give.
bool reportNotOnLinux(Orv& engine, TextView name) {
  ReportError(engine, ErrorCode::UnknownCause, MsgIcon::Information,
              ErrorDetailText(ErrorDetail::NotOnLinux, name), name);
  return true;
}

}  // namespace prop

namespace {

const prop::PropertyRow* findRow(Kind kind, TextView name) {
  const KindFamily* family = FindKindFamily(kind);
  if (!family) return prop::commonTable().find(name);
  for (const prop::PropertyTable* table : family->tables)
    if (const prop::PropertyRow* row = table->find(name)) return row;
  return nullptr;
}

}  // namespace

PropStatus GetObjectProperty(Orv& engine, ObjectEntry& object, ObjectEntry* window,
                             const PropRecord& record, Text& result) {
  if (object.kind != Kind::Timer && !object.widget) return PropStatus::NoObject;
  // Parts of furniture addressed by number or key ("2番目の内容").
  if (PropStatus s = FurnitureProperty(nullptr, object, record, &result);
      s != PropStatus::NotSupported)
    return s;
  const prop::PropertyRow* row = findRow(object.kind, record.Name);
  if (row && row->get && row->get(object, window, result)) return PropStatus::Done;
  if (!row && record.Name.find(u'の') != Text::npos)
    if (const KindFamily* family = FindKindFamily(object.kind); family && family->getPart)
      return family->getPart(engine, object, record, result);
  // A frame, and a line, ignore names they do not have.
  if (object.kind == Kind::Frame || object.kind == Kind::Line) {
    result.clear();
    return PropStatus::Done;
  }
  return PropStatus::NotSupported;
}

PropStatus SetObjectProperty(Orv& engine, ObjectEntry& object, ObjectEntry* window,
                             const PropRecord& record) {
  if (object.kind != Kind::Timer && !object.widget) return PropStatus::NoObject;
  if (PropStatus s = FurnitureProperty(&engine, object, record, nullptr);
      s != PropStatus::NotSupported)
    return s;
  const prop::PropertyRow* row = findRow(object.kind, record.Name);
  if (row && row->set && row->set(engine, object, window, record)) return PropStatus::Done;
  if (!row && record.Name.find(u'の') != Text::npos)
    if (const KindFamily* family = FindKindFamily(object.kind); family && family->setPart)
      return family->setPart(engine, object, record);
  if (object.kind == Kind::Frame || object.kind == Kind::Line) return PropStatus::Done;
  return PropStatus::NotSupported;
}

bool AddToObject(Orv& engine, ObjectEntry& object, const AddRequest& request) {
  const KindFamily* family = FindKindFamily(object.kind);
  return object.widget && family && family->add && family->add(engine, object, request);
}

bool ClearObject(ObjectEntry& object) {
  const KindFamily* family = FindKindFamily(object.kind);
  if (!object.widget || !family || !family->clear) return false;
  family->clear(object);
  return true;
}

}  // namespace orv
