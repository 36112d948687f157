// Image lists: the small pictures that list views, tree views and tool bars show beside
// their items. A control keeps its own lists (made on first need), numbered by purpose
// (0 the large or only list, 1 the small list of a list view); each list holds pictures
// of one size, numbered from 1, each under a key so a file is added only once.
#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "util/text.h"

namespace orv {

// Reads a picture for an image list: a picture file, an icon of a library or program as
// file,index[,大|小], an icon file, or another element's picture; `side` says which icon
// size is wanted (0: the picture's own size). A null image when it cannot be read: image
// lists swallow their errors.
using ImageReader = std::function<QImage(TextView spec, int side)>;
// The window module's picture loader sets it at start.
void SetImageReader(ImageReader reader);

class ImageList {
 public:
  // `side` 0: pictures keep their own size.
  explicit ImageList(int side) : side_(side) {}

  int side() const { return side_; }
  int count() const { return static_cast<int>(images_.size()); }
  // The picture numbered `n` (from 1); an empty icon when there is none.
  QIcon icon(int n) const;
  // The number of the picture under `key`, 0 when none.
  int find(TextView key) const;
  // Adds a picture read from `file` under `key` (the file text when empty): a file added
  // before is not read again and keeps its number. An existing picture under a given key
  // is replaced. The picture's number, 0 when it cannot be read.
  int add(TextView file, TextView key = {});
  // Adds a picture already read (the window's icon).
  int addImage(const QImage& image, TextView key);
  void clear() { images_.clear(); }

  // Pixels of this colour in pictures without transparency of their own are left out.
  QColor mask{128, 128, 0};

 private:
  struct Entry {
    Text key;
    QImage image;
  };
  QImage fitted(const QImage& image) const;

  int side_;
  std::vector<Entry> images_;
};

// The image lists of one control, made on first need.
class ImageLists {
 public:
  // List `id`, made now when it does not exist yet: with `side` not 0 its pictures are
  // side × side and the icon of the control's window is its picture 1.
  ImageList& create(int id, int side, const QWidget* control);
  // List `id`, or nullptr before it is made.
  ImageList* get(int id) const;
  bool empty() const { return lists_.empty(); }
  void clear() { lists_.clear(); }

 private:
  std::map<int, std::unique_ptr<ImageList>> lists_;
};

}  // namespace orv
