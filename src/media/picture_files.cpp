/*
 * Reads picture files into QImages and writes QImages to files, with its own readers for icons
 * stored inside program images and its own GIF encoder. ReadPictureFile chooses its path by
 * extension: program files go through ProgramResources and IconFromProgram, which rebuild a
 * one-icon ICO file for Qt's reader; ICO files at a chosen size go through IconOfIconFile; PNG
 * files must first pass CheckPngHeader; the rest go to QImageReader with a size check before
 * decoding. WritePictureFile writes through QSaveFile and cancels on any error, using EncodeGif
 * for GIF and QImageWriter for every other format.
 */
#include "media/picture_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>
#include <cerrno>
#include <cstdio>
#include <map>
#include <unordered_map>

namespace orv {
namespace {

// Little-endian reads that answer none past the end of the data.
struct Bytes {
  // Only a reference is kept, so the byte array must outlive these reads.
  const QByteArray& data;
  std::optional<uint32_t> u8(qint64 at) const {
    if (at < 0 || at >= data.size()) return std::nullopt;
    return static_cast<uint8_t>(data[at]);
  }
  std::optional<uint32_t> u16(qint64 at) const {
    auto a = u8(at), b = u8(at + 1);
    if (!a || !b) return std::nullopt;
    // Little-endian: the bytes 0x34, 0x12 give 0x1234.
    return *a | *b << 8;
  }
  std::optional<uint32_t> u32(qint64 at) const {
    auto a = u16(at), b = u16(at + 2);
    if (!a || !b) return std::nullopt;
    return *a | *b << 16;
  }
  bool has(qint64 at, qint64 length) const {
    // Comparing the length with the bytes that remain avoids computing at + length, which could
    // overflow.
    return at >= 0 && length >= 0 && at <= data.size() && length <= data.size() - at;
  }
};

constexpr uint32_t kIconType = 3;
constexpr uint32_t kIconGroupType = 14;

// The resources of a program image: its resource directory and the map from addresses in
// memory to places in the file.
class ProgramResources {
 public:
  // Parsing happens at construction; valid() is true only when a resource directory was located.
  explicit ProgramResources(const QByteArray& data) : b_{data} { parse(); }
  bool valid() const { return root_ >= 0; }

  // The entries (name or id, then the offset of their data or subdirectory) of a directory.
  struct Entry {
    bool named = false;
    uint32_t id = 0;
    uint32_t offset = 0;
    bool directory = false;
  };
  std::optional<std::vector<Entry>> directory(uint32_t offset) const {
    const qint64 at = root_ + offset;
    // The counts of named and numbered entries sit at 12 and 14, and the 8-byte entries follow
    // from 16.
    auto named = b_.u16(at + 12), ids = b_.u16(at + 14);
    if (!named || !ids || !b_.has(at + 16, (*named + *ids) * 8ll)) return std::nullopt;
    std::vector<Entry> entries;
    for (uint32_t i = 0; i < *named + *ids; ++i) {
      // The has() check above covers every entry, so these reads cannot come back empty.
      const uint32_t name = *b_.u32(at + 16 + i * 8), data = *b_.u32(at + 20 + i * 8);
      // The high bit of the name marks a named entry and the high bit of the data a subdirectory;
      // the low 31 bits are the offset from the root.
      entries.push_back({(name & 0x80000000u) != 0, name & 0x7fffffffu, data & 0x7fffffffu,
                         (data & 0x80000000u) != 0});
    }
    return entries;
  }
  // The bytes of the first language of an entry of a type's directory.
  std::optional<QByteArray> leaf(const Entry& entry) const {
    // The path runs type, then id, then language directory, then data entry; only the first
    // language is used.
    if (!entry.directory) return std::nullopt;
    auto languages = directory(entry.offset);
    if (!languages || languages->empty() || (*languages)[0].directory) return std::nullopt;
    const qint64 at = root_ + (*languages)[0].offset;
    // The data entry gives an address in memory and a size; the address is turned into a file
    // offset through the section table.
    auto rva = b_.u32(at), size = b_.u32(at + 4);
    if (!rva || !size) return std::nullopt;
    auto place = fileOffset(*rva);
    if (!place || !b_.has(*place, *size)) return std::nullopt;
    return b_.data.mid(*place, *size);
  }
  // The directory of one resource type.
  std::optional<std::vector<Entry>> type(uint32_t id) const {
    auto types = directory(0);
    if (!types) return std::nullopt;
    for (const Entry& e : *types)
      if (!e.named && e.id == id && e.directory) return directory(e.offset);
    return std::nullopt;
  }

 private:
  void parse() {
    // At least 64 bytes starting with "MZ" make the read at 0x3c, the offset of the PE header,
    // always in range.
    if (b_.data.size() < 64 || b_.data[0] != 'M' || b_.data[1] != 'Z') return;
    const qint64 pe = *b_.u32(0x3c);
    // Requiring 24 bytes here makes the reads at pe + 6 and pe + 20 in range.
    if (!b_.has(pe, 24) || b_.data.mid(pe, 4) != QByteArray("PE\0\0", 4)) return;
    const uint32_t sections = *b_.u16(pe + 6), optionalSize = *b_.u16(pe + 20);
    const qint64 optional = pe + 24;
    auto magic = b_.u16(optional);
    if (!magic || (*magic != 0x10b && *magic != 0x20b)) return;
    // The magic selects one of two layouts, whose data directories start 96 or 112 bytes in, with
    // their count just before.
    const qint64 directories = optional + (*magic == 0x10b ? 96 : 112);
    auto count = b_.u32(directories - 4);
    // The resources are the third data directory (at +16), so there must be at least three, and
    // they must lie inside the stated optional header.
    if (!count || *count < 3 || directories + 24 > optional + optionalSize) return;
    auto resourceRva = b_.u32(directories + 16);
    if (!resourceRva || *resourceRva == 0) return;
    const qint64 table = optional + optionalSize;
    if (!b_.has(table, sections * 40ll)) return;
    for (uint32_t i = 0; i < sections; ++i) {
      const qint64 s = table + i * 40;
      // From each 40-byte section header: the address in memory, the larger of its two sizes, and
      // its place in the file.
      sections_.push_back({*b_.u32(s + 12), std::max(*b_.u32(s + 8), *b_.u32(s + 16)), *b_.u32(s + 20)});
    }
    if (auto root = fileOffset(*resourceRva)) root_ = *root;
  }
  std::optional<qint64> fileOffset(uint32_t rva) const {
    for (const Section& s : sections_)
      if (rva >= s.address && rva - s.address < s.size) return qint64(s.file) + (rva - s.address);
    return std::nullopt;
  }

  struct Section {
    uint32_t address, size, file;
  };
  Bytes b_;
  std::vector<Section> sections_;
  qint64 root_ = -1;
};

// The entry of an icon directory (14 bytes in a group, 16 in a file) that fits the size
// best: the right width first, then the most colours.
int bestIcon(const std::vector<std::pair<int, int>>& widthsAndBits, IconSize size) {
  const int want = size == IconSize::Small ? 16 : 32;
  int best = -1, bestScore = 0;
  for (size_t i = 0; i < widthsAndBits.size(); ++i) {
    const auto [width, bits] = widthsAndBits[i];
    // An exact width scores 100000 plus the bits; any other width 50000 less 100 per pixel off.
    // For 32 wanted, a 32-pixel 4-bit icon (100004) beats a 48-pixel 32-bit one (48432). Ties keep
    // the earlier entry, and an empty list gives -1.
    const int score = (width == want ? 100000 : 50000 - std::abs(width - want) * 100) + bits;
    if (best < 0 || score > bestScore) best = static_cast<int>(i), bestScore = score;
  }
  return best;
}

// Builds an ICO file of one image: a 6-byte header (0, type 1, count 1), one 16-byte entry whose
// first 8 bytes come from the group entry, the image size, then offset 22 (6 + 16), then the image
// bytes.
QByteArray iconFileOf(const QByteArray& entry12, const QByteArray& image) {
  QByteArray file;
  auto put16 = [&](uint32_t v) { file.append(char(v & 0xff)).append(char(v >> 8 & 0xff)); };
  put16(0), put16(1), put16(1);
  file.append(entry12.left(8));  // width, height, colours, reserved, planes, bits
  put16(image.size() & 0xffff), put16(uint32_t(image.size()) >> 16);
  put16(22), put16(0);
  return file + image;
}

QImage decode(const QByteArray& bytes, const char* format, QString& reason) {
  QBuffer buffer;
  buffer.setData(bytes);
  QImageReader reader(&buffer, format);
  QImage image = reader.read();
  // The reason is only written on failure.
  if (image.isNull()) reason = reader.errorString();
  return image;
}

// The PNG library prints its own complaints about a damaged file on standard error before
// Qt's reader sees them; the script hears of the failure through its own report only.
class StandardErrorSilenced {
 public:
  // Flushing first sends pending output to the real standard error; if dup fails, saved_ stays -1,
  // nothing is redirected and the destructor restores nothing.
  StandardErrorSilenced() {
    std::fflush(stderr);
    saved_ = ::dup(STDERR_FILENO);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && null >= 0) ::dup2(null, STDERR_FILENO);
    if (null >= 0) ::close(null);
  }
  ~StandardErrorSilenced() {
    std::fflush(stderr);
    if (saved_ < 0) return;
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
  }
  StandardErrorSilenced(const StandardErrorSilenced&) = delete;
  StandardErrorSilenced& operator=(const StandardErrorSilenced&) = delete;

 private:
  int saved_ = -1;
};

// The status numbers: 2 for a missing file or device error, 3 for an unknown format, 4 for damaged
// data, 1 for anything else.
int readerStatus(QImageReader::ImageReaderError error) {
  switch (error) {
    case QImageReader::FileNotFoundError:
    case QImageReader::DeviceError:
      return 2;
    case QImageReader::UnsupportedFormatError:
      return 3;
    case QImageReader::InvalidDataError:
      return 4;
    default:
      return 1;
  }
}

bool tooLarge(QSize size) {
  // The product is taken in qint64 so that large sides cannot overflow int.
  return size.width() > kMaxPictureSide || size.height() > kMaxPictureSide ||
         qint64(size.width()) * size.height() > kMaxPicturePixels;
}

}  // namespace

PictureFailure CheckPngHeader(const QByteArray& start) {
  static const QByteArray kSignature("\x89PNG\r\n\x1a\n", 8);
  if (!start.startsWith(kSignature)) return PictureFailure::NotPng;
  // Signature, then the header chunk: length 13, "IHDR", width and height big-endian.
  if (start.size() < 24 || start.mid(12, 4) != "IHDR") return PictureFailure::Unreadable;
  auto be32 = [&](int at) {
    return uint32_t(uint8_t(start[at])) << 24 | uint32_t(uint8_t(start[at + 1])) << 16 |
           uint32_t(uint8_t(start[at + 2])) << 8 | uint8_t(start[at + 3]);
  };
  const uint32_t width = be32(16), height = be32(20);
  if (width == 0 || height == 0) return PictureFailure::Unreadable;
  if (width > uint32_t(kMaxPictureSide) || height > uint32_t(kMaxPictureSide) ||
      qint64(width) * height > kMaxPicturePixels)
    return PictureFailure::TooLarge;
  return PictureFailure::None;
}

// A non-negative index picks the group by position; a negative one picks the group whose number is
// -index (-5 picks number 5), and with duplicate numbers the last match wins.
std::optional<QByteArray> IconFromProgram(const QByteArray& program, int index, IconSize size) {
  ProgramResources resources(program);
  if (!resources.valid()) return std::nullopt;
  auto groups = resources.type(kIconGroupType);
  if (!groups || groups->empty()) return std::nullopt;
  const ProgramResources::Entry* group = nullptr;
  if (index >= 0) {
    if (index < static_cast<int>(groups->size())) group = &(*groups)[index];
  } else {
    for (const auto& e : *groups)
      if (!e.named && e.id == uint32_t(-static_cast<int64_t>(index))) group = &e;
  }
  if (!group) return std::nullopt;
  auto groupData = resources.leaf(*group);
  if (!groupData) return std::nullopt;
  Bytes g{*groupData};
  auto count = g.u16(4);
  // The group header must have type 1 at offset 2 and the count at 4, followed by 14-byte entries
  // from 6.
  if (g.u16(2) != 1u || !count || !g.has(6, *count * 14ll)) return std::nullopt;
  std::vector<std::pair<int, int>> choices;
  for (uint32_t i = 0; i < *count; ++i) {
    const int width = *g.u8(6 + i * 14);
    // A width byte of 0 stands for 256; the bit count sits at offset 6 of the entry and the icon's
    // resource number at 12.
    choices.emplace_back(width == 0 ? 256 : width, *g.u16(6 + i * 14 + 6));
  }
  const int chosen = bestIcon(choices, size);
  if (chosen < 0) return std::nullopt;
  const uint32_t id = *g.u16(6 + chosen * 14 + 12);
  auto icons = resources.type(kIconType);
  if (!icons) return std::nullopt;
  for (const auto& e : *icons)
    if (!e.named && e.id == id)
      if (auto image = resources.leaf(e))
        return iconFileOf(groupData->mid(6 + chosen * 14, 12), *image);
  return std::nullopt;
}

std::optional<QImage> IconOfIconFile(const QByteArray& file, IconSize size) {
  QBuffer buffer;
  buffer.setData(file);
  QImageReader reader(&buffer, "ico");
  std::vector<QImage> images;
  std::vector<std::pair<int, int>> choices;
  // A negative count reads nothing; unreadable images are skipped in both lists, so the chosen
  // index fits the images.
  for (int i = 0; i < std::max(reader.imageCount(), 0); ++i) {
    if (!reader.jumpToImage(i)) break;
    QImage image = reader.read();
    if (image.isNull()) continue;
    choices.emplace_back(image.width(), image.depth());
    images.push_back(image);
  }
  const int chosen = bestIcon(choices, size);
  if (chosen < 0) return std::nullopt;
  return images[chosen];
}

PictureRead ReadPictureFile(const std::string& path, const QString& extension, int iconNumber,
                            IconSize size) {
  // The readers refuse to allocate more than this for one picture.
  QImageReader::setAllocationLimit(static_cast<int>(kMaxPicturePixels * 4 / (1024 * 1024)));
  PictureRead result;
  if (extension == u"wmf" || extension == u"emf") {
    result.failure = PictureFailure::Metafile;
    return result;
  }
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly)) {
    result.failure = PictureFailure::NotFound;
    result.reason = file.errorString();
    return result;
  }
  const bool program = extension == u"exe" || extension == u"dll" || extension == u"cpl";
  // ICO files wanted whole take the general path below.
  if (program || (extension == u"ico" && size != IconSize::Whole)) {
    const QByteArray data = file.readAll();
    if (program) {
      auto icon = IconFromProgram(data, iconNumber, size);
      if (!icon) {
        result.failure = PictureFailure::NoIcon;
        return result;
      }
      result.image = decode(*icon, "ico", result.reason);
    } else if (auto icon = IconOfIconFile(data, size)) {
      result.image = *icon;
    }
    // Both icon paths mark a null result unreadable; the ICO file path leaves the reason empty.
    if (result.image.isNull()) result.failure = PictureFailure::Unreadable;
    return result;
  }
  if (extension == u"png") {
    // peek() does not consume, so the reader below still starts at the first byte.
    result.failure = CheckPngHeader(file.peek(24));
    if (result.failure != PictureFailure::None) return result;
  }
  QImageReader reader(&file);
  reader.setDecideFormatFromContent(true);
  std::optional<StandardErrorSilenced> silenced;
  // The silencing lasts until return, covering both the size query and the decoding.
  if (extension == u"png") silenced.emplace();
  // The claimed size comes from the header before decoding; when it is unknown the check is
  // skipped and only the allocation limit applies.
  const QSize claimed = reader.size();
  if (claimed.isValid() && tooLarge(claimed)) {
    result.failure = PictureFailure::TooLarge;
    return result;
  }
  result.image = reader.read();
  if (result.image.isNull()) {
    result.failure = PictureFailure::Unreadable;
    result.reason = reader.errorString();
    result.status = readerStatus(reader.error());
  }
  return result;
}

QByteArray EncodeGif(const QImage& picture) {
  const QImage image = picture.convertToFormat(QImage::Format_RGB32);
  const int w = image.width(), h = image.height();
  // The palette: the picture's own colours when there are at most 256, else a colour cube.
  std::map<QRgb, int> colours;
  // Collection stops at the 257th colour, since that is enough to know the exact palette cannot be
  // used.
  for (int y = 0; y < h && colours.size() <= 256; ++y)
    for (int x = 0; x < w && colours.size() <= 256; ++x) colours.emplace(image.pixel(x, y) | 0xff000000u, 0);
  const bool exact = colours.size() <= 256;
  std::vector<QRgb> palette;
  if (exact) {
    // The map is sorted, so the palette is in ascending RGB order and each colour's index is its
    // place there.
    for (auto& [rgb, index] : colours) index = static_cast<int>(palette.size()), palette.push_back(rgb);
  } else {
    for (int r = 0; r < 6; ++r)
      for (int g = 0; g < 6; ++g)
        for (int b = 0; b < 6; ++b) palette.push_back(qRgb(r * 51, g * 51, b * 51));
  }
  auto indexOf = [&](QRgb p) {
    if (exact) return colours.at(p | 0xff000000u);
    // Each channel goes to the nearest of six levels: 127 gives (127 + 25) / 51 = 2, level 102;
    // the index is r × 36 + g × 6 + b.
    auto level = [](int v) { return (v + 25) / 51; };
    return level(qRed(p)) * 36 + level(qGreen(p)) * 6 + level(qBlue(p));
  };
  int bits = 1;
  while ((1u << bits) < palette.size()) ++bits;
  palette.resize(size_t(1) << bits, 0);

  QByteArray out("GIF89a");
  auto put16 = [&](int v) { out.append(char(v & 0xff)).append(char(v >> 8 & 0xff)); };
  put16(w), put16(h);
  // The flags mark a global colour table with its size in the low bits; the background index and
  // aspect ratio are zero.
  out.append(char(0x80 | 0x70 | (bits - 1))).append('\0').append('\0');
  for (QRgb c : palette) out.append(char(qRed(c))).append(char(qGreen(c))).append(char(qBlue(c)));
  out.append(',');
  // One image descriptor at 0, 0 covering the whole picture, with no local colour table.
  put16(0), put16(0), put16(w), put16(h);
  out.append('\0');

  // LZW, codes written from the lowest bit, in blocks of at most 255 bytes.
  const int minimum = std::max(bits, 2);
  out.append(char(minimum));
  // The clear and end codes follow the palette codes, and new codes start just after them.
  const int clear = 1 << minimum, end = clear + 1;
  QByteArray data;
  uint32_t accumulator = 0;
  int pending = 0, width = minimum + 1, next = end + 1;
  // Codes are packed from the lowest bit up; after each code, the width grows once `next` reaches
  // 2^width, up to 12 bits.
  auto emit = [&](int code) {
    accumulator |= uint32_t(code) << pending;
    pending += width;
    while (pending >= 8) {
      data.append(char(accumulator & 0xff));
      accumulator >>= 8;
      pending -= 8;
    }
    if (next >= (1 << width) && width < 12) ++width;
  };
  std::unordered_map<uint32_t, int> table;
  emit(clear);
  int prefix = -1;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int k = indexOf(image.pixel(x, y));
      if (prefix < 0) {
        prefix = k;
        continue;
      }
      // The key joins the prefix code, at most 4095, with the 8-bit pixel index.
      const uint32_t key = uint32_t(prefix) << 8 | uint32_t(k);
      if (auto found = table.find(key); found != table.end()) {
        prefix = found->second;
        continue;
      }
      emit(prefix);
      prefix = k;
      // Once 4095 codes are in use, a clear code resets the table and the code width instead of
      // adding an entry.
      if (next >= 4095) {
        emit(clear);
        table.clear();
        next = end + 1;
        width = minimum + 1;
      } else {
        table.emplace(key, next++);
      }
    }
  if (prefix >= 0) emit(prefix);
  emit(end);
  // Bits left over after the end code are flushed as one last byte.
  if (pending > 0) data.append(char(accumulator & 0xff));
  // The data goes out in sub-blocks of at most 255 bytes, each after its length byte.
  for (qsizetype at = 0; at < data.size(); at += 255) {
    const qsizetype n = std::min<qsizetype>(255, data.size() - at);
    out.append(char(n)).append(data.mid(at, n));
  }
  // An empty block ends the image data, and ';' ends the file.
  out.append('\0').append(';');
  return out;
}

bool WritePictureFile(const QImage& image, const std::string& path, const QString& extension,
                      int quality, bool progressive, QString& reason) {
  QSaveFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::WriteOnly)) {
    reason = file.errorString();
    return false;
  }
  if (extension == u"gif") {
    const QByteArray gif = EncodeGif(image);
    if (file.write(gif) != gif.size()) reason = file.errorString();
  } else {
    const bool jpeg = extension == u"jpg" || extension == u"jpeg";
    const char* format = jpeg                    ? "jpeg"
                         : extension == u"png"   ? "png"
                         : extension == u"ico"   ? "ico"
                                                 : "bmp";
    QImageWriter writer(&file, format);
    if (jpeg) {
      writer.setQuality(quality);
      writer.setProgressiveScanWrite(progressive);
    }
    QImage written = image;
    // An icon holds at most 256 × 256 pixels.
    if (extension == u"ico" && (image.width() > 256 || image.height() > 256))
      written = image.scaled(256, 256, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (!writer.write(written)) reason = writer.errorString();
  }
  // Cancelling on any error discards the written data, so a file already at the path is left as it
  // was.
  if (!reason.isEmpty()) {
    file.cancelWriting();
    return false;
  }
  if (!file.commit()) {
    reason = file.errorString();
    return false;
  }
  return true;
}

}  // namespace orv
