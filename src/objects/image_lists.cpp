// Image lists: keyed pictures of one size, read through the window module's picture loader.
#include "objects/image_lists.h"

#include <QApplication>
#include <QBitmap>
#include <QPainter>
#include <QPixmap>

#include "util/japanese.h"

namespace orv {
namespace {

// The reader sits in a function-local static, so it exists before SetImageReader runs and stays
// empty until then; add returns 0 while it is empty.
ImageReader& reader() {
  static ImageReader r;
  return r;
}

}  // namespace

void SetImageReader(ImageReader r) {
  reader() = std::move(r);
}

QIcon ImageList::icon(int n) const {
  if (n < 1 || n > count()) return {};
  return QIcon(QPixmap::fromImage(images_[static_cast<size_t>(n - 1)].image));
}

int ImageList::find(TextView key) const {
  // The wanted key and each stored key both go through foldKey before comparing. The first equal
  // entry gives its number from 1.
  const Text folded = foldKey(key);
  for (size_t i = 0; i < images_.size(); ++i)
    if (foldKey(images_[i].key) == folded) return static_cast<int>(i) + 1;
  return 0;
}

QImage ImageList::fitted(const QImage& image) const {
  QImage out = image.convertToFormat(QImage::Format_ARGB32);
  // A picture without transparency of its own loses its mask colour.
  if (!image.hasAlphaChannel()) {
    const QRgb masked = mask.rgb();
    for (int y = 0; y < out.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
      for (int x = 0; x < out.width(); ++x)
        if ((line[x] & 0xFFFFFF) == (masked & 0xFFFFFF)) line[x] = 0;
    }
  }
  // The aspect ratio is kept, so a 32×16 picture in a list of side 16 becomes 16×8.
  if (side_ > 0 && (out.width() != side_ || out.height() != side_))
    out = out.scaled(side_, side_, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  return out;
}

int ImageList::addImage(const QImage& image, TextView key) {
  if (image.isNull()) return 0;
  // A non-empty key that already exists keeps its number and only swaps the picture. An empty key
  // always appends.
  if (!key.empty())
    if (int old = find(key)) {
      images_[static_cast<size_t>(old - 1)].image = fitted(image);
      return old;
    }
  images_.push_back({Text(key), fitted(image)});
  return count();
}

int ImageList::add(TextView file, TextView keyIn) {
  const Text spec = trim(file);
  if (spec.empty()) return 0;
  const Text key = trim(keyIn);
  // The same file is read once per list.
  if (key.empty())
    if (int known = find(spec)) return known;
  if (!reader()) return 0;
  const QImage image = reader()(spec, side_);
  if (image.isNull()) return 0;
  return addImage(image, key.empty() ? spec : key);
}

ImageList& ImageLists::create(int id, int side, const QWidget* control) {
  // The [] operator inserts an empty slot on first use. Later calls for the same id ignore `side`
  // and `control`.
  std::unique_ptr<ImageList>& slot = lists_[id];
  if (!slot) {
    slot = std::make_unique<ImageList>(side);
    if (side > 0) {
      QIcon windowIcon = control && control->window() ? control->window()->windowIcon() : QIcon();
      if (windowIcon.isNull()) windowIcon = QApplication::windowIcon();
      QImage first = windowIcon.pixmap(side, side).toImage();
      // A transparent placeholder still fills picture 1, so added pictures always start at 2 when
      // `side` is not 0.
      if (first.isNull()) {
        first = QImage(side, side, QImage::Format_ARGB32);
        first.fill(Qt::transparent);
      }
      slot->addImage(first, u"");
    }
  }
  return *slot;
}

ImageList* ImageLists::get(int id) const {
  auto it = lists_.find(id);
  return it == lists_.end() ? nullptr : it->second.get();
}

}  // namespace orv
