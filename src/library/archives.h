// Archives and backup: "圧縮", "解凍" and "バックアップ".
#pragma once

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

// Binds the family's commands and functions to their rows.
void RegisterArchives(Orv& engine);

}  // namespace orv
