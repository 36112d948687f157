// The date and time functions of the library: the clock, the fields of a date, date
// arithmetic and the date texts. Also the entry of the whole date, number and colour
// family, which binds the number functions and "書式" as well.
#pragma once

namespace orv {

class Orv;

// Binds every function of the family: dates and times, numbers, colours and "書式".
void RegisterDates(Orv& engine);

}  // namespace orv
