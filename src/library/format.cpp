// The format routine behind "書式": a format is cut into sections, each section is read
// as a number, date or text format, and the value is laid out through it.
#include "library/format.h"

#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "core/engine.h"
#include "library/arguments.h"
#include "library/families.h"
#include "util/japanese.h"
#include "util/numbers.h"

namespace orv {

namespace {

// Folds only ASCII A–Z; full-width letters and every other character are returned unchanged.
char16_t lowerAscii(char16_t c) {
  return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
}

// Cuts a format at the semicolons that are neither quoted nor escaped.
TextList formatSections(TextView format) {
  // Starts with one empty section, so an empty format gives one empty section and "0;" gives two.
  // Quoted runs are copied with their quote marks, and an unclosed quote runs to the end. Escapes
  // keep the backslash. Example: "\"a;b\";0" gives the sections "\"a;b\"" and "0".
  TextList sections(1);
  for (size_t i = 0; i < format.size(); ++i) {
    char16_t c = format[i];
    if (c == u'"') {
      size_t end = format.find(u'"', i + 1);
      if (end == TextView::npos) end = format.size() - 1;
      sections.back().append(format.substr(i, end - i + 1));
      i = end;
    } else if (c == u'\\' && i + 1 < format.size()) {
      sections.back().append(format.substr(i, 2));
      ++i;
    } else if (c == u';') {
      sections.emplace_back();
    } else {
      sections.back().push_back(c);
    }
  }
  return sections;
}

// What kind of format a section is, judged by the codes in it.
enum class FormatKind { kNumber, kDate, kText, kLiteral };

// Quoted text and escaped characters are skipped, so they never decide the kind. Letters are
// checked case-blind.
FormatKind kindOfSection(TextView s) {
  bool number = false, date = false, text = false;
  for (size_t i = 0; i < s.size(); ++i) {
    char16_t c = s[i];
    if (c == u'"') {
      size_t end = s.find(u'"', i + 1);
      i = end == TextView::npos ? s.size() : end;
    } else if (c == u'\\') {
      ++i;
    } else if (c == u'0' || c == u'#') {
      number = true;
    } else if (c == u'@' || c == u'&' || c == u'<' || c == u'>' || c == u'!') {
      text = true;
    } else {
      switch (lowerAscii(c)) {
        case u'd':
        case u'm':
        case u'y':
        case u'h':
        case u'n':
        case u's':
        case u'w':
        case u'q':
        case u'c':
        case u't':
        case u'g':
        case u'e':
        case u'a':
          date = true;
          break;
        default:
          break;
      }
    }
  }
  // Text codes win over digit placeholders, and placeholders win over date letters. So "0.00E+00"
  // is a number even though its "E" counts as a date letter, and a section that is only quoted
  // text is a literal.
  if (text) return FormatKind::kText;
  if (number) return FormatKind::kNumber;
  if (date) return FormatKind::kDate;
  return FormatKind::kLiteral;
}

// ---- numbers ----

// The decimal digits of |x| rounded half away from zero to `decimals` places. The digits
// are read from the number's 15 significant digits, so 1.005 rounds as it is written.
struct Decimal {
  std::string whole;     // without leading zeros; empty for a whole part of 0
  std::string fraction;  // exactly `decimals` digits
};

Decimal decimalDigits(double x, int decimals) {
  Decimal out;
  out.fraction.assign(static_cast<size_t>(decimals), '0');
  x = std::fabs(x);
  if (x == 0 || !std::isfinite(x)) return out;
  char buf[64];
  // Scientific notation with precision 14 gives 15 significant digits. For example, 1.005 becomes
  // digits "100500000000000" with exponent 0.
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific, 14);
  if (ec != std::errc()) return out;
  std::string digits;
  const char* p = buf;
  for (; p < end && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') digits.push_back(*p);
  int exponent = 0;
  // Skips the 'e' and an optional '+'; a '-' is left for from_chars to read.
  std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), end, exponent);
  // Digit i stands for 10^(exponent - i); keep those down to 10^-decimals.
  const int keep = exponent + 1 + decimals;
  // keep < 0 means the number is below half of the last kept place. For example, 0.0004 at 2
  // decimals has exponent -4 and keep -1, so it stays all zeros. When keep is 0, the first digit
  // alone decides: 0.005 at 2 decimals rounds up to "1", which gives a fraction of "01".
  if (keep < 0) return out;
  std::string kept;
  // The number has more places than its 15 digits cover, for example 1e20, so zeros are added.
  if (keep >= static_cast<int>(digits.size())) {
    kept = digits + std::string(static_cast<size_t>(keep) - digits.size(), '0');
  } else {
    kept = digits.substr(0, static_cast<size_t>(keep));
    if (digits[static_cast<size_t>(keep)] >= '5') {
      // The carry runs left through nines: "199" becomes "200", and "99" becomes "100" through the
      // inserted leading '1'.
      int i = static_cast<int>(kept.size()) - 1;
      while (i >= 0 && kept[static_cast<size_t>(i)] == '9') kept[static_cast<size_t>(i--)] = '0';
      if (i >= 0) {
        ++kept[static_cast<size_t>(i)];
      } else {
        kept.insert(kept.begin(), '1');
      }
    }
  }
  // Pads with zeros so that at least one whole digit sits in front of the `decimals` fraction
  // digits before they are split off.
  if (kept.size() < static_cast<size_t>(decimals) + 1)
    kept.insert(0, static_cast<size_t>(decimals) + 1 - kept.size(), '0');
  out.fraction = kept.substr(kept.size() - static_cast<size_t>(decimals));
  out.whole = kept.substr(0, kept.size() - static_cast<size_t>(decimals));
  // Leading zeros are stripped, so a whole part of 0 becomes the empty string and the layout
  // decides whether to show a '0'.
  size_t first = out.whole.find_first_not_of('0');
  out.whole = first == std::string::npos ? std::string() : out.whole.substr(first);
  return out;
}

// One piece of a number section, in written order. Literals, digit placeholders, the point and the
// exponent are laid out in that same order.
struct NumberItem {
  enum Kind { kLiteral, kIntegerDigit, kPoint, kFractionDigit, kExponent } kind = kLiteral;
  Text text;                 // literal text; the exponent's letter
  char16_t placeholder = 0;  // '0' or '#'
  int index = 0;             // integer digits from the left; fraction digits from the left
  bool plus = false;         // exponent sign always shown
  Text exponentDigits;       // the exponent's placeholders
};

// integerDigits counts the placeholders before the point, and fraction holds those after it. Each
// trailing comma divides by 1000 through scaling. Each '%' multiplies by 100 through percent.
struct NumberPattern {
  std::vector<NumberItem> items;
  int integerDigits = 0;
  Text fraction;  // the placeholders after the point
  bool point = false;
  bool grouping = false;
  int scaling = 0;
  int percent = 0;
  bool exponent = false;
};

NumberPattern readNumberPattern(TextView s) {
  NumberPattern p;
  bool afterPoint = false;
  std::vector<size_t> commas;  // item positions where integer-part commas stood
  // Adjacent literal pieces are merged into one item, so literal text never splits between two
  // placeholders of its own.
  auto literal = [&](TextView t) {
    if (!p.items.empty() && p.items.back().kind == NumberItem::kLiteral) {
      p.items.back().text.append(t);
    } else {
      NumberItem item;
      item.text = Text(t);
      p.items.push_back(item);
    }
  };
  for (size_t i = 0; i < s.size(); ++i) {
    char16_t c = s[i];
    if (c == u'"') {
      size_t end = s.find(u'"', i + 1);
      if (end == TextView::npos) end = s.size();
      // Unlike formatSections, this drops the quote marks and keeps only the quoted text.
      literal(s.substr(i + 1, end - i - 1));
      i = end;
    } else if (c == u'\\') {
      if (i + 1 < s.size()) literal(s.substr(++i, 1));
    } else if (c == u'0' || c == u'#') {
      NumberItem item;
      item.placeholder = c;
      if (afterPoint) {
        item.kind = NumberItem::kFractionDigit;
        item.index = static_cast<int>(p.fraction.size());
        p.fraction.push_back(c);
      } else {
        item.kind = NumberItem::kIntegerDigit;
        item.index = p.integerDigits++;
      }
      p.items.push_back(item);
    } else if (c == u'.' && !afterPoint && !p.exponent) {
      afterPoint = true;
      p.point = true;
      NumberItem item;
      item.kind = NumberItem::kPoint;
      p.items.push_back(item);
    } else if (c == u',' && !afterPoint && !p.exponent) {
      // Between digit placeholders it groups thousands; after the last one it scales.
      bool digitAfter = false;
      // Looks ahead up to the next '.' for a placeholder. With "#,##0" the comma groups; "0,"
      // scales by 1000 (1234567 shows as 1235). A comma with no integer placeholder before it but
      // one after it is dropped, and with neither it is kept as a literal.
      for (size_t j = i + 1; j < s.size() && s[j] != u'.'; ++j)
        if (s[j] == u'0' || s[j] == u'#') digitAfter = true;
      if (digitAfter && p.integerDigits > 0) {
        p.grouping = true;
      } else if (p.integerDigits > 0) {
        ++p.scaling;
      } else if (!digitAfter) {
        literal(u",");
      }
    } else if (c == u'%') {
      ++p.percent;
      literal(u"%");
    } else if ((c == u'E' || c == u'e') && i + 1 < s.size() &&
               (s[i + 1] == u'+' || s[i + 1] == u'-') && !p.exponent &&
               (p.integerDigits > 0 || !p.fraction.empty())) {
      NumberItem item;
      item.kind = NumberItem::kExponent;
      item.text = Text(1, c);
      item.plus = s[i + 1] == u'+';
      i += 2;
      while (i < s.size() && (s[i] == u'0' || s[i] == u'#')) item.exponentDigits.push_back(s[i++]);
      --i;
      p.exponent = true;
      p.items.push_back(item);
    } else {
      literal(s.substr(i, 1));
    }
  }
  return p;
}

// Lays out |value| through one section; `shown` tells whether any digit but 0 came out.
Text layOutNumber(double value, const NumberPattern& p, bool& shown) {
  // For example, 1234567 with "0," gives x = 1234.567, and 0.25 with "0%" gives x = 25.
  double x = std::fabs(value) * std::pow(100.0, p.percent) / std::pow(1000.0, p.scaling);
  const int decimals = static_cast<int>(p.fraction.size());
  int exponent = 0;
  Decimal digits;
  if (p.exponent) {
    if (x != 0 && std::isfinite(x)) {
      // The exponent is chosen so that integerDigits digits stand before the point. For 12345 with
      // "0.00E+00", the exponent is 4, and 1.2345 gives "1" and "23". If rounding adds a digit, as
      // 9.999 does (it gives "10"), the exponent is raised and the digits are read again. With no
      // integer placeholders, the exponent puts all digits after the point.
      exponent = static_cast<int>(std::floor(std::log10(x))) - (p.integerDigits - 1);
      for (int attempt = 0; attempt < 3; ++attempt) {
        digits = decimalDigits(x / std::pow(10.0, exponent), decimals);
        const int wanted = std::max(p.integerDigits, 1);
        if (static_cast<int>(digits.whole.size()) > wanted) {
          ++exponent;
        } else if (p.integerDigits > 0 && static_cast<int>(digits.whole.size()) < wanted) {
          --exponent;
        } else {
          break;
        }
      }
    } else {
      digits = decimalDigits(0, decimals);
    }
  } else {
    digits = decimalDigits(x, decimals);
  }
  // shown is read by FormatNumberWith, so that -0.001 with "0.00" comes out as "0.00" with no
  // minus sign.
  shown = digits.whole.find_first_not_of('0') != std::string::npos ||
          digits.fraction.find_first_not_of('0') != std::string::npos;

  const std::string& whole = digits.whole;
  const int wholeCount = static_cast<int>(whole.size());
  // '#' placeholders after the last significant fraction digit show nothing.
  int lastSignificant = -1;
  for (int i = 0; i < decimals; ++i)
    if (digits.fraction[static_cast<size_t>(i)] != '0') lastSignificant = i;

  Text out;
  // Emits integer digit `k` counted from the right, with its thousands separator.
  auto emitDigit = [&](char16_t digit, int fromRight) {
    out.push_back(digit);
    if (p.grouping && fromRight > 0 && fromRight % 3 == 0) out.push_back(u',');
  };
  for (const NumberItem& item : p.items) {
    switch (item.kind) {
      case NumberItem::kLiteral:
        out += item.text;
        break;
      case NumberItem::kIntegerDigit: {
        const int fromRight = p.integerDigits - 1 - item.index;
        // The leftmost placeholder also writes every whole digit beyond the placeholder count, so
        // 12345 with "0" shows in full.
        if (item.index == 0)
          for (int j = 0; j < wholeCount - p.integerDigits; ++j)
            emitDigit(static_cast<char16_t>(whole[static_cast<size_t>(j)]), wholeCount - 1 - j);
        // A placeholder past the number's digits shows '0' for '0' and nothing for '#'. For
        // example, 0.5 with "#.00" gives ".50", and 5 with "000" gives "005".
        if (fromRight < wholeCount) {
          emitDigit(static_cast<char16_t>(whole[static_cast<size_t>(wholeCount - 1 - fromRight)]),
                    fromRight);
        } else if (item.placeholder == u'0') {
          emitDigit(u'0', fromRight);
        }
        break;
      }
      case NumberItem::kPoint:
        // With no integer placeholders, the whole digits go in front of the point: 12.5 with ".00"
        // gives "12.50".
        if (p.integerDigits == 0)
          for (int j = 0; j < wholeCount; ++j)
            emitDigit(static_cast<char16_t>(whole[static_cast<size_t>(j)]), wholeCount - 1 - j);
        out.push_back(u'.');
        break;
      case NumberItem::kFractionDigit:
        if (item.placeholder == u'0' || item.index <= lastSignificant)
          out.push_back(static_cast<char16_t>(digits.fraction[static_cast<size_t>(item.index)]));
        break;
      case NumberItem::kExponent: {
        out += item.text;
        // A minus sign is always shown for a negative exponent; a plus sign is shown only when the
        // section wrote "E+".
        if (exponent < 0) {
          out.push_back(u'-');
        } else if (item.plus) {
          out.push_back(u'+');
        }
        // The exponent is padded to the number of '0' placeholders. For example, 12345 with
        // "0.00E+00" gives "1.23E+04". With only '#' placeholders, an exponent of 0 shows no
        // digits.
        Text e = intText(exponent < 0 ? -exponent : exponent);
        int zeros = 0;
        for (char16_t c : item.exponentDigits) zeros += c == u'0';
        if (static_cast<int>(e.size()) < zeros)
          e.insert(0, static_cast<size_t>(zeros) - e.size(), u'0');
        if (e == u"0" && zeros == 0) e.clear();
        out += e;
        break;
      }
    }
  }
  return out;
}

// ---- dates ----

// Lays out a serial date through one date section.
Text layOutDate(SerialDate serial, TextView s) {
  // The section is first cut into codes and literals, then each code is written from the date's
  // parts. This order is needed because "m" can be read as minutes only once its neighbours are
  // known.
  const DateParts parts = PartsFromSerial(serial);
  struct Code {
    enum Kind { kLiteral, kCode } kind;
    Text text;     // literal text, or the code in lower case ("dd", "am/pm", ...)
    Text written;  // the code as written (for the case of AM/PM)
  };
  std::vector<Code> codes;
  auto literal = [&](TextView t) {
    if (!codes.empty() && codes.back().kind == Code::kLiteral) {
      codes.back().text.append(t);
    } else {
      codes.push_back({Code::kLiteral, Text(t), {}});
    }
  };
  // Counts how many times the lower-cased letter repeats from i, stopping at `most`.
  auto runOf = [&](size_t i, char16_t c, size_t most) {
    size_t n = 0;
    while (i + n < s.size() && lowerAscii(s[i + n]) == c && n < most) ++n;
    return n;
  };
  auto matches = [&](size_t i, TextView word) {
    if (i + word.size() > s.size()) return false;
    for (size_t k = 0; k < word.size(); ++k)
      if (lowerAscii(s[i + k]) != word[k]) return false;
    return true;
  };
  bool twelveHour = false;
  for (size_t i = 0; i < s.size();) {
    const char16_t c = s[i];
    const char16_t l = lowerAscii(c);
    size_t n = 0;
    if (c == u'"') {
      size_t end = s.find(u'"', i + 1);
      if (end == TextView::npos) end = s.size();
      literal(s.substr(i + 1, end - i - 1));
      i = end + 1;
      continue;
    }
    if (c == u'\\') {
      if (i + 1 < s.size()) literal(s.substr(i + 1, 1));
      i += 2;
      continue;
    }
    // The AM/PM forms are checked before the weekday codes "aaa" and "aaaa", so the 'a' in "am/pm"
    // is not read as a weekday.
    if (matches(i, u"am/pm") || matches(i, u"ampm")) {
      n = matches(i, u"am/pm") ? 5 : 4;
      twelveHour = true;
      codes.push_back({Code::kCode, n == 5 ? Text(u"am/pm") : Text(u"ampm"), Text(s.substr(i, n))});
    } else if (matches(i, u"a/p")) {
      n = 3;
      twelveHour = true;
      codes.push_back({Code::kCode, u"a/p", Text(s.substr(i, n))});
    } else if (l == u'a' && runOf(i, u'a', 4) >= 3) {
      n = runOf(i, u'a', 4);
      codes.push_back({Code::kCode, Text(n, u'a'), {}});
    } else if (l == u't' && runOf(i, u't', 5) == 5) {
      n = 5;
      codes.push_back({Code::kCode, u"ttttt", {}});
    } else if (l == u'd' || l == u'm' || l == u'y' || l == u'h' || l == u'n' || l == u's' ||
               l == u'w' || l == u'q' || l == u'c' || l == u'g' || l == u'e') {
      // Runs are capped at their longest code, so seven d's read as "dddddd" followed by "d", and
      // "yyyyy" reads as "yyyy" followed by "y" (day of year).
      static constexpr struct {
        char16_t letter;
        size_t most;
      } kRuns[] = {{u'd', 6}, {u'm', 4}, {u'y', 4}, {u'h', 2}, {u'n', 2}, {u's', 2},
                   {u'w', 2}, {u'q', 1}, {u'c', 1}, {u'g', 3}, {u'e', 2}};
      for (const auto& r : kRuns)
        if (r.letter == l) n = runOf(i, l, r.most);
      Text code(n, l);
      // Three y's are treated as the four-digit year.
      if (code == u"yyy") code = u"yyyy";
      codes.push_back({Code::kCode, code, {}});
    } else {
      n = 1;
      literal(s.substr(i, 1));
    }
    i += n;
  }

  auto isCode = [&](size_t k, std::initializer_list<TextView> names) {
    if (k >= codes.size() || codes[k].kind != Code::kCode) return false;
    for (TextView name : names)
      if (codes[k].text == name) return true;
    return false;
  };
  // "m" and "mm" are minutes right after an hour or right before a second.
  auto isMinute = [&](size_t k) {
    // Looks back past literals to the nearest code, which must be an hour. Failing that, looks
    // forward to the nearest code, which must be a second. So "hh:mm" and "mm:ss" give minutes,
    // while "mm/dd" gives the month.
    for (size_t j = k; j-- > 0;) {
      if (codes[j].kind != Code::kCode) continue;
      if (isCode(j, {u"h", u"hh"})) return true;
      break;
    }
    for (size_t j = k + 1; j < codes.size(); ++j) {
      if (codes[j].kind != Code::kCode) continue;
      return isCode(j, {u"s", u"ss"});
    }
    return false;
  };
  auto two = [](int v) {
    Text t = intText(v);
    return t.size() < 2 ? u"0" + t : t;
  };

  const EraYear era = EraOf(parts.year, parts.month, parts.day);
  int hour = parts.hour;
  // Any AM/PM code anywhere in the section switches to 12-hour time, even if it is written after
  // the hour: hour 0 shows as 12, and 13 as 1.
  if (twelveHour) hour = hour % 12 == 0 ? 12 : hour % 12;
  Text out;
  for (size_t k = 0; k < codes.size(); ++k) {
    const Code& code = codes[k];
    if (code.kind == Code::kLiteral) {
      out += code.text;
      continue;
    }
    const Text& t = code.text;
    if (t == u"d")
      out += intText(parts.day);
    else if (t == u"dd")
      out += two(parts.day);
    else if (t == u"ddd" || t == u"aaa")
      out += WeekdayName(Weekday(serial), true);
    else if (t == u"dddd" || t == u"aaaa")
      out += WeekdayName(Weekday(serial), false);
    else if (t == u"ddddd")
      out += ShortDateText(serial);
    else if (t == u"dddddd")
      out += LongDateText(serial);
    else if (t == u"w")
      out += intText(Weekday(serial));
    else if (t == u"ww")
      out += intText(WeekOfYear(serial));
    else if (t == u"m")
      out += isMinute(k) ? intText(parts.minute) : intText(parts.month);
    else if (t == u"mm")
      out += isMinute(k) ? two(parts.minute) : two(parts.month);
    else if (t == u"mmm")
      out += MonthName(parts.month, true);
    else if (t == u"mmmm")
      out += MonthName(parts.month, false);
    else if (t == u"q")
      out += intText(Quarter(serial));
    else if (t == u"y")
      out += intText(DayOfYear(serial));
    else if (t == u"yy")
      out += two(parts.year % 100);
    else if (t == u"yyyy")
      out += intText(parts.year);
    else if (t == u"h")
      out += intText(hour);
    else if (t == u"hh")
      out += two(hour);
    else if (t == u"n")
      out += intText(parts.minute);
    else if (t == u"nn")
      out += two(parts.minute);
    else if (t == u"s")
      out += intText(parts.second);
    else if (t == u"ss")
      out += two(parts.second);
    else if (t == u"c")
      out += DateText(serial);
    else if (t == u"ttttt")
      out += LongTimeText(serial);
    else if (t == u"g")
      out += era.letter;
    else if (t == u"gg")
      out += era.initial;
    else if (t == u"ggg")
      out += era.name;
    else if (t == u"e")
      out += intText(era.year);
    else if (t == u"ee")
      out += two(era.year);
    else if (t == u"ampm")
      out += AmPmDesignator(parts.hour);
    else if (t == u"am/pm" || t == u"a/p") {
      // The half that is meant, in the letter case it was written in.
      const Text& w = code.written;
      // The half is cut at the slash as written, so "AM/PM" gives "AM" or "PM" and "a/p" gives "a"
      // or "p". The code without a slash ("ampm") uses the designator instead.
      const size_t slash = w.find(u'/');
      out += parts.hour < 12 ? w.substr(0, slash) : w.substr(slash + 1);
    } else {
      // A run of one or two 'a's never reaches this branch, because it is kept as literal text.
      out += t;  // a lone "a" or "aa" and other letters stand for themselves
    }
  }
  return out;
}

// ---- texts ----

Text layOutText(TextView value, TextView s) {
  // '!' switches the fill to left-to-right. '<' and '>' set the case, and the last one written
  // wins.
  std::vector<std::pair<char16_t, Text>> items;  // placeholder ('@' or '&') or 0 with a literal
  bool leftToRight = false;
  int letterCase = 0;  // -1 lower, 1 upper
  for (size_t i = 0; i < s.size(); ++i) {
    char16_t c = s[i];
    if (c == u'"') {
      size_t end = s.find(u'"', i + 1);
      if (end == TextView::npos) end = s.size();
      items.push_back({0, Text(s.substr(i + 1, end - i - 1))});
      i = end;
    } else if (c == u'\\') {
      if (i + 1 < s.size()) items.push_back({0, Text(s.substr(++i, 1))});
    } else if (c == u'@' || c == u'&') {
      items.push_back({c, {}});
    } else if (c == u'!') {
      leftToRight = true;
    } else if (c == u'<') {
      letterCase = -1;
    } else if (c == u'>') {
      letterCase = 1;
    } else {
      items.push_back({0, Text(1, c)});
    }
  }
  Text text = letterCase < 0   ? toLowerCase(value)
              : letterCase > 0 ? toUpperCase(value)
                               : Text(value);
  size_t placeholders = 0;
  for (const auto& item : items) placeholders += item.first != 0;
  // With no placeholders, the literals are written first and the whole value is appended after
  // them.
  if (placeholders == 0) {
    Text out;
    for (const auto& item : items) out += item.second;
    return out + text;
  }
  // Each placeholder takes one character; characters beyond the placeholders go before
  // the first one (filling from the right) or after the last one (from the left).
  Text out;
  size_t taken = 0;
  // Right fill: "abcde" with "@@@" writes "ab" before the first placeholder, then "c", "d" and
  // "e". Fill also pads: "ab" with "@@@@" gives "  ab", and with "!" added it gives "ab  ". A
  // blank '&' writes nothing.
  const size_t extra = text.size() > placeholders ? text.size() - placeholders : 0;
  const size_t missing = placeholders > text.size() ? placeholders - text.size() : 0;
  size_t seen = 0;
  for (const auto& [placeholder, literalText] : items) {
    if (!placeholder) {
      out += literalText;
      continue;
    }
    if (!leftToRight && seen == 0) {
      out += text.substr(0, extra);
      taken = extra;
    }
    // Going right to left, the first `missing` placeholders are the blank ones; going left to
    // right, the blanks are those after the text runs out.
    const bool empty = leftToRight ? taken >= text.size() : seen < missing;
    if (empty) {
      if (placeholder == u'@') out.push_back(u' ');
    } else {
      out.push_back(text[taken++]);
    }
    ++seen;
    // With left-to-right fill, any text left after the last placeholder is appended there.
    if (leftToRight && seen == placeholders && taken < text.size()) out += text.substr(taken);
  }
  return out;
}

// ---- named formats ----

struct NamedFormat {
  const char16_t* name;  // lower case
  FormatKind kind;
  const char16_t* pattern;  // empty for the special cases below
};

// Thousands grouped, the yen sign in front and no decimals, as currency is written here.
constexpr const char16_t* kCurrencyPattern = u"¥#,##0;-¥#,##0";

// Names are matched after trimming and lower-casing. The yes/no style rows use three sections
// (positive, negative, zero), so any nonzero value gives the first word and 0 gives the last.
constexpr NamedFormat kNamedFormats[] = {
    {u"general number", FormatKind::kNumber, u""},
    {u"currency", FormatKind::kNumber, kCurrencyPattern},
    {u"fixed", FormatKind::kNumber, u"0.00"},
    {u"standard", FormatKind::kNumber, u"#,##0.00"},
    {u"percent", FormatKind::kNumber, u"0.00%"},
    {u"scientific", FormatKind::kNumber, u"0.00E+00"},
    {u"yes/no", FormatKind::kNumber, u"\"Yes\";\"Yes\";\"No\""},
    {u"true/false", FormatKind::kNumber, u"\"True\";\"True\";\"False\""},
    {u"on/off", FormatKind::kNumber, u"\"On\";\"On\";\"Off\""},
    {u"general date", FormatKind::kDate, u"c"},
    {u"long date", FormatKind::kDate, u"dddddd"},
    {u"medium date", FormatKind::kDate, u"yy/mm/dd"},
    {u"short date", FormatKind::kDate, u"ddddd"},
    {u"long time", FormatKind::kDate, u"ttttt"},
    {u"medium time", FormatKind::kDate, u"hh:nn AMPM"},
    {u"short time", FormatKind::kDate, u"hh:nn"},
};

}  // namespace

// The second section is used for negatives and the third for zero, but only when that section is
// not empty. Example: -5 with "0;(0)" gives "(5)". Whereas -5 with "0;;\"none\"" falls back to the
// first section with a minus sign, giving "-5".
Text FormatNumberWith(double value, TextView format) {
  TextList sections = formatSections(format);
  size_t which = 0;
  bool sign = value < 0;
  if (value < 0 && sections.size() >= 2 && !sections[1].empty()) {
    which = 1;
    sign = false;  // the negative section writes its own sign, if any
  } else if (value == 0 && sections.size() >= 3 && !sections[2].empty()) {
    which = 2;
  }
  // formatSections always returns at least one section, so `which` 0 is always valid.
  const NumberPattern pattern = readNumberPattern(sections[which]);
  bool shown = false;
  Text out = layOutNumber(value, pattern, shown);
  // A number that rounds to nothing but zeros is shown without a minus sign.
  return sign && shown ? u"-" + out : out;
}

// Only the first section is used for dates.
Text FormatDateWith(SerialDate serial, TextView format) {
  return layOutDate(serial, formatSections(format)[0]);
}

// An empty format returns the value unchanged. A number is parsed from the trimmed, width-folded
// value. A date is parsed from the original value, and only when the value is not a number.
Text FormatValue(TextView value, TextView format) {
  if (format.empty()) return Text(value);
  const Text folded = trim(asciiWidthFold(value));
  std::optional<double> number = parseStrictNumber(folded);
  std::optional<SerialDate> date;
  if (!number) date = ParseDateText(value);

  FormatKind kind;
  Text pattern;
  const Text name = asciiLower(trim(format));
  const NamedFormat* named = nullptr;
  for (const NamedFormat& f : kNamedFormats)
    if (name == f.name) named = &f;
  if (named) {
    kind = named->kind;
    pattern = named->pattern;
    if (pattern.empty()) {  // "General Number"
      // "General Number" gives a number in plain form, a date as its serial number, and any other
      // value unchanged.
      if (number) return formatNumber(*number);
      if (date) return formatNumber(*date);
      return Text(value);
    }
  } else {
    pattern = Text(format);
    TextList sections = formatSections(format);
    // The empty text takes the second section of a text format.
    const size_t which = value.empty() && sections.size() >= 2 ? 1 : 0;
    kind = kindOfSection(sections[0]);
    // A section of only literal text goes to the text layout unless the value is a number or a
    // date. Those go through the number layout instead, which writes the literal text.
    if (kind == FormatKind::kText || (kind == FormatKind::kLiteral && !number && !date))
      return layOutText(value, sections[which]);
  }

  switch (kind) {
    case FormatKind::kNumber:
    case FormatKind::kLiteral:
      if (number) return FormatNumberWith(*number, pattern);
      // A date under a number format is laid out as its serial number.
      if (date) return FormatNumberWith(*date, pattern);
      return Text(value);
    case FormatKind::kDate: {
      SerialDate serial;
      if (number) {
        // A number outside the serial-date range gives the empty text.
        if (!SerialInRange(*number)) return {};
        serial = *number;
      } else if (date) {
        serial = *date;
      } else {
        return Text(value);
      }
      return FormatDateWith(serial, pattern);
    }
    case FormatKind::kText:
      break;
  }
  return Text(value);
}

void FunctionFormat(Orv& engine, Text& result, const Text& args) {
  // Both arguments are evaluated before formatting, so the format can come from a variable.
  TextList a = EvaluatedArguments(engine, args);
  result = FormatValue(ArgText(a, 0), ArgText(a, 1));
}

void BindFormatFunction(Orv& engine) {
  // Binds "書式" on its own, apart from the file family's rows.
  BindFunctions(engine, {{u"書式", FunctionFormat}});
}

}  // namespace orv
