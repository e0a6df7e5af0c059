// traffic queue tests: the lane queues of the game's road items in a world container, their links, inserts, lane changes, registration and desired speeds
#include <gtest/gtest.h>

#include <cmath>

#include "game/management/item/node_item.h"
#include "game/management/resource_server.h"
#include "game/traffic/traffic.h"
#include "game/traffic/traffic_roads.h"
#include "tests/game/management/item/map_item_fixture.h"
#include "game/management/item/road_item.h"

using namespace morva;

namespace {

constexpr float MPH = 0.44704f;

class traffic_queue_test_t : public map_item_fixture_t {
protected:
    void SetUp() override
    {
        map_item_fixture_t::SetUp();
        world->resource_server.set(make<resource_server_u>());
        // Look 0: two lanes per direction, speed category 2 (class 1); look 1: three lanes.
        ASSERT_TRUE(world->resource_server->road_looks.resize(2));
        world->resource_server->road_looks[0].ints[2] = 2;
        world->resource_server->road_looks[0].ints[3] = 2;
        world->resource_server->road_looks[1].ints[2] = 3;
        world->resource_server->road_looks[1].ints[3] = 2;
        traffic.set(make<traffic_u>());
        traffic->load_definitions();
        // No AI car definitions here: every slot is made free by hand.
        for (uint32_t i = 0; i < TRAFFIC_SLOTS; ++i)
            traffic->free_ids[i] = i;
        traffic->free_count = TRAFFIC_SLOTS;
    }
    void TearDown() override
    {
        traffic.clear();
        roads.clear();
        world.clear();
        unit_system_t::clean_garbage();
        map_item_fixture_t::TearDown();
    }

    // A chain of n roads of the given length along x, each one's end node leading to the next, all
    // of road (chain) 7, appended to the world's items.
    void make_chain(unsigned n, float length = 200.0f, uint32_t look = 0)
    {
        node_item_u* from = add_node(vec3(0.0f, 0.0f, 0.0f));
        for (unsigned i = 0; i < n; ++i) {
            node_item_u* to = add_node(vec3(length * float(i + 1), 0.0f, 0.0f));
            const unsigned index = world->items.count();
            ASSERT_TRUE(world->items.resize(index + 1));
            world->items.last().set(make<road_item_u>());
            auto* road = static_cast<road_item_u*>(world->items.get(index));
            road->set_item_index(index);
            road->nodes[0] = from;
            road->nodes[1] = to;
            road->length = length;
            road->chain = 7;
            road->look = look;
            from->forward_item = road;
            roads.push_back(road);
            from = to;
        }
    }
    traffic_vehicle_t* spawn(road_item_u* road, float parameter, float curve_length = 200.0f)
    {
        traffic_vehicle_t* v = traffic->activate_vehicle();
        v->current_item = road;
        v->curve_parameter = parameter;
        v->curve_length = curve_length;
        v->distance_on_item = parameter * curve_length;
        return v;
    }
    // The order of a lane from head to tail, as ids.
    std::vector<int32_t> lane_order(int32_t lane) const
    {
        std::vector<int32_t> ids;
        for (int32_t id = traffic->get_road_head(7, lane); id != TRAFFIC_NONE && ids.size() <= TRAFFIC_SLOTS;
             id = traffic->vehicles[id].behind)
            ids.push_back(id);
        return ids;
    }
    // Every queue's links agree: ahead of each vehicle's behind is itself, the head has none ahead,
    // the walk ends at the tail, each vehicle is in one queue, the counts add up.
    void check_queues() const
    {
        std::vector<int> seen(TRAFFIC_SLOTS, 0);
        for (const vptrlist_node_t* node = traffic->road_queues().get_first(); node; node = node->next) {
            const auto* q = static_cast<const traffic_road_queue_t*>(node->ptr);
            uint32_t count = 0;
            for (uint32_t s = 0; s < TRAFFIC_LANE_SLOTS; ++s) {
                int32_t previous = TRAFFIC_NONE;
                for (int32_t id = q->heads[s]; id != TRAFFIC_NONE; id = traffic->vehicles[id].behind) {
                    ASSERT_LT(count, TRAFFIC_SLOTS) << "a looping lane";
                    EXPECT_EQ(traffic->vehicles[id].ahead, previous) << "slot " << s << " id " << id;
                    EXPECT_EQ(traffic->vehicles[id].lane + 4, int32_t(s));
                    ++seen[id];
                    previous = id;
                    ++count;
                }
                EXPECT_EQ(q->tails[s], previous) << "slot " << s;
            }
            EXPECT_EQ(q->vehicle_count, count);
        }
        for (uint32_t id = 0; id < TRAFFIC_SLOTS; ++id)
            EXPECT_LE(seen[id], 1) << "vehicle " << id << " in two queues";
    }

    owner_ptr_t<traffic_u> traffic;
    std::vector<road_item_u*> roads;
};

TEST_F(traffic_queue_test_t, links_fill_an_empty_lane_and_unlinks_empty_it)
{
    make_chain(1);
    traffic->add_road_item(roads[0]);
    traffic_vehicle_t* v[3];
    for (auto& each : v) {
        each = traffic->activate_vehicle();
        traffic->link_vehicle_road(each, roads[0], 1);
    }
    check_queues();
    EXPECT_EQ(lane_order(1), (std::vector<int32_t>{149, 148, 147}));

    traffic->unlink_vehicle(v[0]);
    check_queues();
    EXPECT_EQ(lane_order(1), (std::vector<int32_t>{148, 147}));
    EXPECT_EQ(v[1]->ahead, TRAFFIC_NONE);
    EXPECT_EQ(v[0]->lane, -1);
    EXPECT_FALSE(v[0]->current_item);

    // Unlinking the last of two drops the one ahead from the traffic first.
    traffic->unlink_vehicle(v[2]);
    check_queues();
    EXPECT_TRUE(lane_order(1).empty());
    EXPECT_EQ(traffic->active_count, 2u) << "the two unlinked vehicles stay active";
    EXPECT_EQ(traffic->free_count, 148u);

    // A lane outside the table is refused.
    traffic_vehicle_t* far = traffic->activate_vehicle();
    traffic->link_vehicle_road(far, roads[0], 5);
    EXPECT_FALSE(far->current_item);
    check_queues();
}

TEST_F(traffic_queue_test_t, unlinking_behind_two_drops_every_vehicle_ahead)
{
    make_chain(1);
    traffic->add_road_item(roads[0]);
    traffic_vehicle_t* v[3];
    for (auto& each : v) {
        each = traffic->activate_vehicle();
        traffic->link_vehicle_road(each, roads[0], 2);
    }
    traffic->unlink_vehicle(v[2]);
    check_queues();
    EXPECT_TRUE(lane_order(2).empty());
    EXPECT_EQ(traffic->active_count, 1u);
}

TEST_F(traffic_queue_test_t, inserts_keep_the_order_along_the_item_and_the_road)
{
    make_chain(2);
    for (road_item_u* road : roads)
        traffic->add_road_item(road);
    std::vector<int32_t> ids;
    for (float p : {0.8f, 0.5f, 0.2f}) {
        traffic_vehicle_t* v = spawn(roads[0], p);
        traffic->insert_vehicle(v, roads[0], 1, p);
        ids.push_back(int32_t(v->id));
    }
    traffic_vehicle_t* middle = spawn(roads[0], 0.5f);
    traffic->insert_vehicle(middle, roads[0], 1, 0.5f);
    check_queues();
    EXPECT_EQ(lane_order(1), (std::vector<int32_t>{ids[0], ids[1], int32_t(middle->id), ids[2]}));

    // On A -> B a vehicle on B goes ahead of one on A in lane 2, behind it in lane -2.
    for (int32_t lane : {2, -2}) {
        traffic_vehicle_t* on_a = spawn(roads[0], 0.5f);
        traffic->insert_vehicle(on_a, roads[0], lane, 0.5f);
        traffic_vehicle_t* on_b = spawn(roads[1], 0.5f);
        traffic->insert_vehicle(on_b, roads[1], lane, 0.5f);
        check_queues();
        const std::vector<int32_t> expected = lane > 0 ? std::vector<int32_t>{int32_t(on_b->id), int32_t(on_a->id)}
                                                       : std::vector<int32_t>{int32_t(on_a->id), int32_t(on_b->id)};
        EXPECT_EQ(lane_order(lane), expected) << "lane " << lane;
    }
    EXPECT_FALSE(messages.has("[Traffic]")) << messages.all();
}

TEST_F(traffic_queue_test_t, lane_changes_need_room_and_an_existing_lane)
{
    make_chain(1, 200.0f);
    traffic->add_road_item(roads[0]);
    struct case_t {
        float left;
        bool allowed;
    };
    for (const case_t& c : {case_t{59.0f, false}, case_t{60.0f, true}}) {
        traffic_vehicle_t* v = spawn(roads[0], 1.0f - c.left / 200.0f);
        traffic->insert_vehicle(v, roads[0], 1, v->curve_parameter);
        EXPECT_EQ(traffic->can_change_lane(v, 2), c.allowed) << c.left << " m left";
        traffic->change_lane(v, 2);
        EXPECT_EQ(v->lane, c.allowed ? 2 : 1);
        if (c.allowed) {
            EXPECT_TRUE(v->outer_indicator);
            EXPECT_EQ(v->lane_change_timer, 4.0f);
            ASSERT_EQ(traffic->watch_list.count(), 1u);
            traffic->drop_pending_vehicle(v);
            EXPECT_TRUE(traffic->watch_list.is_empty());
            EXPECT_FALSE(v->outer_indicator);
        }
        check_queues();
        traffic->drop_vehicle(v);
    }

    traffic_vehicle_t* v = spawn(roads[0], 0.1f);
    traffic->insert_vehicle(v, roads[0], 2, 0.1f);
    traffic->change_lane(v, 3);
    EXPECT_TRUE(messages.has("Vehicle is trying to go to lane 3 on the 2 road"));
    EXPECT_TRUE(v->removal);
    EXPECT_EQ(v->lane, 2);
    check_queues();
}

TEST_F(traffic_queue_test_t, desired_speeds_follow_the_lane_bands_of_the_class)
{
    make_chain(1, 200.0f, 1);
    for (int32_t lane : {1, -1, 3, -3}) {
        traffic_vehicle_t v;
        v.current_item = roads[0];
        v.lane = lane;
        for (int i = 0; i < 50; ++i) {
            v.choose_speed();
            EXPECT_EQ(v.road_speed_class, 1u);
            EXPECT_EQ(v.braking_deceleration, 25.0f);
            const float top = std::abs(lane) == 1 ? 80.0f : 60.0f + 20.0f / 3.0f;
            EXPECT_LE(v.desired_speed, top * MPH + 1e-4f) << lane;
            EXPECT_GE(v.desired_speed, (top - 20.0f / 3.0f) * MPH - 1e-4f) << lane;
        }
    }
}

TEST_F(traffic_queue_test_t, registration_orders_a_chain_and_removal_drops_the_road)
{
    make_chain(3);
    road_item_u* a = roads[0];
    road_item_u* b = roads[1];
    road_item_u* c = roads[2];
    for (const auto& order : {std::vector<road_item_u*>{c, a, b}, std::vector<road_item_u*>{a, b, c}}) {
        for (road_item_u* r : order)
            traffic->add_road_item(r);
        const traffic_road_queue_t* q = traffic->find_road_queue(7);
        ASSERT_TRUE(q);
        ASSERT_EQ(q->items.count(), 3u);
        EXPECT_EQ(q->items.get(0), c);
        EXPECT_EQ(q->items.get(1), b);
        EXPECT_EQ(q->items.get(2), a);
        EXPECT_FLOAT_EQ(q->lane_length, 3 * 200.0f * 2);
        for (road_item_u* r : order)
            EXPECT_TRUE(traffic->remove_road_item(r));
        EXPECT_FALSE(traffic->find_road_queue(7));
    }

    // One item registered twice counts twice; its last removal flags the road's vehicles.
    traffic->add_road_item(a);
    traffic->add_road_item(a);
    EXPECT_EQ(traffic->find_road_queue(7)->items.count(), 2u);
    EXPECT_FLOAT_EQ(traffic->find_road_queue(7)->lane_length, 800.0f);
    traffic_vehicle_t* v = traffic->activate_vehicle();
    traffic->link_vehicle_road(v, a, -1);
    EXPECT_TRUE(traffic->remove_road_item(a));
    EXPECT_FALSE(v->removal);
    EXPECT_TRUE(traffic->remove_road_item(a));
    EXPECT_TRUE(v->removal);
    EXPECT_FALSE(traffic->find_road_queue(7));
    EXPECT_FALSE(traffic->remove_road_item(a));
    traffic->removal_pass();
    EXPECT_EQ(traffic->active_count, 0u);
    EXPECT_EQ(traffic->free_count, TRAFFIC_SLOTS);
}

TEST_F(traffic_queue_test_t, looping_and_broken_chains_are_reported_not_fatal)
{
    make_chain(3);
    road_item_u* a = roads[0];
    road_item_u* b = roads[1];
    road_item_u* c = roads[2];
    // C leads back to A: every walk loops, and every entry reaches every item, so each new
    // item goes before the first entry: A; B before A; C before B.
    c->nodes[1]->forward_item = a;
    for (road_item_u* r : roads)
        traffic->add_road_item(r);
    const traffic_road_queue_t* q = traffic->find_road_queue(7);
    ASSERT_TRUE(q);
    ASSERT_EQ(q->items.count(), 3u);
    EXPECT_EQ(q->items.get(0), c);
    EXPECT_EQ(q->items.get(1), b);
    EXPECT_EQ(q->items.get(2), a);
    EXPECT_FLOAT_EQ(q->lane_length, 3 * 200.0f * 2);
    for (road_item_u* r : roads)
        EXPECT_TRUE(traffic->remove_road_item(r));
    // In the order B, C, A: C before B, then A before C.
    for (road_item_u* r : {b, c, a})
        traffic->add_road_item(r);
    q = traffic->find_road_queue(7);
    ASSERT_TRUE(q);
    ASSERT_EQ(q->items.count(), 3u);
    EXPECT_EQ(q->items.get(0), a);
    EXPECT_EQ(q->items.get(1), c);
    EXPECT_EQ(q->items.get(2), b);
    // Vehicles on the loop are ordered by the walks, without a report.
    traffic_vehicle_t* on_a = spawn(a, 0.5f);
    traffic->insert_vehicle(on_a, a, 1, 0.5f);
    traffic_vehicle_t* on_b = spawn(b, 0.5f);
    traffic->insert_vehicle(on_b, b, 1, 0.5f);
    EXPECT_EQ(lane_order(1), (std::vector<int32_t>{int32_t(on_b->id), int32_t(on_a->id)}));
    EXPECT_FALSE(on_b->removal);
    check_queues();
    EXPECT_FALSE(messages.has("[Traffic]")) << messages.all();
    traffic->drop_vehicle(on_a);
    traffic->drop_vehicle(on_b);

    // An item of road 7 that no other reaches: reported once, the vehicle flagged.
    make_chain(1);
    road_item_u* lone = roads[3];
    lone->nodes[0]->forward_item = nullptr;
    traffic->add_road_item(lone);
    // Each time a vehicle on it is ordered against one on another item of the road.
    for (int i = 0; i < 2; ++i) {
        traffic_vehicle_t* first = spawn(roads[0], 0.5f);
        traffic->insert_vehicle(first, roads[0], 1, 0.5f);
        traffic_vehicle_t* v = spawn(lone, 0.5f);
        traffic->insert_vehicle(v, lone, 1, 0.5f);
        EXPECT_TRUE(v->removal);
        check_queues();
        traffic->removal_pass();
        traffic->drop_vehicle(first);
    }
    check_queues();
    EXPECT_EQ(messages.count_of("[Traffic] Malformed map - the item 0 is "
                                "unreachable from the item 3"),
              1u)
        << messages.all();
}

TEST_F(traffic_queue_test_t, an_insert_onto_a_road_without_a_record_flags_the_vehicle_and_touches_no_queue)
{
    make_chain(2);
    traffic->add_road_item(roads[0]);
    traffic_vehicle_t* placed = spawn(roads[0], 0.5f);
    traffic->insert_vehicle(placed, roads[0], 1, 0.5f);
    const uint32_t count = traffic->find_road_queue(7)->vehicle_count;
    // Road 8 has no record: the vehicle takes the item and lane but joins no queue.
    roads[1]->chain = 8;
    traffic_vehicle_t* v = spawn(roads[1], 0.5f);
    traffic->insert_vehicle(v, roads[1], 1, 0.5f);
    EXPECT_TRUE(v->removal);
    EXPECT_EQ(v->current_item.get(), roads[1]);
    EXPECT_EQ(v->lane, 1);
    EXPECT_EQ(v->ahead, TRAFFIC_NONE);
    EXPECT_EQ(v->behind, TRAFFIC_NONE);
    EXPECT_FALSE(traffic->find_road_queue(8));
    EXPECT_EQ(traffic->find_road_queue(7)->vehicle_count, count);
    EXPECT_EQ(lane_order(1), (std::vector<int32_t>{int32_t(placed->id)}));
    check_queues();
    // Nor does a lane outside the table of a road that has one.
    traffic_vehicle_t* outside = spawn(roads[0], 0.2f);
    traffic->insert_vehicle(outside, roads[0], 5, 0.2f);
    EXPECT_TRUE(outside->removal);
    EXPECT_EQ(traffic->find_road_queue(7)->vehicle_count, count);
    check_queues();
}

TEST(traffic_offsets, slopes_of_one_are_ignored_and_heights_are_centimetres)
{
    traffic_vehicle_t v;
    v.lateral_base = 2.0f;
    for (float slope : {1.0f, -1.0f}) {
        v.lateral_slope = slope;
        EXPECT_EQ(traffic_vehicle_eval_speed(&v, 0.5f), 2.0f);
    }
    v.lateral_slope = 1.01f;
    EXPECT_FLOAT_EQ(traffic_vehicle_eval_speed(&v, 1.0f), 3.01f);
    v.height_base = 50.0f;
    EXPECT_FLOAT_EQ(traffic_vehicle_eval_advance(&v, 0.7f), 0.5f);
    v.height_slope = 100.0f;
    EXPECT_FLOAT_EQ(traffic_vehicle_eval_advance(&v, 0.5f), 1.0f);
    // A reset keeps the offsets and the id.
    v.id = 12;
    v.reset();
    EXPECT_EQ(v.id, 12u);
    EXPECT_EQ(v.height_base, 50.0f);
    EXPECT_TRUE(v.removal);
}

}  // namespace
