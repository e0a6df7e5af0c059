// hired drivers and driving logs: the attribute tables of drivers, day pages and their events
#include "game/economy/driver.h"

#include "game/economy/company.h"
#include "game/economy/economy.h"
#include "game/economy/economy_units.h"

namespace morva {

namespace {

// Keeps driving logs as day pages of events, and holds the attribute tables that describe them and
// the drivers. The log functions work through a cursor of references, so a new page index, tick
// count or hour lands directly in the fields of whoever owns the log. driving_log_today makes sure
// there is a page, and driving_log_hour_step then advances it and turns to a new page when the day
// changes. The hour step does not create a first page, so driving_log_today has to come before it.
const unit_attr_t<UA_OWNED> event_domain = {{&driving_log_item_u::unit_descriptor, 0}};
const unit_attr_t<UA_OWNED> page_domain = {{&driving_log_u::unit_descriptor, 0}};
const unit_attr_t<UA_REF> company_domain = {{&company_u::unit_descriptor, 0}};
const unit_attr_t<UA_REF> cargo_domain = {{&cargo_permanent_u::unit_descriptor, 0}};
// The driver's quality, 0 to 1: its stars (1 + 5 × quality) and how fast its trips wear the
// truck (a unit of damage every ((1 − quality) × 3 + 2) × 3024 ticks), and the damage.
const unit_attr_t<UA_REAL> quality_domain = {0.0f, 1.0f};
const unit_attr_t<UA_REAL> damage_domain = {0.0f, DRIVER_DAMAGE_LIMIT};

}  // namespace

MV_UNIT_DEFINE(driving_log_item_u,
               MV_ATTR(start_hour, UA_UINT, nullptr),
               MV_ATTR(state, UA_UINT, nullptr))

MV_UNIT_DEFINE(driving_log_u,
               MV_ATTR(day, UA_UINT, nullptr),
               MV_ATTR(events, UA_OWNED_ARRAY, &event_domain))

MV_UNIT_DEFINE(driver_u,
               MV_ATTR(name, UA_TEXT, nullptr),
               MV_ATTR(id, UA_UINT, nullptr),
               MV_ATTR(age, UA_UINT, nullptr),
               MV_ATTR(height, UA_TEXT, nullptr),
               MV_ATTR(weight, UA_TEXT, nullptr),
               MV_ATTR(origin, UA_TEXT, nullptr),
               MV_ATTR(salary, UA_UINT, nullptr),
               MV_ATTR(total_income, UA_UINT, nullptr),
               MV_ATTR(total_expences, UA_UINT, nullptr),
               MV_ATTR(quality, UA_REAL, &quality_domain),
               MV_ATTR(driving_log, UA_OWNED_ARRAY, &page_domain),
               MV_ATTR(current_log_idx, UA_UINT, nullptr),
               MV_ATTR(driver_state, UA_UINT, nullptr),
               MV_ATTR(previous_driver_state, UA_UINT, nullptr),
               MV_ATTR(log_ticks, UA_UINT, nullptr),
               MV_ATTR(salary_ticks, UA_UINT, nullptr),
               MV_ATTR(sleeping_ticks, UA_UINT, nullptr),
               MV_ATTR(waiting_ticks, UA_UINT, nullptr),
               MV_ATTR(initial_driving_ticks, UA_UINT, nullptr),
               MV_ATTR(driving_ticks, UA_UINT, nullptr),
               MV_ATTR(on_duty_ticks, UA_UINT, nullptr),
               MV_ATTR(next_sleep_ticks, UA_UINT, nullptr),
               MV_ATTR(warning_ticks, UA_UINT, nullptr),
               MV_ATTR(source_city, UA_TOKEN, nullptr),
               MV_ATTR(target_city, UA_TOKEN, nullptr),
               MV_ATTR(target_company, UA_REF, &company_domain),
               MV_ATTR(hauled_cargo, UA_REF, &cargo_domain),
               MV_ATTR(target_reward, UA_UINT, nullptr),
               MV_ATTR(accumulated_damage, UA_REAL, &damage_domain),
               MV_ATTR(previous_game_hour, UA_UINT, nullptr))

bool driving_log_u::add_event(uint32_t state, uint32_t hour)
{
    // Events are stored in the order they are added and the hour is not checked, so callers must
    // add them in rising hours for last_state to give the latest one.
    unit_base_t* item = get_system()->create_unit(driving_log_item_u::unit_descriptor);
    if (!item)
        return false;
    static_cast<driving_log_item_u*>(item)->state = state;
    static_cast<driving_log_item_u*>(item)->start_hour = hour;
    return append_owned(events, item);
}

void driving_log_u::start_day(uint32_t state, uint32_t economy_day)
{
    add_event(state, 0);
    day = economy_day;
}

void driving_log_u::end_day(uint32_t state)
{
    // Hour 24 closes the page: a driver at the wheel since hour 20 gets a second driving event at
    // 24, which marks where that stretch ends.
    add_event(state, 24);
}

uint32_t driving_log_u::last_state() const
{
    // The unsigned index is tested before it is lowered, so the loop ends cleanly at 0 and an
    // empty page skips it. Null entries are passed over.
    for (unsigned i = events.count(); i-- > 0;)
        if (const driving_log_item_u* item = events.get(i))
            return item->state;
    return LOG_STATE_OFF_DUTY;
}

driving_log_u* driving_log_today(const driving_log_cursor_t& log, uint32_t first_state, const economy_u* economy)
{
    if (log.current_idx < log.pages.count())
        if (driving_log_u* page = log.pages.get(log.current_idx))
            return page;
    // No page yet, or an index from the file past the pages: a new page starts.
    unit_base_t* unit = log.owner.get_system()->create_unit(driving_log_u::unit_descriptor);
    // When the append fails the index is left alone, so the next call tries again to start a page.
    if (!append_owned(log.pages, unit))
        return nullptr;
    log.current_idx = log.pages.count() - 1;
    driving_log_u* page = static_cast<driving_log_u*>(unit);
    page->start_day(first_state, economy ? economy->day() : 0);
    return page;
}

driving_log_u* driving_log_hour_step(const driving_log_cursor_t& log, uint32_t ticks, const economy_u* economy,
                                     uint32_t* hour)
{
    driving_log_u* page = log.current_idx < log.pages.count() ? log.pages.get(log.current_idx) : nullptr;
    // The sum stops at the largest 32-bit value instead of wrapping round to a small one, which
    // would lose the hours already collected.
    log.log_ticks = UINT32_MAX - log.log_ticks < ticks ? UINT32_MAX : log.log_ticks + ticks;
    // Without a page the ticks are still kept, and they count once a page exists.
    if (log.log_ticks < LOG_HOUR_TICKS || !page)
        return nullptr;
    // Takes off one hour per call and keeps the rest: 1,700 + 300 ticks leave 200, while 4,000
    // leave 2,200, enough for another hour on the next call.
    log.log_ticks -= LOG_HOUR_TICKS;
    const uint32_t h = economy ? economy->hour() : 0;
    // A falling hour, such as 23 to 0, is the sign of a new day.
    if (h < log.previous_hour) {
        // The state is read before the page is closed and opens the next one, so an activity
        // running over midnight shows on both pages.
        const uint32_t last = page->last_state();
        page->end_day(last);
        unit_base_t* unit = log.owner.get_system()->create_unit(driving_log_u::unit_descriptor);
        // If no new page can be added, the old one stays today's page and is the one returned.
        if (append_owned(log.pages, unit)) {
            log.current_idx = log.pages.count() - 1;
            page = static_cast<driving_log_u*>(unit);
            page->start_day(last, economy ? economy->day() : 0);
        }
    }
    log.previous_hour = h;
    *hour = h;
    return page;
}

}  // namespace morva
