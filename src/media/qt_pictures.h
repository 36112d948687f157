// Effects, transitions, picture files, copies, the clipboard, capture and window shapes
// on the window layer's objects.
#pragma once

#include <memory>
#include <vector>

#include "media/effects.h"
#include "ui/pictures.h"
#include "window/qt_object_layer.h"

namespace orv {

class QtPictures : public Pictures {
 public:
  explicit QtPictures(QtObjectLayer& layer) : layer_(layer) {}

  bool applyEffect(ObjectId object, const EffectRequest& request) override;
  TransitionPlan startTransition(const TransitionRequest& request) override;
  void showFrame(int frame) override;
  void endTransition() override;
  bool paintPicture(ObjectId target, ObjectId base) override;
  bool keyedCopy(ObjectId target, ObjectId layer, int x, int y) override;
  void refresh(ObjectId object) override;
  bool loadPicture(ObjectId target, TextView spec, bool iconAsPicture) override;
  bool savePicture(ObjectId object, TextView path, int jpegQuality, bool progressive) override;
  std::optional<PixelRect> pictureRect(ObjectId object) override;
  void copyRegion(ObjectId source, PixelRect from, ObjectId destination, PixelRect to,
                  uint32_t rasterOperation) override;
  bool copyToClipboard(ObjectId source) override;
  bool pasteFromClipboard(ObjectId destination) override;
  bool capture(CaptureSource source, ObjectId destination) override;
  bool shapeFromPicture(ObjectId window) override;
  void removeShape(ObjectId window) override;

  // A picture for an image list (`side` 16: the small icon of a program or icon file,
  // else the large one); null, reporting nothing, when it cannot be read.
  QImage readForImageList(TextView spec, int side);
  // The picture an object shows (a window's or picture box's drawing at the widget's size,
  // an image element's or button's picture); null when it has none.
  QImage picture(ObjectId object);
  // How an object given a picture is sized.
  enum class Fit {
    Kept,     // keeps its size: the picture is drawn on it (effects, copies)
    Auto,     // a new picture: an image element, and a picture box with automatic sizing,
              // take its size
    Resized,  // a picture box or image element takes its size (a PNG file)
  };
  // Gives the object a picture. False when the object cannot hold a picture.
  bool setPicture(ObjectId object, const QImage& image, Fit fit);

 private:
  // Paints a region of a picture on the printer's page, stretched to `to` (in points).
  void copyToPrinter(const QImage& source, PixelRect from, PixelRect to);

  QtObjectLayer& layer_;
  // The transitions running: an event procedure delivered between the frames of one may
  // run another, which ends before the first goes on.
  struct Running {
    ObjectId target = kNoObject;
    TransitionFrames frames;
  };
  std::vector<Running> transitions_;
};

}  // namespace orv
