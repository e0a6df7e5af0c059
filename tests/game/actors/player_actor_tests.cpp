// player truck actor: the engine start, fuel, lights and indicators, the driver, the engine brake, drawing by camera mode, the truck's instruments and air through the actor, set-up without a vehicle
#include <gtest/gtest.h>

#include "game/actors/game_actor.h"
#include "game/actors/game_hud.h"
#include "game/management/item/road_item.h"
#include "game/management/resource_server.h"
#include "game/models/model_object.h"
#include "game/physics/physics_actor.h"
#include "game/scene/scene.h"
#include "game/vehicle/sound_data.h"
#include "game/vehicle/vehicle.h"
#include "game/vehicle/vehicle_accessory.h"
#include "game/vehicle/vehicle_data.h"
#include "host_api/host_api_exports.h"
#include "morvane/sound_unit.h"
#include "mvshared/cvar/cvar.h"
#include "tests/game/actors/actor_fixture.h"

using namespace morva;

namespace {

// Drives the player truck actor through scripted input and checks what reaches the truck, the
// sounds, the lamps and the draw queue. A test presses or holds impulses, advances time with
// frames(count, seconds per frame), then reads the actor, truck() or the vehicle data from
// owned(). Input takes effect only in the frames that follow, so the order of press, frames and
// check matters. Some tests write speed, fuel or air straight into the truck to reach a limit
// without driving there. Changes to shared state, such as the gearbox cvar or the world's resource
// server, are put back at the end of the test.
class player_actor_test_t : public actor_fixture_t {
protected:
    vehicle_u* owned() const { return truck()->vehicle.get(); }
    // Missing data or a missing sound counts as not playing. An EXPECT_FALSE on this therefore
    // also passes when the sound was never loaded; only EXPECT_TRUE shows that it exists.
    static bool plays(const owner_ptr_t<sound_data_u>& data)
    {
        return data && data->get_sound() && data->get_sound()->is_playing();
    }
};

TEST_F(player_actor_test_t, throttle_with_the_ignition_off_starts_the_engine_and_drives_only_1_25_s_later)
{
    hold(IMPULSE_FORWARD, true);
    // The start takes 1.25 s, which is five frames of 0.25 s. This first one switches the ignition
    // on and begins the start; the three below bring the time to 1.0 s, still too early.
    frames(1, 0.25f);
    EXPECT_TRUE(actor->ignition_on);
    EXPECT_TRUE(actor->engine_starting);
    EXPECT_FALSE(actor->engine_running);
    EXPECT_EQ(truck()->throttle, 0.0f);
    EXPECT_TRUE(plays(actor->sound_set->start)) << "the start sound";
    EXPECT_TRUE(plays(actor->sound_set->idle)) << "the engine loops";
    frames(3, 0.25f);
    EXPECT_FALSE(actor->engine_running);
    EXPECT_EQ(truck()->throttle, 0.0f);
    // The fifth frame ends the start: the engine runs, the throttle follows next frame.
    frames(1, 0.25f);
    EXPECT_TRUE(actor->engine_running);
    EXPECT_FALSE(actor->engine_starting);
    EXPECT_EQ(truck()->throttle, 0.0f);
    frames(1, 0.25f);
    EXPECT_EQ(truck()->throttle, 1.0f);

    // The ignition key stops the running engine.
    hold(IMPULSE_FORWARD, false);
    // The throttle is released first because holding it with the ignition off starts the engine,
    // as the top of this test shows.
    press(IMPULSE_START_ENGINE);
    frames(1, 0.25f);
    EXPECT_FALSE(actor->ignition_on);
    EXPECT_FALSE(actor->engine_running);
    EXPECT_TRUE(plays(actor->sound_set->stop));
}

TEST_F(player_actor_test_t, the_last_fuel_stops_the_engine_and_the_tank_is_never_below_0)
{
    // By the rates of the 2700 s test below, idling burns about 0.1 / 2700 * 0.5 = 0.0000185 in
    // this half second. That empties a tank of 0.00001 but not one of 0.00005, so the second case
    // needs the throttle to run dry.
    struct {
        float fuel;
        bool throttle;
    } cases[] = {{0.00001f, false}, {0.00005f, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fuel);
        // The case before leaves the engine stopped, so it has to run again before the tiny rest
        // of fuel is set.
        run_engine();
        owned()->fuel = c.fuel;
        hold(IMPULSE_FORWARD, c.throttle);
        frames(1, 0.5f);
        EXPECT_EQ(owned()->fuel, 0.0f);
        EXPECT_FALSE(actor->engine_running);
        EXPECT_FLOAT_EQ(actor->stop_fade, 0.5f) << "the stop fade began in this frame";
        // The display says so for 5 seconds.
        ASSERT_NE(actor->get_hud(), nullptr);
        // All 5 s are left although the frame lasted 0.5 s: the frame that shows the message does
        // not count it down.
        EXPECT_FLOAT_EQ(actor->get_hud()->message_time(), 5.0f);
    }

    // Without fuel the throttle gives nothing: the engine stays off, the truck gets none.
    hold(IMPULSE_FORWARD, true);
    // Eight frames make 2 s, longer than the 1.25 s of a start, so an engine able to start would
    // be running by now.
    frames(8, 0.25f);
    EXPECT_FALSE(actor->engine_running);
    EXPECT_EQ(truck()->throttle, 0.0f);
}

TEST_F(player_actor_test_t, full_throttle_for_2700_s_uses_one_tank_and_a_tenth_for_idling)
{
    run_engine();
    owned()->fuel = 2.0f;
    hold(IMPULSE_FORWARD, true);
    frames(2700, 1.0f);
    EXPECT_TRUE(actor->engine_running);
    // 2.0 less 1.0 for the throttle and 0.1 for idling leaves 0.9. The tolerance takes up the
    // rounding of 2700 small subtractions.
    EXPECT_NEAR(owned()->fuel, 0.9f, 1e-3f);
}

TEST_F(player_actor_test_t, the_indicators_are_lit_up_to_half_a_second_and_click_once_per_lit_phase)
{
    sound_u* click = actor->indicator_click_sound.get();
    ASSERT_NE(click, nullptr) << "the cabin sounds are made at set-up";
    ASSERT_NE(actor->wiper_sound_left_to_right.get(), nullptr);
    ASSERT_NE(actor->wiper_sound_right_to_left.get(), nullptr);
    press(IMPULSE_LEFT_BLINKER);
    // Steps of 1/8 s add up exactly: 0.125 ... 0.5 lit, 0.625 ... 0.875 dark, then 0.
    frames(1, 0.125f);
    EXPECT_TRUE(truck()->get_light_flags() & TRUCK_LIGHT_LEFT);
    EXPECT_FALSE(truck()->get_light_flags() & TRUCK_LIGHT_RIGHT);
    EXPECT_TRUE(click->is_playing());
    // Stopping it by hand makes a wrong second click visible: if is_playing() is true again
    // further down, something has restarted the sound.
    click->stop();  // a short click is over
    frames(3, 0.125f);
    EXPECT_EQ(actor->indicator_timer, 0.5f);
    EXPECT_TRUE(truck()->get_light_flags() & TRUCK_LIGHT_LEFT) << "0.5 is lit";
    EXPECT_FALSE(click->is_playing()) << "no second click in the same lit phase";
    frames(1, 0.125f);
    EXPECT_FALSE(truck()->get_light_flags() & TRUCK_LIGHT_LEFT);
    frames(3, 0.125f);
    // The eighth step would reach 1.0 and wraps to 0 instead, so one period lasts 1 s and 0
    // already belongs to the lit phase.
    EXPECT_EQ(actor->indicator_timer, 0.0f);
    EXPECT_TRUE(truck()->get_light_flags() & TRUCK_LIGHT_LEFT);
    EXPECT_TRUE(click->is_playing()) << "the next lit phase clicks again";

    // The hazard flashers light both sides; pressed again, none.
    press(IMPULSE_HAZARD);
    frames(1, 0.125f);
    const uint32_t both = TRUCK_LIGHT_LEFT | TRUCK_LIGHT_RIGHT;
    EXPECT_EQ(truck()->get_light_flags() & both, both);
    press(IMPULSE_HAZARD);
    frames(1, 0.125f);
    // The left indicator switched on earlier does not come back when the hazard flashers go off.
    EXPECT_EQ(truck()->get_light_flags() & both, 0u);
}

TEST_F(player_actor_test_t, daytime_runs_from_06_00_to_19_00_both_included)
{
    // Minutes since midnight: 359 is 05:59, 360 is 06:00, 1140 is 19:00 and 1141 is 19:01. The
    // last case is noon of the second day, so whole days must be dropped before comparing.
    struct {
        uint32_t minutes;
        bool day;
    } cases[] = {{359, false}, {360, true}, {1140, true}, {1141, false}, {0, false}, {1440 + 720, true}};
    for (const auto& c : cases)
        EXPECT_EQ(actor_is_daytime(c.minutes), c.day) << c.minutes;
}

TEST_F(player_actor_test_t, the_light_key_cycles_off_low_high_off_and_the_lamps_follow_brake_and_reverse)
{
    pp_truck_light_u* light = scene_truck_light();
    ASSERT_NE(light, nullptr);
    // One row per key press: low beam, high beam, off. High beam is brighter and also fades more
    // slowly with distance, 1/150 against 7/600 per metre.
    struct {
        bool on;
        float diffuse;
        float linear;
    } steps[] = {{true, 4.0f, 7.0f / 600.0f}, {true, 6.0f, 1.0f / 150.0f}, {false, 0.0f, 0.0f}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.diffuse);
        press(IMPULSE_LIGHT);
        frames(1, 0.1f);
        EXPECT_EQ(actor->lights_on, step.on);
        EXPECT_EQ(bool(truck()->get_light_flags() & TRUCK_LIGHT_HEAD), step.on);
        EXPECT_FLOAT_EQ(light->diffuse.x, step.diffuse);
        EXPECT_FLOAT_EQ(light->diffuse.z, step.diffuse);
        EXPECT_FLOAT_EQ(light->diffuse.w, 0.0f);
        EXPECT_FLOAT_EQ(light->ambient.x, 0.0f);
        EXPECT_FLOAT_EQ(light->specular.x, 0.0f);
        // With the lights off only the colours are checked; attenuation and cone have no required
        // values then.
        if (step.on) {
            EXPECT_FLOAT_EQ(light->attenuation.x, 1.0f);
            EXPECT_FLOAT_EQ(light->attenuation.y, step.linear);
            EXPECT_FLOAT_EQ(light->attenuation.z, 0.0f);
            EXPECT_FLOAT_EQ(light->spot_exponent, 12.0f);
            EXPECT_FLOAT_EQ(light->spot_cutoff, 80.0f);
        }
    }
    // On low beam the light stands 2.5 m up and 2 m ahead of the truck, looking down ahead.
    press(IMPULSE_LIGHT);
    // The loop ended on the off step, so this press brings the low beam back.
    frames(1, 0.1f);
    const vec3 at = truck()->get_placement().position;
    EXPECT_NEAR(light->get_world_position().y, at.y + 2.5f, 1e-4f);
    // The unrotated truck faces along -z, so a point ahead of it has the smaller z.
    EXPECT_NEAR(light->get_world_position().z, at.z - 2.0f, 1e-4f);

    // The brake lamps light once the ramped brake passes 0.1 (one frame of 0.1 s: 0.333);
    // with the manual gearbox the brake key stays a brake at a standstill.
    ASSERT_TRUE(cvar_get("g_atrans")->set("0"));
    hold(IMPULSE_BACKWARD, true);
    frames(1, 0.1f);
    EXPECT_TRUE(truck()->get_light_flags() & TRUCK_LIGHT_BRAKE);
    hold(IMPULSE_BACKWARD, false);
    // The brake ramps down as well: 0.2 s after the release it has fallen from 0.333 to where the
    // lamps go out.
    frames(1, 0.2f);
    EXPECT_FALSE(truck()->get_light_flags() & TRUCK_LIGHT_BRAKE);
    EXPECT_FALSE(truck()->get_light_flags() & TRUCK_LIGHT_REVERSE);
    truck()->set_gear(-1);
    frames(1, 0.1f);
    EXPECT_TRUE(truck()->get_light_flags() & TRUCK_LIGHT_REVERSE);
    // The cvar outlives the fixture's truck, so the default is restored for the tests that run
    // afterwards.
    cvar_get("g_atrans")->set_default();
}

TEST_F(player_actor_test_t, the_truck_s_scene_light_blends_back_to_the_sun_off_any_road)
{
    pp_scene_light_u* light = truck()->light_packet.get();
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->get_master(), scene_sun_light());
    // A factor off by more than 0.01 is set at once.
    light->set_factor(0.5f);
    frames(1, 0.1f);
    EXPECT_FLOAT_EQ(light->get_factor(), 1.0f);
    // Under another light (a tunnel's), the light blends back to the sun in 0.8 s.
    light->set_master(scene_tunnel_light(0));
    frames(1, 0.1f);
    EXPECT_TRUE(light->is_blending());
    // Together with the frame above this makes 0.9 s, just past the 0.8 s the blend takes.
    frames(8, 0.1f);
    EXPECT_FALSE(light->is_blending());
    EXPECT_EQ(light->get_master(), scene_sun_light());
}

TEST_F(player_actor_test_t, a_road_in_a_light_zone_lights_the_truck_with_that_zone_s_tunnel_light)
{
    pp_scene_light_u* light = truck()->light_packet.get();
    ASSERT_NE(light, nullptr);
    // Railing 0 marks light zone 2 (the second tunnel light); railing 1 no zone.
    owner_ptr_t<resource_server_u> server;
    server.set(unit_system_t::get_default()->create_unit(resource_server_u::unit_descriptor));
    ASSERT_TRUE(server && server->railings.resize(2));
    server->railings[0].value = 2;
    // release() hands the server over to the world, so the local pointer no longer owns it.
    world->resource_server.set(server.release());
    owner_ptr_t<road_item_u> road;
    road.set(unit_system_t::get_default()->create_unit(road_item_u::unit_descriptor));
    ASSERT_TRUE(road);
    // The railing is an index into the server's railings, and the entry found there names the
    // light zone.
    road->right.railing = 0;
    truck()->current_item = road.get();
    frames(1, 0.1f);
    EXPECT_TRUE(light->is_blending());
    frames(8, 0.1f);
    // Zones count from 1 and tunnel lights from 0, so zone 2 gives index 1.
    EXPECT_EQ(light->get_master(), scene_tunnel_light(1));
    EXPECT_FLOAT_EQ(light->get_factor(), 1.0f);
    // Out of the zone (a plain road) the sun lights the truck again.
    road->right.railing = 1;
    frames(9, 0.1f);
    EXPECT_EQ(light->get_master(), scene_sun_light());
    // The road belongs to this test and goes at its end, so the truck must let go of it first.
    truck()->current_item.clear();
    world->resource_server.clear();
}

TEST_F(player_actor_test_t, a_driver_sits_in_the_cab_unless_the_definition_puts_him_at_its_origin)
{
    ASSERT_NE(actor->driver_model.get(), nullptr);
    EXPECT_GE(actor->driver_channel, 0);
    // The actor decides about the driver during set-up, so the changed definition shows only after
    // the restart below.
    samples.truck()->driver_pos = vec3(0.0f, 0.0f, 0.3f);
    ASSERT_NE(restart_actor(placement_t(vec3(0.0f, 0.0f, 0.0f), quat_t(1.0f, 0.0f, 0.0f, 0.0f))), nullptr);
    EXPECT_EQ(actor->driver_model.get(), nullptr);
    EXPECT_EQ(actor->driver_channel, -1);
}

TEST_F(player_actor_test_t, the_engine_brake_lets_go_below_10_km_h)
{
    run_engine();
    truck()->speed = 20.0f / 3.6f;
    press(IMPULSE_MOTOR_BRAKE);
    frames(1, 0.1f);
    EXPECT_TRUE(actor->engine_brake_on);
    EXPECT_EQ(truck()->engine_brake, 1.0f);
    EXPECT_TRUE(plays(actor->sound_set->motor_brake));
    // The engine brake sound replaces the low engine loop; once the brake lets go, the two swap
    // back.
    EXPECT_FALSE(plays(actor->sound_set->low_freq));
    // 9.9 km/h is 2.75 m/s, just under the limit of 10 km/h (2.78 m/s).
    truck()->speed = 9.9f / 3.6f;
    frames(1, 0.1f);
    // The actor's own switch drops too, not just the value given to the truck.
    EXPECT_FALSE(actor->engine_brake_on);
    EXPECT_EQ(truck()->engine_brake, 0.0f);
    EXPECT_FALSE(plays(actor->sound_set->motor_brake));
    EXPECT_TRUE(plays(actor->sound_set->low_freq));

    // The parking brake key holds the truck with 0.4.
    press(IMPULSE_PARKING_BRAKE);
    frames(1, 0.1f);
    EXPECT_TRUE(actor->parking_brake_on);
    EXPECT_EQ(truck()->parking_brake, 0.4f);
}

TEST_F(player_actor_test_t, the_interior_views_queue_nothing_of_the_truck_unless_forced)
{
    ASSERT_NE(restart_actor(placement_t(vec3(0.0f, 0.0f, -20.0f), quat_t(1.0f, 0.0f, 0.0f, 0.0f))), nullptr);
    push_view();
    actor->update_vehicle_model();
    for (int32_t mode : {2, 3}) {
        SCOPED_TRACE(mode);
        actor->camera_mode = mode;
        // Emptying the queue first makes queued() count only what the next call adds.
        flush();
        actor->update_visuals(false);
        EXPECT_EQ(queued(), 0u);
        // No flush is needed before this call, since the unforced one was just shown to queue
        // nothing.
        actor->update_visuals(true);
        EXPECT_GT(queued(), 0u);
    }
    actor->camera_mode = 1;
    flush();
    actor->update_visuals(false);
    // The count with the driver is kept as the measure for the count without him below.
    const unsigned all = queued();
    EXPECT_GT(all, 0u);
    // Without the driver the cab has fewer pieces to draw.
    actor->driver_model.clear();
    flush();
    actor->update_visuals(false);
    EXPECT_LT(queued(), all);
    flush();
    pop_view();
}

TEST_F(player_actor_test_t, with_the_ignition_on_the_truck_refreshes_one_instrument_target_per_step)
{
    physics_vehicle_4wheel_u* t = truck();
    t->update_instrument_targets();
    EXPECT_EQ(t->instrument_step, 0u) << "the ignition is off";
    press(IMPULSE_START_ENGINE);
    frames(1, 0.1f);
    ASSERT_TRUE(actor->ignition_on);
    // The targets are updated directly, without frames, so each call is exactly one step. Calls 1
    // to 6 leave the air at 0; the seventh sets it and returns the step to 0.
    for (uint32_t step = 1; step <= 6; ++step) {
        t->update_instrument_targets();
        EXPECT_EQ(t->instrument_step, step);
        EXPECT_EQ(t->max_air_pressure, 0.0f) << "the air comes last";
    }
    EXPECT_GT(t->oil_target, 0.0f);
    t->update_instrument_targets();
    EXPECT_EQ(t->instrument_step, 0u);
    EXPECT_GT(t->max_air_pressure, 0.0f);
    EXPECT_EQ(t->instrument_timer, -10.0f) << "a pause before the next round";

    // Worn brakes hold less air: at 0.6 of it the gauge reads 42 and the spring brake holds.
    t->brakes->wear = 0.5f;
    t->air_fraction = 0.6f;
    // Overwriting the timer ends the pause of -10 at once, so the calls below can begin a new
    // round.
    t->instrument_timer = 1.0f;
    for (int i = 0; i < 120; ++i)
        t->update_instrument_targets();
    EXPECT_FLOAT_EQ(t->max_air_pressure, 70.0f);
    // The gauge shows the fraction of what the worn brakes can hold: 0.6 * 70 = 42. It is read
    // after many updates to give it time to settle.
    EXPECT_NEAR(t->air_psi, 42.0f, 1e-3f);
    EXPECT_TRUE(t->is_spring_brake_applied());

    // The air refilled plays one of the actor's air sounds.
    EXPECT_EQ(playing(actor->sound_set->air_brake), 0u);
    t->air_fraction = 0.999f;
    t->air_refill_pending = true;
    // The loop ends as soon as the refill is handled; the cap of 10 turns a refill that never
    // comes into a failed check instead of a hang.
    for (int i = 0; i < 10 && t->air_refill_pending; ++i)
        t->update_instrument_targets();
    EXPECT_FALSE(t->air_refill_pending);
    EXPECT_EQ(playing(actor->sound_set->air_brake), 1u);
}

TEST_F(player_actor_test_t, the_vehicles_ask_the_actor_while_the_world_answers_it)
{
    ASSERT_NE(vehicle_player_link(), nullptr);
    EXPECT_FALSE(vehicle_player_link()->is_ignition_on());
    // The flag is set directly and no frame follows, so the link must read the actor's current
    // state and not a copy made per frame.
    actor->ignition_on = true;
    EXPECT_TRUE(vehicle_player_link()->is_ignition_on());
    detach_actor(true);
    // The link is dropped and set again during the frame update, so each change of attachment
    // needs a frame before the check.
    frames(1, 0.1f);
    EXPECT_EQ(vehicle_player_link(), nullptr);
    detach_actor(false);
    frames(1, 0.1f);
    ASSERT_NE(vehicle_player_link(), nullptr);

    // A new truck takes the old one's place; the actor going takes the link and silences
    // its loops.
    truck()->set_placement(placement_t(vec3(5.0f, 1.0f, -7.0f), quat_t(1.0f, 0.0f, 0.0f, 0.0f)));
    actor->change_vehicle(samples.make_owned(samples.truck()));
    ASSERT_NE(actor->live_truck(), nullptr);
    EXPECT_NEAR(truck()->get_placement().position.x, 5.0f, 1e-4f);
    EXPECT_NEAR(truck()->get_placement().position.z, -7.0f, 1e-4f);
    EXPECT_FALSE(actor->ignition_on) << "a new truck starts with the ignition off";
    // The loops must be playing before the actor goes, or their silence afterwards would prove
    // nothing.
    run_engine();
    actor->select_sound_set(1);
    sound_group_data_u* set = actor->sound_set.get();
    ASSERT_TRUE(plays(set->idle));
    actor.clear();
    EXPECT_EQ(vehicle_player_link(), nullptr);
    EXPECT_FALSE(plays(set->idle));
}

TEST_F(player_actor_test_t, set_up_without_a_vehicle_is_reported_and_later_updates_do_nothing)
{
    actor.clear();
    // The fixture's actor is dropped and collected first, so the new one starts without anything
    // from the earlier set-up.
    unit_system_t::clean_garbage();
    actor.set(usystem->create_unit(game_actor_u::unit_descriptor));
    actor->setup(nullptr, nullptr, nullptr, placement_t(vec3(0.0f, 0.0f, 0.0f), quat_t(1.0f, 0.0f, 0.0f, 0.0f)));
    EXPECT_TRUE(messages.has("[Actor] No vehicle data provided", message_t::ERROR)) << messages.all();
    EXPECT_EQ(actor->truck.get(), nullptr);
    hold(IMPULSE_FORWARD, true);
    press(IMPULSE_START_ENGINE);
    press(IMPULSE_LIGHT);
    // 2.5 s is twice the time an engine start takes, so a start begun by mistake would have shown.
    frames(10, 0.25f);
    EXPECT_FALSE(actor->ignition_on);
    EXPECT_FALSE(actor->engine_starting);
    EXPECT_FALSE(actor->lights_on);
    // These calls have no checks of their own: without a truck they only have to return.
    actor->update_visuals(true);
    actor->update_vehicle_model();
    actor->on_crash(vec3(0.0f, 0.0f, 0.0f));
    vec3 focus;
    actor->get_focus_point(&focus);
    // Without a truck the focus point is still written, 1.5 above the ground height of 0 given at
    // set-up.
    EXPECT_EQ(focus.y, 1.5f);
}

}  // namespace
