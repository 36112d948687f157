// Serial dates, date texts, calendar arithmetic, and the date and time functions run
// through the engine on a fixed clock in a fixed time zone.
#include "util/dates.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <chrono>
#include <optional>
#include <string>

#include "support/script_harness.h"

namespace orv {
namespace {

using namespace std::chrono;

// Fixes the clock at 2001-02-03 04:05:06.25 in a zone nine hours east of UTC, and puts the
// system clock and zone back afterwards.
class FixedClock : public ::testing::Test {
 protected:
  // TZ is set nine hours east and tzset makes the C library reread it. The installed clock returns
  // 2001-02-02 19:05:06.25 UTC, which is 04:05:06.25 on 3 February in that zone.
  void SetUp() override {
    const char* tz = getenv("TZ");
    // The earlier zone is kept only when one was set, so TearDown can tell restoring it from
    // unsetting it.
    if (tz) savedZone_ = tz;
    setenv("TZ", "JST-9", 1);
    tzset();
    SetClock([] {
      return system_clock::time_point(sys_days{year{2001} / 2 / 2} + 19h + 5min + 6s + 250ms);
    });
  }
  void TearDown() override {
    SetClock(nullptr);
    if (savedZone_) {
      setenv("TZ", savedZone_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    // tzset runs again so that later tests see the restored zone.
    tzset();
  }

 private:
  std::optional<std::string> savedZone_;
};

// Failure becomes "(none)" so that each row compares one string whether or not the text parsed.
std::string parsed(const char* text) {
  auto serial = ParseDateText(fromUtf8(text));
  return serial ? toUtf8(DateText(*serial)) : "(none)";
}

// Day 0 is 1899-12-30, and 1900-03-01 is 61, so no 29 February 1900 is counted (Dec 30 is 0, Jan 1
// is 2, Feb 28 is 60). Month 13 and day 0 roll into the neighbouring dates.
TEST(SerialDates, DayNumbersAndParts) {
  const struct {
    int y, m, d;
    long long serial;
  } cases[] = {
      {1899, 12, 30, 0},
      {1899, 12, 31, 1},
      {1900, 1, 1, 2},
      {1900, 3, 1, 61},
      {2001, 2, 3, 36925},
      {2000, 2, 29, 36585},
      {100, 1, 1, -657434},
      {9999, 12, 31, 2958465},
      {2001, 13, 1, DayNumber(2002, 1, 1)},
      {2001, 3, 0, DayNumber(2001, 2, 28)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DayNumber(c.y, c.m, c.d), c.serial) << c.y << "/" << c.m << "/" << c.d;
    // Only rows with a real month and day are converted back, since the rollover rows would come
    // back as their normalised dates.
    if (c.m >= 1 && c.m <= 12 && c.d >= 1) {
      int y, m, d;
      DateOfDayNumber(c.serial, y, m, d);
      // Packing year, month and day into one number shows a mismatch as a single value.
      EXPECT_EQ(y * 10000 + m * 100 + d, c.y * 10000 + c.m * 100 + c.d);
    }
  }
}

// The integer part picks the day and the fraction's size is the time of day, even below zero. So
// -1.25 is day -1 (29 December) plus a quarter day, 06:00.
TEST(SerialDates, TimeIsTheFractionOnEitherSideOfDayZero) {
  const struct {
    double serial;
    DateParts parts;
  } cases[] = {
      {0, {1899, 12, 30, 0, 0, 0}},           {0.5, {1899, 12, 30, 12, 0, 0}},
      {-1.25, {1899, 12, 29, 6, 0, 0}},       {36925.1702083333, {2001, 2, 3, 4, 5, 6}},
      {36925.9999999, {2001, 2, 4, 0, 0, 0}},  // rounds to the next midnight
  };
  for (const auto& c : cases) {
    DateParts p = PartsFromSerial(c.serial);
    EXPECT_EQ(std::tie(p.year, p.month, p.day, p.hour, p.minute, p.second),
              std::tie(c.parts.year, c.parts.month, c.parts.day, c.parts.hour, c.parts.minute,
                       c.parts.second))
        << c.serial;
    // Comparing the seconds after a round trip checks the conversion without comparing doubles
    // exactly.
    auto back = SerialFromParts(c.parts);
    ASSERT_TRUE(back);
    EXPECT_EQ(PartsFromSerial(*back).second, c.parts.second);
  }
  EXPECT_EQ(*SerialFromParts({1899, 12, 29, 6, 0, 0}), -1.25);
  // Unlike DayNumber, SerialFromParts rolls nothing over: it refuses 29 February in a common year,
  // years below 100 and hour 24.
  EXPECT_FALSE(SerialFromParts({2001, 2, 29, 0, 0, 0}));
  EXPECT_FALSE(SerialFromParts({99, 12, 31, 0, 0, 0}));
  EXPECT_FALSE(SerialFromParts({2001, 1, 1, 24, 0, 0}));
}

// The time is left out when the fraction is zero, and the date is left out when the day part is
// zero, so serial 0 prints as a midnight time.
TEST(SerialDates, DateTextShowsOnlyWhatIsThere) {
  EXPECT_EQ(toUtf8(DateText(36925)), "2001/02/03");
  EXPECT_EQ(toUtf8(DateText(36925.5)), "2001/02/03 12:00:00");
  EXPECT_EQ(toUtf8(DateText(0.5)), "12:00:00");
  EXPECT_EQ(toUtf8(DateText(0)), "0:00:00");
  EXPECT_EQ(toUtf8(LongDateText(36925)), "2001年2月3日");
}

TEST(SerialDates, WeekdaysWeeksAndEras) {
  const double feb3 = static_cast<double>(DayNumber(2001, 2, 3));
  // Weekday numbers run from 1 for Sunday to 7 for Saturday.
  EXPECT_EQ(Weekday(feb3), 7);      // a Saturday
  EXPECT_EQ(Weekday(feb3 + 1), 1);  // Sunday is 1
  // Day -1 is 29 December 1899, a Friday.
  EXPECT_EQ(Weekday(-1), 6);
  EXPECT_EQ(DayOfYear(feb3), 34);
  // 1 January 2001 was a Monday: its week runs Sunday 31 December to Saturday 6 January.
  EXPECT_EQ(WeekOfYear(static_cast<double>(DayNumber(2001, 1, 6))), 1);
  EXPECT_EQ(WeekOfYear(static_cast<double>(DayNumber(2001, 1, 7))), 2);
  EXPECT_EQ(WeekOfYear(feb3), 5);
  EXPECT_EQ(Quarter(feb3), 1);

  // Each row checks an era boundary; a date before the known eras gives an empty name and the
  // plain year.
  const struct {
    int y, m, d;
    const char* name;
    int year;
  } eras[] = {{1989, 1, 7, "昭和", 64},
              {1989, 1, 8, "平成", 1},
              {2019, 4, 30, "平成", 31},
              {2019, 5, 1, "令和", 1},
              {1800, 1, 1, "", 1800}};
  for (const auto& e : eras) {
    EraYear era = EraOf(e.y, e.m, e.d);
    EXPECT_EQ(toUtf8(era.name), e.name);
    EXPECT_EQ(era.year, e.year);
  }
}

// The fixed clock matters here because texts without a year take the current one, 2001. Two-digit
// years 01 and 99 become 2001 and 1999. In "25/12/2001", 25 cannot be a month and ends up as the
// day. A year alone, an hour left hanging, or an impossible date or time parses to nothing.
TEST_F(FixedClock, ParsesTheDateTextsScriptsWrite) {
  const std::pair<const char*, const char*> cases[] = {
      {"2001/2/3", "2001/02/03"},
      {"2001-02-03", "2001/02/03"},
      {"2001.2.3", "2001/02/03"},
      {"02-03-2001", "2001/02/03"},  // the form "日付" gives
      {"25/12/2001", "2001/12/25"},
      {"01/2/3", "2001/02/03"},
      {"99/2/3", "1999/02/03"},
      {"2/3", "2001/02/03"},  // this year
      {"2001/2", "2001/02/01"},
      {"2001/2/3 4:05:06", "2001/02/03 4:05:06"},
      {"4:05:06 2001/2/3", "2001/02/03 4:05:06"},
      {"２００１／２／３　４：０５", "2001/02/03 4:05:00"},
      {"2001年2月3日", "2001/02/03"},
      {"2001年2月3日 4時5分6秒", "2001/02/03 4:05:06"},
      {"2月3日", "2001/02/03"},
      {"平成13年2月3日", "2001/02/03"},
      {"令和元年5月1日", "2019/05/01"},
      {"H13.2.3", "2001/02/03"},
      {"Feb 3, 2001", "2001/02/03"},
      {"3-Feb-2001", "2001/02/03"},
      {"Saturday, February 3 2001", "2001/02/03"},
      {"2001-02-03T04:05:06", "2001/02/03 4:05:06"},
      {"4:05:06", "4:05:06"},
      {"4:05 PM", "16:05:00"},
      {"12:00 am", "0:00:00"},
      {"午後4時5分", "16:05:00"},
      {"2001/2/29", "(none)"},
      {"2001/13/1", "(none)"},
      {"25:00", "(none)"},
      {"13:00 PM", "(none)"},
      {"0099/1/1", "(none)"},
      {"2001", "(none)"},
      {"abc", "(none)"},
      {"", "(none)"},
      {"2001/2/3 4", "(none)"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(parsed(text), expected) << text;
}

// Month steps clamp to the end of the target month, so 31 January plus one month is 28 February.
// "y" and "w" step by days, "ww" by weeks, and "M" works like "m". A 1.9-day step moves one day.
// Stepping past 9999-12-31 or below year 100 gives no result.
TEST(DateArithmetic, AddsIntervals) {
  const struct {
    const char* date;
    const char* code;
    double amount;
    const char* expected;
  } cases[] = {
      {"2001/1/31", "m", 1, "2001/02/28"},
      {"2000/2/29", "yyyy", 1, "2001/02/28"},
      {"2001/2/3", "q", 1, "2001/05/03"},
      {"2001/2/3", "d", -3, "2001/01/31"},
      {"2001/2/3", "y", 1, "2001/02/04"},
      {"2001/2/3", "w", 1, "2001/02/04"},
      {"2001/2/3", "ww", 2, "2001/02/17"},
      {"2001/2/3 23:00", "h", 2, "2001/02/04 1:00:00"},
      {"2001/2/3", "n", -1, "2001/02/02 23:59:00"},
      {"2001/2/3", "s", 86400, "2001/02/04"},
      {"2001/2/3", "d", 1.9, "2001/02/04"},
      {"2001/2/3", "M", -14, "1999/12/03"},
      {"9999/12/31", "d", 1, "(none)"},
      {"100/1/1", "yyyy", -1, "(none)"},
  };
  for (const auto& c : cases) {
    auto interval = IntervalFromCode(fromUtf8(c.code));
    ASSERT_TRUE(interval) << c.code;
    // The parse is dereferenced unchecked because every start date in the table is valid.
    auto moved = AddInterval(*interval, c.amount, *ParseDateText(fromUtf8(c.date)));
    EXPECT_EQ(moved ? toUtf8(DateText(*moved)) : "(none)", c.expected) << c.date << " " << c.code;
  }
  EXPECT_FALSE(IntervalFromCode(u"x"));
}

// Boundaries crossed are counted, not whole units elapsed: 31 December to 1 January is one year,
// and 23:00 to 01:00 the next day is one day. Reversed dates give negatives. "w" counts whole
// seven-day spans (13 days gives 1). "ww" counts week starts crossed (Saturday to Sunday is 1,
// Sunday to the next Saturday is 0).
TEST(DateArithmetic, CountsBoundaries) {
  const struct {
    const char* code;
    const char* first;
    const char* second;
    long long expected;
  } cases[] = {
      {"yyyy", "2000/12/31", "2001/1/1", 1},      {"m", "2001/1/31", "2001/2/1", 1},
      {"q", "2001/3/31", "2001/4/1", 1},          {"d", "2001/1/1 23:00", "2001/1/2 1:00", 1},
      {"d", "2001/3/1", "2001/1/1", -59},         {"y", "2001/1/1", "2001/1/3", 2},
      {"w", "2001/2/1", "2001/2/14", 1},          {"w", "2001/2/14", "2001/2/1", -1},
      {"ww", "2001/2/3", "2001/2/4", 1},          {"ww", "2001/2/4", "2001/2/10", 0},
      {"h", "2001/1/1 1:59", "2001/1/1 2:00", 1}, {"n", "2001/1/1 1:59:59", "2001/1/1 2:00:00", 1},
      {"s", "2001/1/1", "2001/1/2", 86400},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(
        IntervalDifference(*IntervalFromCode(fromUtf8(c.code)), *ParseDateText(fromUtf8(c.first)),
                           *ParseDateText(fromUtf8(c.second))),
        c.expected)
        << c.code << " " << c.first << " " << c.second;
  }
}

// Against the fixed clock, 日付 gives month-day-year with dashes. タイマー gives seconds since local
// midnight with the fraction kept: 4×3600 + 5×60 + 6.25 = 14706.25.
TEST_F(FixedClock, ClockFunctionsReadTheClock) {
  ScriptHarness h;
  const std::pair<const char*, const char*> cases[] = {
      {"今", "2001/02/03 4:05:06"},
      {"日付", "02-03-2001"},
      {"時間", "04:05:06"},
      {"タイマー", "14706.25"},
      {"年", "2001"},
      {"月", "2"},
      {"日", "3"},
      {"時", "4"},
      {"分", "5"},
      {"秒", "6"},
      {"曜日", "7"},
      {"曜日名", "土曜日"},
      {"年（日付）", "2001"},
      {"日付計算（「日」、1）", "2001/02/04 4:05:06"},
  };
  for (const auto& [expression, expected] : cases)
    EXPECT_EQ(toUtf8(h.eval(expression)), expected) << expression;
  EXPECT_TRUE(h.ui.errors.empty());
}

// 今 with six numbers builds a date and rolls over month 13 and hour 25, giving 2002/01/02 1:00.
// Year 1 is read as 2001. Texts that are not dates, and interval names 日付計算 does not take such as
// 週, give empty results with no error. 日付差 does accept 週 and counts back across years as
// negatives.
TEST_F(FixedClock, DateFunctionsFromScripts) {
  ScriptHarness h;
  h.run("D は 「2001/2/4 16:07:08」");
  const std::pair<const char*, const char*> cases[] = {
      {"今（2001、2、3、4、5、6）", "2001/02/03 4:05:06"},
      {"今（2001、2、3、0、0、0）", "2001/02/03 0:00:00"},
      {"今（2001、13、1、25、0、0）", "2002/01/02 1:00:00"},
      {"今（1、2、3、4、5、6）", "2001/02/03 4:05:06"},
      {"年（D）", "2001"},
      {"月（D）", "2"},
      {"日（D）", "4"},
      {"時（D）", "16"},
      {"分（D）", "7"},
      {"秒（D）", "8"},
      {"曜日（D）", "1"},
      {"曜日名（D）", "日曜日"},
      {"曜日名（「2001/2/5」）", "月曜日"},
      {"年（「ｘ」）", ""},
      {"年（「」）", ""},
      {"日付計算（「月」、1、「2001/1/31」）", "2001/02/28"},
      {"日付計算（「年」、-1、D）", "2000/02/04 16:07:08"},
      {"日付計算（「時」、8、D）", "2001/02/05 0:07:08"},
      {"日付計算（「q」、1、D）", "2001/05/04 16:07:08"},
      {"日付計算（「日」、1.5、「2001/2/3」）", "2001/02/04"},
      {"日付計算（「週」、1、「2001/2/3」）", ""},
      {"日付計算（「日」、1、「だめ」）", ""},
      {"日付差（「日」、「2001/1/1」、「2001/3/1」）", "59"},
      {"日付差（「週」、「2001/2/3」、「2001/2/4」）", "1"},
      {"日付差（「年」、「2001/2/3」、「1999/1/1」）", "-2"},
      {"日付差（「秒」、「0:00」、「1:00」）", "3600"},
      {"日付差（「X」、「2001/2/3」、「2001/2/4」）", ""},
      {"日付形式（「２００１／２／３　４：０５」）", "2001/02/03"},
      {"日付形式（D）", "2001/02/04"},
      {"時間形式（D）", "16:07:08"},
      {"時間形式（「2001/2/3」）", "0:00:00"},
      {"時間形式（「いつか」）", ""},
  };
  for (const auto& [expression, expected] : cases)
    EXPECT_EQ(toUtf8(h.eval(expression)), expected) << expression;
  EXPECT_TRUE(h.ui.errors.empty());
}

// Only the sign and the order of two readings are checked, since the uptime value depends on the
// machine.
TEST(DateFunctions, UptimeIsAPositiveCountOfSeconds) {
  ScriptHarness h;
  const double first = std::stod(toUtf8(h.eval("起動時間")));
  const double second = std::stod(toUtf8(h.eval("起動時間")));
  EXPECT_GT(first, 0);
  EXPECT_GE(second, first);
}

}  // namespace
}  // namespace orv
