// Drawing on windows and picture boxes, on Qt's offscreen platform.
#include <gtest/gtest.h>

#include <QPainter>
#include <algorithm>

#include "gui/window_harness.h"
#include "media/surface.h"
#include "objects/turtle.h"

namespace orv {
namespace {

TEST(DrawingSurface, WhatIsDrawnSurvivesResizingHidingAndIsPaintedUnderElements) {
  WindowHarness h;
  h.run("ボタン1を作る\nボタン1の位置は　0,0");
  const ObjectId window = h.layer->resolve(u"ウィンドウ0", true);
  Surface surface = SurfaceOf(*h.layer, window);
  ASSERT_TRUE(surface);
  QWidget* w = surface.widget;
  w->resize(300, 200);
  {
    QPainter painter(surface.image);
    painter.fillRect(QRect(250, 150, 20, 20), Qt::red);
    painter.fillRect(QRect(0, 0, 40, 10), Qt::blue);  // under the button
  }
  surface.changed();
  w->resize(100, 80);  // the red square is outside now
  w->hide();
  w->show();
  w->resize(300, 200);
  const QImage shot = h.layer->grab(window);
  EXPECT_EQ(shot.pixelColor(260, 160), QColor(Qt::red));
  EXPECT_EQ(shot.pixelColor(200, 100), QColor(Qt::white));
  EXPECT_NE(shot.pixelColor(20, 5), QColor(Qt::blue));  // the button covers it
}

TEST(DrawingSurface, PictureBoxesHaveOneOtherElementsNone) {
  WindowHarness h;
  h.run("ピクチャー1を作る\nボタン1を作る");
  Surface picture = SurfaceOf(*h.layer, h.layer->resolve(u"ピクチャー1", true));
  ASSERT_TRUE(picture);
  EXPECT_GE(picture.image->width(), 1);
  EXPECT_FALSE(SurfaceOf(*h.layer, h.layer->resolve(u"ボタン1", true)));
  EXPECT_FALSE(SurfaceOf(*h.layer, 987654));
}

// The pixels of the startup window's drawing that are not white.
std::vector<QPoint> inked(WindowHarness& h) {
  Surface s = SurfaceOf(*h.layer, h.layer->startupWindow());
  std::vector<QPoint> out;
  for (int y = 0; y < s.widget->height(); ++y)
    for (int x = 0; x < s.widget->width(); ++x)
      if (s.image->pixel(x, y) != qRgb(255, 255, 255)) out.push_back({x, y});
  return out;
}

// The pixels from `from` in steps of `step`, `count` of them.
std::vector<QPoint> run(QPoint from, QPoint step, int count) {
  std::vector<QPoint> out;
  for (int i = 0; i < count; ++i) out.push_back(from + i * step);
  std::sort(out.begin(), out.end(),
            [](QPoint a, QPoint b) { return std::pair(a.y(), a.x()) < std::pair(b.y(), b.x()); });
  return out;
}

QRect turtleRect(WindowHarness& h) {
  return h.widget("カメ0")->geometry();
}

TEST(Turtle, ForwardFromTheStartBlackensExactlyTheLineUpFromTheCentre) {
  WindowHarness h;
  h.run("前へ　100");
  EXPECT_TRUE(h.ui.errors.empty());
  // The startup window is 400 × 300: the turtle starts centred on (200, 150). The line
  // covers its start and stops before its end point (200, 50).
  EXPECT_EQ(inked(h), run({200, 51}, {0, 1}, 100));
  EXPECT_EQ(turtleRect(h), QRect(184, 34, 32, 32));
  EXPECT_TRUE(h.widget("カメ0")->isVisible());
  EXPECT_EQ(h.eval("カメの横"), u"200.0001");  // the language's 3.14159 is not quite π
  EXPECT_EQ(h.eval("カメの縦"), u"50");
}

TEST(Turtle, TurnsSetTheHeadingOfTheNextStepAndTheTurtlesPicture) {
  struct Case {
    const char* turns;
    std::vector<QPoint> line;  // what "前へ　20" then draws
    int bearing;               // the picture the turtle shows
  };
  const Case cases[] = {
      {"右へ　90", run({200, 150}, {1, 0}, 20), 90},
      {"左へ　90", run({181, 150}, {1, 0}, 20), 270},
      {"右へ　180", run({200, 150}, {0, 1}, 20), 180},
      {"左へ　400", {}, 330},  // heading 490: no wrap
      {"右へ　45\n右へ　45", run({200, 150}, {1, 0}, 20), 90},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.turns);
    WindowHarness h;
    h.run(std::string(c.turns) + "\n前へ　20");
    if (!c.line.empty()) {
      EXPECT_EQ(inked(h), c.line);
    }
    const auto* turtle = static_cast<const TurtleWidget*>(h.widget("カメ0"));
    EXPECT_EQ(turtle->picture(), StandardTurtlePicture(c.bearing));
  }
}

}  // namespace
}  // namespace orv
