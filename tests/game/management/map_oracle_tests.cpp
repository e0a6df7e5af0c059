// map oracle tests: the fuzzing targets' own bounds find absurd values in a world whatever the loader let through, and pass what the loader takes at its limits
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

#include "fuzz/map_oracle.h"
#include "game/management/base_ctrl.h"
#include "game/management/item/model_item.h"
#include "game/management/item/mover_item.h"
#include "game/management/item/node_item.h"
#include "game/management/item/road_item.h"
#include "tests/game/management/item/map_item_fixture.h"

using namespace morva;

namespace {

// The cases build through a reference to the fixture, so what they use is public.
class map_oracle_test_t : public map_item_fixture_t {
public:
    using map_item_fixture_t::add_node;
    using map_item_fixture_t::world;

    // A new item of the class appended to the world's items.
    template <class T>
    T* add()
    {
        const unsigned index = world->items.count();
        EXPECT_TRUE(world->items.resize(index + 1));
        world->items.last().set(make<T>());
        world->items.get(index)->set_item_index(index);
        return static_cast<T*>(world->items.get(index));
    }
    // A road between two new nodes `apart` metres apart along x, as long as that.
    road_item_u* add_road(float apart)
    {
        node_item_u* a = add_node(vec3(0.0f, 0.0f, 0.0f));
        node_item_u* b = add_node(vec3(apart, 0.0f, 0.0f));
        road_item_u* road = add<road_item_u>();
        road->set_node(0, a);
        road->set_node(1, b);
        road->length = apart;
        return road;
    }
};

// Each case builds a world piece by piece, as no loader check stands in its way, and names
// what the oracle finds in it (empty: nothing).
TEST_F(map_oracle_test_t, absurd_values_are_found_past_any_loader_and_values_at_the_loader_s_limits_pass)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct case_t {
        const char* name;
        std::function<void(map_oracle_test_t&)> build;
        const char* found;
    } cases[] = {
        {"a road of the sample's kind", [](map_oracle_test_t& t) { t.add_road(100.0f); }, ""},
        {"the loader's limits: 100 km out, 1 km up, 500 roadside models 200 m apart, scale 1000",
         [](map_oracle_test_t& t) {
             road_item_u* road = t.add_road(-100000.0f);
             road->length = 100000.0f;
             road->right.height_offset = 100000;
             road->left.height_offset = -100000;
             road->right.model = 0;
             road->right.model_distance = 20000;
             t.add<model_item_u>()->scale = vec3(1000.0f, -1000.0f, 1.0f);
             t.world->start_position = vec3(100000.0f, -100000.0f, 0.0f);
         },
         ""},
        {"a node 2,000 km out", [](map_oracle_test_t& t) { t.add_node(vec3(0.0f, 0.0f, 2e6f)); },
         "node 0 holding the coordinate 2e+06"},
        {"a node pointing nowhere", [](map_oracle_test_t& t) { t.add_node(vec3(1.0f, 0.0f, 0.0f))->direction = vec3(0.0f, 0.0f, 0.0f); },
         "node 0 holding a direction of the length 0"},
        {"the start no number", [nan](map_oracle_test_t& t) { t.world->start_position = vec3(0.0f, nan, 0.0f); },
         "the start 0 holding the coordinate nan"},
        {"a road of 1e15 m between nodes 10 m apart", [](map_oracle_test_t& t) { t.add_road(10.0f)->length = 1e15f; },
         "item 0 holding a road's length over its chord and 100 m 9.09091e+12"},
        {"a road half 20,000 km above its nodes",
         [](map_oracle_test_t& t) { t.add_road(10.0f)->left.height_offset = 2000000000; },
         "item 0 holding a road side's height offset in centimetres 2e+09"},
        {"roadside models 1 cm apart on a 40 km road",
         [](map_oracle_test_t& t) {
             road_item_u* road = t.add_road(40000.0f);
             road->right.model = 0;
             road->right.model_distance = 1;
         },
         "item 0 holding a road side's count of roadside models 4e+06"},
        {"roadside models 5 cm apart on a 20 m road",
         [](map_oracle_test_t& t) {
             road_item_u* road = t.add_road(20.0f);
             road->left.model = 0;
             road->left.model_distance = 5;
         },
         "item 0 holding a road side's spacing of roadside models in centimetres 5"},
        {"a model scaled 1e18 times", [](map_oracle_test_t& t) { t.add<model_item_u>()->scale.y = 1e18f; },
         "item 0 holding a model's scale along an axis 1e+18"},
        {"a model turned by no number", [nan](map_oracle_test_t& t) { t.add<model_item_u>()->yaw = nan; },
         "item 0 holding a model's pitch, yaw or roll nan"},
        {"a mover at 1e18 m/s", [](map_oracle_test_t& t) { t.add<mover_item_u>()->speed = 1e18f; },
         "item 0 holding a mover's speed 1e+18"},
        {"bounds reaching 1e18 m",
         [](map_oracle_test_t& t) {
             kdop_node_t& bounds = t.add<model_item_u>()->bounds;
             bounds.minimum[2] = 0.0f;
             bounds.maximum[2] = 1e18f;
         },
         "item 0 holding an end of the item's bounds 1e+18"},
    };
    for (const case_t& c : cases) {
        world->clear_map();
        world->start_position = vec3(0.0f, 0.0f, 0.0f);
        c.build(*this);
        EXPECT_EQ(map_oracle_fault(*world.get()), c.found) << c.name;
    }
    world->clear_map();
}

}  // namespace
