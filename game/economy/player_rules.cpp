// player's rules: the tick with duty time and the five handlers, the driving log, the unload test, delivery, trailer drops and hiring
#include <cmath>

#include "game/economy/driver.h"
#include "game/economy/economy.h"
#include "game/economy/economy_units.h"
#include "game/economy/police.h"
#include "game/screens/game_texts.h"
#include "game/vehicle/vehicle.h"
#include "mvcore/math/geometry_points.h"
#include "mvcore/messages.h"
#include "mvshared/lcl/localize.h"
#include "mvshared/ui/zml/zml_escape.h"

namespace morva {

namespace {

// One tick call runs one handler, so a handler gets its turn on every fifth call and is given 5 ×
// ticks to make up for the four calls it sat out.
constexpr uint32_t PLAYER_HANDLERS = 5;
// Compared with a squared length, which spares the square root.
constexpr float UNLOAD_DISTANCE_SQ = 25.0f;         // 5 m
constexpr float UNLOAD_HEADING_COS = 0.9848078f;    // cos 10°
constexpr float DELIVERY_RATING = 0.1f;
constexpr uint32_t MESSAGE_BOX_CLOSE_ONLY = 2;
// 21600 ticks are 12 game hours, so an hour is 1800 ticks and a minute 30.
constexpr float MINUTE_TICKS = 30.0f;

// Callers multiply or add in 64 bits and come here, so a huge tick count stops at UINT32_MAX
// instead of wrapping round to a small one.
uint32_t limit_u32(uint64_t value)
{
    return value > UINT32_MAX ? UINT32_MAX : uint32_t(value);
}

bool truck_has_sleeper(const player_u& player)
{
    const vehicle_u* truck = player.assigned_truck.get();
    return truck && truck->get_driveable_data_flag();
}

// The log state of a time mode.
uint32_t log_state_of(const player_u& player, uint32_t mode)
{
    switch (mode) {
    case TIME_SLEEPING:
        return LOG_STATE_OFF_DUTY;
    // Resting in a truck without the flag, or with no truck assigned, is logged as on duty. The
    // duty counter in tick follows the same rule.
    case TIME_RESTING:
        return truck_has_sleeper(player) ? LOG_STATE_SLEEPER : LOG_STATE_ON_DUTY;
    case TIME_DRIVING:
        return LOG_STATE_DRIVING;
    default:
        return LOG_STATE_ON_DUTY;
    }
}

// (0, 0, -1) turned by the orientation.
vec3 forward_of(const quat_t& orientation)
{
    return normal_rotate(vec3(0.0f, 0.0f, -1.0f), orientation);
}

}  // namespace

// --- the tick ----------------------------------------------------------------

void player_u::tick(uint32_t ticks, uint32_t mode)
{
    // While a game over is pending the duty counter and the handlers stand still, so
    // check_delivery cannot deliver the same job again.
    if (game_over_pending) {
        run_game_over();
        return;
    }
    economy_u* economy = m_economy.get();

    // Duty counter: rest 1.5 × ticks, work the ticks.
    const uint32_t rest = uint32_t(std::trunc(double(ticks) * 0.125 * 12.0));
    // Rest wins over work. Waiting in a truck without a sleeper leaves both flags at their start
    // values and so counts as work; driving at difficulty 0 clears working and leaves the counter
    // as it is.
    bool resting = false;
    bool working = true;
    if (mode == TIME_SLEEPING) {
        resting = true;
    } else if (mode == TIME_RESTING) {
        resting = assigned_truck.get() && truck_has_sleeper(*this);
    } else if (mode == TIME_DRIVING && economy && economy->difficulty_level == 0) {
        working = false;
    }
    // The counter stays within 0 and DUTY_LIMIT_TICKS. Comparing before subtracting keeps the
    // unsigned value from wrapping below 0, and the sum is tested in 64 bits before it is stored.
    // A full counter of 21600 needs 14400 ticks of sleep, 8 game hours, to reach 0.
    if (resting)
        on_duty_ticks = on_duty_ticks > rest ? on_duty_ticks - rest : 0;
    else if (working)
        on_duty_ticks = limit_u32(uint64_t(on_duty_ticks) + ticks) < DUTY_LIMIT_TICKS
                            ? on_duty_ticks + ticks
                            : DUTY_LIMIT_TICKS;
    // The offence grows for as long as the counter stands at its top, by 1 for 30 ticks.
    if (on_duty_ticks >= DUTY_LIMIT_TICKS && economy)
        if (police_ctrl_u* police = economy->get_police())
            police->add_offence(OFFENCE_AVOID_SLEEPING, float(ticks) / MINUTE_TICKS);

    const uint32_t share = limit_u32(uint64_t(ticks) * PLAYER_HANDLERS);
    switch (handler_state) {
    case 0: {
        // Only one driver is ticked per turn, so his ticks are scaled by the number of drivers
        // too. With 3 drivers and 10 ticks a call, the share is 50 and a driver gets 150 once in
        // 15 calls, the same total as 10 a call.
        const unsigned count = drivers.count();
        driver_u* driver = next_in_rotation(drivers, driver_cursor);
        if (driver && economy)
            driver->tick(*economy, limit_u32(uint64_t(count) * share));
        break;
    }
    // Trucks and trailers share the code but keep a cursor each, so the two rotations move on
    // independently. The scaling is the one used for the drivers.
    case 1:
    case 2: {
        owner_array_t<vehicle_u>& list = handler_state == 1 ? trucks : trailers;
        uint32_t& cursor = handler_state == 1 ? truck_cursor : trailer_cursor;
        const unsigned count = list.count();
        if (vehicle_u* vehicle = next_in_rotation(list, cursor))
            vehicle->decrease_ticks(limit_u32(uint64_t(count) * share));
        break;
    }
    // Delivery depends on where the trailer stands and not on elapsed time, so it takes no ticks.
    case 3:
        check_delivery();
        break;
    default:
        log_step(share, mode);
        break;
    }
    handler_state = (handler_state + 1) % PLAYER_HANDLERS;
}

// --- the driving log ---------------------------------------------------------

void player_u::log_step(uint32_t ticks, uint32_t mode)
{
    const economy_u* economy = m_economy.get();
    // The mode at the moment of this step stands for the whole share, including the four calls
    // before it.
    const uint32_t state = log_state_of(*this, mode);
    const driving_log_cursor_t log{*this, driving_log, current_log_idx, log_ticks, previous_game_hour};
    if (!driving_log_today(log, LOG_STATE_OFF_DUTY, economy))
        return;
    uint32_t hour = 0;
    driving_log_u* page = driving_log_hour_step(log, ticks, economy, &hour);
    // An event is written only when the state changes. previous_log_state starts at -1, which no
    // log state cast from log_state_of is meant to equal, so the first state is written too. It is
    // updated only together with the event: without a page the change is still open at the next
    // step.
    if (page && int32_t(state) != previous_log_state) {
        page->add_event(state, hour);
        previous_log_state = int32_t(state);
    }
}

// --- delivery ----------------------------------------------------------------

bool player_u::is_at_unload_point() const
{
    const economy_u* economy = m_economy.get();
    const economy_world_t* world = economy ? economy->get_world() : nullptr;
    const player_job_u* job = current_job.get();
    if (!job || !world || !world->has_truck_actor())
        return false;
    placement_t reference;
    // With a double assigned, the rear trailer is asked for. If the world has no such trailer, the
    // answer is false.
    if (!world->get_trailer_center(assigned_double_trailer.get() != nullptr, &reference))
        return false;
    // The offset is measured in three dimensions, so height counts as well. Exactly 5 m is still
    // accepted.
    const vec3 offset = reference.position - job->target_placement.position;
    if (offset.length_squared() > UNLOAD_DISTANCE_SQ)
        return false;
    if (economy->difficulty_level != 1) {
        // The dot product of two unit vectors is the cosine of the angle between them, and it
        // falls as the angle grows. Facing the same way gives 1, 10 degrees gives 0.9848, and a
        // trailer standing back to front gives -1 and is refused.
        const float facing = dot(forward_of(reference.orientation), forward_of(job->target_placement.orientation));
        if (facing < UNLOAD_HEADING_COS)
            return false;
    }
    return true;
}

// Called from tick on every fifth call. Until the conditions hold it only moves the marker; once
// they hold, the delivery is settled in one go, and ending the job keeps it from being paid twice.
void player_u::check_delivery()
{
    economy_u* economy = m_economy.get();
    player_job_u* job = current_job.get();
    if (!job || !economy)
        return;
    // This comes before the world and distance tests, so the marker stands at the current job's
    // point while the player is still on the way.
    move_unload_marker(job->target_placement);
    economy_world_t* world = economy->get_world();
    if (!world || !world->has_truck_actor() || world->is_trailer_attached() || !is_at_unload_point())
        return;

    world->show_cargo_info(false, "", "", "", "", false);
    const vehicle_u* trailer = assigned_trailer.get();
    double wear = trailer ? double(trailer->get_wear()) : 0.0;
    // Written as a negated comparison so that a NaN wear also becomes 0 and never reaches the
    // conversion to an integer below.
    if (!(wear > 0.0))
        wear = 0.0;
    // The penalty is at most the reward: a trailer worn past 1 takes everything, never more.
    if (wear > 1.0)
        wear = 1.0;
    const uint32_t reward = job->reward;
    // The fraction is dropped in the player's favour: a reward of 10001 at wear 0.25 gives
    // 2500.25, so the penalty is 2500 and 7501 is paid.
    const uint32_t penalty = uint32_t(std::trunc(wear * double(reward)));

    string_dyn_t<> reward_text, penalty_text, step, text;
    format_money(&reward_text, "$", reward);
    format_money(&penalty_text, "$", penalty);
    // The translated text carries the placeholders $MONEY$ and $PENALTY$, replaced one after the
    // other through step.
    const string_dyn_t<> template_text(lcl_translate("@@ui_successfuly_delivered@@"));
    template_text.replace(&step, string("$MONEY$"), reward_text);
    step.replace(&text, string("$PENALTY$"), penalty_text);
    const char* title = lcl_translate("@@ui_congratulations@@");

    // This path returns before the bank, the rating and the end of the job; from the next call on,
    // tick goes to run_game_over instead.
    if (economy->difficulty_level == 0) {
        // The single delivery ends with the box; the game is left once it closes.
        m_game_over_text = text;
        m_game_over_box_shown = world->show_message_box(title, text.c_str(), MESSAGE_BOX_CLOSE_ONLY);
        game_over_pending = true;
        return;
    }
    world->show_message_box(title, text.c_str(), MESSAGE_BOX_CLOSE_ONLY);
    string_dyn_t<> line;
    line.printf("@@ui_job_reward@@ %s. @@ui_damage_penalty@@ %s", reward_text.c_str(), penalty_text.c_str());
    if (game_log_u* log = economy->game_log.get())
        log->add_message(line.c_str(), LOG_GREY);
    // The comparison guards the unsigned subtraction and skips a deposit of 0.
    if (bank_u* bank = economy->bank.get(); bank && reward > penalty)
        bank->deposit(reward - penalty);
    // The company is read from the job, so this has to come before the job is cleared.
    if (company_u* source = job->source_company.get()) {
        source->add_rating(float((1.0 - wear) * DELIVERY_RATING));
        if (source->cargos_delivered < UINT32_MAX)
            ++source->cargos_delivered;
    }
    // Stops at 0, the value at which get_prepared_driver starts to offer the driver.
    if (cargos_till_next_hire)
        --cargos_till_next_hire;
    // The local job pointer must not be used past this point.
    current_job.clear();

    placement_t kept[2];
    // Read before remove_trailer, since the world cannot tell the place of a trailer it no longer
    // has. A company's trailer is not put back, because release_job_trailer returns null for it.
    const bool has_front = world->get_trailer_placement(false, &kept[0]);
    world->remove_trailer();
    world->clear_trailer_hint();
    // The own trailer is emptied where it stood.
    if (vehicle_u* own = release_job_trailer(); own && has_front)
        world->create_trailer(own, nullptr, kept[0]);
}

void player_u::call_off_job()
{
    current_job.clear();
    // The returned trailer is ignored, as the world is not touched here.
    release_job_trailer();
}

vehicle_u* player_u::release_job_trailer()
{
    economy_u* economy = m_economy.get();
    vehicle_u* front = assigned_trailer.get();
    if (!front)
        return nullptr;
    if (front->company_owned) {
        // The links go before the company lets go of its trailer.
        assigned_trailer.clear();
        assigned_double_trailer.clear();
        // The trailer does not say which company lent it, so the links of the whole list are
        // cleared. Without an economy the loop does not run.
        for (unsigned i = 0; economy && i < economy->companies.count(); ++i)
            if (company_u* company = economy->companies.get(i)) {
                company->trailer.clear();
                company->trailer_double.clear();
            }
        return nullptr;
    }
    // The player's own trailer stays assigned and only changes to its empty variant and look; the
    // caller creates it anew in the world to show them.
    front->variant = front->empty_variant;
    front->look = front->empty_look;
    return front;
}

// Spread over several ticks: first the box is asked for until the world accepts it, then its
// closing is awaited, then the command is given. Without a world the game over stays pending.
void player_u::run_game_over()
{
    economy_u* economy = m_economy.get();
    economy_world_t* world = economy ? economy->get_world() : nullptr;
    if (!world)
        return;
    if (!m_game_over_box_shown) {
        // Another box held the screen: ask again until this one is shown.
        m_game_over_box_shown = world->show_message_box(lcl_translate("@@ui_congratulations@@"),
                                                        m_game_over_text.c_str(), MESSAGE_BOX_CLOSE_ONLY);
        return;
    }
    // An odd state means the box is still open.
    if (world->message_box_state() % 2 != 0)
        return;
    // Both flags are reset before the command, so it is given once.
    game_over_pending = false;
    m_game_over_box_shown = false;
    world->execute_command("exit");
}

// --- trailers and drivers ----------------------------------------------------

void player_u::drop_trailer(bool silent)
{
    economy_u* economy = m_economy.get();
    vehicle_u* trailer = assigned_trailer.get();
    if (!trailer || !economy)
        return;
    // The trailer leaves the world first, while the player's link to it still holds.
    if (economy_world_t* world = economy->get_world())
        world->remove_trailer();
    for (unsigned i = 0; i < economy->companies.count(); ++i)
        if (company_u* company = economy->companies.get(i))
            company->trailer_double.clear();
    // Either may be null, so the log line and the fee are each guarded on their own.
    game_log_u* log = economy->game_log.get();
    bank_u* bank = economy->bank.get();
    string_dyn_t<> money, line;
    // The silent flag is not looked at for a company's trailer: its fee is charged either way.
    // current_job is left to the caller.
    if (trailer->company_owned) {
        // The links go before the company lets go of its trailer.
        assigned_trailer.clear();
        assigned_double_trailer.clear();
        for (unsigned i = 0; i < economy->companies.count(); ++i)
            if (company_u* company = economy->companies.get(i))
                company->trailer.clear();
        format_money(&money, "$", ABANDONED_JOB_FEE);
        line.printf("@@ui_abandoned_job@@ @@ui_abandoned_job_fee@@ %s", money.c_str());
        if (log)
            log->add_message(line.c_str(), LOG_GREY);
        if (bank)
            bank->withdraw(ABANDONED_JOB_FEE);
        return;
    }
    // When silent, the player's own trailer is only unlinked, with no pound, message or fee.
    if (!silent) {
        if (vehicle_pound_u* hq = economy->base_hq_pound.get())
            hq->store_vehicle(trailer);
        format_money(&money, "$", ABANDONED_TRAILER_FEE);
        line.printf("@@ui_abandoned_trailer@@ @@ui_abandoned_trailer_fee@@ %s", money.c_str());
        if (log)
            log->add_message(line.c_str(), LOG_GREY);
        if (bank)
            bank->withdraw(ABANDONED_TRAILER_FEE);
    }
    assigned_trailer.clear();
    assigned_double_trailer.clear();
}

bool player_u::hire_driver(owner_ptr_ret_t<driver_u> driver)
{
    // The plain pointer is kept because take() below gives the handle's ownership away, while the
    // log line still needs the name.
    driver_u* unit = driver.get();
    if (!unit || !unit->is_alive())
        return false;
    for (unsigned i = 0; i < drivers.count(); ++i)
        if (drivers[i].raw() == unit)
            return false;
    // The slot is made before the driver is taken, so a failed resize leaves him with the handle.
    // If the slot refuses him, it is removed again and the list holds no empty entry.
    if (!drivers.resize(drivers.count() + 1))
        return false;
    if (!drivers.last().set(driver.take())) {
        drivers.resize(drivers.count() - 1);
        return false;
    }
    if (economy_u* economy = m_economy.get(); economy && economy->game_log.get()) {
        string_dyn_t<> line;
        string_dyn_t<> name;
        // The line is shown as ZML, so a name containing markup characters must be escaped first.
        zml_escape(&name, unit->name);
        line.printf("@@ui_driver_hired@@ (%s)", name.c_str());
        economy->game_log->add_message(line.c_str(), LOG_GREY);
    }
    return true;
}

bool player_u::hire_driver(driver_u* driver)
{
    if (!driver)
        return false;
    for (unsigned i = 0; i < drivers.count(); ++i)
        if (drivers[i].raw() == driver)
            return false;
    // A driver another owner holds is not taken over.
    if (driver->is_owned())
        return false;
    // Wrapped in an owning handle only after the checks above; the other overload does the rest.
    return hire_driver(owner_ptr_ret_t<driver_u>(driver));
}

bool player_u::fire_driver(driver_u* driver)
{
    if (!driver)
        return false;
    for (unsigned i = 0; i < drivers.count(); ++i) {
        if (drivers[i].raw() != driver)
            continue;
        // Logged before the slot is cleared, because the name is read from the driver.
        if (economy_u* economy = m_economy.get(); economy && economy->game_log.get()) {
            string_dyn_t<> line;
            string_dyn_t<> name;
            zml_escape(&name, driver->name);
            line.printf("@@ui_driver_fired@@ (%s)", name.c_str());
            economy->game_log->add_message(line.c_str(), LOG_GREY);
        }
        // Clearing destroys the driver, and remove then closes the gap. The loop ends here, since
        // the later indices have moved.
        drivers[i].clear();
        drivers.remove(i);
        return true;
    }
    return false;
}

owner_ptr_ret_t<driver_u> player_u::take_prepared_driver()
{
    cargos_till_next_hire = 3;
    // Released before the replacement is set, so the old driver passes to the caller instead of
    // being replaced in place. Without an economy the slot stays empty.
    owner_ptr_ret_t<driver_u> handed = prepared_driver.release();
    if (economy_u* economy = m_economy.get())
        prepared_driver.set(economy->create_random_driver());
    return handed;
}

driver_u* player_u::get_prepared_driver() const
{
    // The player still owns the driver returned here; take_prepared_driver is the call that hands
    // him over.
    return cargos_till_next_hire == 0 ? prepared_driver.get() : nullptr;
}

}  // namespace morva
