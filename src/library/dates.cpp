// The date and time functions: now, today and the timer, the fields of a date, date
// arithmetic and the date and time parts of a text. Dates pass as date texts.
#include "library/dates.h"

#include <charconv>

#include "core/engine.h"
#include "core/evaluate.h"
#include "library/arguments.h"
#include "library/families.h"
#include "library/format.h"
#include "library/numbers.h"
#include "util/dates.h"
#include "util/japanese.h"
#include "util/numbers.h"

namespace orv {

namespace {

Text twoDigits(int v) {
  Text t = intText(v);
  return t.size() < 2 ? u"0" + t : t;
}

// The date a one-argument function is asked about: now when the argument is left out,
// else the argument's value read as a date; false when that is no date.
bool dateArgument(Orv& engine, const Text& args, SerialDate& serial) {
  if (trimView(args).empty()) {
    serial = NowSerial();
    return true;
  }
  auto parsed = ParseDateText(Evaluate(engine, args));
  if (!parsed) return false;
  serial = *parsed;
  return true;
}

// The same for a date among several arguments.
bool dateArgument(const TextList& args, size_t i, SerialDate& serial) {
  if (i >= args.size() || trimView(args[i]).empty()) {
    serial = NowSerial();
    return true;
  }
  auto parsed = ParseDateText(args[i]);
  if (!parsed) return false;
  serial = *parsed;
  return true;
}

// The interval of a unit word of "日付計算" and "日付差": the Japanese words, or the
// interval codes themselves in any case.
std::optional<DateInterval> intervalOfUnit(TextView unit, bool weeks) {
  static constexpr std::pair<const char16_t*, const char16_t*> kUnits[] = {
      {u"年", u"yyyy"}, {u"月", u"m"}, {u"日", u"d"}, {u"時", u"h"}, {u"分", u"n"}, {u"秒", u"s"},
  };
  const Text word = trim(unit);
  for (const auto& [name, code] : kUnits)
    if (word == name) return IntervalFromCode(code);
  if (weeks && word == u"週") return DateInterval::kWeek;
  return IntervalFromCode(word);
}

// "今": now, or the date and time made from year, month, day, hour, minute and second;
// fields out of range roll over as on a calendar (month 13 is next January).
void FunctionNow(Orv& engine, Text& result, const Text& args) {
  if (trimView(args).empty()) {
    result = DateText(NowSerial());
    return;
  }
  TextList a = EvaluatedArguments(engine, args);
  int field[6];
  for (size_t i = 0; i < 6; ++i) {
    auto v = ArgShort(engine, a, i);
    if (!v) return;
    field[i] = *v;
  }
  const long long day = DayNumber(ExpandTwoDigitYear(field[0]), field[1], field[2]);
  const SerialDate serial = SerialFromDayAndSeconds(
      day, field[3] * 3600.0 + field[4] * 60.0 + static_cast<double>(field[5]));
  if (!SerialInRange(serial)) return;
  result = ShortDateText(serial) + u" " + LongTimeText(serial);
}

// "日付": today as mm-dd-yyyy.
void FunctionToday(Orv&, Text& result, const Text&) {
  const DateParts p = PartsFromSerial(NowSerial());
  result = twoDigits(p.month) + u"-" + twoDigits(p.day) + u"-" + intText(p.year);
}

// "時間": the time of day as hh:mm:ss.
void FunctionTimeOfDay(Orv&, Text& result, const Text&) {
  const DateParts p = PartsFromSerial(NowSerial());
  result = twoDigits(p.hour) + u":" + twoDigits(p.minute) + u":" + twoDigits(p.second);
}

// "タイマー": seconds since midnight, held in single precision as the timer always was.
void FunctionTimer(Orv&, Text& result, const Text&) {
  const float seconds = static_cast<float>(SecondsSinceMidnight());
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, seconds);
  double shortest = 0;
  std::from_chars(buf, end, shortest);
  result = formatNumber(shortest);
}

// "起動時間": seconds since the system started, to the millisecond.
void FunctionUptime(Orv&, Text& result, const Text&) {
  result = formatNumber(UptimeSeconds());
}

// The field functions share one shape: the date argument, then one number of it.
template <int (*Field)(SerialDate)>
void fieldFunction(Orv& engine, Text& result, const Text& args) {
  SerialDate serial;
  if (dateArgument(engine, args, serial)) result = intText(Field(serial));
}

int yearOf(SerialDate s) {
  return PartsFromSerial(s).year;
}
int monthOf(SerialDate s) {
  return PartsFromSerial(s).month;
}
int dayOf(SerialDate s) {
  return PartsFromSerial(s).day;
}
int hourOf(SerialDate s) {
  return PartsFromSerial(s).hour;
}
int minuteOf(SerialDate s) {
  return PartsFromSerial(s).minute;
}
int secondOf(SerialDate s) {
  return PartsFromSerial(s).second;
}

// "曜日名": the weekday's full name ("日曜日").
void FunctionWeekdayName(Orv& engine, Text& result, const Text& args) {
  SerialDate serial;
  if (dateArgument(engine, args, serial)) result = WeekdayName(Weekday(serial), false);
}

// "日付計算": 1 unit, 2 amount, 3 date.
void FunctionDateAdd(Orv& engine, Text& result, const Text& args) {
  TextList a = EvaluatedArguments(engine, args);
  auto interval = intervalOfUnit(ArgText(a, 0), false);
  SerialDate serial;
  if (!interval || !dateArgument(a, 2, serial)) return;
  if (auto moved = AddInterval(*interval, ArgNumber(a, 1), serial)) result = DateText(*moved);
}

// "日付差": 1 unit, 2 first date, 3 second date.
void FunctionDateDiff(Orv& engine, Text& result, const Text& args) {
  TextList a = EvaluatedArguments(engine, args);
  auto interval = intervalOfUnit(ArgText(a, 0), true);
  SerialDate first, second;
  if (!interval || !dateArgument(a, 1, first) || !dateArgument(a, 2, second)) return;
  result = intText(IntervalDifference(*interval, first, second));
}

// "日付形式": the date part of a text, full-width forms read as half-width.
void FunctionDatePart(Orv& engine, Text& result, const Text& args) {
  if (auto serial = ParseDateText(toHalfWidth(Evaluate(engine, args))))
    result = ShortDateText(*serial);
}

// "時間形式": the time part of a text.
void FunctionTimePart(Orv& engine, Text& result, const Text& args) {
  if (auto serial = ParseDateText(Evaluate(engine, args))) result = LongTimeText(*serial);
}

void bindDateFunctions(Orv& engine) {
  BindFunctions(engine, {
                            {u"今", FunctionNow},
                            {u"日付", FunctionToday},
                            {u"時間", FunctionTimeOfDay},
                            {u"タイマー", FunctionTimer},
                            {u"起動時間", FunctionUptime},
                            {u"年", fieldFunction<yearOf>},
                            {u"月", fieldFunction<monthOf>},
                            {u"日", fieldFunction<dayOf>},
                            {u"時", fieldFunction<hourOf>},
                            {u"分", fieldFunction<minuteOf>},
                            {u"秒", fieldFunction<secondOf>},
                            {u"曜日", fieldFunction<Weekday>},
                            {u"曜日名", FunctionWeekdayName},
                            {u"日付計算", FunctionDateAdd},
                            {u"日付差", FunctionDateDiff},
                            {u"日付形式", FunctionDatePart},
                            {u"時間形式", FunctionTimePart},
                        });
}

}  // namespace

void RegisterDates(Orv& engine) {
  bindDateFunctions(engine);
  BindNumberFunctions(engine);
  BindFormatFunction(engine);
}

}  // namespace orv
