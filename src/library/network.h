// Network: HTTP downloads and posts, downloads to files, and the FTP transfers that an
// FTP plug-in object carries out.
#pragma once

#include <string_view>

#include "util/encoding.h"
#include "util/text.h"

namespace orv {

class Orv;

// How the bytes of a fetched page become a value.
enum class PageEncoding { Cp932, EucJp, Iso2022Jp, Utf8, Binary };

// The decoding a kind word names, compared in half-width upper case: "EUC", "JIS",
// "SJIS", "UTF8", "BINARY" or "ﾊﾞｲﾅﾘ"; any other word means the Japanese code page.
PageEncoding EncodingOfKind(TextView kind);

// The decoding of a page fetched without a kind. The page's own declaration comes first:
// the charset of its <meta http-equiv="content-type"> tag, or, when it has no such tag,
// whatever its text names ("euc-jp", "iso-2022-jp", "utf-8", "shift_jis"). Then the
// charset of the response's Content-Type header. A page that names nothing is UTF-8 when
// its bytes are well-formed UTF-8 with some non-ASCII byte, else the Japanese code page.
PageEncoding DetectPageEncoding(std::string_view body, std::string_view contentType);

// The page's bytes as a value: decoded text with CR LF line breaks, or for Binary the
// decimal byte values joined with ",".
Text DecodePage(std::string_view body, PageEncoding encoding);

// The request body of a POST: the cells of an array value, unescaped, joined with "&",
// in the Japanese code page. The values go as they are; scripts encode them beforehand.
Bytes FormBody(TextView formData);

// Binds "ＨＴＴＰでダウンロード" and the commands "ダウンロード" and "アップロード".
void RegisterNetwork(Orv& engine);

}  // namespace orv
