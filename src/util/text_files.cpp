#include "util/text_files.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace orv {

bool WriteFileReplacing(const std::string& path, std::string_view bytes) {
  if (path.empty() || path.back() == '/') return false;
  std::string target = path;
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    if (char* real = ::realpath(path.c_str(), nullptr)) {
      target = real;
      ::free(real);
    }
  }
  const bool existed = ::stat(target.c_str(), &st) == 0;
  if (existed && !S_ISREG(st.st_mode)) return false;

  // The new file is made beside the old one, so that the rename stays on one file system;
  // its name is short, so that a long target name cannot make it too long.
  const size_t slash = target.rfind('/');
  const std::string folder =
      slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  static std::atomic<unsigned> counter{0};
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = folder + ".orvanta-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) +
           ".tmp";
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return false;
  }
  if (fd < 0) return false;

  bool ok = true;
  size_t done = 0;
  while (ok && done < bytes.size()) {
    const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0)
      ok = false;
    else
      done += static_cast<size_t>(wrote);
  }
  if (ok && existed) ok = ::fchmod(fd, st.st_mode & 07777) == 0;
  if (ok) ok = ::fsync(fd) == 0;  // the bytes are on disk before they replace the old file
  if (::close(fd) != 0) ok = false;
  if (ok) ok = ::rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

namespace {

TextFileStyle initialStyle() {
  const char* setting = ::getenv("ORVANTA_TEXT_ENCODING");
  if (setting && (::strcasecmp(setting, "cp932") == 0 || ::strcasecmp(setting, "sjis") == 0 ||
                  ::strcasecmp(setting, "shift_jis") == 0))
    return TextFileStyle::Cp932CrLf;
  return TextFileStyle::Utf8Lf;
}

TextFileStyle& currentStyle() {
  static TextFileStyle style = initialStyle();
  return style;
}

// CR LF (and a lone CR) turned into LF.
Text withLfLineEnds(TextView text) {
  Text out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\r') {
      out.push_back(u'\n');
      if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

// Every line break (CR LF, lone LF, lone CR) written as CR LF.
Text withCrLfLineEnds(TextView text) {
  Text lf = withLfLineEnds(text);
  Text out;
  out.reserve(lf.size() + lf.size() / 16);
  for (char16_t c : lf) {
    if (c == u'\n') out.push_back(u'\r');
    out.push_back(c);
  }
  return out;
}

Bytes encode(TextView text, bool utf8, bool crlf) {
  Text lines = crlf ? withCrLfLineEnds(text) : withLfLineEnds(text);
  return utf8 ? toUtf8(lines) : toCp932(lines);
}

}  // namespace

TextFileStyle NewTextFileStyle() {
  return currentStyle();
}

void SetNewTextFileStyle(TextFileStyle style) {
  currentStyle() = style;
}

Bytes EncodeNewTextFile(TextView text) {
  const bool windows = NewTextFileStyle() == TextFileStyle::Cp932CrLf;
  return encode(text, !windows, windows);
}

Bytes EncodeForAppend(TextView text, std::string_view existing) {
  if (existing.empty()) return EncodeNewTextFile(text);
  const bool bom = existing.size() >= 3 && existing.substr(0, 3) == "\xEF\xBB\xBF";
  const bool utf8 = bom || isValidUtf8(existing);
  const bool crlf = existing.find("\r\n") != std::string_view::npos;
  return encode(text, utf8, crlf);
}

}  // namespace orv
