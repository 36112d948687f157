/*
 * Connects the script's picture operations to the widgets of the window layer. picture() reads an
 * object's current picture from a drawing surface, an image label, a button icon or a turtle, and
 * setPicture() writes one back, resizing the widget as its Fit asks. Most operations follow one
 * pattern: read with picture(), change the QImage, then write it back with Fit::Kept so the widget
 * keeps its size. Transitions live on the stack transitions_: startTransition pushes an entry,
 * showFrame draws from the top one, and endTransition pops it. File reads go through
 * ReadPictureFile, and each PictureFailure becomes an error report.
 */
#include "media/qt_pictures.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPainter>
#include <QScreen>

#include "core/engine.h"
#include "core/errors.h"
#include "core/restrictions.h"
#include "media/picture_files.h"
#include "media/surface.h"
#include "objects/canvas.h"
#include "objects/elements.h"
#include "objects/printer.h"
#include "objects/properties.h"
#include "objects/qt_text.h"
#include "objects/turtle.h"
#include "util/brackets.h"
#include "util/numbers.h"
#include "util/paths.h"
#include "util/text.h"
#include "window/common_dialogs.h"

namespace orv {
namespace {

// Hands out one format, RGB32, so effects and copies see the same pixel layout; a null image needs
// no conversion and is returned as it is.
QImage rgb32(const QImage& image) {
  return image.isNull() ? image : image.convertToFormat(QImage::Format_RGB32);
}

// The background colour of an object, for icons drawn on it.
QColor backgroundOf(ObjectEntry& e) {
  // Tried in order: a canvas's background brush, then the object's own back colour, then the
  // widget palette's window colour, and white when there is no widget.
  if (Canvas* canvas = CanvasOf(e.widget.data())) return canvas->background().color();
  if (e.backColour) return QtColour(*e.backColour);
  return e.widget ? e.widget->palette().color(QPalette::Window) : QColor(Qt::white);
}

// The third piece of a picture spec: 小 gives the small icon, 大 the large one, and any other word
// reads the whole file.
IconSize sizeWord(TextView word) {
  if (word == u"小") return IconSize::Small;
  if (word == u"大") return IconSize::Large;
  return IconSize::Whole;
}

}  // namespace

// A surface gives only the part its widget's current size covers, from the top-left, even when the
// surface image is larger.
QImage QtPictures::picture(ObjectId object) {
  if (Surface s = SurfaceOf(layer_, object)) return rgb32(s.image->copy(QRect(QPoint(), s.widget->size())));
  ObjectEntry* e = layer_.entry(object);
  if (!e || !e->widget) return {};
  // A label counts only for an object of kind Image; other labels fall through and give no
  // picture.
  if (auto* label = qobject_cast<QLabel*>(e->widget.data()); label && e->kind == Kind::Image)
    return rgb32(label->pixmap().toImage());
  // A button gives its icon rendered at the button's icon size.
  if (auto* button = qobject_cast<QAbstractButton*>(e->widget.data()))
    return button->icon().isNull() ? QImage() : rgb32(button->icon().pixmap(button->iconSize()).toImage());
  // The turtle's picture is returned without the RGB32 conversion, so it can keep its
  // transparency.
  if (auto* turtle = dynamic_cast<TurtleWidget*>(e->widget.data())) return turtle->picture();
  return {};
}

namespace {

// A picture shown by an image or a button loses the pixels of its mask colour ("透明色").
QPixmap shownPicture(const QImage& image, const ObjectEntry& e) {
  QPixmap picture = QPixmap::fromImage(image);
  // Pixels equal to the mask colour become transparent in the shown pixmap; the QImage passed in
  // keeps them.
  if (e.maskColour && !picture.isNull())
    picture.setMask(picture.createMaskFromColor(QtColour(*e.maskColour), Qt::MaskInColor));
  return picture;
}

}  // namespace

// For a picture box the new size is recorded unless the fit is Kept, and the widget follows the
// picture when the fit is Resized or the canvas sizes itself automatically.
bool QtPictures::setPicture(ObjectId object, const QImage& image, Fit fit) {
  ObjectEntry* e = layer_.entry(object);
  if (!e || !e->widget) return false;
  if (e->kind == Kind::Picture && fit != Fit::Kept) {
    Canvas* canvas = CanvasOf(e->widget.data());
    // Set even for a null image, which records an invalid QSize.
    if (canvas) canvas->pictureSize = image.size();
    if (!image.isNull() && (fit == Fit::Resized || (canvas && canvas->autoSize)))
      e->widget->resize(image.size());
  }
  if (Surface s = SurfaceOf(layer_, object)) {
    // Draws over the surface without clearing it: pixels outside a smaller image keep their old
    // colours. The temporary painter ends with this statement, before changed() is called.
    QPainter(s.image).drawImage(0, 0, image);
    s.changed();
    return true;
  }
  if (auto* label = qobject_cast<QLabel*>(e->widget.data()); label && e->kind == Kind::Image) {
    label->setPixmap(shownPicture(image, *e));
    // An Image label takes the picture's size unless the fit is Kept.
    if (fit != Fit::Kept) label->resize(image.size());
    return true;
  }
  if (auto* button = qobject_cast<QAbstractButton*>(e->widget.data())) {
    button->setIcon(QIcon(shownPicture(image, *e)));
    // The icon is shown at the picture's full size.
    button->setIconSize(image.size());
    return true;
  }
  if (auto* turtle = dynamic_cast<TurtleWidget*>(e->widget.data())) {
    // The turtle refuses a null picture and is given premultiplied ARGB, keeping its transparent
    // parts.
    if (image.isNull()) return false;
    turtle->setPictureKeepingCentre(image.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    return true;
  }
  return false;
}

bool QtPictures::applyEffect(ObjectId object, const EffectRequest& request) {
  QImage image = picture(object);
  if (image.isNull()) return false;
  // Each optional second picture is null when no object is named for it.
  const QImage first = request.first != kNoObject ? picture(request.first) : QImage();
  const QImage second = request.second != kNoObject ? picture(request.second) : QImage();
  ApplyStillEffect(image, request, first, second);
  return setPicture(object, image, Fit::Kept);
}

// The transition goes from the target's current picture to the source's picture.
Pictures::TransitionPlan QtPictures::startTransition(const TransitionRequest& request) {
  QImage from = picture(request.target), to = picture(request.source);
  if (from.isNull() || to.isNull()) {
    // An entry is pushed even on failure, so every start is matched by one pop in endTransition.
    transitions_.push_back({});  // ends with nothing to show
    return {};
  }
  // Example: target 100×80 and source 50×50 give a 100×80 picture with the source at the top-left
  // and the target's background to its right and below.
  if (to.size() != from.size()) {
    // The new picture is placed at the top-left of the target, on its background.
    QImage fitted(from.size(), QImage::Format_RGB32);
    fitted.fill(backgroundOf(*layer_.entry(request.target)));
    QPainter(&fitted).drawImage(0, 0, to);
    to = fitted;
  }
  Running running;
  running.target = request.target;
  running.frames.kind = request.kind;
  running.frames.from = from;
  running.frames.to = to;
  running.frames.first = request.first;
  running.frames.second = request.second;
  // PlanTransition sets frames.count and returns the time, and both are handed back as the plan.
  const int milliseconds = PlanTransition(running.frames);
  transitions_.push_back(std::move(running));
  return {transitions_.back().frames.count, milliseconds};
}

void QtPictures::showFrame(int frame) {
  if (transitions_.empty() || transitions_.back().target == kNoObject) return;
  const Running& running = transitions_.back();
  setPicture(running.target, TransitionFrame(running.frames, frame), Fit::Kept);
  // repaint paints at once rather than queueing, so each frame is seen even when the next one
  // follows before the event loop runs.
  if (ObjectEntry* e = layer_.entry(running.target); e && e->widget) e->widget->repaint();
}

void QtPictures::endTransition() {
  if (transitions_.empty()) return;
  // Moved out before the pop, then the final picture is set, so the target ends on the exact new
  // picture whichever frame was last shown.
  const Running running = std::move(transitions_.back());
  transitions_.pop_back();
  if (running.target != kNoObject) setPicture(running.target, running.frames.to, Fit::Kept);
}

bool QtPictures::paintPicture(ObjectId target, ObjectId base) {
  QImage image = picture(target), painted = picture(base);
  if (image.isNull() || painted.isNull()) return false;
  // The base picture is drawn at the target's top-left, clipped to the target's size.
  QPainter(&image).drawImage(0, 0, painted);
  return setPicture(target, image, Fit::Kept);
}

bool QtPictures::keyedCopy(ObjectId target, ObjectId layer, int x, int y) {
  QImage image = picture(target), top = picture(layer);
  if (image.isNull() || top.isNull()) return false;
  // The key colour is the top-left pixel of the layer picture.
  KeyedCopy(image, top, QPoint(x, y), top.pixel(0, 0));
  return setPicture(target, image, Fit::Kept);
}

// update only schedules a repaint.
void QtPictures::refresh(ObjectId object) {
  if (ObjectEntry* e = layer_.entry(object); e && e->widget) e->widget->update();
}

bool QtPictures::loadPicture(ObjectId target, TextView spec, bool iconAsPicture) {
  Orv& engine = layer_.engine();
  // Under restrictions the load fails without any message.
  if (RestrictedSwitchOn(engine)) return false;
  ObjectEntry* t = layer_.entry(target);
  if (!t) return false;
  // Another object's picture.
  if (ObjectId other = layer_.resolve(spec, true); other != kNoObject && other != target) {
    const QImage image = picture(other);
    return !image.isNull() && setPicture(target, image, Fit::Auto);
  }
  const TextList pieces = SplitArguments(spec);
  const Text path = pieces.empty() ? Text() : trim(pieces[0]);
  // Example: "app.exe,2" gives path app.exe, icon number 2 and size Whole, and wanted below
  // becomes Large. A negative number -n asks for the group of resource id n.
  const int iconNumber = pieces.size() > 1 ? static_cast<int>(ToNumber(trim(pieces[1]))) : 0;
  const IconSize size = pieces.size() > 2 ? sizeWord(trim(pieces[2])) : IconSize::Whole;
  // The path "0" is reported as a file not found and is not read.
  if (path == u"0") {
    ReportError(engine, ErrorCode::FileNotFoundUnquoted, MsgIcon::Warning);
    return false;
  }
  if (path.empty()) {
    // An empty path takes the picture away.
    if (Surface s = SurfaceOf(layer_, target)) {
      s.canvas->setBackground(s.canvas->background());
      s.canvas->pictureSize = QSize();
      s.changed();
    } else {
      setPicture(target, QImage(), Fit::Kept);
    }
    t->pictureFile.clear();
    return true;
  }
  // Lowercased, so APP.EXE and app.exe are handled alike.
  const QString extension = qtText(Extension(path)).toLower();
  const bool program = extension == u"exe" || extension == u"dll" || extension == u"cpl";
  // A program read whole gives its large icon.
  const IconSize wanted = program && size == IconSize::Whole ? IconSize::Large : size;
  PictureRead read = ReadPictureFile(toSystemPathIgnoringCase(path), extension, iconNumber, wanted);
  switch (read.failure) {
    case PictureFailure::None:
      break;
    case PictureFailure::NotPng:
      return false;  // not a PNG file at all: refused without a message
    case PictureFailure::NotFound:
    case PictureFailure::NoIcon:
      ReportError(engine, ErrorCode::FileNotFound, MsgIcon::Error, path);
      return false;
    case PictureFailure::Metafile:
      ReportError(engine, ErrorCode::UnknownCause, MsgIcon::Warning,
                  ErrorDetailText(ErrorDetail::MetafileUnsupported, path));
      return false;
    case PictureFailure::Unreadable:
      // An unreadable PNG is reported with the reader's status number; any other unreadable file
      // falls through to report the reader's reason.
      if (extension == u"png") {
        // The reader's status, and after the colon what failed before it in this load
        // (nothing: the load stops at its first failure).
        ReportError(engine, ErrorCode::PngReadFailed, MsgIcon::Error, intText(read.status) + u":");
        return false;
      }
      [[fallthrough]];
    case PictureFailure::TooLarge: {
      // A picture that is too large is reported without the reader's words.
      const Text why = read.failure == PictureFailure::TooLarge
                           ? ErrorDetailText(ErrorDetail::PictureTooLarge, path)
                           : ErrorDetailText(ErrorDetail::PictureUnreadable, path, scriptText(read.reason));
      ReportError(engine, extension == u"png" ? ErrorCode::PngReadFailed : ErrorCode::UnknownCause,
                  extension == u"png" ? MsgIcon::Error : MsgIcon::Warning, why);
      return false;
    }
  }
  QImage image = read.image;
  if (!iconAsPicture) {
    // Drawn on the target's background: an icon on a square of its size, any other
    // picture with transparent parts at its own size. The turtle has no background:
    // what is transparent in its picture stays so.
    const bool icon = wanted != IconSize::Whole;
    const bool turtle = t->kind == Kind::Turtle;
    // Example: a small icon is drawn on a 16×16 square filled with the background colour, and a
    // PNG with alpha on a label becomes an opaque picture of its own size whose transparent parts
    // show the background. For a turtle the fill is transparent instead.
    if (icon || (!turtle && image.hasAlphaChannel())) {
      const int side = wanted == IconSize::Small ? 16 : 32;
      QImage on(icon ? QSize(side, side) : image.size(),
                turtle ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
      on.fill(turtle ? QColor(Qt::transparent) : backgroundOf(*t));
      QPainter(&on).drawImage(0, 0, image);
      image = on;
    }
    if (!turtle) image = rgb32(image);
  }
  // A PNG resizes the target to the picture; other files use Fit::Auto.
  if (!setPicture(target, image, extension == u"png" ? Fit::Resized : Fit::Auto)) return false;
  // Stores the whole spec, including the icon number and size word.
  t->pictureFile = Text(spec);
  return true;
}

// Reads a picture for an image list without reporting anything; every failure gives a null image.
QImage QtPictures::readForImageList(TextView spec, int side) {
  if (RestrictedSwitchOn(layer_.engine())) return {};
  if (ObjectId other = layer_.resolve(spec, true); other != kNoObject) return picture(other);
  const TextList pieces = SplitArguments(spec);
  const Text path = pieces.empty() ? Text() : trim(pieces[0]);
  if (path.empty()) return {};
  const int iconNumber = pieces.size() > 1 ? static_cast<int>(ToNumber(trim(pieces[1]))) : 0;
  IconSize size = pieces.size() > 2 ? sizeWord(trim(pieces[2])) : IconSize::Whole;
  const QString extension = qtText(Extension(path)).toLower();
  // Here icon files choose by size as well: a side of 1 to 16 gives Small, and 24 or 0 gives
  // Large.
  if (size == IconSize::Whole && (extension == u"exe" || extension == u"dll" ||
                                  extension == u"cpl" || extension == u"ico"))
    size = side > 0 && side <= 16 ? IconSize::Small : IconSize::Large;
  return ReadPictureFile(toSystemPathIgnoringCase(path), extension, iconNumber, size).image;
}

bool QtPictures::savePicture(ObjectId object, TextView path, int jpegQuality, bool progressive) {
  Orv& engine = layer_.engine();
  // Event procedures may still be drawing on it.
  layer_.processEvents();
  const QImage image = picture(object);
  QString reason;
  if (image.isNull()) {
    reason = qtText(ErrorDetailText(ErrorDetail::NoPicture, layer_.nameOf(object)));
  } else {
    const QString extension = qtText(Extension(path)).toLower();
    // The reason is filled in by WritePictureFile when writing fails.
    if (WritePictureFile(image, toSystemPath(path), extension, jpegQuality, progressive, reason))
      return true;
  }
  // Both a missing picture and a failed write end in one report: the path, a new line, then the
  // reason.
  ReportError(engine, ErrorCode::CannotSaveFile, MsgIcon::Error, Text(path) + u"\n" + scriptText(reason));
  return false;
}

// The rectangle always starts at 0,0 and has the picture's size.
std::optional<PixelRect> QtPictures::pictureRect(ObjectId object) {
  const QImage image = picture(object);
  if (image.isNull()) return std::nullopt;
  return PixelRect{0, 0, image.width(), image.height()};
}

void QtPictures::copyRegion(ObjectId source, PixelRect from, ObjectId destination, PixelRect to,
                            uint32_t rasterOperation) {
  const QImage sourceImage = picture(source);
  // A printer destination receives the source directly, without reading a destination picture.
  if (ObjectEntry* d = layer_.entry(destination);
      d && d->kind == Kind::Printer && !sourceImage.isNull()) {
    copyToPrinter(sourceImage, from, to);
    return;
  }
  QImage image = picture(destination);
  if (sourceImage.isNull() || image.isNull()) {
    // Names the source when it has no picture, otherwise the destination.
    ReportError(layer_.engine(), ErrorCode::UnknownCause, MsgIcon::Warning,
                ErrorDetailText(ErrorDetail::NoPicture,
                                layer_.nameOf(sourceImage.isNull() ? source : destination)));
    return;
  }
  RasterCopy(image, QRect(to.x, to.y, to.width, to.height), sourceImage,
             QRect(from.x, from.y, from.width, from.height), rasterOperation);
  setPicture(destination, image, Fit::Kept);
}

void QtPictures::copyToPrinter(const QImage& source, PixelRect from, PixelRect to) {
  // The page is measured in points, as drawing on the printer is; the document stays open
  // for what follows, as it does for drawing.
  Printers& printers = static_cast<QtCommonDialogs*>(layer_.dialogs())->printers();
  Text why;
  if (!printers.printing() && !printers.begin(why)) {
    ReportError(layer_.engine(), ErrorCode::PrintFailed, MsgIcon::Error, why);
    return;
  }
  // Example: on a 600 dpi printer the scale is 600/72 ≈ 8.33, so a rectangle at x = 72 points
  // starts at device pixel 600, one inch in.
  const double scale = printers.printer().resolution() / 72.0;
  QPainter& painter = printers.painter();
  // save and restore keep the painter's state for later drawing on the same document.
  painter.save();
  painter.drawImage(QRectF(to.x * scale, to.y * scale, to.width * scale, to.height * scale), source,
                    QRectF(from.x, from.y, from.width, from.height));
  painter.restore();
}

bool QtPictures::copyToClipboard(ObjectId source) {
  const QImage image = picture(source);
  if (image.isNull()) return false;
  // Cleared before setting, so no earlier content of another format is left beside the image.
  QGuiApplication::clipboard()->clear();
  QGuiApplication::clipboard()->setImage(image);
  return true;
}

bool QtPictures::pasteFromClipboard(ObjectId destination) {
  const QImage image = QGuiApplication::clipboard()->image();
  if (image.isNull()) {
    ReportError(layer_.engine(), ErrorCode::UnknownCause, MsgIcon::Warning,
                ErrorDetailText(ErrorDetail::NoPictureOnClipboard));
    return false;
  }
  // A pasted picture is converted to RGB32 and may resize the destination through Fit::Auto.
  return setPicture(destination, rgb32(image), Fit::Auto);
}

bool QtPictures::capture(CaptureSource source, ObjectId destination) {
  QImage image;
  // Every source other than ActiveWindow grabs the primary screen.
  if (source == CaptureSource::ActiveWindow) {
    // Only our own windows: what another program shows is not ours to read here.
    if (QWidget* active = QApplication::activeWindow()) image = rgb32(active->grab().toImage());
  } else if (QScreen* screen = QGuiApplication::primaryScreen();
             screen && QGuiApplication::platformName() != u"offscreen") {
    image = rgb32(screen->grabWindow(0).toImage());
  }
  if (image.isNull()) {
    ReportError(layer_.engine(), ErrorCode::UnknownCause, MsgIcon::Warning,
                ErrorDetailText(source == CaptureSource::Screen ? ErrorDetail::ScreenCaptureUnavailable
                                                                : ErrorDetail::NoActiveWindow));
    return false;
  }
  // A picture box with automatic sizing takes the size of what is captured; any other
  // destination keeps what fits.
  if (ObjectEntry* e = layer_.entry(destination); e && e->kind == Kind::Picture && e->widget)
    if (Canvas* canvas = CanvasOf(e->widget.data()); canvas && canvas->autoSize)
      e->widget->resize(image.size());
  QImage target = picture(destination);
  if (target.isNull()) return false;
  // The capture is drawn at the top-left, clipped to the destination's size.
  QPainter(&target).drawImage(0, 0, image);
  return setPicture(destination, target, Fit::Kept);
}

bool QtPictures::shapeFromPicture(ObjectId window) {
  ObjectEntry* e = layer_.entry(window);
  if (!e || e->kind != Kind::Window || !e->widget) return false;
  const QImage image = picture(window);
  if (image.isNull()) return false;
  // ShapeRegion is given the widget's height along with the picture.
  QRegion region = ShapeRegion(image, e->widget->height());
  // Qt takes an empty mask for no mask at all; a picture of one colour leaves nothing of
  // the window, so its mask is a point outside it.
  if (region.isEmpty()) region = QRegion(-1, -1, 1, 1);
  e->widget->setMask(region);
  return true;
}

void QtPictures::removeShape(ObjectId window) {
  // clearMask gives the window back its full rectangle.
  if (ObjectEntry* e = layer_.entry(window); e && e->widget) e->widget->clearMask();
}

}  // namespace orv
