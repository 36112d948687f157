// The turtle's geometry and the checks of its commands, without a window.
#include <gtest/gtest.h>

#include "library/drawing.h"
#include "support/script_harness.h"

namespace orv {
namespace {

TEST(TurtleGeometry, HeadingsAfterAChange) {
  struct Case {
    float heading, expected;
  };
  const Case cases[] = {
      {490, 490},    // a heading of 0 or more never wraps
      {-10, 350},    // a negative one is brought into 0 to 360
      {-10.5, 350},  // rounded first, halves to even
      {-11.5, 348}, {-360, 360}, {-730, 350}, {0, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(NormaliseHeading(c.heading), c.expected) << c.heading;
}

TEST(TurtleGeometry, DirectionPicturesByHeading) {
  struct Case {
    float heading;
    int bearing;
  };
  const Case cases[] = {
      {90, 0},    {0, 90},    {270, 180}, {180, 270},
      {75, 15},   {350, 105},  // the fifteens are cut toward zero before the quarter is added
      {490, 330}, {450, 0},   {7, 90},
  };
  for (const Case& c : cases) EXPECT_EQ(DirectionBearing(c.heading), c.bearing) << c.heading;
}

TEST(TurtleCommands, EmptyStepsReport36AndChangeNothing) {
  ScriptHarness h;
  h.run("空は　「」\n前へ　空\n後ろへ　空\n右へ　空\n左へ　「」\n前へ\n後ろへ\n右へ\n左へ");
  EXPECT_EQ(h.errorNumbers(), (std::vector<int>{36, 36, 36, 36, 36, 36, 36, 36}));
  for (const auto& e : h.ui.errors) EXPECT_EQ(e.icon, MsgIcon::Information);
  EXPECT_EQ(turtleState(*h.engine).heading, 90);
}

TEST(TurtleCommands, WithoutWindowsTheyReportWhyAndTheStateStays) {
  ScriptHarness h;
  h.run("右へ　30\n前へ　10");
  EXPECT_EQ(h.errorNumbers(), (std::vector<int>{999, 999}));
  EXPECT_EQ(turtleState(*h.engine).heading, 90);
}

TEST(TurtleCommands, PenColourAndPenStateNeedNoWindow) {
  ScriptHarness h;
  h.run("色は　赤\n上げる");
  EXPECT_EQ(h.eval("カメの色"), u"&hFF0000");
  EXPECT_FALSE(turtleState(*h.engine).penDown);
  h.run("下ろせ");
  EXPECT_TRUE(turtleState(*h.engine).penDown);
  EXPECT_TRUE(h.ui.errors.empty());
}

}  // namespace
}  // namespace orv
