// Where the executable image of a program file ends, so that data appended after it can
// be found: the ELF programs of this system, and the Windows (PE) executables that
// packaged programs were made from before.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace orv {

// The end of an ELF image (32 or 64 bit, either byte order): the furthest end of the
// program segments, the sections that occupy file space and the section-header table.
// nullopt when the bytes are no ELF file or its tables point outside the file.
std::optional<uint64_t> ElfImageEnd(std::string_view file);

// The end of a Windows executable image: just past the raw data of the last section,
// found through the "MZ" header, the "PE" header and the section table as a 32-bit image
// lays them out. nullopt when a signature is missing or a table lies outside the file.
std::optional<uint64_t> PeImageEnd(std::string_view file);

// The end of the image, whichever of the two forms the file has.
std::optional<uint64_t> ImageEnd(std::string_view file);

}  // namespace orv
