// PCRE2 wrapper.
#define PCRE2_CODE_UNIT_WIDTH 16
#include "util/regex.h"

#include <pcre2.h>

#include <map>
#include <mutex>

#include "util/lazy_library.h"

namespace orv {
namespace {

// PCRE2 is loaded once, on first use, and shared by every Regex; PCRE_FN reaches a function of it
// through ORV_LAZY.
LazyLibrary& pcreLibrary() {
  static LazyLibrary library("PCRE2", {"libpcre2-16.so.0"});
  return library;
}
#define PCRE_FN(function) ORV_LAZY(pcreLibrary(), function)

// Text holds 16-bit code units, so its data can be handed to the 16-bit PCRE2 functions as it is.
PCRE2_SPTR16 ptr(TextView t) {
  return reinterpret_cast<PCRE2_SPTR16>(t.data());
}

// The numbers scripts know for rejected patterns, by the kind of fault.
int scriptErrorNumber(int pcreError) {
  // Any fault not listed here, including every plain syntax error, becomes 5017.
  switch (pcreError) {
    case PCRE2_ERROR_QUANTIFIER_OUT_OF_ORDER:
    case PCRE2_ERROR_QUANTIFIER_INVALID:
      return 5018;
    case PCRE2_ERROR_MISSING_SQUARE_BRACKET:
      return 5019;
    case PCRE2_ERROR_MISSING_CLOSING_PARENTHESIS:
      return 5020;
    case PCRE2_ERROR_CLASS_RANGE_ORDER:
    case PCRE2_ERROR_CLASS_INVALID_RANGE:
      return 5021;
    default:
      return 5017;
  }
}

bool isDigit(char16_t c) {
  return c >= u'0' && c <= u'9';
}

// The text of group `g` of a match, "" when the group took no part.
TextView groupText(TextView subject, const Regex::Match& m, size_t g) {
  // PCRE2 reports groups only up to the highest one that matched, so an index past the list means
  // the group took no part, just as a start of npos does.
  if (g >= m.groups.size() || m.groups[g].first == TextView::npos) return {};
  return subject.substr(m.groups[g].first, m.groups[g].second);
}

// Appends `replacement` with its references filled in from match `m`; `groupCount` is
// the number of capturing groups of the pattern.
void expandReplacement(Text& out, TextView replacement, TextView subject, const Regex::Match& m,
                       size_t groupCount) {
  // groups[0] is the whole match as (start, length); its end is where the $' text begins.
  const size_t matchStart = m.groups[0].first;
  const size_t matchEnd = matchStart + m.groups[0].second;
  for (size_t i = 0; i < replacement.size(); ++i) {
    char16_t c = replacement[i];
    // A "$" that ends the replacement, or that is followed by a character not handled below, is
    // copied as written.
    if (c != u'$' || i + 1 == replacement.size()) {
      out.push_back(c);
      continue;
    }
    char16_t d = replacement[i + 1];
    if (d == u'$') {
      out.push_back(u'$');
      ++i;
    } else if (d == u'&') {
      out.append(subject.substr(matchStart, matchEnd - matchStart));
      ++i;
    } else if (d == u'`') {
      out.append(subject.substr(0, matchStart));
      ++i;
    } else if (d == u'\'') {
      out.append(subject.substr(matchEnd));
      ++i;
    } else if (isDigit(d)) {
      // Two digits when they name an existing group, else one digit when that does.
      size_t one = static_cast<size_t>(d - u'0');
      // With three groups, "$12" finds no group 12 and falls back to "$1", after which the loop
      // copies "2" as plain text; "$0" and "$5" stay as written.
      if (i + 2 < replacement.size() && isDigit(replacement[i + 2])) {
        size_t two = one * 10 + static_cast<size_t>(replacement[i + 2] - u'0');
        if (two >= 1 && two <= groupCount) {
          out.append(groupText(subject, m, two));
          i += 2;
          continue;
        }
      }
      if (one >= 1 && one <= groupCount) {
        out.append(groupText(subject, m, one));
        ++i;
      } else {
        // Only the "$" is pushed here; the digit is copied as plain text on the next pass.
        out.push_back(c);
      }
    } else {
      out.push_back(c);
    }
  }
}

}  // namespace

// Each Regex owns its compiled code and frees it here; copying is deleted, so the code is freed
// exactly once.
Regex::~Regex() {
  PCRE_FN(pcre2_code_free_16)(static_cast<pcre2_code_16*>(code_));
}

bool Regex::available() {
  return pcreLibrary().load();
}

std::shared_ptr<const Regex> Regex::compile(TextView pattern, Options options, Text& error,
                                            int* errorNumber) {
  // One lock covers the cache lookup, the compile and the insertion, so the cache map is never
  // touched by two threads at once.
  static std::mutex mutex;
  static std::map<std::pair<Text, int>, std::shared_ptr<const Regex>> cache;
  // The key holds the pattern and both options, so the same pattern with other options is compiled
  // and cached separately.
  int flagsKey = (options.ignoreCase ? 1 : 0) | (options.multiline ? 2 : 0);
  std::lock_guard<std::mutex> lock(mutex);
  auto key = std::make_pair(Text(pattern), flagsKey);
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  // Failing to load the library is reported like a syntax error, so scripts see 5017 and the
  // loader's reason.
  if (!pcreLibrary().load()) {
    error = fromUtf8(pcreLibrary().error());
    if (errorNumber) *errorNumber = 5017;
    return nullptr;
  }

  // PCRE2_UTF reads pattern and subject as UTF-16; PCRE2_MATCH_INVALID_UTF lets subjects with lone
  // surrogates be searched instead of rejected.
  uint32_t flags = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF;
  if (options.ignoreCase) flags |= PCRE2_CASELESS;
  if (options.multiline) flags |= PCRE2_MULTILINE;
  int errorCode = 0;
  PCRE2_SIZE offset = 0;
  pcre2_code_16* code =
      PCRE_FN(pcre2_compile_16)(ptr(pattern), pattern.size(), flags, &errorCode, &offset, nullptr);
  if (!code) {
    PCRE2_UCHAR16 buffer[256];
    int n = PCRE_FN(pcre2_get_error_message_16)(errorCode, buffer, 256);
    // The error is the engine's message followed by the code-unit offset PCRE2 reports, in
    // parentheses.
    error = n > 0 ? Text(reinterpret_cast<char16_t*>(buffer), static_cast<size_t>(n)) : Text();
    error += u" (" + intText(static_cast<long long>(offset)) + u")";
    if (errorNumber) *errorNumber = scriptErrorNumber(errorCode);
    return nullptr;
  }
  // The JIT result is not checked: when no JIT code is made, pcre2_match falls back to the
  // interpreter.
  PCRE_FN(pcre2_jit_compile_16)(code, PCRE2_JIT_COMPLETE);
  std::shared_ptr<const Regex> regex(new Regex(code));
  // Past 1000 entries the whole cache is dropped rather than trimmed; Regex objects still held
  // elsewhere live on through their shared_ptr.
  if (cache.size() > 1000) cache.clear();
  cache.emplace(std::move(key), regex);
  return regex;
}

std::optional<Regex::Match> Regex::find(TextView subject, size_t start) const {
  auto* code = static_cast<pcre2_code_16*>(code_);
  // Match data is made for this call and freed before returning, so no match state is kept in the
  // Regex.
  pcre2_match_data_16* data = PCRE_FN(pcre2_match_data_create_from_pattern_16)(code, nullptr);
  int rc = PCRE_FN(pcre2_match_16)(code, ptr(subject), subject.size(), start, 0, data, nullptr);
  std::optional<Match> result;
  // rc is one more than the highest group that was set; zero or a negative value (no match, or a
  // matching error) leaves the result empty.
  if (rc > 0) {
    Match m;
    PCRE2_SIZE* ov = PCRE_FN(pcre2_get_ovector_pointer_16)(data);
    for (int i = 0; i < rc; ++i) {
      // A group below the highest set one that took no part gets start npos.
      if (ov[2 * i] == PCRE2_UNSET)
        m.groups.emplace_back(TextView::npos, 0);
      else
        m.groups.emplace_back(ov[2 * i], ov[2 * i + 1] - ov[2 * i]);
    }
    result = std::move(m);
  }
  PCRE_FN(pcre2_match_data_free_16)(data);
  return result;
}

bool Regex::test(TextView subject) const {
  return find(subject).has_value();
}

std::vector<Regex::Match> Regex::findAll(TextView subject) const {
  std::vector<Match> matches;
  size_t start = 0;
  // The loop also runs with start equal to the size, so an empty match at the very end is found.
  while (start <= subject.size()) {
    auto m = find(subject, start);
    if (!m) break;
    size_t from = m->groups[0].first, length = m->groups[0].second;
    matches.push_back(std::move(*m));
    // The pattern "x*" on "ab" gives three empty matches, at 0, 1 and 2: start becomes each
    // match's end, moved on by one unit because the match was empty.
    start = from + length;
    if (length == 0) {
      // Step over the whole character, never into the middle of a surrogate pair.
      bool pair = start + 1 < subject.size() && subject[start] >= 0xD800 &&
                  subject[start] <= 0xDBFF && subject[start + 1] >= 0xDC00 &&
                  subject[start + 1] <= 0xDFFF;
      start += pair ? 2 : 1;
    }
  }
  return matches;
}

size_t Regex::groupCount() const {
  uint32_t captures = 0;
  auto* code = static_cast<pcre2_code_16*>(code_);
  PCRE_FN(pcre2_pattern_info_16)(code, PCRE2_INFO_CAPTURECOUNT, &captures);
  return captures;
}

// Matches come in order and never overlap, so the text from `copied` to each match start is copied
// unchanged, then the expanded replacement.
Text Regex::replace(TextView subject, TextView replacement, bool global) const {
  const size_t captures = groupCount();
  std::vector<Match> matches;
  if (global) {
    matches = findAll(subject);
  } else if (auto m = find(subject)) {
    matches.push_back(std::move(*m));
  }
  Text out;
  out.reserve(subject.size());
  size_t copied = 0;
  for (const Match& m : matches) {
    out.append(subject.substr(copied, m.groups[0].first - copied));
    expandReplacement(out, replacement, subject, m, captures);
    copied = m.groups[0].first + m.groups[0].second;
  }
  out.append(subject.substr(copied));
  return out;
}

}  // namespace orv
