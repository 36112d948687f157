/*
 * Implements the picture operations declared alongside it: still effects, colour-keyed copies,
 * raster copies, transition frames and shape regions, all on QImages in 32-bit RGB.
 * ApplyStillEffect converts the image, then either runs the file-local applyToWhole over the whole
 * picture, or copies the clipped area out, runs the effect on that copy and paints it back.
 * Transitions take two calls that share one TransitionFrames: PlanTransition fills in the frame
 * count and, for the random kinds, a shuffled cell order, and TransitionFrame then builds any
 * single frame from that state.
 */
#include "media/effects.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>

#include "objects/properties.h"

namespace orv {
namespace {

// Rounds to the nearest integer before clamping to 0..255, so 255.6 becomes 256 and then 255, and
// -0.4 becomes 0.
int clampByte(double v) {
  return std::clamp(static_cast<int>(std::lround(v)), 0, 255);
}

// The weights sum to 1000, so white (255, 255, 255) gives 255255 / 1000 = 255; integer division
// truncates the rest.
int luminance(QRgb p) {
  return (qRed(p) * 299 + qGreen(p) * 587 + qBlue(p) * 114) / 1000;
}

// Applies `f` to every pixel.
template <typename F>
void mapPixels(QImage& image, F f) {
  for (int y = 0; y < image.height(); ++y) {
    // Reading rows as QRgb needs 32 bits per pixel, which ApplyStillEffect ensures by converting
    // before any effect runs.
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    // The OR forces every result opaque, so a callback such as the negative may return only the 24
    // colour bits.
    for (int x = 0; x < image.width(); ++x) row[x] = f(row[x]) | 0xff000000u;
  }
}

// A 3 × 3 convolution with the picture's edge pixels repeated; `offset` is added after
// dividing by `divisor`.
QImage convolve(const QImage& image, const int (&kernel)[9], int divisor, int offset) {
  // The result goes into a new image so that each sum reads only original neighbours; working in
  // place would feed already changed pixels into later sums.
  QImage out(image.size(), QImage::Format_RGB32);
  const int w = image.width(), h = image.height();
  for (int y = 0; y < h; ++y) {
    auto* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < w; ++x) {
      int r = 0, g = 0, b = 0;
      for (int k = 0; k < 9; ++k) {
        // k % 3 - 1 and k / 3 - 1 walk the offsets -1..1 row by row (k = 0 top-left, 4 centre, 8
        // bottom-right); the clamp repeats edge pixels, so at x = 0 column 0 is read twice.
        const int sx = std::clamp(x + k % 3 - 1, 0, w - 1);
        const int sy = std::clamp(y + k / 3 - 1, 0, h - 1);
        const QRgb p = reinterpret_cast<const QRgb*>(image.constScanLine(sy))[sx];
        r += qRed(p) * kernel[k];
        g += qGreen(p) * kernel[k];
        b += qBlue(p) * kernel[k];
      }
      // The division comes before the offset: the blur divides the sum of nine pixels by 9, and
      // the emboss, whose kernel sums to 0, turns a flat area into mid grey 128.
      dst[x] = qRgb(clampByte(double(r) / divisor + offset), clampByte(double(g) / divisor + offset),
                    clampByte(double(b) / divisor + offset));
    }
  }
  return out;
}

void mosaic(QImage& image, int block) {
  // A block of zero or less becomes 1, and one-pixel blocks leave the picture unchanged.
  block = std::max(block, 1);
  for (int by = 0; by < image.height(); by += block)
    for (int bx = 0; bx < image.width(); bx += block) {
      // Blocks at the right and bottom edges are trimmed; n counts the pixels actually summed, so
      // their average stays correct, and n is at least 1 because bx and by lie inside the picture.
      const int ex = std::min(bx + block, image.width()), ey = std::min(by + block, image.height());
      long r = 0, g = 0, b = 0, n = 0;
      for (int y = by; y < ey; ++y)
        for (int x = bx; x < ex; ++x) {
          const QRgb p = image.pixel(x, y);
          r += qRed(p), g += qGreen(p), b += qBlue(p), ++n;
        }
      const QRgb average = qRgb(int(r / n), int(g / n), int(b / n));
      for (int y = by; y < ey; ++y)
        for (int x = bx; x < ex; ++x) image.setPixel(x, y, average);
    }
}

// Turns the picture about its centre, counterclockwise; corners that come from outside
// the picture take `background`. Nearest pixels, so a half turn is exact.
QImage rotate(const QImage& image, double degrees, QRgb background) {
  QImage out(image.size(), QImage::Format_RGB32);
  const double a = degrees * M_PI / 180;
  const double c = std::cos(a), s = std::sin(a);
  // The centre lies between pixels for even sizes: for width 4, cx = 1.5, so columns 1 and 2 swap
  // in a half turn.
  const double cx = (image.width() - 1) / 2.0, cy = (image.height() - 1) / 2.0;
  for (int y = 0; y < image.height(); ++y) {
    auto* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      // The inverse turn of the target pixel (y grows downwards on the screen).
      const double dx = x - cx, dy = y - cy;
      // Each target pixel looks up its source by turning back, so every target pixel gets a value
      // and no holes appear.
      const int sx = static_cast<int>(std::lround(cx + dx * c - dy * s));
      const int sy = static_cast<int>(std::lround(cy + dx * s + dy * c));
      dst[x] = image.valid(sx, sy) ? image.pixel(sx, sy) : background;
    }
  }
  return out;
}

QImage fitted(const QImage& picture, QSize size) {
  if (picture.isNull()) return {};
  QImage p = picture.convertToFormat(QImage::Format_RGB32);
  // The size is forced without keeping the aspect ratio, and nearest pixels are used.
  return p.size() == size ? p : p.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

void gradient(QImage& image, QRgb from, QRgb to, int direction) {
  const int w = image.width(), h = image.height();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Direction 1 runs left to right, 2 diagonally from the top-left to the bottom-right corner,
      // any other value top to bottom; t goes from 0 to 1, so for w = 5 column 4 is exactly `to`.
      // The guards avoid dividing by zero for a picture one pixel wide or high.
      double t = direction == 1   ? (w > 1 ? double(x) / (w - 1) : 0)
                 : direction == 2 ? (w + h > 2 ? double(x + y) / (w + h - 2) : 0)
                                  : (h > 1 ? double(y) / (h - 1) : 0);
      image.setPixel(x, y,
                     qRgb(clampByte(qRed(from) + (qRed(to) - qRed(from)) * t),
                          clampByte(qGreen(from) + (qGreen(to) - qGreen(from)) * t),
                          clampByte(qBlue(from) + (qBlue(to) - qBlue(from)) * t)));
    }
}

QRgb rgbOfColour(int64_t colour) {
  return QtColour(colour).rgb();
}

void applyToWhole(QImage& image, const EffectRequest& r, const QImage& first, const QImage& second) {
  // The sharpen kernel sums to 1, so flat areas stay unchanged; the blur with divisor 9 is the 3 ×
  // 3 mean; the emboss sums to 0.
  static constexpr int kSharpen[9] = {0, -1, 0, -1, 5, -1, 0, -1, 0};
  static constexpr int kBlur[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
  static constexpr int kEmboss[9] = {-1, -1, 0, -1, 0, 1, 0, 1, 1};
  switch (r.effect) {
    case StillEffect::Grey:
      mapPixels(image, [](QRgb p) { return qRgb(luminance(p), luminance(p), luminance(p)); });
      break;
    case StillEffect::Sepia:
      mapPixels(image, [](QRgb p) {
        const int r = qRed(p), g = qGreen(p), b = qBlue(p);
        return qRgb(clampByte(r * .393 + g * .769 + b * .189), clampByte(r * .349 + g * .686 + b * .168),
                    clampByte(r * .272 + g * .534 + b * .131));
      });
      break;
    case StillEffect::Solarise:
      mapPixels(image, [](QRgb p) {
        auto s = [](int v) { return v > 127 ? 255 - v : v; };
        return qRgb(s(qRed(p)), s(qGreen(p)), s(qBlue(p)));
      });
      break;
    case StillEffect::Contrast: {
      // The amount is a percentage change: 50 gives factor 1.5, so 200 becomes (72 × 1.5) + 128 =
      // 236; -100 or less gives 0 and turns every channel into 128.
      const double factor = std::max(0.0, (100 + r.amount) / 100);
      mapPixels(image, [factor](QRgb p) {
        auto s = [factor](int v) { return clampByte((v - 128) * factor + 128); };
        return qRgb(s(qRed(p)), s(qGreen(p)), s(qBlue(p)));
      });
      break;
    }
    case StillEffect::Negative:
      // Inverting the colour bits gives 255 - v per channel; mapPixels restores the alpha.
      mapPixels(image, [](QRgb p) { return ~p & 0xffffffu; });
      break;
    case StillEffect::Emboss: {
      // The emboss works on a grey copy, so its result has equal red, green and blue.
      QImage grey = image;
      mapPixels(grey, [](QRgb p) { return qRgb(luminance(p), luminance(p), luminance(p)); });
      image = convolve(grey, kEmboss, 1, 128);
      break;
    }
    case StillEffect::Sharpen:
      image = convolve(image, kSharpen, 1, 0);
      break;
    case StillEffect::Blur:
      image = convolve(image, kBlur, 9, 0);
      break;
    case StillEffect::Mosaic:
      mosaic(image, static_cast<int>(r.amount));
      break;
    case StillEffect::Rotate:
      // The top-left pixel is used as background, so the uncovered corners take its colour.
      image = rotate(image, r.amount, image.pixel(0, 0));
      break;
    case StillEffect::Blend: {
      // Blend replaces the pixels with a mix of the two pictures only; the current content is
      // ignored, and when either picture is missing the image stays unchanged. With amount 25,
      // channels 100 and 200 give 125.
      const QImage a = fitted(first, image.size()), b = fitted(second, image.size());
      if (a.isNull() || b.isNull()) break;
      const double t = std::clamp(r.amount, 0.0, 100.0) / 100;
      for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
          const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
          image.setPixel(x, y, qRgb(clampByte(qRed(p) + (qRed(q) - qRed(p)) * t),
                                    clampByte(qGreen(p) + (qGreen(q) - qGreen(p)) * t),
                                    clampByte(qBlue(p) + (qBlue(q) - qBlue(p)) * t)));
        }
      break;
    }
    case StillEffect::Gradient:
      gradient(image, rgbOfColour(r.colour1), rgbOfColour(r.colour2), r.direction);
      break;
    case StillEffect::HalfTurn:
      // Mirroring both ways is a half turn.
      image = image.mirrored(true, true);
      break;
    case StillEffect::MirrorLeftRight:
      image = image.mirrored(true, false);
      break;
    case StillEffect::MirrorTopBottom:
      image = image.mirrored(false, true);
      break;
  }
}

}  // namespace

void ApplyStillEffect(QImage& image, const EffectRequest& request, const QImage& first,
                      const QImage& second) {
  if (image.isNull()) return;
  // Every effect then sees RGB32, and the image keeps that format afterwards.
  image = image.convertToFormat(QImage::Format_RGB32);
  if (!request.area) {
    applyToWhole(image, request, first, second);
    return;
  }
  const PixelRect& a = *request.area;
  // normalized() turns negative sizes into the same rectangle measured from the other corner; the
  // intersection keeps it inside the picture.
  const QRect area = QRect(a.x, a.y, a.width, a.height).normalized() & image.rect();
  if (area.isEmpty()) return;
  QImage part = image.copy(area);
  // Both pictures are first fitted to the whole image and then cut to the same area, so a blend
  // inside the area uses the matching part of each picture rather than a squeezed whole one.
  applyToWhole(part, request, fitted(first, image.size()).copy(area),
               fitted(second, image.size()).copy(area));
  QPainter painter(&image);
  painter.drawImage(area.topLeft(), part);
}

void KeyedCopy(QImage& target, const QImage& layer, QPoint at, QRgb key) {
  const QImage source = layer.convertToFormat(QImage::Format_RGB32);
  // Alpha is left out of the comparison on both sides.
  key &= 0xffffffu;
  for (int y = 0; y < source.height(); ++y) {
    const int ty = y + at.y();
    // Rows and columns falling outside the target are skipped, so `at` may be negative and the
    // layer may hang over any edge.
    if (ty < 0 || ty >= target.height()) continue;
    const auto* row = reinterpret_cast<const QRgb*>(source.constScanLine(y));
    for (int x = 0; x < source.width(); ++x) {
      const int tx = x + at.x();
      if (tx < 0 || tx >= target.width() || (row[x] & 0xffffffu) == key) continue;
      target.setPixel(tx, ty, row[x] | 0xff000000u);
    }
  }
}

void RasterCopy(QImage& destination, QRect to, const QImage& source, QRect from,
                uint32_t rasterOperation) {
  // Negative sizes mirror, as a stretching transfer does.
  const bool mirrorX = (from.width() < 0) != (to.width() < 0);
  const bool mirrorY = (from.height() < 0) != (to.height() < 0);
  auto normal = [](QRect r) {
    // A width of -3 at x = 10 becomes x = 8, width 3, covering columns 8 to 10.
    if (r.width() < 0) r = QRect(r.x() + r.width() + 1, r.y(), -r.width(), r.height());
    if (r.height() < 0) r = QRect(r.x(), r.y() + r.height() + 1, r.width(), -r.height());
    return r;
  };
  from = normal(from);
  to = normal(to);
  if (from.isEmpty() || to.isEmpty()) return;
  QImage part = source.convertToFormat(QImage::Format_RGB32).copy(from);
  part = part.convertToFormat(QImage::Format_RGB32);
  if (part.size() != to.size())
    part = part.scaled(to.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
  if (mirrorX || mirrorY) part = part.mirrored(mirrorX, mirrorY);
  if (destination.format() != QImage::Format_RGB32)
    destination = destination.convertToFormat(QImage::Format_RGB32);
  // Bits 16 to 23 hold the truth table; for kSourceCopy (0xCC0020) the table is 0xCC.
  const uint32_t table = (rasterOperation >> 16) & 0xff;
  constexpr uint32_t kPattern = 0xffffff;  // the white brush a surface starts with
  const QRect clipped = to & destination.rect();
  for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
    auto* dst = reinterpret_cast<QRgb*>(destination.scanLine(y));
    const auto* src = reinterpret_cast<const QRgb*>(part.constScanLine(y - to.y()));
    for (int x = clipped.left(); x <= clipped.right(); ++x) {
      const uint32_t s = src[x - to.x()] & 0xffffff, d = dst[x] & 0xffffff;
      uint32_t result = 0;
      // Each set bit i of the table is one combination of pattern (bit 2 of i), source (bit 1) and
      // destination (bit 0), and the result ORs those terms bit by bit. 0xCC sets i = 2, 3, 6, 7,
      // exactly the indices with the source bit set, so the result is the source.
      for (int index = 0; index < 8; ++index) {
        if (!(table >> index & 1)) continue;
        // With the white pattern, ~kPattern has no colour bits, so only table bits 4 to 7 can set
        // colour bits; the mask below drops the high byte.
        result |= ((index & 4) ? kPattern : ~kPattern) & ((index & 2) ? s : ~s) & ((index & 1) ? d : ~d);
      }
      dst[x] = (result & 0xffffff) | 0xff000000u;
    }
  }
}

int PlanTransition(TransitionFrames& f) {
  const int w = f.to.width(), h = f.to.height();
  constexpr int kFrameMilliseconds = 20;
  switch (f.kind) {
    case TransitionKind::FadeIn:
    case TransitionKind::FadeOut:
      // The speed is the step of brightness per frame, out of 255.
      f.count = std::clamp(255 / std::max(f.first, 1), 2, 255);
      break;
    case TransitionKind::StripeIn:
    case TransitionKind::StripeOut: {
      // The bands travel the picture's width (or height for upright bands).
      const int length = f.first == 1 ? h : w;
      // One frame per 8 pixels of travel, from 2 to 25 frames: a width of 100 gives 12.
      f.count = std::clamp(length / 8, 2, 25);
      break;
    }
    case TransitionKind::SlideIn:
    case TransitionKind::SlideOut: {
      const int length = (f.first & 2) ? h : w;
      // The second number is the pixels moved per frame, by default a 25th of the length; the
      // count rounds up, so length 100 at step 30 takes 4 frames.
      const int step = f.second > 0 ? f.second : std::max(length / 25, 1);
      f.count = std::max((length + step - 1) / step, 1);
      break;
    }
    case TransitionKind::RandomLines:
    case TransitionKind::RandomDots: {
      int cells;
      if (f.kind == TransitionKind::RandomLines) {
        // Lines are upright columns (w cells) when the first number is 1, rows otherwise.
        cells = f.first == 1 ? w : h;
      } else {
        const int size = f.first > 0 ? f.first : 4;
        // Partial cells at the edges count: w = 10 with size 4 gives 3 columns.
        cells = ((w + size - 1) / size) * ((h + size - 1) / size);
      }
      f.order.resize(std::max(cells, 0));
      std::iota(f.order.begin(), f.order.end(), 0);
      // The seed is new each time, so the order differs from one plan to the next.
      std::shuffle(f.order.begin(), f.order.end(), std::mt19937(std::random_device()()));
      const int perFrame = f.second > 0 ? f.second : std::max(cells / 25, 1);
      f.count = std::max((cells + perFrame - 1) / perFrame, 1);
      break;
    }
  }
  // Every kind uses the same fixed frame time.
  return kFrameMilliseconds;
}

QImage TransitionFrame(const TransitionFrames& f, int frame) {
  // From the last frame on, the answer is the new picture itself; a negative frame counts as 0 for
  // t. PlanTransition leaves a count of at least 1 for every kind, so t never divides by zero.
  if (frame >= f.count) return f.to;
  const double t = double(std::max(frame, 0)) / f.count;
  const int w = f.to.width(), h = f.to.height();
  // The frame starts as the old picture, so whatever a kind does not paint over keeps its old
  // pixels.
  QImage out = f.from;
  switch (f.kind) {
    case TransitionKind::FadeIn:
    case TransitionKind::FadeOut: {
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const QRgb a = f.from.pixel(x, y), b = f.to.pixel(x, y);
          auto mix = [&](int u, int v) {
            if (f.kind == TransitionKind::FadeIn) return clampByte(u + (v - u) * t);
            // Down to black, then up to the new picture.
            return t < 0.5 ? clampByte(u * (1 - 2 * t)) : clampByte(v * (2 * t - 1));
          };
          out.setPixel(x, y, qRgb(mix(qRed(a), qRed(b)), mix(qGreen(a), qGreen(b)),
                                  mix(qBlue(a), qBlue(b))));
        }
      break;
    }
    case TransitionKind::SlideIn:
    case TransitionKind::SlideOut: {
      // Direction 0 from the left, 1 from the right, 2 from the top, 3 from the bottom.
      const bool vertical = f.first & 2;
      const int length = vertical ? h : w;
      const int moved = static_cast<int>(length * t);
      // Odd directions (1 and 3) move the other way.
      const int sign = (f.first & 1) ? -1 : 1;
      QPainter painter(&out);
      if (f.kind == TransitionKind::SlideIn) {
        // The new picture starts a full length off: with length 100 at t = 0.5 from the left,
        // offset = 50 - 100 = -50, so half of it shows.
        const int offset = sign * (moved - length);
        painter.drawImage(vertical ? QPoint(0, offset) : QPoint(offset, 0), f.to);
      } else {
        // The new picture lies underneath while the old one is pushed out by `moved`.
        painter.drawImage(0, 0, f.to);
        const int offset = sign * moved;
        painter.drawImage(vertical ? QPoint(0, offset) : QPoint(offset, 0), f.from);
      }
      break;
    }
    case TransitionKind::StripeIn:
    case TransitionKind::StripeOut: {
      // Direction 0: bands across the picture moving sideways; 1: upright bands moving up
      // and down. The second number is the thickness of a band.
      const bool upright = f.first == 1;
      const int length = upright ? h : w;
      const int across = upright ? w : h;
      // By default a band is a tenth of the picture across it, at least one pixel.
      const int band = f.second > 0 ? f.second : std::max(across / 10, 1);
      const int moved = static_cast<int>(length * t);
      QPainter painter(&out);
      // Bands going out uncover the new picture painted below; bands coming in are drawn over the
      // old picture.
      if (f.kind == TransitionKind::StripeOut) painter.drawImage(0, 0, f.to);
      const QImage& moving = f.kind == TransitionKind::StripeIn ? f.to : f.from;
      for (int start = 0, index = 0; start < across; start += band, ++index) {
        // The last band may be thinner than the others.
        const int size = std::min(band, across - start);
        // Bands of even number come from (or leave to) one side, the others the other.
        const int sign = index % 2 == 0 ? 1 : -1;
        const int offset =
            f.kind == TransitionKind::StripeIn ? sign * (moved - length) : sign * moved;
        if (upright)
          painter.drawImage(QPoint(start, offset), moving, QRect(start, 0, size, h));
        else
          painter.drawImage(QPoint(offset, start), moving, QRect(0, start, w, size));
      }
      break;
    }
    case TransitionKind::RandomLines:
    case TransitionKind::RandomDots: {
      // Revealed cells grow with the frame number and are always taken from the start of the
      // order, so each frame repaints every cell revealed before; frame 0 reveals none.
      const size_t shown = f.order.size() * frame / f.count;
      const int size = f.first > 0 ? f.first : 4;
      const int columns = (w + size - 1) / size;
      QPainter painter(&out);
      for (size_t i = 0; i < shown; ++i) {
        const int cell = f.order[i];
        QRect r;
        if (f.kind == TransitionKind::RandomDots)
          r = QRect(cell % columns * size, cell / columns * size, size, size);
        else
          r = f.first == 1 ? QRect(cell, 0, 1, h) : QRect(0, cell, w, 1);
        painter.drawImage(r.topLeft(), f.to, r);
      }
      break;
    }
  }
  return out;
}

QRegion ShapeRegion(const QImage& picture, int rows) {
  QRegion region;
  if (picture.isNull()) return region;
  const QImage image = picture.convertToFormat(QImage::Format_RGB32);
  // The top-left pixel's colour is taken as the background key.
  const QRgb key = image.pixel(0, 0) & 0xffffffu;
  const int last = std::min(rows, image.height());
  for (int y = 0; y < last; ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    int x = 0;
    while (x < image.width()) {
      // Each longest run of non-key pixels in a row becomes one rectangle one pixel high: the row
      // key, A, A, key, B gives (1, y, 2, 1) and (4, y, 1, 1).
      if ((row[x] & 0xffffffu) == key) {
        ++x;
        continue;
      }
      const int start = x;
      while (x < image.width() && (row[x] & 0xffffffu) != key) ++x;
      region += QRect(start, y, x - start, 1);
    }
  }
  return region;
}

}  // namespace orv
