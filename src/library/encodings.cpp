// Text encodings: the byte converters and the functions and the command built on them.
#include "library/encodings.h"

#include <errno.h>
#include <fcntl.h>
#include <iconv.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <bit>
#include <optional>

#include "core/engine.h"
#include "core/errors.h"
#include "core/evaluate.h"
#include "core/restrictions.h"
#include "core/statement.h"
#include "library/arguments.h"
#include "library/families.h"
#include "util/japanese.h"
#include "util/paths.h"
#include "util/serialize.h"
#include "util/text_files.h"

namespace orv {

namespace {

constexpr const char* kUtf16 = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";
// The table for what EUC-JP holds beyond the Shift_JIS arithmetic: it agrees with CP932
// on ～ － ＼ and the NEC signs, and places the IBM extensions in JIS X 0212.
constexpr const char* kEucMs = "EUC-JP-MS";

// Characters that hold the bytes of a byte text that CP932 cannot read back.
constexpr char16_t kByteEscapeBase = 0xF700;
bool isByteEscape(char16_t c) {
  return c >= 0xF780 && c <= 0xF7FF;
}

// The scramble's addend: any fixed number serves, as long as it never changes, or texts
// scrambled earlier would no longer come back.

inline unsigned char u8(char c) {
  return static_cast<unsigned char>(c);
}

bool isCp932Lead(unsigned b) {
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}
bool isCp932Trail(unsigned b) {
  return b >= 0x40 && b <= 0xFC && b != 0x7F;
}
bool isHalfWidthKana(unsigned b) {
  return b >= 0xA1 && b <= 0xDF;
}
bool isEucByte(unsigned b) {
  return b >= 0xA1 && b <= 0xFE;
}
bool isJisByte(unsigned b) {
  return b >= 0x21 && b <= 0x7E;
}

// One conversion through iconv, for the rare codes the arithmetic does not cover.
std::optional<std::string> iconvConvert(const char* to, const char* from, std::string_view in) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string out(in.size() * 4 + 8, '\0');
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  char* dst = out.data();
  size_t dstLeft = out.size();
  size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
  if (r != static_cast<size_t>(-1)) r = iconv(cd, nullptr, nullptr, &dst, &dstLeft);
  iconv_close(cd);
  if (r == static_cast<size_t>(-1) || srcLeft != 0) return std::nullopt;
  out.resize(out.size() - dstLeft);
  return out;
}

std::optional<Text> decodeWith(const char* charset, std::string_view bytes) {
  auto raw = iconvConvert(kUtf16, charset, bytes);
  if (!raw || raw->empty()) return std::nullopt;
  Text text(raw->size() / sizeof(char16_t), u'\0');
  std::copy(raw->begin(),
            raw->begin() + static_cast<std::ptrdiff_t>(text.size() * sizeof(char16_t)),
            reinterpret_cast<char*>(text.data()));
  return text;
}

std::optional<Bytes> encodeWith(const char* charset, TextView text) {
  return iconvConvert(
      charset, kUtf16,
      std::string_view(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t)));
}

// True when `text` is what CP932 reads from `bytes` and writes back as exactly `bytes`.
bool readsBackAs(std::string_view bytes, const Text& text) {
  if (text.empty()) return false;
  for (char16_t c : text)
    if (c == u'\uFFFD' || isByteEscape(c)) return false;
  return toCp932(text) == bytes;
}

// JIS X 0208 row and cell (0x21..0x7E each) to their Shift_JIS code.
void appendJisAsSjis(Bytes& out, unsigned j1, unsigned j2) {
  const unsigned s1 = ((j1 + 1) >> 1) + (j1 <= 0x5E ? 0x70 : 0xB0);
  const unsigned s2 = j2 + ((j1 & 1) ? (j2 >= 0x60 ? 0x20 : 0x1F) : 0x7E);
  out.push_back(static_cast<char>(s1));
  out.push_back(static_cast<char>(s2));
}

// A Shift_JIS code to its JIS X 0208 row and cell; false for codes beyond row 94 (the
// user-defined area and the IBM extensions of CP932).
bool sjisToJis(unsigned s1, unsigned s2, unsigned& j1, unsigned& j2) {
  if (!((s1 >= 0x81 && s1 <= 0x9F) || (s1 >= 0xE0 && s1 <= 0xEF)) || !isCp932Trail(s2))
    return false;
  const unsigned row = (s1 - (s1 <= 0x9F ? 0x70 : 0xB0)) << 1;
  if (s2 >= 0x9F) {
    j1 = row;
    j2 = s2 - 0x7E;
  } else {
    j1 = row - 1;
    j2 = s2 - (s2 >= 0x80 ? 0x20 : 0x1F);
  }
  return true;
}

// Gathers Shift_JIS bytes and reads them through CP932 in one go, with characters that
// come another way inserted in their place.
class SjisCollector {
 public:
  Bytes sjis;
  void add(Text text) {
    flush();
    out_ += text;
  }
  // A lone LF gains its CR; `previous` is the byte before it in the input.
  void addAscii(unsigned char b, int previous) {
    if (b == '\n' && previous != '\r') sjis.push_back('\r');
    sjis.push_back(static_cast<char>(b));
  }
  Text finish() {
    flush();
    return std::move(out_);
  }

 private:
  void flush() {
    if (sjis.empty()) return;
    out_ += fromCp932(sjis);
    sjis.clear();
  }
  Text out_;
};

std::string_view untilNul(std::string_view bytes) {
  return bytes.substr(0, bytes.find('\0'));
}

int previousByte(std::string_view bytes, size_t i) {
  return i == 0 ? -1 : u8(bytes[i - 1]);
}

// A file-kind word compared as the language compares kinds: upper case, full width.
Text kindKey(TextView kind) {
  return toFullWidth(toUpperCase(kind));
}

}  // namespace

// ---- byte texts ----

Text ByteText(std::string_view bytes) {
  if (bytes.empty()) return {};
  Text whole = fromCp932(bytes);
  if (readsBackAs(bytes, whole)) return whole;
  Text out;
  out.reserve(bytes.size());
  size_t i = 0;
  while (i < bytes.size()) {
    const unsigned char b = u8(bytes[i]);
    if (b < 0x80) {
      out.push_back(b);
      ++i;
      continue;
    }
    const size_t width = isCp932Lead(b) ? 2 : 1;
    if (i + width <= bytes.size()) {
      std::string_view unit = bytes.substr(i, width);
      Text t = fromCp932(unit);
      if (t.size() == 1 && readsBackAs(unit, t)) {
        out += t;
        i += width;
        continue;
      }
    }
    out.push_back(static_cast<char16_t>(kByteEscapeBase + b));
    ++i;
  }
  return out;
}

Bytes ByteTextBytes(TextView text) {
  size_t start = 0;
  Bytes out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (!isByteEscape(text[i])) continue;
    out += toCp932(text.substr(start, i - start));
    out.push_back(static_cast<char>(text[i] - kByteEscapeBase));
    start = i + 1;
  }
  if (start == 0) return toCp932(text);
  out += toCp932(text.substr(start));
  return out;
}

// ---- EUC-JP ----

Text DecodeEucJp(std::string_view input) {
  const std::string_view bytes = untilNul(input);
  SjisCollector c;
  size_t i = 0;
  while (i < bytes.size()) {
    const unsigned char b = u8(bytes[i]);
    const unsigned next = i + 1 < bytes.size() ? u8(bytes[i + 1]) : 0;
    if (b < 0x80) {
      c.addAscii(b, previousByte(bytes, i));
      ++i;
    } else if (b == 0x8E && isHalfWidthKana(next)) {
      c.sjis.push_back(static_cast<char>(next));
      i += 2;
    } else if (b == 0x8F && i + 2 < bytes.size() && isEucByte(next) &&
               isEucByte(u8(bytes[i + 2]))) {
      c.add(decodeWith(kEucMs, bytes.substr(i, 3)).value_or(u"\uFFFD"));
      i += 3;
    } else if (isEucByte(b) && isEucByte(next)) {
      appendJisAsSjis(c.sjis, b & 0x7F, next & 0x7F);
      i += 2;
    } else {
      c.add(u"\uFFFD");  // a byte that begins no EUC-JP character; what follows still reads
      ++i;
    }
  }
  return c.finish();
}

Bytes EncodeEucJp(TextView text) {
  const Bytes s = ByteTextBytes(text);
  Bytes out;
  out.reserve(s.size() + s.size() / 2);
  size_t i = 0;
  while (i < s.size()) {
    const unsigned char b = u8(s[i]);
    if (isHalfWidthKana(b)) {
      out.push_back('\x8E');
      out.push_back(static_cast<char>(b));
      ++i;
      continue;
    }
    if (isCp932Lead(b) && i + 1 < s.size() && isCp932Trail(u8(s[i + 1]))) {
      unsigned j1, j2;
      if (sjisToJis(b, u8(s[i + 1]), j1, j2)) {
        out.push_back(static_cast<char>(j1 | 0x80));
        out.push_back(static_cast<char>(j2 | 0x80));
      } else {
        // The user-defined area and the IBM extensions: JIS X 0212 where it has them.
        auto euc = encodeWith(kEucMs, fromCp932(s.substr(i, 2)));
        out += euc ? *euc : Bytes("?");
      }
      i += 2;
      continue;
    }
    out.push_back(static_cast<char>(b));  // ASCII, and any byte that begins no character
    ++i;
  }
  return out;
}

// ---- ISO-2022-JP ----

Text DecodeIso2022Jp(std::string_view input) {
  const std::string_view bytes = untilNul(input);
  enum Mode { kAscii, kKana, kJis0208, kJis0212 } mode = kAscii;
  SjisCollector c;
  size_t i = 0;
  while (i < bytes.size()) {
    const unsigned char b = u8(bytes[i]);
    if (b == 0x1B) {
      const unsigned second = i + 1 < bytes.size() ? u8(bytes[i + 1]) : 0;
      const unsigned third = i + 2 < bytes.size() ? u8(bytes[i + 2]) : 0;
      if (second == '$' && third == '(') {
        const unsigned fourth = i + 3 < bytes.size() ? u8(bytes[i + 3]) : 0;
        mode = fourth == 'D' ? kJis0212 : kJis0208;
        i += 4;
      } else {
        if (second == '$')
          mode = kJis0208;
        else
          mode = second == '(' && third == 'I' ? kKana : kAscii;
        i += 3;
      }
      continue;
    }
    if ((mode == kJis0208 || mode == kJis0212) && isJisByte(b)) {
      const unsigned next = i + 1 < bytes.size() ? u8(bytes[i + 1]) : 0;
      if (!isJisByte(next)) {
        c.add(u"\uFFFD");  // half a character
        ++i;
        continue;
      }
      if (mode == kJis0208) {
        appendJisAsSjis(c.sjis, b, next);
      } else {
        const char euc[3] = {'\x8F', static_cast<char>(b | 0x80), static_cast<char>(next | 0x80)};
        c.add(decodeWith(kEucMs, std::string_view(euc, 3)).value_or(u"\uFFFD"));
      }
      i += 2;
      continue;
    }
    if (mode == kKana && b >= 0x21 && b <= 0x5F) {
      c.sjis.push_back(static_cast<char>(b | 0x80));
      ++i;
      continue;
    }
    // One byte; control bytes (line ends) inside a double-byte run are taken the same way.
    c.addAscii(b, previousByte(bytes, i));
    ++i;
  }
  return c.finish();
}

Bytes EncodeIso2022Jp(TextView text) {
  const Bytes s = ByteTextBytes(text);
  enum Mode { kStart, kSingle, kDouble } mode = kStart;
  Bytes out;
  size_t i = 0;
  while (i < s.size()) {
    const unsigned char b = u8(s[i]);
    char single = static_cast<char>(b);
    if (isCp932Lead(b) && i + 1 < s.size() && isCp932Trail(u8(s[i + 1]))) {
      unsigned j1, j2;
      if (sjisToJis(b, u8(s[i + 1]), j1, j2)) {
        if (mode != kDouble) out += "\x1B$B";
        mode = kDouble;
        out.push_back(static_cast<char>(j1));
        out.push_back(static_cast<char>(j2));
        i += 2;
        continue;
      }
      single = '?';  // no JIS X 0208 code
      ++i;
    }
    if (mode != kSingle) out += "\x1B(B";
    mode = kSingle;
    out.push_back(single);
    ++i;
  }
  // Text that follows must not be read as double-byte codes.
  if (mode == kDouble) out += "\x1B(B";
  return out;
}

// ---- UTF-8 ----

Text DecodeUtf8(std::string_view bytes) {
  Text out;
  out.reserve(bytes.size());
  const size_t n = bytes.size();
  size_t i = 0;
  while (i < n) {
    const unsigned char c = u8(bytes[i]);
    if (c < 0x80) {
      out.push_back(c);
      ++i;
      continue;
    }
    size_t need = 0;
    unsigned low = 0x80, high = 0xBF;  // range of the second byte
    char32_t cp = 0;
    if (c >= 0xC2 && c <= 0xDF) {
      need = 1;
      cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      need = 2;
      cp = c & 0x0F;
      if (c == 0xE0) low = 0xA0;  // overlong
    } else if (c >= 0xF0 && c <= 0xF4) {
      need = 3;
      cp = c & 0x07;
      if (c == 0xF0) low = 0x90;   // overlong
      if (c == 0xF4) high = 0x8F;  // above U+10FFFF
    }
    bool ok = need > 0 && n - i - 1 >= need;
    for (size_t k = 1; ok && k <= need; ++k) {
      const unsigned t = u8(bytes[i + k]);
      if (k == 1 ? (t < low || t > high) : (t & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (t & 0x3F);
    }
    if (!ok) {
      ++i;  // skipped
      continue;
    }
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));  // surrogate halves pair up again as written
    }
    i += need + 1;
  }
  return out;
}

Bytes EncodeUtf8(TextView text) {
  Bytes out;
  out.reserve(text.size() * 3);
  auto put = [&out](unsigned v) { out.push_back(static_cast<char>(v)); };
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t cp = text[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    if (cp < 0x80) {
      put(cp);
    } else if (cp < 0x800) {
      put(0xC0 | (cp >> 6));
      put(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      put(0xE0 | (cp >> 12));
      put(0x80 | ((cp >> 6) & 0x3F));
      put(0x80 | (cp & 0x3F));
    } else {
      put(0xF0 | (cp >> 18));
      put(0x80 | ((cp >> 12) & 0x3F));
      put(0x80 | ((cp >> 6) & 0x3F));
      put(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

// ---- Base64 and URL encoding ----

namespace {
constexpr char kBase64Alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr size_t kBase64Line = 72;

int base64Value(char16_t c) {
  if (c >= u'A' && c <= u'Z') return c - u'A';
  if (c >= u'a' && c <= u'z') return c - u'a' + 26;
  if (c >= u'0' && c <= u'9') return c - u'0' + 52;
  if (c == u'+') return 62;
  if (c == u'/') return 63;
  return -1;
}
}  // namespace

Text EncodeBase64(std::string_view bytes) {
  Text flat;
  flat.reserve((bytes.size() + 2) / 3 * 4);
  for (size_t i = 0; i < bytes.size(); i += 3) {
    const size_t left = bytes.size() - i;
    const unsigned v = (u8(bytes[i]) << 16) | (left > 1 ? u8(bytes[i + 1]) << 8 : 0) |
                       (left > 2 ? u8(bytes[i + 2]) : 0);
    flat.push_back(kBase64Alphabet[(v >> 18) & 63]);
    flat.push_back(kBase64Alphabet[(v >> 12) & 63]);
    flat.push_back(left > 1 ? kBase64Alphabet[(v >> 6) & 63] : u'=');
    flat.push_back(left > 2 ? kBase64Alphabet[v & 63] : u'=');
  }
  if (flat.size() <= kBase64Line) return flat;
  Text out;
  out.reserve(flat.size() + flat.size() / kBase64Line * 2);
  for (size_t i = 0; i < flat.size(); i += kBase64Line) {
    if (i) out += kCrLf;
    out.append(flat, i, kBase64Line);
  }
  return out;
}

Bytes DecodeBase64(TextView text, const std::function<void()>& every100) {
  Bytes out;
  out.reserve(text.size() * 3 / 4);
  unsigned acc = 0;
  int bits = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (every100 && i > 0 && i % 100 == 0) every100();
    if (text[i] == u'=') break;
    const int v = base64Value(text[i]);
    if (v < 0) continue;  // line breaks and other characters outside the alphabet
    acc = (acc << 6) | static_cast<unsigned>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((acc >> bits) & 0xFF));
      acc &= (1u << bits) - 1;
    }
  }
  return out;
}

Text UrlEncode(std::string_view bytes) {
  static constexpr char16_t kHex[] = u"0123456789ABCDEF";
  Text out;
  out.reserve(bytes.size() * 3);
  auto escape = [&out](unsigned char b) {
    out.push_back(u'%');
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 15]);
  };
  for (size_t i = 0; i < bytes.size(); ++i) {
    const unsigned char b = u8(bytes[i]);
    if (b == ' ') {
      out.push_back(u'+');
    } else if ((b >= '@' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') ||
               b == '*' || b == '-' || b == '.' || b == '_') {
      out.push_back(b);
    } else if (b >= 0x80) {
      escape(b);
      if (i + 1 < bytes.size()) escape(u8(bytes[++i]));  // the rest of a double-byte character
    } else {
      escape(b);
    }
  }
  return out;
}

Text ScrambleText(TextView text, long key) {
  Bytes bytes = ByteTextBytes(text);
  ScrambleBytes(bytes, key);
  return ByteText(bytes);
}

// ---- functions and the command ----

namespace {

// "符号化": a file's bytes in Base64.
void FunctionBase64File(Orv& engine, Text& result, const Text& args) {
  result.clear();
  const Text path = Evaluate(engine, args);
  const std::string systemPath = toSystemPathIgnoringCase(path);
  auto bytes = readFileBytes(systemPath);
  if (!bytes) {
    struct stat st {};
    const bool exists = ::stat(systemPath.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
    ReportError(engine, exists ? ErrorCode::CannotOpen : ErrorCode::FileNotFound, MsgIcon::Error,
                path);
    return;
  }
  result = EncodeBase64(*bytes);
}

// "復元" (function): Base64 text or a byte array back to text through CP932.
void FunctionDecode(Orv& engine, Text& result, const Text& args) {
  const TextList a = EvaluatedArguments(engine, args);
  const Text kind = kindKey(ArgText(a, 1));
  result.clear();
  if (kind == u"ＢＡＳＥ６４")
    result = ByteText(DecodeBase64(ArgText(a, 0), [&engine] { engine.deliverEvents(); }));
  else if (kind == u"バイナリ")
    result = ByteText(ListToBytes(ArgText(a, 0)));
}

// "ＵＲＬ形式": the URL encoding of a text's bytes in the given kind.
void FunctionUrlForm(Orv& engine, Text& result, const Text& args) {
  const TextList a = EvaluatedArguments(engine, args);
  const Text text = ArgText(a, 0);
  const Text kind = kindKey(ArgText(a, 1));
  Bytes bytes;
  if (kind == u"ＥＵＣ")
    bytes = EncodeEucJp(text);
  else if (kind == u"ＪＩＳ")
    bytes = EncodeIso2022Jp(text);
  else if (kind == u"バイナリ")
    bytes = ListToBytes(text);
  else
    bytes = ByteTextBytes(text);
  result = UrlEncode(bytes);
}

// "バイナリ配列": a text's CP932 bytes as a byte array.
void FunctionByteArray(Orv& engine, Text& result, const Text& args) {
  result = BytesToList(ByteTextBytes(Evaluate(engine, args)));
}

// "変換": a byte text from one encoding to another. The kind words are matched exactly,
// in half-width capitals.
void FunctionConvert(Orv& engine, Text& result, const Text& args) {
  const TextList a = EvaluatedArguments(engine, args);
  const Text input = ArgText(a, 0);
  const Text from = ArgText(a, 1);
  const Text to = ArgText(a, 2);
  Text text;
  if (from == u"EUC")
    text = DecodeEucJp(ByteTextBytes(input));
  else if (from == u"JIS")
    text = DecodeIso2022Jp(ByteTextBytes(input));
  else if (from == u"UTF8")
    text = DecodeUtf8(ByteTextBytes(input));
  else
    text = input;
  if (to == u"EUC")
    result = ByteText(EncodeEucJp(text));
  else if (to == u"JIS")
    result = ByteText(EncodeIso2022Jp(text));
  else if (to == u"UTF8")
    result = ByteText(EncodeUtf8(text));
  else
    result = std::move(text);
}

// "簡易符号化": the light scramble, its own inverse.
void FunctionScramble(Orv& engine, Text& result, const Text& args) {
  const TextList a = EvaluatedArguments(engine, args);
  result.clear();
  const auto key = ArgWhole(engine, a, 1);
  if (!key) return;
  result = ScrambleText(ArgText(a, 0), *key);
}

// "復元" (command): Base64 text を, file へ: the decoded bytes replace the file.
void CommandDecodeToFile(StatementRecord& record, ProgramState& state) {
  Orv& engine = *state.engine;
  if (record.object.empty() || record.target.empty()) {
    MissingArgument(engine);
    return;
  }
  if (!Allowed(engine, kFileWrites)) return;
  const Text encoded = Evaluate(engine, record.object);
  const Text path = Evaluate(engine, record.target);
  const Bytes bytes = DecodeBase64(encoded, [&engine] { engine.deliverEvents(); });
  if (!WriteFileReplacing(toSystemPathIgnoringCase(path), bytes))
    ReportError(engine, ErrorCode::CannotSaveFile, MsgIcon::Error, path);
}

}  // namespace

void RegisterEncodings(Orv& engine) {
  BindFunctions(engine, {
                            {u"符号化", FunctionBase64File},
                            {u"復元", FunctionDecode},
                            {u"ＵＲＬ形式", FunctionUrlForm},
                            {u"バイナリ配列", FunctionByteArray},
                            {u"変換", FunctionConvert},
                            {u"簡易符号化", FunctionScramble},
                        });
  BindCommands(engine, {{u"復元", CommandDecodeToFile}});
}

}  // namespace orv
