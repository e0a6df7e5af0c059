// economy clock: the per-frame step, the tick scheduler's four handlers, advancing time and g_set_time
#include <cerrno>
#include <cstdlib>

#include "game/economy/economy.h"
#include "game/economy/economy_units.h"
#include "mvcore/messages.h"
#include "mvshared/cmd/cmd.h"

namespace morva {

namespace {

// Every handler runs on every fourth tick and is handed the ticks since its last turn.
constexpr uint32_t HANDLER_COUNT = 4;
constexpr uint32_t HOURS_PER_DAY = 24;

// count × 4 × ticks, the time since a company's or storage's own last turn, limited to u32.
uint32_t rotation_share(unsigned count, uint32_t ticks)
{
    const uint64_t share = uint64_t(count) * HANDLER_COUNT * ticks;
    return share > UINT32_MAX ? UINT32_MAX : uint32_t(share);
}

}  // namespace

void economy_u::update(float seconds)
{
    if (world_state_pending)
        apply_world_state();
    tick_accumulator += seconds;
    // Strictly more than one tick's time makes a tick: exactly 1/30 s waits.
    while (tick_accumulator > TICK_SECONDS) {
        tick_accumulator -= TICK_SECONDS;
        tick(1, TIME_DRIVING);
    }
}

void economy_u::tick(uint32_t ticks, uint32_t mode)
{
    // In 64 bits: a file may hold any tick count, and nothing here may wrap.
    const uint64_t all_ticks = uint64_t(game_time_ticks) + ticks;
    const uint64_t minutes = uint64_t(game_time) + all_ticks / TICKS_PER_MINUTE;
    game_time = minutes > UINT32_MAX ? UINT32_MAX : uint32_t(minutes);
    game_time_ticks = uint32_t(all_ticks % TICKS_PER_MINUTE);
    if (m_world)
        m_world->set_time_of_day(game_time, float(game_time_ticks) * TICK_SECONDS);

    const uint32_t share = rotation_share(1, ticks);
    switch (handler_state) {
    case 0:
        if (player_u* owner = player.get())
            owner->tick(share, mode);
        break;
    case 1: {
        const unsigned count = companies.count();
        if (company_u* company = next_in_rotation(companies, company_cursor))
            company->tick(rotation_share(count, ticks));
        break;
    }
    case 2: {
        const unsigned count = vehicle_pounds.count();
        if (vehicle_pound_u* storage = next_in_rotation(vehicle_pounds, storage_cursor))
            storage->tick(rotation_share(count, ticks));
        break;
    }
    case 3:
        if (bank_u* money = bank.get())
            money->tick(share);
        break;
    default:
        V_ABORT("Wrong economy handler state.");
    }
    handler_state = (handler_state + 1) % HANDLER_COUNT;
}

void economy_u::advance_time(uint32_t minutes, uint32_t mode)
{
    for (uint32_t i = 0; i < minutes; ++i) {
        if (is_career_ended())
            return;
        tick(TICKS_PER_MINUTE, mode);
    }
    if (m_world)
        m_world->deactivate_traffic();
}

int32_t economy_u::cmd_g_set_time(const cmd_fn_param_t& param)
{
    if (param.args.count() < 2)
        return CMD_FAILED;
    economy_u* economy = newest_live();
    if (!economy)
        return CMD_FAILED;
    // Base detection as the console reads numbers: "010" is 8, "0x8" is 8, "08" no number.
    const char* text = param.args[1].c_str();
    char* end = nullptr;
    errno = 0;
    const long target = strtol(text, &end, 0);
    if (end == text || *end != 0 || errno != 0 || target < 0 || target >= long(HOURS_PER_DAY)) {
        warning("[game] g_set_time: '%s' is not an hour of the day (0 to 23).", text);
        return CMD_FAILED;
    }
    const uint32_t now = economy->hour();
    const uint32_t hours = now < uint32_t(target) ? uint32_t(target) - now : uint32_t(target) + HOURS_PER_DAY - now;
    economy->advance_time(hours * MINUTES_PER_HOUR, TIME_DRIVING);
    return CMD_DONE;
}

}  // namespace morva
