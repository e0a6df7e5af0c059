// traffic path tests on hand-overs: the trailer curves of a prefab, curves without a length refused, a loop of roads without length ending the move, and planning on a dense curve graph
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "game/management/item/node_item.h"
#include "game/management/item/prefab_format.h"
#include "game/traffic/traffic.h"
#include "game/vehicle/trailer.h"
#include "mvcore/random/random.h"
#include "tests/game/segments/prefab_fixture.h"

using namespace morva;

namespace {

// Two nodes on the x axis, their directions into the prefab. Curve 0 comes in at node 0 and
// forks in the middle: curve 1 for vehicles without a trailer, curve 2 (a wider bend) for
// vehicles with one; both go on over curve 3, which leaves at node 1.
const char* const FORK = R"(
node
position -12 0 0
direction 1 0 0
in 0
node
position 12 0 0
direction -1 0 0
out 3
curve
start -12 0 2.25
end -4 0 2.25
start_direction 1 0 0
end_direction 1 0 0
next 1 2
exits 1
curve
start -4 0 2.25
end 4 0 2.25
start_direction 1 0 0
end_direction 1 0 0
next 3
previous 0
exits 1
curve
start -4 0 2.25
end 4 0 3.25
start_direction 1 0 0
end_direction 1 0 0
flags trailer
next 3
previous 0
exits 1
curve
start 4 0 2.25
end 12 0 2.25
start_direction 1 0 0
end_direction 1 0 0
previous 1 2
exits 1
)";

// The fork prefab between a node at the origin and one 24 m east, and a traffic manager
// the world's items hand vehicles to.
class traffic_curve_test_t : public prefab_fixture_t {
protected:
    void SetUp() override
    {
        prefab_fixture_t::SetUp();
        if (HasFatalFailure())
            return;
        define_prefab(0, "fork", FORK, junction_model());
        node_item_u* west = node({0, 0, 0});
        east_node = node({24, 0, 0});
        fork = add_prefab(0, west);
        ASSERT_NE(fork, nullptr);
        ASSERT_EQ(fork->nodes[1].get(), east_node);
        registered = !usystem->find_unit_type(*traffic_u::unit_descriptor.class_name) &&
                     usystem->get_bank().register_class(traffic_u::unit_descriptor);
        traffic.set(usystem->create_unit(traffic_u::unit_descriptor));
        ASSERT_TRUE(traffic);
        road_world()->traffic = traffic.get();
    }
    void TearDown() override
    {
        if (world)
            road_world()->traffic = nullptr;
        traffic.clear();
        unit_system_t::clean_garbage();
        if (registered)
            usystem->get_bank().unregister_class(traffic_u::unit_descriptor);
        prefab_fixture_t::TearDown();
    }

    // The descriptor bytes of a source, with the length of curve c replaced.
    static std::string with_length(const std::string& source, uint32_t c, float length)
    {
        std::string bytes = compile(source);
        uint32_t table = 0;
        std::memcpy(&table, bytes.data() + 4 * prefab_format::W_CURVE_TABLE, 4);
        std::memcpy(bytes.data() + table + c * prefab_format::CURVE_SIZE + prefab_format::CURVE_LENGTH, &length, 4);
        return bytes;
    }

    node_item_u* east_node = nullptr;
    prefab_item_u* fork = nullptr;
    owner_ptr_t<traffic_u> traffic;
    bool registered = false;
};

TEST_F(traffic_curve_test_t, a_vehicle_with_a_trailer_takes_the_trailer_curve_and_one_without_the_other)
{
    for (const bool with_trailer : {false, true}) {
        for (unsigned seed = 1; seed <= 8; ++seed) {
            SCOPED_TRACE(std::to_string(with_trailer) + " seed " + std::to_string(seed));
            v_seed(seed);
            traffic_vehicle_t v;
            if (with_trailer)
                v.trailer = static_cast<trailer_traffic_u*>(trailer_traffic_u::create_instance(usystem));
            v.current_item = fork;
            v.lane = 0;
            v.speed = 2.0f;
            fork->ai_precache_vehicle(&v);
            v.removal = false;
            v.distance_on_item = v.curve_length - 1.0f;
            // One second on: the fork is passed and the vehicle is 1 m into the next curve.
            fork->ai_advance_vehicle(&v, 1.0f);
            EXPECT_FALSE(v.removal);
            EXPECT_EQ(v.current_item.get(), fork);
            EXPECT_EQ(v.lane, with_trailer ? 2 : 1);
            EXPECT_NEAR(v.distance_on_item, 1.0f, 1e-4f);
            if (v.trailer)
                unit_base_t::destroy_unowned(v.trailer);
            v.trailer = nullptr;
        }
    }
}

TEST_F(traffic_curve_test_t, a_curve_of_no_length_is_refused_with_its_descriptor)
{
    // A curve of length 0 that follows itself, and a curve whose length is no number.
    const std::string loop = "node\nposition 0 0 0\ndirection 1 0 0\nin 0\ncurve\nstart 0 0 0\nend 0 0 0\n"
                             "start_direction 1 0 0\nend_direction 1 0 0\nlength 0\nnext 0\nprevious 0\n";
    struct case_t {
        const char* name;
        std::string bytes;
        const char* said;
    } const cases[] = {
        {"loop", compile(loop), "curve 0 has the length 0"},
        {"nan", with_length(FORK, 2, std::numeric_limits<float>::quiet_NaN()), "curve 2 has the length nan"},
        {"negative", with_length(FORK, 3, -5.0f), "curve 3 has the length -5"},
        {"infinite", with_length(FORK, 1, std::numeric_limits<float>::infinity()), "curve 1 has the length inf"},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = std::string("prefab/") + c.name + ".zdd";
        write_file(path, c.bytes);
        EXPECT_FALSE(obtain_prefab_desc(string(("/" + path).c_str())));
        EXPECT_TRUE(messages.has(c.said)) << messages.all();
    }
}

TEST_F(traffic_curve_test_t, a_loop_of_roads_without_length_ends_the_move_and_the_vehicle_is_removed)
{
    // Two roads of no length between two nodes at one place, each leading onto the other.
    road_look_t two_lanes;
    two_lanes.ints[2] = 2;
    ASSERT_TRUE(server->road_looks.append(two_lanes));
    const uint32_t look = server->road_looks.count() - 1;
    node_item_u* a = node({100, 0, 0});
    node_item_u* b = node({100, 0, 0});
    road_item_u* there = add_road(a, b, look);
    road_item_u* back = add_road(b, a, look);
    a->forward_item = there;
    b->forward_item = back;
    there->length = back->length = 0.0f;
    traffic_vehicle_t v;
    v.current_item = there;
    v.lane = 1;
    v.speed = 10.0f;
    there->ai_set_lane_offsets(&v);
    there->ai_precache_vehicle(&v);
    v.removal = false;
    there->ai_advance_vehicle(&v, 0.5f);
    EXPECT_TRUE(v.removal);
    EXPECT_TRUE(messages.has("An AI vehicle was handed on")) << messages.all();
}

TEST_F(traffic_curve_test_t, planning_on_a_dense_curve_graph_stops_after_its_visits)
{
    // Twenty short curves, each followed by four others: the paths within 150 m are countless.
    std::string source = "node\nposition 0 0 0\ndirection 1 0 0\nin 0\n";
    const unsigned n = 20;
    for (unsigned c = 0; c < n; ++c) {
        source += "curve\nstart 0 0 0\nend 1 0 0\nstart_direction 1 0 0\nend_direction 1 0 0\nnext";
        for (unsigned k = 1; k <= 4; ++k)
            source += " " + std::to_string((c + k) % n);
        source += "\nprevious";
        for (unsigned k = 1; k <= 4; ++k)
            source += " " + std::to_string((c + n - k) % n);
        source += "\n";
    }
    define_prefab(1, "dense", source, junction_model());
    prefab_item_u* dense = add_prefab(1, node({500, 0, 0}));
    ASSERT_NE(dense, nullptr);
    traffic_vehicle_t v;
    v.current_item = dense;
    v.lane = 0;
    v.placement.position = vec3(500, 0, 0);
    dense->ai_plan_route(&v);
    EXPECT_GT(v.look_ahead.count(), 0u);
    EXPECT_LE(v.look_ahead.count(), 256u * 4u);
}

}  // namespace
