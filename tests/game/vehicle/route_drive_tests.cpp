// route drive tests: the easy career's truck and trailer driven by their own controls from acme's depot at Testville along the sample roads to Riverworks, turned round in acme's yard, hitched there to a job's trailer and to a single delivery's, and driven out of it forward, the world stepped without drawing
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "game/actors/game_actor.h"
#include "game/control/game_ctrl.h"
#include "game/economy/company.h"
#include "game/economy/economy.h"
#include "game/economy/police.h"
#include "game/management/item/company_item.h"
#include "game/management/item/node_item.h"
#include "game/management/item/road_item.h"
#include "game/physics/physics_actor.h"
#include "game/physics/physics_scene.h"
#include "game/physics/physics_shape.h"
#include "game/vehicle/physics_vehicle_4wheel.h"
#include "game/vehicle/trailer.h"
#include "game/vehicle/vehicle_data.h"
#include "host_api/host_api_exports.h"
#include "host_api/inp_records.h"
#include "mvshared/cvar/cvar.h"
#include "tests/game/management/saved_career.h"
#include "tests/game/vehicle/route_driver.h"
#include "tests/game/vehicle/vehicle_sim_fixture.h"
#include "tests/sample_files.h"

using namespace morva;
using morva_test::driving_rule_t;
using morva_test::route_cursor_t;
using morva_test::route_t;

namespace {

// The game's frame: 60 a second, as its physics steps.
constexpr float FRAME = 1.0f / 60.0f;
// The ray group that meets only the ground's surfaces (roads, prefabs, terrain), and the
// collision groups of the roads' asphalt (/def/material/asphalt.def) and of the prefabs'
// surfaces (the junction's and the yards'); the terrain's is another.
constexpr uint32_t SURFACE_RAY_GROUP = 22;
constexpr uint32_t ASPHALT_GROUP = 13, PREFAB_GROUP = 14;
// The joystick axes of the drive: steering, and throttle and brake on one axis.
constexpr int STEER_AXIS = 0;
constexpr int PEDAL_AXIS = 1;

float flat_distance(const vec3& a, const vec3& b)
{
    return std::hypot(a.x - b.x, a.z - b.z);
}

// What a drive saw, frame by frame.
struct drive_log_t {
    // The most any wheel's lowest point lay below the road surface under its middle, and
    // where that wheel was.
    float deepest = 0.0f;
    vec3 deepest_at{0.0f, 0.0f, 0.0f};
    // Wheel frames with no road surface under the wheel, and where the first was.
    unsigned over_nothing = 0;
    vec3 first_over_nothing{0.0f, 0.0f, 0.0f};
    // Wheel frames on a surface other than a road's or a prefab's (on the terrain beside
    // them), and where the first was.
    unsigned off_asphalt = 0;
    // How far west, east and north the wheels went.
    float lowest_x = 1e9f, highest_x = -1e9f, highest_z = -1e9f;
    vec3 first_off_asphalt{0.0f, 0.0f, 0.0f};
    // The first frame the trailer was not hitched (-1: it always was).
    int unhitched_frame = -1;
    // Frames driven, and the truck's rear axle's farthest distance from the route.
    unsigned frames = 0;
    float off_route = 0.0f;
    // Whether the trailer's axle came to a stop at the route's end.
    bool stopped = false;
};

// The game process fixture; a career is restored into a game controller from a save folder
// written by the test, as the "map" command restores it, and driven through the actor's
// joystick axes as a player with a joystick drives.
class route_drive_test_t : public game_process_fixture_t {
protected:
    void SetUp() override
    {
        game_process_fixture_t::SetUp();
        if (HasFatalFailure())
            return;
        process->last_delta = FRAME;
        // A player's joystick: steering on axis 0, throttle and brake together on axis 1.
        for (const auto& [name, value] : {std::pair{"i_joystick1", "0"}, {"g_joy_axis_steer", "0"},
                                          {"g_joy_axis_throttle", "1"}, {"g_joy_axis_combine", "1"}})
            ASSERT_TRUE(cvar_get(name) && cvar_get(name)->set(value)) << name;
    }
    void TearDown() override
    {
        game.clear();
        unit_system_t::clean_garbage();
        for (const char* name : {"i_joystick1", "g_joy_axis_steer", "g_joy_axis_throttle", "g_joy_axis_combine"})
            if (cvar_t* cvar = cvar_get(name))
                cvar->set_default();
        game_process_fixture_t::TearDown();
    }

    // The easy career saved with its truck at the placement ("(x, y, z) (w; x, y, z)") and
    // its trailer hitched without a placement of its own (so that it comes back in line
    // behind the truck), restored on the sample map. False when it does not start with its
    // truck and hitched trailer.
    bool start(const std::string& placement)
    {
        const std::string economy = morva_test::saved_career_economy(
            sample_file("MORVA_DATA_DIR", "def/economy/initial_saves/easy/game.vkt"), placement);
        if (economy.empty())
            return false;
        write_file("save/1/game.vkt", economy);
        write_file("save/1/info.vkt", "VktNunit\n{\nsave_container : _nameless.0000.0001 {\n name: \"\"\n"
                                      " map_path: \"/map/sample.mbd\"\n economy_path: \"/save/1/game.vkt\"\n"
                                      " time: 480\n file_time: 0\n}\n}\n");
        game.set(usystem->create_unit(game_ctrl_u::unit_descriptor));
        if (!game || !game->restore_game(string::EMPTY, string("/save/1"), string::EMPTY, string("Driver")))
            return false;
        game_actor_u* driver = game->actor.get();
        return driver && driver->live_truck() && driver->trailer && driver->trailer->is_attached() &&
               driver->control_mode == ACTOR_CONTROL_JOYSTICK;
    }

    // A single delivery of machinery from Testville to Riverton in the sample box truck, as
    // the new game page begins one. False when it does not start with its truck and a
    // trailer.
    bool start_single_delivery()
    {
        game.set(usystem->create_unit(game_ctrl_u::unit_descriptor));
        auto token = [](const char* text) {
            token_t out = 0;
            string_to_token(&out, string(text));
            return out;
        };
        if (!game || !game->new_single_delivery_game(string("/def/economy/initial_saves/easy"), token("boxtruck"),
                                                     0x8b0b0bu, token("default"), token("testville"),
                                                     token("riverton"), token("machinery")))
            return false;
        game_actor_u* driver = game->actor.get();
        return driver && driver->live_truck() && driver->trailer && driver->control_mode == ACTOR_CONTROL_JOYSTICK;
    }

    // The road of the map whose centre line runs from one point to the other.
    road_item_u* road_between(const vec3& from, const vec3& to) const
    {
        for (unsigned i = 0; i < game->items.count(); ++i)
            if (road_item_u* road = as_road(game->items.get(i))) {
                vec3 a, b, d;
                road->curve_point(0.0f, &a, &d);
                road->curve_point(1.0f, &b, &d);
                if (flat_distance(a, from) < 0.5f && flat_distance(b, to) < 0.5f)
                    return road;
            }
        return nullptr;
    }
    company_item_u* company_item(const char* name) const
    {
        token_t wanted = 0;
        if (!string_to_token(&wanted, string(name)))
            return nullptr;
        for (unsigned i = 0; i < game->items.count(); ++i) {
            kdop_item_u* item = game->items.get(i);
            if (item && unit_system_t::inherits_from(item->get_descriptor(), &company_item_u::unit_descriptor) &&
                static_cast<company_item_u*>(item)->company == wanted)
                return static_cast<company_item_u*>(item);
        }
        return nullptr;
    }

    // The surface under the point: its height and its collision group. A ray that meets the
    // seam of two triangles exactly can pass between them: it is tried again a little beside.
    bool surface_under(const vec3& p, float* y, uint32_t* group) const
    {
        for (float o : {0.0f, 0.05f, -0.05f}) {
            physics_ray_hit_t hit;
            if (game->physics_scene->ray_cast(SURFACE_RAY_GROUP, vec3(p.x + o, p.y + 3.0f, p.z + o),
                                              vec3(0.0f, -1.0f, 0.0f), 10.0f, &hit) &&
                hit.shape) {
                *y = hit.position.y;
                *group = hit.shape->get_group();
                return true;
            }
        }
        return false;
    }
    void watch_wheel(physics_actor_dynamic_t* wheel, float radius, drive_log_t* log) const
    {
        if (!wheel)
            return;
        const vec3 p = wheel->get_world_placement().position;
        float y = 0.0f;
        uint32_t group = 0;
        if (!surface_under(p, &y, &group)) {
            if (log->over_nothing++ == 0)
                log->first_over_nothing = p;
            return;
        }
        log->lowest_x = std::fmin(log->lowest_x, p.x);
        log->highest_x = std::fmax(log->highest_x, p.x);
        log->highest_z = std::fmax(log->highest_z, p.z);
        if (group != ASPHALT_GROUP && group != PREFAB_GROUP && log->off_asphalt++ == 0)
            log->first_off_asphalt = p;
        if (y - (p.y - radius) > log->deepest) {
            log->deepest = y - (p.y - radius);
            log->deepest_at = p;
        }
    }

    // Drives the career's truck along the route until the middle of its trailer's axle (or,
    // stop_by_truck, of the truck's rear axles) stands still at `stop` metres along it, or
    // the time is up: the engine started by its key once the start countdown is over (when
    // it is not running yet: the key also stops it), then
    // each frame the rule's steering and pedal on the joystick's axes and one frame of the
    // game.
    drive_log_t drive(const route_t& route, float stop, float seconds, bool stop_by_truck = false)
    {
        drive_log_t log;
        game_actor_u* driver = game->actor.get();
        physics_vehicle_4wheel_u* truck = driver->live_truck();
        trailer_actor_u* trailer = driver->trailer.get();
        const driveable_vehicle_data_u* data = truck->definition.get();
        // The middle of the rear axles and the wheelbase, from the truck's wheels.
        vec3 front(0.0f, 0.0f, 0.0f), rear(0.0f, 0.0f, 0.0f);
        for (const vec3& w : data->fwheel_positions)
            front += w * (1.0f / float(data->fwheel_positions.count()));
        for (const vec3& w : data->rwheel_positions)
            rear += w * (1.0f / float(data->rwheel_positions.count()));
        driving_rule_t rule;
        rule.wheelbase = rear.z - front.z;
        route_cursor_t truck_at(route), trailer_at(route);
        bool engine_asked = false;
        for (; log.frames < unsigned(seconds / FRAME) && !log.stopped; ++log.frames) {
            if (!game->starting && !engine_asked && !driver->engine_running) {
                _inp_get_impulse_code(IMPULSE_START_ENGINE)->activated = 1;
                engine_asked = true;
            }
            const placement_t at = truck->get_placement();
            const placement_t rear_axle(at.position + at.orientation.rotate(rear), at.orientation);
            const float s = truck_at.progress(rear_axle.position);
            log.off_route = std::fmax(log.off_route, truck_at.off_line);
            const float to_go = stop - (stop_by_truck ? s : trailer_at.progress(trailer->get_center_placement().position));
            const float speed = truck->get_speed();
            joystick(STEER_AXIS) = -rule.steering(route, rear_axle, s, speed);
            joystick(PEDAL_AXIS) =
                driver->engine_running ? driving_rule_t::pedal(speed, rule.wanted_speed(route, s, to_go)) : 0.0f;
            game->pre_update();
            game->update();

            for (physics_actor_dynamic_t* wheel : truck->wheel_actors)
                watch_wheel(wheel, data->wheel_radius, &log);
            for (physics_actor_dynamic_t* wheel : trailer->wheels)
                watch_wheel(wheel, trailer->definition()->wheel_radius, &log);
            if (log.unhitched_frame < 0 && !trailer->is_attached())
                log.unhitched_frame = int(log.frames);
            log.stopped = to_go < 0.5f && std::fabs(truck->get_speed()) < 0.1f;
        }
        joystick(STEER_AXIS) = joystick(PEDAL_AXIS) = 0.0f;
        return log;
    }
    // Backs the truck at a walking pace onto the standing trailer, steering its rear axle's
    // middle onto the trailer's middle line (the rear of a reversing truck goes the way its
    // wheels turn: pure pursuit of a point on that line 4 m behind the axle), until its hook
    // is near the trailer's; then stops it, hitches the trailer with the attach key and
    // leaves the pedals. The metres backed, or -1 when the hook did not come near within the
    // time.
    float back_onto_trailer(float seconds)
    {
        game_actor_u* driver = game->actor.get();
        physics_vehicle_4wheel_u* truck = driver->live_truck();
        trailer_actor_u* trailer = driver->trailer.get();
        const driveable_vehicle_data_u* data = truck->definition.get();
        vec3 rear(0.0f, 0.0f, 0.0f);
        for (const vec3& w : data->rwheel_positions)
            rear += w * (1.0f / float(data->rwheel_positions.count()));
        const driving_rule_t rule;
        const vec3 kingpin = trailer->get_world_hook();
        const vec3 line = trailer->get_placement().orientation.get_cartes();
        const vec3 from = truck->get_placement().position;
        float backed = -1.0f;
        for (unsigned frame = 0; frame < unsigned(seconds / FRAME); ++frame) {
            const placement_t at = truck->get_placement();
            const vec3 axle = at.position + at.orientation.rotate(rear);
            const vec3 target = kingpin + line * ((axle - kingpin).dot(line) - 4.0f);
            quat_t back = at.orientation;
            back.invert();
            const vec3 local = back.rotate(target - axle);
            const float d2 = local.x * local.x + local.z * local.z;
            const float degrees = std::atan(rule.wheelbase * 2.0f * local.x / d2) * 180.0f / 3.14159265f;
            joystick(STEER_AXIS) = std::fmax(-1.0f, std::fmin(1.0f, degrees / rule.full_lock_degrees));
            const float speed = std::fabs(truck->get_speed());
            if (backed < 0.0f && trailer->is_hook_near())
                backed = flat_distance(at.position, from);
            if (backed >= 0.0f) {
                // The throttle in reverse brakes; once the truck stands, the attach key.
                joystick(PEDAL_AXIS) = -1.0f;
                if (speed < 0.05f) {
                    // Off the pedals for half a second, so that the next throttle takes the
                    // way forward again.
                    _inp_get_impulse_code(IMPULSE_ATTACH)->activated = 1;
                    joystick(STEER_AXIS) = joystick(PEDAL_AXIS) = 0.0f;
                    for (unsigned rest = 0; rest < 30; ++rest) {
                        game->pre_update();
                        game->update();
                    }
                    break;
                }
            } else if (frame < 30) {
                // Off the pedal first: a standing truck takes the way back from the brake
                // only once it was let go.
                joystick(PEDAL_AXIS) = 0.0f;
            } else {
                // The brake pedal drives backwards; the throttle holds the pace.
                joystick(PEDAL_AXIS) = speed < 1.0f ? 0.4f : -0.3f;
            }
            game->pre_update();
            game->update();
        }
        joystick(STEER_AXIS) = joystick(PEDAL_AXIS) = 0.0f;
        return backed;
    }
    static float& joystick(int axis) { return _inp_get_trigger_code(ACTOR_JOYSTICK_TRIGGER)->joystick.axes[axis]; }

};

// The drive between two cities: from acme's depot at Testville down its spur, through the
// junction east of the city, along the country road to Riverton, along its avenue and into
// Riverworks' yard, where the trailer stops at the unload point. Every wheel keeps to the
// roads, none sinks into them, and the trailer stays hitched.
TEST_F(route_drive_test_t, the_easy_careers_truck_takes_its_trailer_from_acme_to_riverworks_on_the_roads)
{
    // In acme's depot gate, facing out of the yard down the spur.
    ASSERT_TRUE(start("(120, 0, 52) (1; 0, 0, 0)")) << messages.all();
    company_item_u* riverworks = company_item("riverworks");
    ASSERT_NE(riverworks, nullptr);
    ASSERT_GE(riverworks->nodes.count(), 2u);
    const vec3 unload = riverworks->nodes.get(1)->position;

    // The junction has square corners and no ground lies beside the roads: like a driver
    // with a trailer, the route keeps to the outside of each right-angled turn (the stem's
    // left side into the junction, the avenue's left side before the yard) and turns wide,
    // so that the trailer, which cuts the corner, keeps its wheels on the asphalt.
    road_item_u* spur = road_between(vec3(120.0f, 0.0f, 12.0f), vec3(120.0f, 0.0f, 60.0f));
    road_item_u* road = road_between(vec3(132.0f, 0.0f, 0.0f), vec3(632.0f, 0.0f, 0.0f));
    road_item_u* yard = road_between(vec3(2540.0f, 0.0f, 80.0f), vec3(2540.0f, 0.0f, 150.0f));
    ASSERT_TRUE(spur && road && yard);
    route_t route;
    route.add_road(*spur, 1.0f, 0.0f, 0.0f, -3.0f);
    route.add(vec3(117.0f, 0.0f, 10.5f));
    route.add_quarter_turn(13.0f, true);
    route.add_road(*road, 0.06f, 0.12f, -2.5f, 0.0f);
    route.add_road(*road, 0.12f, 1.0f);
    for (road = road->get_next_road(); road && road->look == 0; road = road->get_next_road())
        route.add_road(*road, 0.0f, 1.0f);
    ASSERT_NE(road, nullptr) << "Riverton's avenue";
    route.add_road(*road, 0.0f, 0.1f);
    route.add_road(*road, 0.1f, 0.3f, 0.0f, -6.0f);
    route.add_quarter_turn(14.0f, true);
    route.add_road(*yard, 0.1f, 0.8f, -2.0f, -2.0f);
    const float stop = route.nearest(unload, 0.0f, route.length(), nullptr);

    const auto wall = std::chrono::steady_clock::now();
    const drive_log_t log = drive(route, stop, 600.0f);
    const double wall_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count();
    // The unload check of a job measures from the middle of the trailer's axle.
    const float closest = flat_distance(game->actor->trailer->get_center_placement().position, unload);
    const float truck_off = flat_distance(game->actor->live_truck()->get_placement().position, unload);
    std::printf("The drive: %.0f m in %.1f s of game time, %.1f s on the wall clock; the deepest a wheel went below "
                "the road: %.3f m at (%.1f, %.1f, %.1f); the farthest off the route: %.2f m; stopped with the "
                "trailer's axle %.2f m and the truck %.2f m from the unload point.\n",
                double(route.length()), double(log.frames) * FRAME, wall_seconds, double(log.deepest),
                double(log.deepest_at.x), double(log.deepest_at.y), double(log.deepest_at.z), double(log.off_route),
                double(closest), double(truck_off));

    EXPECT_TRUE(log.stopped) << "after " << double(log.frames) * FRAME << " s";
    EXPECT_LT(closest, 10.0f);
    EXPECT_LT(log.deepest, 0.5f);
    EXPECT_EQ(log.over_nothing, 0u) << "first at (" << log.first_over_nothing.x << ", " << log.first_over_nothing.y
                                    << ", " << log.first_over_nothing.z << ")";
    EXPECT_EQ(log.unhitched_frame, -1);
    EXPECT_LT(log.off_route, 2.0f);
    EXPECT_EQ(messages.count_of("[phys"), 0u) << messages.all();
}

// The items under the truck build their collision before its wheels reach them: creeping
// down acme's spur, the front wheels roll onto the junction at its end without dropping.
TEST_F(route_drive_test_t, the_front_wheels_meet_the_next_items_ground_as_they_roll_onto_it)
{
    ASSERT_TRUE(start("(120, 0, 30) (1; 0, 0, 0)")) << messages.all();
    road_item_u* spur = road_between(vec3(120.0f, 0.0f, 12.0f), vec3(120.0f, 0.0f, 60.0f));
    ASSERT_NE(spur, nullptr);
    route_t route;
    route.add_road(*spur, 1.0f, 0.0f);
    route.add(vec3(120.0f, 0.0f, 0.0f));
    // The trailer's axle stops 10 m short of the junction, with the truck's front wheels on it.
    const drive_log_t log = drive(route, route.nearest(vec3(120.0f, 0.0f, 22.0f), 0.0f, 100.0f, nullptr), 60.0f);
    EXPECT_TRUE(log.stopped);
    for (unsigned wheel = 0; wheel < 2; ++wheel)
        EXPECT_LT(game->actor->live_truck()->wheel_actors[wheel]->get_world_placement().position.z, 11.0f)
            << "front wheel " << wheel << " a metre or more onto the junction";
    EXPECT_EQ(log.over_nothing, 0u) << "first at (" << log.first_over_nothing.x << ", " << log.first_over_nothing.y
                                    << ", " << log.first_over_nothing.z << ")";
    EXPECT_LT(log.deepest, 0.05f);
}

// Acme's yard at Testville is wide enough for a rig to turn round in: the easy career's
// truck and trailer from the garage on the spur, facing the yard, drive in through the gate,
// swing out to the right and round to the left through the yard's open half, and leave it
// forward down the spur's southbound lane, every wheel on the asphalt of the spur and the
// yard, clear of the shed, and the trailer hitched throughout.
TEST_F(route_drive_test_t, a_rig_from_testvilles_garage_turns_round_in_acmes_yard_and_leaves_it_forward)
{
    ASSERT_TRUE(start("(117.75, 0, 40) (0; 0, 1, 0)")) << messages.all();
    route_t route;
    route.add(vec3(117.75f, 0.0f, 30.0f));
    route.add(vec3(117.75f, 0.0f, 64.0f));
    // Right on 8 m, then left round on 10 m until it faces out of the yard in the line of
    // the southbound lane, 4.5 m left of the way in, then down the spur: the right turn's
    // angle is the one after which the left one comes out there.
    const float swing = std::acos((4.5f + 8.0f - 10.0f) / (8.0f + 10.0f)) * 180.0f / 3.14159265f;
    route.add_turn(8.0f, swing, true);
    route.add_turn(10.0f, 180.0f + swing, false);
    ASSERT_NEAR(route.at(route.length()).x, 122.25f, 0.05f);
    route.add_straight(route.at(route.length()).z - 20.0f);
    // The trailer's axle stops 40 m up the spur, the truck well before the junction.
    const drive_log_t log = drive(route, route.nearest(vec3(122.25f, 0.0f, 40.0f), route.length() - 60.0f, 60.0f, nullptr),
                                  120.0f);
    const placement_t at = game->actor->live_truck()->get_placement();
    std::printf("The turn in acme's yard: %.1f s of game time, the farthest off the route %.2f m, the wheels between "
                "x %.1f and %.1f and up to z %.1f, the truck stopped at (%.1f, %.1f).\n",
                double(log.frames) * FRAME, double(log.off_route), double(log.lowest_x), double(log.highest_x),
                double(log.highest_z), double(at.position.x), double(at.position.z));
    EXPECT_TRUE(log.stopped) << "after " << double(log.frames) * FRAME << " s";
    EXPECT_EQ(log.unhitched_frame, -1);
    EXPECT_EQ(log.over_nothing, 0u);
    EXPECT_EQ(log.off_asphalt, 0u) << "first at (" << log.first_off_asphalt.x << ", " << log.first_off_asphalt.y
                                   << ", " << log.first_off_asphalt.z << ")";
    // The rule runs wide out of the tight left turn by up to 3 m before it settles in the
    // lane.
    EXPECT_LT(log.off_route, 3.5f);
    EXPECT_LT(at.position.z, 40.0f);
    EXPECT_LT(at.orientation.get_cartes().z, -0.99f) << "facing down the spur";
    EXPECT_EQ(messages.count_of("[phys"), 0u) << messages.all();
}

// The single delivery starts hitched to the job's trailer on acme's trailer spot, the truck
// in front of it facing out of the yard, and the rig drives straight out of the yard and
// down the spur's southbound lane, every wheel on the yard's and the spur's asphalt, with no
// offence: so does a career's truck hitched to a job's trailer there.
TEST_F(route_drive_test_t, the_single_delivery_starts_hitched_at_acmes_trailer_spot_and_drives_out_of_the_yard_forward)
{
    ASSERT_TRUE(start_single_delivery()) << messages.all();
    company_item_u* acme = company_item("acme");
    ASSERT_NE(acme, nullptr);
    ASSERT_GE(acme->nodes.count(), 3u);
    const node_item_u* spot = acme->nodes.get(2);
    physics_vehicle_4wheel_u* truck = game->actor->live_truck();
    trailer_actor_u* trailer = game->actor->trailer.get();
    EXPECT_TRUE(trailer->is_attached());
    // Both face the way the spot does; the trailer stands ahead of the spot, the truck ahead
    // of the trailer.
    const placement_t truck_at = truck->get_placement(), trailer_at = trailer->get_placement();
    const vec3 out = spot->unit_direction();
    EXPECT_GT(truck_at.orientation.get_cartes().dot(out), 0.999f);
    EXPECT_GT(trailer_at.orientation.get_cartes().dot(out), 0.999f);
    const float trailer_ahead = (trailer_at.position - spot->position).dot(out);
    const float truck_ahead = (truck_at.position - spot->position).dot(out);
    std::printf("The trailer stands %.2f m and the truck %.2f m ahead of the spot at (%.2f, %.2f).\n",
                double(trailer_ahead), double(truck_ahead), double(spot->position.x), double(spot->position.z));
    EXPECT_GT(trailer_ahead, 0.0f);
    EXPECT_GT(truck_ahead, trailer_ahead + 5.0f);

    route_t route;
    route.add(truck_at.position - out * 10.0f);
    route.add(truck_at.position);
    route.add_straight(truck_at.position.z - 20.0f);
    // Out of the yard and down the spur until the trailer's axle is 30 m up the spur.
    const drive_log_t log = drive(route, route.nearest(vec3(122.25f, 0.0f, 30.0f), 0.0f, route.length(), nullptr),
                                  90.0f);
    const placement_t at = truck->get_placement();
    EXPECT_TRUE(log.stopped) << "after " << double(log.frames) * FRAME << " s";
    EXPECT_EQ(log.unhitched_frame, -1);
    EXPECT_EQ(log.over_nothing, 0u);
    EXPECT_EQ(log.off_asphalt, 0u) << "first at (" << log.first_off_asphalt.x << ", " << log.first_off_asphalt.y
                                   << ", " << log.first_off_asphalt.z << ")";
    EXPECT_LT(log.off_route, 1.0f);
    EXPECT_LT(at.position.z, 30.0f) << "down the spur";
    EXPECT_NEAR(at.position.x, 122.25f, 1.0f) << "in the southbound lane";
    ASSERT_NE(game->police.get(), nullptr);
    EXPECT_EQ(game->police->get_general_meter(), 0.0f);
    EXPECT_EQ(messages.count_of("[phys"), 0u) << messages.all();
}

// A career's truck that takes a job at acme's reporting point: its own trailer, hitched
// behind it, goes to the job and stands on the yard's trailer spot, facing out. The truck
// turns round in the yard before the trailer (out to the right, round to the left into the
// spot's line), backs straight onto it, hitches it with the attach key and drives the rig
// out of the yard forward: every wheel on the yard's asphalt, no wheel of the turn near the
// standing trailer.
TEST_F(route_drive_test_t, a_truck_taking_a_job_at_acme_turns_backs_onto_the_trailer_and_drives_the_rig_out_forward)
{
    ASSERT_TRUE(start("(117.75, 0, 66) (0; 0, 1, 0)")) << messages.all();
    company_item_u* item = company_item("acme");
    ASSERT_NE(item, nullptr);
    ASSERT_GE(item->nodes.count(), 3u);
    // The job as the job offer page starts it with the player's own trailer hitched.
    token_t machinery = 0;
    ASSERT_TRUE(string_to_token(&machinery, string("machinery")));
    cargo_permanent_u* cargo = game->find_cargo(machinery);
    company_u* acme = nullptr;
    token_t testville = 0;
    ASSERT_TRUE(string_to_token(&testville, string("testville")));
    ASSERT_GE(game->find_company_in_city(testville, &acme), 0);
    ASSERT_TRUE(cargo && acme);
    placement_t spot;
    spot.position = item->nodes.get(2)->position;
    spot.orientation.set_cartes(item->nodes.get(2)->unit_direction());
    ASSERT_TRUE(acme->start_job(*game->economy.get(), cargo, spot, false));
    trailer_actor_u* trailer = game->actor->trailer.get();
    ASSERT_NE(trailer, nullptr);
    ASSERT_FALSE(trailer->is_attached());
    const placement_t standing = trailer->get_placement();

    // The turn: right on 6 m, then left round on 6 m into the line of the spur's southbound
    // lane, 4.5 m left of the way in, and 4 m on.
    route_t turn;
    turn.add(vec3(117.75f, 0.0f, 50.0f));
    turn.add(vec3(117.75f, 0.0f, 70.0f));
    const float swing = std::acos((4.5f + 6.0f - 6.0f) / (6.0f + 6.0f)) * 180.0f / 3.14159265f;
    turn.add_turn(6.0f, swing, true);
    turn.add_turn(6.0f, 180.0f + swing, false);
    ASSERT_NEAR(turn.at(turn.length()).x, 122.25f, 0.05f);
    turn.add_straight(8.0f);
    const drive_log_t turned = drive(turn, turn.length() - 4.0f, 60.0f, true);
    EXPECT_TRUE(turned.stopped) << "after " << double(turned.frames) * FRAME << " s";
    EXPECT_EQ(turned.off_asphalt, 0u) << "first at (" << turned.first_off_asphalt.x << ", "
                                      << turned.first_off_asphalt.y << ", " << turned.first_off_asphalt.z << ")";
    EXPECT_LT(turned.off_route, 2.0f);
    // The trailer was not touched: it stands where the job set it down.
    EXPECT_LT((trailer->get_placement().position - standing.position).length(), 0.05f);

    const float backed = back_onto_trailer(60.0f);
    std::printf("The turn: %.1f s, the farthest off the route %.2f m; backed %.1f m onto the trailer.\n",
                double(turned.frames) * FRAME, double(turned.off_route), double(backed));
    EXPECT_GT(backed, 0.0f) << "the hook never came near the trailer's";
    EXPECT_LT(backed, 16.0f);
    ASSERT_TRUE(trailer->is_attached());

    // Hitched, the rig drives straight out and down the spur.
    physics_vehicle_4wheel_u* truck = game->actor->live_truck();
    const placement_t at = truck->get_placement();
    route_t out;
    out.add(at.position - at.orientation.get_cartes() * 10.0f);
    out.add(at.position);
    out.add_straight(at.position.z - 20.0f);
    const drive_log_t left = drive(out, out.nearest(vec3(122.25f, 0.0f, 30.0f), 0.0f, out.length(), nullptr), 90.0f);
    EXPECT_TRUE(left.stopped) << "after " << double(left.frames) * FRAME << " s";
    EXPECT_EQ(left.unhitched_frame, -1);
    EXPECT_EQ(left.off_asphalt, 0u) << "first at (" << left.first_off_asphalt.x << ", " << left.first_off_asphalt.y
                                    << ", " << left.first_off_asphalt.z << ")";
    EXPECT_LT(left.off_route, 1.0f);
    EXPECT_LT(truck->get_placement().position.z, 30.0f) << "down the spur";
    EXPECT_EQ(game->police->get_general_meter(), 0.0f);
    EXPECT_EQ(messages.count_of("[phys"), 0u) << messages.all();
}

}  // namespace
