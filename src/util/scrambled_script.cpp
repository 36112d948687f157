// Scrambled scripts (".orx").
#include "util/scrambled_script.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "util/encoding.h"
#include "util/paths.h"
#include "util/text_files.h"

namespace orv {

namespace {

// The key of the byte scramble. It is part of the file format, shared by every reader
// and writer of ".orx" files, not a secret.
constexpr long kScrambleKey = 173;

// Joins the lines inside the scrambled form in place of CR LF; reserved, so a script holding it is
// refused.
constexpr char16_t kLineSeparator = u'\x1E';

// One substitution: `mark` stands for `word` in the scrambled form.
struct Token {
  char16_t mark;
  TextView word;
};

// Thirteen frequent words, particles and brackets, each written as one control
// character. U+0003 (the particle separator), TAB, LF and CR are left out.
constexpr std::array<Token, 13> kTokens{{
    {u'\x01', u"「"},
    {u'\x02', u"」"},
    {u'\x04', u"を"},
    {u'\x05', u"に"},
    {u'\x06', u"で"},
    {u'\x07', u"と"},
    {u'\x08', u"から"},
    {u'\x0B', u"表示"},
    {u'\x0C', u"もし"},
    {u'\x0E', u"なら"},
    {u'\x0F', u"手順は"},
    {u'\x10', u"終わり"},
    {u'\x11', u"繰り返"},
}};

// Characters a script may not hold, because reading back would take them as separators or token
// marks.
bool isReserved(char16_t c) {
  if (c == kLineSeparator || c == u'\0') return true;
  return std::any_of(kTokens.begin(), kTokens.end(), [c](const Token& t) { return t.mark == c; });
}

// The same call unscrambles, as UnscrambleScript uses it both ways.
Bytes scrambleBytes(std::string_view bytes) {
  Bytes out(bytes);
  ScrambleBytes(out, kScrambleKey);
  return out;
}

// The check line: the mark, 16 hexadecimal digits of the checksum of what follows, LF.
constexpr std::string_view kCheckMark = "\x1BORX1:";
// The mark is 6 characters, so the check line is 6 + 16 + 1 = 23 bytes, the LF at index 22.
constexpr size_t kCheckLineSize = kCheckMark.size() + 16 + 1;

bool hasCheckLine(std::string_view bytes) {
  return bytes.substr(0, kCheckMark.size()) == kCheckMark;
}

}  // namespace

std::string PayloadChecksum(std::string_view bytes) {
  uint64_t hash = 14695981039346656037ull;
  for (unsigned char b : bytes) {
    hash ^= b;
    hash *= 1099511628211ull;
  }
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out(16, '0');
  // Fills from the right, lowest nibble last, giving zero-padded big-endian hex: a hash of 0x1f
  // gives "000000000000001f".
  for (int i = 15; i >= 0; --i, hash >>= 4) out[static_cast<size_t>(i)] = kDigits[hash & 15];
  return out;
}

// A file without the mark counts as undamaged, so older files still load.
bool ScrambledScriptDamaged(std::string_view bytes) {
  if (!hasCheckLine(bytes)) return false;
  // A file cut inside the check line itself is damaged.
  if (bytes.size() < kCheckLineSize || bytes[kCheckLineSize - 1] != '\n') return true;
  return bytes.substr(kCheckMark.size(), 16) != PayloadChecksum(bytes.substr(kCheckLineSize));
}

std::optional<Text> FirstCharacterCp932Lacks(TextView text) {
  // Quick path: if the CP932 round trip yields no "?", every character survived.
  if (fromCp932(toCp932(text)).find(u'?') == Text::npos) return std::nullopt;
  for (size_t i = 0; i < text.size(); ++i) {
    // A surrogate pair is tested as one character so its halves are not reported apart.
    const size_t width = (text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size()) ? 2 : 1;
    const TextView c = text.substr(i, width);
    // A real "?" encodes to itself, so it is not taken for a lost character.
    if (c != u"?" && toCp932(c) == "?") return Text(c);
    i += width - 1;
  }
  return std::nullopt;
}

bool IsScrambledScriptName(TextView path) {
  return Extension(FileNamePart(path)) == u"orx";
}

std::optional<Bytes> ScrambleScript(TextView script, Text* problem) {
  for (char16_t c : script) {
    if (isReserved(c)) {
      if (problem) *problem = Text(1, c);
      return std::nullopt;
    }
  }
  if (auto bad = FirstCharacterCp932Lacks(script)) {
    if (problem) *problem = *bad;
    return std::nullopt;
  }
  // Words are replaced line by line, so no token spans a line break.
  TextList lines = split(script, kCrLf);
  for (Text& line : lines) {
    for (const Token& t : kTokens) line = replaceAll(line, t.word, Text(1, t.mark));
    // Reversal comes after substitution; UnscrambleScript undoes them in the opposite order.
    std::reverse(line.begin(), line.end());
  }
  const Bytes body = scrambleBytes(toCp932(join(lines, TextView(&kLineSeparator, 1))));
  return Bytes(kCheckMark) + PayloadChecksum(body) + "\n" + body;
}

Text UnscrambleScript(std::string_view bytes) {
  if (ScrambledScriptDamaged(bytes)) return Text();
  if (hasCheckLine(bytes)) bytes.remove_prefix(kCheckLineSize);
  Text text = fromCp932(scrambleBytes(bytes));
  // The writer never emits NUL, so any found here is dropped.
  text.erase(std::remove(text.begin(), text.end(), u'\0'), text.end());
  TextList lines = split(text, TextView(&kLineSeparator, 1));
  for (Text& line : lines) {
    std::reverse(line.begin(), line.end());
    Text expanded;
    expanded.reserve(line.size() * 2);
    for (char16_t c : line) {
      // Any mark found came from a token, since the writer refused scripts holding marks.
      auto token =
          std::find_if(kTokens.begin(), kTokens.end(), [c](const Token& t) { return t.mark == c; });
      if (token != kTokens.end())
        expanded += token->word;
      else
        expanded.push_back(c);
    }
    line = std::move(expanded);
  }
  return join(lines, kCrLf);
}

std::optional<Text> LoadScriptFile(TextView path) {
  auto bytes = readFileBytes(toSystemPathIgnoringCase(path));
  if (!bytes) return std::nullopt;
  if (IsScrambledScriptName(path)) {
    // Checked here so a damaged file gives nullopt rather than the empty text UnscrambleScript
    // returns, which an empty script would also give.
    if (ScrambledScriptDamaged(*bytes)) return std::nullopt;
    return UnscrambleScript(*bytes);
  }
  return decodeTextFile(*bytes);
}

}  // namespace orv
