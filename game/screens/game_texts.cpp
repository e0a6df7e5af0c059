// game texts: money in comma groups, the clock with its day and half-day keys, and the time of day
#include "game/screens/game_texts.h"

#include <cstdio>

#include "game/commands/game_cvars.h"

namespace morva {

namespace {

// Formats amounts and minute counts into a string supplied by the caller, passing on the result of
// its printf. Day and half-day names go in as "@@...@@" keys rather than finished words, and a
// null prefix counts as empty.
constexpr uint32_t MINUTES_PER_DAY = 1440;
constexpr uint32_t DAYS_PER_WEEK = 7;

const char* const SHORT_DAYS[DAYS_PER_WEEK] = {"@@ui_mon@@", "@@ui_tue@@", "@@ui_wed@@", "@@ui_thu@@",
                                               "@@ui_fri@@", "@@ui_sat@@", "@@ui_sun@@"};
const char* const LONG_DAYS[DAYS_PER_WEEK] = {"@@ui_monday@@",   "@@ui_tuesday@@", "@@ui_wednesday@@",
                                              "@@ui_thursday@@", "@@ui_friday@@",  "@@ui_saturday@@",
                                              "@@ui_sunday@@"};

}  // namespace

bool format_money(mstring_t* out, const char* prefix, uint32_t amount)
{
    out->copy(string::EMPTY);
    if (!prefix)
        prefix = "";
    if (amount == 0)
        return out->printf("%s0", prefix);
    // The lower groups, lowest last, are written first; the highest goes in front of them.
    char lower[16] = "";
    char next[16];
    while (amount >= 1000) {
        // Built in a second buffer because snprintf must not read from the buffer it writes. For
        // 1234567 lower becomes ",567", then ",234,567", and amount ends as 1.
        snprintf(next, sizeof next, ",%03u%s", amount % 1000, lower);
        snprintf(lower, sizeof lower, "%s", next);
        amount /= 1000;
    }
    return out->printf("%s%u%s", prefix, amount, lower);
}

bool format_clock(mstring_t* out, const char* prefix, uint32_t minutes, bool short_names)
{
    // Minute 1500 is day 1, a Tuesday, at 01:00; day 7 is Monday again.
    const uint32_t day = (minutes / MINUTES_PER_DAY) % DAYS_PER_WEEK;
    const uint32_t hours = (minutes / 60) % 24;
    const uint32_t rest = minutes % 60;
    const char* name = short_names ? SHORT_DAYS[day] : LONG_DAYS[day];
    if (!prefix)
        prefix = "";
    if (game_vars::g_clock_24.get_text()[0] == '0') {
        // Hours 0 and 12 both show as 12, and 13 shows as 01.
        const uint32_t half_day = hours % 12 == 0 ? 12 : hours % 12;
        return out->printf("%s%s %02u:%02u %s", prefix, name, half_day, rest, hours < 12 ? "@@ui_am@@" : "@@ui_pm@@");
    }
    return out->printf("%s%s %02u:%02u", prefix, name, hours, rest);
}

bool format_time_of_day(mstring_t* out, const char* prefix, uint32_t minutes)
{
    return out->printf("%s%02u:%02u", prefix ? prefix : "", minutes / 60, minutes % 60);
}

}  // namespace morva
