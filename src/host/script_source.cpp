// Reading a script for the command line.
#include "host/script_source.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "util/encoding.h"
#include "util/paths.h"
#include "util/scrambled_script.h"

namespace orv {

ScriptSource ScriptFromBytes(std::string_view bytes) {
  ScriptSource source;
  // A script starting with the three-byte mark, or whose bytes are valid UTF-8, counts as UTF-8.
  // Any other input is flagged as CP932, and that flag later decides how new text files are
  // written.
  const bool bom = bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF";
  source.readAsCp932 = !bom && !isValidUtf8(bytes);
  source.program = decodeTextFile(bytes);
  // Only the text of the "#!" line is erased, up to but not including its CR LF, so the script
  // keeps an empty first line and its later line numbers. A one-line script with no line break is
  // erased entirely.
  if (startsWith(source.program, u"#!")) {
    size_t end = source.program.find(kCrLf);
    source.program.erase(0, end == Text::npos ? source.program.size() : end);
  }
  return source;
}

bool ReadScriptFile(Text& fileName, ScriptSource& source, std::string& problem) {
  // The quotes are stripped only when they enclose the whole name. A name that is a single quote
  // character is too short to match and stays as it is.
  if (fileName.size() >= 2 && fileName.front() == u'"' && fileName.back() == u'"')
    fileName = fileName.substr(1, fileName.size() - 2);
  if (fileName.empty()) {
    problem = "no script file named";
    return false;
  }
  const std::string path = toSystemPathIgnoringCase(fileName);
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    problem = std::strerror(errno);
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    problem = std::strerror(EISDIR);
    return false;
  }
  // errno is cleared first so that a read failure that sets no errno is reported as EIO, not as a
  // leftover code.
  errno = 0;
  std::optional<Bytes> bytes = readFileBytes(path);
  if (!bytes) {
    problem = std::strerror(errno ? errno : EIO);
    return false;
  }
  // Scrambled files bypass ScriptFromBytes, so a "#!" first line is not blanked for them.
  if (IsScrambledScriptName(fileName)) {
    source.program = UnscrambleScript(*bytes);
    source.readAsCp932 = true;  // scrambled scripts are always CP932 inside
    return true;
  }
  source = ScriptFromBytes(*bytes);
  return true;
}

ScriptSource ReadScriptFromStandardInput() {
  std::string bytes;
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0) bytes.append(buffer, n);
  return ScriptFromBytes(bytes);
}

}  // namespace orv
