// cameras: the actor cameras following the sample truck, the line-of-sight check, the actor's view modes, camera keys and mirrors
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "game/actors/game_actor.h"
#include "game/management/item/items.h"
#include "game/management/item/node_item.h"
#include "game/management/item/road_item.h"
#include "game/management/resource_server.h"
#include "game/management/world_defs.h"
#include "game/physics/physics_scene.h"
#include "game/physics/physics_shape.h"
#include "game/scene/actor_cameras.h"
#include "game/scene/environment.h"
#include "game/scene/rain.h"
#include "game/vehicle/sound_data.h"
#include "game/vehicle/vehicle_data.h"
#include "host_api/host_api_exports.h"
#include "mvshared/bindery/bindery.h"
#include "mvshared/cvar/cvar.h"
#include "tests/game/actors/actor_fixture.h"

using namespace morva;

namespace {

constexpr float PI = std::numbers::pi_v<float>;

float degrees(float radians) { return radians * 180.0f / PI; }
float radians(float degrees) { return degrees * PI / 180.0f; }

// The actor's sample truck at the origin, with cameras made for the test.
class camera_test_t : public actor_fixture_t {
protected:
    // The cameras, the wall and the world's links are dropped before the base class takes down the
    // world and the physics scene they refer to. The world is checked because a failed set-up may
    // not have made one. The developer variable goes back to its default, as it is shared with the
    // tests that follow.
    void TearDown() override
    {
        cameras.clear();
        delete wall;
        wall = nullptr;
        if (world) {
            world->active_camera.clear();
            world->environment.clear();
        }
        if (cvar_t* developer = cvar_get("g_developer"))
            developer->set_default();
        actor_fixture_t::TearDown();
    }

    template <class T>
    T* make()
    {
        // Adds an empty slot and fills it, so the fixture owns the camera and the returned pointer
        // stays good until TearDown(). The cast relies on the unit having been created from T's
        // own descriptor.
        cameras.resize(cameras.count() + 1);
        cameras.last().set(usystem->create_unit(T::unit_descriptor));
        T* camera = static_cast<T*>(cameras.last().get());
        camera->set_target(truck());
        return camera;
    }
    // A behind camera 12 m back, 10 m ahead, at least 8 m to the side, no pitch, 0.2 m
    // lower, whose speed factor follows at once.
    actor_behind_rotation_camera_u* behind()
    {
        actor_behind_rotation_camera_u* c = make<actor_behind_rotation_camera_u>();
        c->laziness_speed = 2.0f;
        c->rear_z_dist = 12.0f;
        c->rear_trailer_z_dist = 20.0f;
        c->front_z_dist = 10.0f;
        c->side_dist = 8.0f;
        // In a step of 0.1 s this allows a change of 10, more than the whole range of 0 to 1, so
        // the speed factor reaches its goal in a single update.
        c->behind_rel_speed = 100.0f;
        c->minimum_behind_dist = 0.0f;
        c->behind_dist_coef = 1.0f;
        c->y_uplift = 0.2f;
        return c;
    }
    // A wall across the world, 20 m high, facing along z at the given z.
    void build_wall(float z)
    {
        const vec3 corners[] = {{-50.0f, 0.0f, z}, {50.0f, 0.0f, z}, {50.0f, 20.0f, z}, {-50.0f, 20.0f, z}};
        // Each of the two triangles is listed in both windings, so the wall has a face towards the
        // truck and one towards the camera.
        const uint32_t triangles[] = {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2};
        wall = scene()->create_shape();
        ASSERT_NE(wall, nullptr);
        wall->set_triangles(nullptr, corners, 4, triangles, 12, nullptr);
        wall->set_group(13);
    }
    vec3 truck_position() const { return truck()->get_placement().position; }
    static float flat_distance(const vec3& a, const vec3& b)
    {
        // Height is left out: the cameras' distances are measured on the ground, and the lift is
        // checked separately.
        return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.z - b.z) * (a.z - b.z));
    }

    owner_array_t<actor_camera_u> cameras;
    physics_shape_t* wall = nullptr;
};

TEST_F(camera_test_t, the_behind_camera_orbits_at_its_distances_and_sits_lower_at_the_side_and_in_front)
{
    actor_behind_rotation_camera_u* c = behind();
    struct {
        float orbit, distance, lift;
    } const cases[] = {
        {0.0f, 12.0f, 0.0f},        // behind: the rear distance, no lift
        {PI / 2.0f, 8.0f, 0.5f},    // |cos| 0: the side distance, the front half's lift 0.5
        {PI, 10.0f, 1.5f},          // in front: the front distance, lift |c| + 0.5
        {PI / 3.0f, 8.0f, 0.25f},   // 12 x 0.5 = 6 is less than the side distance
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(degrees(k.orbit));
        // The same camera serves all cases, so it is reset to keep one orbit from leaking into the
        // next. The yaw is set after the reset, and an update of 0 s leaves no time for smoothing,
        // so the placement shows the set orbit alone.
        c->reset();
        c->attitude.yaw = k.orbit;
        c->update(0.0f);
        const vec3 at = c->placement_position;
        EXPECT_NEAR(flat_distance(at, truck_position()), k.distance, 1e-3f);
        // The camera's base height is 2.5 above the truck; the lift and the 0.2 of y_uplift are
        // taken off it. In front of the truck that leaves 2.5 - 1.5 - 0.2 = 0.8.
        EXPECT_NEAR(at.y, truck_position().y + 2.5f - k.lift - 0.2f, 1e-3f);
    }
}

TEST_F(camera_test_t, the_behind_camera_backs_off_with_speed_up_to_40_km_h)
{
    actor_behind_rotation_camera_u* c = behind();
    struct {
        float kmh, factor;
    } const cases[] = {{0.0f, 0.0f}, {20.0f, 0.5f}, {40.0f, 1.0f}, {90.0f, 1.0f}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.kmh);
        // Speed is held in metres per second, hence the 3.6. The expected factor is the speed over
        // 40 km/h, capped at 1.
        truck()->speed = k.kmh / 3.6f;
        c->update(0.1f);
        EXPECT_NEAR(c->speed_factor, k.factor, 1e-4f);
        // Full speed adds 3 m to the rear distance of 12, so 20 km/h, with a factor of 0.5, gives
        // 13.5.
        EXPECT_NEAR(flat_distance(c->placement_position, truck_position()), 12.0f + 3.0f * k.factor, 1e-3f);
    }
    // The factor follows by at most behind_rel_speed per second.
    c->behind_rel_speed = 1.0f;
    // The factor is still 1 from the 90 km/h case. Standing still pulls it towards 0, and a
    // quarter of a second at 1 per second takes it to 0.75.
    truck()->speed = 0.0f;
    c->update(0.25f);
    EXPECT_NEAR(c->speed_factor, 0.75f, 1e-4f);
}

TEST_F(camera_test_t, heading_smoothing_takes_the_short_way_round)
{
    struct {
        // The step is the remaining angle times time times speed: from 350 to 10 the short way is
        // 20 degrees, and 20 x 0.1 x 1 = 2. The last pair differs by 0.3 degrees, about 0.005 rad,
        // which is under the threshold.
        float from, to, turned;  // degrees; turned after 0.1 s at speed 1
    } const cases[] = {
        {350.0f, 10.0f, 2.0f},   // through 0, not back through 180
        {10.0f, 350.0f, -2.0f},
        {90.0f, 90.3f, 0.0f},    // within 0.01 rad nothing moves
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.from);
        // The goal comes first and the current heading second; swapping them would turn the wrong
        // way.
        const attitude_t result = camera_smooth_heading(attitude_t(radians(k.to), 0.0f, 0.0f),
                                                        attitude_t(radians(k.from), 0.0f, 0.0f), 0.1f, 1.0f);
        // The added 360 keeps the argument of fmod positive: 350 + 2 + 360 = 712 gives 352, and 10
        // - 2 + 360 = 368 gives 8.
        const float expected = std::fmod(k.from + k.turned + 360.0f, 360.0f);
        EXPECT_NEAR(degrees(result.yaw), expected, 1e-3f);
        EXPECT_GE(result.yaw, 0.0f);
        EXPECT_LT(result.yaw, 2.0f * PI);
    }
}

TEST_F(camera_test_t, a_wall_between_truck_and_camera_pulls_the_camera_in_to_its_minimum_distance)
{
    actor_behind_rotation_camera_u* c = behind();
    c->minimum_behind_dist = 4.0f;
    c->validation = true;
    // Both speeds are per second: one update of 1 s can move the distance factor by 0.5, down
    // while the view is blocked and up when it is clear.
    c->validation_speed_negative = 0.5f;
    c->validation_speed_positive = 0.5f;
    c->reset();
    // Nothing in the way: the factor stays 1.
    c->update(1.0f);
    EXPECT_FLOAT_EQ(c->distance_factor, 1.0f);
    // Behind the truck is towards positive z, so the wall stands between the truck and a camera 12
    // m back.
    build_wall(truck_position().z + 6.0f);
    c->update(1.0f);
    EXPECT_FLOAT_EQ(c->distance_factor, 0.5f);
    // Three more seconds at 0.5 each would take the factor from 0.5 to -1; it has to stop at 0,
    // where the camera stands at minimum_behind_dist.
    for (int i = 0; i < 3; ++i)
        c->update(1.0f);
    EXPECT_FLOAT_EQ(c->distance_factor, 0.0f);
    EXPECT_NEAR(flat_distance(c->placement_position, truck_position()), 4.0f, 1e-3f);
    // In front of the wall again the factor grows back.
    delete wall;
    // TearDown() deletes the wall too, so the pointer is cleared to keep it from being deleted
    // twice.
    wall = nullptr;
    c->update(1.0f);
    EXPECT_FLOAT_EQ(c->distance_factor, 0.5f);
}

TEST_F(camera_test_t, the_tv_camera_rises_with_the_distance_from_its_station)
{
    actor_tv_camera_u* c = make<actor_tv_camera_u>();
    // Larger than every distance tried, so the camera keeps the station each case gives it instead
    // of looking for a new one.
    c->max_distance = 100.0f;
    struct {
        // The height is ln(d x d / 30), but no lower than -0.9. At 1 m the logarithm would be
        // about -3.4, so the limit applies; at 20 m it is ln(400 / 30), about 2.59.
        float distance, height;
    } const cases[] = {
        {std::sqrt(30.0f), 0.0f},  // ln(30 / 30)
        {3.49f, -0.9f},            // about 30 e^-0.9: the lowest
        {1.0f, -0.9f},
        {20.0f, std::log(400.0f / 30.0f)},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.distance);
        c->station = truck_position() + vec3(k.distance, 0.0f, 0.0f);
        c->update(0.0f);
        EXPECT_NEAR(c->placement_position.y - c->station.y, k.height, 2e-3f);
    }
}

// The TV camera's stations beside a road: the sample truck on a 100 m road along x with
// 4.5 m lanes, the road's nodes and item in the world, which has a definition store.
class tv_station_test_t : public camera_test_t {
protected:
    void SetUp() override
    {
        camera_test_t::SetUp();
        // A fatal failure in the base set-up only leaves that function, so without this check the
        // code below would go on with a world that may not be there.
        if (HasFatalFailure())
            return;
        // The item units have to be registered before the tests can create nodes and roads from
        // their descriptors.
        bindery_t bindery(BINDERY_REGISTER);
        ASSERT_TRUE(register_map_item_units(bindery));
        // The result is kept so that TearDown() unregisters the class only if it was registered
        // here.
        server_registered = usystem->get_bank().register_class(resource_server_u::unit_descriptor);
        world->resource_server.set(usystem->create_unit(resource_server_u::unit_descriptor));
        ASSERT_TRUE(world->resource_server);
        ASSERT_TRUE(world->resource_server->road_looks.resize(1));
        road_look_t& look = world->resource_server->road_looks[0];
        look.reals[0] = look.reals[1] = 4.5f;
        look.reals[2] = 0.0f;
    }
    void TearDown() override
    {
        // Taken down from the outside in: the truck lets go of its road, the roads go before the
        // nodes they link, and the garbage is cleaned before the classes are unregistered, since
        // no unit may outlive the registration of its class.
        if (truck())
            truck()->current_item.clear();
        if (world) {
            world->items.clear();
            world->nodes.clear();
            world->resource_server.clear();
        }
        unit_system_t::clean_garbage();
        if (server_registered)
            usystem->get_bank().unregister_class(resource_server_u::unit_descriptor);
        {
            bindery_t bindery(BINDERY_UNREGISTER);
            register_map_item_units(bindery);
        }
        camera_test_t::TearDown();
    }
    node_item_u* node(const vec3& at)
    {
        world->nodes.resize(world->nodes.count() + 1);
        world->nodes.last().set(usystem->create_unit(node_item_u::unit_descriptor));
        node_item_u* made = world->nodes.get(world->nodes.count() - 1);
        made->position = at;
        // Points along x like the roads built from these nodes, so a road between two of them is
        // straight.
        made->direction = vec3(1.0f, 0.0f, 0.0f);
        return made;
    }
    // A straight road from x0 to x0 + 100 m (relative to the truck) that the truck is on.
    road_item_u* road_under_truck(float x0)
    {
        const vec3 t = truck_position();
        // Each call adds another road and leaves the earlier ones in the world; what counts for
        // the truck is current_item, which is set to the newest.
        world->items.resize(world->items.count() + 1);
        world->items.last().set(usystem->create_unit(road_item_u::unit_descriptor));
        road_item_u* road = as_road(world->items.get(world->items.count() - 1));
        // The truck stands -x0 metres along the road: x0 = -33 puts it at 0.33 of the 100 m and x0
        // = -66 at 0.66, right beside one of the two placements compared in the test.
        road->link_nodes(node(t + vec3(x0, 0.0f, 0.0f)), node(t + vec3(x0 + 100.0f, 0.0f, 0.0f)));
        road->length = 100.0f;
        truck()->current_item.set(road);
        return road;
    }

    bool server_registered = false;
};

TEST_F(tv_station_test_t, on_a_road_the_tv_camera_stands_at_the_nearer_roadside_placement_raised)
{
    actor_tv_camera_u* c = make<actor_tv_camera_u>();
    c->max_distance = 100.0f;
    c->road_uplift = vec3(0.0f, 3.0f, 0.0f);
    const struct {
        const char* name;
        float x0;  // where the road starts, from the truck
        bool left;
    } cases[] = {
        {"a third of the way along: the left placement", -33.0f, true},
        {"two thirds of the way along: the right placement", -66.0f, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        road_item_u* road = road_under_truck(k.x0);
        const vec3 left = road->get_roadside_placement(0.33f, true).position;
        const vec3 right = road->get_roadside_placement(0.66f, false).position;
        // Guards the test itself: if the two placements lay close together, being near one would
        // not show that the other was rejected.
        ASSERT_GT((left - right).length(), 20.0f);
        // The truck has gone beyond the camera's reach from its last station.
        c->station = truck_position() + vec3(0.0f, 0.0f, 500.0f);
        // 500 m is beyond max_distance of 100, so this update has to choose a new station; from a
        // station within reach it would choose none.
        c->update(0.0f);
        const vec3 expected = (k.left ? left : right) + c->road_uplift;
        EXPECT_NEAR((c->station - expected).length(), 0.0f, 1e-3f);
        EXPECT_LT((c->placement_position - truck_position()).length(), 40.0f) << "the camera stands beside the truck";
    }
    // Within its reach the station stays, though another placement is nearer now.
    const vec3 kept = c->station;
    // The truck now stands level with the left placement of a new road, while the station is still
    // the right one from the last case. It lies within 100 m of the truck, so it must stay exactly
    // where it was.
    road_under_truck(-33.0f);
    c->update(0.0f);
    EXPECT_EQ(c->station, kept);
}

TEST_F(camera_test_t, the_interior_look_keys_turn_to_the_limit_and_return_when_let_go)
{
    actor_interior_camera_u* c = make<actor_interior_camera_u>();
    // The limits are given in degrees, with left positive, while look_attitude holds radians: 90
    // here is the PI / 2 checked below.
    c->mouse_left_limit = 90.0f;
    c->mouse_right_limit = -90.0f;
    c->reset();
    hold(IMPULSE_LOOK_LEFT, true);
    // At the default nothing pulls back: the first frame turns at the full pi per second.
    c->update(0.25f);
    EXPECT_NEAR(c->look_attitude.yaw, PI / 4.0f, 1e-4f);
    c->update(0.25f);
    // Away from the default a pull back of pi/2 per second works against the key's pi per second.
    // The net pi/2 over 0.25 s adds PI / 8 to the PI / 4 already there.
    EXPECT_NEAR(c->look_attitude.yaw, 3.0f * PI / 8.0f, 1e-4f) << "pi/2 per second net";
    // Three more frames would add 3 PI / 8 and reach 3 PI / 4, so the limit has to hold the yaw at
    // PI / 2.
    for (int i = 0; i < 3; ++i)
        c->update(0.25f);
    EXPECT_NEAR(c->look_attitude.yaw, PI / 2.0f, 1e-4f) << "held at the left limit";
    hold(IMPULSE_LOOK_LEFT, false);
    c->update(0.25f);
    // With the key up only the pull back is left: PI / 2 less 0.25 s at pi/2 per second.
    EXPECT_NEAR(c->look_attitude.yaw, 3.0f * PI / 8.0f, 1e-4f);
    // A full second could return PI / 2, more than the 3 PI / 8 that remain, so this checks that
    // the yaw stops at 0 and does not swing to the other side.
    c->update(1.0f);
    EXPECT_NEAR(c->look_attitude.yaw, 0.0f, 1e-4f) << "back at the default, not beyond";
}

TEST_F(camera_test_t, the_sample_truck_names_the_five_cameras_of_the_storage)
{
    const driveable_vehicle_data_u* data = truck()->definition.get();
    ASSERT_NE(data, nullptr);
    struct {
        unit_base_t* link;
        const char* name;
        const unit_descriptor_t* type;
    } const links[] = {
        {data->behind_camera.get(), "camera.behind", &actor_behind_rotation_camera_u::unit_descriptor},
        {data->interior_camera.get(), "camera.interior", &actor_interior_camera_u::unit_descriptor},
        {data->bumper_camera.get(), "camera.bumper", &actor_bumper_camera_u::unit_descriptor},
        {data->top_camera.get(), "camera.top", &actor_top_camera_u::unit_descriptor},
        {data->tv_camera.get(), "camera.tv", &actor_tv_camera_u::unit_descriptor},
    };
    for (const auto& l : links) {
        SCOPED_TRACE(l.name);
        ASSERT_NE(l.link, nullptr);
        // Compares addresses: the truck's data must link to the very unit found under that name,
        // not to another one of the same type.
        EXPECT_EQ(l.link, unit_system_t::find_unit(l.name));
        EXPECT_EQ(l.link->get_descriptor(), l.type);
    }
}

TEST_F(camera_test_t, a_view_mode_makes_its_camera_active_with_its_field_of_view_and_sounds)
{
    // The flag for being inside, checked below, belongs to the environment's rain, so the world
    // needs an environment before a mode is set.
    world->environment.set(usystem->create_unit(environment_u::unit_descriptor));
    ASSERT_TRUE(world->environment);
    const driveable_vehicle_data_u* data = truck()->definition.get();
    struct {
        int32_t mode;
        unit_base_t* camera;
        float fov;
        bool inside;
    } const cases[] = {
        {2, data->interior_camera.get(), 60.0f, true},
        {1, data->behind_camera.get(), 57.0f, false},
        {3, data->bumper_camera.get(), 57.0f, false},
        {5, data->tv_camera.get(), 57.0f, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.mode);
        actor->set_camera_mode(k.mode);
        EXPECT_EQ(actor->camera_mode, k.mode);
        EXPECT_EQ(world->active_camera.get(), k.camera);
        // Choosing the mode must also aim the camera at the truck, as these cameras come from the
        // truck's data and not from make().
        EXPECT_EQ(static_cast<actor_camera_u*>(k.camera)->target(), truck());
        EXPECT_FLOAT_EQ(process->view.fov, k.fov);
        // The interior view alone counts as inside; the same condition picks the interior sounds
        // over the exterior ones.
        EXPECT_EQ(world->environment->get_rain()->inside, k.inside);
        EXPECT_EQ(actor->sound_set.get(), k.inside ? data->sdata_int.get() : data->sdata_ext.get());
    }
    // A mode that does not exist is reported and changes nothing.
    actor->set_camera_mode(6);
    // Mode 5 is left over from the last case in the table, so reordering the cases changes the
    // value expected here.
    EXPECT_EQ(actor->camera_mode, 5);
    EXPECT_TRUE(messages.has("[Actor] View mode 6 does not exist (0 to 5)."));
}

TEST_F(camera_test_t, the_camera_keys_select_cycle_and_only_a_developer_flies_free)
{
    // Cycling goes from 5 back to 1 and so skips the free camera at 0. The first two camera keys
    // are crossed: key 1 selects mode 2 and key 2 selects mode 1. The debug key leaves the mode
    // alone unless g_developer is set.
    struct {
        int32_t from, key, developer, to;
    } const cases[] = {
        {0, IMPULSE_CAM_CYCLE, 0, 1},
        {5, IMPULSE_CAM_CYCLE, 0, 1},
        {2, IMPULSE_CAM_CYCLE, 0, 3},
        {1, IMPULSE_CAMERA1, 0, 2},
        {2, IMPULSE_CAMERA2, 0, 1},
        {1, IMPULSE_CAMERA4, 0, 4},
        {1, IMPULSE_CAMERA_DEBUG, 0, 1},
        {1, IMPULSE_CAMERA_DEBUG, 1, 0},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.from << " key " << k.key);
        cvar_get("g_developer")->set(k.developer ? "1" : "0");
        // Sets the starting mode directly. Mode 0 is accepted here without g_developer, so the
        // restriction lies on the key and not on the mode.
        actor->set_camera_mode(k.from);
        press(k.key);
        // The key is only pressed above; it takes a frame for the actor to act on it.
        frames(1, 0.1f);
        EXPECT_EQ(actor->camera_mode, k.to);
    }
    // The free camera stands at the truck, keeping its orientation.
    EXPECT_EQ(world->active_camera.get(), actor->free_camera.get());
    // Relies on the last case having ended in mode 0; the checks from here on need that case to
    // stay last.
    const vec3 at = actor->free_camera->placement_position;
    EXPECT_NEAR((at - truck_position()).length(), 0.0f, 1e-4f);
    EXPECT_FLOAT_EQ(process->view.fov, 57.0f);
}

TEST_F(camera_test_t, the_mirror_cameras_sit_beside_the_front_wheels_looking_back)
{
    const driveable_vehicle_data_u* data = truck()->definition.get();
    // The mirrors are placed from front wheels 0 and 1, left and right, so a truck with fewer
    // would read past the array.
    ASSERT_GE(data->fwheel_positions.count(), 2u);
    struct {
        mirror_camera_u* camera;
        vec3 offset, direction;
    } const mirrors[] = {
        {actor->left_mirror_camera.get(), data->fwheel_positions[0] + vec3(-0.88f, 2.0f, 0.0f),
         vec3(-0.3f, -0.1f, 1.0f)},
        {actor->right_mirror_camera.get(), data->fwheel_positions[1] + vec3(0.88f, 2.0f, 0.0f),
         vec3(0.3f, -0.1f, 1.0f)},
    };
    // The truck turned a quarter to the left: the mirrors turn with it.
    truck()->set_placement(placement_t(vec3(3.0f, 1.0f, -2.0f), quat_t(std::cos(PI / 4.0f), 0.0f, std::sin(PI / 4.0f), 0.0f)));
    // The quaternion is a turn of 90 degrees about y, which takes z to x. The left direction
    // (-0.3, -0.1, 1) becomes (1, -0.1, 0.3) before scaling, so a mirror that ignored the truck's
    // rotation would be far off.
    const placement_t p = truck()->get_placement();
    for (const auto& m : mirrors) {
        ASSERT_NE(m.camera, nullptr);
        EXPECT_EQ(m.camera->target(), truck());
        vec3 direction = m.direction;
        // The camera stores a unit vector, while the directions in the table have a length of
        // about 1.05.
        direction.normalize();
        EXPECT_NEAR((m.camera->offset - m.offset).length(), 0.0f, 1e-5f);
        EXPECT_NEAR((m.camera->direction - direction).length(), 0.0f, 1e-5f);
        m.camera->update(0.0f);
        // The offset is in the truck's own space, so it is turned by the truck's orientation
        // before the position is added.
        EXPECT_NEAR((m.camera->placement_position - (p.position + p.orientation.rotate(m.offset))).length(), 0.0f,
                    1e-4f);
        // The view axis (-z of the placement) is the turned direction.
        const vec3 view = m.camera->placement_orientation.rotate(vec3(0.0f, 0.0f, -1.0f));
        EXPECT_NEAR((view - p.orientation.rotate(direction)).length(), 0.0f, 1e-4f);
    }
}

}  // namespace
