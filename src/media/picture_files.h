// Picture files read and written on Qt's image readers and writers, with the checks a
// file from anywhere needs: the header is read with bounds checks before any pixel, a
// header that claims a huge picture is refused, and the reader's allocation is limited.
// Icons inside Windows programs and libraries come from a bounds-checked resource reader.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <optional>
#include <string>

#include "objects/canvas.h"

namespace orv {

enum class PictureFailure {
  None,
  NotFound,       // no such file or folder
  NotPng,         // a ".png" file without the PNG signature: refused without a message
  Unreadable,     // the file is damaged or not a picture the readers know
  TooLarge,       // the header claims more pixels than a picture may have
  Metafile,       // WMF and EMF: no reader here
  NoIcon,         // a program or library without the icon asked for
};

struct PictureRead {
  QImage image;
  PictureFailure failure = PictureFailure::None;
  QString reason;  // the reader's own words, for the report
  int status = 0;  // why an unreadable file failed: 2 it cannot be read, 3 an unknown
                   // format, 4 damaged data, 1 anything else
};

// Which icon of a program, library or icon file: none for an icon file read whole.
enum class IconSize { Whole, Small, Large };

// The largest picture read or made: sides and pixels.
inline constexpr int kMaxPictureSide = kMaxSurfaceSide;
inline constexpr qint64 kMaxPicturePixels = kMaxSurfacePixels;

// Reads a picture file by its extension (lower case, without the dot).
PictureRead ReadPictureFile(const std::string& path, const QString& extension, int iconNumber,
                            IconSize size);

// Checks the start of a PNG file: its signature and its header chunk.
PictureFailure CheckPngHeader(const QByteArray& start);

// The icon group `index` (from 0; a negative number -n is the group of resource id n) of
// a Windows program or library, as the bytes of an icon file holding the one icon of the
// size asked for; none when the file has no such icon or is not a program image.
std::optional<QByteArray> IconFromProgram(const QByteArray& program, int index, IconSize size);

// One icon of an icon file, by size; none when the file holds no icon.
std::optional<QImage> IconOfIconFile(const QByteArray& file, IconSize size);

// Writes the picture in the format the extension names (png, jpg, jpeg, bmp, gif, ico;
// any other extension: bmp). `quality` 1 … 100 for JPEG. False with the reason when the
// file could not be written.
bool WritePictureFile(const QImage& image, const std::string& path, const QString& extension,
                      int quality, bool progressive, QString& reason);

// The picture as a GIF file (a palette of at most 256 colours: exact when the picture has
// that few, else reduced to a colour cube).
QByteArray EncodeGif(const QImage& image);

}  // namespace orv
