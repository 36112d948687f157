// Dates and times as scripts see them: serial dates, the texts dates are written in, the
// calendar arithmetic of the date functions, and the named pieces date formats are built
// from. Every date in the program goes through here, so they all read and print alike.
#pragma once

#include <chrono>
#include <ctime>
#include <functional>
#include <optional>

#include "util/text.h"

namespace orv {

// A serial date: whole days since 1899-12-30, the time of day as the fraction. Before
// that day the whole part counts back while the fraction still counts forward from
// midnight, so -1.25 is 1899-12-29 06:00 (the platform's automation date).
using SerialDate = double;

// Dates run from 0100-01-01 to 9999-12-31.
inline constexpr int kFirstYear = 100;
inline constexpr int kLastYear = 9999;

struct DateParts {
  int year = 1899;
  int month = 12;
  int day = 30;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);

// Days since 1899-12-30 of a calendar date; a month or day outside its range rolls over
// into the neighbouring months and years (month 13 is January of the next year, day 0
// the last day of the month before).
long long DayNumber(int year, int month, int day);
// The calendar date of a day number.
void DateOfDayNumber(long long days, int& year, int& month, int& day);

// The serial date of valid parts; nullopt for a field out of range or a year outside
// 100..9999.
std::optional<SerialDate> SerialFromParts(const DateParts& parts);
// Builds a serial from a day number and seconds after its midnight (may be any count;
// whole days carry into the day number).
SerialDate SerialFromDayAndSeconds(long long days, double seconds);
// The day number and the seconds after midnight of a serial date, rounded to the nearest
// second (a time that rounds up to midnight belongs to the next day).
void SplitSerial(SerialDate serial, long long& days, long long& seconds);
// The parts of a serial date, to the nearest second.
DateParts PartsFromSerial(SerialDate serial);
// True when the serial lies within 0100-01-01 .. 9999-12-31 23:59:59.
bool SerialInRange(SerialDate serial);

// 1 = Sunday .. 7 = Saturday.
int Weekday(SerialDate serial);
// 1 for 1 January.
int DayOfYear(SerialDate serial);
// Week of the year with Sunday as the first day and the week holding 1 January as week 1.
int WeekOfYear(SerialDate serial);
int Quarter(SerialDate serial);

// The parts of a two-digit year: 0-29 are 2000-2029, 30-99 are 1930-1999.
int ExpandTwoDigitYear(int year);

// Reads a date and/or time text: "2001/2/3", "2001-02-03", "02-03-2001", "2/3" (this
// year), "2001年2月3日", "平成13年2月3日", "H13.2.3", "Feb 3, 2001", "3-Feb-2001",
// "4:05:06", "4:05 PM", "午後4時5分", in any combination of one date and one time,
// full-width forms included. A time alone lies on day 0; a date alone at midnight.
std::optional<SerialDate> ParseDateText(TextView text);

// The date text of the program: "yyyy/mm/dd" and, when the time is not midnight, a blank
// and "h:mm:ss"; a serial on day 0 shows its time alone.
Text DateText(SerialDate serial);
// "yyyy/mm/dd".
Text ShortDateText(SerialDate serial);
// "yyyy年m月d日".
Text LongDateText(SerialDate serial);
// "h:mm:ss", 24-hour.
Text LongTimeText(SerialDate serial);

// ---- the clock ----

using ClockFunction = std::function<std::chrono::system_clock::time_point()>;
// Replaces the clock every date function reads (tests fix the time with it); an empty
// function restores the system clock. The time zone is the process's (TZ).
void SetClock(ClockFunction clock);
std::chrono::system_clock::time_point ClockNow();

// The local serial date of a moment, with the fraction of the second kept.
SerialDate SerialFromTimePoint(std::chrono::system_clock::time_point moment);
// The local serial date of a file time (seconds and nanoseconds since 1970).
SerialDate SerialFromUnixTime(std::time_t seconds, long nanoseconds = 0);
// Now, to the whole second.
SerialDate NowSerial();
// Seconds since local midnight, with the fraction.
double SecondsSinceMidnight();
// Seconds since the system started.
double UptimeSeconds();

// ---- calendar arithmetic ----

enum class DateInterval {
  kYear,
  kQuarter,
  kMonth,
  kDayOfYear,
  kDay,
  kWeekday,
  kWeek,
  kHour,
  kMinute,
  kSecond
};

// The interval of a code: "yyyy", "q", "m", "y", "d", "w", "ww", "h", "n", "s" (any case).
std::optional<DateInterval> IntervalFromCode(TextView code);
// The date moved by `amount` intervals (the fraction of the amount is dropped); months
// and years keep the day, or the last day of a shorter month. nullopt outside the range.
std::optional<SerialDate> AddInterval(DateInterval interval, double amount, SerialDate serial);
// The number of interval boundaries from `first` to `second` (negative when `second` is
// earlier); weeks begin on Sunday.
long long IntervalDifference(DateInterval interval, SerialDate first, SerialDate second);

// ---- named pieces ----

// "日曜日" .. "土曜日", or "日" .. "土" when abbreviated; weekday 1 = Sunday.
Text WeekdayName(int weekday, bool abbreviated);
// "1月" .. "12月", or "1" .. "12" when abbreviated.
Text MonthName(int month, bool abbreviated);
// "午前" before noon, "午後" from noon.
Text AmPmDesignator(int hour);

// The Japanese era of a date: its name ("平成"), first character ("平"), letter ("H") and
// the year within it; empty names and the plain year before the first era.
struct EraYear {
  Text name;
  Text initial;
  Text letter;
  int year = 0;
};
EraYear EraOf(int year, int month, int day);

}  // namespace orv
