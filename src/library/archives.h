// Archives and backup: "圧縮", "解凍" and "バックアップ".
#pragma once

#include <cstdint>
#include <string>

#include "util/text.h"

namespace orv {

class Orv;

// The formats the language knows archives by; gca is known but cannot be read here.
enum class ArchiveFormat { kUnknown, kLzh, kCab, kZip, kTar, kRar, kGca };
// How a tar archive is compressed.
enum class ArchiveCompression { kNone, kGzip, kBzip2, kCompress };

struct ArchiveKind {
  ArchiveFormat format = ArchiveFormat::kUnknown;
  ArchiveCompression compression = ArchiveCompression::kNone;
};

// The kind an archive's extension names ("tgz" is a tar compressed with gzip); unknown for
// any other extension. Letter case does not matter.
ArchiveKind ArchiveKindOfExtension(TextView extension);
// The format of an existing archive, read from its content; unknown when it is none of
// lzh, zip, cab, tar (compressed or not) and rar, or cannot be read.
ArchiveFormat DetectArchiveFormat(const std::string& path);
// The format's name in capitals ("ZIP"), as messages show it.
Text ArchiveFormatName(ArchiveFormat format);

// The bound on what "解凍" writes. No honest archive comes near a thousand times its
// own size (deflate cannot pass about 1,030:1); an archive that would is a trap meant to
// fill the disk. The user may allow more with ORVANTA_UNPACK_RATIO (0: no ratio bound).
inline constexpr double kUnpackRatio = 1000;
// What any archive may write whatever its size, so that a small archive of text is not
// refused.
inline constexpr uint64_t kUnpackFloor = uint64_t{1} << 20;
// The space an extraction always leaves free: a twentieth of the file system, at most
// 1 GiB.
inline constexpr uint64_t kUnpackReserveCap = uint64_t{1} << 30;
// How many bytes an extraction may write: at most `ratio` times the archive's size (but
// at least kUnpackFloor; no such bound when ratio is 0), and never so much that less
// than the reserve stays free of the destination's `freeBytes` (of `totalBytes`).
uint64_t UnpackAllowance(uint64_t archiveBytes, uint64_t freeBytes, uint64_t totalBytes,
                         double ratio);

// Binds the family's commands and functions to their rows.
void RegisterArchives(Orv& engine);

}  // namespace orv
