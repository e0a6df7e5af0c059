// service points: gas, service, scales, dealer, hotel, customs and photo points on one node, with their prompts, checks and fees
#include "game/management/item/services_item.h"

#include <cmath>
#include <cstring>

#include "game/actors/service_display.h"
#include "game/control/game_ctrl.h"
#include "game/economy/bank.h"
#include "game/economy/economy.h"
#include "game/economy/game_log.h"
#include "game/economy/player.h"
#include "game/economy/police.h"
#include "game/management/base_ctrl.h"
#include "game/management/item/career_access.h"
#include "game/management/item/item_dialogs.h"
#include "game/management/item/item_records.h"
#include "game/management/item/items.h"
#include "game/management/item/node_item.h"
#include "game/screens/game_texts.h"
#include "game/vehicle/vehicle.h"
#include "mvcore/messages.h"
#include "mvcore/random/random.h"
#include "mvcore/units/unit_system.h"
#include "mvshared/lcl/localize.h"

namespace morva {

// Runs a service point from the truck's approach to its departure. Until the point registers,
// update() watches the truck: fuel, service, dealer and hotel points register once it stands
// within 5 m, the others already within 300 m. From then on update() just turns the marker and
// tick() follows the truck, answering false when the point is to be let go. Scales and customs
// pass through tick_check(), whose state is check_done, check_timer and marker_hidden, and the
// display's prompt owner tells which point may take its prompt down.
MV_UNIT_DEFINE(services_item_u)

namespace {

// Indexed by service_kind, so the order must follow service_kind_t. The ninth entry has no kind of
// its own and serves every value beyond 7.
const service_kind_look_t kind_looks[] = {
    {"/model/point/gas.zmd", "/model/point/gas.zma", 0xFF4080FFu},
    {"/model/point/service.zmd", "/model/point/service.zma", 0xFFFFFFFFu},
    {"/model/point/truckstop.zmd", "/model/point/truckstop.zma", 0xFFFFB090u},
    {"/model/point/scales.zmd", "/model/point/scales.zma", 0xFF900090u},
    {"/model/point/truckdealer.zmd", "/model/point/truckdealer.zma", 0xFF102080u},
    {"/model/point/hotel2.zmd", "/model/point/hotel2.zma", 0xFFB02020u},
    {"/model/point/customs.zmd", "/model/point/customs.zma", 0xFFB080FFu},
    {"/model/point/generic_mission.zmd", "/model/point/rotation.zma", 0xFF102080u},
    {"/model/point/generic_mission.zmd", "/model/point/rotation.zma", 0xFF000000u},
};
constexpr uint32_t KIND_LOOK_COUNT = sizeof(kind_looks) / sizeof(kind_looks[0]);

// The service hints of the kinds that offer one.
uint32_t hint_of(uint32_t kind)
{
    switch (kind) {
    case SERVICE_STATION:
        return 1;
    case SERVICE_DEALER:
        return 6;
    case SERVICE_HOTEL:
        return 4;
    default:
        return 0;
    }
}

// The translation of the key with "$MONEY$" replaced by the amount as money.
void money_prompt(string_dyn_t<>* out, const char* key, uint32_t amount)
{
    // Just the first "$MONEY$" is replaced, and the 7 skipped after it is the length of that mark.
    // The translation goes through "%s" and not as the format itself, so a percent sign in it is
    // printed as it stands. A key without a translation is used as its own pattern.
    string_dyn_t<> money;
    format_money(&money, "$", amount);
    const char* pattern = lcl_translate(key);
    if (!pattern)
        pattern = key;
    const char* at = strstr(pattern, "$MONEY$");
    if (at)
        out->printf("%.*s%s%s", int(at - pattern), pattern, money.c_str(), at + 7);
    else
        out->printf("%s", pattern);
}

// Takes a null display, so callers need no test of their own. It does not look at the owner: a
// caller that must not remove another point's prompt compares the owner first.
void hide_prompt(service_display_t* display)
{
    if (!display)
        return;
    display->show_service_prompt("", false);
    display->set_prompt_owner(nullptr);
}

}  // namespace

const service_kind_look_t& service_kind_look(uint32_t kind)
{
    // With 9 entries, kind 6 gives entry 6, while kinds 8 and 200 both give entry 8.
    return kind_looks[kind < KIND_LOOK_COUNT ? kind : KIND_LOOK_COUNT - 1];
}

float service_fuel_price(uint32_t item_index)
{
    // Seeding with the item index makes a station quote the same price at each visit without
    // storing it. A draw of 0.25 gives 0.225 + 2.6 = 2.825, times 100 is 282.5, cut to 282, so
    // 2.82.
    randomizer_t generator(item_index);
    const float r = generator.rand();
    return std::trunc((r * 0.9000001f + 2.6f) * 100.0f) * 0.01f;
}

services_item_u* as_services_item(kdop_item_u* item)
{
    // The descriptor test has to come before the static_cast, which checks nothing itself. Null,
    // dead and foreign items all give null.
    return item && item->is_alive() && unit_system_t::inherits_from(item->get_descriptor(), &services_item_u::unit_descriptor)
               ? static_cast<services_item_u*>(item)
               : nullptr;
}

// One finished or missed check settles the other registered points too, so a truck passing scales
// and customs that are registered together is not fined for the second after the first.
void mark_checks_done()
{
    base_ctrl_u* world = base_ctrl_current();
    if (!world)
        return;
    for (unsigned i = 0; i < world->registered_items.count(); ++i)
        if (services_item_u* point = as_services_item(world->registered_items.get(i)))
            point->check_done = true;
}

void services_item_u::destroy()
{
    node.clear();
    registrable_item_u::destroy();
}

bool services_item_u::save(file_t& file)
{
    base_ctrl_u* world = base_ctrl_current();
    // The type id goes first, and load() does not read it: its caller has to have consumed it
    // already. Each write stands before "&& ok", so a failed write does not skip the ones after it
    // and the failure still reaches the result.
    bool ok = record_write_u32(file, get_type());
    ok = kdop_item_u::save(file) && ok;
    ok = record_write_u32(file, service_kind) && ok;
    ok = record_write_i32(file, world ? world->get_node_index(node.get()) : -1) && ok;
    return ok;
}

bool services_item_u::load(file_t& file, uint32_t node_base)
{
    // Fields are read in the order save() writes them: base record, kind, node.
    bool ok = kdop_item_u::load(file, node_base);
    ok = record_read_u32(file, &service_kind) && ok;
    ok = item_read_node(file, &node, node_base) && ok;
    return ok;
}

node_item_u* services_item_u::get_node(uint32_t) const
{
    // With a single node the index is ignored, here and in set_node().
    return node.get();
}

void services_item_u::set_node(uint32_t, node_item_u* n)
{
    node = n;
}

void services_item_u::link_nodes(node_item_u* a, node_item_u*)
{
    // A point has one node, so the second node is left unused.
    node = a;
    item_mark_start_node(this, a);
}

int32_t services_item_u::edit_properties(uint32_t mode)
{
    if (mode != 0)
        return -1;
    item_dialogs_t* dialogs = item_dialogs();
    return dialogs ? dialogs->item_dialog(*this, false) : 0;
}

void services_item_u::set_up_marker()
{
    const service_kind_look_t& look = service_kind_look(service_kind);
    create_marker(string(look.model), string(look.animation), look.paint);
    // Without a node the marker is still created, but not placed; update_bounds() places it once a
    // node is there.
    if (const node_item_u* at = node.get())
        place_marker(marker.get(), at->position);
}

void services_item_u::update_bounds()
{
    kdop_set_empty(&bounds);
    if (const node_item_u* at = node.get())
        kdop_add_point(&bounds, at->position);
    // The node alone would give bounds without extent, so they are widened by 5 on each axis: a
    // value of 100 becomes 95 to 105.
    for (unsigned axis = 0; axis < KDOP_AXES; ++axis) {
        bounds.minimum[axis] -= 5.0f;
        bounds.maximum[axis] += 5.0f;
    }
    // Also keeps the marker with a node that was moved: a living marker is placed again, a lost
    // one is rebuilt.
    if (!marker.get() || !marker->is_alive())
        set_up_marker();
    else if (const node_item_u* at = node.get())
        place_marker(marker.get(), at->position);
}

void services_item_u::update_visibility(bool)
{
    // During a single delivery a dealer requests no update here, and this call gives it no marker.
    if (service_kind == SERVICE_DEALER && career_single_delivery())
        return;
    request_update();
    if (!marker.get() || !marker->is_alive())
        set_up_marker();
}

void services_item_u::release_segment()
{
    // Without a marker update() returns at once, so an unregistered point stays idle until
    // update_visibility() or update_bounds() builds the marker again. tick() does not need the
    // marker.
    marker.clear();
}

void services_item_u::draw_extras()
{
    if (!marker_hidden)
        draw_marker(marker.get());
}

void services_item_u::copy_settings_from(kdop_item_u* item)
{
    // Copying from itself or from an item of another type changes nothing. The node is not copied,
    // so the point stays where it is.
    services_item_u* other = item != this ? as_services_item(item) : nullptr;
    if (!other)
        return;
    service_kind = other->service_kind;
    flags = other->flags;
}

bool services_item_u::get_placement(uint32_t index, vec3* position, vec3* direction) const
{
    const node_item_u* at = node.get();
    if (index != 0 || !at)
        return false;
    // Either output may be null when the caller wants just the other.
    if (position)
        *position = at->position;
    if (direction)
        *direction = at->unit_direction();
    return true;
}

void services_item_u::set_check_state(bool done)
{
    // Registering along with the state is what preserves it: for scales or customs that were not
    // registered, update() would set check_done back to false as the truck came near.
    check_done = done;
    // A point that is registered already keeps its one entry in the list.
    if (!registered)
        if (base_ctrl_u* world = base_ctrl_current())
            world->register_item(this);
}

void services_item_u::update()
{
    if (!marker.get() || !marker->is_alive())
        return;
    animate_marker(marker.get());
    if (registered)
        return;
    // The point is not registered here, so a marker hidden during an earlier visit shows again.
    marker_hidden = false;
    career_truck_t truck;
    const node_item_u* at = node.get();
    base_ctrl_u* world = base_ctrl_current();
    if (!at || !world || !career_truck(&truck))
        return;
    const float d = distance_sq(truck.position, at->position);
    if (d > SERVICE_ACTIVE_RADIUS_SQ)
        return;
    // Both distances are squared, so 5 m is compared as 25. The truck must also be at a
    // standstill; driving through does not count as arriving.
    const bool arrived = d < SERVICE_ARRIVAL_RADIUS_SQ && truck.speed < CAREER_STANDSTILL_SPEED;
    service_display_t* display = career_service_display();
    switch (service_kind) {
    case SERVICE_GAS:
        if (!arrived)
            return;
        if (display)
            display->show_gas_station_prompt(service_fuel_price(get_item_index()));
        world->register_item(this);
        marker_hidden = true;
        return;
    case SERVICE_STATION:
    case SERVICE_DEALER:
    case SERVICE_HOTEL:
        if (!arrived)
            return;
        if (display)
            display->show_service_hint(hint_of(service_kind));
        world->register_item(this);
        marker_hidden = true;
        return;
    case SERVICE_SCALES:
        if (!truck.has_trailer)
            return;
        // Each new registration starts an unchecked pass, so a truck that left and came back has
        // to be checked again.
        check_done = false;
        check_timer = 0.0f;
        world->register_item(this);
        return;
    case SERVICE_CUSTOMS:
        check_done = false;
        check_timer = 0.0f;
        world->register_item(this);
        return;
    default:
        // The remaining kinds register within 300 m without a prompt, and tick() keeps them while
        // there is a truck and a node.
        world->register_item(this);
        return;
    }
}

bool services_item_u::tick()
{
    career_truck_t truck;
    const node_item_u* at = node.get();
    service_display_t* display = career_service_display();
    // Points register only while the truck exists; one that has gone lets go of the point.
    if (!at || !career_truck(&truck)) {
        if (display)
            display->hide_service_hint();
        return false;
    }
    const float d = distance_sq(truck.position, at->position);
    switch (service_kind) {
    case SERVICE_GAS:
        // Speed is not tested here: a truck that creeps within the 5 m keeps the point, and
        // leaving them ends the refuelling.
        if (d < SERVICE_ARRIVAL_RADIUS_SQ)
            return true;
        if (display)
            display->end_refuelling();
        return false;
    case SERVICE_STATION:
    case SERVICE_DEALER:
    case SERVICE_HOTEL:
        if (d < SERVICE_ARRIVAL_RADIUS_SQ)
            return true;
        if (display)
            display->hide_service_hint();
        return false;
    case SERVICE_SCALES:
        // The scales weigh a truck with its trailer: one that let go of its trailer (at the
        // unload point of a job) has nothing to be weighed and leaves without an offence.
        if (!truck.trailer_hitched) {
            // The prompt may belong to another point by now, so it is taken down just when this
            // point owns it.
            if (display && display->get_prompt_owner() == this)
                hide_prompt(display);
            return false;
        }
        return tick_check(d, truck.speed);
    case SERVICE_CUSTOMS:
        return tick_check(d, truck.speed);
    default:
        return true;
    }
}

bool services_item_u::tick_check(float d, float speed)
{
    service_display_t* display = career_service_display();
    const bool customs = service_kind == SERVICE_CUSTOMS;
    // Leaving the 5 m drops an unfinished check: the timer returns to 0, and the next stop starts
    // again from the full 3 s.
    if (d >= SERVICE_ARRIVAL_RADIUS_SQ) {
        if (display && display->get_prompt_owner() == this)
            hide_prompt(display);
        check_timer = 0.0f;
        marker_hidden = false;
    } else if (!check_done && check_timer == 0.0f && speed < CAREER_STANDSTILL_SPEED) {
        if (display) {
            // Ownership lets the branch above remove the prompt, including the result shown later,
            // once the truck drives off.
            display->set_prompt_owner(this);
            display->show_service_prompt(customs ? "@@ui_custom_check_started@@" : "@@ui_weight_check_started@@", true);
        }
        marker_hidden = true;
        check_timer = SERVICE_CHECK_SECONDS;
    }

    economy_u* career = career_economy();
    const player_u* player = career ? career->player.get() : nullptr;
    const vehicle_u* truck = player ? player->assigned_truck.get() : nullptr;
    const bool weighs_in_motion = truck && truck->is_alive() && truck->has_addon(0);

    // Registration begins within 300 m and ends at 350 m; the gap keeps a truck near the edge from
    // registering and leaving over and over.
    if (d >= SERVICE_ABANDON_RADIUS_SQ) {
        if (!check_done) {
            // A truck with addon 0 that never came within 160 m of the scales is let go without an
            // offence. Customs has no such exception.
            if (customs || !weighs_in_motion) {
                police_ctrl_u* police = career ? career->get_police() : nullptr;
                if (!police)
                    if (game_ctrl_u* game = career_game_ctrl())
                        police = game->police.get();
                if (police && police->is_alive())
                    police->add_offence(SERVICE_CHECK_OFFENCE, SERVICE_CHECK_OFFENCE_AMOUNT);
                mark_checks_done();
            }
        } else if (!customs && weighs_in_motion) {
            // The result of weighing in motion is shown without taking ownership, so the owner
            // test above may not remove it; it is cleared here at 350 m.
            hide_prompt(display);
        }
        return false;
    }

    // Weighs at any speed, and check_done keeps it from repeating on the next tick.
    if (!customs && weighs_in_motion && !check_done && d < SERVICE_WEIGH_RADIUS_SQ) {
        uint32_t fee = 0;
        // The test itself logs and withdraws the fee, so it must run even without a display.
        if (!overweight_test(&fee)) {
            if (display)
                display->show_service_prompt("@@ui_avi_weight_check_finished@@", true);
        } else if (display) {
            string_dyn_t<> text;
            money_prompt(&text, "@@ui_avi_weight_check_failed@@", fee);
            display->show_service_prompt(text.c_str(), true);
        }
        mark_checks_done();
        return true;
    }

    if (d < SERVICE_ARRIVAL_RADIUS_SQ && speed < CAREER_STANDSTILL_SPEED && check_timer > 0.0f) {
        // The tick that starts the check also takes its first step off: with frames of 0.5 s the
        // check ends on the sixth tick. Rolling within the 5 m halts the countdown without
        // resetting it.
        check_timer -= career_frame_time();
        if (check_timer <= 0.0f) {
            if (customs) {
                if (display)
                    display->show_service_prompt("@@ui_custom_check_finished@@", true);
            } else {
                uint32_t fee = 0;
                if (!overweight_test(&fee)) {
                    if (display)
                        display->show_service_prompt("@@ui_weight_check_finished@@", true);
                } else if (display) {
                    string_dyn_t<> text;
                    money_prompt(&text, "@@ui_weight_check_failed@@", fee);
                    display->show_service_prompt(text.c_str(), true);
                }
            }
            // check_done has to be set along with the zeroed timer, or a truck still standing here
            // would start a new check on the next tick.
            mark_checks_done();
            check_timer = 0.0f;
            return true;
        }
    }
    return true;
}

bool services_item_u::overweight_test(uint32_t* fee)
{
    *fee = 0;
    economy_u* career = career_economy();
    player_u* player = career ? career->player.get() : nullptr;
    const vehicle_u* trailer = player ? player->assigned_trailer.get() : nullptr;
    if (!trailer || !trailer->is_alive())
        return false;
    // career cannot be null past the trailer test, since the trailer was reached through it.
    game_log_u* log = career->game_log.get();
    if (!trailer->overweighted) {
        if (log)
            log->add_message("@@ui_overweighted_passed@@", SERVICE_LOG_COLOUR);
        return false;
    }
    // Without a current job there is no reward to take the fee from: nothing is charged.
    const player_job_u* job = player->current_job.get();
    *fee = job && job->is_alive() ? job->reward / 5 : 0;
    // The fee is a fifth of the reward in whole units: 12499 gives 2499. An overweight trailer
    // without a job is still logged, with a fee of 0, and the result is still true.
    string_dyn_t<> money, line;
    format_money(&money, "$", *fee);
    line.printf("@@ui_overweighted_cargo@@ @@ui_overweighted_cargo_fee@@:  %s", money.c_str());
    if (log)
        log->add_message(line.c_str(), SERVICE_LOG_COLOUR);
    // A zero fee makes no withdrawal.
    if (*fee)
        if (bank_u* bank = career->bank.get())
            bank->withdraw(*fee);
    return true;
}

}  // namespace morva
