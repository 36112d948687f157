// Script text helpers shared by every module.
#include "util/text.h"

#include <stdexcept>

namespace orv {

Text fromUtf8(std::string_view s) {
  Text out;
  out.reserve(s.size());
  size_t i = 0;
  const size_t n = s.size();
  while (i < n) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    char32_t cp = 0xFFFD;
    size_t len = 1;
    if (c < 0x80) {
      cp = c;
    } else if (c >= 0xC2 && c <= 0xF4) {
      // The lead byte fixes the sequence length: 0xC2 to 0xDF gives 2, 0xE0 to 0xEF gives 3, and
      // 0xF0 to 0xF4 gives 4. Leads 0xC0 and 0xC1 are left out because they could only start
      // overlong two-byte forms. On any failure cp stays U+FFFD and len stays 1, so the next byte
      // is decoded afresh.
      size_t need = c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
      if (i + need <= n) {
        char32_t v = c & (need == 2 ? 0x1F : need == 3 ? 0x0F : 0x07);
        bool ok = true;
        for (size_t k = 1; k < need; ++k) {
          unsigned char cc = static_cast<unsigned char>(s[i + k]);
          if ((cc & 0xC0) != 0x80) {
            ok = false;
            break;
          }
          v = (v << 6) | (cc & 0x3F);
        }
        // Overlong forms of length 3 and 4 are caught here. Length 2 needs no check because a lead
        // of at least 0xC2 always gives a value of at least 0x80.
        bool overlong = (need == 3 && v < 0x800) || (need == 4 && v < 0x10000);
        if (ok && !overlong && v <= 0x10FFFF && !(v >= 0xD800 && v <= 0xDFFF)) {
          cp = v;
          len = need;
        }
      }
    }
    // Code points above the BMP become a surrogate pair. For example, U+1F600 minus 0x10000 is
    // 0xF600, which gives the high unit 0xD800+0x3D = 0xD83D and the low unit 0xDC00+0x200 =
    // 0xDE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i += len;
  }
  return out;
}

std::string toUtf8(TextView t) {
  std::string out;
  // Three bytes per unit is enough: a BMP unit needs at most 3, and a pair of units needs 4.
  out.reserve(t.size() * 3);
  for (size_t i = 0; i < t.size(); ++i) {
    char32_t cp = t[i];
    // Only a high surrogate directly followed by a low one is joined. Every other surrogate
    // becomes U+FFFD, which is written as three bytes.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < t.size() && t[i + 1] >= 0xDC00 &&
        t[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (t[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

TextView trimView(TextView t) {
  size_t b = 0, e = t.size();
  while (b < e && isBlank(t[b])) ++b;
  while (e > b && isBlank(t[e - 1])) --e;
  return t.substr(b, e - b);
}

Text trim(TextView t) {
  return Text(trimView(t));
}

bool startsWith(TextView t, TextView p) {
  // substr clamps to the text's size, so a prefix longer than the text compares unequal. An empty
  // prefix always matches.
  return t.substr(0, p.size()) == p;
}
bool endsWith(TextView t, TextView s) {
  // The size test comes first, because t.size() - s.size() would wrap around and make substr
  // throw.
  return t.size() >= s.size() && t.substr(t.size() - s.size()) == s;
}
bool contains(TextView t, TextView p) {
  return t.find(p) != TextView::npos;
}

Text replaceAll(TextView t, TextView from, TextView to) {
  // An empty `from` would be found at every position without moving pos, so the loop would never
  // end.
  if (from.empty()) return Text(t);
  Text out;
  out.reserve(t.size());
  size_t pos = 0;
  while (true) {
    size_t f = t.find(from, pos);
    if (f == TextView::npos) break;
    out.append(t.substr(pos, f - pos));
    out.append(to);
    // Searching resumes after the match, so matches never overlap: replacing "aa" in "aaa" changes
    // only the first two characters.
    pos = f + from.size();
  }
  out.append(t.substr(pos));
  return out;
}

TextList split(TextView t, TextView sep) {
  TextList out;
  if (sep.empty()) {
    out.emplace_back(t);
    return out;
  }
  size_t pos = 0;
  while (true) {
    size_t f = t.find(sep, pos);
    if (f == TextView::npos) break;
    // Adjacent separators give empty pieces: "a,,b" split at "," yields "a", "", "b".
    out.emplace_back(t.substr(pos, f - pos));
    pos = f + sep.size();
  }
  out.emplace_back(t.substr(pos));
  return out;
}

Text join(const TextList& pieces, TextView sep) {
  Text out;
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (i) out.append(sep);
    out.append(pieces[i]);
  }
  return out;
}

Text asciiLower(TextView t) {
  Text out(t);
  for (auto& c : out)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
  return out;
}

Text asciiUpper(TextView t) {
  Text out(t);
  for (auto& c : out)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
  return out;
}

Text intText(long long v) {
  std::string s = std::to_string(v);
  return Text(s.begin(), s.end());
}

namespace {
// The default is 1<<28 = 268435456 code units.
size_t maxTextLength = size_t{1} << 28;
}  // namespace

size_t MaxTextLength() {
  return maxTextLength;
}

void SetMaxTextLength(size_t length) {
  maxTextLength = length;
}

void CheckTextLength(size_t length) {
  // A length exactly equal to the maximum is still allowed.
  if (length > maxTextLength) throw std::length_error("text too long");
}

}  // namespace orv
