// Picture operations on Qt's offscreen platform: effects that undo themselves, transitions
// that end on the new picture, raster operations, colour keys and shapes; picture files
// written and read back in every format, damaged files refused; and the commands as
// scripts use them on picture boxes.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "core/object_access.h"
#include "gui/window_harness.h"
#include "media/effects.h"
#include "media/picture_files.h"
#include "media/qt_pictures.h"
#include "objects/turtle.h"

namespace orv {
namespace {

// A small picture whose every pixel differs, so mirrors and turns show.
QImage fixture(int w = 5, int h = 3) {
  // Red rises by 40 per column and green by 70 per row, and blue mixes both, so pixel (4,1) is
  // qRgb(170, 75, 41) because 4*7+13 is 41. qRgb keeps only the low byte of each channel, so in
  // wider fixtures red repeats after column 6.
  QImage image(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.setPixel(x, y, qRgb(40 * x + 10, 70 * y + 5, (x * 7 + y * 13) % 256));
  return image;
}

// A uniform RGB32 picture. The tests use it as a background or destination whose every pixel is
// known beforehand.
QImage solid(int w, int h, QRgb colour) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(colour);
  return image;
}

// Each effect is applied twice to the same copy. The first check proves that the effect changes
// the fixture at all, so a no-op cannot pass. The second check proves that the effect is its own
// inverse.
TEST(PictureEffects, ThoseThatUndoThemselvesGiveBackTheOriginal) {
  struct Case {
    StillEffect effect;
    double amount;
  };
  // Only Rotate reads the amount here: 180 degrees, which like HalfTurn should come back to the
  // start after two steps.
  const Case cases[] = {{StillEffect::Negative, 0},        {StillEffect::HalfTurn, 0},
                        {StillEffect::MirrorLeftRight, 0}, {StillEffect::MirrorTopBottom, 0},
                        {StillEffect::Rotate, 180}};
  for (const Case& c : cases) {
    const QImage original = fixture();
    QImage image = original;
    EffectRequest request;
    request.effect = c.effect;
    request.amount = c.amount;
    ApplyStillEffect(image, request);
    // Streaming the effect's number onto the expectation names the failing case in the test
    // output.
    EXPECT_NE(image, original) << int(c.effect);
    ApplyStillEffect(image, request);
    EXPECT_EQ(image, original) << int(c.effect);
  }
}

// In the 5 × 3 fixture a left-right mirror sends column x to column 4 - x, so column 0 takes
// column 4. A top-bottom mirror sends row y to row 2 - y.
TEST(PictureEffects, MirrorsMoveThePixelsTheyName) {
  const QImage original = fixture();
  QImage image = original;
  EffectRequest request;
  request.effect = StillEffect::MirrorLeftRight;
  ApplyStillEffect(image, request);
  EXPECT_EQ(image.pixel(0, 1), original.pixel(4, 1));
  request.effect = StillEffect::MirrorTopBottom;
  image = original;
  ApplyStillEffect(image, request);
  EXPECT_EQ(image.pixel(1, 0), original.pixel(1, 2));
  request.effect = StillEffect::Rotate;
  request.amount = 90;  // counterclockwise: the right edge comes to the top
  image = solid(3, 3, qRgb(0, 0, 0));
  // A single red pixel in the middle of the right edge of a black 3 × 3 picture. After a quarter
  // turn counterclockwise it must sit in the middle of the top row.
  image.setPixel(2, 1, qRgb(255, 0, 0));
  ApplyStillEffect(image, request);
  EXPECT_EQ(image.pixel(1, 0), qRgb(255, 0, 0));
}

// The area is read as left 1, top 1, width 2, height 1. Only pixels (1,1) and (2,1) may turn grey,
// and every other pixel must keep its original value.
TEST(PictureEffects, AnAreaLimitsTheChange) {
  const QImage original = fixture();
  QImage image = original;
  EffectRequest request;
  request.effect = StillEffect::Grey;
  request.area = PixelRect{1, 1, 2, 1};
  ApplyStillEffect(image, request);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y);
      if (y == 1 && (x == 1 || x == 2)) {
        // A grey pixel has equal red, green and blue. The exact shade is left to the effect.
        EXPECT_TRUE(qRed(p) == qGreen(p) && qGreen(p) == qBlue(p)) << x;
      } else {
        EXPECT_EQ(p, original.pixel(x, y)) << x << "," << y;
      }
    }
}

// Each effect runs on a uniform 3 × 3 picture, and only the centre pixel is checked. Its
// neighbours therefore have the same colour, so filters that read neighbours give a predictable
// result. For example, Negative gives 255 - 10 = 245. Solarise turns 200 into 55 and 128 into 127
// but leaves 50 alone. Contrast -100 flattens everything to 128. Emboss of a flat area is mid
// grey.
TEST(PictureEffects, ColoursOfTheStillEffects) {
  struct Case {
    StillEffect effect;
    double amount;
    QRgb in, out;
  };
  const Case cases[] = {
      {StillEffect::Grey, 0, qRgb(100, 100, 100), qRgb(100, 100, 100)},
      {StillEffect::Negative, 0, qRgb(10, 20, 30), qRgb(245, 235, 225)},
      {StillEffect::Solarise, 0, qRgb(200, 50, 128), qRgb(55, 50, 127)},
      {StillEffect::Contrast, -100, qRgb(10, 200, 90), qRgb(128, 128, 128)},
      {StillEffect::Blur, 0, qRgb(60, 60, 60), qRgb(60, 60, 60)},
      {StillEffect::Sharpen, 0, qRgb(60, 60, 60), qRgb(60, 60, 60)},
      {StillEffect::Emboss, 0, qRgb(60, 60, 60), qRgb(128, 128, 128)},
      {StillEffect::Sepia, 0, qRgb(0, 0, 0), qRgb(0, 0, 0)},
  };
  for (const Case& c : cases) {
    QImage image = solid(3, 3, c.in);
    EffectRequest request;
    request.effect = c.effect;
    request.amount = c.amount;
    ApplyStillEffect(image, request);
    EXPECT_EQ(image.pixel(1, 1), c.out) << int(c.effect);
  }
}

// The picture is 4 × 2 and black, with one red pixel of 200 at (0,0).
TEST(PictureEffects, MosaicBlendAndGradient) {
  QImage image(4, 2, QImage::Format_RGB32);
  image.fill(qRgb(0, 0, 0));
  image.setPixel(0, 0, qRgb(200, 0, 0));
  EffectRequest mosaic;
  mosaic.effect = StillEffect::Mosaic;
  // Blocks of 2 × 2: the left block averages one red 200 with three blacks, so 200 / 4 = 50. The
  // right block stays black.
  mosaic.amount = 2;
  ApplyStillEffect(image, mosaic);
  EXPECT_EQ(image.pixel(1, 1), qRgb(50, 0, 0));
  EXPECT_EQ(image.pixel(2, 0), qRgb(0, 0, 0));

  EffectRequest blend;
  blend.effect = StillEffect::Blend;
  blend.amount = 25;
  // The two extra pictures are blended at 25 out of 100, so (200,100,40) contributes a quarter
  // over black: (50,25,10). The mosaic result in the picture plays no part in that value.
  ApplyStillEffect(image, blend, solid(4, 2, qRgb(0, 0, 0)), solid(4, 2, qRgb(200, 100, 40)));
  EXPECT_EQ(image.pixel(3, 1), qRgb(50, 25, 10));

  EffectRequest gradient;
  gradient.effect = StillEffect::Gradient;
  gradient.colour1 = 0;          // black
  gradient.colour2 = 0xff0000;   // blue (red in the low byte)
  gradient.direction = 1;        // left to right
  // With left to right, the leftmost column takes colour1 and the rightmost column, x = 3, takes
  // colour2.
  ApplyStillEffect(image, gradient);
  EXPECT_EQ(image.pixel(0, 0), qRgb(0, 0, 0));
  EXPECT_EQ(image.pixel(3, 1), qRgb(0, 0, 255));
}

// Each kind runs with a few values of first and second, white to a 13 × 9 fixture. PlanTransition
// must report a positive result and at least one frame, and the last frame must equal the new
// picture exactly.
TEST(PictureTransitions, EveryTransitionEndsOnTheNewPicture) {
  struct Case {
    TransitionKind kind;
    int first, second;
  };
  const Case cases[] = {
      {TransitionKind::FadeIn, 10, 0},     {TransitionKind::FadeOut, 30, 0},
      {TransitionKind::SlideIn, 0, 0},     {TransitionKind::SlideIn, 3, 2},
      {TransitionKind::SlideOut, 1, 0},    {TransitionKind::SlideOut, 2, 1},
      {TransitionKind::RandomLines, 0, 0}, {TransitionKind::RandomLines, 1, 3},
      {TransitionKind::RandomDots, 0, 0},  {TransitionKind::RandomDots, 3, 2},
      {TransitionKind::StripeIn, 0, 0},    {TransitionKind::StripeIn, 1, 2},
      {TransitionKind::StripeOut, 0, 3},   {TransitionKind::StripeOut, 1, 0},
  };
  for (const Case& c : cases) {
    TransitionFrames frames;
    frames.kind = c.kind;
    frames.from = solid(13, 9, qRgb(255, 255, 255));
    frames.to = fixture(13, 9);
    frames.first = c.first;
    frames.second = c.second;
    EXPECT_GT(PlanTransition(frames), 0);
    // ASSERT returns from the whole test, so a kind that plans no frames also skips the cases
    // after it.
    ASSERT_GE(frames.count, 1) << int(c.kind);
    // On the way the picture is neither the old one nor the new one.
    if (frames.count > 2) {
      // With more than two frames, the middle one must differ from both ends. A transition that
      // jumps straight to the end therefore fails.
      const QImage middle = TransitionFrame(frames, frames.count / 2);
      EXPECT_NE(middle, frames.to) << int(c.kind);
      EXPECT_NE(middle, frames.from) << int(c.kind);
    }
    // Frames are numbered so that frame count is the last one, not count - 1.
    EXPECT_EQ(TransitionFrame(frames, frames.count), frames.to) << int(c.kind) << "," << c.first;
  }
}

// The band height is 4, so row 1 lies in the first band (rows 0 to 3) and row 5 in the second
// (rows 4 to 7). Frame 2 of 5 is 0.4 of the way, and 0.4 × 40 gives the 16 columns of movement.
TEST(PictureTransitions, StripesMoveTheirBandsFromOppositeSides) {
  // Bands 4 pixels high across a 40 × 8 picture, at 0.4 of the way.
  TransitionFrames frames;
  frames.from = solid(40, 8, qRgb(255, 255, 255));
  frames.to = fixture(40, 8);
  frames.second = 4;
  for (TransitionKind kind : {TransitionKind::StripeIn, TransitionKind::StripeOut}) {
    frames.kind = kind;
    PlanTransition(frames);
    // The expectations below hold only if the plan has exactly 5 frames, because the moved
    // distance is fixed at 16.
    ASSERT_EQ(frames.count, 5);
    const QImage frame = TransitionFrame(frames, 2);
    const int moved = 16;
    for (int x = 0; x < 40; ++x) {
      // Stripe in, first band: the new picture slides in from the left with its right part
      // leading, so column 0 shows new column 24. Second band: the new picture enters from the
      // right, so column 24 shows new column 0.
      if (kind == TransitionKind::StripeIn) {
        // The first band comes in from the left, the second from the right.
        EXPECT_EQ(frame.pixel(x, 1),
                  x < moved ? frames.to.pixel(x + 40 - moved, 1) : frames.from.pixel(x, 1))
            << x;
        EXPECT_EQ(frame.pixel(x, 5),
                  x >= 40 - moved ? frames.to.pixel(x - 40 + moved, 5) : frames.from.pixel(x, 5))
            << x;
      } else {
        // The old bands leave to the right and to the left, showing the new picture.
        EXPECT_EQ(frame.pixel(x, 1),
                  x < moved ? frames.to.pixel(x, 1) : frames.from.pixel(x - moved, 1))
            << x;
        EXPECT_EQ(frame.pixel(x, 5),
                  x >= 40 - moved ? frames.to.pixel(x, 5) : frames.from.pixel(x + moved, 5))
            << x;
      }
    }
  }
}

TEST(PictureCopies, RasterOperations) {
  // The source and destination differ in every channel, so each operation in the table gives a
  // different colour.
  const QRgb s = qRgb(0x12, 0x34, 0xf0), d = qRgb(0x0f, 0xff, 0x55);
  struct Case {
    uint32_t operation;
    QRgb expected;
  };
  // Combining two opaque pixels bit by bit also combines their alpha bytes; xor, for example,
  // makes alpha 0. ORing in 0xff000000 gives the opaque value the destination is expected to hold.
  const Case cases[] = {
      {0xCC0020, s},                                   // source copy
      {0x660046, (s ^ d) | 0xff000000u},               // source xor destination
      {0x8800C6, (s & d) | 0xff000000u},               // source and destination
      {0xEE0086, (s | d) | 0xff000000u},               // source or destination
      {0x330008, (~s & 0xffffff) | 0xff000000u},       // inverted source
      {0x550009, (~d & 0xffffff) | 0xff000000u},       // inverted destination
      {0x000042, qRgb(0, 0, 0)},                       // black
      {0xFF0062, qRgb(255, 255, 255)},                 // white
      {0xF00021, qRgb(255, 255, 255)},                 // the pattern: the white brush
      {0, qRgb(0, 0, 0)},                              // a code that is no number
  };
  for (const Case& c : cases) {
    QImage destination = solid(2, 2, d);
    // Both regions cover the whole 2 × 2 picture. Only pixel (1,1) is checked, which is enough on
    // uniform inputs.
    RasterCopy(destination, QRect(0, 0, 2, 2), solid(2, 2, s), QRect(0, 0, 2, 2), c.operation);
    EXPECT_EQ(destination.pixel(1, 1), c.expected) << std::hex << c.operation;
  }
}

TEST(PictureCopies, EqualAndStretchedRegions) {
  const QImage source = fixture(4, 4);
  QImage destination = solid(6, 6, qRgb(1, 2, 3));
  // Equal 2 × 2 regions: source (1,1) lands on destination (3,2) and source (2,2) on (4,3). Pixels
  // just left of and just past the region keep the fill colour.
  RasterCopy(destination, QRect(3, 2, 2, 2), source, QRect(1, 1, 2, 2), kSourceCopy);
  EXPECT_EQ(destination.pixel(3, 2), source.pixel(1, 1));
  EXPECT_EQ(destination.pixel(4, 3), source.pixel(2, 2));
  EXPECT_EQ(destination.pixel(2, 2), qRgb(1, 2, 3));
  EXPECT_EQ(destination.pixel(5, 4), qRgb(1, 2, 3));

  destination = solid(6, 6, qRgb(1, 2, 3));
  // A 2 × 2 source stretched to 4 × 4 doubles every pixel, so destination (x,y) takes source (x/2,
  // y/2); for example, (3,1) takes (1,0).
  RasterCopy(destination, QRect(0, 0, 4, 4), source, QRect(0, 0, 2, 2), kSourceCopy);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(destination.pixel(x, y), source.pixel(x / 2, y / 2));
  // Partly outside the destination: only what fits is changed.
  destination = solid(3, 3, qRgb(1, 2, 3));
  // Only the single pixel (2,2) of the 3 × 3 destination lies inside the 4 × 4 target rectangle.
  RasterCopy(destination, QRect(2, 2, 4, 4), source, QRect(0, 0, 4, 4), kSourceCopy);
  EXPECT_EQ(destination.pixel(2, 2), source.pixel(0, 0));
}

TEST(PictureCopies, ColourKeyLeavesThoseOfItsColourOut) {
  QImage layer = solid(3, 3, qRgb(0, 255, 0));
  layer.setPixel(1, 1, qRgb(9, 9, 9));
  QImage target = fixture();
  const QImage before = target;
  // The key is the layer's green corner, so only the dark centre is copied. With the layer placed
  // at (2,0), the centre lands on (3,1), and all the green pixels leave the target as it was.
  KeyedCopy(target, layer, QPoint(2, 0), layer.pixel(0, 0));
  for (int y = 0; y < target.height(); ++y)
    for (int x = 0; x < target.width(); ++x)
      EXPECT_EQ(target.pixel(x, y), x == 3 && y == 1 ? qRgb(9, 9, 9) : before.pixel(x, y));
}

// A red block covers x 2 to 4, y 1 to 2, and one black pixel sits at (0,3), on white.
TEST(PictureShapes, RegionOfAShapeOnAUniformBackground) {
  QImage image = solid(6, 4, qRgb(255, 255, 255));
  for (int y = 1; y < 3; ++y)
    for (int x = 2; x < 5; ++x) image.setPixel(x, y, qRgb(200, 0, 0));
  image.setPixel(0, 3, qRgb(0, 0, 0));
  // With 4, all four rows count, so the region is the block plus the black dot. With 2, only rows
  // 0 and 1 are looked at, which leaves the block's top row. A picture of a single colour has
  // nothing but background, so its region is empty.
  const QRegion region = ShapeRegion(image, 4);
  EXPECT_EQ(region, QRegion(2, 1, 3, 2) + QRegion(0, 3, 1, 1));
  EXPECT_EQ(ShapeRegion(image, 2), QRegion(2, 1, 3, 1));
  EXPECT_TRUE(ShapeRegion(solid(5, 5, qRgb(3, 3, 3)), 5).isEmpty());
}

// ---- files ----

QByteArray encoded(const QImage& image, const char* format) {
  // The image is encoded into memory in the named format with Qt's own writer. The tests below use
  // this to build files and then damage them.
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  QImageWriter(&buffer, format).write(image);
  return buffer.data();
}

// Each test gets a fresh temporary folder, which QTemporaryDir removes when the fixture is
// destroyed. The ASSERT in write returns only from write, not from the test that calls it.
struct Files : testing::Test {
  QTemporaryDir folder;
  std::string path(const char* name) { return folder.filePath(name).toStdString(); }
  void write(const char* name, const QByteArray& bytes) {
    QFile file(folder.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }
};

// The picture is 32 × 32 light grey with a red 16 × 16 block at the top left.
TEST_F(Files, SavesAndLoadsRoundTripInEveryFormat) {
  // Blocks of a few colours, so that even JPEG comes back close.
  QImage image = solid(32, 32, qRgb(250, 250, 250));
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) image.setPixel(x, y, qRgb(200, 30, 30));
  struct Case {
    const char* name;
    const char* extension;
    int tolerance;
  };
  // Tolerance is the allowed sum of the red, green and blue differences. It is zero for the
  // lossless formats. The JPEG cases are the only ones passing true to WritePictureFile.
  const Case cases[] = {{"a.png", "png", 0}, {"a.bmp", "bmp", 0},  {"a.gif", "gif", 0},
                        {"a.ico", "ico", 0}, {"a.jpg", "jpg", 40}, {"a.jpeg", "jpeg", 40},
                        {"a.dat", "dat", 0}};
  for (const Case& c : cases) {
    QString why;
    // The quality argument is 90 here. An unknown extension such as dat must still be written
    // without error.
    ASSERT_TRUE(WritePictureFile(image, path(c.name), c.extension, 90, c.tolerance > 0, why)) << c.name;
    const PictureRead read = ReadPictureFile(path(c.name), c.extension, 0, IconSize::Whole);
    ASSERT_EQ(read.failure, PictureFailure::None) << c.name << " " << read.reason.toStdString();
    const QImage back = read.image.convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(back.size(), image.size()) << c.name;
    // Two points lie inside the red block and two inside the grey. All are at least 2 pixels from
    // the block's edge at 16, where JPEG smears colours.
    for (QPoint p : {QPoint(2, 2), QPoint(13, 13), QPoint(18, 18), QPoint(29, 29)}) {
      const QRgb a = image.pixel(p), b = back.pixel(p);
      EXPECT_LE(std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)),
                c.tolerance)
          << c.name << " at " << p.x() << "," << p.y();
    }
  }
  // Any other extension is written as a bitmap.
  QFile other(folder.filePath("a.dat"));
  ASSERT_TRUE(other.open(QIODevice::ReadOnly));
  // "BM" is the signature that opens a BMP file, so the dat file was written as a bitmap.
  EXPECT_EQ(other.read(2), "BM");
}

// A GIF palette holds at most 256 colours, so this round trip can be exact only for pictures
// within that limit.
TEST_F(Files, GifOfManyColoursAndLongRuns) {
  // Enough pixels for the code table to fill and start again; at most 256 colours come
  // back exactly.
  QImage image(300, 200, QImage::Format_RGB32);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 300; ++x) image.setPixel(x, y, qRgb((x * 31 + y * 17) % 200, 10, 0));
  QBuffer buffer;
  // EncodeGif's bytes are decoded by Qt's reader, not by this program's own code.
  buffer.setData(EncodeGif(image));
  QImage back = QImageReader(&buffer, "gif").read().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(back, image);
  // More colours than a palette holds: reduced, but the picture keeps its size and shape.
  QImage many(64, 64, QImage::Format_RGB32);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) many.setPixel(x, y, qRgb(x * 4, y * 4, 128));
  // QBuffer ignores setData while it is open, and the reader above left it open.
  buffer.close();
  buffer.setData(EncodeGif(many));
  back = QImageReader(&buffer, "gif").read();
  ASSERT_EQ(back.size(), many.size());
  // Pixel (63,0) started with red 63 × 4 = 252. After reduction it must stay within 30 of that.
  EXPECT_LE(std::abs(qRed(back.pixel(63, 0)) - 252), 30);
}

TEST_F(Files, DamagedAndLyingPngFilesAreRefused) {
  // The bytes are a valid 40 × 30 PNG, which the cases below cut short or alter.
  const QByteArray png = encoded(fixture(40, 30), "png");
  // A PNG whose header claims a picture far too large, with a correct header checksum.
  auto claiming = [&](uint32_t w, uint32_t h) {
    QByteArray bytes = png;
    for (int i = 0; i < 4; ++i) {
      // PNG stores the header's width and height big-endian at bytes 16 and 20, after the 8-byte
      // signature and the chunk's length and type. Shifting 24 first writes the most significant
      // byte first.
      bytes[16 + i] = char(w >> (24 - 8 * i));
      bytes[20 + i] = char(h >> (24 - 8 * i));
    }
    return bytes;
  };
  struct Case {
    const char* name;
    QByteArray bytes;
    PictureFailure failure;
  };
  // 16000 × 16000 is within what a PNG header allows but is 256 million pixels; it must be refused
  // as too large. A zero width is refused as unreadable. The wmf file is refused for its extension
  // alone, whatever it holds.
  const Case cases[] = {
      {"short.png", png.left(png.size() / 2), PictureFailure::Unreadable},
      {"header-only.png", png.left(20), PictureFailure::Unreadable},
      {"huge.png", claiming(100000, 100000), PictureFailure::TooLarge},
      {"many-pixels.png", claiming(16000, 16000), PictureFailure::TooLarge},
      {"zero.png", claiming(0, 5), PictureFailure::Unreadable},
      {"text.png", QByteArray("not a picture at all"), PictureFailure::NotPng},
      {"short.bmp", encoded(fixture(), "bmp").left(30), PictureFailure::Unreadable},
      {"a.wmf", QByteArray("x"), PictureFailure::Metafile},
  };
  for (const Case& c : cases) {
    write(c.name, c.bytes);
    // The extension is the text after the last dot, as a caller passing a file name would give it.
    const QString extension = QString(c.name).section('.', -1);
    const PictureRead read = ReadPictureFile(path(c.name), extension, 0, IconSize::Whole);
    EXPECT_EQ(read.failure, c.failure) << c.name;
    // Every failure also leaves the image null, so a caller cannot use a partly decoded picture.
    EXPECT_TRUE(read.image.isNull()) << c.name;
  }
  EXPECT_EQ(ReadPictureFile(path("missing.png"), "png", 0, IconSize::Whole).failure,
            PictureFailure::NotFound);
}

// A program image with one icon group holding a 16 × 16 and a 32 × 32 icon.
QByteArray programWithIcons(const QImage& small, const QImage& large) {
  // An ICO file starts with a 6-byte header and then 16-byte entries. The first entry's 12 leading
  // bytes describe the icon, bytes 14 to 17 give its data size and bytes 18 onward its offset.
  // Only three size bytes and two offset bytes are read, which is enough for these small icons.
  auto iconData = [](const QImage& image) {
    const QByteArray ico = encoded(image, "ico");
    const uint32_t size = uint8_t(ico[14]) | uint8_t(ico[15]) << 8 | uint8_t(ico[16]) << 16;
    const uint32_t offset = uint8_t(ico[18]) | uint8_t(ico[19]) << 8;
    return std::pair(ico.mid(6, 12), ico.mid(offset, size));
  };
  const auto [smallEntry, smallData] = iconData(small);
  const auto [largeEntry, largeData] = iconData(large);
  // The headers fill the first 512 bytes, and the resource section is appended after them. Offsets
  // below are into that 512-byte block.
  QByteArray file(512, '\0');
  // put writes v little-endian and grows the array when the field would end past its size, so
  // fields can be set in any order.
  auto put = [](QByteArray& b, int at, uint32_t v, int bytes) {
    if (b.size() < at + bytes) b.resize(at + bytes, '\0');
    for (int i = 0; i < bytes; ++i) b[at + i] = char(v >> (8 * i));
  };
  file[0] = 'M', file[1] = 'Z';
  // Offset 0x3c holds 64, which is where the "PE" signature is then written.
  put(file, 0x3c, 64, 4);
  file.replace(64, 4, QByteArray("PE\0\0", 4));
  put(file, 64 + 6, 1, 2);     // one section
  put(file, 64 + 20, 224, 2);  // optional header size
  // The optional header starts at 88, which is 64 plus the 4-byte signature plus the 20-byte
  // header that holds the section count and optional header size.
  const int optional = 88;
  put(file, optional, 0x10b, 2);
  put(file, optional + 92, 16, 4);
  const uint32_t rva = 0x1000;
  // The resource section: directories, data entries, then the data.
  QByteArray r;
  // A directory is 16 bytes, with its count of id entries at offset 14, followed by 8-byte
  // entries: an id, then an offset. The high bit, sub, marks an offset that leads to another
  // directory rather than to a data entry.
  auto directory = [&](int at, std::vector<std::pair<uint32_t, uint32_t>> entries) {
    put(r, at + 14, uint32_t(entries.size()), 2);
    for (size_t i = 0; i < entries.size(); ++i) {
      put(r, at + 16 + int(i) * 8, entries[i].first, 4);
      put(r, at + 20 + int(i) * 8, entries[i].second, 4);
    }
  };
  const uint32_t sub = 0x80000000u;
  // Each directory ends before the next one starts: the root needs 16 + 2 × 8 = 32 bytes, so the
  // next begins at 32. The data entries at 168, 184 and 200 are 16 bytes each, which ends at 216.
  directory(0, {{3, sub | 32}, {14, sub | 64}});
  directory(32, {{1, sub | 96}, {2, sub | 120}});  // the icons, ids 1 and 2
  directory(64, {{7, sub | 144}});                 // one group, id 7
  directory(96, {{0x409, 168}});
  directory(120, {{0x409, 184}});
  directory(144, {{0x409, 200}});
  QByteArray group;
  // The group starts with a 6-byte header: a type of 1 and a count of 2. Each member is an icon
  // file's 12-byte description followed by a 2-byte id, 1 or 2, that matches the icon directory
  // above.
  put(group, 2, 1, 2);
  put(group, 4, 2, 2);
  group.append(smallEntry.left(12)).append("\x01\x00", 2);
  group.append(largeEntry.left(12)).append("\x02\x00", 2);
  const int data = 216;
  // Data entries hold addresses relative to the section's start address rva, not file offsets. The
  // small icon sits at rva + 216, the large icon after it and the group last.
  put(r, 168, rva + data, 4), put(r, 172, uint32_t(smallData.size()), 4);
  put(r, 184, rva + data + uint32_t(smallData.size()), 4), put(r, 188, uint32_t(largeData.size()), 4);
  put(r, 200, rva + data + uint32_t(smallData.size() + largeData.size()), 4);
  put(r, 204, uint32_t(group.size()), 4);
  // Padding r to 216 bytes makes the data begin exactly where the entries say it does.
  r.resize(data);
  r.append(smallData).append(largeData).append(group);
  // These are the resource slot of the data directory list and the single section header. The
  // header maps the section's start address to file offset 512, where r is appended.
  put(file, optional + 96 + 16, rva, 4);
  put(file, optional + 96 + 20, uint32_t(r.size()), 4);
  const int section = optional + 224;
  put(file, section + 8, uint32_t(r.size()), 4);
  put(file, section + 12, rva, 4);
  put(file, section + 16, uint32_t(r.size()), 4);
  put(file, section + 20, 512, 4);
  file.resize(512);
  return file + r;
}

QImage iconOf(const QByteArray& ico) {
  QBuffer buffer;
  buffer.setData(ico);
  // Converting to RGB32 lets the pixels compare with qRgb values.
  return QImageReader(&buffer, "ico").read().convertToFormat(QImage::Format_RGB32);
}

TEST_F(Files, IconsOfProgramsAreReadWithBoundsChecks) {
  const QByteArray program = programWithIcons(solid(16, 16, qRgb(255, 0, 0)), solid(32, 32, qRgb(0, 0, 255)));
  // Index 0 takes the first icon group, and the size picks the 16 × 16 or the 32 × 32 member. The
  // result holds ICO file bytes, which iconOf decodes.
  auto small = IconFromProgram(program, 0, IconSize::Small);
  ASSERT_TRUE(small);
  EXPECT_EQ(iconOf(*small).size(), QSize(16, 16));
  EXPECT_EQ(iconOf(*small).pixel(5, 5), qRgb(255, 0, 0));
  auto large = IconFromProgram(program, -7, IconSize::Large);  // by its resource id
  ASSERT_TRUE(large);
  EXPECT_EQ(iconOf(*large).pixel(20, 20), qRgb(0, 0, 255));
  // With only one group, index 1 finds nothing, and id 8 is not present either.
  EXPECT_FALSE(IconFromProgram(program, 1, IconSize::Small));
  EXPECT_FALSE(IconFromProgram(program, -8, IconSize::Small));
  // Every cut of the file, and a header that points far away, is refused without a crash.
  for (int length = 0; length < program.size(); length += 7) {
    auto icon = IconFromProgram(program.left(length), 0, IconSize::Small);
    if (icon) {
      EXPECT_GE(length, 512);
    }
  }
  QByteArray lying = program;
  // The header offset at 0x3c becomes 0x7f0000ff, far beyond the end of the file.
  lying[0x3c] = char(0xff), lying[0x3f] = char(0x7f);
  EXPECT_FALSE(IconFromProgram(lying, 0, IconSize::Small));
  QByteArray hugeCount = program;
  // Offset 512 + 14 is the root resource directory's entry count, here raised to 65535 entries,
  // far more than the section holds.
  hugeCount[512 + 14] = char(0xff), hugeCount[512 + 15] = char(0xff);
  EXPECT_FALSE(IconFromProgram(hugeCount, 0, IconSize::Small));

  write("tool.exe", program);
  // An exe is read through the same entry point as picture files, with the icon size taken from
  // the last argument.
  const PictureRead read = ReadPictureFile(path("tool.exe"), "exe", 0, IconSize::Large);
  EXPECT_EQ(read.failure, PictureFailure::None);
  EXPECT_EQ(read.image.size(), QSize(32, 32));
  write("empty.dll", QByteArray("MZ"));
  // Two bytes of signature with no headers give NoIcon rather than a read failure.
  EXPECT_EQ(ReadPictureFile(path("empty.dll"), "dll", 0, IconSize::Small).failure, PictureFailure::NoIcon);
}

// ---- the commands on picture boxes ----

struct PictureHarness : WindowHarness {
  // Files saved by the scripts go into this folder, which is removed with the harness.
  QTemporaryDir folder;

  // The layer's picture store is cast to QtPictures, so this harness needs the Qt back end.
  QtPictures& pictures() { return *static_cast<QtPictures*>(layer->pictures()); }
  QImage picture(std::string_view name) { return pictures().picture(layer->resolve(fromUtf8(name), true)); }
  void give(std::string_view name, const QImage& image) {
    // Pictures are set directly, bypassing the scripts. The box's object is found by name through
    // the layer.
    pictures().setPicture(layer->resolve(fromUtf8(name), true), image, QtPictures::Fit::Resized);
  }
  std::string file(const char* name) { return folder.filePath(name).toStdString(); }
};

TEST(PictureCommands, SavedPicturesLoadBackThroughThePictureProperty) {
  PictureHarness h;
  // Two picture boxes are made, one to save from and one to load into.
  h.run("ピクチャー1を作る\nピクチャー2を作る");
  const QImage image = fixture(7, 4);
  h.give("ピクチャー1", image);
  for (const char* name : {"p.png", "p.bmp", "p.gif"}) {
    // Each format is saved from box 1 and loaded into box 2 through the picture property in one
    // run, so the file's contents must equal what box 1 holds.
    h.run("ピクチャー1を「" + h.file(name) + "」へ保存\nピクチャー2の絵は　「" + h.file(name) + "」");
    EXPECT_EQ(h.picture("ピクチャー2"), image) << name;
  }
  EXPECT_TRUE(h.ui.errors.empty());
  h.run("ピクチャー1を「" + h.file("none/p.png") + "」へ保存");
  // A folder that does not exist makes the save fail with error 203 alone.
  EXPECT_EQ(h.errorNumbers(), std::vector<int>{203});
}

TEST(PictureCommands, JpegQualityZeroSavesAtFifty) {
  PictureHarness h;
  h.run("ピクチャー1を作る");
  h.give("ピクチャー1", fixture(16, 16));
  // No quality has been set in the script here. The bytes are compared below with a direct save at
  // 50.
  h.run("ピクチャー1を「" + h.file("q.jpg") + "」へ保存");
  // The same bytes as a save at quality 50.
  QString why;
  ASSERT_TRUE(WritePictureFile(fixture(16, 16), h.file("fifty.jpg"), "jpg", 50, false, why));
  QFile saved(h.folder.filePath("q.jpg")), fifty(h.folder.filePath("fifty.jpg"));
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly) && fifty.open(QIODevice::ReadOnly));
  EXPECT_EQ(saved.readAll(), fifty.readAll());
  EXPECT_TRUE(h.ui.errors.empty());
  // After a quality of 300, a JPEG save fails with 203 and leaves no file behind.
  h.run("JPEG圧縮率は　300");
  h.ui.errors.clear();
  h.run("ピクチャー1を「" + h.file("r.jpg") + "」へ保存");
  EXPECT_EQ(h.errorNumbers(), std::vector<int>{203});
  EXPECT_FALSE(QFile::exists(QString::fromStdString(h.file("r.jpg"))));
  // The quality is for JPEG only.
  h.run("ピクチャー1を「" + h.file("r.png") + "」へ保存");
  // The errors are not cleared before the PNG save, so this {203} is only the earlier one. The PNG
  // save added no error and did write its file.
  EXPECT_EQ(h.errorNumbers(), std::vector<int>{203});
  EXPECT_TRUE(QFile::exists(QString::fromStdString(h.file("r.png"))));
}

TEST(PictureCommands, DamagedFilesLeaveThePictureAsItWas) {
  PictureHarness h;
  h.run("ピクチャー1を作る");
  const QImage before = fixture(6, 6);
  h.give("ピクチャー1", before);
  const QByteArray png = encoded(fixture(30, 30), "png");
  QByteArray huge = png;
  // This byte is the top byte of the PNG's width, which makes the width enormous.
  huge[16] = 0x7f;  // width far beyond any picture
  struct Case {
    const char* name;
    QByteArray bytes;
    std::vector<int> errors;
  };
  // Each file is loaded with the picture property. Cut and oversized PNGs give 502, text that is
  // no PNG gives no error, and an emf file gives 999. In every case the box keeps its old picture.
  const Case cases[] = {{"cut.png", png.left(60), {502}},
                        {"huge.png", huge, {502}},
                        {"plain.png", QByteArray("hello"), {}},
                        {"a.emf", QByteArray("x"), {999}}};
  for (const Case& c : cases) {
    QFile f(h.folder.filePath(c.name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(c.bytes);
    f.close();
    h.ui.errors.clear();
    h.run("ピクチャー1の絵は　「" + h.file(c.name) + "」");
    EXPECT_EQ(h.errorNumbers(), c.errors) << c.name;
    EXPECT_EQ(h.picture("ピクチャー1"), before) << c.name;
  }
  h.ui.errors.clear();
  h.run("ピクチャー1の絵は　「" + h.file("missing.png") + "」");
  // A file that does not exist gives 201.
  EXPECT_EQ(h.errorNumbers(), std::vector<int>{201});
}

TEST(PictureCommands, CopiesOfRegionsAndTheClipboard) {
  PictureHarness h;
  h.run("ピクチャー1を作る\nピクチャー2を作る");
  const QImage source = fixture(4, 4);
  const QImage blank = solid(8, 8, qRgb(0, 0, 0));
  h.give("ピクチャー1", source);

  h.give("ピクチャー2", blank);
  // The source corners (1,1) and (2,2) are both copied, to (3,4) and (4,5). Pixel (5,6), just past
  // the region, stays black.
  h.run("ピクチャー1の1,1から2,2をピクチャー2の3,4に画像コピー");
  QImage p = h.picture("ピクチャー2");
  EXPECT_EQ(p.pixel(3, 4), source.pixel(1, 1));
  EXPECT_EQ(p.pixel(4, 5), source.pixel(2, 2));
  EXPECT_EQ(p.pixel(5, 6), qRgb(0, 0, 0));

  h.give("ピクチャー2", blank);
  h.run("ピクチャー1の0,0から2,2をピクチャー2の0,0から4,4に画像コピー");
  p = h.picture("ピクチャー2");
  EXPECT_EQ(p.pixel(3, 3), source.pixel(1, 1));

  h.give("ピクチャー2", solid(8, 8, qRgb(255, 255, 255)));
  // Operation &H660046 xors source with destination. On white, that inverts the source, with alpha
  // made opaque again for comparison. Pixel (6,6) lies outside the 4 × 4 source and stays white.
  h.run("ピクチャー1をピクチャー2へ&H660046で画像コピー");
  EXPECT_EQ(h.picture("ピクチャー2").pixel(2, 1), (~source.pixel(2, 1) & 0xffffff) | 0xff000000u);
  EXPECT_EQ(h.picture("ピクチャー2").pixel(6, 6), qRgb(255, 255, 255));

  h.give("ピクチャー2", blank);
  h.run("ピクチャー1の1,1から2,2をクリップボードに画像コピー\nクリップボードをピクチャー2に画像コピー");
  EXPECT_EQ(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32), source);
  EXPECT_EQ(h.picture("ピクチャー2").copy(0, 0, 4, 4), source);
  EXPECT_TRUE(h.ui.errors.empty());

  // The screen cannot be read on the offscreen platform: said, not pretended.
  h.run("画面をピクチャー2に画像コピー");
  EXPECT_EQ(h.errorNumbers(), std::vector<int>{999});
}

TEST(PictureCommands, EffectsTransitionsAndComposition) {
  PictureHarness h;
  h.run("ピクチャー1を作る\nピクチャー2を作る\nピクチャー3を作る");
  const QImage image = fixture(6, 5);
  h.give("ピクチャー1", image);
  h.run("ピクチャー1を左右回転\nピクチャー1を左右回転\nピクチャー1を右回転\nピクチャー1を右回転");
  EXPECT_EQ(h.picture("ピクチャー1"), image);
  // Only the area from (0,0) to (2,2) turns grey, so (4,4) keeps its colour while (1,1) has equal
  // channels.
  h.run("ピクチャー1を0,0から2,2まで白黒");
  EXPECT_EQ(h.picture("ピクチャー1").pixel(4, 4), image.pixel(4, 4));
  const QRgb grey = h.picture("ピクチャー1").pixel(1, 1);
  EXPECT_TRUE(qRed(grey) == qGreen(grey) && qGreen(grey) == qBlue(grey));
  // A mosaic size that is not a number gives error 36.
  h.run("ピクチャー1を「あ」でモザイク");
  EXPECT_EQ(h.errorNumbers(), std::vector<int>{36});

  h.ui.errors.clear();
  h.give("ピクチャー2", solid(6, 5, qRgb(255, 255, 255)));
  // Both transitions end with box 2 equal to box 1. Of the two lines, only one error, 40, is
  // reported.
  h.run("ピクチャー1をピクチャー2へ100でフェードイン\nピクチャー1をピクチャー2へフェードアウト");
  EXPECT_EQ(h.picture("ピクチャー2"), h.picture("ピクチャー1"));
  EXPECT_EQ(h.errorNumbers(), std::vector<int>{40});

  QImage layer = solid(2, 2, qRgb(0, 255, 0));
  layer.setPixel(1, 1, qRgb(1, 2, 3));
  h.give("ピクチャー3", layer);
  h.give("ピクチャー2", solid(6, 5, qRgb(255, 255, 255)));
  // Box 3 is laid at (3,2) over box 1's picture into box 2, with its green corner as the key. Only
  // its dark pixel at (1,1) lands, at (4,3).
  h.run("ピクチャー1とピクチャー3＝3,2をピクチャー2で透過処理");
  QImage expected = h.picture("ピクチャー1");
  expected.setPixel(4, 3, qRgb(1, 2, 3));
  EXPECT_EQ(h.picture("ピクチャー2"), expected);
}

TEST(PictureCommands, StripesEndOnTheTargetPicture) {
  PictureHarness h;
  h.run("ピクチャー1を作る\nピクチャー2を作る");
  h.give("ピクチャー1", fixture(30, 20));
  // Default and explicit parameters for both stripe kinds. Box 2 is reset to black before each,
  // and each must end equal to box 1.
  for (const char* command :
       {"ピクチャー1をピクチャー2へストライプイン", "ピクチャー1をピクチャー2へ1,3でストライプイン",
        "ピクチャー1をピクチャー2へストライプアウト",
        "ピクチャー1をピクチャー2へ0,5でストライプアウト"}) {
    h.give("ピクチャー2", solid(30, 20, qRgb(0, 0, 0)));
    h.run(command);
    EXPECT_EQ(h.picture("ピクチャー2"), h.picture("ピクチャー1")) << command;
  }
  EXPECT_TRUE(h.ui.errors.empty());
}

TEST(PictureCommands, AutomaticSizingOfPictureBoxes) {
  PictureHarness h;
  h.run("ピクチャー1を作る\nピクチャー1の大きさは　50,40\nピクチャー2を作る\nピクチャー3を作る");
  h.give("ピクチャー3", fixture(7, 4));
  // The same 7 × 4 picture is saved as BMP and as PNG, so the cases can differ only by format and
  // by automatic sizing.
  h.run("ピクチャー3を「" + h.file("p.bmp") + "」へ保存\nピクチャー3を「" + h.file("p.png") +
        "」へ保存");
  struct Case {
    bool autoSize;
    std::string spec;
    QSize size;
  };
  const Case cases[] = {
      {false, "「" + h.file("p.bmp") + "」", QSize(50, 40)},  // the picture is drawn on it as it is
      {true, "「" + h.file("p.bmp") + "」", QSize(7, 4)},
      {false, "「" + h.file("p.png") + "」", QSize(7, 4)},  // a PNG file always sizes it
      {true, "「ピクチャー2」", h.widget("ピクチャー2")->size()},
  };
  for (const Case& c : cases) {
    // Each case restores 50 × 40 before setting the sizing, so any size change comes from loading
    // the picture.
    h.run("ピクチャー1の大きさは　50,40\nピクチャー1の自動調整は　" +
          std::string(c.autoSize ? "1" : "0") + "\nピクチャー1の絵は　" + c.spec);
    EXPECT_EQ(h.widget("ピクチャー1")->size(), c.size) << c.spec << " " << c.autoSize;
    // The property reads back as it was set, as text with a newline.
    EXPECT_EQ(h.run("ピクチャー1の自動調整を表示"), c.autoSize ? u"1\n" : u"0\n");
  }
  // After the last case, box 1 shows box 2's picture at its top left.
  EXPECT_EQ(h.picture("ピクチャー1").copy(0, 0, 7, 4), h.picture("ピクチャー2").copy(0, 0, 7, 4));
  // Switched on later, the box takes the size of the picture it was given.
  h.run("ピクチャー1の自動調整は　0\nピクチャー1の絵は　「" + h.file("p.bmp") +
        "」\nピクチャー1の大きさは　50,40\nピクチャー1の自動調整は　1");
  EXPECT_EQ(h.widget("ピクチャー1")->size(), QSize(7, 4));
  // A capture of the active window (what it shows) sizes only a box with automatic sizing.
  h.run("ウィンドウ0の大きさは　300,200\nウィンドウ0に焦点\n休憩");
  for (const bool autoSize : {false, true}) {
    h.run("ピクチャー1の自動調整は　" + std::string(autoSize ? "1" : "0") +
          "\nピクチャー1の大きさは　50,40\nアクティブウィンドウをピクチャー1に画像コピー");
    EXPECT_EQ(h.widget("ピクチャー1")->size(),
              autoSize ? h.widget("ウィンドウ0")->size() : QSize(50, 40));
  }
  // A picture taken away leaves nothing to take the size of.
  h.run(
      "ピクチャー1の自動調整は　0\nピクチャー1をクリア\nピクチャー1の大きさは　50,"
      "40\nピクチャー1の自動調整は　1");
  EXPECT_EQ(h.widget("ピクチャー1")->size(), QSize(50, 40));
  EXPECT_TRUE(h.ui.errors.empty());
}

TEST(PictureCommands, TheTurtleTakesItsShapeThroughThePictureLoader) {
  PictureHarness h;
  h.run("ピクチャー1を作る");
  const QImage box = fixture(9, 7);
  h.give("ピクチャー1", box);
  // A picture with a transparent corner, as an icon file.
  QImage icon(16, 16, QImage::Format_ARGB32);
  icon.fill(qRgb(200, 0, 0));
  icon.setPixel(0, 0, qRgba(0, 0, 0, 0));
  QFile ico(h.folder.filePath("t.ico"));
  ASSERT_TRUE(ico.open(QIODevice::WriteOnly));
  ico.write(encoded(icon, "ico"));
  ico.close();
  QFile program(h.folder.filePath("tool.exe"));
  ASSERT_TRUE(program.open(QIODevice::WriteOnly));
  program.write(programWithIcons(solid(16, 16, qRgb(255, 0, 0)), solid(32, 32, qRgb(0, 0, 255))));
  program.close();
  auto* turtle = static_cast<TurtleWidget*>(h.widget("カメ0"));
  // The turtle's centre is taken before any shape is set, and each shape must keep it within one
  // pixel.
  const QPoint centre = turtle->geometry().center();
  struct Case {
    std::string spec;
    QSize size;
    QRgb topLeft, middle;
  };
  // The spec is a picture box name, an icon file, or a program file with an index and the words
  // for large or small. Each yields the expected size and colours.
  const Case cases[] = {
      {"「ピクチャー1」", box.size(), box.pixel(0, 0), box.pixel(4, 3)},
      {"「" + h.file("t.ico") + "」", QSize(16, 16), qRgba(0, 0, 0, 0), qRgb(200, 0, 0)},
      {"「" + h.file("tool.exe") + ",0,大」", QSize(32, 32), qRgb(0, 0, 255), qRgb(0, 0, 255)},
      {"「" + h.file("tool.exe") + ",0,小」", QSize(16, 16), qRgb(255, 0, 0), qRgb(255, 0, 0)},
  };
  for (const Case& c : cases) {
    // A quarter turn follows each shape, and the centre check below applies after it.
    h.run("形は　" + c.spec + "\n右へ　90");
    // Converting to ARGB32 keeps the transparent pixel, so it compares with qRgba(0, 0, 0, 0).
    const QImage picture = turtle->picture().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(picture.size(), c.size) << c.spec;
    EXPECT_EQ(picture.pixel(0, 0), c.topLeft) << c.spec;
    EXPECT_EQ(picture.pixel(c.size.width() / 2, c.size.height() / 2), c.middle) << c.spec;
    EXPECT_LE((turtle->geometry().center() - centre).manhattanLength(), 1) << c.spec;
  }
  EXPECT_TRUE(h.ui.errors.empty());
  h.run("形は　「" + h.file("none.ico") + "」");
  // A shape file that does not exist gives 201, as loading a picture does.
  EXPECT_EQ(h.errorNumbers(), std::vector<int>{201});
}

TEST(PictureCommands, CopyToThePrinterPaintsOnThePage) {
  // The printer's output is kept as PDF documents that the test reads afterwards.
  OwnDocuments documents;
  {
    PictureHarness h;
    h.run("ピクチャー1を作る");
    h.give("ピクチャー1", fixture(20, 10));
    h.run("ピクチャー1の0,0から10,10をプリンタの72,72から144,144に画像コピー");
    EXPECT_TRUE(h.ui.errors.empty());
  }  // the document ends with the program
  EXPECT_EQ(pdfPages(documents.pdf(1)), 1);
  QFile pdf(documents.pdf(1));
  ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
  // In a PDF, a drawn image appears as an object with subtype Image, so this shows the copy
  // painted a picture and did not just leave a blank page.
  EXPECT_TRUE(pdf.readAll().contains("/Subtype /Image"));
}

TEST(PictureCommands, AWindowTakesTheShapeOfItsPicture) {
  PictureHarness h;
  h.run("ウィンドウ2を作る\nウィンドウ2の大きさは　120,90");
  // A blue block on white at x 10 to 24, y 5 to 14. The shaped window's mask must be exactly that
  // block.
  QImage picture = solid(30, 20, qRgb(255, 255, 255));
  for (int y = 5; y < 15; ++y)
    for (int x = 10; x < 25; ++x) picture.setPixel(x, y, qRgb(0, 0, 200));
  h.give("ウィンドウ2", picture);
  EXPECT_EQ(h.run("ウィンドウ2の変形は　1\nウィンドウ2の変形を表示"), u"1\n");
  EXPECT_EQ(h.widget("ウィンドウ2")->mask(), QRegion(10, 5, 15, 10));
  EXPECT_EQ(h.run("ウィンドウ2の変形は　0\nウィンドウ2の変形を表示"), u"0\n");
  // Switching the shape off removes the mask entirely.
  EXPECT_TRUE(h.widget("ウィンドウ2")->mask().isEmpty());
  // Its picture also saves, as the window's drawing at its size.
  h.run("ウィンドウ2を「" + h.file("w.png") + "」へ保存");
  const QImage saved(h.folder.filePath("w.png"));
  // Pixel (12,6) lies inside the blue block, so the saved file holds the window's picture.
  EXPECT_EQ(saved.pixel(12, 6), qRgb(0, 0, 200));
  EXPECT_TRUE(h.ui.errors.empty());
}

TEST(PictureCommands, ATransitionDeliversEventsAndAStopEndsIt) {
  PictureHarness h;
  h.run("ピクチャー1を作る\nピクチャー2を作る");
  h.give("ピクチャー1", fixture(20, 10));
  h.give("ピクチャー2", solid(20, 10, qRgb(0, 0, 0)));
  // At speed 1 the fade would take seconds; the timer's procedure stops the run at once.
  const Text out = h.run(
      "タイマー1を作る\nタイマー1の間隔は　10\n"
      "ピクチャー1をピクチャー2へ1でフェードイン\n「続いた」を表示\n"
      "手順は　タイマー1が時間になった\n　　「止めた」を表示\n　　終了\n終わり");
  EXPECT_EQ(out, u"止めた\n");
  EXPECT_EQ(h.picture("ピクチャー2"), h.picture("ピクチャー1"));
}

TEST(PictureCommands, ATransitionRunByAnEventBetweenFramesEndsBeforeTheOther) {
  PictureHarness h;
  h.run("ピクチャー1を作る\nピクチャー2を作る\nピクチャー3を作る\nピクチャー4を作る");
  h.give("ピクチャー1", fixture(20, 10));
  h.give("ピクチャー2", solid(20, 10, qRgb(0, 0, 0)));
  h.give("ピクチャー3", solid(20, 10, qRgb(200, 0, 0)));
  h.give("ピクチャー4", solid(20, 10, qRgb(0, 0, 0)));
  // The timer's procedure sets its own interval to 0 and then starts a second fade, between frames
  // of the first. Both fades must end on their own targets with no error.
  h.run(
      "タイマー1を作る\nタイマー1の間隔は　10\n"
      "ピクチャー1をピクチャー2へ20でフェードイン\n"
      "手順は　タイマー1が時間になった\n　　タイマー1の間隔は　0\n"
      "　　ピクチャー3をピクチャー4へ50でフェードイン\n終わり");
  EXPECT_EQ(h.picture("ピクチャー4"), h.picture("ピクチャー3"));
  EXPECT_EQ(h.picture("ピクチャー2"), h.picture("ピクチャー1"));
  EXPECT_TRUE(h.ui.errors.empty());
}

}  // namespace
}  // namespace orv
