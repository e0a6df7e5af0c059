// road check tests: city arrival with its greeting, speeding in and out of cities and driving into a crossing against its light, on maps built from map sources
#include <gtest/gtest.h>


#include <cstring>
#include <map>
#include <string>

#include "game/management/item/item_data.h"
#include "game/management/item/items.h"
#include "game/management/item/prefab_desc.h"
#include "game/management/item/prefab_item.h"
#include "game/management/item/road_network.h"
#include "game/management/light_timer_state.h"
#include "game/management/traffic_light_timer.h"
#include "game/management/resource_server.h"
#include "game/vehicle/vehicle_links.h"
#include "mvshared/bindery/bindery.h"
#include "mvshared/lcl/localize.h"
#include "tests/game/actors/hud_fixture.h"
#include "tests/game/segments/prefab_source.h"
#include "tests/sample_files.h"
#include "tools/mapgen/map_build.h"

using namespace morva;

namespace morva {

// A junction light timer whose state the test sets.
class light_timer_double_t : public light_timer_state_t {
public:
    uint32_t get_light_state() const override { return state; }
    uint32_t state = 0;
};

// The game controller of the display tests whose junction light timers are doubles (or,
// with timers cleared, none as the controller answers without its timers).
class road_check_ctrl_u : public hud_test_ctrl_u {
    MV_UNIT_CLASS(road_check_ctrl_u, hud_test_ctrl_u)
public:
    const light_timer_state_t* junction_light_timer(uint32_t roads) const override
    {
        if (real)
            return hud_test_ctrl_u::junction_light_timer(roads);
        if (!timers)
            return nullptr;
        return roads == 3 ? &three : roads == 4 ? &four : roads == 5 ? &five : nullptr;
    }
    light_timer_double_t three, four, five;
    bool timers = true;
    // The world's own timers answer instead of the doubles.
    bool real = false;
};

}  // namespace morva

MV_UNIT_DEFINE(road_check_ctrl_u)

namespace {

const char* translate(const char* tag)
{
    if (!strcmp(tag, "ui_welcome_to"))
        return "Welcome to $CITY$!";
    return nullptr;
}

// Adds up what the actor reports to the police, by offence.
class recording_police_t : public vehicle_police_link_t {
public:
    void add_offence(uint32_t offence, float amount) override { meters[offence] += amount; }
    std::map<uint32_t, float> meters;
};

// Crossings of 3, 4 and 5 roads, nodes 10 m from the centre, directions into it.
const char* const CROSSING_3 = R"(node
position -10 0 0
direction 1 0 0
node
position 10 0 0
direction -1 0 0
node
position 0 0 10
direction 0 0 -1
)";
const char* const CROSSING_4 = R"(node
position -10 0 0
direction 1 0 0
node
position 10 0 0
direction -1 0 0
node
position 0 0 10
direction 0 0 -1
node
position 0 0 -10
direction 0 0 1
)";
const char* const CROSSING_5 = R"(node
position -10 0 0
direction 1 0 0
node
position 10 0 0
direction -1 0 0
node
position 0 0 10
direction 0 0 -1
node
position 0 0 -10
direction 0 0 1
node
position 7 0 7
direction -1 0 -1
)";

// The crossings: the 3-road one at the origin, the 4-road one at x 100, the 5-road one at
// x 200, each with a road ending on every node ("r3_0" on node 0 ...); a road apart
// ("lone"), and a plain prefab ("depot", of the 3-road definition without lights). The
// city roads "city_a" and "city_b" begin on city nodes, "open" does not; the city items
// of "faraway" (first in the list, 1 km away), "nearby" (50 m away) and one without its
// city 20 m away.
std::string map_source(bool cities)
{
    std::string s;
    auto crossing = [&](const std::string& name, unsigned definition, float x, unsigned nodes) {
        const float at[5][2] = {{-10, 0}, {10, 0}, {0, 10}, {0, -10}, {7, 7}};
        const float out[5][2] = {{-40, 0}, {40, 0}, {0, 40}, {0, -40}, {30, 30}};
        for (unsigned k = 0; k < nodes; ++k) {
            s += "node " + name + "_n" + std::to_string(k) + " " + std::to_string(x + at[k][0]) + " 0 " +
                 std::to_string(at[k][1]) + "\n";
            s += "node " + name + "_o" + std::to_string(k) + " " + std::to_string(x + out[k][0]) + " 0 " +
                 std::to_string(out[k][1]) + "\n";
        }
        s += "item prefab_item " + name + " flags=0x80000 nodes=" + name + "_n0 definition=" +
             std::to_string(definition) + "\n";
        for (unsigned k = 0; k < nodes; ++k)
            s += "item road_item r" + name.substr(1) + "_" + std::to_string(k) + " nodes=" + name + "_o" +
                 std::to_string(k) + "," + name + "_n" + std::to_string(k) + "\n";
    };
    crossing("c3", 0, 0.0f, 3);
    crossing("c4", 1, 100.0f, 4);
    crossing("c5", 2, 200.0f, 5);
    s += "node d0 -10 0 300\nnode d1 10 0 300\nnode d2 0 0 310\n";
    s += "item prefab_item depot nodes=d0 definition=0\n";
    s += "node l0 0 0 -400\nnode l1 0 0 -450\nitem road_item lone nodes=l0,l1\n";
    s += "node ca 500 0 0 flags=0x1000000\nnode cb 520 0 0 flags=0x1000000\nnode cc 540 0 0 flags=0x1000000\n";
    s += "node oa 560 0 0\nnode ob 580 0 0\n";
    s += "item road_item city_a nodes=ca,cb\nitem road_item city_b nodes=cb,cc\nitem road_item open nodes=oa,ob\n";
    if (cities) {
        s += "node far 0 0 1000\nnode near 50 0 0\nnode ghost 20 0 0\n";
        s += "item city_item far_area nodes=far city=faraway\nitem city_item near_area nodes=near city=nearby\n";
        s += "item city_item ghost_area nodes=ghost\n";
    }
    return s;
}

class road_check_test_t : public hud_fixture_t {
protected:
    const unit_descriptor_t& world_class() const override
    {
        unit_system_t::get_default()->get_bank().register_class(road_check_ctrl_u::unit_descriptor);
        return road_check_ctrl_u::unit_descriptor;
    }

    void SetUp() override
    {
        hud_fixture_t::SetUp();
        if (HasFatalFailure())
            return;
        lcl_set_callback(translate);
        set_vehicle_police_link(&police);
        unit_bank_t& classes = usystem->get_bank();
        classes.register_class(resource_server_u::unit_descriptor);
        {
            bindery_t bindery(BINDERY_REGISTER);
            ASSERT_TRUE(register_map_item_units(bindery));
        }
        world->resource_server.set(usystem->create_unit(resource_server_u::unit_descriptor));
        resource_server_u* server = world->resource_server.get();
        ASSERT_NE(server, nullptr);
        ASSERT_TRUE(server->prefabs.resize(3));
        const char* const sources[] = {CROSSING_3, CROSSING_4, CROSSING_5};
        for (unsigned i = 0; i < 3; ++i) {
            const std::string path = "prefab/cross" + std::to_string(i) + ".zdd";
            write_file(path, morva_test::compile_prefab_source(sources[i]));
            server->prefabs[i].prefab = obtain_prefab_desc(string(("/" + path).c_str()));
            ASSERT_TRUE(server->prefabs[i].prefab) << messages.all();
        }
    }

    void TearDown() override
    {
        named.clear();
        if (world)
            world->clear_map();
        if (actor && actor->truck)
            actor->truck->current_item.clear();
        if (actor)
            actor->previous_item.clear();
        unit_system_t::clean_garbage();
        set_vehicle_police_link(nullptr);
        cities.clear();
        {
            bindery_t bindery(BINDERY_UNREGISTER);
            register_map_item_units(bindery);
        }
        hud_fixture_t::TearDown();
    }

    // The map of map_source built into the world, with the tests' city items.
    // extra: further lines of the map source.
    void build(bool with_cities = true, const std::string& extra = "")
    {
        const char* const city_units[][2] = {{"city.nearby", "Nearby Town"}, {"city.faraway", "Faraway"}};
        for (const auto& c : city_units) {
            ASSERT_TRUE(cities.resize(cities.count() + 1));
            cities.last().set(usystem->create_unit(city_data_u::unit_descriptor));
            city_data_u* city = static_cast<city_data_u*>(cities.last().get());
            ASSERT_TRUE(city && city->set_name(c[0]));
            city->city_name.copy(string(c[1]));
        }
        mapgen::map_source_t source;
        ASSERT_TRUE(
            mapgen::parse_map_source("road_checks.mts", map_source(with_cities) + extra, mapgen::known_kinds(), source));
        ASSERT_TRUE(mapgen::build_map(source, *world.get())) << messages.all();
        for (unsigned i = 0; i < source.items.size(); ++i)
            named[source.items[i].name] = world->items.get(i);
    }

    road_check_ctrl_u* checks_ctrl() const { return static_cast<road_check_ctrl_u*>(world.get()); }

    // One frame of the actor with the truck standing on the item in the surface group.
    void on(const std::string& name, uint32_t group = 14, float dt = 0.1f)
    {
        kdop_item_u* item = name.empty() ? nullptr : named.at(name);
        truck()->current_item = item;
        truck()->current_item_group = group;
        frames(1, dt);
    }

    // The red-light meter after the truck came from the item into the crossing with the
    // timer of the crossing's size in the state.
    float enter(const std::string& from, const std::string& crossing, uint32_t state)
    {
        police.meters.clear();
        checks_ctrl()->three.state = checks_ctrl()->four.state = checks_ctrl()->five.state = state;
        on(from);
        on(crossing);
        return police.meters[5];
    }

    // The truck moving at the speed in miles per hour.
    void drive_at(float mph) { truck()->speed = mph / 0.6213712f / 3.6f; }

    recording_police_t police;
    unit_owner_array_t cities;
    std::map<std::string, kdop_item_u*> named;
};

TEST_F(road_check_test_t, speeding_counts_by_the_frame_time_above_the_limit_of_city_or_open_road)
{
    const struct {
        bool in_city;
        float mph;
        bool speeding;
    } cases[] = {{true, 49.99f, false}, {true, 50.1f, true}, {false, 85.0f, false}, {false, 85.1f, true},
                 {false, 60.0f, false}, {true, 0.0f, false}};
    for (const auto& c : cases) {
        police.meters.clear();
        actor->in_city = c.in_city;
        drive_at(c.mph);
        on("", 0, 0.25f);
        EXPECT_EQ(actor->in_city, c.in_city) << "no item under the truck keeps the city state";
        EXPECT_NEAR(police.meters[3], c.speeding ? 0.25f : 0.0f, 1e-6f) << c.in_city << " " << c.mph;
        EXPECT_EQ(police.meters.count(5), 0u);
    }
}

TEST_F(road_check_test_t, the_city_state_follows_the_node_and_limits_the_speed)
{
    build();
    drive_at(60.0f);
    on("open");
    EXPECT_FALSE(actor->in_city);
    EXPECT_FLOAT_EQ(police.meters[3], 0.0f);
    on("city_a");
    EXPECT_TRUE(actor->in_city);
    EXPECT_NEAR(police.meters[3], 0.1f, 1e-6f);
    // A prefab's first node without the flag leaves the city too.
    on("depot");
    EXPECT_FALSE(actor->in_city);
}

TEST_F(road_check_test_t, a_city_node_after_open_road_greets_once_with_the_nearest_city)
{
    build();
    on("open");
    EXPECT_FALSE(shown(HUD_MESSAGE_PANEL));
    on("city_a", 14, 0.5f);
    EXPECT_TRUE(shown(HUD_MESSAGE_PANEL));
    EXPECT_EQ(text_of(HUD_MESSAGE_TEXT), "Welcome to Nearby Town!");
    EXPECT_FLOAT_EQ(hud()->message_time(), 10.0f);
    // From one city node to the next: no second greeting, the message runs down.
    on("city_b", 14, 0.5f);
    EXPECT_FLOAT_EQ(hud()->message_time(), 9.5f);
    on("city_a", 14, 0.5f);
    EXPECT_FLOAT_EQ(hud()->message_time(), 9.0f);
    // Out and in again greets again.
    on("open", 14, 0.5f);
    on("city_b", 14, 0.5f);
    EXPECT_FLOAT_EQ(hud()->message_time(), 10.0f);
    EXPECT_EQ(text_of(HUD_MESSAGE_TEXT), "Welcome to Nearby Town!");
}

TEST_F(road_check_test_t, a_city_node_without_cities_enters_the_city_silently)
{
    build(false);
    on("open");
    on("city_a");
    EXPECT_TRUE(actor->in_city);
    EXPECT_FALSE(shown(HUD_MESSAGE_PANEL));
}

TEST_F(road_check_test_t, entering_a_crossing_from_a_road_against_its_light_is_reported)
{
    build();
    // (road, crossing, state, reported): a 3-road crossing gives each approach its own
    // two states; a 4-road one shares them between opposite approaches.
    const struct {
        const char* from;
        const char* crossing;
        uint32_t state;
        bool reported;
    } cases[] = {
        {"r3_1", "c3", 2, false}, {"r3_1", "c3", 3, false}, {"r3_1", "c3", 4, true}, {"r3_1", "c3", 1, true},
        {"r3_0", "c3", 0, false}, {"r3_0", "c3", 1, false}, {"r3_0", "c3", 2, true}, {"r3_2", "c3", 5, false},
        {"r3_2", "c3", 0, true},  {"r4_0", "c4", 0, false}, {"r4_0", "c4", 1, false}, {"r4_0", "c4", 2, true},
        {"r4_2", "c4", 0, false}, {"r4_2", "c4", 1, false}, {"r4_2", "c4", 3, true},  {"r4_1", "c4", 2, false},
        {"r4_1", "c4", 3, false}, {"r4_1", "c4", 0, true},  {"r4_3", "c4", 2, false}, {"r4_3", "c4", 3, false},
        {"r4_3", "c4", 1, true},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(enter(c.from, c.crossing, c.state), c.reported ? 100.0f : 0.0f)
            << c.from << " into " << c.crossing << " at state " << c.state;
}

TEST_F(road_check_test_t, the_worlds_own_timers_give_each_approach_its_red_and_green_phases)
{
    build();
    checks_ctrl()->make_light_timers();
    checks_ctrl()->real = true;
    traffic_light_timer_u* four = checks_ctrl()->light_timer(2);
    ASSERT_NE(four, nullptr);
    // (seconds the timer advances, road, reported): step 0 is green for r4_0, step 2 for
    // r4_1.
    const struct {
        float seconds;
        const char* from;
        bool reported;
    } cases[] = {{0.0f, "r4_0", false}, {0.0f, "r4_1", true}, {11.5f, "r4_0", true}, {0.0f, "r4_1", false}};
    for (const auto& c : cases) {
        four->update(c.seconds);
        police.meters.clear();
        on(c.from);
        on("c4");
        EXPECT_FLOAT_EQ(police.meters[5], c.reported ? 100.0f : 0.0f) << c.from << " at step " << four->step;
    }
}

TEST_F(road_check_test_t, on_the_sample_junction_a_road_in_its_red_phase_gives_the_offence_and_in_its_green_none)
{
    // The sample T junction (prefab definition 3) with lights, placed as the sample map places
    // it from its west node, with a road ending on its west and on its east node.
    resource_server_u* server = world->resource_server.get();
    ASSERT_TRUE(server->prefabs.resize(4));
    write_file("prefab/t_junction.zdd",
               morva_test::compile_prefab_source(sample_file("MORVA_DATA_SRC", "prefab/t_junction.zds")));
    server->prefabs[3].prefab = obtain_prefab_desc(string("/prefab/t_junction.zdd"));
    ASSERT_TRUE(server->prefabs[3].prefab) << messages.all();
    build(true, "node tj_w 700 0 0\nnode tj_e 724 0 0 dir=-1,0,0\nnode tj_s 712 0 12 dir=0,0,-1\n"
                "node tj_wo 640 0 0\nnode tj_eo 784 0 0 dir=-1,0,0\n"
                "item prefab_item tj flags=0x80000 nodes=tj_w definition=3\n"
                "item road_item tj_west nodes=tj_wo,tj_w\nitem road_item tj_east nodes=tj_eo,tj_e\n");
    ASSERT_EQ(named.at("tj")->get_node_count(), 3u);
    checks_ctrl()->make_light_timers();
    checks_ctrl()->real = true;
    traffic_light_timer_u* three = checks_ctrl()->light_timer(3);
    ASSERT_NE(three, nullptr);
    // Step 0 is the west's green; 8 s later (its 6 s of go and 2 s of change) the east's.
    const struct {
        float seconds;
        const char* from;
        bool reported;
    } cases[] = {{0.0f, "tj_west", false}, {0.0f, "tj_east", true}, {8.5f, "tj_east", false}, {0.0f, "tj_west", true}};
    for (const auto& c : cases) {
        three->update(c.seconds);
        police.meters.clear();
        on(c.from);
        on("tj");
        EXPECT_FLOAT_EQ(police.meters[5], c.reported ? 100.0f : 0.0f) << c.from << " at step " << three->step;
    }
}

TEST_F(road_check_test_t, the_road_network_joins_roads_through_the_sample_junction)
{
    // The sample T junction placed from its west node, a road ending on its west and one
    // starting on its south node, and a road apart.
    resource_server_u* server = world->resource_server.get();
    ASSERT_TRUE(server->prefabs.resize(4));
    write_file("prefab/t_junction.zdd",
               morva_test::compile_prefab_source(sample_file("MORVA_DATA_SRC", "prefab/t_junction.zds")));
    server->prefabs[3].prefab = obtain_prefab_desc(string("/prefab/t_junction.zdd"));
    ASSERT_TRUE(server->prefabs[3].prefab) << messages.all();
    build(true, "node tj_w 700 0 0\nnode tj_e 724 0 0\nnode tj_s 712 0 12 dir=0,0,1\n"
                "node tj_wo 640 0 0\nnode tj_so 712 0 60 dir=0,0,1\nnode apart_a 0 0 900\nnode apart_b 100 0 900\n"
                "item road_item tj_west nodes=tj_wo,tj_w\nitem road_item tj_south nodes=tj_s,tj_so\n"
                "item road_item apart nodes=apart_a,apart_b\n"
                "item prefab_item tj flags=0x80000 nodes=tj_w definition=3\n");
    ASSERT_EQ(named.at("tj")->get_node_count(), 3u);
    EXPECT_TRUE(road_network_joins(named.at("tj_south"), named.at("tj_west")));
    EXPECT_TRUE(road_network_joins(named.at("tj_west"), named.at("tj_south")));
    EXPECT_TRUE(road_network_joins(named.at("tj"), named.at("tj_south")));
    EXPECT_FALSE(road_network_joins(named.at("tj_south"), named.at("apart")));
}

TEST_F(road_check_test_t, a_crossing_is_checked_once_per_entry_and_only_from_a_road_ending_on_it)
{
    build();
    // Standing on the crossing from the start.
    checks_ctrl()->three.state = 4;
    on("c3");
    EXPECT_EQ(police.meters.count(5), 0u);
    // Staying on it, then back onto it from another prefab, from a road elsewhere, on
    // another surface group.
    on("c3");
    EXPECT_FLOAT_EQ(enter("depot", "c3", 4), 0.0f);
    EXPECT_FLOAT_EQ(enter("lone", "c3", 4), 0.0f);
    police.meters.clear();
    on("r3_1");
    on("c3", 13);
    EXPECT_FLOAT_EQ(police.meters[5], 0.0f);
    // A crossing without the lights flag.
    named["c3"]->flags &= ~PREFAB_TRAFFIC_LIGHTS;
    EXPECT_FLOAT_EQ(enter("r3_1", "c3", 4), 0.0f);
    named["c3"]->flags |= PREFAB_TRAFFIC_LIGHTS;
    // Without the world's timers nothing is read.
    checks_ctrl()->timers = false;
    EXPECT_FLOAT_EQ(enter("r3_1", "c3", 4), 0.0f);
    checks_ctrl()->timers = true;
    // One report per entry: driving on over the crossing adds nothing.
    EXPECT_FLOAT_EQ(enter("r3_1", "c3", 4), 100.0f);
    on("c3");
    on("c3");
    EXPECT_FLOAT_EQ(police.meters[5], 100.0f);
}

TEST_F(road_check_test_t, a_crossing_of_five_roads_is_logged_and_never_reported)
{
    build();
    EXPECT_FLOAT_EQ(enter("r5_0", "c5", 7), 0.0f);
    EXPECT_TRUE(messages.has("Wrong node (5) count on the crossing with lights.!")) << messages.all();
}

}  // namespace
