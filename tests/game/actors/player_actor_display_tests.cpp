// the player's truck on a display: the actor draws the sample truck, its wheels and its driver, and the brake and reversing lamps of the truck and of its hitched trailer glowing, through the scene set-up and the OpenGL driver plug-in, read back
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "game/management/unit_loading.h"
#include "game/management/world_object_units.h"
#include "game/models/model_object.h"
#include "game/physics/physics_actor.h"
#include "game/scene/flare_hookups.h"
#include "game/vehicle/physics_vehicle_4wheel.h"
#include "game/vehicle/trailer.h"
#include "mvshared/bindery/bindery.h"
#include "tests/game/actors/actor_display_fixture.h"
#include "tests/game/scene/glow_check.h"
#include "tests/game/vehicle/trailer_samples.h"

using namespace morva;

namespace {

// The shared actor display host: the player's actor on the sample truck at the origin.
class player_actor_display_test_t : public actor_display_test_t {
protected:
    player_actor_display_test_t() : actor_display_test_t("player actor display tests") {}

    // The flare units the truck's lamp locators name, there before the actor sets the
    // truck up and its model makes its hookups.
    void start_services() override
    {
        actor_display_test_t::start_services();
        bindery_t bindery(BINDERY_REGISTER);
        ASSERT_TRUE(register_world_object_units(bindery));
        ASSERT_TRUE(load_filtered_unit_array(flares, string("/unit/hookup/flares.vkt"), nullptr)) << m_messages.all();
    }
    void stop_services() override
    {
        flares.clear();
        unit_system_t::clean_garbage();
        {
            bindery_t bindery(BINDERY_UNREGISTER);
            register_world_object_units(bindery);
        }
        actor_display_test_t::stop_services();
    }
    // The truck as the actor queues it, with the flares its lamps filed.
    void queue_vehicles() override
    {
        actor_display_test_t::queue_vehicles();
        world->flush_instance_batches(false);
    }

    // The pixel a world point lands on (the camera looks along its own -z, horizontal field
    // of view FOV over a square view; the frame read back has its rows from the top down).
    static bool project(const placement_t& camera, const vec3& point, int* x, int* y)
    {
        quat_t inverse = camera.orientation;
        inverse.invert();
        const vec3 local = inverse.rotate(point - camera.position);
        if (local.z >= -0.1f)
            return false;
        const float t = std::tan(FOV * 3.14159265f / 360.0f);
        *x = int((local.x / -local.z / t + 1.0f) * 0.5f * SIZE);
        *y = int((1.0f - local.y / -local.z / t) * 0.5f * SIZE);
        return *x >= 0 && *x < SIZE && *y >= 0 && *y < SIZE;
    }

    // Where the lamp of the light bit sits on the model's right (+x) side: the placement
    // of its flare hookup; false when the model has none.
    static bool right_lamp(const model_object_u* model, uint32_t flag, placement_t* at)
    {
        for (unsigned i = 0; model && i < model->get_hookup_count(); ++i) {
            model_hookup_u* hookup = model->get_hookup(i);
            if (!hookup || hookup->get_descriptor() != &flare_vehicle_u::unit_descriptor)
                continue;
            auto* lamp = static_cast<flare_vehicle_u*>(hookup);
            const placement_t placement = lamp->node.get_absolute();
            if ((lamp->active_flag & flag) && placement.position.x > 0.0f) {
                *at = placement;
                return true;
            }
        }
        return false;
    }

    // Braking, then in reverse (the truck's lights, which a hitched trailer's follow), seen
    // from 2 m behind the right rear lamp of the model: the lamp glows in its light's colour
    // (red for the brake, white for reversing), fading with the distance from it, and 0.6 m
    // out to the side and below it (over the rear and towards the road) the picture is as
    // it was unlit.
    void expect_rear_lamps_glow(gfx_path_t wanted, const model_object_u* model)
    {
        physics_vehicle_4wheel_u* truck = actor->live_truck();
        const struct {
            const char* what;
            uint32_t flag;
            float brake;
            int32_t gear;
            bool red;  // else white
        } lamps[] = {{"braking", TRUCK_LIGHT_BRAKE, 1.0f, 1, true}, {"reversing", TRUCK_LIGHT_REVERSE, 0.0f, -1, false}};
        // Pixels to a metre at the lamp's distance (2 m).
        const float per_metre = 0.5f * SIZE / (2.0f * std::tan(FOV * 3.14159265f / 360.0f));
        const auto lights = [&](float brake, int32_t gear) {
            truck->brake = brake;
            truck->set_gear(gear);
            actor->update_lights(0.0f);
            actor->update_trailer(0.0f);
        };
        for (const auto& lamp : lamps) {
            SCOPED_TRACE(::testing::Message() << lamp.what << " on path " << wanted);
            lights(0.0f, 1);
            actor->update_vehicle_model();
            placement_t at;
            ASSERT_TRUE(right_lamp(model, lamp.flag, &at)) << "a lamp for the light";
            const placement_t camera(at.position + vec3(0.0f, 0.0f, 2.0f), quat_t(1.0f, 0.0f, 0.0f, 0.0f));
            ASSERT_EQ(truck->get_light_flags() & (TRUCK_LIGHT_BRAKE | TRUCK_LIGHT_REVERSE), 0u);
            const std::vector<uint8_t> unlit = draw_frame(camera);
            lights(lamp.brake, lamp.gear);
            ASSERT_NE(truck->get_light_flags() & lamp.flag, 0u);
            const std::vector<uint8_t> lit = draw_frame(camera);
            const auto added = [&](int px, int py) { return morva_test::added_light(lit, unlit, SIZE, px, py); };

            int x = 0, y = 0;
            ASSERT_TRUE(project(camera, at.position, &x, &y));
            // The fixed-function paths light the sprite with the sun (the sun of this scene
            // leaves it at about 0.4 of its colour); the programmable one shows it as it is.
            const colour_t centre = added(x, y);
            const int bright = wanted == 5 ? 200 : 80;
            if (lamp.red) {
                EXPECT_GE(centre.r, bright) << text(centre);
                EXPECT_LT(3 * std::max(centre.g, centre.b), centre.r) << "red, not pale: " << text(centre);
            } else {
                EXPECT_GE(std::min({centre.r, centre.g, centre.b}), bright) << text(centre);
                EXPECT_GE(4 * std::min({centre.r, centre.g, centre.b}), 3 * std::max({centre.r, centre.g, centre.b}))
                    << "white: " << text(centre);
            }
            // Out from the lamp to the left, the right and down (up is the cargo, bright
            // enough for the glow to saturate it): a glow that still shows 0.1 m out and is
            // gone 0.6 m out.
            const int near = int(0.1f * per_metre + 0.5f), reach = int(0.6f * per_metre + 0.5f);
            ASSERT_LT(reach, std::min({x, SIZE - 1 - x, SIZE - 1 - y}));
            morva_test::expect_glow_falls_off(added, x, y, near, reach, {{-1, 0}, {1, 0}, {0, 1}});
        }
        lights(0.0f, 1);
    }

    unit_owner_array_t flares;
};

TEST_F(player_actor_display_test_t, the_actor_draws_the_truck_its_wheels_and_its_driver)
{
    physics_vehicle_4wheel_u* truck = actor->live_truck();
    ASSERT_NE(actor->driver_model.get(), nullptr);
    // The set-up starts in the interior view, which leaves the truck undrawn: from behind.
    ASSERT_EQ(actor->camera_mode, 2);
    actor->set_camera_mode(1);
    // From the truck's right, a little above the cab, level with the driver: he shows
    // through the open side windows.
    const vec3 seat = truck->definition->driver_pos;
    quat_t look;
    look.set(ypr_t(90.0f, -7.3f, 0.0f));
    const placement_t camera(vec3(12.0f, 4.2f, seat.z), look);
    std::vector<vec3> centres;
    const placement_t body = truck->body->get_world_placement2();
    centres.push_back(body.position + body.orientation.rotate(truck->body->get_centre_offset()));
    for (unsigned i = 0; i < VEHICLE_WHEELS; ++i)
        centres.push_back(truck->get_wheel_visual_placement(i).position);
    // The driver's chest, 0.3 m above his seat.
    const vec3 chest = seat + vec3(0.0f, 0.3f, 0.0f);

    for (gfx_path_t wanted : {5, 1}) {
        SCOPED_TRACE(wanted);
        ASSERT_TRUE(use_path(wanted));
        actor->create_driver_model();
        const std::vector<uint8_t> pixels = draw_frame(camera);
        for (size_t n = 0; n < centres.size(); ++n) {
            SCOPED_TRACE(n);
            int x = 0, y = 0;
            ASSERT_TRUE(project(camera, centres[n], &x, &y));
            EXPECT_FALSE(is_background(at(pixels, x, y))) << x << ", " << y << ": " << text(at(pixels, x, y));
        }
        EXPECT_TRUE(is_background(at(pixels, 0, SIZE - 1))) << "the clear colour around it";

        int x = 0, y = 0;
        ASSERT_TRUE(project(camera, chest, &x, &y));
        const colour_t driver = at(pixels, x, y);
        EXPECT_FALSE(is_background(driver)) << text(driver);
        // Without the driver the window shows what lies behind him.
        actor->driver_model.clear();
        const colour_t empty = at(draw_frame(camera), x, y);
        EXPECT_TRUE(is_background(empty)) << "through both windows: " << text(empty);
    }
    EXPECT_FALSE(m_messages.has("[r_effect")) << m_messages.all();
    EXPECT_FALSE(m_messages.has("[model]")) << m_messages.all();
    EXPECT_FALSE(m_messages.has("[Actor]")) << m_messages.all();
}

// Braking, then in reverse, seen from 2 m behind the truck's right rear lamps: each glows
// in its light's colour (red for the brake, white for reversing), fading with the distance
// from it to nothing 0.6 m out.
TEST_F(player_actor_display_test_t, braking_and_reversing_the_rear_lamps_glow_in_their_colour_fading_from_the_lamp)
{
    actor->set_camera_mode(1);
    for (gfx_path_t wanted : {5, 1}) {
        ASSERT_TRUE(use_path(wanted));
        expect_rear_lamps_glow(wanted, actor->live_truck()->model.get());
    }
    EXPECT_FALSE(m_messages.has("[r_effect")) << m_messages.all();
    EXPECT_FALSE(m_messages.has("[model]")) << m_messages.all();
    EXPECT_FALSE(m_messages.has("flare model")) << m_messages.all();
}

// A lamp that faces one way fades as it turns away: the truck's right brake lamp seen from
// 2 m at 84 degrees off the way it faces, where the flare drawer gives it about half its
// strength, adds about half the light it adds seen straight on; at 95 degrees, from in
// front of it, none.
TEST_F(player_actor_display_test_t, a_brake_lamp_seen_from_the_side_glows_at_about_half_its_strength)
{
    physics_vehicle_4wheel_u* truck = actor->live_truck();
    actor->set_camera_mode(1);
    ASSERT_TRUE(use_path(5));
    truck->brake = 0.0f;
    actor->update_lights(0.0f);
    actor->update_vehicle_model();
    placement_t at;
    ASSERT_TRUE(right_lamp(truck->model.get(), TRUCK_LIGHT_BRAKE, &at));
    const vec3 facing = at.orientation.rotate(vec3(0.0f, 0.0f, -1.0f));
    ASSERT_GT(facing.z, 0.99f) << "the lamp faces back, along +z";
    // The red the lamp adds at its pixel, seen from 2 m at the angle off its facing (turned
    // towards the truck's right side).
    const auto added_red = [&](float degrees) {
        const float a = degrees * 3.14159265f / 180.0f;
        quat_t look;
        look.set(ypr_t(degrees, 0.0f, 0.0f));
        const placement_t camera(at.position + vec3(std::sin(a), 0.0f, std::cos(a)) * 2.0f, look);
        truck->brake = 0.0f;
        actor->update_lights(0.0f);
        const std::vector<uint8_t> unlit = draw_frame(camera);
        truck->brake = 1.0f;
        actor->update_lights(0.0f);
        const std::vector<uint8_t> lit = draw_frame(camera);
        truck->brake = 0.0f;
        actor->update_lights(0.0f);
        int x = 0, y = 0;
        EXPECT_TRUE(project(camera, at.position, &x, &y));
        return morva_test::added_light(lit, unlit, SIZE, x, y).r;
    };
    const int straight = added_red(0.0f), side = added_red(84.0f), front = added_red(95.0f);
    EXPECT_GE(straight, 200);
    EXPECT_GT(side, straight * 3 / 10) << straight;
    EXPECT_LT(side, straight * 3 / 4) << straight;
    EXPECT_LE(front, 6);
}

// The sample trailer hitched behind the truck covers the truck's rear lamps: braking and
// reversing light the trailer's own, whose light word the truck's sets, each a glow of its
// colour at the trailer's rear.
TEST_F(player_actor_display_test_t, with_the_trailer_hitched_braking_and_reversing_light_the_trailers_rear_lamps)
{
    owner_ptr_t<vehicle_storage_u> storage;
    trailer_vehicle_data_u* definition =
        morva_test::load_sample_trailer(unit_system_t::get_default(), &storage, m_messages.all());
    ASSERT_NE(definition, nullptr);
    vec3 hook;
    ASSERT_TRUE(actor->get_hook_position(&hook));
    actor->create_trailer(samples.make_owned(definition, {}), nullptr,
                          placement_t(hook - definition->hook, quat_t(1.0f, 0.0f, 0.0f, 0.0f)));
    trailer_actor_u* trailer = actor->trailer.get();
    ASSERT_NE(trailer, nullptr) << m_messages.all();
    actor->attach_trailer(false);
    ASSERT_TRUE(trailer->is_attached());
    // Where the trailer's model stands, for its lamps' placements before the first frame.
    trailer->body_model->get_placement_node()->set_relative(trailer->get_placement());

    actor->set_camera_mode(1);
    for (gfx_path_t wanted : {5, 1}) {
        ASSERT_TRUE(use_path(wanted));
        expect_rear_lamps_glow(wanted, trailer->body_model.get());
    }
    EXPECT_FALSE(m_messages.has("[model]")) << m_messages.all();
    EXPECT_FALSE(m_messages.has("flare model")) << m_messages.all();
    actor->remove_trailer();
}

}  // namespace
