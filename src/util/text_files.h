// Writing files: whole files replaced through a temporary file and a rename, and the
// encoding and line ends of text files.
#pragma once

#include <string>
#include <string_view>

#include "util/encoding.h"
#include "util/text.h"

namespace orv {

// Writes `bytes` to a new file in the same folder as `path` and renames it over `path`,
// so that the old file stays whole when anything fails. Keeps an existing file's
// permissions and follows a symbolic link to the file it names. False on failure (errno
// tells why).
bool WriteFileReplacing(const std::string& path, std::string_view bytes);

// How new text files are written: UTF-8 with LF line ends (the default), or CP932 with
// CR LF for files that go back to Windows. ORVANTA_TEXT_ENCODING=cp932 selects the second
// at start; the command line can set it too.
enum class TextFileStyle { Utf8Lf, Cp932CrLf };
TextFileStyle NewTextFileStyle();
void SetNewTextFileStyle(TextFileStyle style);

// Script text (CR LF line breaks) as the bytes of a new text file in the chosen style.
Bytes EncodeNewTextFile(TextView text);

// Script text as the bytes to append to an existing text file whose bytes are `existing`:
// the file's encoding (UTF-8 when it has a byte-order mark or is valid UTF-8, CP932
// otherwise) and its line ends (CR LF when it holds any, LF otherwise) are kept; an empty
// file takes the new-file style.
Bytes EncodeForAppend(TextView text, std::string_view existing);

}  // namespace orv
