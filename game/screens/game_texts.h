// game texts: money, clock and time of day as the interface and the economy show them
#pragma once
#include <cstdint>

#include "mvcore/strings/string.h"

namespace morva {

// The prefix and the amount in groups of three digits separated by commas ("$1,234,567"
// with "$"); 0 gives the prefix and "0". False when the text does not fit the output.
bool format_money(mstring_t* out, const char* prefix, uint32_t amount);
// The prefix, the translation key of the day (minutes / 1440, weekly from Monday; short
// or long names) and the time: " hh:mm" on the 24-hour clock, or while the text of
// "g_clock_24" begins with '0' " hh:mm" with the hour 1 to 12 and the key of a.m. or p.m.
bool format_clock(mstring_t* out, const char* prefix, uint32_t minutes, bool short_names);
// The prefix and "hh:mm" with the whole hours, not wrapped at a day (1500 gives 25:00).
bool format_time_of_day(mstring_t* out, const char* prefix, uint32_t minutes);

}  // namespace morva
