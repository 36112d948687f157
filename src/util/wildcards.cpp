#include "util/wildcards.h"

namespace orv {

namespace {

// The end of a character list starting at `open` ("["), or npos when it is not closed.
size_t listEnd(TextView pattern, size_t open) {
  size_t i = open + 1;
  if (i < pattern.size() && pattern[i] == u'!') ++i;
  if (i < pattern.size() && pattern[i] == u']') ++i;  // "[]" holds "]" itself
  while (i < pattern.size() && pattern[i] != u']') ++i;
  return i < pattern.size() ? i : TextView::npos;
}

bool inList(TextView list, char16_t c) {
  bool negate = !list.empty() && list[0] == u'!';
  if (negate) list.remove_prefix(1);
  bool found = false;
  for (size_t i = 0; i < list.size() && !found; ++i) {
    if (i + 2 < list.size() && list[i + 1] == u'-') {
      found = c >= list[i] && c <= list[i + 2];
      i += 2;
    } else {
      found = c == list[i];
    }
  }
  return found != negate;
}

// Whether one pattern element at `p` takes the character `c`; `next` gets the position
// after the element.
bool elementTakes(TextView pattern, size_t p, char16_t c, size_t& next) {
  const char16_t e = pattern[p];
  next = p + 1;
  if (e == u'?') return true;
  if (e == u'#') return c >= u'0' && c <= u'9';
  if (e == u'[') {
    const size_t close = listEnd(pattern, p);
    if (close != TextView::npos) {
      next = close + 1;
      return inList(pattern.substr(p + 1, close - p - 1), c);
    }
  }
  return e == c;
}

}  // namespace

bool MatchesWildcard(TextView name, TextView pattern) {
  size_t n = 0, p = 0;
  size_t starP = TextView::npos, starN = 0;
  while (n < name.size()) {
    size_t next = 0;
    if (p < pattern.size() && pattern[p] == u'*') {
      starP = ++p;
      starN = n;
    } else if (p < pattern.size() && elementTakes(pattern, p, name[n], next)) {
      p = next;
      ++n;
    } else if (starP != TextView::npos) {
      p = starP;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == u'*') ++p;
  return p == pattern.size();
}

bool HasWildcard(TextView pattern) {
  return pattern.find_first_of(u"*?#[") != TextView::npos;
}

}  // namespace orv
