// Text encodings: converters between script text and EUC-JP, ISO-2022-JP, UTF-8 and the
// Japanese code page (CP932), Base64 and URL encoding, byte texts and byte arrays, and the
// functions and the command built on them. Files and web pages use the same converters.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "util/encoding.h"
#include "util/text.h"

namespace orv {

class Orv;

// Byte texts: encoded bytes held in a script value, each byte read through CP932, so
// that a byte text of CP932 bytes is the plain text. Bytes that do not read back as
// themselves (a lead byte without its trail, a code with a twin elsewhere in CP932, a
// byte CP932 leaves unused) are each held as one character U+F780..U+F7FF, a range
// CP932 never produces; the conversion is therefore lossless both ways and the
// characters survive being written to a UTF-8 file and read back.
Text ByteText(std::string_view bytes);
Bytes ByteTextBytes(TextView text);

// EUC-JP. Reading stops at a NUL; a lone LF becomes CR LF. Two-byte codes go through
// their Shift_JIS code, so they read and write exactly as CP932 does (～ is U+FF5E);
// three-byte codes (0x8F) and characters whose CP932 code has no JIS X 0208 place use
// the eucJP-ms table; what has no code at all is written "?".
Text DecodeEucJp(std::string_view bytes);
Bytes EncodeEucJp(TextView text);

// ISO-2022-JP. Writing starts every single-byte run with ESC ( B (the first one too) and
// every double-byte run with ESC $ B, and ends in the single-byte set. Reading accepts
// ESC $ @, ESC $ B, ESC $ ( D (JIS X 0212), ESC ( B, ESC ( J and ESC ( I (half-width
// katakana); reading stops at a NUL and a lone LF becomes CR LF.
Text DecodeIso2022Jp(std::string_view bytes);
Bytes EncodeIso2022Jp(TextView text);

// UTF-8 of 1 to 4 bytes. Reading skips bytes that begin no well-formed sequence; a pair of
// three-byte surrogate halves reads as the pair. Writing turns a surrogate pair into one
// four-byte sequence and a lone surrogate into U+FFFD.
Text DecodeUtf8(std::string_view bytes);
Bytes EncodeUtf8(TextView text);

// Base64 with the standard alphabet and "=" padding, in lines of 72 characters joined
// with CR LF.
Text EncodeBase64(std::string_view bytes);
// Characters outside the alphabet are skipped; decoding stops at the first "=".
// `every100` runs after every 100 characters (to let pending events through).
Bytes DecodeBase64(TextView text, const std::function<void()>& every100 = {});

// URL encoding of bytes: " " becomes "+"; "@".."Z", "a".."z", "0".."9", "*", "-", "." and
// "_" stay; a byte of 0x80 or above is escaped together with the byte after it, so a
// double-byte character is never split; every other byte is escaped as "%XX".
Text UrlEncode(std::string_view bytes);

// The light scramble of "簡易符号化": each CP932 byte b becomes key + addend - b (mod 256),
// so applying it twice with the same key gives back the text. It hides text from a
// casual look only; anyone can undo it.
Text ScrambleText(TextView text, long key);

// Binds "符号化", "復元", "ＵＲＬ形式", "バイナリ配列", "変換", "簡易符号化" and the command
// "復元".
void RegisterEncodings(Orv& engine);

}  // namespace orv
