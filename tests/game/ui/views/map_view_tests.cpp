// map view tests: sizes by scale, the recollect distance, the road, junction and marker collection, batches, the overlay's icons and labels and the arrow's heading
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "game/management/item/city_item.h"
#include "game/management/item/item_data.h"
#include "game/management/item/kdop_bounds.h"
#include "game/management/item/node_item.h"
#include "game/management/item/services_item.h"
#include "game/management/resource_server.h"
#include "game/management/world_defs.h"
#include "game/ui/views/ui_map.h"
#include "mvshared/ui/zml/zml_escape.h"
#include "tests/game/management/item/map_item_fixture.h"

using namespace morva;
using ui::ui_map_u;

namespace morva {

// A junction of any node count, as the map view reads prefabs: type 3 and its nodes.
class test_junction_u : public kdop_item_u {
    MV_UNIT_CLASS_CORE(test_junction_u, kdop_item_u)
public:
    uint32_t get_type() const override { return KIT_prefab; }
    string get_type_name() const override { return "Junction"; }
    uint32_t get_tree_index() const override { return 0; }
    uint32_t get_node_count() const override { return count; }
    // The bound here is count, while set_node checks against the array's size. A test must
    // therefore keep count at 4 or less, or a lookup would run past ends.
    node_item_u* get_node(uint32_t index) const override { return index < count ? ends[index].get() : nullptr; }
    void set_node(uint32_t index, node_item_u* node) override
    {
        // An index of 4 or more is dropped silently, and count is left alone. A node set at an
        // index not below count stays invisible to get_node, so a test sets count itself.
        if (index < 4)
            ends[index].set(node);
    }

    uint32_t count = 0;
    ref_ptr_t<node_item_u> ends[4];
};

MV_UNIT_DEFINE(test_junction_u)

}  // namespace morva

namespace {

// Fixture for a map view that no test here opens in a window. The tests fill the world with items,
// run collect_items or build_geometry on the view directly and read back its batches, markers and
// corners.
class map_view_test_t : public map_item_fixture_t {
protected:
    void SetUp() override
    {
        map_item_fixture_t::SetUp();
        // Both classes are registered before the make calls below, which create units of them.
        // TearDown unregisters them in the opposite order.
        ASSERT_TRUE(usystem->get_bank().register_class(test_junction_u::unit_descriptor));
        ASSERT_TRUE(usystem->get_bank().register_class(ui_map_u::unit_descriptor));
        map.set(make<ui_map_u>());
        ASSERT_TRUE(map);
        // One junction serves as the neighbour at the outer ends of the roads. It has no nodes and
        // is not put into the world's items, so it adds no quads to the counts.
        cap.set(make<test_junction_u>());
    }
    void TearDown() override
    {
        // The order matters: the units are released first, clean_garbage then disposes of what was
        // released, and only after that are their classes unregistered.
        cities.clear();
        map.clear();
        cap.clear();
        world->items.clear();
        world->nodes.clear();
        unit_system_t::clean_garbage();
        usystem->get_bank().unregister_class(ui_map_u::unit_descriptor);
        usystem->get_bank().unregister_class(test_junction_u::unit_descriptor);
        map_item_fixture_t::TearDown();
    }

    // Appends an item to the world with bounds around its nodes.
    template <class T>
    T* add(owner_ptr_ret_t<T> unit, const vec3& low, const vec3& high)
    {
        // The plain pointer is taken now because the owning one is moved into the world's list
        // below and must not be read after that.
        T* item = unit.get();
        const unsigned index = world->items.count();
        EXPECT_TRUE(world->items.resize(index + 1));
        world->items.last().set(std::move(unit));
        // The item's own index has to equal its slot in world->items. The count taken before the
        // resize is that slot.
        item->set_item_index(index);
        // The margin of 1 gives a body to bounds that would otherwise be flat or a single point,
        // such as a road at one height or a service with low equal to high. Callers pass the
        // smaller coordinates first.
        item->bounds = kdop_box(low - vec3(1, 1, 1), high + vec3(1, 1, 1));
        return item;
    }
    // A road between two new nodes along x; with ends, its first node has a backward and
    // its second a forward item (the cap), so that it is drawn.
    road_item_u* road(const vec3& from, const vec3& to, uint32_t flags = 0, bool ends = true)
    {
        node_item_u* a = add_node(from);
        node_item_u* b = add_node(to);
        // Both ends head along +x whatever from and to are, so the widths and side vectors the
        // tests expect hold only for roads laid along x.
        a->direction = b->direction = vec3(1, 0, 0);
        road_item_u* r = add(make<road_item_u>(), from, to);
        r->link_nodes(a, b);
        r->flags = flags;
        // The first node's backward side and the second node's forward side are the two that point
        // away from the road. With ends false they stay unset, which is the case of a road without
        // neighbours.
        if (ends) {
            a->backward_item.set(cap.get());
            b->forward_item.set(cap.get());
        }
        return r;
    }
    // Quads of every batch.
    unsigned quads() const
    {
        unsigned n = 0;
        // A quad is two triangles, so it takes six indices; a batch of 1212 quads has 7272 of
        // them.
        for (uint32_t i = 0; i < map->batch_count(); ++i)
            n += map->batch(i).index_count / 6;
        return n;
    }
    void collect()
    {
        // The trees are rebuilt first, since items have been added or cleared since the last
        // collection. Calling collect_items directly bypasses build_geometry and its narrowing, so
        // road widths stay as set_scale left them: a half width of 10 at scale 1000.
        world->rebuild_item_trees();
        map->centre = vec3(0, 0, 0);
        map->collect_items(5000.0f);
    }
    // The world's resource server with road looks: look i has lanes[i] lanes a side,
    // one-way where the flag says.
    resource_server_u* server()
    {
        // The server is made at the first request and shared by later ones, so looks and road data
        // added by separate calls end up in the same unit.
        if (!world->resource_server)
            world->resource_server.set(usystem->create_unit(resource_server_u::unit_descriptor));
        return world->resource_server.get();
    }
    void set_look(uint32_t look, int32_t lanes_a_side, bool one_way)
    {
        resource_server_u* s = server();
        ASSERT_NE(s, nullptr);
        if (s->road_looks.count() <= look) {
            ASSERT_TRUE(s->road_looks.resize(look + 1));
        }
        s->road_looks[look].ints[2] = lanes_a_side;
        s->road_looks[look].flags = one_way ? ROAD_LOOK_ONE_WAY : 0;
    }
    // A road data unit of the server's list, named or not.
    void add_road_data(const char* name)
    {
        resource_server_u* s = server();
        ASSERT_NE(s, nullptr);
        const unsigned index = s->roads.count();
        ASSERT_TRUE(s->roads.resize(index + 1));
        s->roads.last().set(usystem->create_unit(road_data_u::unit_descriptor));
        // Without a name the unit still takes its place in the list, so the indices of its
        // neighbours are unaffected.
        if (name) {
            ASSERT_TRUE(static_cast<unit_t*>(s->roads.last().get())->set_name(name));
        }
    }
    // The half width of the quad's first and second end.
    static float half_width(const render_batch_t& b, unsigned quad, unsigned end)
    {
        // A quad stores its vertices in pairs, one pair for each end, the two being opposite sides
        // of the road. For quad 1, end 1 these are positions 6 and 7.
        const vec3 d = b.positions[4 * quad + 2 * end] - b.positions[4 * quad + 2 * end + 1];
        return d.length() * 0.5f;
    }
    // A city definition "city.<token>" with the name, held until tear-down.
    city_data_u* city_definition(const char* token, const char* name)
    {
        cities.emplace_back();
        cities.back().set(usystem->create_unit(city_data_u::unit_descriptor));
        city_data_u* city = static_cast<city_data_u*>(cities.back().get());
        // A city marker carries only the token of the part after "city.", so the definition's full
        // name must be built with that prefix to be found.
        EXPECT_TRUE(city->set_name((std::string("city.") + token).c_str()));
        city->city_name.copy(string(name));
        return city;
    }
    // The overlay of one marker at x, y of the view placed at 0-1024 by 0-768.
    struct texts_t {
        bool shown;
        std::string icon, label;
    };
    texts_t texts_of(const ui::ui_map_marker_t& marker, float x, float y)
    {
        // The top is the larger value, as y runs upwards in the view. The label's vertical shift
        // is counted down from this top.
        map->coords_l = 0;
        map->coords_r = 1024;
        map->coords_t = 768;
        map->coords_b = 0;
        string_dyn_t<> icon, label;
        ui_rect_t at;
        // The rectangle is needed for the call but is not handed on; tests using this helper judge
        // the texts and the return value alone.
        const bool shown = map->marker_texts(marker, x, y, &icon, &at, &label);
        return {shown, icon.c_str(), label.c_str()};
    }
    // The marker gets no position, since texts_of passes x and y separately. The meaning of extra
    // follows the type: a token for cities and companies, an index into the road data for road
    // numbers.
    static ui::ui_map_marker_t marker(uint32_t type, uint64_t extra)
    {
        ui::ui_map_marker_t m;
        m.type = type;
        m.extra = extra;
        return m;
    }

    owner_ptr_t<ui_map_u> map;
    owner_ptr_t<test_junction_u> cap;
    std::vector<owner_ptr_t<>> cities;
};

TEST_F(map_view_test_t, sizes_follow_the_scale_and_a_full_build_narrows_roads_and_arrow_once)
{
    struct size_case_t {
        // The pair 999 and 1000 pins the switch: below 1000 the icons and logos take the larger
        // sizes, and from 1000 on the smaller ones.
        float scale;
        float icon, logo_w, logo_h;
    } const cases[] = {{999.0f, 16, 20, 16}, {1000.0f, 10, 10, 8}, {26000.0f, 10, 10, 8}};
    for (const size_case_t& c : cases) {
        SCOPED_TRACE(c.scale);
        // The mode is cleared first so that finding it set afterwards proves set_scale turns it
        // on. For the same reason, tests that want overview must clear city_mode after their
        // set_scale call.
        map->city_mode = false;
        map->set_scale(c.scale, true);
        EXPECT_TRUE(map->city_mode);
        EXPECT_EQ(map->icon_half[0], c.icon);
        EXPECT_EQ(map->icon_half[1], c.icon);
        EXPECT_EQ(map->logo_half[0], c.logo_w);
        EXPECT_EQ(map->logo_half[1], c.logo_h);
        EXPECT_FLOAT_EQ(map->marker_size, c.scale / 26.0f);
        // The distance is kept squared: scale 1000 gives 10 units, stored as 100.
        EXPECT_FLOAT_EQ(map->recollect_distance, (c.scale * 0.01f) * (c.scale * 0.01f));
        // The full build multiplies the arrow by 0.8 and the road width by 0.2. At scale 1000 the
        // road unit goes from 10 to 2.
        map->build_geometry(vec3(0, 0, 0), quat_t::zero, true);
        EXPECT_FLOAT_EQ(map->marker_size, c.scale / 26.0f * 0.8f);
        EXPECT_FLOAT_EQ(map->road_width_unit, c.scale * 0.01f * 0.2f);
        // A further build must leave the narrowed size alone; applying the factor again would
        // bring the arrow to 0.64 of its first size. The next case's set_scale restores the full
        // sizes.
        map->build_geometry(vec3(0, 0, 0), quat_t::zero, false);
        EXPECT_FLOAT_EQ(map->marker_size, c.scale / 26.0f * 0.8f);
    }
}

TEST_F(map_view_test_t, a_move_of_exactly_the_recollect_distance_keeps_the_collection_and_a_farther_one_collects)
{
    map->set_scale(1000.0f, true);
    // The height of 50 is far beyond the distance of 10, yet both centres stay at the origin:
    // height is dropped from the centre and does not count as a move.
    map->build_geometry(vec3(0, 50, 0), quat_t::zero, false);
    EXPECT_EQ(map->collection_centre, vec3(0, 0, 0));
    EXPECT_EQ(map->centre, vec3(0, 0, 0));
    // The squared move is 100, equal to the stored limit, and only a greater one collects again.
    // The next step, 10.001, gives about 100.02 and passes it.
    map->build_geometry(vec3(10.0f, 0, 0), quat_t::zero, false);
    EXPECT_EQ(map->collection_centre, vec3(0, 0, 0));
    map->build_geometry(vec3(10.001f, 0, 0), quat_t::zero, false);
    EXPECT_EQ(map->collection_centre, vec3(10.001f, 0, 0));
}

TEST_F(map_view_test_t, roads_are_drawn_by_their_flags_and_their_neighbours)
{
    struct road_case_t {
        const char* name;
        uint32_t flags;
        bool ends;
        bool city_mode;
        unsigned quads;
    } const cases[] = {
        {"an ordinary road", 0, true, true, 1},
        {"hidden on the map alone is drawn", ROAD_HIDDEN_ON_MAP, true, true, 1},
        {"hidden and without traffic is not", ROAD_HIDDEN_ON_MAP | ROAD_NO_TRAFFIC, true, true, 0},
        {"a terrain-only edge never", ROAD_TERRAIN, true, true, 0},
        {"without neighbours it is not drawn", 0, false, true, 0},
        {"an in-city flag alone stays in overview", ROAD_IN_CITY, true, false, 1},
    };
    for (const road_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        road(vec3(0, 0, 0), vec3(100, 0, 0), c.flags, c.ends);
        map->set_scale(2000.0f, true);
        // This has to follow set_scale, which would otherwise switch the mode back to detail, and
        // precede collect, where the mode takes effect.
        map->city_mode = c.city_mode;
        collect();
        EXPECT_EQ(quads(), c.quads);
        // Each case starts from an empty world, so the next count covers its own road alone.
        world->items.clear();
        world->nodes.clear();
    }
}

TEST_F(map_view_test_t, a_road_quad_lies_along_the_road_at_its_width_and_colour)
{
    road(vec3(0, 5, 0), vec3(100, 5, 0));
    map->set_scale(1000.0f, true);
    collect();
    ASSERT_EQ(map->batch_count(), 1u);
    const render_batch_t& b = map->batch(0);
    ASSERT_EQ(b.vertex_count, 4u);
    // The side vector of a node heading +x: its direction x up.
    const vec3 side = vec3(1, 0, 0).cross(vec3(0, 1, 0));
    // The half width of 10 is the scale times 0.01. With side equal to (0, 0, 1), the corners in x
    // and z are (0, 10), (0, -10), (100, 10) and (100, -10).
    const vec3 expected[4] = {vec3(0, 0, 0) + side * 10.0f, vec3(0, 0, 0) - side * 10.0f,
                              vec3(100, 0, 0) + side * 10.0f, vec3(100, 0, 0) - side * 10.0f};
    // Seen from above, the first triangle turns as the arrow's does: facing the camera.
    const vec3 e1 = b.positions[1] - b.positions[0], e2 = b.positions[2] - b.positions[0];
    // With these corners e1 is (0, -20) and e2 is (100, 0) in x and z, so the expression gives
    // 2000. A negative result would mean the quad turns its back to the camera.
    EXPECT_GT(e1.x * e2.z - e1.z * e2.x, 0.0f);
    for (unsigned i = 0; i < 4; ++i) {
        EXPECT_NEAR(b.positions[i].x, expected[i].x, 1e-3f) << i;
        EXPECT_NEAR(b.positions[i].z, expected[i].z, 1e-3f) << i;
        EXPECT_EQ(b.colours[i], ui::MAP_ROAD_COLOUR);
        EXPECT_EQ(b.texcoords[2 * i], 0.5f);
    }
    // The triangles share the edge between vertices 1 and 2. Listing the second as 2, 1, 3 keeps
    // it turning the same way as the first.
    const uint16_t order[6] = {0, 1, 2, 2, 1, 3};
    for (unsigned i = 0; i < 6; ++i)
        EXPECT_EQ(b.indices[i], order[i]);
}

TEST_F(map_view_test_t, overview_leaves_out_a_city_road_whose_ends_both_lie_in_cities)
{
    road_item_u* r = road(vec3(0, 0, 0), vec3(100, 0, 0), ROAD_IN_CITY);
    // Both nodes need the flag. With the road's own flag alone it would still be drawn in
    // overview, as the flags test above shows.
    r->get_node(0)->flags |= NF_IN_CITY;
    r->get_node(1)->flags |= NF_IN_CITY;
    map->set_scale(2000.0f, true);
    map->city_mode = false;
    collect();
    EXPECT_EQ(quads(), 0u);
    map->city_mode = true;
    collect();
    EXPECT_EQ(quads(), 1u);
}

TEST_F(map_view_test_t, a_half_step_road_gives_two_quads_meeting_at_its_middle)
{
    road(vec3(0, 0, 0), vec3(100, 0, 0), ROAD_HALF_STEP);
    map->set_scale(1000.0f, true);
    collect();
    ASSERT_EQ(quads(), 2u);
    // Vertex 2 belongs to the first quad's far end and vertex 4 to the second quad's near end, so
    // equal x values mean there is no gap between the halves.
    EXPECT_NEAR(map->batch(0).positions[2].x, 50.0f, 0.5f);
    EXPECT_NEAR(map->batch(0).positions[4].x, 50.0f, 0.5f);
}

TEST_F(map_view_test_t, a_junction_draws_its_pairs_until_one_misses_its_road)
{
    struct junction_case_t {
        const char* name;
        uint32_t nodes;
        int missing;  // the node without a road, -1 none
        unsigned quads;
    } const cases[] = {
        {"two nodes", 2, -1, 1},          {"three nodes", 3, -1, 3},
        {"three, node 1 without road", 3, 1, 1}, {"three, node 2 without road", 3, 2, 0},
        {"four nodes", 4, -1, 2},         {"four, node 0 without road", 4, 0, 0},
    };
    // The counts also fix the order of the pairs. With three nodes, losing node 1 leaves one quad
    // and losing node 2 leaves none, so the first pair joins nodes 0 and 2. With four, losing node
    // 0 stops the first pair and the other is not tried.
    for (const junction_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        owner_ptr_ret_t<test_junction_u> made = make<test_junction_u>();
        test_junction_u* junction = add(std::move(made), vec3(-10, 0, -10), vec3(10, 0, 10));
        junction->count = c.nodes;
        const vec3 at[4] = {vec3(-10, 0, 0), vec3(10, 0, 0), vec3(0, 0, 10), vec3(0, 0, -10)};
        for (uint32_t i = 0; i < c.nodes; ++i) {
            node_item_u* node = add_node(at[i]);
            junction->set_node(i, node);
            if (int(i) == c.missing)
                continue;
            // Half the nodes lead out of the junction (it is their backward item).
            road_item_u* r = add(make<road_item_u>(), at[i], at[i]);
            // The road has no length and no linked nodes, so it draws nothing itself; it only
            // makes the node count as having a road. Alternating the sides checks that the
            // junction finds that road whether it is the forward or the backward item.
            if (i % 2) {
                node->backward_item.set(junction);
                node->forward_item.set(r);
            } else {
                node->forward_item.set(junction);
                node->backward_item.set(r);
            }
        }
        map->set_scale(1000.0f, true);
        collect();
        EXPECT_EQ(quads(), c.quads);
        world->items.clear();
        world->nodes.clear();
    }
}

TEST_F(map_view_test_t, services_give_markers_of_their_kind_where_the_kind_shows_anything)
{
    for (uint32_t kind = 0; kind < 8; ++kind) {
        services_item_u* point = add(make<services_item_u>(), vec3(kind * 10.0f, 0, 0), vec3(kind * 10.0f, 0, 0));
        point->service_kind = kind;
        point->set_node(0, add_node(vec3(kind * 10.0f, 0, 0)));
    }
    collect();
    std::vector<uint32_t> kinds;
    for (const ui::ui_map_marker_t& marker : map->get_markers())
        kinds.push_back(marker.type);
    // Sorting frees the check from the order in which the trees hand out the items.
    std::sort(kinds.begin(), kinds.end());
    // Kinds 2, 6 and 7 leave no marker. Comparing the whole list also shows that no service is
    // collected twice.
    EXPECT_EQ(kinds, (std::vector<uint32_t>{0, 1, 3, 4, 5}));

    // A kind whose mask bit is clear is not collected.
    map->show_mask &= ~ui::MAP_SHOW_HOTEL;
    // The mask is applied while collecting, so the change shows only after another collection.
    collect();
    for (const ui::ui_map_marker_t& marker : map->get_markers())
        EXPECT_NE(marker.type, 5u);
}

TEST_F(map_view_test_t, a_batch_holds_1212_quads_and_the_next_one_opens_another)
{
    // The last road ends at x = 2425, well within the 5000 that collect asks for, so all 1213
    // roads are reached.
    for (unsigned i = 0; i < 1213; ++i)
        road(vec3(i * 2.0f, 0, 0), vec3(i * 2.0f + 1.0f, 0, 0));
    map->set_scale(1000.0f, true);
    collect();
    ASSERT_EQ(map->batch_count(), 2u);
    EXPECT_EQ(map->batch(0).vertex_count, 1212u * 4);
    EXPECT_EQ(map->batch(1).vertex_count, 4u);
    // A second collection reuses the batches.
    collect();
    // Had the second collection added to the first, there would be 2426 quads instead of 1213.
    EXPECT_EQ(map->batch_count(), 2u);
    EXPECT_EQ(quads(), 1213u);
}

TEST_F(map_view_test_t, the_arrow_points_along_the_view_and_keeps_its_heading_looking_straight_down)
{
    map->set_scale(2600.0f, true);  // marker size 100
    // Turned 90 degrees to the left: the view looks along -x.
    const quat_t left(std::cos(0.25f * 3.14159265f), 0.0f, std::sin(0.25f * 3.14159265f), 0.0f);
    // A quaternion holds half the angle, hence the quarter of pi for 90 degrees. From x = 500 the
    // tip lies one marker size of 100 towards -x, at 400.
    map->build_geometry(vec3(500, 7, 0), left, false);
    // Corners 0 and 1 are the arrow's front pair, so their midpoint is its tip.
    const vec3 tip = (map->corner(0) + map->corner(1)) * 0.5f;
    EXPECT_NEAR(tip.x, 400.0f, 1e-2f);
    EXPECT_NEAR(tip.z, 0.0f, 1e-2f);
    // The arrow lies at a fixed height of 1, whatever the viewer's height, here 7.
    EXPECT_EQ(map->corner(0).y, 1.0f);
    // Pitched straight down: no horizontal part, the last heading stays.
    const quat_t down(std::cos(-0.25f * 3.14159265f), std::sin(-0.25f * 3.14159265f), 0.0f, 0.0f);
    map->build_geometry(vec3(500, 7, 0), down, false);
    const vec3 kept = (map->corner(0) + map->corner(1)) * 0.5f;
    EXPECT_NEAR(kept.x, 400.0f, 1e-2f);
    // Looking straight down leaves a horizontal direction of zero length; normalising that would
    // give values that are not numbers.
    EXPECT_TRUE(std::isfinite(kept.z));
}

TEST_F(map_view_test_t, a_two_way_road_of_more_than_two_lanes_is_wider_and_so_is_the_end_it_joins)
{
    set_look(0, 1, false);  // two lanes
    set_look(1, 2, false);  // four lanes, two-way
    set_look(2, 2, true);   // four lanes, one way
    struct width_case_t {
        uint32_t look;
        // The factor applies to the half width of 10, so look 1 gives 21.25. Look 2 has as many
        // lanes but runs one way and stays at 10.
        float factor;
    } const cases[] = {{0, 1.0f}, {1, 2.125f}, {2, 1.0f}};
    for (const width_case_t& c : cases) {
        SCOPED_TRACE(c.look);
        road(vec3(0, 0, 0), vec3(100, 0, 0))->look = c.look;
        map->set_scale(1000.0f, true);
        collect();
        ASSERT_EQ(quads(), 1u);
        EXPECT_NEAR(half_width(map->batch(0), 0, 0), 10.0f * c.factor, 1e-3f);
        EXPECT_NEAR(half_width(map->batch(0), 0, 1), 10.0f * c.factor, 1e-3f);
        world->items.clear();
        world->nodes.clear();
    }
    // A two-lane road running on into a four-lane one takes that road's width at its
    // second end.
    road_item_u* narrow = road(vec3(0, 0, 0), vec3(100, 0, 0));
    road_item_u* wide = road(vec3(100, 0, 0), vec3(200, 0, 0));
    wide->look = 1;
    // This replaces the cap as the narrow road's neighbour. The two roads have separate nodes at x
    // = 100, so this link alone, not the shared place, tells the view that they join.
    narrow->get_node(1)->forward_item.set(wide);
    collect();
    ASSERT_EQ(quads(), 2u);
    // The first quad is the narrow road's, as it was added first; the check relies on the
    // collection keeping that order.
    EXPECT_NEAR(half_width(map->batch(0), 0, 0), 10.0f, 1e-3f);
    EXPECT_NEAR(half_width(map->batch(0), 0, 1), 21.25f, 1e-3f);
}

TEST_F(map_view_test_t, in_overview_a_road_entering_a_city_ends_at_the_city_rectangles_centre)
{
    city_item_u* city = add(make<city_item_u>(), vec3(90, 0, -10), vec3(150, 0, 30));
    city->node.set(add_node(vec3(120, 0, 10)));
    // The rectangle spans 90 to 150 in x and -10 to 30 in z around the city's node at (120, 10),
    // so the road's second end at (100, 0) lies inside it.
    city->width = 60.0f;
    city->height = 40.0f;
    road_item_u* r = road(vec3(0, 0, 0), vec3(100, 0, 0), ROAD_IN_CITY);
    r->get_node(1)->flags |= NF_IN_CITY;
    map->set_scale(1000.0f, true);
    map->city_mode = false;
    collect();
    ASSERT_EQ(quads(), 1u);
    // Averaging the two corners of the second end cancels the road's width and leaves the end
    // point of its middle line.
    const vec3 end = (map->batch(0).positions[2] + map->batch(0).positions[3]) * 0.5f;
    EXPECT_NEAR(end.x, 120.0f, 1e-3f);
    EXPECT_NEAR(end.z, 10.0f, 1e-3f);
    // In detail mode the road ends where its node lies.
    map->city_mode = true;
    collect();
    EXPECT_NEAR((map->batch(0).positions[2].x + map->batch(0).positions[3].x) * 0.5f, 100.0f, 1e-3f);
}

TEST_F(map_view_test_t, road_number_shields_take_the_road_data_units_last_name_part)
{
    add_road_data("road.route_1");
    add_road_data(nullptr);
    road_item_u* r = road(vec3(0, 0, 0), vec3(100, 0, 0));
    // One node alone carries the flag, so exactly one marker is expected although the road has two
    // ends.
    r->get_node(0)->flags |= NF_SHOW_ROAD_NAME;
    r->get_node(0)->road_name_index = 0;
    collect();
    ASSERT_EQ(map->get_markers().count(), 1u);
    EXPECT_EQ(map->get_markers()[0].type, uint32_t(ui::MAP_MARKER_ROAD_NUMBER));

    // The unit is named road.route_1; its last part, route_1, goes into the image's file name
    // after "road_".
    const texts_t named = texts_of(marker(ui::MAP_MARKER_ROAD_NUMBER, 0), 500, 400);
    EXPECT_TRUE(named.shown);
    EXPECT_EQ(named.icon, "<img src=/material/ui/map/road/road_route_1.mat xscale=stretch yscale=stretch>");
    // 255, an index past the list and a unit without a name show none; the nameless one
    // is reported once.
    for (uint64_t index : {255, 7, 1, 1}) {
        SCOPED_TRACE(index);
        EXPECT_FALSE(texts_of(marker(ui::MAP_MARKER_ROAD_NUMBER, index), 500, 400).shown);
    }
    EXPECT_EQ(messages.count_of("has no name"), 1u) << messages.all();
}

TEST_F(map_view_test_t, a_city_label_is_drawn_from_0_to_1024_units_in_and_its_icon_only_with_it)
{
    const token_t testville = token("testville");
    city_definition("testville", "Testville");  // 9 characters: the label starts 22.5 left
    struct label_case_t {
        float x;
        bool city_mode;
        bool label, icon;
    } const cases[] = {
        {22.5f, true, true, false},          {22.5f + 1024.0f, true, true, false}, {22.5f + 1025.0f, true, false, false},
        {21.5f, true, false, false},         {22.5f, false, true, true},           {21.5f, false, false, false},
        {22.5f + 1025.0f, false, false, false},
    };
    // The label's left edge is x less 22.5, and both limits are included: 0 and 1024 are drawn, -1
    // and 1025 are not. Detail mode never gives the icon in these cases, and overview gives it
    // only where the label is drawn.
    for (const label_case_t& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << (c.city_mode ? " detail" : " overview"));
        map->city_mode = c.city_mode;
        const texts_t t = texts_of(marker(ui::MAP_MARKER_CITY, testville), c.x, 600.0f);
        EXPECT_EQ(!t.label.empty(), c.label) << t.label;
        EXPECT_EQ(t.icon.find("city_icon") != std::string::npos, c.icon) << t.icon;
        EXPECT_EQ(t.shown, c.label || c.icon);
    }
    map->city_mode = true;
    // The label is centred by 2.5 units a letter: 122.5 less 22.5 gives hshift 100. The vertical
    // shift is the distance from the top, 768 - 600 = 168, less 5.
    EXPECT_EQ(texts_of(marker(ui::MAP_MARKER_CITY, testville), 122.5f, 600.0f).label,
              "<nowrap><offset hshift=100 vshift=163><font face=map.font spacing=1><verbatim>Testville</verbatim></font>"
              "</nowrap><ret>");
    // A city without a definition gets neither; one without a token the icon in overview.
    map->city_mode = false;
    const texts_t missing = texts_of(marker(ui::MAP_MARKER_CITY, token("nowhere")), 500, 600);
    EXPECT_FALSE(missing.shown);
    // A token of 0 names no city, so there is no label whose position could rule the icon out, and
    // the icon appears alone.
    const texts_t tokenless = texts_of(marker(ui::MAP_MARKER_CITY, 0), 500, 600);
    EXPECT_TRUE(tokenless.label.empty());
    EXPECT_NE(tokenless.icon.find("city_icon"), std::string::npos);
}

TEST_F(map_view_test_t, a_city_name_enters_its_label_as_written)
{
    // The name holds a closing verbatim tag in capitals and another tag. Put in unescaped, it
    // could end the verbatim part early and have its remainder read as markup.
    city_definition("oddtown", "a</VERBATIM><b>y");
    const texts_t t = texts_of(marker(ui::MAP_MARKER_CITY, token("oddtown")), 500, 600);
    ASSERT_FALSE(t.label.empty());
    string_dyn_t<> shown;
    const std::string head = "<font face=map.font spacing=1>", tail = "</font></nowrap><ret>";
    const size_t from = t.label.find(head) + head.size();
    // Searching from the end finds the label's own closing tags even if the name contained similar
    // text.
    const size_t to = t.label.rfind(tail);
    ASSERT_LT(from, to);
    // The cut-out piece still has its verbatim wrapping and escapes; undoing them must give back
    // the name character for character.
    ASSERT_TRUE(zml_unescape(&shown, string(t.label.substr(from, to - from).c_str())));
    EXPECT_STREQ(shown.c_str(), "a</VERBATIM><b>y");
}

TEST_F(map_view_test_t, company_logos_are_named_by_their_token_and_sized_by_the_scale)
{
    map->set_scale(999.0f, true);
    const texts_t acme = texts_of(marker(ui::MAP_MARKER_COMPANY, token("acme")), 500, 400);
    EXPECT_EQ(acme.icon, "<img src=/material/ui/company/acme.mat xscale=stretch yscale=stretch>");
    // Unlike a city, a company without a token shows nothing, since the token is what names its
    // logo's file.
    EXPECT_FALSE(texts_of(marker(ui::MAP_MARKER_COMPANY, 0), 500, 400).shown);
    EXPECT_EQ(texts_of(marker(ui::MAP_MARKER_HOTEL, 0), 500, 400).icon,
              "<img src=/material/ui/map/hotel_ico.mat xscale=stretch yscale=stretch>");
    // Types 2, 6 and 7 are also the service kinds that the collection leaves out, so the overlay
    // and the collection agree on them.
    for (uint32_t nothing : {2u, 6u, 7u, 13u})
        EXPECT_FALSE(texts_of(marker(nothing, 0), 500, 400).shown) << nothing;
}

}  // namespace
