// Where the executable image of a program file ends.
#include "host/executable_image.h"

#include <algorithm>

namespace orv {

namespace {

// Reads little- or big-endian whole numbers of 2, 4 or 8 bytes at an offset, refusing
// offsets outside the file.
class ByteReader {
 public:
  ByteReader(std::string_view bytes, bool bigEndian) : bytes_(bytes), bigEndian_(bigEndian) {}

  std::optional<uint64_t> read(uint64_t offset, unsigned width) const {
    if (offset > bytes_.size() || bytes_.size() - offset < width) return std::nullopt;
    uint64_t value = 0;
    for (unsigned i = 0; i < width; ++i) {
      const unsigned index = bigEndian_ ? i : width - 1 - i;
      value = (value << 8) | static_cast<unsigned char>(bytes_[offset + index]);
    }
    return value;
  }

 private:
  std::string_view bytes_;
  bool bigEndian_;
};

// Field offsets of the ELF header and its tables, which differ between 32 and 64 bit.
struct ElfLayout {
  unsigned word;  // the width of addresses and offsets
  uint64_t phoff, shoff, phentsize, phnum, shentsize, shnum;
  uint64_t phOffset, phFilesz;        // within a program header
  uint64_t shType, shOffset, shSize;  // within a section header
};

constexpr ElfLayout kElf32{4, 0x1C, 0x20, 0x2A, 0x2C, 0x2E, 0x30, 0x04, 0x10, 0x04, 0x10, 0x14};
constexpr ElfLayout kElf64{8, 0x20, 0x28, 0x36, 0x38, 0x3A, 0x3C, 0x08, 0x20, 0x04, 0x18, 0x20};

constexpr uint64_t kSectionNoBits = 8;  // a section that takes no space in the file

// `offset + size`, or nullopt when it overflows or passes the end of the file.
std::optional<uint64_t> endWithin(uint64_t offset, uint64_t size, uint64_t fileSize) {
  if (offset > fileSize || size > fileSize - offset) return std::nullopt;
  return offset + size;
}

}  // namespace

std::optional<uint64_t> ElfImageEnd(std::string_view file) {
  if (file.size() < 0x34 || file.substr(0, 4) != "\177ELF") return std::nullopt;
  const unsigned char elfClass = static_cast<unsigned char>(file[4]);
  const unsigned char byteOrder = static_cast<unsigned char>(file[5]);
  if ((elfClass != 1 && elfClass != 2) || (byteOrder != 1 && byteOrder != 2)) return std::nullopt;
  const ElfLayout& l = elfClass == 1 ? kElf32 : kElf64;
  const ByteReader r(file, byteOrder == 2);
  const uint64_t size = file.size();
  const uint64_t headerSize = elfClass == 1 ? 0x34 : 0x40;
  if (size < headerSize) return std::nullopt;  // the header itself is cut short

  auto phoff = r.read(l.phoff, l.word), shoff = r.read(l.shoff, l.word);
  auto phentsize = r.read(l.phentsize, 2), phnum = r.read(l.phnum, 2);
  auto shentsize = r.read(l.shentsize, 2), shnum = r.read(l.shnum, 2);
  if (!phoff || !shoff || !phentsize || !phnum || !shentsize || !shnum) return std::nullopt;

  uint64_t end = headerSize;

  if (*phnum > 0) {
    if (*phentsize < l.phFilesz + l.word) return std::nullopt;
    auto tableEnd = endWithin(*phoff, *phnum * *phentsize, size);
    if (!tableEnd) return std::nullopt;
    end = std::max(end, *tableEnd);
    for (uint64_t i = 0; i < *phnum; ++i) {
      const uint64_t entry = *phoff + i * *phentsize;
      auto offset = r.read(entry + l.phOffset, l.word);
      auto filesz = r.read(entry + l.phFilesz, l.word);
      if (!offset || !filesz) return std::nullopt;
      auto segmentEnd = endWithin(*offset, *filesz, size);
      if (!segmentEnd) return std::nullopt;
      end = std::max(end, *segmentEnd);
    }
  }

  if (*shoff != 0) {
    if (*shentsize < l.shSize + l.word) return std::nullopt;
    uint64_t count = *shnum;
    if (count == 0) {
      // More sections than the header can count: section 0 holds the number.
      auto extended = r.read(*shoff + l.shSize, l.word);
      if (!extended) return std::nullopt;
      count = *extended;
    }
    if (count > size / *shentsize) return std::nullopt;
    auto tableEnd = endWithin(*shoff, count * *shentsize, size);
    if (!tableEnd) return std::nullopt;
    end = std::max(end, *tableEnd);
    for (uint64_t i = 1; i < count; ++i) {
      const uint64_t entry = *shoff + i * *shentsize;
      auto type = r.read(entry + l.shType, 4);
      auto offset = r.read(entry + l.shOffset, l.word);
      auto sectionSize = r.read(entry + l.shSize, l.word);
      if (!type || !offset || !sectionSize) return std::nullopt;
      if (*type == kSectionNoBits) continue;
      auto sectionEnd = endWithin(*offset, *sectionSize, size);
      if (!sectionEnd) return std::nullopt;
      end = std::max(end, *sectionEnd);
    }
  }
  return end;
}

std::optional<uint64_t> PeImageEnd(std::string_view file) {
  if (file.substr(0, 2) != "MZ") return std::nullopt;
  const ByteReader r(file, false);
  // The header offset is read as 16 bits, as the packaged programs' reader always did.
  auto peHeader = r.read(0x3C, 2);
  if (!peHeader || r.read(*peHeader, 2) != uint64_t{'P' | ('E' << 8)}) return std::nullopt;
  auto sectionCount = r.read(*peHeader + 6, 2);
  if (!sectionCount || *sectionCount == 0) return std::nullopt;
  // The section table of a 32-bit image follows its 224-byte optional header.
  const uint64_t lastSection = *peHeader + 248 + (*sectionCount - 1) * 40;
  auto rawSize = r.read(lastSection + 16, 4);
  auto rawPointer = r.read(lastSection + 20, 4);
  if (!rawSize || !rawPointer) return std::nullopt;
  return endWithin(*rawPointer, *rawSize, file.size());
}

std::optional<uint64_t> ImageEnd(std::string_view file) {
  if (auto end = ElfImageEnd(file)) return end;
  return PeImageEnd(file);
}

}  // namespace orv
