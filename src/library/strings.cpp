// String functions and the pattern commands. Positions and counts are 1-based and in
// UTF-16 code units, as scripts count characters; only the byte functions work in the
// Japanese code page.
#include "library/strings.h"

#include <algorithm>

#include "core/binding.h"
#include "core/conditions.h"
#include "core/engine.h"
#include "core/errors.h"
#include "core/evaluate.h"
#include "library/arguments.h"
#include "library/families.h"
#include "util/brackets.h"
#include "util/encoding.h"
#include "util/japanese.h"
#include "util/numbers.h"
#include "util/readings.h"
#include "util/regex.h"
#include "util/serialize.h"

namespace orv {
namespace {

// The longest text "繰り返せ" and "スペース" build; a longer one fails and gives an empty
// value rather than exhausting memory.
constexpr size_t kMaxBuiltText = size_t{1} << 27;

// The argument text cut at its top-level separators ("、", "，" and ",") and each piece
// evaluated. Separators inside literals and parentheses stay as written. The functions
// here run nothing of the script, so a piece naming a variable is read in place.
ArgumentValues Arguments(Orv& engine, const Text& args) {
  return ArgumentValues(engine, args);
}

Text numberText(size_t n) {
  return formatNumber(static_cast<double>(n));
}

template <typename Pieces>
bool isPresent(const Pieces& args, size_t i) {
  return i < args.size() && !trimView(args[i]).empty();
}

// Position (1-based) of `find` in `text` at or after the 1-based `start`, 0 when none.
// An empty `find` is found at `start` itself, as the language's searches have it.
size_t searchFrom(TextView text, TextView find, size_t start) {
  if (start < 1) start = 1;
  if (text.empty() || start > text.size()) return 0;
  if (find.empty()) return start;
  size_t at = text.find(find, start - 1);
  return at == TextView::npos ? 0 : at + 1;
}

// Letter case beyond ASCII and the full-width Latin letters: Latin-1, Greek and Cyrillic,
// which Japanese texts carry too.
char16_t upperLetter(char16_t c) {
  if ((c >= 0xE0 && c <= 0xFE && c != 0xF7) || (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) ||
      (c >= 0x430 && c <= 0x44F))
    return static_cast<char16_t>(c - 0x20);
  if (c == 0x3C2) return 0x3A3;  // final sigma
  if (c >= 0x450 && c <= 0x45F) return static_cast<char16_t>(c - 0x50);
  return c;
}

char16_t lowerLetter(char16_t c) {
  if ((c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) ||
      (c >= 0x410 && c <= 0x42F))
    return static_cast<char16_t>(c + 0x20);
  if (c >= 0x400 && c <= 0x40F) return static_cast<char16_t>(c + 0x50);
  return c;
}

// The character whose code-page code is `code` (one byte below 256, else lead and trail
// byte); nullopt for a code that names no single character.
std::optional<Text> characterOfCode(long code) {
  if (code < -32768 || code > 65535) return std::nullopt;
  if (code < 0) code += 65536;
  Bytes bytes;
  if (code >= 256) bytes.push_back(static_cast<char>(code >> 8));
  bytes.push_back(static_cast<char>(code & 0xFF));
  Text c = fromCp932(bytes);
  if (c.size() != 1 || c[0] == u'\uFFFD') return std::nullopt;
  return c;
}

// ---- functions ----

void FunctionNewLine(Orv&, Text& result, const Text&) {
  result = Text(kCrLf);
}

void FunctionTab(Orv&, Text& result, const Text&) {
  result = u"\t";
}

// "左" and "右": a negative count is the script's mistake and is reported.
std::optional<size_t> countArgument(Orv& engine, const ArgumentValues& a) {
  auto n = ArgWhole(engine, a, 1);
  if (!n) return std::nullopt;
  if (*n < 0) {
    ReportError(engine, ErrorCode::NegativeNumber, MsgIcon::Warning, intText(*n));
    return std::nullopt;
  }
  return static_cast<size_t>(*n);
}

void FunctionLeft(Orv& engine, Text& result, const Text& args) {
  const ArgumentValues a = Arguments(engine, args);
  auto n = countArgument(engine, a);
  if (!n) return;
  result = ArgText(a, 0).substr(0, *n);
}

void FunctionRight(Orv& engine, Text& result, const Text& args) {
  const ArgumentValues a = Arguments(engine, args);
  auto n = countArgument(engine, a);
  if (!n) return;
  Text t = ArgText(a, 0);
  result = t.substr(t.size() - std::min(*n, t.size()));
}

// Text, start and an optional length; a lone argument gives nothing.
void FunctionMiddle(Orv& engine, Text& result, const Text& args) {
  const ArgumentValues a = Arguments(engine, args);
  if (a.size() < 2) return;
  auto start = ArgWhole(engine, a, 1);
  if (!start) return;
  std::optional<long> length;
  if (isPresent(a, 2)) {
    length = ArgWhole(engine, a, 2);
    if (!length) return;
  }
  if (*start < 1 || (length && *length < 0)) {
    ReportError(engine, ErrorCode::NumberOutOfRange, MsgIcon::Warning);
    return;
  }
  const Text& t = a[0];
  size_t from = static_cast<size_t>(*start) - 1;
  if (from >= t.size()) return;
  result = t.substr(from, length ? static_cast<size_t>(*length) : Text::npos);
}

// The text without its last n characters.
void FunctionBackLeft(Orv& engine, Text& result, const Text& args) {
  const ArgumentValues a = Arguments(engine, args);
  auto n = ArgWhole(engine, a, 1);
  if (!n) return;
  Text t = ArgText(a, 0);
  if (*n <= 0) {
    result = t;
  } else if (static_cast<size_t>(*n) < t.size()) {
    result = DropLast(t, static_cast<size_t>(*n));
  }
}

void FunctionReplace(Orv& engine, Text& result, const Text& args) {
  const ArgumentValues a = Arguments(engine, args);
  result = replaceAll(ArgText(a, 0), ArgText(a, 1), ArgText(a, 2));
}

// The part between the n-th start marker and the end marker after it. Each further
// start marker is sought one character after the previous one, so markers may overlap;
// the end marker is sought from the second character after the start marker.
void FunctionExtract(Orv& engine, Text& result, const Text& args) {
  const ArgumentValues a = Arguments(engine, args);
  auto n = ArgWhole(engine, a, 0);
  if (!n || *n <= 0) return;
  Text text = ArgText(a, 1), open = ArgText(a, 2), close = ArgText(a, 3);
  size_t p = 0;
  for (long k = 0, from = 1; k < *n; ++k) {
    p = searchFrom(text, open, static_cast<size_t>(from));
    if (p == 0) return;
    from = static_cast<long>(p) + 1;
  }
  size_t contentStart = p + open.size();
  size_t q = searchFrom(text, close, contentStart + 1);
  if (q == 0) return;
  result = text.substr(contentStart - 1, q - contentStart);
}

// Field n of a comma-separated text; the first cut also takes "、" and "，".
void FunctionField(Orv& engine, Text& result, const Text& args) {
  constexpr size_t kMaxFields = 255;
  const ArgumentValues a = Arguments(engine, args);
  auto n = ArgWhole(engine, a, 1);
  if (!n || *n < 1) return;
  Text text = ArgText(a, 0);
  TextList fields;
  size_t start = 0;
  for (bool first = true;; first = false) {
    size_t comma = FindCommaOutside(text, start, first);
    if (comma == 0) {
      fields.push_back(text.substr(start));
      break;
    }
    fields.push_back(text.substr(start, comma - 1 - start));
    start = comma;
    if (fields.size() > kMaxFields) return;
  }
  if (fields.size() > kMaxFields) return;
  if (static_cast<size_t>(*n) <= fields.size()) result = fields[static_cast<size_t>(*n) - 1];
}

void FunctionLine(Orv& engine, Text& result, const Text& args) {
  const ArgumentValues a = Arguments(engine, args);
  auto n = ArgWhole(engine, a, 1);
  if (!n || *n < 1) return;
  TextList lines = split(ArgText(a, 0), kCrLf);
  if (static_cast<size_t>(*n) <= lines.size()) result = lines[static_cast<size_t>(*n) - 1];
}

// Only ASCII spaces are trimmed; tabs and full-width blanks stay.
void FunctionTrim(Orv& engine, Text& result, const Text& args) {
  Text t = Evaluate(engine, args);
  size_t first = t.find_first_not_of(u' ');
  if (first == Text::npos) return;
  result = t.substr(first, t.find_last_not_of(u' ') - first + 1);
}

void FunctionTrimLeft(Orv& engine, Text& result, const Text& args) {
  Text t = Evaluate(engine, args);
  size_t first = t.find_first_not_of(u' ');
  if (first != Text::npos) result = t.substr(first);
}

void FunctionTrimRight(Orv& engine, Text& result, const Text& args) {
  Text t = Evaluate(engine, args);
  size_t last = t.find_last_not_of(u' ');
  if (last != Text::npos) result = t.substr(0, last + 1);
}

// The code-page code of the first character, as a signed 16-bit number.
void FunctionAscii(Orv& engine, Text& result, const Text& args) {
  Text t = Evaluate(engine, args);
  if (t.empty()) return;
  bool pair = t.size() > 1 && t[0] >= 0xD800 && t[0] <= 0xDBFF && t[1] >= 0xDC00 && t[1] <= 0xDFFF;
  Bytes bytes = toCp932(TextView(t).substr(0, pair ? 2 : 1));
  if (bytes.empty()) return;
  long code = static_cast<unsigned char>(bytes[0]);
  if (bytes.size() >= 2) {
    code = (code << 8) | static_cast<unsigned char>(bytes[1]);
    if (code >= 0x8000) code -= 0x10000;
  }
  result = formatNumber(static_cast<double>(code));
}

void FunctionCharacter(Orv& engine, Text& result, const Text& args) {
  Text value = Evaluate(engine, args);
  if (trimView(value).empty()) return;  // no code, no character
  auto code = ArgWhole(engine, {value}, 0);
  if (!code) return;
  if (auto c = characterOfCode(*code)) result = *c;
}

void FunctionUpper(Orv& engine, Text& result, const Text& args) {
  result = toUpperCase(Evaluate(engine, args));
  for (char16_t& c : result) c = upperLetter(c);
}

void FunctionLower(Orv& engine, Text& result, const Text& args) {
  result = toLowerCase(Evaluate(engine, args));
  for (char16_t& c : result) c = lowerLetter(c);
}

// The backslash has no full-width form of its own in the code page: it becomes "￥".
void FunctionFullWidth(Orv& engine, Text& result, const Text& args) {
  result = toFullWidth(replaceAll(Evaluate(engine, args), u"\\", u"￥"));
}

void FunctionHalfWidth(Orv& engine, Text& result, const Text& args) {
  result = replaceAll(toHalfWidth(Evaluate(engine, args)), u"￥", u"\\");
}

void FunctionHiragana(Orv& engine, Text& result, const Text& args) {
  result = katakanaToHiragana(Evaluate(engine, args));
}

void FunctionKatakana(Orv& engine, Text& result, const Text& args) {
  result = hiraganaToKatakana(Evaluate(engine, args));
}

void FunctionFurigana(Orv& engine, Text& result, const Text& args) {
  Text error;
  if (auto reading = Reading(Evaluate(engine, args), &error))
    result = std::move(*reading);
  else
    ReportError(engine, ErrorCode::InputMethodRequired, MsgIcon::Error, error);
}

// `piece` n times; nothing when n is not positive or the result would be too long.
Text repeated(TextView piece, long n) {
  if (n <= 0 || piece.empty() || static_cast<size_t>(n) > kMaxBuiltText / piece.size()) return {};
  Text out;
  out.reserve(piece.size() * static_cast<size_t>(n));
  for (long i = 0; i < n; ++i) out.append(piece);
  return out;
}

void FunctionRepeat(Orv& engine, Text& result, const Text& args) {
  const ArgumentValues a = Arguments(engine, args);
  auto n = ArgWhole(engine, a, 0);
  if (n) result = repeated(ArgText(a, 1), *n);
}

void FunctionSpaces(Orv& engine, Text& result, const Text& args) {
  auto n = ArgWhole(engine, {Evaluate(engine, args)}, 0);
  if (n) result = repeated(u" ", *n);
}

// Occurrences of a separator; an empty separator occurs nowhere.
void FunctionCount(Orv& engine, Text& result, const Text& args) {
  const ArgumentValues a = Arguments(engine, args);
  result = numberText(CountOccurrences(ArgText(a, 0), ArgText(a, 1)));
}

void FunctionLineCount(Orv& engine, Text& result, const Text& args) {
  result = numberText(CountOccurrences(Evaluate(engine, args), kCrLf) + 1);
}

void FunctionLength(Orv& engine, Text& result, const Text& args) {
  result = numberText(Evaluate(engine, args).size());
}

void FunctionByteLength(Orv& engine, Text& result, const Text& args) {
  result = numberText(toCp932(Evaluate(engine, args)).size());
}

// Start, text, sought: the search needs its start, so without one there is no value.
void FunctionFind(Orv& engine, Text& result, const Text& args) {
  const ArgumentValues a = Arguments(engine, args);
  if (!isPresent(a, 0)) return;
  auto start = ArgWhole(engine, a, 0);
  if (!start || *start < 1) return;
  result = numberText(searchFrom(ArgText(a, 1), ArgText(a, 2), static_cast<size_t>(*start)));
}

// The last occurrence that begins at or before the start, which counts from the end
// when it is missing, 0 or beyond the text.
void FunctionFindBack(Orv& engine, Text& result, const Text& args) {
  const ArgumentValues a = Arguments(engine, args);
  auto start = ArgWhole(engine, a, 2);
  if (!start) return;
  Text text = ArgText(a, 0), sought = ArgText(a, 1);
  if (text.empty()) {
    result = u"0";
    return;
  }
  size_t last = *start <= 0 || static_cast<size_t>(*start) > text.size()
                    ? text.size()
                    : static_cast<size_t>(*start);
  if (sought.empty()) {
    result = numberText(last);
    return;
  }
  size_t at = text.rfind(sought, last - 1);
  result = numberText(at == Text::npos ? 0 : at + 1);
}

// A pattern compiled for the pattern functions, or error 38 with `number` (and, for the
// sub-match command or when the pattern engine cannot be loaded, the description before
// it).
std::shared_ptr<const Regex> compilePattern(Orv& engine, TextView pattern, bool ignoreCase,
                                            bool withDescription) {
  Text error;
  int number = 5017;
  auto regex = Regex::compile(pattern, {.ignoreCase = ignoreCase}, error, &number);
  if (!regex) {
    const bool describe = withDescription || !Regex::available();
    Text detail = describe ? error + u":" + intText(number) : intText(number);
    ReportError(engine, ErrorCode::InvalidRegex, MsgIcon::Error, detail);
  }
  return regex;
}

// Only the first match is replaced, ignoring case.
void FunctionPatternReplace(Orv& engine, Text& result, const Text& args) {
  const ArgumentValues a = Arguments(engine, args);
  if (auto regex = compilePattern(engine, ArgText(a, 1), true, false))
    result = regex->replace(ArgText(a, 0), ArgText(a, 2));
}

// Cells between the separators, escaped so that commas and line breaks inside them
// survive in the array text.
void FunctionSplit(Orv& engine, Text& result, const Text& args) {
  const ArgumentValues a = Arguments(engine, args);
  TextList cells = split(ArgText(a, 0), ArgText(a, 1));
  for (size_t i = 0; i < cells.size(); ++i) {
    if (i) result += u',';
    result += Escape(cells[i]);
  }
}

void FunctionJoin(Orv& engine, Text& result, const Text& args) {
  const ArgumentValues a = Arguments(engine, args);
  result = join(SplitArrayText(ArgText(a, 0)), ArgText(a, 1));
}

// Only the chosen value is evaluated, so the other may have effects or faults.
void FunctionChoose(Orv& engine, Text& result, const Text& args) {
  TextList a = args.empty() ? TextList() : SplitArguments(args);
  bool holds = EvaluateGroups(engine, ArgText(a, 0), kEqual, false);
  result = Evaluate(engine, ArgText(a, holds ? 1 : 2));
}

// ---- commands ----

// The text (から) and the pattern (を) of a pattern command, evaluated.
std::pair<Text, Text> patternArguments(StatementRecord& record, Orv& engine) {
  TextList extra = BindExtra(record, {u"から"});
  return {Evaluate(engine, ArgText(extra, 0)), Evaluate(engine, record.object)};
}

// Every match, ignoring case, as an array value in the answer.
void CommandPatternSearch(StatementRecord& record, ProgramState& state) {
  Orv& engine = *state.engine;
  auto [text, pattern] = patternArguments(record, engine);
  auto regex = compilePattern(engine, pattern, true, false);
  if (!regex) return;
  Text answer;
  bool first = true;
  for (const Regex::Match& m : regex->findAll(text)) {
    if (!first) answer += u',';
    first = false;
    answer += Escape(TextView(text).substr(m.groups[0].first, m.groups[0].second));
  }
  engine.TheAnswer = std::move(answer);
}

// The groups of the first match, case-sensitive, as an array value in the answer; a
// group that took no part gives an empty cell.
void CommandPatternSubmatch(StatementRecord& record, ProgramState& state) {
  Orv& engine = *state.engine;
  engine.TheAnswer.clear();
  auto [text, pattern] = patternArguments(record, engine);
  auto regex = compilePattern(engine, pattern, false, true);
  if (!regex) return;
  auto m = regex->find(text);
  if (!m) return;
  Text answer;
  for (size_t g = 1; g <= regex->groupCount(); ++g) {
    if (g > 1) answer += u',';
    if (g < m->groups.size() && m->groups[g].first != TextView::npos)
      answer += Escape(TextView(text).substr(m->groups[g].first, m->groups[g].second));
  }
  engine.TheAnswer = std::move(answer);
}

}  // namespace

void RegisterStrings(Orv& engine) {
  BindFunctions(engine, {
                            {u"改行", FunctionNewLine},
                            {u"タブ", FunctionTab},
                            {u"左", FunctionLeft},
                            {u"右", FunctionRight},
                            {u"真ん中", FunctionMiddle},
                            {u"後ろから左", FunctionBackLeft},
                            {u"置き換え", FunctionReplace},
                            {u"取り出せ", FunctionExtract},
                            {u"情報", FunctionField},
                            {u"一行だけ", FunctionLine},
                            {u"スペース削除", FunctionTrim},
                            {u"左のスペース削除", FunctionTrimLeft},
                            {u"右のスペース削除", FunctionTrimRight},
                            {u"アスキー", FunctionAscii},
                            {u"キャラクタ", FunctionCharacter},
                            {u"大文字", FunctionUpper},
                            {u"小文字", FunctionLower},
                            {u"全角", FunctionFullWidth},
                            {u"半角", FunctionHalfWidth},
                            {u"ひらがな", FunctionHiragana},
                            {u"カタカナ", FunctionKatakana},
                            {u"ふりがな", FunctionFurigana},
                            {u"繰り返せ", FunctionRepeat},
                            {u"スペース", FunctionSpaces},
                            {u"いくつ", FunctionCount},
                            {u"行数", FunctionLineCount},
                            {u"文字数", FunctionLength},
                            {u"探せ", FunctionFind},
                            {u"後ろから探せ", FunctionFindBack},
                            {u"パターン置き換え", FunctionPatternReplace},
                            {u"バイト文字数", FunctionByteLength},
                            {u"判別", FunctionChoose},
                            {u"区切れ", FunctionSplit},
                            {u"繋げろ", FunctionJoin},
                        });
  BindCommands(engine, {
                           {u"パターン検索", CommandPatternSearch},
                           {u"パターンサブマッチ", CommandPatternSubmatch},
                       });
}

}  // namespace orv
