// heads-up display gauges: needles, warning lamps, clock, odometer drums, bars, gear label, speed units, map frame and tiredness
#include <cinttypes>
#include <cmath>

#include "game/actors/actor_common.h"
#include "game/actors/game_actor.h"
#include "game/actors/game_hud.h"
#include "game/commands/game_cvars.h"
#include "game/control/game_ctrl.h"
#include "game/economy/economy.h"
#include "game/economy/player.h"
#include "game/scene/environment.h"
#include "game/screens/game_texts.h"
#include "game/ui/views/ui_gauge.h"
#include "game/ui/views/ui_map.h"
#include "game/vehicle/physics_vehicle_4wheel.h"
#include "game/vehicle/vehicle.h"
#include "game/vehicle/vehicle_accessory.h"
#include "game/vehicle/vehicle_data.h"
#include "host_api/host_api_binder.h"
#include "morvane/sound_unit.h"
#include "mvcore/messages.h"
#include "mvcore/random/random.h"
#include "mvcore/units/unit_system.h"
#include "mvshared/ui/ui_manager.h"

namespace morva {

namespace {

// The texture step of one odometer digit.
constexpr double DRUM_STEP = 0.0390625;
// The lowest water temperature the needle shows, and the highest.
constexpr float WATER_SHOWN_MIN = 100.0f;
constexpr float WATER_SHOWN_MAX = 300.0f;

}  // namespace

// Finds the gauge in a table entry. An empty entry and a view of another type both give null, so
// callers need just one test.
ui_gauge_u* game_hud_t::gauge(uint32_t entry) const
{
    ui::view_u* found = table_view(entry);
    // The descriptor is checked before the static_cast because the table holds plain views;
    // casting some other view to a gauge would be undefined behaviour.
    if (!found || !unit_system_t::inherits_from(found->get_descriptor(), &ui_gauge_u::unit_descriptor))
        return nullptr;
    return static_cast<ui_gauge_u*>(found);
}

// Passes the truck's readings to the needles. With now set, set_value_now is used instead of
// set_value, which is how snap_gauges calls it; update_gauges passes false. Without an owner or a
// live truck the needles keep their last values.
void game_hud_t::set_needles(bool now)
{
    game_actor_u* owner = m_owner.get();
    physics_vehicle_4wheel_u* truck = owner ? owner->live_truck() : nullptr;
    if (!truck)
        return;
    // Entries without a gauge are skipped one by one, so a display that lacks some needles still
    // drives the rest.
    auto set = [&](uint32_t entry, float reading) {
        if (ui_gauge_u* needle = gauge(entry)) {
            if (now)
                needle->set_value_now(reading);
            else
                needle->set_value(reading);
        }
    };
    set(HUD_ENTRY_TACHO, owner->engine_running ? owner->get_sound_rpm() : 0.0f);
    set(HUD_ENTRY_SPEEDO, truck->get_speed_kmh() * speed_unit_factor);
    // The cruise marker moves with the others but is never snapped.
    if (!now)
        set(HUD_ENTRY_CRUISE, owner->cruise_on ? owner->cruise_speed * speed_unit_factor : 0.0f);
    set(HUD_ENTRY_AIR, truck->air_psi);
    set(HUD_ENTRY_WATER, actor::clamp(truck->water_temp, WATER_SHOWN_MIN, WATER_SHOWN_MAX));
    set(HUD_ENTRY_FUEL, truck->fuel);
}

void game_hud_t::update_speed_units()
{
    update_speed_units(actor::cvar_int("g_mph", 0));
}

// Changes the label alone. The needles are scaled by speed_unit_factor, a separate value that has
// to be kept in step with the g_mph setting.
void game_hud_t::update_speed_units(int32_t mph)
{
    write_text(view(HUD_SPEED_UNIT), mph != 0 ? "mph" : "km/h");
}

void game_hud_t::set_money(uint32_t amount)
{
    string_fixed_t<64> text;
    format_money(&text, "", amount);
    write_text(view(HUD_MONEY), text.c_str());
}

ui::ui_map_u* game_hud_t::navigation_map()
{
    ui::view_u* found = view(HUD_MAP_VIEW);
    return found && unit_system_t::inherits_from(found->get_descriptor(), &ui::ui_map_u::unit_descriptor)
               ? static_cast<ui::ui_map_u*>(found)
               : nullptr;
}

void game_hud_t::reset_navigation_map()
{
    // The next build collects the map's items again.
    if (ui::ui_map_u* map = navigation_map())
        map->collection_centre = vec3(ui::MAP_FORCE_COLLECT, ui::MAP_FORCE_COLLECT, ui::MAP_FORCE_COLLECT);
}

// Mode 0 hides the map frame and shows the right mirror; modes 1 and 2 do the reverse, with map
// scales of 900 and 4000.
void game_hud_t::set_map_visible(uint32_t mode)
{
    // The mode indexes MODE_SCALES further down, which has three entries, so a larger value must
    // be replaced before it is used or stored.
    if (mode > 2) {
        warning("[hud] Map mode %u is none of 0, 1 and 2; the map is switched off.", mode);
        mode = 0;
    }
    m_map_mode = mode;
    set_view_visible(HUD_MAP_FRAME, mode != 0);
    reset_navigation_map();
    static const float MODE_SCALES[3] = {0.0f, 900.0f, 4000.0f};
    if (ui::ui_map_u* map = navigation_map())
        map->set_scale(MODE_SCALES[mode], true);
    set_view_visible(HUD_RIGHT_MIRROR, mode == 0);
}

// Sets a bar's length by moving its right edge while the left edge stays put. The fraction is held
// to 0 to 1; with a width of 53 and a fraction of 0.5 the bar is 26.5 wide.
void game_hud_t::set_bar(uint32_t entry, float width, float fraction)
{
    ui::view_u* bar = table_view(entry);
    if (!bar)
        return;
    const float w = actor::clamp(fraction, 0.0f, 1.0f) * width;
    ui_rect_t r = bar->get_coords();
    // An unchanged width ends here, which saves setting the coordinates again on each update.
    if (r.right - r.left == w)
        return;
    r.right = r.left + w;
    bar->set_coords(r, true);
}

void game_hud_t::set_police_bar(float fraction)
{
    set_bar(HUD_ENTRY_POLICE, 58.0f, fraction);
}

// Turns a drum by writing a texture offset as its text. A roll of 1 is a digit at rest and a
// smaller roll moves it on towards the next: digit 3 with roll 1 gives (3 + 2 - 1) * 0.0390625 =
// 0.15625, and with roll 0.5 gives 0.175781.
void game_hud_t::set_odometer_drum(uint32_t entry, uint32_t digit, float roll)
{
    ui::view_u* drum = table_view(entry);
    if (!drum)
        return;
    string_fixed_t<32> text;
    text.printf("%f", (double(digit) + 2.0 - double(roll)) * DRUM_STEP);
    write_text(drum, text.c_str());
}

// Spreads the distance over six drums, lowest digit first, with the fraction turning the lowest
// drum. For 129.25 the roll is 0.75: drum 0 stands at 9 and a quarter turn, drum 1 follows at 2
// and a quarter because the digit below it is 9, and drum 2 rests at 1.
void game_hud_t::update_odometer(double distance)
{
    // Converting a negative double to an unsigned integer is undefined, so such a distance is
    // shown as 0.
    if (distance < 0.0)
        distance = 0.0;
    const uint64_t n = uint64_t(distance);
    // The roll runs backwards, from 1 at a whole unit down towards 0 just before the next one.
    float roll = float(1.0 - (distance - double(n)));
    uint32_t digit = uint32_t(n % 10);
    set_odometer_drum(HUD_ENTRY_DRUM0, digit, roll);
    uint64_t power = 10;
    // Digits above the sixth are dropped, so 1234567 reads 234567.
    for (uint32_t k = 1; k <= 5; ++k, power *= 10) {
        // Here digit still belongs to the drum below. Unless that drum is at 9 this one must rest,
        // and since roll is never lowered again inside the loop, the higher drums rest too.
        if (digit != 9)
            roll = 1.0f;
        digit = uint32_t((n / power) % 10);
        set_odometer_drum(HUD_ENTRY_DRUM0 + k, digit, roll);
    }
}

void game_hud_t::snap_gauges()
{
    set_needles(true);
}

// Refreshes the display from the live truck. Each later group needs more objects to exist: the
// clock needs an environment, the odometer and truck wear a vehicle, and the trailer wear, gear
// label and tiredness an economy.
void game_hud_t::update_gauges(float dt)
{
    game_actor_u* owner = m_owner.get();
    physics_vehicle_4wheel_u* truck = owner ? owner->live_truck() : nullptr;
    if (!truck)
        return;
    set_needles(false);

    // With the ignition off the three warning lamps stay dark, whatever the truck reports.
    const bool ignition = owner->ignition_on;
    if (ui::view_u* lamp = table_view(HUD_ENTRY_AIR_WARNING))
        lamp->show(ignition && truck->is_spring_brake_applied());
    if (ui::view_u* lamp = table_view(HUD_ENTRY_WATER_WARNING))
        lamp->show(ignition && truck->is_water_temp_high());
    if (ui::view_u* lamp = table_view(HUD_ENTRY_FUEL_WARNING))
        lamp->show(ignition && truck->is_fuel_low());

    base_ctrl_u* ctrl = base_ctrl_current();
    if (const environment_u* env = ctrl ? ctrl->environment.get() : nullptr) {
        const uint32_t minutes = env->get_time_of_day();
        // The clock text is formatted and written again just when the minute differs from the one
        // last shown.
        if (minutes != m_shown_clock) {
            string_fixed_t<64> text;
            format_clock(&text, "", minutes, true);
            write_text(table_view(HUD_ENTRY_CLOCK), text.c_str());
            m_shown_clock = minutes;
        }
    }

    const vehicle_u* vehicle = truck->vehicle.get();
    if (vehicle) {
        // The odometer already counts in the unit shown, so the speed-unit factor is not
        // applied again.
        update_odometer(double(vehicle->odometer) + double(vehicle->odometer_float_part));
        set_bar(HUD_ENTRY_TRUCK_WEAR, 53.0f, vehicle->get_wear());
    }

    game_ctrl_u* game = running_game_ctrl();
    economy_u* economy = game ? game->economy.get() : nullptr;
    if (!economy)
        return;
    if (const player_u* player = economy->player.get()) {
        if (const vehicle_u* trailer = player->assigned_trailer.get())
            set_bar(HUD_ENTRY_TRAILER_WEAR, 53.0f, trailer->get_wear());
    }
    update_gear_label();
    update_tiredness(dt, economy);
}

// Writes the gear's name from the transmission's visual data when the gear has changed.
void game_hud_t::update_gear_label()
{
    game_actor_u* owner = m_owner.get();
    physics_vehicle_4wheel_u* truck = owner ? owner->live_truck() : nullptr;
    if (!truck)
        return;
    const int32_t gear = truck->get_gear();
    if (gear == m_shown_gear)
        return;
    // Stored before the labels are looked up, so a transmission without visual data is not
    // searched again until the next gear change.
    m_shown_gear = gear;
    const vehicle_transmission_accessory_u* transmission = truck->transmission.get();
    unit_base_t* labels = transmission ? transmission->transmission_visual_data.get() : nullptr;
    if (!labels ||
        !unit_system_t::inherits_from(labels->get_descriptor(), &transmission_visual_data_u::unit_descriptor))
        return;
    const auto& ratios = static_cast<transmission_visual_data_u*>(labels)->ratios;
    // Reverse (-1) takes entry 0, neutral entry 1, first gear entry 2; a gear past the
    // list gets an empty label.
    const int64_t index = int64_t(gear) + 1;
    // A gear below -1 makes the index negative and also gets the empty label. The sign is tested
    // first, since the cast to unsigned would turn a negative index into a huge one.
    set_gear_text(index >= 0 && index < int64_t(ratios.count()) ? ratios[unsigned(index)].c_str() : "");
}

// Runs two independent countdowns, one for the yawn and its message, one for the microsleep. They
// move on only while the player's duty counter is at its limit; otherwise they hold their value
// and are not reset.
void game_hud_t::update_tiredness(float dt, const economy_u* economy)
{
    const player_u* player = economy->player.get();
    if (!player || !player->duty_counter_at_limit())
        return;
    m_yawn_timer -= dt;
    if (m_yawn_timer <= 0.0f) {
        // Draws the wait until the next yawn: a v_rand() of 0 gives 15 and one of 0.5 gives 37.5.
        m_yawn_timer = v_rand() * 45.0f + 15.0f;
        sound_u* yawn = _snd_create_oneshot ? _snd_create_oneshot(string("/sound/ui/yawn.ogg"), 0, 10) : nullptr;
        // The reference is held across play() so that the sound cannot go away between being
        // created and being started.
        if (yawn && yawn->add_ref()) {
            yawn->play();
            yawn->release_ref();
        }
        show_message("@@ui_you_are_tired@@", 5.0f);
    }
    m_microsleep_timer -= dt;
    if (m_microsleep_timer <= 0.0f) {
        m_microsleep_timer = v_rand() * 45.0f + 15.0f;
        // Draws how long this microsleep lasts: 0.5 at the least, and 3.75 for a v_rand() of 0.5.
        m_microsleep_time = v_rand() * 6.5f + 0.5f;
        // The dark window only on the harder careers; the timers run on every level.
        if (economy->difficulty_level > 1)
            if (ui::window_u* micro = m_microsleep_window.get())
                ui::wshow(micro, 0);
    }
}

}  // namespace morva
