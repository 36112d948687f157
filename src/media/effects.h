// Picture operations of our own on QImages: still effects, mirrors, transparent copies
// with a colour key, raster operations, the frames of transitions, and the region of a
// picture's shape. Every function works on 32-bit RGB images and changes nothing else.
#pragma once

#include <QImage>
#include <QRegion>
#include <cstdint>

#include "ui/pictures.h"

namespace orv {

// The effect on `image`, only inside `area` when given (clipped to the image). "合成" uses
// `first` and `second` (each scaled to the image's size when it differs).
void ApplyStillEffect(QImage& image, const EffectRequest& request, const QImage& first = {},
                      const QImage& second = {});

// Paints `layer` onto `target` with its top-left corner at `at`, leaving out every pixel
// of the colour `key` (compared by red, green and blue).
void KeyedCopy(QImage& target, const QImage& layer, QPoint at, QRgb key);

// Combines `source` into the `to` rectangle of `destination` by the raster operation's
// boolean function of pattern, source and destination (the operation's bits 16 to 23, the
// pattern being white). The source region `from` is stretched to `to` when the sizes differ.
void RasterCopy(QImage& destination, QRect to, const QImage& source, QRect from,
                uint32_t rasterOperation);

// The raster operation that copies the source unchanged.
inline constexpr uint32_t kSourceCopy = 0xCC0020;

// The frames of a transition from `from` to `to` (both of one size): frame i of `count`,
// 1 ≤ i ≤ count; the frame `count` is `to` itself.
struct TransitionFrames {
  TransitionKind kind = TransitionKind::FadeIn;
  QImage from;
  QImage to;
  int first = 0;
  int second = 0;
  int count = 0;
  std::vector<int> order;  // the random order of lines or dots
};
// Sets the number of frames and the random order; answers the milliseconds of a frame.
int PlanTransition(TransitionFrames& frames);
QImage TransitionFrame(const TransitionFrames& frames, int frame);

// The pixels that differ from pixel (0, 0), as rectangles row by row, for at most `rows`
// rows; empty when the picture is of one colour.
QRegion ShapeRegion(const QImage& image, int rows);

}  // namespace orv
