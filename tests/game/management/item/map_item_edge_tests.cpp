// map item tests: edge curve lengths and linking an edge item between two nodes
#include <gtest/gtest.h>

#include <cmath>

#include "tests/game/management/item/map_item_fixture.h"

using namespace morva;

namespace {

using map_edge_test_t = map_item_fixture_t;

// Pins down how the length of an edge curve is found and what linking an edge does to the two
// nodes it joins. The length tests compare edge_length with edge_curve_length, the single step it
// refines. The linking tests run a table of before and after states through link_edge, then check
// that link_nodes gives the same kind of result. The last test ties both together by showing that
// the scale of a node's direction changes neither the curve nor the join. Nodes belong to the
// fixture's world, while edges and prefabs belong to the test.
const float HALF_SQRT2 = std::sqrt(0.5f);

// Compares by component with a small tolerance, since averaged directions are normalised and carry
// rounding errors.
void expect_near(const vec3& actual, const vec3& expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-5f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-5f) << what;
}

TEST_F(map_edge_test_t, a_straight_pair_ten_metres_apart_is_ten_metres_long)
{
    node_item_u* a = add_node(vec3(5, 1, -3));
    node_item_u* b = add_node(vec3(5, 1, 7));
    a->direction = b->direction = vec3(0, 0, 1);
    EXPECT_NEAR(edge_length(a, b), 10.0f, 1e-3f);
    // The middle argument is the tangent. Here it is a third of the way from start to end, 4 of 12
    // m, which keeps the curve an even straight line.
    EXPECT_NEAR(edge_curve_length(vec3(0, 0, 0), vec3(4, 0, 0), vec3(12, 0, 0)), 12.0f, 1e-3f);
}

TEST_F(map_edge_test_t, a_curved_pair_uses_the_start_direction_at_both_ends)
{
    node_item_u* a = add_node(vec3(0, 0, 0));
    node_item_u* b = add_node(vec3(10, 0, 4));
    a->direction = vec3(1, 0, 0);
    b->direction = vec3(0, 0, 1);

    // Four refinements from 3 m, each with the start direction as both tangents.
    float expected = 3.0f;
    // Each round feeds the last length back in. The first tangent is 3 * 0.33333334 = 1 m long,
    // and each later one is a third of the length just found.
    for (int i = 0; i < 4; ++i)
        expected = edge_curve_length(a->position, a->direction * expected * 0.33333334f, b->position);
    const float length = edge_length(a, b);
    EXPECT_FLOAT_EQ(length, expected);
    // A curve cannot be shorter than its chord, here the root of 10 * 10 + 4 * 4, about 10.77 m.
    EXPECT_GT(length, (b->position - a->position).length());

    b->direction = vec3(-1, 0, 0);  // the end direction plays no part
    EXPECT_FLOAT_EQ(edge_length(a, b), length);
    a->direction = vec3(0, 0, 1);
    EXPECT_NE(edge_length(a, b), length);
}

TEST_F(map_edge_test_t, a_missing_node_is_reported_and_gives_three_metres)
{
    node_item_u* a = add_node(vec3(0, 0, 0));
    EXPECT_EQ(edge_length(a, nullptr), 3.0f);
    EXPECT_EQ(edge_length(nullptr, a), 3.0f);
    // One message for each of the two calls above, whichever of the nodes is missing.
    EXPECT_EQ(messages.count_of("One of the node pointers is NULL !"), 2u);
    owner_ptr_t<road_item_u> edge(make<road_item_u>());
    EXPECT_EQ(edge->link_edge(a, nullptr), 3.0f);
    // The start mark must not be set on the node that is there when the other one is missing.
    EXPECT_EQ(a->flags, 0u);
}

// What a node holds before and after an edge is linked from a (at the origin) to b (10 m
// along x): its items, its flags, its direction.
enum holder_t { NONE, PREFAB, EDGE, DEAD_PREFAB, THIS };

// The same shape serves as the state to set up and as the state to expect, so THIS stands for the
// edge under test and appears only in the expected half.
struct node_setup_t {
    holder_t backward, forward;
    uint32_t flags;
    vec3 direction;
};

struct link_case_t {
    const char* name;
    node_setup_t a, b;          // before
    node_setup_t a_after, b_after;
};

const vec3 Z(0, 0, 1);
const vec3 NEG_Z(0, 0, -1);
// The average of the edge's direction (1, 0, 0) and Z: their sum (1, 0, 1) divided by its length,
// the root of 2, gives about (0.707, 0, 0.707).
const vec3 MIXED(HALF_SQRT2, 0, HALF_SQRT2);

// The edge leaves a through its forward slot and enters b through its backward slot. A prefab
// found in the slot the edge needs moves to the other one, and the node's direction turns round
// with it, Z becoming NEG_Z; an ordinary edge there is simply replaced. A direction of (-1, 0, 0)
// plus the edge's (1, 0, 0) sums to zero, which has no unit vector, so that node keeps what it
// had.
const link_case_t link_cases[] = {
    {"plain pair averages and marks the start",
     {NONE, NONE, 0, Z}, {NONE, NONE, 0, Z},
     {NONE, THIS, NF_ITEM_START, MIXED}, {THIS, NONE, 0, MIXED}},
    {"prefab forward at the start moves backward and flips",
     {NONE, PREFAB, 0, Z}, {NONE, NONE, 0, Z},
     {PREFAB, THIS, NF_ITEM_START, NEG_Z}, {THIS, NONE, 0, MIXED}},
    {"prefab backward at the start keeps the direction",
     {PREFAB, NONE, 0, Z}, {NONE, NONE, 0, Z},
     {PREFAB, THIS, NF_ITEM_START, Z}, {THIS, NONE, 0, MIXED}},
    {"handle node keeps its direction and moves its forward item back",
     {NONE, EDGE, NF_HANDLE, Z}, {NONE, NONE, NF_HANDLE, Z},
     {EDGE, THIS, NF_HANDLE | NF_ITEM_START, Z}, {THIS, NONE, NF_HANDLE, Z}},
    {"special backward at the end moves forward and flips",
     {NONE, NONE, 0, Z}, {PREFAB, NONE, 0, Z},
     {NONE, THIS, NF_ITEM_START, MIXED}, {THIS, PREFAB, 0, NEG_Z}},
    {"an edge forward at the start is replaced",
     {NONE, EDGE, 0, Z}, {NONE, EDGE, 0, Z},
     {NONE, THIS, NF_ITEM_START, MIXED}, {THIS, EDGE, 0, MIXED}},
    {"a direction against the edge is kept rather than lost",
     {NONE, NONE, 0, vec3(-1, 0, 0)}, {NONE, NONE, 0, Z},
     {NONE, THIS, NF_ITEM_START, vec3(-1, 0, 0)}, {THIS, NONE, 0, MIXED}},
    {"a destroyed prefab is not special",
     {NONE, DEAD_PREFAB, 0, Z}, {NONE, NONE, 0, Z},
     {NONE, THIS, NF_ITEM_START, MIXED}, {THIS, NONE, 0, MIXED}},
};

TEST_F(map_edge_test_t, link_edge_sets_the_nodes_as_the_road_network_needs)
{
    for (const link_case_t& c : link_cases) {
        SCOPED_TRACE(c.name);
        owner_ptr_t<road_item_u> edge(make<road_item_u>());
        owner_ptr_t<prefab_item_u> prefab(make<prefab_item_u>());
        owner_ptr_t<road_item_u> other(make<road_item_u>());
        owner_ptr_t<prefab_item_u> dead(make<prefab_item_u>());
        // Must be made before the clear, because this reference is what keeps the destroyed
        // prefab's memory valid for the case that stores it in a node.
        ref_ptr_t<prefab_item_u> dead_ref(dead.get());
        dead.clear();  // destroyed, still referenced

        auto unit_of = [&](holder_t h) -> kdop_item_u* {
            switch (h) {
            case PREFAB: return prefab.get();
            case EDGE: return other.get();
            // The raw pointer is wanted here, as the case depends on the node really holding a
            // destroyed unit.
            case DEAD_PREFAB: return dead_ref.raw();
            case THIS: return edge.get();
            default: return nullptr;
            }
        };
        auto set_up = [&](node_item_u* node, const node_setup_t& s) {
            node->backward_item.set(unit_of(s.backward));
            node->forward_item.set(unit_of(s.forward));
            node->flags = s.flags;
            node->direction = s.direction;
        };
        auto check = [&](node_item_u* node, const node_setup_t& s, const char* which) {
            // A slot that refers to a destroyed unit is expected to read as null.
            EXPECT_EQ(node->backward_item.get(), s.backward == DEAD_PREFAB ? nullptr : unit_of(s.backward)) << which;
            EXPECT_EQ(node->forward_item.get(), s.forward == DEAD_PREFAB ? nullptr : unit_of(s.forward)) << which;
            EXPECT_EQ(node->flags, s.flags) << which;
            expect_near(node->direction, s.direction, which);
        };

        node_item_u* a = add_node(vec3(0, 0, 0));
        node_item_u* b = add_node(vec3(10, 0, 0));
        set_up(a, c.a);
        set_up(b, c.b);
        const float length = edge->link_edge(a, b);
        check(a, c.a_after, "start node");
        check(b, c.b_after, "end node");
        // Measured after the link, when a's direction may have been turned, so this shows that the
        // returned length belongs to the final directions and not to the ones before.
        EXPECT_FLOAT_EQ(length, edge_length(a, b));
        // Empties the world so that the next case starts with its own two nodes.
        world->nodes.clear();
    }
}

TEST_F(map_edge_test_t, link_nodes_of_an_edge_item_links_it_through_link_edge)
{
    node_item_u* a = add_node(vec3(0, 0, 0));
    node_item_u* b = add_node(vec3(0, 0, 10));
    a->direction = b->direction = vec3(0, 0, 1);
    owner_ptr_t<road_item_u> edge(make<road_item_u>());
    edge->link_nodes(a, b);
    EXPECT_EQ(a->forward_item.get(), edge.get());
    EXPECT_EQ(b->backward_item.get(), edge.get());
    EXPECT_EQ(edge->get_node(0), a);
    EXPECT_EQ(edge->get_node(1), b);
    expect_near(a->direction, vec3(0, 0, 1), "straight stays straight");
}

// Curves take a node's direction as its unit vector, whatever length the map or the node
// dialog gave it: an edge whose nodes point along (0, 0, 5) and (3, 0, 4) is measured, drawn
// and joined as one along (0, 0, 1) and (0.6, 0, 0.8).
TEST_F(map_edge_test_t, curves_take_a_node_direction_of_any_length_as_its_unit_vector)
{
    struct seen_t {
        float length;
        vec3 middle, tangent, joined;
    };
    const auto see = [&](float scale) {
        node_item_u* a = add_node(vec3(0, 0, 0));
        node_item_u* b = add_node(vec3(10, 0, 20));
        a->direction = vec3(0, 0, 1) * scale;
        b->direction = vec3(0.6f, 0, 0.8f) * scale;
        owner_ptr_t<road_item_u> road(make<road_item_u>());
        // The nodes are set directly because link_edge would average and normalise their
        // directions, and the scale under test would be lost before anything was measured.
        road->nodes[0] = a;
        road->nodes[1] = b;
        seen_t seen;
        seen.length = road->length = edge_length(a, b);
        road->curve_point(0.5f, &seen.middle, &seen.tangent);
        // Joining a further edge at b turns b halfway towards it.
        node_item_u* c = add_node(vec3(30, 0, 20));
        owner_ptr_t<road_item_u> next(make<road_item_u>());
        // The unit direction (0.6, 0, 0.8) plus the new edge's (1, 0, 0) gives (1.6, 0, 0.8),
        // which normalises to about (0.894, 0, 0.447). Adding the unscaled (3, 0, 4) instead would
        // give (4, 0, 4) and so (0.707, 0, 0.707), which is how a missing normalisation would
        // show.
        next->link_edge(b, c);
        seen.joined = b->direction;
        world->nodes.clear();
        return seen;
    };
    const seen_t unit = see(1.0f);
    // Covers directions both longer and shorter than one; the factor 5 gives the (0, 0, 5) and (3,
    // 0, 4) of the example above.
    for (float scale : {5.0f, 0.01f, 1000.0f}) {
        SCOPED_TRACE(scale);
        const seen_t scaled = see(scale);
        EXPECT_NEAR(scaled.length, unit.length, 1e-3f);
        for (unsigned k = 0; k < 3; ++k) {
            EXPECT_NEAR(scaled.middle[k], unit.middle[k], 1e-3f) << k;
            EXPECT_NEAR(scaled.tangent[k], unit.tangent[k], 1e-3f) << k;
            EXPECT_NEAR(scaled.joined[k], unit.joined[k], 1e-5f) << k;
        }
    }
}

}  // namespace
