// route drive tests: the easy career's truck and trailer driven by their own controls from acme's depot at Testville along the sample roads to Riverworks, the world stepped without drawing
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "game/actors/game_actor.h"
#include "game/commands/game_bindings.h"
#include "game/control/game_ctrl.h"
#include "game/game_proc.h"
#include "game/management/item/company_item.h"
#include "game/management/item/node_item.h"
#include "game/management/item/road_item.h"
#include "game/physics/physics_actor.h"
#include "game/physics/physics_scene.h"
#include "game/vehicle/physics_vehicle_4wheel.h"
#include "game/vehicle/trailer.h"
#include "game/vehicle/vehicle_data.h"
#include "host_api/host_api_exports.h"
#include "host_api/inp_records.h"
#include "morvane/inp_host.h"
#include "mvshared/bindery/bindery.h"
#include "mvshared/cvar/cvar.h"
#include "mvshared/def/def_unit.h"
#include "mvshared/resource/resource_loader.h"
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
// The ray group that meets only the ground's surfaces (roads, prefabs, terrain).
constexpr uint32_t SURFACE_RAY_GROUP = 22;
// The joystick axes of the drive: steering, and throttle and brake on one axis.
constexpr int STEER_AXIS = 0;
constexpr int PEDAL_AXIS = 1;

resource_loader_t def_loader(".def", &def_u::unit_descriptor);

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
    // The first frame the trailer was not hitched (-1: it always was).
    int unhitched_frame = -1;
    // Frames driven, and the truck's rear axle's farthest distance from the route.
    unsigned frames = 0;
    float off_route = 0.0f;
    // Whether the trailer's axle came to a stop at the route's end.
    bool stopped = false;
};

// The game's bindings, its input tables and a game process (frames of 1/60 s, the
// materials' collision groups) over the game scene fixture; a career is restored into a
// game controller from a save folder written by the test, as the "map" command restores
// it, and driven through the actor's joystick axes as a player with a joystick drives.
class route_drive_test_t : public game_scene_fixture_t {
protected:
    void SetUp() override
    {
        game_scene_fixture_t::SetUp();
        if (HasFatalFailure())
            return;
        add_loader(&def_loader);
        {
            bindery_t bindery(BINDERY_REGISTER);
            register_game_bindings(bindery);
        }
        inp_setup();
        process = std::make_unique<game_proc_t>();
        process->last_delta = FRAME;
        process->load_substance_groups();
        // A player's joystick: steering on axis 0, throttle and brake together on axis 1.
        for (const auto& [name, value] : {std::pair{"i_joystick1", "0"}, {"g_joy_axis_steer", "0"},
                                          {"g_joy_axis_throttle", "1"}, {"g_joy_axis_combine", "1"}})
            ASSERT_TRUE(cvar_get(name) && cvar_get(name)->set(value)) << name;
    }
    void TearDown() override
    {
        game.clear();
        unit_system_t::clean_garbage();
        process.reset();
        for (const char* name : {"i_joystick1", "g_joy_axis_steer", "g_joy_axis_throttle", "g_joy_axis_combine"})
            if (cvar_t* cvar = cvar_get(name))
                cvar->set_default();
        inp_teardown();
        {
            bindery_t bindery(BINDERY_UNREGISTER);
            register_game_bindings(bindery);
        }
        game_scene_fixture_t::TearDown();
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

    // The height of the ground's surface under the point. A ray that meets the seam of two
    // triangles exactly can pass between them: it is tried again a little beside.
    bool surface_under(const vec3& p, float* y) const
    {
        for (float o : {0.0f, 0.05f, -0.05f}) {
            physics_ray_hit_t hit;
            if (game->physics_scene->ray_cast(SURFACE_RAY_GROUP, vec3(p.x + o, p.y + 3.0f, p.z + o),
                                              vec3(0.0f, -1.0f, 0.0f), 10.0f, &hit) &&
                hit.shape) {
                *y = hit.position.y;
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
        if (!surface_under(p, &y)) {
            if (log->over_nothing++ == 0)
                log->first_over_nothing = p;
            return;
        }
        if (y - (p.y - radius) > log->deepest) {
            log->deepest = y - (p.y - radius);
            log->deepest_at = p;
        }
    }

    // Drives the career's truck along the route until the middle of its trailer's axle
    // stands still at `stop` metres along it, or the time is up: the engine started by its
    // key once the start countdown is over, then each frame the rule's steering and pedal
    // on the joystick's axes and one frame of the game.
    drive_log_t drive(const route_t& route, float stop, float seconds)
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
            if (!game->starting && !engine_asked) {
                _inp_get_impulse_code(IMPULSE_START_ENGINE)->activated = 1;
                engine_asked = true;
            }
            const placement_t at = truck->get_placement();
            const placement_t rear_axle(at.position + at.orientation.rotate(rear), at.orientation);
            const float s = truck_at.progress(rear_axle.position);
            log.off_route = std::fmax(log.off_route, truck_at.off_line);
            const float to_go = stop - trailer_at.progress(trailer->get_center_placement().position);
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
    static float& joystick(int axis) { return _inp_get_trigger_code(ACTOR_JOYSTICK_TRIGGER)->joystick.axes[axis]; }

    std::unique_ptr<game_proc_t> process;
    owner_ptr_t<game_ctrl_u> game;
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

}  // namespace
