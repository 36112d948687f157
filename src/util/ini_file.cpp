// INI files.
#include "util/ini_file.h"

#include <sys/stat.h>

#include <cerrno>

#include "util/encoding.h"
#include "util/japanese.h"
#include "util/text_files.h"

namespace orv {

namespace {

bool isIniBlank(char16_t c) {
  return c == u' ' || c == u'\t';
}

TextView trimIni(TextView text) {
  size_t start = 0, end = text.size();
  while (start < end && isIniBlank(text[start])) ++start;
  while (end > start && isIniBlank(text[end - 1])) --end;
  return text.substr(start, end - start);
}

bool sameName(TextView a, TextView b) {
  return toLowerCase(a) == toLowerCase(b);
}

// What one line of the file is.
struct IniLine {
  enum Kind { kOther, kHeader, kEntry } kind = kOther;
  Text name;       // the section of a header, the key of an entry
  TextView value;  // an entry's value as written after "="
};

IniLine classify(TextView line) {
  IniLine out;
  TextView t = trimIni(line);
  if (t.empty() || t[0] == u';') return out;
  if (t[0] == u'[') {
    size_t close = t.rfind(u']');
    out.kind = IniLine::kHeader;
    out.name = Text(trimIni(t.substr(1, close == TextView::npos ? TextView::npos : close - 1)));
    return out;
  }
  size_t eq = t.find(u'=');
  if (eq == TextView::npos) return out;
  out.kind = IniLine::kEntry;
  out.name = Text(trimIni(t.substr(0, eq)));
  out.value = trimIni(t.substr(eq + 1));
  return out;
}

TextList linesOf(TextView content) {
  if (content.empty()) return {};
  TextList lines = split(content, kCrLf);
  if (lines.back().empty()) lines.pop_back();  // the break after the last line
  return lines;
}

Text joinLines(const TextList& lines) {
  Text out;
  for (const Text& line : lines) {
    out += line;
    out += kCrLf;
  }
  return out;
}

// Where a section stands: its header's index and one past its last line; the header is
// lines.size() when the section is missing.
struct SectionSpan {
  size_t header, end;
};

SectionSpan findSection(const TextList& lines, TextView section) {
  section = trimIni(section);  // as the file's names are read
  for (size_t i = 0; i < lines.size(); ++i) {
    IniLine l = classify(lines[i]);
    if (l.kind != IniLine::kHeader || !sameName(l.name, section)) continue;
    size_t end = i + 1;
    while (end < lines.size() && classify(lines[end]).kind != IniLine::kHeader) ++end;
    return {i, end};
  }
  return {lines.size(), lines.size()};
}

// The index of the key's line inside the span, or span.end.
size_t findKey(const TextList& lines, SectionSpan span, TextView key) {
  key = trimIni(key);
  for (size_t i = span.header + 1; i < span.end; ++i) {
    IniLine l = classify(lines[i]);
    if (l.kind == IniLine::kEntry && sameName(l.name, key)) return i;
  }
  return span.end;
}

bool hasBreak(TextView text) {
  return text.find(u'\r') != TextView::npos || text.find(u'\n') != TextView::npos;
}

// Writes the changed text back in the file's own encoding and line ends (a new file in
// the style of new text files), keeping a byte-order mark it had.
bool replaceFile(const std::string& path, const std::optional<Bytes>& existing, TextView text) {
  Bytes bytes;
  if (existing && !existing->empty()) {
    bytes = EncodeForAppend(text, *existing);
    if (existing->compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.insert(0, "\xEF\xBB\xBF");
  } else {
    bytes = EncodeNewTextFile(text);
  }
  return WriteFileReplacing(path, bytes);
}

// The file's bytes; nullopt when it is missing; false in `ok` when it exists but cannot
// be read.
std::optional<Bytes> readExisting(const std::string& path, bool& ok) {
  ok = true;
  auto bytes = readFileBytes(path);
  if (!bytes) {
    struct stat st {};
    ok = ::stat(path.c_str(), &st) != 0 && errno == ENOENT;
  }
  return bytes;
}

}  // namespace

std::optional<Text> IniValue(TextView content, TextView section, TextView key) {
  TextList lines = linesOf(content);
  SectionSpan span = findSection(lines, section);
  if (span.header == lines.size()) return std::nullopt;
  size_t at = findKey(lines, span, key);
  if (at == span.end) return std::nullopt;
  TextView value = classify(lines[at]).value;
  if (value.size() >= 2 && (value[0] == u'"' || value[0] == u'\'') && value.back() == value[0])
    value = value.substr(1, value.size() - 2);
  return Text(value);
}

Text IniWithValue(TextView content, TextView section, TextView key, TextView value) {
  TextList lines = linesOf(content);
  SectionSpan span = findSection(lines, section);
  if (span.header == lines.size()) {
    lines.push_back(u"[" + Text(section) + u"]");
    lines.push_back(Text(key) + u"=" + Text(value));
    return joinLines(lines);
  }
  size_t at = findKey(lines, span, key);
  if (at != span.end) {
    // The key keeps the spelling the file gave it.
    lines[at] = classify(lines[at]).name + u"=" + Text(value);
    return joinLines(lines);
  }
  // After the section's last line that is not blank, so that a blank line separating it
  // from the next section stays where it is.
  size_t insertAt = span.end;
  while (insertAt > span.header + 1 && trimIni(lines[insertAt - 1]).empty()) --insertAt;
  lines.insert(lines.begin() + static_cast<long>(insertAt), Text(key) + u"=" + Text(value));
  return joinLines(lines);
}

Text IniWithoutKey(TextView content, TextView section, TextView key) {
  TextList lines = linesOf(content);
  SectionSpan span = findSection(lines, section);
  if (span.header == lines.size()) return Text(content);
  size_t at = findKey(lines, span, key);
  if (at == span.end) return Text(content);
  lines.erase(lines.begin() + static_cast<long>(at));
  return joinLines(lines);
}

Text IniWithoutSection(TextView content, TextView section) {
  TextList lines = linesOf(content);
  SectionSpan span = findSection(lines, section);
  if (span.header == lines.size()) return Text(content);
  lines.erase(lines.begin() + static_cast<long>(span.header),
              lines.begin() + static_cast<long>(span.end));
  return joinLines(lines);
}

bool IniCanWrite(TextView section, TextView key, TextView value) {
  if (hasBreak(section) || hasBreak(key) || hasBreak(value)) return false;
  TextView k = trimIni(key);
  if (trimIni(section).empty() || k.empty()) return false;
  return key.find(u'=') == TextView::npos && k[0] != u'[' && k[0] != u';';
}

std::optional<Text> ReadIniValue(const std::string& path, TextView section, TextView key) {
  auto bytes = readFileBytes(path);
  if (!bytes) return std::nullopt;
  return IniValue(decodeTextFile(*bytes), section, key);
}

bool WriteIniValue(const std::string& path, TextView section, TextView key, TextView value) {
  if (!IniCanWrite(section, key, value)) return false;
  bool ok;
  auto existing = readExisting(path, ok);
  if (!ok) return false;
  Text content = existing ? decodeTextFile(*existing) : Text();
  return replaceFile(path, existing, IniWithValue(content, section, key, value));
}

bool DeleteIniEntry(const std::string& path, TextView section, TextView key) {
  bool ok;
  auto existing = readExisting(path, ok);
  if (!ok) return false;
  if (!existing) return true;
  Text content = decodeTextFile(*existing);
  Text changed =
      key.empty() ? IniWithoutSection(content, section) : IniWithoutKey(content, section, key);
  if (changed == content) return true;
  return replaceFile(path, existing, changed);
}

}  // namespace orv
