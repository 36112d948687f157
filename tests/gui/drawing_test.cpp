// Drawing on windows and picture boxes, on Qt's offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "gui/window_harness.h"
#include "media/surface.h"
#include "objects/turtle.h"
#include "util/numbers.h"

namespace orv {
namespace {

// Paints straight into the surface image, then shrinks, hides, shows and grows the window. The red
// square drawn beyond the shrunken size must still be in the grab, so the image is not cut to the
// window.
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
  // Tells the surface its image was painted on directly, so the widget repaints from it.
  surface.changed();
  w->resize(100, 80);  // the red square is outside now
  w->hide();
  w->show();
  w->resize(300, 200);
  const QImage shot = h.layer->grab(window);
  EXPECT_EQ(shot.pixelColor(260, 160), QColor(Qt::red));
  EXPECT_EQ(shot.pixelColor(200, 100), QColor(Qt::white));
  // The blue strip lies under the button at 0,0, so the button, not the drawing, shows there.
  EXPECT_NE(shot.pixelColor(20, 5), QColor(Qt::blue));  // the button covers it
}

// A menu bar pushes the client area down by orvanta_client_top pixels, and the drawing's 0,0
// starts at that top. Red painted at 0,0 shows at top + 5 in the grab, and a mouse at widget y top
// + 7 reads as y 7.
TEST(DrawingSurface, UnderAMenuBarTheDrawingStartsBelowIt) {
  WindowHarness h;
  h.run("メニューファイルを作る\nサブメニュー開くを作る");
  const ObjectId window = h.layer->startupWindow();
  QWidget* w = h.layer->entry(window)->widget;
  const int top = w->property("orvanta_client_top").toInt();
  ASSERT_GT(top, 0);
  w->resize(200, 150);
  w->show();
  Surface surface = SurfaceOf(*h.layer, window);
  ASSERT_TRUE(surface);
  {
    QPainter painter(surface.image);
    painter.fillRect(QRect(0, 0, 20, 10), Qt::red);
  }
  surface.changed(QRect(0, 0, 20, 10));
  // Lets the queued repaint happen before the grab.
  QApplication::processEvents();
  const QImage shot = h.layer->grab(window);
  EXPECT_EQ(shot.pixelColor(10, top + 5), QColor(Qt::red));
  EXPECT_EQ(shot.pixelColor(10, top + 15), QColor(Qt::white));
  // The mouse in the client area reads as the drawing counts it.
  QMouseEvent move(QEvent::MouseMove, QPointF(30, top + 7), QPointF(30, top + 7), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &move);
  EXPECT_EQ(h.layer->lastMouse().x, 30);
  EXPECT_EQ(h.layer->lastMouse().y, 7);
}

// Only the picture box has a surface. A button and an unknown id give an empty Surface, which
// tests false.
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
  // The 32×32 turtle centred on (200,50) has its corner at 184,34.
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
  // 右へ 90 heads right, so 20 steps ink x 200 to 219; 左へ 90 inks 181 to 200. Two 45-degree turns
  // equal one of 90.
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
    // An empty expected line skips the drawing check, and only the turtle's picture is compared.
    if (!c.line.empty()) {
      EXPECT_EQ(inked(h), c.line);
    }
    const auto* turtle = static_cast<const TurtleWidget*>(h.widget("カメ0"));
    EXPECT_EQ(turtle->picture(), StandardTurtlePicture(c.bearing));
  }
}

// The smallest rectangle holding every inked pixel.
QRect inkedBounds(WindowHarness& h) {
  // Unions grow from an empty QRect, so a blank surface gives an empty rectangle.
  QRect r;
  for (QPoint p : inked(h)) r |= QRect(p, QSize(1, 1));
  return r;
}

TEST(Drawing, ShapesCoverTheirSizeFromTheDrawingPosition) {
  struct Case {
    const char* script;
    QRect bounds;          // what is inked
    const char* position;  // the drawing position afterwards
  };
  // A box from 10,10 of size 50,30 covers x 10 to 59 and y 10 to 39 and leaves the position at its
  // far corner, 60,40. With an explicit end 200,200 its size is 190,190. Circles leave the
  // position where it was, and a point of thickness 5 at 20,30 spans 18 to 22.
  const Case cases[] = {
      {"10,10から50,30で四角形", {10, 10, 50, 30}, "60,40"},
      {"10,10から50,30で200,200に四角形", {10, 10, 190, 190}, "200,200"},
      {"10,10から50,30で塗りつぶしして四角形", {10, 10, 50, 30}, "60,40"},
      {"位置は　20,20\n100,100で円", {20, 20, 100, 100}, "20,20"},
      {"位置は　20,20\n100,60で塗りつぶしして円", {20, 20, 100, 60}, "20,20"},
      {"5,6から30,7で線", {5, 6, 25, 2}, "30,7"},
      {"20,30で点", {20, 30, 1, 1}, "20,30"},
      {"太さは　5\n20,30で点", {18, 28, 5, 5}, "20,30"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    WindowHarness h;
    h.run(std::string("隠れる\n") + c.script);
    EXPECT_TRUE(h.ui.errors.empty());
    EXPECT_EQ(inkedBounds(h), c.bounds);
    EXPECT_EQ(h.eval("カメの横") + u"," + h.eval("カメの縦"), fromUtf8(c.position));
  }
}

// A 5×4 box at 10,10 inks only its border: columns 10 and 14 and rows 10 and 13.
TEST(Drawing, BoxOutlineIsOnePixelOnEachSide) {
  WindowHarness h;
  h.run("10,10から5,4で四角形");
  std::vector<QPoint> want;
  for (int y = 10; y < 14; ++y)
    for (int x = 10; x < 15; ++x)
      if (y == 10 || y == 13 || x == 10 || x == 14) want.push_back({x, y});
  EXPECT_EQ(inked(h), want);
}

TEST(Drawing, TextGoesOnAfterItselfAndALineBreakStartsTheNextLine) {
  WindowHarness h;
  h.run("位置は　30,40\n「あ」を書く");
  // The width of one 「あ」, taken from how far the position moved. The second write must move it
  // exactly as far again.
  const double width = ToNumber(h.eval("カメの横")) - 30;
  EXPECT_GT(width, 5);
  EXPECT_EQ(h.eval("カメの縦"), u"40");
  h.run("「あ」を書く");
  EXPECT_EQ(ToNumber(h.eval("カメの横")), 30 + 2 * width);
  h.run("「い」＆改行＆「う」を書く");
  const QFontMetrics metrics(h.widget("ウィンドウ0")->font());
  // After text with a line break, the test expects x back at 0 and y two line heights below 40.
  EXPECT_EQ(h.eval("カメの横"), u"0");
  EXPECT_EQ(ToNumber(h.eval("カメの縦")), 40 + 2 * metrics.height());
}

TEST(Drawing, FloodFillStopsAtOtherColours) {
  WindowHarness h;
  // The fill at 15,15 stops at the black outline of the first box, and the blue box is drawn over
  // the red afterwards.
  h.run("隠れる\n10,10から20,20で四角形\n15,15に赤で塗る\n色は　青\n12,12から5,5で四角形");
  EXPECT_EQ(h.eval("色（15,15）"), u"&hFF0000");  // inside the box
  EXPECT_EQ(h.eval("色（12,12）"), u"&h0000FF");
  EXPECT_EQ(h.eval("色（10,10）"), u"&h000000");  // the outline stays
  EXPECT_EQ(h.eval("色（5,5）"), u"&hFFFFFF");    // outside it
  EXPECT_EQ(h.eval("カメの色"), u"&h0000FF");
}

TEST(Drawing, TreeOfDepthZeroIsOneTrunkAndComesBack) {
  WindowHarness h;
  // Depth 0 inks a single trunk of 60 pixels straight up from the centre, y 91 to 150, and returns
  // the turtle to 200,150.
  h.run("90,0,30で枝");
  EXPECT_EQ(inked(h), run({200, 91}, {0, 1}, 60));
  EXPECT_EQ(h.eval("カメの横") + u"," + h.eval("カメの縦"), u"200,150");
  // A negative or fractional depth ends as well.
  h.run("90,-1,30で枝\n27,2.5,30で枝");
  EXPECT_TRUE(h.ui.errors.empty());
}

TEST(Drawing, PenUpMovesWithoutDrawing) {
  WindowHarness h;
  // Pen up, the turtle moves to 200,100 without ink. After the right turn, 10 steps ink x 200 to
  // 209 on row 100.
  h.run("上げる\n前へ　50\n下げる\n右へ　90\n前へ　10");
  EXPECT_EQ(inked(h), run({200, 100}, {1, 0}, 10));
}

TEST(Drawing, XorModeTwiceGivesTheDrawingBack) {
  WindowHarness h;
  // In mode 7 red over white reads &h00FFFF, and the same box drawn again brings back white, so
  // nothing is left inked.
  h.run("ウィンドウ0の描画モードは　7\n色は　赤\n10,10から30,30で塗りつぶしして四角形");
  EXPECT_EQ(h.eval("色（15,15）"), u"&h00FFFF");  // white with red taken out
  h.run("10,10から30,30で塗りつぶしして四角形");
  EXPECT_TRUE(inked(h).empty());
  EXPECT_EQ(h.eval("ウィンドウ0の描画モード"), u"1");
}

TEST(Drawing, ShapesStampsAndTextAsCheckedByEye) {
  WindowHarness h;
  h.run(
      "ウィンドウ0の中の大きさは　240,160\n隠れる\n"
      "色は　赤\n10,10から40,30で四角形\n60,10から40,30で塗りつぶしして四角形\n"
      "色は　青\n110,10から50,30で円\n170,10から50,30で塗りつぶしして円\n"
      "色は　緑\n太さは　3\n10,60から70,90で線\n太さは　1\n"
      "ウィンドウ0の描画スタイルは　2\n80,60から140,90で線\nウィンドウ0の描画スタイルは　0\n"
      "色は　黒\n150,50から40,40で四角形\n170,70に黄で塗る\n"
      "スタンプ\n200,40にスタンプ\n0.5,1.5で10,100に大きくスタンプ\n"
      "位置は　60,120\n色は　紫\n「絵とカメ」を書く\n");
  EXPECT_TRUE(h.ui.errors.empty());
  QApplication::processEvents();
  Surface s = SurfaceOf(*h.layer, h.layer->startupWindow());
  // Copying the widget's rect leaves out any part of the image beyond the window before comparing
  // with the stored picture.
  EXPECT_TRUE(samePicture(s.image->copy(s.widget->rect()), "drawing_shapes.png"));
}

TEST(Drawing, PictureBoxIsASurfaceAndTheTurtleMovesIntoIt) {
  WindowHarness h;
  // With 場所 set to the box, drawing goes into its image and the turtle becomes its child. The line
  // from 10,10 to 30,10 inks x 10 to 29 there and nothing on the window.
  h.run(
      "ピクチャー1を作る\nピクチャー1の大きさは　50,50\n場所は　ピクチャー1\n位置は　10,10\n30,"
      "10で線");
  EXPECT_TRUE(h.ui.errors.empty());
  // 場所 reads back with a full-width digit.
  EXPECT_EQ(h.eval("場所"), u"ピクチャー１");
  Surface box = SurfaceOf(*h.layer, h.layer->resolve(u"ピクチャー1", true));
  EXPECT_EQ(box.image->pixel(10, 10), qRgb(0, 0, 0));
  EXPECT_EQ(box.image->pixel(29, 10), qRgb(0, 0, 0));
  EXPECT_EQ(box.image->pixel(30, 10), qRgb(255, 255, 255));
  EXPECT_EQ(h.widget("カメ0")->parentWidget(), box.widget);
  EXPECT_TRUE(inked(h).empty());  // nothing on the window
  h.run("場所は　ウィンドウ0\nピクチャー1をクリア");
  EXPECT_EQ(SurfaceOf(*h.layer, h.layer->resolve(u"ピクチャー1", true)).image->pixel(10, 10),
            qRgb(255, 255, 255));
  // An element that is not drawn on takes no drawing.
  h.run("ボタン1を作る\n場所は　ボタン1\n0,0から50,50で塗りつぶしして四角形");
  EXPECT_TRUE(inked(h).empty());
  EXPECT_TRUE(h.ui.errors.empty());
}

TEST(Drawing, AdvanceMovesAnElementAndTurnsTheTurtleFirst) {
  WindowHarness h;
  // Heading 0 points right, so 右に30 moves x from 100 to 130.
  h.run("ボタン1を作る\nボタン1の位置は　100,100\nボタン1を右に30だけ進む");
  EXPECT_EQ(h.widget("ボタン1")->pos(), QPoint(130, 100));  // heading 0: right
  h.run("ボタン1を前に20だけ進む\nボタン1を後ろに10だけ進む\nボタン1を斜めに10だけ進む");
  EXPECT_EQ(h.widget("ボタン1")->pos(), QPoint(140, 100));
  EXPECT_TRUE(inked(h).empty());
}

TEST(Drawing, ShapeFromAFileAndBackToTheTurtle) {
  WindowHarness h;
  const QString file = QDir::temp().filePath(QStringLiteral("orvanta_turtle_shape.png"));
  QImage star(12, 10, QImage::Format_ARGB32);
  star.fill(Qt::red);
  ASSERT_TRUE(star.save(file));
  h.run("形は　「" + file.toStdString() + "」\n右へ　90");
  auto* turtle = static_cast<TurtleWidget*>(h.widget("カメ0"));
  // Unlike the standard pictures, a file's picture keeps its size through a turn, and it stays
  // centred where the 32×32 turtle was.
  EXPECT_EQ(turtle->picture().size(), QSize(12, 10));  // turning keeps a picture from a file
  EXPECT_EQ(turtle->geometry().center(), QRect(184, 134, 32, 32).center());
  h.run("形は　カメ");
  EXPECT_EQ(turtle->picture(), StandardTurtlePicture(90));
  // A missing picture file gives error 201.
  h.run("形は　「/no/such/picture.png」");
  EXPECT_EQ(h.errorNumbers(), std::vector<int>{201});
  QFile::remove(file);
}

TEST(Drawing, ClearEmptiesTheSurfaceAndCentresTheTurtle) {
  WindowHarness h;
  // クリア empties the image, brings the turtle back to 200,150 and resets the pen width.
  h.run("太さは　3\n10,10から50,50で四角形\n位置は　30,30\nクリア");
  EXPECT_TRUE(inked(h).empty());
  EXPECT_EQ(h.eval("カメの横") + u"," + h.eval("カメの縦"), u"200,150");
  EXPECT_EQ(turtleRect(h), QRect(184, 134, 32, 32));
  h.run("0,0から30,0で線");
  EXPECT_EQ(inked(h).size(), 30u);  // the pen is 1 wide again
}

TEST(Drawing, WindowDrawingPropertiesReadBack) {
  WindowHarness h;
  h.run(
      "ウィンドウ0の描画スタイルは　3\nウィンドウ0の座標は　ミリメートル\n"
      "ウィンドウ0の描画ロックは　1\nウィンドウ0の再描画は　0");
  EXPECT_EQ(h.eval("ウィンドウ0の描画スタイル"), u"3");
  EXPECT_EQ(h.eval("ウィンドウ0の座標"), u"ミリメートル");
  EXPECT_EQ(h.eval("ウィンドウ0の描画ロック"), u"1");
  EXPECT_EQ(h.eval("ウィンドウ0の再描画"), u"0");
  EXPECT_TRUE(h.ui.errors.empty());
}

TEST(Drawing, MillimetresScaleTheCoordinates) {
  WindowHarness h;
  h.run("隠れる\nウィンドウ0の座標は　ミリメートル\n10,10から10,10で塗りつぶしして四角形");
  // Millimetres follow the window's logical DPI. At 96 DPI, 10 mm rounds to 38 pixels and 20 mm to
  // 76, so the box covers 38 to 75.
  const double perMm = h.widget("ウィンドウ0")->logicalDpiX() / 25.4;
  const int from = static_cast<int>(std::nearbyint(10 * perMm));
  const int to = static_cast<int>(std::nearbyint(20 * perMm));
  EXPECT_EQ(inkedBounds(h), QRect(QPoint(from, from), QPoint(to - 1, to - 1)));
}

TEST(Drawing, WithoutPersistenceADrawingGoesWhenTheWindowIsResized) {
  WindowHarness h;
  // 再描画 0 stops keeping later drawing across repaints. The second box shows until a resize, and
  // then only the first remains.
  h.run(
      "10,10から20,20で塗りつぶしして四角形\nウィンドウ0の再描画は　0\n50,10から20,"
      "20で塗りつぶしして四角形");
  QWidget* w = h.widget("ウィンドウ0");
  EXPECT_EQ(h.layer->grab(h.layer->startupWindow()).pixel(55, 15), qRgb(0, 0, 0));
  w->resize(w->width() + 10, w->height());
  QApplication::processEvents();
  const QImage shot = h.layer->grab(h.layer->startupWindow());
  EXPECT_EQ(shot.pixel(15, 15), qRgb(0, 0, 0));        // drawn while persistent
  EXPECT_EQ(shot.pixel(55, 15), qRgb(255, 255, 255));  // drawn without
}

TEST(Turtle, AClickOnTheTurtleRunsTheProcedureClick) {
  WindowHarness h;
  h.run("手順は　クリック\n　「カメ」を表示\n終わり\n前へ　10");
  QWidget* turtle = h.widget("カメ0");
  // A press and release at the turtle's centre run the procedure クリック, which prints カメ.
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    QMouseEvent click(type, QPointF(16, 16), turtle->mapToGlobal(QPointF(16, 16)), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, {});
    QApplication::sendEvent(turtle, &click);
  }
  EXPECT_EQ(h.ui.output(), u"カメ\n");
}

TEST(Drawing, OnThePrinterAPageInPoints) {
  OwnDocuments documents;
  {
    WindowHarness h;
    // On the printer the units are points.
    h.run("場所は　プリンタ\n10,10から100,50で四角形\n位置は　10,80\n「印刷」を書く");
    EXPECT_TRUE(h.ui.errors.empty());
    EXPECT_EQ(h.eval("場所"), u"プリンタ");
    // Two characters of the 9-point font, in points.
    EXPECT_NEAR(ToNumber(h.eval("カメの横")), 10 + 2 * 9, 2);
    EXPECT_EQ(h.eval("カメの縦"), u"80");
  }  // the document ends with the program
  // A single page was written to the first PDF.
  EXPECT_EQ(pdfPages(documents.pdf(1)), 1);
}

}  // namespace
}  // namespace orv
