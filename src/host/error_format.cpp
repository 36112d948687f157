// Script errors as one line for editors and build tools.
#include "host/error_format.h"

#include "util/paths.h"

namespace orv {

std::string GnuErrorLine(const ErrorRecord& error, TextView fallbackFile) {
  Text message;
  bool blank = false;
  for (char16_t c : error.message) {
    if (c == u'\r' || c == u'\n') {
      blank = true;
      continue;
    }
    if (blank && !message.empty()) message.push_back(u' ');
    blank = false;
    message.push_back(c);
  }
  // The engine names the file without its folder; the name as given on the command line
  // is what an editor opens.
  const bool mainFile = error.fileName.empty() || error.fileName == FileNamePart(fallbackFile);
  const Text file = mainFile ? Text(fallbackFile) : error.fileName;
  return toUtf8(file) + ":" + std::to_string(error.line) + ": エラー番号" +
         std::to_string(error.number) + ": " + toUtf8(message);
}

}  // namespace orv
