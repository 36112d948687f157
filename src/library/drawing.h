// The turtle and the drawing commands: their arguments by particle, the turtle's heading
// and pen, and the geometry of steps, turns and trees. The window module draws.
#pragma once

#include <chrono>

#include "core/engine.h"
#include "ui/drawing.h"

namespace orv {

struct StatementRecord;

// Degrees to radians with the language's own factor, 3.14159 / 180 (not the exact one).
inline constexpr double kRadiansPerDegree = 3.14159 / 180.0;

// The turtle's heading and pen, reset at the start of every run.
struct TurtleState : Orv::ModuleState {
  float heading = 90;  // degrees counterclockwise from the positive x axis; 90 is up
  ColourValue penColour = 0;
  bool penDown = true;
  bool directionPictures = true;                     // the picture follows the heading
  std::chrono::steady_clock::time_point lastEvents;  // when drawing last let events in
  void resetForRun(Orv&) override { *this = TurtleState(); }
};

inline TurtleState& turtleState(Orv& engine) {
  return engine.moduleState<TurtleState>();
}

// A heading after a change: a negative one is rounded (halves to even) and brought into
// 0 to 360; one of 0 or more stays as it is, so turning left never wraps.
float NormaliseHeading(float heading);
// The clockwise bearing, a multiple of 15 from 0 (up) to 345, whose picture shows a
// turtle with this heading.
int DirectionBearing(float heading);

// Binds the drawing commands and functions.
void RegisterDrawing(Orv& engine);

// The drawing system properties.
void PropertyPenColour(Orv& engine, StatementRecord& record);       // "色"
void PropertyTurtleShape(Orv& engine, StatementRecord& record);     // "形"
void PropertyTurtlePosition(Orv& engine, StatementRecord& record);  // "位置"
void PropertySurface(Orv& engine, StatementRecord& record);         // "場所"
void PropertyHeading(Orv& engine, StatementRecord& record);         // "向き"
void PropertyPenWidth(Orv& engine, StatementRecord& record);        // "太さ"

}  // namespace orv
