// sample map tests: the built sample map as a player drives it: ground beside every road and prefab up to a boundary wall, every dead end closed, and the trucks of the garages' starts standing level in their lanes
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "game/actors/game_actor.h"
#include "game/control/game_ctrl.h"
#include "game/management/item/buildings_item.h"
#include "game/management/item/city_item.h"
#include "game/management/item/item_data.h"
#include "game/management/item/node_item.h"
#include "game/management/item/prefab_item.h"
#include "game/management/item/road_item.h"
#include "game/physics/physics_actor.h"
#include "game/physics/physics_scene.h"
#include "game/physics/physics_shape.h"
#include "game/segments/road_build.h"
#include "game/vehicle/physics_vehicle_4wheel.h"
#include "tests/game/vehicle/vehicle_sim_fixture.h"

using namespace morva;

namespace {

// The rays of the checks: group 1, the truck's body, meets the boundary walls (group 9) and
// everything solid; group 22 meets only the ground's surfaces (roads, prefabs, terrain).
constexpr uint32_t BODY_RAY_GROUP = 1;
constexpr uint32_t SURFACE_RAY_GROUP = 22;
constexpr uint32_t BOUNDARY_GROUP = 9;
// The garden wall rows of /def/world/building.def, which close the map where no terrain
// wall stands (dead ends, the joints of roads of different widths).
constexpr uint32_t WALL_SCHEME = 1;
// How far a ray looks for a boundary, and the steps of the ground under it. The fields
// beside the roads are wide (from Riverworks' yard the avenue's field runs some 170 m east
// to its wall); the ground is walked all the way to the boundary however far it stands.
constexpr float REACH = 200.0f;
constexpr float GROUND_STEP = 0.5f;
// The body ray runs this high above the road it starts from.
constexpr float BODY_HEIGHT = 1.5f;
// Ground goes on at least this far past a boundary wall (a trailer's wheels pass the walls).
constexpr float BEYOND_WALL = 1.5f;
// A hole in the ground that a wheel bridges: within this much beside a point.
constexpr float WHEEL_SEAM = 0.3f;

vec3 flat(const vec3& v)
{
    vec3 f(v.x, 0.0f, v.z);
    f.normalize();
    return f;
}

std::string where(const vec3& p)
{
    std::ostringstream text;
    text.precision(1);
    text << std::fixed << "(" << p.x << ", " << p.y << ", " << p.z << ")";
    return text.str();
}

// The game process fixture; a career is begun on the sample map as the new game page begins
// it.
class sample_map_test_t : public game_process_fixture_t {
protected:
    // The easy career begun at the city's garage; false when it does not start with a truck.
    bool begin(const char* city)
    {
        game.set(usystem->create_unit(game_ctrl_u::unit_descriptor));
        return game && game->restore_game(string::EMPTY, string("/def/economy/initial_saves/easy"), string(city),
                                          string("Driver")) &&
               game->actor && game->actor->live_truck();
    }

    physics_scene_t* scene() const { return game->physics_scene; }

    // Whether the shape bounds the map: a terrain's boundary wall, or a garden wall row.
    static bool is_boundary(const physics_shape_t* shape)
    {
        if (shape->get_group() == BOUNDARY_GROUP)
            return true;
        // Static geometry belongs to the map item that made it.
        if (shape->get_actor() && !shape->get_actor()->is_static())
            return false;
        auto* item = static_cast<kdop_item_u*>(shape->get_owner());
        const buildings_item_u* row = item && item->get_type() == KIT_buildings ? as_buildings_item(item) : nullptr;
        return row && row->scheme == WALL_SCHEME;
    }

    // The distance along the flat direction from the point to the first boundary, passing
    // through everything else (railings, houses, signs, trees, the ground's slopes); REACH
    // when there is none that near. `terrain_wall` tells whether it is a terrain's wall,
    // which stops only trucks; `owner` the map item the boundary belongs to.
    float boundary_distance(const vec3& from, const vec3& direction, bool* terrain_wall = nullptr,
                            const void** owner = nullptr) const
    {
        float gone = 0.0f;
        while (gone < REACH) {
            physics_ray_hit_t hit;
            const vec3 start = from + direction * gone;
            if (!scene()->ray_cast(BODY_RAY_GROUP, start, direction, REACH - gone, &hit) || !hit.shape)
                return REACH;
            const float at = gone + (hit.position - start).length();
            if (is_boundary(hit.shape)) {
                if (terrain_wall)
                    *terrain_wall = hit.shape->get_group() == BOUNDARY_GROUP;
                if (owner)
                    *owner = hit.shape->get_owner();
                return at;
            }
            gone = at + 0.05f;
        }
        return REACH;
    }

    // Whether a wheel finds ground under the point: a ray from 20 m above to 40 m below it
    // meets the ground there or a little beside it. Seams narrower than a wheel (where a
    // prefab's edge and a wider road's meet) do not count as holes, nor a ray that passes
    // exactly between two triangles.
    bool ground_under(const vec3& p) const
    {
        const vec3 beside[] = {{0.0f, 0.0f, 0.0f}, {0.05f, 0.0f, 0.05f}, {WHEEL_SEAM, 0.0f, 0.0f},
                               {-WHEEL_SEAM, 0.0f, 0.0f}, {0.0f, 0.0f, WHEEL_SEAM}, {0.0f, 0.0f, -WHEEL_SEAM}};
        for (const vec3& o : beside) {
            physics_ray_hit_t hit;
            if (scene()->ray_cast(SURFACE_RAY_GROUP, p + o + vec3(0.0f, 20.0f, 0.0f), vec3(0.0f, -1.0f, 0.0f), 60.0f,
                                  &hit) &&
                hit.shape)
                return true;
        }
        return false;
    }

    // From the point outwards: a boundary within REACH, and ground all the way to it (and a
    // little beyond a terrain's wall, for the trailer). The fault found, or empty.
    std::string walk_out(const vec3& from, const vec3& direction, const std::string& what) const
    {
        const vec3 start = from + vec3(0.0f, BODY_HEIGHT, 0.0f);
        bool terrain_wall = false;
        const float wall = boundary_distance(start, direction, &terrain_wall);
        if (wall >= REACH)
            return what + ": no boundary within " + std::to_string(int(REACH)) + " m from " + where(from) + "\n";
        for (float d = 0.0f; d < wall + (terrain_wall ? BEYOND_WALL : 0.0f); d += GROUND_STEP)
            if (!ground_under(from + direction * d))
                return what + ": no ground " + std::to_string(d) + " m out from " + where(from) + ", the boundary " +
                       std::to_string(wall) + " m out\n";
        return "";
    }

};

// Whatever way a truck leaves a road or a prefab of the sample map, it drives on ground
// until a boundary wall stops it: sideways off every road, off each side of the junction
// and the depot yard, and straight on past the end of every road that no other continues.
TEST_F(sample_map_test_t, every_road_and_prefab_side_has_ground_up_to_a_boundary_and_no_road_ends_in_nothing)
{
    ASSERT_TRUE(begin("testville")) << messages.all();
    for (unsigned i = 0; i < game->items.count(); ++i)
        if (kdop_item_u* item = game->items.get(i))
            item->create_segment();

    std::string faults;
    unsigned roads = 0, prefabs = 0, ends = 0;
    for (unsigned i = 0; i < game->items.count(); ++i) {
        kdop_item_u* item = game->items.get(i);
        const std::string name = "item " + std::to_string(i);
        if (road_item_u* road = as_road(item); road && !road->is_terrain_only()) {
            ++roads;
            // Off the joints of the walls' pieces, where a ray could pass between two.
            for (float t : {0.11f, 0.31f, 0.53f, 0.71f, 0.93f}) {
                vec3 p, d;
                road->curve_point(t, &p, &d);
                const vec3 right = flat(cross(d, vec3(0.0f, 1.0f, 0.0f)));
                faults += walk_out(p, right, name + " right at " + std::to_string(t));
                faults += walk_out(p, right * -1.0f, name + " left at " + std::to_string(t));
            }
            // An end that no item continues is closed across the road's whole width.
            for (unsigned end = 0; end < 2; ++end) {
                const node_item_u* node = road->get_node(end);
                if (!node || (end == 0 ? node->backward_item.get() : node->forward_item.get()))
                    continue;
                ++ends;
                vec3 p, d;
                road->curve_point(end == 0 ? 0.0f : 1.0f, &p, &d);
                const vec3 out = flat(end == 0 ? d * -1.0f : d);
                const vec3 across = flat(cross(d, vec3(0.0f, 1.0f, 0.0f)));
                for (float lateral : {-8.0f, -4.0f, 0.0f, 4.0f, 8.0f})
                    faults += walk_out(p - out * 4.0f + across * lateral, out,
                                       name + " end " + std::to_string(end) + " at " + std::to_string(lateral));
            }
        } else if (as_prefab(item)) {
            ++prefabs;
            // From the middle of its bounds every way out: onto its roads, or over its ground
            // to its boundary.
            const vec3 middle((item->bounds.minimum[0] + item->bounds.maximum[0]) * 0.5f,
                              item->get_node(0) ? item->get_node(0)->position.y : 0.0f,
                              (item->bounds.minimum[2] + item->bounds.maximum[2]) * 0.5f);
            // Off the rows of its strips, where a ray could pass between two wall pieces.
            for (unsigned k = 0; k < 16; ++k) {
                const float a = (float(k) + 0.1f) * float(M_PI) / 8.0f;
                const vec3 out(std::cos(a), 0.0f, std::sin(a));
                const float wall = boundary_distance(middle + vec3(0.0f, BODY_HEIGHT, 0.0f), out);
                for (float d = 0.0f; d < (wall < REACH ? wall : REACH); d += GROUND_STEP)
                    if (!ground_under(middle + out * d)) {
                        faults += name + " (prefab): no ground " + std::to_string(d) + " m out from " +
                                  where(middle) + " towards " + where(out) + "\n";
                        break;
                    }
            }
        }
    }
    // Where two items meet and the walls beside them do not line up, the step between the
    // walls is closed: from the wider item, between the two walls, the way back along the
    // narrower item runs into a boundary at once, or the step opens onto the verge of a third
    // item that crosses there (a road meeting the junction's side, whose verge is wider than
    // the junction's arms): the way back then runs over ground up to that third item's own
    // boundary. A boundary of either item at the joint does not count: beyond the narrower
    // item's wall lies only the strip of ground left for the trailer.
    unsigned joints = 0;
    for (unsigned i = 0; i < game->nodes.count(); ++i) {
        const node_item_u* node = game->nodes.get(i);
        kdop_item_u* back = node ? node->backward_item.get() : nullptr;
        kdop_item_u* ahead = node ? node->forward_item.get() : nullptr;
        if (!back || !ahead || back == ahead || (!as_road(back) && !as_prefab(back)) ||
            (!as_road(ahead) && !as_prefab(ahead)))
            continue;
        ++joints;
        const vec3 d = flat(node->direction);
        const vec3 right = flat(cross(d, vec3(0.0f, 1.0f, 0.0f)));
        const vec3 lift(0.0f, BODY_HEIGHT, 0.0f);
        for (const vec3& side : {right, right * -1.0f}) {
            const float behind = boundary_distance(node->position - d * 1.0f + lift, side);
            const float before = boundary_distance(node->position + d * 1.0f + lift, side);
            const bool wider_ahead = before > behind;
            const float low = wider_ahead ? behind : before, high = wider_ahead ? before : behind;
            const vec3 back_along = wider_ahead ? d * -1.0f : d;
            for (float lateral = low + 1.0f; lateral < high - 0.75f; lateral += 1.0f) {
                const vec3 from = node->position - back_along * 1.5f + side * lateral + lift;
                if (boundary_distance(from, back_along) <= 2.5f)
                    continue;
                const void* owner = nullptr;
                const bool crossing = boundary_distance(from, back_along, nullptr, &owner) < REACH &&
                                      owner != back && owner != ahead &&
                                      walk_out(from - lift, back_along, "").empty();
                if (!crossing)
                    faults += "node " + std::to_string(i) + ": the walls beside it end " + std::to_string(low) +
                              " and " + std::to_string(high) + " m out with an opening " + std::to_string(lateral) +
                              " m out\n";
            }
        }
    }
    // Testville's main road, the river road and the spur at the junction, the spur at the
    // depot, the joints of the long country roads (four to Riverton, four to Hillcrest's
    // climb), Riverton's gate and bridge, the middle of the road north of the depot.
    EXPECT_EQ(joints, 15u);
    EXPECT_EQ(roads, 16u);
    EXPECT_EQ(prefabs, 2u);
    // Testville's west end, the north road's two, Riverworks' yard's two on the avenue's
    // field and Hillcrest's top.
    EXPECT_EQ(ends, 6u);
    EXPECT_EQ(faults, "");
    EXPECT_EQ(messages.count_of("[phys"), 0u) << messages.all();
}

// The ground seen from above is closed where the strips of neighbouring items meet: round
// Testville's junction (no slivers between the junction's asphalt and ground and the roads'
// ground at its corners) and south of Testville's main road up to the field beside it (the
// road's ground once ended short of the field's, and the sky showed between them). The
// surfaces are those drawn: the collision of roads, prefabs and terrain uses their vertices.
TEST_F(sample_map_test_t, the_ground_round_testvilles_junction_and_up_to_the_field_south_of_it_has_no_hole)
{
    ASSERT_TRUE(begin("testville")) << messages.all();
    for (unsigned i = 0; i < game->items.count(); ++i)
        if (kdop_item_u* item = game->items.get(i))
            item->create_segment();

    // A ray straight down finds a surface at the point, or 2 cm beside it (a ray that meets
    // an edge between two triangles exactly may pass between them).
    auto surface_under = [&](float x, float z) {
        for (const vec3& o : {vec3(0.0f, 0.0f, 0.0f), vec3(0.02f, 0.0f, 0.013f), vec3(-0.017f, 0.0f, -0.02f)}) {
            physics_ray_hit_t hit;
            if (scene()->ray_cast(SURFACE_RAY_GROUP, vec3(x, 20.0f, z) + o, vec3(0.0f, -1.0f, 0.0f), 60.0f, &hit) &&
                hit.shape)
                return true;
        }
        return false;
    };
    struct area_t {
        const char* what;
        float x0, x1, z0, z1;
    } const areas[] = {
        // The junction (x 108 to 132, z -5.5 to 12 and its stem) with the roads' ends and
        // its corners' ground.
        {"the junction", 98.0f, 142.0f, -11.0f, 20.0f},
        // From the main road's left edge (z -5.5) south to the field's ground, along the
        // field's length.
        {"south of the main road", 30.0f, 75.0f, -38.0f, -6.0f},
    };
    constexpr float STEP = 0.25f;
    for (const area_t& area : areas) {
        unsigned holes = 0;
        std::string first;
        for (float x = area.x0; x <= area.x1; x += STEP)
            for (float z = area.z0; z <= area.z1; z += STEP)
                if (!surface_under(x, z) && holes++ < 10)
                    first += " " + where(vec3(x, 0.0f, z));
        EXPECT_EQ(holes, 0u) << area.what << ": no ground at" << first;
    }
}

// A career begun at a city's garage starts with its truck level on the carriageway of the
// road there, every wheel down between the road's edges (Riverton's garage once stood at the
// avenue's curb: the truck started half on the sidewalk, tilted), facing along the road.
TEST_F(sample_map_test_t, a_career_begun_at_each_garage_stands_level_on_the_carriageway_along_its_road)
{
    for (const char* city : {"testville", "riverton", "hillcrest"}) {
        SCOPED_TRACE(city);
        ASSERT_TRUE(begin(city)) << messages.all();
        physics_vehicle_4wheel_u* truck = game->actor->live_truck();
        // Two seconds of the world for the truck to settle on its wheels.
        for (unsigned frame = 0; frame < 120; ++frame) {
            game->pre_update();
            game->update();
        }
        EXPECT_TRUE(truck->is_upright());
        EXPECT_TRUE(truck->all_wheels_on_ground);
        const placement_t at = truck->get_placement();
        const vec3 truck_right = at.orientation.rotate(vec3(1.0f, 0.0f, 0.0f));
        EXPECT_LT(std::fabs(truck_right.y), 0.02f) << "tilted sideways by " << std::asin(truck_right.y) * 57.3f << " degrees";

        // The road under the truck: the one whose middle line passes nearest.
        const road_item_u* road = nullptr;
        float nearest = 1e9f, along = 0.0f;
        for (unsigned i = 0; i < game->items.count(); ++i)
            if (const road_item_u* r = as_road(game->items.get(i)); r && !r->is_terrain_only())
                for (unsigned k = 0; k <= 400; ++k) {
                    vec3 p, d;
                    r->curve_point(float(k) / 400.0f, &p, &d);
                    const float distance = (vec3(p.x, 0.0f, p.z) - vec3(at.position.x, 0.0f, at.position.z)).length();
                    if (distance < nearest) {
                        nearest = distance;
                        road = r;
                        along = float(k) / 400.0f;
                    }
                }
        ASSERT_NE(road, nullptr);
        vec3 middle, d;
        road->curve_point(along, &middle, &d);
        const vec3 road_right = flat(cross(d, vec3(0.0f, 1.0f, 0.0f)));
        EXPECT_GT(std::fabs(flat(at.orientation.rotate(vec3(0.0f, 0.0f, -1.0f))).dot(flat(d))), 0.99f);
        const road_look_t* look = game->road_record_of(road);
        ASSERT_NE(look, nullptr);
        const road_look_fields_t f = road_look_get_fields(*look);
        for (physics_actor_dynamic_t* wheel : truck->wheel_actors) {
            const float lateral = (wheel->get_world_placement().position - middle).dot(road_right);
            EXPECT_LT(lateral, f.centre_offset + f.right_width) << "a wheel right of the carriageway";
            EXPECT_GT(lateral, -(f.centre_offset + f.left_width)) << "a wheel left of the carriageway";
        }
        game.clear();
        unit_system_t::clean_garbage();
    }
}

// The small maps of the new game page and the notebook's pages put each city's dot at the
// city's place on the country map (ui_x across, ui_y down, of 2041 x 1342); the world map
// draws the map's city items from above, x across and z down. Both show the same country:
// from one city to another the small map moves as the world does, by one scale across and
// down (Hillcrest once stood south of the other two on the small maps, in a row with them
// on the world map).
TEST_F(sample_map_test_t, the_small_maps_place_the_cities_as_the_world_map_does)
{
    ASSERT_TRUE(begin("testville")) << messages.all();
    struct place_t {
        std::string name;
        float x, z, ui_x, ui_y;
    };
    std::vector<place_t> places;
    for (unsigned i = 0; i < game->items.count(); ++i) {
        const city_item_u* city = as_city_item(game->items.get(i));
        const node_item_u* node = city ? city->node.get() : nullptr;
        const city_data_u* data = city ? city->city.get() : nullptr;
        if (node && data)
            places.push_back({data->city_name.c_str(), node->position.x, node->position.z, data->ui_x, data->ui_y});
    }
    ASSERT_EQ(places.size(), 3u);
    // The scale from the two cities farthest apart, then every pair within 10 units (half
    // a dot) of it.
    float world = 0.0f, small = 0.0f;
    for (const place_t& a : places)
        for (const place_t& b : places)
            if (std::hypot(b.x - a.x, b.z - a.z) > world) {
                world = std::hypot(b.x - a.x, b.z - a.z);
                small = std::hypot(b.ui_x - a.ui_x, b.ui_y - a.ui_y);
            }
    ASSERT_GT(world, 0.0f);
    const float scale = small / world;
    for (const place_t& a : places)
        for (const place_t& b : places) {
            SCOPED_TRACE(a.name + " to " + b.name);
            EXPECT_NEAR(b.ui_x - a.ui_x, (b.x - a.x) * scale, 10.0f);
            EXPECT_NEAR(b.ui_y - a.ui_y, (b.z - a.z) * scale, 10.0f);
        }
    // On the map: every dot on the country's land (the picture's middle, clear of its edges).
    for (const place_t& p : places) {
        SCOPED_TRACE(p.name);
        EXPECT_GT(p.ui_x, 100.0f);
        EXPECT_LT(p.ui_x, 1941.0f);
        EXPECT_GT(p.ui_y, 90.0f);
        EXPECT_LT(p.ui_y, 1230.0f);
    }
}

}  // namespace
