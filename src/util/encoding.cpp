// Byte encodings: the Japanese code page (CP932) and the rules for reading text files.
#include "util/encoding.h"

#include <errno.h>
#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>

namespace orv {

namespace {

// UTF-16 in the machine's byte order, so that char16_t buffers pass to iconv unchanged.
constexpr const char* kUtf16 = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";
// glibc's "CP932" keeps 0x5C and 0x7E as ASCII and maps ～ － ＼ as Windows does;
// "SHIFT_JIS" does neither.
constexpr const char* kCp932 = "CP932";

// One converter per thread and direction, opened on first use and closed with the thread.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (ok()) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  // Back to the initial state, so that a failed call leaves nothing behind.
  void reset() { iconv(cd_, nullptr, nullptr, nullptr, nullptr); }
  iconv_t get() const { return cd_; }

 private:
  iconv_t cd_;
};

Converter& toCp932Converter() {
  thread_local Converter c(kCp932, kUtf16);
  return c;
}

Converter& fromCp932Converter() {
  thread_local Converter c(kUtf16, kCp932);
  return c;
}

bool isAscii(const char16_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (p[i] >= 0x80) return false;
  return true;
}

bool isAscii(std::string_view bytes) {
  for (unsigned char b : bytes)
    if (b >= 0x80) return false;
  return true;
}

bool isHighSurrogate(char16_t c) {
  return c >= 0xD800 && c <= 0xDBFF;
}
bool isLowSurrogate(char16_t c) {
  return c >= 0xDC00 && c <= 0xDFFF;
}

bool isCp932Lead(unsigned char b) {
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

}  // namespace

Bytes toCp932(TextView text) {
  Bytes out;
  if (isAscii(text.data(), text.size())) {
    out.assign(text.begin(), text.end());  // ASCII bytes are the same in CP932
    return out;
  }
  Converter& conv = toCp932Converter();
  if (!conv.ok()) {
    // No CP932 module: keep ASCII, lose the rest, as for characters CP932 lacks.
    for (char16_t c : text) {
      if (isLowSurrogate(c)) continue;
      out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    }
    return out;
  }
  conv.reset();
  out.resize(text.size() * 2 + 16);
  char* in = const_cast<char*>(reinterpret_cast<const char*>(text.data()));
  size_t inLeft = text.size() * sizeof(char16_t);
  size_t used = 0;
  while (inLeft > 0) {
    char* dst = out.data() + used;
    size_t outLeft = out.size() - used;
    const size_t r = iconv(conv.get(), &in, &inLeft, &dst, &outLeft);
    const int err = errno;
    used = out.size() - outLeft;
    if (r != static_cast<size_t>(-1)) break;
    if (err == E2BIG) {
      out.resize(out.size() * 2);
      continue;
    }
    // EILSEQ (a character CP932 lacks, or a lone surrogate) or EINVAL (a high surrogate at
    // the end): one "?" for the character, which is a pair when the surrogates match.
    if (used + 1 > out.size()) out.resize(out.size() * 2);
    out[used++] = '?';
    const char16_t* unit = reinterpret_cast<const char16_t*>(in);
    size_t skip = 1;
    if (inLeft >= 2 * sizeof(char16_t) && isHighSurrogate(unit[0]) && isLowSurrogate(unit[1]))
      skip = 2;
    in += skip * sizeof(char16_t);
    inLeft -= skip * sizeof(char16_t);
    conv.reset();
  }
  out.resize(used);
  return out;
}

Text fromCp932(std::string_view bytes) {
  Text out;
  if (isAscii(bytes)) {
    out.assign(bytes.begin(), bytes.end());
    return out;
  }
  Converter& conv = fromCp932Converter();
  if (!conv.ok()) {
    for (unsigned char b : bytes) out.push_back(b < 0x80 ? b : u'\uFFFD');
    return out;
  }
  conv.reset();
  // Every CP932 byte gives at most one UTF-16 unit, so this never runs short.
  out.resize(bytes.size());
  char* in = const_cast<char*>(bytes.data());
  size_t inLeft = bytes.size();
  size_t used = 0;  // in UTF-16 units
  while (inLeft > 0) {
    char* dst = reinterpret_cast<char*>(out.data() + used);
    size_t outLeft = (out.size() - used) * sizeof(char16_t);
    const size_t r = iconv(conv.get(), &in, &inLeft, &dst, &outLeft);
    const int err = errno;
    used = out.size() - outLeft / sizeof(char16_t);
    if (r != static_cast<size_t>(-1)) break;
    if (err == E2BIG) {
      out.resize(out.size() * 2 + 4);
      continue;
    }
    // An invalid sequence: one U+FFFD. A lead byte takes its trail byte with it unless
    // that trail byte is ASCII, which then reads as itself.
    if (used + 1 > out.size()) out.resize(out.size() * 2 + 4);
    out[used++] = u'\uFFFD';
    size_t skip = 1;
    if (err == EILSEQ && inLeft >= 2 && isCp932Lead(static_cast<unsigned char>(in[0])) &&
        static_cast<unsigned char>(in[1]) >= 0x80)
      skip = 2;
    if (err == EINVAL) skip = inLeft;  // a lead byte cut off at the end
    in += skip;
    inLeft -= skip;
    conv.reset();
  }
  out.resize(used);
  return out;
}

bool isValidUtf8(std::string_view bytes) {
  const size_t n = bytes.size();
  size_t i = 0;
  while (i < n) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    size_t need;
    unsigned char low = 0x80, high = 0xBF;  // range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
      need = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
      need = 2;
      if (c == 0xE0) low = 0xA0;   // overlong
      if (c == 0xED) high = 0x9F;  // surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
      need = 3;
      if (c == 0xF0) low = 0x90;   // overlong
      if (c == 0xF4) high = 0x8F;  // above U+10FFFF
    } else {
      return false;
    }
    if (n - i - 1 < need) return false;
    const unsigned char second = static_cast<unsigned char>(bytes[i + 1]);
    if (second < low || second > high) return false;
    for (size_t k = 2; k <= need; ++k)
      if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80) return false;
    i += need + 1;
  }
  return true;
}

Text decodeTextFile(std::string_view bytes) {
  Text decoded;
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") {
    decoded = fromUtf8(bytes.substr(3));
  } else if (isValidUtf8(bytes)) {
    decoded = fromUtf8(bytes);
  } else {
    decoded = fromCp932(bytes);
  }
  // The language's line break is CR LF: a lone LF gains its CR.
  size_t lone = 0;
  for (size_t i = 0; i < decoded.size(); ++i)
    if (decoded[i] == u'\n' && (i == 0 || decoded[i - 1] != u'\r')) ++lone;
  if (lone == 0) return decoded;
  Text out;
  out.reserve(decoded.size() + lone);
  for (size_t i = 0; i < decoded.size(); ++i) {
    if (decoded[i] == u'\n' && (i == 0 || decoded[i - 1] != u'\r')) out.push_back(u'\r');
    out.push_back(decoded[i]);
  }
  return out;
}

std::optional<Bytes> readFileBytes(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  Bytes data;
  if (S_ISREG(st.st_mode) && st.st_size > 0) data.reserve(static_cast<size_t>(st.st_size));
  // Read to the end rather than trusting the size, which may change or be 0 (pipes, /proc).
  char buf[65536];
  while (true) {
    const ssize_t got = ::read(fd, buf, sizeof buf);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return std::nullopt;
    }
    data.append(buf, static_cast<size_t>(got));
  }
  ::close(fd);
  return data;
}

void ScrambleBytes(Bytes& bytes, long key) {
  constexpr long kAddend = 7;
  for (char& b : bytes)
    b = static_cast<char>(
        static_cast<unsigned char>(key + kAddend - static_cast<unsigned char>(b)));
}

}  // namespace orv
