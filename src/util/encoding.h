// Byte encodings: the Japanese code page (CP932) and the rules for reading text files.
#pragma once

#include <optional>
#include <string>

#include "util/text.h"

namespace orv {

using Bytes = std::string;

// CP932 through iconv ("CP932", never "SHIFT_JIS"). Characters CP932 cannot hold become "?".
Bytes toCp932(TextView text);
// Invalid byte sequences become U+FFFD; never fails.
Text fromCp932(std::string_view bytes);

// True when the bytes are well-formed UTF-8 (4-byte sequences included).
bool isValidUtf8(std::string_view bytes);

// Decodes a text file's bytes: a UTF-8 byte-order mark (dropped) or valid UTF-8 means
// UTF-8, anything else CP932. A lone LF becomes CR LF, as the language's line break is
// CR LF; a NUL byte stays a NUL character.
Text decodeTextFile(std::string_view bytes);

// Reads a whole file's bytes; nullopt when it cannot be read.
std::optional<Bytes> readFileBytes(const std::string& path);

// The light byte scramble of "簡易符号化" and of scrambled scripts: each byte b becomes
// key + 7 - b (mod 256), so applying it twice with the same key gives the bytes back. It
// hides text from a casual look only; anyone can undo it.
void ScrambleBytes(Bytes& bytes, long key);

}  // namespace orv
