// Bracket-aware searches and splits: the parser cuts statements and argument lists with
// these, so whatever stands inside brackets or 「」 literals is never cut.
#include "util/brackets.h"

#include <algorithm>
#include <cassert>
#include <string>

#include "util/japanese.h"
#include "util/numbers.h"

namespace orv {

namespace {

// No bracket set of the program has more pairs than this.
constexpr size_t kMaxPairs = 8;

// Decides "inside" for positions of one text in constant time per step. Brackets are
// counted, not nested: a pair matters only when the whole text holds as many openers as
// closers, and a position is inside when the prefix up to it does not. Counting the whole
// text once and moving the prefix end back and forth keeps every search linear, where a
// fresh count per candidate would be quadratic in the number of skipped occurrences.
class InsideTracker {
 public:
  InsideTracker(TextView text, const BracketSet& set)
      : text_(text), opens_(set.opens), closes_(set.closes) {
    assert(opens_.size() == closes_.size() && opens_.size() <= kMaxPairs);
    pairs_ = opens_.size() < kMaxPairs ? opens_.size() : kMaxPairs;
    int total[kMaxPairs] = {};
    for (char16_t c : text_) count(c, total, 1);
    for (size_t k = 0; k < pairs_; ++k) {
      // A pair whose opener never occurs has no openers and, when balanced, no closers,
      // so its prefix is balanced everywhere: "balanced" alone decides whether it counts.
      active_[k] = total[k] == 0;
      diff_[k] = 0;
    }
  }

  // Whether the character at 1-based `pos` is inside: the prefix is text[0, pos).
  bool insideAt(size_t pos) {
    if (pos == 0) return false;
    if (pos > text_.size()) pos = text_.size();
    while (end_ < pos) count(text_[end_++], diff_, 1);
    while (end_ > pos) count(text_[--end_], diff_, -1);
    for (size_t k = 0; k < pairs_; ++k)
      if (active_[k] && diff_[k] != 0) return true;
    return false;
  }

 private:
  // Openers add `sign` and closers subtract it, per pair.
  void count(char16_t c, int* diff, int sign) const {
    for (size_t k = 0; k < pairs_; ++k) {
      if (c == opens_[k]) diff[k] += sign;
      if (c == closes_[k]) diff[k] -= sign;
    }
  }

  TextView text_;
  TextView opens_;
  TextView closes_;
  size_t pairs_ = 0;
  size_t end_ = 0;
  bool active_[kMaxPairs] = {};
  int diff_[kMaxPairs] = {};
};

// The pairs that group contents skip: （）()「」.
constexpr BracketSet kGroupSet{u"（(「", u"）)」"};

bool isSeparator(char16_t c) {
  return c == u',' || c == u'、' || c == u'，';
}

// First occurrence of `find` at 0-based index >= `from` that is outside, as a 0-based
// index; npos when none.
size_t findOutsideFrom(TextView text, TextView find, size_t from, InsideTracker& tracker) {
  if (find.empty()) return TextView::npos;
  for (size_t i = text.find(find, from); i != TextView::npos; i = text.find(find, i + 1))
    if (!tracker.insideAt(i + 1)) return i;
  return TextView::npos;
}

}  // namespace

bool IsInsideBrackets(TextView text, size_t pos, const BracketSet& set) {
  if (pos == 0) return false;
  InsideTracker tracker(text, set);
  return tracker.insideAt(pos);
}

size_t FindLastOutside(TextView text, TextView find, size_t before, const BracketSet& set) {
  if (find.empty() || find.size() > text.size()) return 0;
  InsideTracker tracker(text, set);
  size_t i = before == 0 ? text.rfind(find) : text.rfind(find, before - 1);
  while (i != TextView::npos) {
    if (!tracker.insideAt(i + 1)) return i + 1;
    if (i == 0) break;
    i = text.rfind(find, i - 1);
  }
  return 0;
}

size_t FindOutside(TextView text, TextView find, size_t after, const BracketSet& set) {
  if (after >= text.size()) return 0;
  InsideTracker tracker(text, set);
  size_t i = findOutsideFrom(text, find, after, tracker);
  return i == TextView::npos ? 0 : i + 1;
}

size_t FindCommaOutside(TextView text, size_t after, bool normalise) {
  InsideTracker tracker(text, kArgumentSet);
  for (size_t i = after; i < text.size(); ++i) {
    char16_t c = text[i];
    if ((c == u',' || (normalise && (c == u'、' || c == u'，'))) && !tracker.insideAt(i + 1))
      return i + 1;
  }
  return 0;
}

Text ReplaceSeparators(TextView text) {
  Text out(text);
  for (auto& c : out)
    if (c == u'、' || c == u'，') c = u',';
  return out;
}

TextList SplitArguments(TextView text) {
  TextList pieces;
  // Most argument texts (an index, a single value) hold no separator at all.
  if (std::none_of(text.begin(), text.end(), isSeparator)) {
    pieces.emplace_back(text);
    return pieces;
  }
  InsideTracker tracker(text, kArgumentSet);
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (isSeparator(text[i]) && !tracker.insideAt(i + 1)) {
      pieces.emplace_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  pieces.emplace_back(text.substr(start));
  return pieces;
}

TextList SplitAtOutside(TextView text, TextView find) {
  TextList pieces;
  InsideTracker tracker(text, kStatementSet);
  size_t start = 0;
  for (size_t i = findOutsideFrom(text, find, 0, tracker); i != TextView::npos;
       i = findOutsideFrom(text, find, start, tracker)) {
    pieces.emplace_back(text.substr(start, i - start));
    start = i + find.size();
  }
  pieces.emplace_back(text.substr(start));
  return pieces;
}

Text GroupContent(TextView text, TextView open, TextView close, size_t start, size_t* foundAt,
                  size_t* endAt) {
  if (foundAt) *foundAt = 0;
  if (endAt) *endAt = 0;
  InsideTracker tracker(text, kGroupSet);
  size_t from = start == 0 ? 0 : start - 1;
  size_t o = from < text.size() ? findOutsideFrom(text, open, from, tracker) : TextView::npos;
  if (o == TextView::npos) return Text(text);
  if (foundAt) *foundAt = o + 1;
  size_t contentStart = o + open.size();
  size_t c = findOutsideFrom(text, close, contentStart, tracker);
  if (c == TextView::npos) return Text(text);
  if (endAt) *endAt = c + 1;
  return Text(text.substr(contentStart, c - contentStart));
}

Text BetweenMarkers(TextView text, size_t start, TextView first, TextView second) {
  size_t from = start == 0 ? 0 : start - 1;
  size_t f = first.empty() || from > text.size() ? TextView::npos : text.find(first, from);
  if (f == TextView::npos) return Text(text);
  size_t contentStart = f + first.size();
  size_t s = second.empty() ? TextView::npos : text.find(second, contentStart);
  if (s == TextView::npos) return Text(text.substr(contentStart));
  return Text(text.substr(contentStart, s - contentStart));
}

size_t CountOccurrences(TextView text, TextView find) {
  if (find.empty()) return 0;
  size_t n = 0;
  for (size_t i = text.find(find); i != TextView::npos; i = text.find(find, i + find.size())) ++n;
  return n;
}

size_t NthOccurrence(TextView text, TextView find, size_t n) {
  if (find.empty() || n == 0) return 0;
  for (size_t i = text.find(find); i != TextView::npos; i = text.find(find, i + find.size()))
    if (--n == 0) return i + 1;
  return 0;
}

Text DropLast(TextView text, size_t n) {
  return n >= text.size() ? Text() : Text(text.substr(0, text.size() - n));
}

Text StripPair(TextView text, TextView open, TextView close) {
  // Both markers must fit side by side: a lone "「" is not a pair.
  if (text.size() >= open.size() + close.size() && startsWith(text, open) && endsWith(text, close))
    return Text(text.substr(open.size(), text.size() - open.size() - close.size()));
  return Text(text);
}

Text CutAtNul(TextView text) {
  size_t nul = text.find(u'\0');
  return Text(nul == TextView::npos ? text : text.substr(0, nul));
}

Text FlagText(bool flag) {
  return flag ? u"1" : u"0";
}

bool InCodeRange(TextView text) {
  for (char16_t c : text)
    if (!isHiragana(c) && !isKatakana(c)) return false;
  return true;
}

long IndexInList(TextView text, const TextList& list) {
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i] == text) return static_cast<long>(i + 1);
  // A number beyond the 32-bit range has no index: 0.
  return toInt32(ToNumber(text)).value_or(0);
}

Text ElementAt(TextView number, const TextList& list) {
  double n = ToNumber(number);
  auto index = toInt32(n);
  if (index && *index >= 1 && static_cast<size_t>(*index) <= list.size())
    return list[static_cast<size_t>(*index) - 1];
  return formatNumber(n);
}

Text ColumnOf(TextView text, int column) {
  if (column <= 0) return join(split(ReplaceSeparators(text), u","), kCrLf);
  Text out;
  size_t lineStart = 0;
  bool first = true;
  while (true) {
    size_t lineEnd = text.find(kCrLf, lineStart);
    TextView line =
        text.substr(lineStart, lineEnd == TextView::npos ? TextView::npos : lineEnd - lineStart);
    if (!first) out.append(kCrLf);
    first = false;
    // Field `column` of the line: skip column - 1 commas; a short row gives an empty cell.
    size_t fieldStart = 0;
    bool found = true;
    for (int k = 1; k < column; ++k) {
      size_t comma = line.find(u',', fieldStart);
      if (comma == TextView::npos) {
        found = false;
        break;
      }
      fieldStart = comma + 1;
    }
    if (found) {
      size_t fieldEnd = line.find(u',', fieldStart);
      out.append(line.substr(fieldStart,
                             fieldEnd == TextView::npos ? TextView::npos : fieldEnd - fieldStart));
    }
    if (lineEnd == TextView::npos) break;
    lineStart = lineEnd + kCrLf.size();
  }
  return out;
}

}  // namespace orv
