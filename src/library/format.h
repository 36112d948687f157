// The format routine behind "書式": number, date and text format codes, format sections
// and the named formats, applied to a value that may be a number, a date or a text.
#pragma once

#include "util/dates.h"
#include "util/text.h"

namespace orv {

class Orv;

// `value` formatted by `format`. A value that reads as a number is a number (and, under a
// date format, a serial date); one that reads as a date is a date (and, under a number
// format, its serial); any other value is a text. A value the format cannot take is
// returned as it is; an empty format gives the value itself.
Text FormatValue(TextView value, TextView format);

// A number through a number format: placeholders "0" and "#", ".", "," for thousands
// (or, before the decimal point, for scaling by 1000), "%", "E+"/"E-" exponents, quoted
// and escaped literals, and sections "positive;negative;zero".
Text FormatNumberWith(double value, TextView format);

// A serial date through a date format (d, dd, ddd, dddd, ddddd, dddddd, aaa, aaaa, w, ww,
// m .. mmmm, q, y, yy, yyyy, h, hh, n, nn, s, ss, c, ttttt, AM/PM, am/pm, A/P, a/p, AMPM,
// g, gg, ggg, e, ee); weeks begin on Sunday and week 1 holds 1 January.
Text FormatDateWith(SerialDate serial, TextView format);

// "書式": 1 value (を), 2 format (で).
void FunctionFormat(Orv& engine, Text& result, const Text& args);

// Binds "書式".
void BindFormatFunction(Orv& engine);

}  // namespace orv
