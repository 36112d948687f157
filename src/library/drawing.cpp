// The turtle and the drawing commands.
#include "library/drawing.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "core/binding.h"
#include "core/errors.h"
#include "core/evaluate.h"
#include "core/object_access.h"
#include "core/stack_guard.h"
#include "core/statement.h"
#include "library/families.h"
#include "library/tables.h"
#include "util/brackets.h"
#include "util/colour.h"
#include "util/numbers.h"

namespace orv {

float NormaliseHeading(float heading) {
  if (!(heading < 0)) return heading;
  const double whole = std::nearbyint(static_cast<double>(heading));
  return static_cast<float>(std::fabs(std::fmod(whole, 360.0) + 360.0));
}

// Steps of 15 degrees come from truncating toward zero, then a quarter turn moves the result from
// the x axis to up. For example, heading 90 gives turned −90, −6 × 15 + 90 = 0, which is up.
// Heading 200 gives −13 × 15 + 90 = −105, which wraps to 255. Heading 0.5 rounds to −0 (halves go
// to even), so it gives 90.
int DirectionBearing(float heading) {
  if (!std::isfinite(heading)) return 0;
  const double turned = std::nearbyint(-static_cast<double>(heading));
  double b = std::trunc(turned / 15) * 15 + 90;
  if (b < 0) b = std::fabs(std::fmod(b, 360.0) + 360.0);
  const int bearing = static_cast<int>(b);
  // A multiple of 360 wraps to 360 here: heading 450 gives −360, and fmod(−360) + 360 = 360. This
  // line folds that case back to 0.
  return bearing == 360 ? 0 : bearing;
}

namespace {

// The drawing of the window module, or nullptr after reporting why there is none.
Drawing* drawingOrReport(Orv& engine, TextView what) {
  // The error names the command or function that asked, with the window module's own reason why
  // there is no drawing.
  if (Drawing* d = engine.ui.objects().drawing()) return d;
  ReportError(engine, ErrorCode::UnknownCause, MsgIcon::Information,
              engine.ui.objects().unavailableReason(), what);
  return nullptr;
}

// A bound handler's name is used when there is one, otherwise the verb as written.
Drawing* drawingFor(Orv& engine, const StatementRecord& record) {
  return drawingOrReport(engine,
                         record.handler ? TextView(record.handler->Name) : TextView(record.verb));
}

// A number as the platform's single-precision values print: seven significant digits.
Text singleText(double value) {
  // Zero and non-finite values both read as "0", which also keeps log10 away from zero. For
  // example, 123.456789 has floor(log10) of 2, so digits is 4, and it rounds at 10^4 to 123.4568.
  if (value == 0 || !std::isfinite(value)) return u"0";
  const int digits = 6 - static_cast<int>(std::floor(std::log10(std::fabs(value))));
  const double scale = std::pow(10.0, digits);
  return formatNumber(std::nearbyint(value * scale) / scale);
}

// A pair "A,B": both parts evaluated; a missing or unreadable part counts as 0.
DrawPoint pairArgument(Orv& engine, TextView raw) {
  // Each part is evaluated separately. An infinite or NaN result is also turned into 0, so a
  // drawing coordinate is always finite.
  const TextList parts = SplitArguments(raw);
  DrawPoint p;
  if (!parts.empty() && !trim(parts[0]).empty()) p.x = ToNumberOfValue(engine, trim(parts[0]));
  if (parts.size() > 1 && !trim(parts[1]).empty()) p.y = ToNumberOfValue(engine, trim(parts[1]));
  if (!std::isfinite(p.x)) p.x = 0;
  if (!std::isfinite(p.y)) p.y = 0;
  return p;
}

// A position: a pair, or "中央" for the centre of the surface.
DrawPoint positionArgument(Orv& engine, Drawing& drawing, TextView raw) {
  if (trim(raw) == u"中央") return drawing.centre();
  return pairArgument(engine, raw);
}

ColourValue colourArgument(Orv& engine, TextView raw) {
  return ColourFromText(Evaluate(engine, trim(raw)));
}

bool given(TextView raw) {
  return !trim(raw).empty();
}

// Drawing commands let pending window events in after they draw, at most every 10 ms,
// so a window stays responsive and a long drawing does not spend its time repainting.
void letEventsIn(Orv& engine) {
  using Clock = std::chrono::steady_clock;
  // lastEvents starts at the clock's epoch after each run reset, so the first drawing command of a
  // run always delivers events.
  TurtleState& t = turtleState(engine);
  const auto now = Clock::now();
  if (now - t.lastEvents < std::chrono::milliseconds(10)) return;
  t.lastEvents = now;
  engine.deliverEvents();
}

// ---- the turtle's moves ----

void turn(Orv& engine, Drawing& drawing, double angle) {
  TurtleState& t = turtleState(engine);
  // The sum is rounded through float, the type the heading is kept in. Left turns add positive
  // angles and are never wrapped, so the heading can grow past 360.
  t.heading = NormaliseHeading(static_cast<float>(t.heading + angle));
  if (t.directionPictures) drawing.setTurtleBearing(DirectionBearing(t.heading));
}

void forward(Orv& engine, Drawing& drawing, double distance) {
  const TurtleState& t = turtleState(engine);
  // The angle uses the language's approximate factor. For example, heading 90 gives 1.570795
  // radians, whose cosine is about 1.3e-6 rather than exactly 0.
  const double angle = t.heading * kRadiansPerDegree;
  const DrawPoint from = drawing.position();
  // Sine is subtracted because surface y grows downward. For example, heading 90 and distance 10
  // from (100,100) lands near (100,90).
  const DrawPoint to{from.x + distance * std::cos(angle), from.y - distance * std::sin(angle)};
  // With the pen up the line is skipped, but the position and the turtle picture still move.
  if (t.penDown) drawing.line(from, to, t.penColour);
  drawing.setPosition(to);
  drawing.placeTurtle(to);
}

// A tree: a trunk of two thirds of the length, and below a depth of 0 two smaller trees
// turned half the angle each way. A depth of 0 or less is a leaf, so a negative or
// fractional depth ends as well. A huge depth can be stopped like any long run, and one
// deeper than the stack allows ends the run with its error instead of a crash.
void tree(Orv& engine, Drawing& drawing, double length, double depth, double angle) {
  // The stack check comes before any drawing, so a too-deep tree ends the run before a half-drawn
  // branch is added. The stop flag lets a stopped run unwind through every pending level.
  CheckStack();
  if (engine.state.stop) return;
  TurtleState& t = turtleState(engine);
  // The position and heading are saved so each subtree returns to its fork. The turn of −angle
  // then points the second branch half the angle the other way. For example, with angle 60 the
  // branches lie at +30 and −30 from the trunk.
  const DrawPoint saved = drawing.position();
  const float savedHeading = t.heading;
  forward(engine, drawing, length * 2 / 3);
  letEventsIn(engine);
  if (depth > 0) {
    turn(engine, drawing, angle / 2);
    tree(engine, drawing, length * 2 / 3, depth - 1, angle);
    turn(engine, drawing, -angle);
    tree(engine, drawing, length * 2 / 3, depth - 1, angle);
  }
  drawing.setPosition(saved);
  t.heading = savedHeading;
}

// The value of a step command; nullopt after error 36 when it is empty, as written or
// once evaluated (a variable that holds nothing).
std::optional<double> stepValue(Orv& engine, const StatementRecord& record) {
  const Text raw = trim(record.object);
  const Text value = raw.empty() ? Text() : trim(Evaluate(engine, raw));
  if (value.empty()) {
    ReportError(engine, ErrorCode::InvalidCommandNumber, MsgIcon::Information);
    return std::nullopt;
  }
  // A text that does not read as a finite number steps or turns by 0 rather than failing.
  const double n = ToNumber(value);
  return std::isfinite(n) ? n : 0;
}

// Sign −1 makes "後ろへ" walk backward along the same heading without turning.
template <int Sign>
void commandStep(StatementRecord& record, ProgramState& state) {
  Orv& engine = *state.engine;
  const auto value = stepValue(engine, record);
  if (!value) return;
  if (Drawing* d = drawingFor(engine, record)) {
    forward(engine, *d, Sign * *value);
    letEventsIn(engine);
  }
}

// Headings count counterclockwise, so "右へ" passes −1 and "左へ" passes +1.
template <int Sign>
void commandTurn(StatementRecord& record, ProgramState& state) {
  Orv& engine = *state.engine;
  const auto value = stepValue(engine, record);
  if (!value) return;
  if (Drawing* d = drawingFor(engine, record)) turn(engine, *d, Sign * *value);
}

template <bool Down>
void commandPen(StatementRecord&, ProgramState& state) {
  turtleState(*state.engine).penDown = Down;
}

template <bool Shown>
void commandShowTurtle(StatementRecord& record, ProgramState& state) {
  if (Drawing* d = drawingFor(*state.engine, record)) d->showTurtle(Shown);
}

// "進": moves an element itself, turning the turtle first for "右" and "左". A browser
// goes forward one page instead.
void commandAdvance(StatementRecord& record, ProgramState& state) {
  Orv& engine = *state.engine;
  const TextList& a = BindExtra(record, {u"を", u"に", u"だけ"});
  // The element is resolved before anything else, so an unknown element stops the command before
  // the browser or drawing is consulted.
  const ObjectId element = ResolveObject(engine, a[0], false);
  if (element == kNoObject) return;
  if (engine.ui.objects().browse(element, BrowserAction::Forward, {}, nullptr)) return;
  Drawing* d = drawingFor(engine, record);
  if (!d) return;
  const Text direction = trim(a[1]);
  double distance = given(a[2]) ? ToNumberOfValue(engine, trim(a[2])) : 0;
  // "右" and "左" change the turtle's heading itself, and the change lasts after the element has
  // moved. An unrecognised direction returns before any turn or move.
  if (direction == u"右") {
    turn(engine, *d, -90);
  } else if (direction == u"左") {
    turn(engine, *d, 90);
  } else if (direction == u"後ろ") {
    distance = -distance;
  } else if (direction != u"前") {
    return;
  }
  const double angle = turtleState(engine).heading * kRadiansPerDegree;
  // Only the element moves, along the turtle's heading. The turtle's own position is untouched.
  d->shiftElement(element, distance * std::cos(angle), -distance * std::sin(angle));
  letEventsIn(engine);
}

void commandTree(StatementRecord& record, ProgramState& state) {
  Orv& engine = *state.engine;
  const TextList& a = BindExtra(record, {u"で"});
  // The three numbers are length, depth and angle, in that order. They are taken from the で
  // argument when it is given, otherwise from the object. A missing part counts as 0.
  const TextList parts = SplitArguments(given(a[0]) ? a[0] : record.object);
  double v[3] = {0, 0, 0};
  for (size_t i = 0; i < 3 && i < parts.size(); ++i)
    if (given(parts[i])) v[i] = ToNumberOfValue(engine, trim(parts[i]));
  if (Drawing* d = drawingFor(engine, record)) tree(engine, *d, v[0], v[1], v[2]);
}

// ---- shapes ----

void commandLine(StatementRecord& record, ProgramState& state) {
  Orv& engine = *state.engine;
  // The line is drawn in the pen colour even when the pen is up. Its end becomes the drawing
  // position, so the next "線" continues from it.
  const TextList& a = BindExtra(record, {u"で", u"から"});
  Drawing* d = drawingFor(engine, record);
  if (!d) return;
  // Whole-number coordinates.
  const auto whole = [](DrawPoint p) {
    return DrawPoint{std::nearbyint(p.x), std::nearbyint(p.y)};
  };
  // The start set by から is rounded to whole numbers as the end is.
  if (given(a[1])) d->setPosition(whole(pairArgument(engine, a[1])));
  const DrawPoint to = whole(pairArgument(engine, a[0]));
  d->line(whole(d->position()), to, turtleState(engine).penColour);
  d->setPosition(to);
}

bool filledArgument(TextView raw) {
  return startsWith(trim(raw), u"塗りつぶ");
}

void commandBox(StatementRecord& record, ProgramState& state) {
  Orv& engine = *state.engine;
  const TextList& a = BindExtra(record, {u"で", u"から", u"して", u"に"});
  Drawing* d = drawingFor(engine, record);
  if (!d) return;
  if (given(a[1])) d->setPosition(pairArgument(engine, a[1]));
  const DrawPoint corner = d->position();
  DrawPoint opposite;
  // A に corner wins over a で size. Otherwise the size is added to the corner. For example, corner
  // (10,20) with size 30,40 gives (40,60), which also becomes the new position.
  if (given(a[3])) {
    opposite = pairArgument(engine, a[3]);
  } else {
    const DrawPoint size = pairArgument(engine, a[0]);
    opposite = {corner.x + size.x, corner.y + size.y};
  }
  d->box(corner, opposite, turtleState(engine).penColour, filledArgument(a[2]));
  d->setPosition(opposite);
}

void commandEllipse(StatementRecord& record, ProgramState& state) {
  Orv& engine = *state.engine;
  const TextList& a = BindExtra(record, {u"で", u"から", u"して"});
  Drawing* d = drawingFor(engine, record);
  if (!d) return;
  if (given(a[1])) d->setPosition(pairArgument(engine, a[1]));
  // Unlike "四角形", the drawing position is left where it was after the ellipse.
  const DrawPoint size = pairArgument(engine, a[0]);
  d->ellipse(d->position(), size.x, size.y, turtleState(engine).penColour, filledArgument(a[2]));
}

// "書け": the text without its line feeds, so carriage returns alone end its lines.
void commandWrite(StatementRecord& record, ProgramState& state) {
  Orv& engine = *state.engine;
  const TextList& a = BindExtra(record, {u"を", u"で", u"に"});
  Drawing* d = drawingFor(engine, record);
  if (!d) return;
  TurtleState& t = turtleState(engine);
  // A colour given with で replaces the pen colour for every later drawing, not just this text.
  if (given(a[1])) t.penColour = colourArgument(engine, a[1]);
  if (given(a[2])) d->moveTo(positionArgument(engine, *d, a[2]));
  Text text = Evaluate(engine, a[0]);
  text.erase(std::remove(text.begin(), text.end(), u'\n'), text.end());
  d->text(text, t.penColour);
  letEventsIn(engine);
}

// "点": with に, で is the colour; without it, で is the position.
void commandDot(StatementRecord& record, ProgramState& state) {
  Orv& engine = *state.engine;
  const TextList& a = BindExtra(record, {u"で", u"に"});
  Drawing* d = drawingFor(engine, record);
  if (!d) return;
  TurtleState& t = turtleState(engine);
  // A colour given here also stays as the pen colour after the dot.
  if (given(a[1])) {
    if (given(a[0])) t.penColour = colourArgument(engine, a[0]);
    d->moveTo(positionArgument(engine, *d, a[1]));
  } else if (given(a[0])) {
    d->moveTo(positionArgument(engine, *d, a[0]));
  }
  d->dot(t.penColour);
}

// Seeds are 16-bit whole numbers, as the platform's fill takes them.
double seedCoordinate(double v) {
  // A coordinate that toInt16 gives no value for becomes 0.
  return toInt16(v).value_or(0);
}

void commandFill(StatementRecord& record, ProgramState& state) {
  Orv& engine = *state.engine;
  const TextList& a = BindExtra(record, {u"で", u"に"});
  Drawing* d = drawingFor(engine, record);
  if (!d) return;
  DrawPoint seed = given(a[1]) ? pairArgument(engine, a[1]) : d->position();
  seed = {seedCoordinate(seed.x), seedCoordinate(seed.y)};
  // Unlike "書け" and "点", a colour given to "塗れ" is used for this fill only and does not change the
  // pen colour.
  const ColourValue colour =
      given(a[0]) ? colourArgument(engine, a[0]) : turtleState(engine).penColour;
  d->fill(seed, colour);
}

void commandStamp(StatementRecord& record, ProgramState& state) {
  Orv& engine = *state.engine;
  const TextList& a = BindExtra(record, {u"に"});
  if (Drawing* d = drawingFor(engine, record))
    d->stamp(given(a[0]) ? std::optional(pairArgument(engine, a[0])) : std::nullopt, 1, 1);
}

void commandStampScaled(StatementRecord& record, ProgramState& state) {
  Orv& engine = *state.engine;
  const TextList& a = BindExtra(record, {u"で", u"に"});
  // The scale is read before the drawing is looked up. Missing parts count as 0.
  const DrawPoint scale = pairArgument(engine, a[0]);
  if (Drawing* d = drawingFor(engine, record))
    d->stamp(given(a[1]) ? std::optional(pairArgument(engine, a[1])) : std::nullopt, scale.x,
             scale.y);
}

// ---- functions ----

void functionTurtleX(Orv& engine, Text& result, const Text&) {
  // The result is preset to "0", so a caller still gets a number when there is no drawing to read.
  result = u"0";
  if (Drawing* d = drawingOrReport(engine, engine.callingFunction))
    result = singleText(d->position().x);
}

void functionTurtleY(Orv& engine, Text& result, const Text&) {
  result = u"0";
  if (Drawing* d = drawingOrReport(engine, engine.callingFunction))
    result = singleText(d->position().y);
}

// The pen colour lives in the turtle state, so this function needs no drawing.
void functionTurtleColour(Orv& engine, Text& result, const Text&) {
  result = ColourText(turtleState(engine).penColour);
}

void functionSurface(Orv& engine, Text& result, const Text&) {
  result.clear();
  if (Drawing* d = drawingOrReport(engine, engine.callingFunction))
    result = engine.ui.objects().nameOf(d->surface());
}

// "色": the colour of the surface at x,y, or at the drawing position.
void functionPixel(Orv& engine, Text& result, const Text& args) {
  // The result stays empty when there is no drawing or the pixel gives no colour.
  result.clear();
  Drawing* d = drawingOrReport(engine, engine.callingFunction);
  if (!d) return;
  const DrawPoint at = given(args) ? pairArgument(engine, args) : d->position();
  if (auto colour = d->pixel(at)) result = ColourText(*colour);
}

}  // namespace

// ---- system properties ----

void PropertyPenColour(Orv& engine, StatementRecord& record) {
  turtleState(engine).penColour = colourArgument(engine, record.object);
}

void PropertyTurtleShape(Orv& engine, StatementRecord& record) {
  Drawing* d = drawingFor(engine, record);
  if (!d) return;
  TurtleState& t = turtleState(engine);
  const Text raw = trim(record.object);
  // The three spellings of the turtle switch the picture back to following the heading. Any other
  // value is evaluated as a picture, and the picture then stays fixed while the turtle turns.
  if (raw == u"カメ" || raw == u"かめ" || raw == u"亀") {
    t.directionPictures = true;
    d->setTurtleBearing(DirectionBearing(t.heading));
    return;
  }
  t.directionPictures = false;
  d->setTurtlePicture(Evaluate(engine, raw));
}

void PropertyTurtlePosition(Orv& engine, StatementRecord& record) {
  if (Drawing* d = drawingFor(engine, record)) {
    d->moveTo(positionArgument(engine, *d, record.object));
    letEventsIn(engine);
  }
}

void PropertySurface(Orv& engine, StatementRecord& record) {
  const Text name = trim(record.object);
  const ObjectId object = ResolveObject(engine, name, false);
  if (object == kNoObject) return;
  // The container is set whether or not a drawing exists.
  if (Drawing* d = drawingFor(engine, record)) d->setSurface(object);
  // A window, frame or picture box also takes the elements made from now on.
  engine.ui.objects().setContainer(object, false);
}

void PropertyHeading(Orv& engine, StatementRecord& record) {
  Drawing* d = drawingFor(engine, record);
  if (!d) return;
  TurtleState& t = turtleState(engine);
  // "向き" counts clockwise from up, so the heading is 90 minus the value. For example, 0 gives 90
  // (up), 90 gives 0 (right), and 180 gives −90, which is normalised to 270 (down).
  t.heading = NormaliseHeading(static_cast<float>(90 - ToNumberOfValue(engine, record.object)));
  if (t.directionPictures) d->setTurtleBearing(DirectionBearing(t.heading));
}

void PropertyPenWidth(Orv& engine, StatementRecord& record) {
  if (Drawing* d = drawingFor(engine, record)) {
    const double width = ToNumberOfValue(engine, record.object);
    // A width that toInt16 gives no value for becomes 1.
    d->setPenWidth(toInt16(width).value_or(1));
  }
}

void RegisterDrawing(Orv& engine) {
  BindCommands(engine, {
                           {u"前へ", commandStep<1>},
                           {u"後ろへ", commandStep<-1>},
                           {u"右へ", commandTurn<-1>},
                           {u"左へ", commandTurn<1>},
                           {u"上げ", commandPen<false>},
                           {u"下げ", commandPen<true>},
                           {u"隠れ", commandShowTurtle<false>},
                           {u"出て", commandShowTurtle<true>},
                           {u"進", commandAdvance},
                           {u"枝", commandTree},
                           {u"線", commandLine},
                           {u"四角形", commandBox},
                           {u"円", commandEllipse},
                           {u"書け", commandWrite},
                           {u"点", commandDot},
                           {u"塗れ", commandFill},
                           {u"スタンプ", commandStamp},
                           {u"大きくスタンプ", commandStampScaled},
                       });
  BindFunctions(engine, {
                            {u"アイコンの横", functionTurtleX},
                            {u"アイコンの縦", functionTurtleY},
                            {u"アイコンの色", functionTurtleColour},
                            {u"場所", functionSurface},
                            {u"色", functionPixel},
                        });
}

}  // namespace orv
