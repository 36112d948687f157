// Serial dates, date texts, calendar arithmetic and the named pieces of dates.
#include "util/dates.h"

#include <time.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "util/japanese.h"

namespace orv {

namespace {

// Converts between calendar dates, serial dates and date texts. daysSinceUnixEpoch and
// DateOfDayNumber map dates to day numbers and back, while SplitSerial and SerialFromDayAndSeconds
// move between a serial and a (day, seconds after midnight) pair; nearly every public function
// goes through these two pairs. ParseDateText has tokenize cut the text into tokens, sorts them
// into mark fields, one separator run, loose numbers and one time run, and then settles the date
// through dateOfRun or dateWithMonthWord. The current time comes from the replaceable clock in
// clockSlot, which NowSerial, currentYear and SecondsSinceMidnight read.
constexpr long long kSecondsPerDay = 86400;

// Days since 1970-01-01 of a proleptic Gregorian date (month 1..12, any day count).
constexpr long long daysSinceUnixEpoch(long long year, int month, long long day) {
  // Counting years from March puts the leap day at the end of the year, so January and February
  // belong to the year before.
  year -= month <= 2 ? 1 : 0;
  // Floor division, so negative years fall into the cycle below: year -1 gives (-400) / 400 = -1.
  const long long cycle = (year >= 0 ? year : year - 399) / 400;  // 400-year cycles
  const long long yearOfCycle = year - cycle * 400;
  // Day of the March-based year: January is shifted month 10, (153 * 10 + 2) / 5 = 306, so 1
  // January is day 306.
  const long long dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const long long dayOfCycle = yearOfCycle * 365 + yearOfCycle / 4 - yearOfCycle / 100 + dayOfYear;
  // 1970-01-01 traces to cycle 4, yearOfCycle 369 and dayOfCycle 135080; 4 * 146097 + 135080 =
  // 719468, so the result is 0.
  return cycle * 146097 + dayOfCycle - 719468;
}

// Serial day 0 counted from 1970-01-01.
constexpr long long kSerialEpoch = daysSinceUnixEpoch(1899, 12, 30);
static_assert(kSerialEpoch == -25569);

// Rounds toward negative infinity: floorDiv(-1, 12) is -1, where -1 / 12 is 0.
long long floorDiv(long long a, long long b) {
  long long q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// The sign goes before the zeros: padded(-5, 3) gives "-005".
Text padded(long long value, int width) {
  Text digits = intText(value < 0 ? -value : value);
  Text out = value < 0 ? Text(u"-") : Text();
  if (static_cast<int>(digits.size()) < width) out.append(width - digits.size(), u'0');
  return out + digits;
}

// Holds the function set by SetClock; while it is empty, ClockNow reads the system clock.
ClockFunction& clockSlot() {
  static ClockFunction clock;
  return clock;
}

// ---- reading date texts ----

struct Token {
  // kBlank is the default kind, so a run of blanks and tabs becomes one kBlank token.
  enum Kind { kNumber, kWord, kSeparator, kBlank, kMark, kEra } kind = kBlank;
  long value = 0;  // number; mark (年 1 .. 秒 6); era index
  // The count of digits written, which tells two-digit years from longer ones and scales fractions
  // of a second.
  int digits = 0;
  char16_t separator = 0;
  Text word;  // lower-case ASCII letters
};

struct EraRow {
  int year, month, day;
  const char16_t* name;
  const char16_t* initial;
  const char16_t* letter;
};
// The eras as the system calendar lists them (Meiji from the start of 1868).
constexpr EraRow kEras[] = {
    {1868, 1, 1, u"明治", u"明", u"M"},   {1912, 7, 30, u"大正", u"大", u"T"},
    {1926, 12, 25, u"昭和", u"昭", u"S"}, {1989, 1, 8, u"平成", u"平", u"H"},
    {2019, 5, 1, u"令和", u"令", u"R"},
};

constexpr const char16_t* kMonthWords[] = {u"january",   u"february", u"march",    u"april",
                                           u"may",       u"june",     u"july",     u"august",
                                           u"september", u"october",  u"november", u"december"};
constexpr const char16_t* kWeekdayWords[] = {u"sunday",   u"monday", u"tuesday", u"wednesday",
                                             u"thursday", u"friday", u"saturday"};

// 1..12 when `word` names a month (three letters at least), else 0.
int monthOfWord(const Text& word) {
  // Shorter prefixes are refused; otherwise "ju" would always give June before July could match.
  if (word.size() < 3) return 0;
  for (int i = 0; i < 12; ++i)
    if (startsWith(kMonthWords[i], word)) return i + 1;
  return 0;
}

bool isWeekdayWord(const Text& word) {
  if (word.size() < 3) return false;
  for (const char16_t* w : kWeekdayWords)
    if (startsWith(w, word)) return true;
  return false;
}

// Compares with the lower-cased letter because tokenize lower-cases every word.
int eraOfLetter(const Text& word) {
  if (word.size() != 1) return -1;
  for (int i = 0; i < 5; ++i)
    if (asciiLower(kEras[i].letter) == word) return i;
  return -1;
}

bool isAsciiDigit(char16_t c) {
  return c >= u'0' && c <= u'9';
}
bool isAsciiLetter(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

std::optional<std::vector<Token>> tokenize(TextView text) {
  static constexpr TextView kMarks = u"年月日時分秒";
  std::vector<Token> tokens;
  size_t i = 0;
  while (i < text.size()) {
    char16_t c = text[i];
    Token t;
    if (isAsciiDigit(c)) {
      t.kind = Token::kNumber;
      while (i < text.size() && isAsciiDigit(text[i])) {
        // Ten or more digits refuse the whole text, so the value never exceeds 999999999.
        if (t.digits >= 9) return std::nullopt;
        t.value = t.value * 10 + (text[i++] - u'0');
        ++t.digits;
      }
    } else if (isAsciiLetter(c)) {
      t.kind = Token::kWord;
      // OR-ing 0x20 lower-cases an ASCII letter.
      while (i < text.size() && isAsciiLetter(text[i]))
        t.word.push_back(static_cast<char16_t>(text[i++] | 0x20));
    } else if (c == u' ' || c == u'\t') {
      while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
    } else if (c == u'/' || c == u'-' || c == u'.' || c == u':' || c == u',') {
      t.kind = Token::kSeparator;
      t.separator = c;
      ++i;
    } else if (size_t m = kMarks.find(c); m != TextView::npos) {
      t.kind = Token::kMark;
      // The mark's position in kMarks plus one: 年 1, 月 2, 日 3, 時 4, 分 5, 秒 6.
      t.value = static_cast<long>(m) + 1;
      ++i;
    } else if (c == u'元') {  // the first year of an era
      t.kind = Token::kNumber;
      t.value = 1;
      t.digits = 1;
      ++i;
    } else if (text.substr(i, 2) == u"午前" || text.substr(i, 2) == u"午後") {
      t.kind = Token::kWord;
      // Becomes the same word an ASCII "am" or "pm" gives, so the parser treats both alike.
      t.word = text[i + 1] == u'前' ? u"am" : u"pm";
      i += 2;
    } else {
      // Any other character must start a two-character era name, or the whole text is refused.
      int era = -1;
      for (int e = 0; e < 5; ++e)
        if (text.substr(i, 2) == kEras[e].name) era = e;
      if (era < 0) return std::nullopt;
      t.kind = Token::kEra;
      t.value = era;
      i += 2;
    }
    tokens.push_back(std::move(t));
  }
  return tokens;
}

struct NumberField {
  long value = 0;
  int digits = 0;
};

// A year as written: one or two digits are a two-digit year, more are taken as they are.
int writtenYear(const NumberField& f) {
  // "99" gives 1999 and "01" gives 2001; "0001" stays 1 and then fails validDate.
  return f.digits <= 2 ? ExpandTwoDigitYear(static_cast<int>(f.value)) : static_cast<int>(f.value);
}

bool validDate(int y, int m, int d) {
  return y >= kFirstYear && y <= kLastYear && m >= 1 && m <= 12 && d >= 1 && d <= DaysInMonth(y, m);
}

// Reads the clock through NowSerial, so SetClock also fixes the year of texts like "2/3".
int currentYear() {
  return PartsFromSerial(NowSerial()).year;
}

// The date of a run of numbers written with "/", "-" or ".", in year-month-day order first
// (the system's order), then month-day-year and day-month-year where the numbers demand.
bool dateOfRun(const std::vector<NumberField>& n, int era, int& y, int& m, int& d) {
  // A number that can only be a year: three or more digits, or above 31.
  auto big = [](const NumberField& f) { return f.digits >= 3 || f.value > 31; };
  if (era >= 0) {
    if (n.size() < 2 || n.size() > 3) return false;
    // Era year 1 is the era's first calendar year, so "H13.2.3" gives 1989 + 13 - 1 = 2001.
    y = kEras[era].year + static_cast<int>(n[0].value) - 1;
    m = static_cast<int>(n[1].value);
    d = n.size() == 3 ? static_cast<int>(n[2].value) : 1;
    return validDate(y, m, d);
  }
  auto v = [&](size_t i) { return static_cast<int>(n[i].value); };
  // Two numbers: "2001/2" is 2001-02-01, "2/3" is 3 February this year, "2/2001" is 2001-02-01,
  // and "13/2" is 2013-02-01.
  if (n.size() == 2) {
    if (big(n[0])) {
      y = writtenYear(n[0]), m = v(1), d = 1;
    } else if (v(0) >= 1 && v(0) <= 12 && !big(n[1])) {
      y = currentYear(), m = v(0), d = v(1);
    } else if (v(0) >= 1 && v(0) <= 12) {
      y = writtenYear(n[1]), m = v(0), d = 1;
    } else {
      y = writtenYear(n[0]), m = v(1), d = 1;
    }
    return validDate(y, m, d);
  }
  if (n.size() != 3) return false;
  if (big(n[0])) {
    y = writtenYear(n[0]), m = v(1), d = v(2);
    return validDate(y, m, d);
  }
  // Year-month-day is tried first when the last number could be a day: "01/02/03" is 2001-02-03.
  if (!big(n[2])) {
    y = writtenYear(n[0]), m = v(1), d = v(2);
    if (validDate(y, m, d)) return true;
  }
  // Then month-day-year, and failing that day-month-year: "13/02/2001" fails as month 13 and
  // becomes 13 February 2001.
  y = writtenYear(n[2]), m = v(0), d = v(1);
  if (validDate(y, m, d)) return true;
  m = v(1), d = v(0);
  return validDate(y, m, d);
}

// The date of one or two numbers written beside a month name: a day and a year in either
// order ("Feb 3, 2001", "3 Feb 2001", "2001 Feb 3"), or one of them alone.
bool dateWithMonthWord(const std::vector<NumberField>& n, int month, int& y, int& m, int& d) {
  m = month;
  auto big = [](const NumberField& f) { return f.digits >= 3 || f.value > 31; };
  // One number beside a month name: "Feb 2001" is 2001-02-01, "Feb 3" is 3 February this year.
  if (n.size() == 1) {
    if (big(n[0])) {
      y = writtenYear(n[0]), d = 1;
    } else {
      y = currentYear(), d = static_cast<int>(n[0].value);
    }
  } else if (n.size() == 2) {
    // The year comes first only when the first number is big, so "Feb 3, 2001" and "3 Feb 01" both
    // give 2001-02-03.
    const bool yearFirst = big(n[0]);
    y = writtenYear(n[yearFirst ? 0 : 1]);
    d = static_cast<int>(n[yearFirst ? 1 : 0].value);
  } else {
    return false;
  }
  return validDate(y, m, d);
}

}  // namespace

bool IsLeapYear(int year) {
  // 1900 is not a leap year, 2000 is.
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  // Month 0 or 13 gives 0 days, which makes validDate refuse it.
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

long long DayNumber(int year, int month, int day) {
  // Normalizes the month before counting: month 13 becomes January of year + 1, month 0 gives
  // floorDiv(-1, 12) = -1 and so December of year - 1.
  long long y = year + floorDiv(month - 1, 12);
  int m = static_cast<int>(month - 1 - floorDiv(month - 1, 12) * 12) + 1;
  // Days are added linearly, so day 0 is the last day of the month before; DayNumber(1899, 12, 30)
  // is 0.
  return daysSinceUnixEpoch(y, m, 1) + (day - 1) - kSerialEpoch;
}

void DateOfDayNumber(long long days, int& year, int& month, int& day) {
  // Shifts to the March-based count used by daysSinceUnixEpoch, whose origin lies 719468 days
  // before 1970-01-01.
  long long z = days + kSerialEpoch + 719468;
  const long long cycle = (z >= 0 ? z : z - 146096) / 146097;
  const long long dayOfCycle = z - cycle * 146097;
  const long long yearOfCycle =
      (dayOfCycle - dayOfCycle / 1460 + dayOfCycle / 36524 - dayOfCycle / 146096) / 365;
  const long long dayOfYear =
      dayOfCycle - (365 * yearOfCycle + yearOfCycle / 4 - yearOfCycle / 100);
  // Inverts the month formula in daysSinceUnixEpoch: day 306 gives (5 * 306 + 2) / 153 = 10,
  // January.
  const long long shiftedMonth = (5 * dayOfYear + 2) / 153;  // March = 0
  day = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
  month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
  // January and February belong to the next calendar year of the March-based count.
  year = static_cast<int>(yearOfCycle + cycle * 400 + (month <= 2 ? 1 : 0));
}

SerialDate SerialFromDayAndSeconds(long long days, double seconds) {
  // Seconds outside one day carry into the day number: -3600 seconds on day 5 become day 4 at
  // 82800 seconds.
  const double carried = std::floor(seconds / kSecondsPerDay);
  days += static_cast<long long>(carried);
  seconds -= carried * kSecondsPerDay;
  const double fraction = seconds / kSecondsPerDay;
  // On negative days the time still counts forward from midnight, so the fraction is subtracted:
  // day -1 at 06:00 is -1.25.
  return days >= 0 ? static_cast<double>(days) + fraction : static_cast<double>(days) - fraction;
}

void SplitSerial(SerialDate serial, long long& days, long long& seconds) {
  // Truncation toward zero keeps the day right on both sides of day 0, since negative serials
  // store the time as the fraction's magnitude.
  const double whole = std::trunc(serial);
  days = static_cast<long long>(whole);
  seconds = std::llround(std::fabs(serial - whole) * kSecondsPerDay);
  // A time that rounds to a full day moves to the next midnight: 2.9999999 becomes day 3 with 0
  // seconds.
  if (seconds >= kSecondsPerDay) {
    ++days;  // the time of day counts forward on either side of day 0
    seconds -= kSecondsPerDay;
  }
}

std::optional<SerialDate> SerialFromParts(const DateParts& p) {
  if (!validDate(p.year, p.month, p.day)) return std::nullopt;
  // Leap seconds and hour 24 are refused rather than rolled into the next minute or day.
  if (p.hour < 0 || p.hour > 23 || p.minute < 0 || p.minute > 59 || p.second < 0 || p.second > 59)
    return std::nullopt;
  return SerialFromDayAndSeconds(DayNumber(p.year, p.month, p.day),
                                 p.hour * 3600.0 + p.minute * 60.0 + p.second);
}

DateParts PartsFromSerial(SerialDate serial) {
  long long days = 0, seconds = 0;
  SplitSerial(serial, days, seconds);
  DateParts p;
  DateOfDayNumber(days, p.year, p.month, p.day);
  p.hour = static_cast<int>(seconds / 3600);
  p.minute = static_cast<int>(seconds / 60 % 60);
  p.second = static_cast<int>(seconds % 60);
  return p;
}

bool SerialInRange(SerialDate serial) {
  // The 1e7 bound refuses values far outside 100..9999 before SplitSerial converts them to long
  // long.
  if (!std::isfinite(serial) || std::fabs(serial) > 1e7) return false;
  long long days = 0, seconds = 0;
  SplitSerial(serial, days, seconds);
  return days >= DayNumber(kFirstYear, 1, 1) && days <= DayNumber(kLastYear, 12, 31);
}

// days % 7 can be negative, so 7 is added before the last modulo; day 0 gives (0 + 13) % 7 + 1 =
// 7, Saturday, and day -1 gives 6, Friday.
int Weekday(SerialDate serial) {
  long long days = 0, seconds = 0;
  SplitSerial(serial, days, seconds);
  // Day 0 was a Saturday.
  return static_cast<int>(((days % 7) + 7 + 6) % 7) + 1;
}

int DayOfYear(SerialDate serial) {
  long long days = 0, seconds = 0;
  SplitSerial(serial, days, seconds);
  int y, m, d;
  DateOfDayNumber(days, y, m, d);
  return static_cast<int>(days - DayNumber(y, 1, 1)) + 1;
}

int WeekOfYear(SerialDate serial) {
  const DateParts p = PartsFromSerial(serial);
  const int firstWeekday = Weekday(static_cast<double>(DayNumber(p.year, 1, 1)));
  // When 1 January is a Saturday (7), 2 January gives (1 + 6) / 7 + 1 = 2, so week 2 starts on the
  // first Sunday.
  return (DayOfYear(serial) - 1 + firstWeekday - 1) / 7 + 1;
}

int Quarter(SerialDate serial) {
  // January to March give 1, October to December give 4.
  return (PartsFromSerial(serial).month - 1) / 3 + 1;
}

int ExpandTwoDigitYear(int year) {
  // Years outside 0..99 pass through unchanged.
  if (year < 0 || year > 99) return year;
  return year < 30 ? 2000 + year : 1900 + year;
}

std::optional<SerialDate> ParseDateText(TextView input) {
  // Full-width forms are folded to ASCII first, so "２００１／２／３" reads like "2001/2/3".
  Text text = trim(asciiWidthFold(input));
  if (text.empty()) return std::nullopt;
  auto tokenized = tokenize(text);
  if (!tokenized) return std::nullopt;
  const std::vector<Token>& t = *tokenized;

  // Fields found so far; -1 while absent.
  int markField[7] = {-1, -1, -1, -1, -1, -1, -1};  // 年 月 日 時 分 秒 at 1..6
  std::vector<NumberField> run;                     // a date run written with separators
  std::vector<NumberField> loose;                   // numbers standing alone
  int timeField[3] = {-1, -1, -1};
  double secondFraction = 0;
  int monthWord = 0;
  int era = -1;
  int ampm = 0;  // 1 before noon, 2 after
  bool haveRun = false, haveTimeRun = false;

  auto sepAt = [&](size_t i, char16_t c) {
    return i < t.size() && t[i].kind == Token::kSeparator && (c == 0 || t[i].separator == c);
  };
  auto numberAt = [&](size_t i) { return i < t.size() && t[i].kind == Token::kNumber; };

  for (size_t i = 0; i < t.size();) {
    const Token& k = t[i];
    // Commas only separate, so "Feb 3, 2001" reads like "Feb 3 2001".
    if (k.kind == Token::kBlank || sepAt(i, u',')) {
      ++i;
    } else if (k.kind == Token::kEra) {
      // An era name must be followed at once by a number, and only one era may appear.
      if (era >= 0 || !numberAt(i + 1)) return std::nullopt;
      era = static_cast<int>(k.value);
      ++i;
    } else if ((k.kind == Token::kNumber || (k.kind == Token::kWord && monthOfWord(k.word))) &&
               (sepAt(i + 1, u'/') || sepAt(i + 1, u'-') || sepAt(i + 1, u'.'))) {
      // Only one date run is allowed.
      if (haveRun) return std::nullopt;
      haveRun = true;
      while (true) {
        if (numberAt(i)) {
          run.push_back({t[i].value, t[i].digits});
        } else if (i < t.size() && t[i].kind == Token::kWord && monthOfWord(t[i].word) &&
                   !monthWord) {
          monthWord = monthOfWord(t[i].word);
        } else {
          return std::nullopt;
        }
        ++i;
        // The three separators may be mixed within one run.
        if (!(sepAt(i, u'/') || sepAt(i, u'-') || sepAt(i, u'.'))) break;
        ++i;
      }
    } else if (k.kind == Token::kWord) {
      if (k.word == u"am" || k.word == u"a") {
        ampm = 1;
      } else if (k.word == u"pm" || k.word == u"p") {
        ampm = 2;
      } else if (int m = monthOfWord(k.word)) {
        if (monthWord) return std::nullopt;
        monthWord = m;
      } else if (isWeekdayWord(k.word)) {
        // a weekday name beside the date says nothing more
      } else if (int e = eraOfLetter(k.word); e >= 0 && era < 0 && !haveRun && numberAt(i + 1)) {
        era = e;
      } else if (k.word != u"t" || !haveRun) {  // "T" joins date and time in ISO texts
        return std::nullopt;
      }
      ++i;
    } else if (k.kind == Token::kNumber && i + 1 < t.size() && t[i + 1].kind == Token::kMark) {
      const int mark = static_cast<int>(t[i + 1].value);
      if (markField[mark] >= 0) return std::nullopt;
      markField[mark] = static_cast<int>(k.value);
      // Without an era, "13年" is 2013; after an era name the number stays the era year.
      if (mark == 1 && era < 0 && k.digits <= 2) markField[mark] = writtenYear({k.value, k.digits});
      i += 2;
    } else if (k.kind == Token::kNumber && sepAt(i + 1, u':')) {
      if (haveTimeRun) return std::nullopt;
      haveTimeRun = true;
      int count = 0;
      while (true) {
        // A fourth time field refuses the text.
        if (!numberAt(i) || count == 3) return std::nullopt;
        timeField[count++] = static_cast<int>(t[i].value);
        ++i;
        if (!sepAt(i, u':')) break;
        ++i;
      }
      // The fraction is scaled by its digit count: ".5" gives 0.5 and ".250" gives 0.25.
      if (count == 3 && sepAt(i, u'.') && numberAt(i + 1)) {  // fractions of a second
        secondFraction = t[i + 1].value / std::pow(10.0, t[i + 1].digits);
        i += 2;
      }
    } else if (k.kind == Token::kNumber) {
      loose.push_back({k.value, k.digits});
      ++i;
    } else {
      return std::nullopt;
    }
  }

  // The date.
  int y = 0, m = 0, d = 0;
  bool haveDate = false;
  const bool marksDate = markField[1] >= 0 || markField[2] >= 0 || markField[3] >= 0;
  if (marksDate) {
    // Marked dates need 月 and cannot mix with a run or a month word, so "2001年" or "3日" alone is
    // refused.
    if (haveRun || monthWord || markField[2] < 0) return std::nullopt;
    if (markField[1] >= 0) {
      y = era >= 0 ? kEras[era].year + markField[1] - 1 : markField[1];
    } else if (era < 0) {
      y = currentYear();
    } else {
      return std::nullopt;
    }
    m = markField[2];
    d = markField[3] >= 0 ? markField[3] : 1;
    if (!validDate(y, m, d)) return std::nullopt;
    haveDate = true;
  } else if (monthWord) {
    // Run and loose numbers are merged and loose is cleared, so they are not later taken as
    // leftovers.
    std::vector<NumberField> numbers = run;
    numbers.insert(numbers.end(), loose.begin(), loose.end());
    loose.clear();
    if (era >= 0 || !dateWithMonthWord(numbers, monthWord, y, m, d)) return std::nullopt;
    haveDate = true;
  } else if (haveRun) {
    if (!dateOfRun(run, era, y, m, d)) return std::nullopt;
    haveDate = true;
  } else if (era >= 0) {
    return std::nullopt;
  }

  // The time.
  int hour = 0, minute = 0, second = 0;
  const bool marksTime = markField[4] >= 0 || markField[5] >= 0 || markField[6] >= 0;
  bool haveTime = false;
  if (marksTime) {
    // Marked times need 時 and cannot mix with a colon run.
    if (haveTimeRun || markField[4] < 0) return std::nullopt;
    hour = markField[4];
    minute = std::max(markField[5], 0);
    second = std::max(markField[6], 0);
    haveTime = true;
  } else if (haveTimeRun) {
    hour = timeField[0];
    minute = std::max(timeField[1], 0);
    second = std::max(timeField[2], 0);
    haveTime = true;
  } else if (ampm && loose.size() == 1) {  // "4 PM"
    hour = static_cast<int>(loose[0].value);
    loose.clear();
    haveTime = true;
  }
  // Any leftover loose number refuses the text, as does am or pm without a time.
  if (!loose.empty() || (!haveDate && !haveTime) || (ampm && !haveTime)) return std::nullopt;
  if (ampm) {
    // 12 AM becomes 0, 4 PM becomes 16, and 13 PM is refused.
    if (hour > 12) return std::nullopt;
    if (ampm == 2 && hour < 12) hour += 12;
    if (ampm == 1 && hour == 12) hour = 0;
  }
  if (hour > 23 || minute > 59 || second > 59) return std::nullopt;
  // A time alone lies on day 0, 1899-12-30.
  const long long day = haveDate ? DayNumber(y, m, d) : 0;
  return SerialFromDayAndSeconds(
      day, hour * 3600.0 + minute * 60.0 + second + std::round(secondFraction * 1000) / 1000);
}

Text ShortDateText(SerialDate serial) {
  const DateParts p = PartsFromSerial(serial);
  return padded(p.year, 4) + u"/" + padded(p.month, 2) + u"/" + padded(p.day, 2);
}

Text LongDateText(SerialDate serial) {
  const DateParts p = PartsFromSerial(serial);
  return intText(p.year) + u"年" + intText(p.month) + u"月" + intText(p.day) + u"日";
}

Text LongTimeText(SerialDate serial) {
  const DateParts p = PartsFromSerial(serial);
  return intText(p.hour) + u":" + padded(p.minute, 2) + u":" + padded(p.second, 2);
}

Text DateText(SerialDate serial) {
  long long days = 0, seconds = 0;
  SplitSerial(serial, days, seconds);
  // Uses the rounded day and seconds from SplitSerial: day 0 shows its time alone, midnight shows
  // its date alone.
  if (days == 0) return LongTimeText(serial);
  if (seconds == 0) return ShortDateText(serial);
  return ShortDateText(serial) + u" " + LongTimeText(serial);
}

// ---- the clock ----

void SetClock(ClockFunction clock) {
  clockSlot() = std::move(clock);
}

std::chrono::system_clock::time_point ClockNow() {
  const ClockFunction& clock = clockSlot();
  return clock ? clock() : std::chrono::system_clock::now();
}

SerialDate SerialFromUnixTime(std::time_t seconds, long nanoseconds) {
  std::tm local{};
  // localtime_r applies the process's time zone; the day then comes from the local calendar
  // fields.
  localtime_r(&seconds, &local);
  const long long day = DayNumber(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  return SerialFromDayAndSeconds(
      day, local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + nanoseconds / 1e9);
}

SerialDate SerialFromTimePoint(std::chrono::system_clock::time_point moment) {
  using namespace std::chrono;
  const auto sinceEpoch = duration_cast<nanoseconds>(moment.time_since_epoch()).count();
  // Floor division keeps the nanoseconds non-negative before 1970: -1.5 seconds become -2 and
  // 500000000.
  const long long whole = floorDiv(sinceEpoch, 1000000000LL);
  return SerialFromUnixTime(static_cast<std::time_t>(whole),
                            static_cast<long>(sinceEpoch - whole * 1000000000LL));
}

SerialDate NowSerial() {
  // Whole seconds: a time shown to the second must not round up to the next one.
  return SerialFromTimePoint(std::chrono::floor<std::chrono::seconds>(ClockNow()));
}

double SecondsSinceMidnight() {
  const SerialDate now = SerialFromTimePoint(ClockNow());
  // The magnitude of the fraction is the time of day on either side of day 0.
  return std::fabs(now - std::trunc(now)) * kSecondsPerDay;
}

double UptimeSeconds() {
  timespec ts{};
  // CLOCK_BOOTTIME also counts time spent suspended; CLOCK_MONOTONIC is read only when that call
  // fails.
  if (clock_gettime(CLOCK_BOOTTIME, &ts) != 0) clock_gettime(CLOCK_MONOTONIC, &ts);
  // Whole milliseconds, as the system's millisecond counter gives them.
  const long long ms = static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
  return static_cast<double>(ms) / 1000.0;
}

// ---- calendar arithmetic ----

std::optional<DateInterval> IntervalFromCode(TextView code) {
  static const std::pair<TextView, DateInterval> kCodes[] = {
      {u"yyyy", DateInterval::kYear}, {u"q", DateInterval::kQuarter},
      {u"m", DateInterval::kMonth},   {u"y", DateInterval::kDayOfYear},
      {u"d", DateInterval::kDay},     {u"w", DateInterval::kWeekday},
      {u"ww", DateInterval::kWeek},   {u"h", DateInterval::kHour},
      {u"n", DateInterval::kMinute},  {u"s", DateInterval::kSecond},
  };
  // Whole-text matching after folding, so "ww" never matches "w" and "Yyyy" matches "yyyy".
  const Text lower = asciiLower(trim(asciiWidthFold(code)));
  for (const auto& [name, interval] : kCodes)
    if (lower == name) return interval;
  return std::nullopt;
}

std::optional<SerialDate> AddInterval(DateInterval interval, double amount, SerialDate serial) {
  // The 1e12 bound keeps n * 3600 and n * 12 well within long long.
  if (!SerialInRange(serial) || !std::isfinite(amount) || std::fabs(amount) > 1e12)
    return std::nullopt;
  // The fraction is dropped toward zero: 1.9 adds 1, -1.9 adds -1.
  const long long n = static_cast<long long>(std::trunc(amount));
  long long days = 0, seconds = 0;
  SplitSerial(serial, days, seconds);
  // Moves days by whole months and clamps the day; an empty result means the year left 100..9999,
  // and 0.0 only marks success.
  auto addMonths = [&](long long months) -> std::optional<SerialDate> {
    int y, m, d;
    DateOfDayNumber(days, y, m, d);
    const long long total = static_cast<long long>(y) * 12 + (m - 1) + months;
    const long long ny = floorDiv(total, 12);
    if (ny < kFirstYear || ny > kLastYear) return std::nullopt;
    const int nm = static_cast<int>(total - ny * 12) + 1;
    // 31 January plus one month is 28 February, or 29 in a leap year.
    const int nd = std::min(d, DaysInMonth(static_cast<int>(ny), nm));
    days = DayNumber(static_cast<int>(ny), nm, nd);
    return 0.0;
  };
  switch (interval) {
    case DateInterval::kYear:
      if (!addMonths(n * 12)) return std::nullopt;
      break;
    case DateInterval::kQuarter:
      if (!addMonths(n * 3)) return std::nullopt;
      break;
    case DateInterval::kMonth:
      if (!addMonths(n)) return std::nullopt;
      break;
    // Day of year, day and weekday all add plain days.
    case DateInterval::kDayOfYear:
    case DateInterval::kDay:
    case DateInterval::kWeekday:
      days += n;
      break;
    case DateInterval::kWeek:
      days += 7 * n;
      break;
    case DateInterval::kHour:
      seconds += 3600 * n;
      break;
    case DateInterval::kMinute:
      seconds += 60 * n;
      break;
    case DateInterval::kSecond:
      seconds += n;
      break;
  }
  // Normalizes seconds into 0..86399 with floor division: 00:30 minus one hour gives seconds
  // -1800, so the day drops by one and 84600 remains.
  days += floorDiv(seconds, kSecondsPerDay);
  seconds -= floorDiv(seconds, kSecondsPerDay) * kSecondsPerDay;
  const SerialDate result = SerialFromDayAndSeconds(days, static_cast<double>(seconds));
  // Day arithmetic can still leave the range, so the result is checked again.
  if (!SerialInRange(result)) return std::nullopt;
  return result;
}

long long IntervalDifference(DateInterval interval, SerialDate first, SerialDate second) {
  long long d1 = 0, s1 = 0, d2 = 0, s2 = 0;
  SplitSerial(first, d1, s1);
  SplitSerial(second, d2, s2);
  const DateParts p1 = PartsFromSerial(first), p2 = PartsFromSerial(second);
  // The Sunday on or before a day, since Weekday gives 1 for Sunday.
  auto weekStart = [](long long days) { return days - (Weekday(static_cast<double>(days)) - 1); };
  switch (interval) {
    case DateInterval::kYear:
      return p2.year - p1.year;
    case DateInterval::kQuarter:
      return (p2.year * 4LL + (p2.month - 1) / 3) - (p1.year * 4LL + (p1.month - 1) / 3);
    case DateInterval::kMonth:
      // Only month boundaries count: 31 January to 1 February gives 1.
      return (p2.year * 12LL + p2.month) - (p1.year * 12LL + p1.month);
    case DateInterval::kDayOfYear:
    case DateInterval::kDay:
      return d2 - d1;
    case DateInterval::kWeekday:
      return (d2 - d1) / 7;  // whole weeks, toward zero
    case DateInterval::kWeek:
      // Saturday to the next day, Sunday, crosses one week start and gives 1.
      return (weekStart(d2) - weekStart(d1)) / 7;
    case DateInterval::kHour:
      // Whole hours since day 0 on each side, so 00:59 to 01:00 gives 1.
      return (d2 * 24 + s2 / 3600) - (d1 * 24 + s1 / 3600);
    case DateInterval::kMinute:
      return (d2 * 1440 + s2 / 60) - (d1 * 1440 + s1 / 60);
    case DateInterval::kSecond:
      return (d2 * kSecondsPerDay + s2) - (d1 * kSecondsPerDay + s1);
  }
  return 0;
}

// ---- named pieces ----

Text WeekdayName(int weekday, bool abbreviated) {
  static constexpr const char16_t* kDays[] = {u"日", u"月", u"火", u"水", u"木", u"金", u"土"};
  // A weekday outside 1..7 gives an empty text.
  if (weekday < 1 || weekday > 7) return {};
  Text name = kDays[weekday - 1];
  return abbreviated ? name : name + u"曜日";
}

Text MonthName(int month, bool abbreviated) {
  // A month outside 1..12 gives an empty text.
  if (month < 1 || month > 12) return {};
  return abbreviated ? intText(month) : intText(month) + u"月";
}

Text AmPmDesignator(int hour) {
  return hour < 12 ? u"午前" : u"午後";
}

EraYear EraOf(int year, int month, int day) {
  EraYear out;
  out.year = year;
  const long long days = DayNumber(year, month, day);
  // kEras runs in date order, so the last era starting on or before the date remains: 1989-01-07
  // is 昭和 64 and 1989-01-08 is 平成 1.
  for (const EraRow& e : kEras) {
    if (days < DayNumber(e.year, e.month, e.day)) break;
    out.name = e.name;
    out.initial = e.initial;
    out.letter = e.letter;
    out.year = year - e.year + 1;
  }
  return out;
}

}  // namespace orv
