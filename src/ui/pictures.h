// Pictures as the command library reaches them: effects, transitions, picture files,
// copies between drawing surfaces, the clipboard, capture and window shapes. The window
// module implements them on its images; a program without one has none. The library reads
// and evaluates the arguments; these calls get objects by id and plain numbers.
#pragma once

#include <cstdint>
#include <optional>

#include "ui/object_layer.h"
#include "util/text.h"

namespace orv {

// A rectangle in a surface's pixels.
struct PixelRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

enum class StillEffect {
  Grey,
  Emboss,
  Sepia,
  Solarise,
  Sharpen,
  Blur,
  Mosaic,    // amount: block size
  Contrast,  // amount: -100 (flat grey) … 0 (unchanged) … (steeper)
  Rotate,    // amount: degrees, counterclockwise
  Blend,     // first and second pictures, amount: percent of the second
  Gradient,  // colours, direction
  Negative,
  HalfTurn,
  MirrorLeftRight,
  MirrorTopBottom,
};

struct EffectRequest {
  StillEffect effect = StillEffect::Grey;
  std::optional<PixelRect> area;  // none: the whole picture
  double amount = 0;
  ObjectId first = kNoObject;  // "合成": the two pictures blended
  ObjectId second = kNoObject;
  int64_t colour1 = 0;  // "グラデーション": colours with red in the low byte
  int64_t colour2 = 0;
  int direction = 0;  // 0 top to bottom, 1 left to right, 2 from the top-left corner
};

enum class TransitionKind {
  FadeIn,
  FadeOut,
  SlideIn,
  SlideOut,
  RandomLines,
  RandomDots,
  StripeIn,   // the new picture comes in as bands from both sides at once
  StripeOut,  // the old picture leaves as bands to both sides, the new one beneath
};

// One transition: the picture of `target` changes, frame by frame, into the picture of
// `source`. `first` and `second` are the command's two numbers (speed, direction, size).
struct TransitionRequest {
  TransitionKind kind = TransitionKind::FadeIn;
  ObjectId target = kNoObject;
  ObjectId source = kNoObject;
  int first = 0;
  int second = 0;
};

// Where "画像コピー" takes a picture from when it names no object.
enum class CaptureSource { ActiveWindow, Screen };

class Pictures {
 public:
  virtual ~Pictures() = default;

  // A still effect on the object's picture; false when the object has no picture.
  virtual bool applyEffect(ObjectId object, const EffectRequest& request) = 0;

  // A transition: prepares its frames and answers how many there are (0: nothing to show,
  // the objects have no pictures) and how long each stays, in milliseconds. Frame i of n
  // is shown by showFrame(i); the last frame is the source's picture.
  struct TransitionPlan {
    int frames = 0;
    int milliseconds = 0;
  };
  virtual TransitionPlan startTransition(const TransitionRequest& request) = 0;
  virtual void showFrame(int frame) = 0;
  // Ends the transition; the target keeps the source's picture. Transitions nest: one
  // started between the frames of another ends before the other's next frame.
  virtual void endTransition() = 0;

  // Transparent composition: paints the picture of `base` on `target` at (0, 0).
  virtual bool paintPicture(ObjectId target, ObjectId base) = 0;
  // Copies the picture of `layer`, shifted by (x, y), onto `target`; pixels of the colour
  // of the layer's pixel (0, 0) stay transparent.
  virtual bool keyedCopy(ObjectId target, ObjectId layer, int x, int y) = 0;
  virtual void refresh(ObjectId object) = 0;

  // Loads a picture spec (an object name, or path[,icon number[,小|大]]) into the target.
  // Reports its own errors; false when the target's picture did not change.
  virtual bool loadPicture(ObjectId target, TextView spec, bool iconAsPicture) = 0;
  // Saves the object's picture in the format its extension names; reports 203 when it
  // cannot. `jpegQuality` is 1 … 100.
  virtual bool savePicture(ObjectId object, TextView path, int jpegQuality, bool progressive) = 0;

  // The object's size in its own pixels (a window: its client area); none when it has no
  // picture.
  virtual std::optional<PixelRect> pictureRect(ObjectId object) = 0;
  // Copies a region with a raster operation (a stretching copy when the sizes differ).
  // Reports its own errors.
  virtual void copyRegion(ObjectId source, PixelRect from, ObjectId destination, PixelRect to,
                          uint32_t rasterOperation) = 0;
  virtual bool copyToClipboard(ObjectId source) = 0;
  virtual bool pasteFromClipboard(ObjectId destination) = 0;
  // Captures a window or the screen into the destination; reports when the platform
  // cannot.
  virtual bool capture(CaptureSource source, ObjectId destination) = 0;

  // Gives a window the shape of its picture (the pixels that differ from pixel (0, 0));
  // false when it has no picture. `off` takes the shape away again.
  virtual bool shapeFromPicture(ObjectId window) = 0;
  virtual void removeShape(ObjectId window) = 0;
};

}  // namespace orv
