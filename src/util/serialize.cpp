// Structured values kept inside plain text: array elements escaped so that separators and
// line breaks can live inside them, "key=value" dictionaries, CSV and byte lists.
#include "util/serialize.h"

#include "util/brackets.h"
#include "util/numbers.h"

namespace orv {

namespace {

constexpr TextView kDictBreak = u"{/n}";

bool isCrLfAt(TextView text, size_t i) {
  return i + 1 < text.size() && text[i] == u'\r' && text[i + 1] == u'\n';
}

// Appends `text` escaped. One pass gives what the four replacements in their order give:
// no escape contains a character that a later replacement looks for.
void escapeInto(Text& out, TextView text) {
  // The text before the first character to escape goes over in one piece.
  size_t start = 0;
  while (start < text.size() && text[start] != u'、' && text[start] != u',' &&
         text[start] != u'，' && text[start] != u'\r')
    ++start;
  out.append(text.substr(0, start));
  for (size_t i = start; i < text.size(); ++i) {
    char16_t c = text[i];
    if (c == u'、') {
      out.append(u"{//}");
    } else if (c == u',') {
      out.append(u"{**}");
    } else if (c == u'，') {
      out.append(u"{*/}");
    } else if (isCrLfAt(text, i)) {
      out.append(u"{*n}");
      ++i;
    } else {
      out.push_back(c);
    }
  }
}

// Appends `field` between double quotes with embedded quotes doubled.
void appendQuoted(Text& out, TextView field) {
  out.push_back(u'"');
  for (char16_t c : field) {
    if (c == u'"') out.push_back(u'"');
    out.push_back(c);
  }
  out.push_back(u'"');
}

// Where a CSV record ended: at the end of the text, or before a CR LF with the next
// record at `next`.
struct RecordEnd {
  bool ok = false;
  bool atEnd = false;
  size_t next = 0;
};

// Reads one RFC 4180 record starting at `pos` and appends its fields, escaped and joined
// with ",", to `out`. Quotes inside an unquoted field are taken literally. Fails (leaving
// `out` as it was) on what RFC 4180 cannot hold: a quoted field that never closes, or a
// closing quote followed by anything but ",", CR LF or the end.
RecordEnd readRfcRecord(TextView text, size_t pos, Text& out, Text& scratch) {
  const size_t n = text.size();
  const size_t rollback = out.size();
  size_t i = pos;
  while (true) {
    if (i < n && text[i] == u'"') {
      scratch.clear();
      ++i;
      while (true) {
        if (i >= n) {
          out.resize(rollback);
          return {};
        }
        if (text[i] == u'"') {
          if (i + 1 < n && text[i + 1] == u'"') {
            scratch.push_back(u'"');
            i += 2;
            continue;
          }
          ++i;
          if (i == n || text[i] == u',' || isCrLfAt(text, i)) break;
          out.resize(rollback);
          return {};
        }
        scratch.push_back(text[i++]);
      }
      escapeInto(out, scratch);
    } else {
      size_t start = i;
      while (i < n && text[i] != u',' && !isCrLfAt(text, i)) ++i;
      escapeInto(out, text.substr(start, i - start));
    }
    if (i == n) return {true, true, n};
    if (text[i] == u',') {
      out.push_back(u',');
      ++i;
      continue;
    }
    return {true, false, i + 2};
  }
}

// Reads the line at `pos` in the older form, whose writer did not double quotes: a field
// holding exactly one quote opens or closes a quoted field, whose commas are kept inside
// the element; then one pair of enclosing quotes is taken off every field.
RecordEnd readOldLine(TextView text, size_t pos, Text& out) {
  size_t lineEnd = text.find(kCrLf, pos);
  TextView line = text.substr(pos, lineEnd == TextView::npos ? TextView::npos : lineEnd - pos);
  Text rebuilt;
  bool quoted = false;
  TextList fields = split(line, u",");
  for (size_t k = 0; k < fields.size(); ++k) {
    escapeInto(rebuilt, fields[k]);
    size_t quotes = 0;
    for (char16_t c : fields[k]) quotes += c == u'"';
    if (quotes == 1) quoted = !quoted;
    if (k + 1 < fields.size()) rebuilt.append(quoted ? u"{**}" : u",");
  }
  TextList cells = split(rebuilt, u",");
  for (size_t k = 0; k < cells.size(); ++k) {
    if (k) out.push_back(u',');
    out.append(StripPair(cells[k], u"\"", u"\""));
  }
  if (lineEnd == TextView::npos) return {true, true, text.size()};
  return {true, false, lineEnd + kCrLf.size()};
}

// The start of the dictionary line for `key` (0-based), npos when absent.
size_t findDictLine(TextView text, TextView key) {
  if (text.size() > key.size() && startsWith(text, key) && text[key.size()] == u'=') return 0;
  Text needle;
  needle.reserve(key.size() + 3);
  needle.append(kCrLf).append(key).push_back(u'=');
  size_t at = text.find(needle);
  return at == TextView::npos ? at : at + kCrLf.size();
}

}  // namespace

Text Escape(TextView text) {
  Text out;
  out.reserve(text.size());
  escapeInto(out, text);
  return out;
}

Text Unescape(TextView text) {
  // One pass gives what the four replacements in their order give: every escape starts
  // with "{" and ends with "}" with neither inside, so no two matches overlap, and no
  // replacement produces a character that an escape contains.
  Text out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'{' && i + 3 < text.size() && text[i + 3] == u'}') {
      TextView code = text.substr(i + 1, 2);
      const char16_t* plain = code == u"//"   ? u"、"
                              : code == u"**" ? u","
                              : code == u"*/" ? u"，"
                              : code == u"*n" ? u"\r\n"
                                              : nullptr;
      if (plain) {
        out.append(plain);
        i += 3;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

TextList SplitArrayText(TextView text) {
  TextList elements = split(ReplaceSeparators(text), u",");
  for (auto& e : elements)
    if (!IsNumber(e)) e = Unescape(e);
  return elements;
}

Text JoinArrayText(const TextList& elements, TextView separator) {
  Text out;
  for (size_t i = 0; i < elements.size(); ++i) {
    if (i) out.append(separator);
    if (IsNumber(elements[i]))
      out.append(elements[i]);
    else
      escapeInto(out, elements[i]);
  }
  return out;
}

Text DictGet(TextView text, TextView key) {
  size_t line = findDictLine(text, key);
  if (line == TextView::npos) return Text();
  size_t start = line + key.size() + 1;
  size_t end = text.find(kCrLf, start);
  return replaceAll(text.substr(start, end == TextView::npos ? TextView::npos : end - start),
                    kDictBreak, kCrLf);
}

Text DictSet(TextView text, TextView key, TextView value) {
  if (key.empty()) return Text(text);
  Text entry(key);
  entry.push_back(u'=');
  entry.append(replaceAll(value, kCrLf, kDictBreak));
  size_t line = findDictLine(text, key);
  if (line == TextView::npos) {
    if (text.empty()) return entry;
    Text out(text);
    out.append(kCrLf).append(entry);
    return out;
  }
  size_t end = text.find(kCrLf, line);
  Text out(text.substr(0, line));
  out.append(entry);
  if (end != TextView::npos) out.append(text.substr(end));
  return out;
}

Text CsvToArrayText(TextView text) {
  Text out;
  out.reserve(text.size());
  Text scratch;
  size_t pos = 0;
  while (true) {
    RecordEnd end = readRfcRecord(text, pos, out, scratch);
    if (!end.ok) end = readOldLine(text, pos, out);
    if (end.atEnd) break;
    out.append(kCrLf);
    pos = end.next;
  }
  return out;
}

Text ArrayTextToCsv(TextView text) {
  Text out;
  out.reserve(text.size() + text.size() / 4);
  TextList lines = split(text, kCrLf);
  for (size_t l = 0; l < lines.size(); ++l) {
    if (l) out.append(kCrLf);
    // An empty row stays an empty line (one empty field either way) rather than "".
    if (lines[l].empty()) continue;
    TextList elements = SplitArrayText(lines[l]);
    for (size_t k = 0; k < elements.size(); ++k) {
      if (k) out.push_back(u',');
      const Text& e = elements[k];
      if (IsNumber(e) && Unescape(e) == e)
        out.append(e);
      else
        appendQuoted(out, e);
    }
  }
  return out;
}

Text BytesToList(std::string_view bytes) {
  Text out;
  out.reserve(bytes.size() * 4);
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i) out.push_back(u',');
    out.append(intText(static_cast<unsigned char>(bytes[i])));
  }
  return out;
}

std::string ListToBytes(TextView list) {
  std::string bytes;
  // An empty list holds no bytes (not one zero byte), so an empty file reads back empty.
  if (list.empty()) return bytes;
  for (const Text& item : split(ReplaceSeparators(list), u",")) {
    auto value = parseStrictNumber(item);
    // A number beyond 0..255 keeps its low byte, as a byte store would.
    int whole = value ? toInt32(*value).value_or(0) : 0;
    bytes.push_back(static_cast<char>(static_cast<unsigned char>(whole & 0xFF)));
  }
  return bytes;
}

Text NumberStore::get(long number) const {
  auto it = store_.find(number);
  return it == store_.end() ? Text() : it->second;
}

}  // namespace orv
