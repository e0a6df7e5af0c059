// road collision tests: terrain grids and their boundary walls beside roads, terrain-only roads, railing collision, and bodies resting on the terrain and stopped by a guard rail
#include <gtest/gtest.h>

#include "game/management/item/node_item.h"
#include "game/management/item/stamp_item.h"
#include "game/management/resource_server.h"
#include "game/models/model_resource.h"
#include "game/physics/physics_actor.h"
#include "game/physics/physics_scene.h"
#include "game/physics/physics_shape.h"
#include "game/segments/road_build.h"
#include "mvcore/auto_ptr.h"
#include "mvshared/def/def_unit.h"
#include "mvshared/resource/resource_loader.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvcore/mvutils/ufs/fs_mount.h"
#include "tests/game/segments/prefab_fixture.h"
#include "tests/test_paths.h"

using namespace morva;

namespace {

// A barrier 1 m high and 0.2 m thick on its axis, its collision the same box.
const char* const BARRIER =
    "slots 1\nlook default \"/mat/asphalt.mat\"\nvariant default\n"
    "part center15m\npiece box 0.2 1 15 at 0 0.5 7.5 slot 0\n"
    "part centercol15m\npiece box 0.2 1 15 at 0 0.5 7.5 slot 0\n";
constexpr uint32_t GROUP_WALL = 9, GROUP_RAILING = 12, TRUCK = 1;

struct hit_t {
    bool hit = false;
    uint32_t group = 0;
    vec3 position, normal;
};

class road_collision_test_t : public prefab_fixture_t {
protected:
    void SetUp() override
    {
        prefab_fixture_t::SetUp();
        if (HasFatalFailure())
            return;
        define_model(0, "barrier", BARRIER);
        server->railings[0].model = obtain_model_desc(string("/model/barrier.zmd"));
        world->setup_physics_world();
        ASSERT_NE(world->physics_scene, nullptr);
    }

    // A straight road along +x with terrain of quads on each side (flat, 2 m steps, no
    // noise), its segment and collision made.
    road_item_u* terrain_road(float x0, uint16_t right, uint16_t left, uint32_t flags = 0)
    {
        road_item_u* road = straight(x0, 44, 0, 0xA | flags);
        road->right.quad_count = right;
        road->left.quad_count = left;
        road->create_segment();
        EXPECT_NE(road->segment, nullptr);
        EXPECT_TRUE(road->segment && (road->segment->flags & SEG_COLLISION)) << messages.all();
        return road;
    }
    // A ray of the ground probes (group 21: the static groups 12 to 19), or of the player's
    // truck (group 1, the only group the boundary walls meet).
    hit_t ray(const vec3& from, const vec3& direction, float length = 20.0f, uint32_t group = 21) const
    {
        physics_ray_hit_t h{};
        hit_t out;
        out.hit = world->physics_scene->ray_cast(group, from, direction, length, &h) && h.shape;
        if (out.hit) {
            out.group = h.shape->get_group();
            out.position = h.position;
            out.normal = h.normal;
        }
        return out;
    }
};

TEST_F(road_collision_test_t, terrain_grids_face_up_beside_the_road_and_walls_stand_at_their_outline)
{
    terrain_road(0, 4, 4);
    const struct {
        const char* what;
        float z;
        uint32_t group;
    } downs[] = {{"right terrain", 9.0f, uint32_t(grass_group)},
                 {"left terrain", -9.0f, uint32_t(grass_group)},
                 {"asphalt", 2.0f, uint32_t(asphalt_group)}};
    for (const auto& c : downs) {
        SCOPED_TRACE(c.what);
        const hit_t h = ray(vec3(20, 10, c.z), vec3(0, -1, 0));
        ASSERT_TRUE(h.hit);
        EXPECT_EQ(h.group, c.group);
        EXPECT_NEAR(h.position.y, 0.0f, 1e-3f);
        EXPECT_GT(h.normal.y, 0.99f) << "the grid faces up";
    }
    // Outward at knee height from the terrain: the wall at the outline point, vertex 3
    // (5.5 m + 3 x 2 m out), on both sides.
    for (const float side : {1.0f, -1.0f}) {
        SCOPED_TRACE(side);
        const hit_t h = ray(vec3(20, 0.5f, 8.0f * side), vec3(0, 0, side), 20.0f, TRUCK);
        ASSERT_TRUE(h.hit);
        EXPECT_EQ(h.group, GROUP_WALL);
        EXPECT_NEAR(h.position.z, 11.5f * side, 1e-3f);
    }
    // "No Boundary": the grids, no walls.
    terrain_road(1000, 4, 4, ROAD_NO_BOUNDARY);
    EXPECT_EQ(ray(vec3(1020, 10, 9), vec3(0, -1, 0)).group, uint32_t(grass_group));
    EXPECT_FALSE(ray(vec3(1020, 0.5f, 8), vec3(0, 0, 1), 20.0f, TRUCK).hit);
    EXPECT_FALSE(ray(vec3(1020, 0.5f, -8), vec3(0, 0, -1), 20.0f, TRUCK).hit);
}

TEST_F(road_collision_test_t, a_side_without_quads_has_neither_grid_nor_wall)
{
    road_item_u* road = terrain_road(0, 4, 0);
    EXPECT_EQ(road->segment->collision_shapes.count(), 3u) << "the right grid, its wall and the road";
    EXPECT_TRUE(ray(vec3(20, 10, 9), vec3(0, -1, 0)).hit);
    EXPECT_FALSE(ray(vec3(20, 10, -9), vec3(0, -1, 0)).hit);
    EXPECT_FALSE(ray(vec3(20, 0.5f, -8), vec3(0, 0, -1), 20.0f, TRUCK).hit);
    EXPECT_TRUE(ray(vec3(20, 0.5f, 8), vec3(0, 0, 1), 20.0f, TRUCK).hit) << "the right side's wall";
}

TEST_F(road_collision_test_t, a_terrain_split_into_windows_has_collision_and_stamp_outlines_on_both_sides_all_along)
{
    // 3 km of 5 m steps with 63 quads a side: 2 x 64 x 601 grid vertices, more than one
    // window of 16-bit indices holds.
    road_item_u* road = straight(0, 2999, 0, 0xA | ROAD_HALF_STEP);
    road->right.quad_count = road->left.quad_count = 63;
    road->create_segment();
    ASSERT_NE(road->segment, nullptr);
    ASSERT_TRUE(road->segment->flags & SEG_COLLISION) << messages.all();
    ASSERT_EQ(road->get_build_step_count(), 600u);
    ASSERT_EQ(road->segment->vertex_counts[ROAD_PIECE_TERRAIN], 65536u) << "piece 12 draws the first window only";
    for (const float x : {10.0f, 1500.0f, 2990.0f})
        for (const float z : {9.0f, 100.0f, -9.0f, -100.0f}) {
            SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(z));
            const hit_t h = ray(vec3(x, 10, z), vec3(0, -1, 0));
            ASSERT_TRUE(h.hit);
            EXPECT_EQ(h.group, uint32_t(grass_group));
            EXPECT_NEAR(h.position.y, 0.0f, 1e-3f);
        }
    EXPECT_FALSE(messages.has("reaches past its segment")) << messages.all();
    // The editor's outline of a stamp on the left side near the end, in the second window.
    unit_base_t* made = stamp_item_u::create_instance(usystem);
    ASSERT_NE(made, nullptr);
    stamp_item_u* stamp = static_cast<stamp_item_u*>(made);
    stamp->step = 590;
    stamp->lateral = -3;
    vec3 corners[4];
    const bool outlined = stamp->quad_corners(*road, corners);
    unit_base_t::destroy_unowned(made);
    ASSERT_TRUE(outlined);
    EXPECT_NEAR(corners[0].x, 2950.0f, 1.0f);
    EXPECT_LT(corners[0].z, 0.0f);
}

TEST_F(road_collision_test_t, a_terrain_only_road_has_its_grid_and_railing_and_no_wall)
{
    road_item_u* road = straight(0, 30, 0, ROAD_TERRAIN | 0xA);
    road->right.quad_count = 4;
    road->right.railing = 0;
    road->create_segment();
    ASSERT_NE(road->segment, nullptr);
    ASSERT_EQ(road->segment->type, uint32_t(SEGMENT_ROAD_TERRAIN));
    EXPECT_TRUE(road->segment->flags & SEG_COLLISION) << messages.all();
    EXPECT_EQ(road->segment->collision_shapes.count(), 2u) << "the grid and the railing";
    const hit_t ground = ray(vec3(15, 10, 3), vec3(0, -1, 0));
    ASSERT_TRUE(ground.hit);
    EXPECT_EQ(ground.group, uint32_t(grass_group));
    // The railing stands on the curve; beyond the field there is no wall.
    const hit_t rail = ray(vec3(15, 0.5f, -3), vec3(0, 0, 1));
    ASSERT_TRUE(rail.hit);
    EXPECT_EQ(rail.group, GROUP_RAILING);
    EXPECT_FALSE(ray(vec3(15, 0.5f, 1), vec3(0, 0, 1), 30.0f, TRUCK).hit);
}

TEST_F(road_collision_test_t, a_box_rests_on_the_terrain_and_a_guard_rail_stops_one_pushed_at_it)
{
    terrain_road(0, 4, 4);
    // A barrier road beside it: its right railing 6 m out.
    road_item_u* railed = straight(200, 44, 0, 0xA);
    railed->right.quad_count = 4;
    railed->right.railing = 0;
    railed->right.railing_offset = 600;
    railed->create_segment();
    ASSERT_NE(railed->segment, nullptr);
    physics_scene_t* scene = world->physics_scene;

    auto drop = [&](const vec3& at, const vec3& velocity, float seconds) {
        physics_actor_dynamic_t* body = scene->create_dynamic_actor();
        physics_shape_t* shape = scene->create_shape();
        shape->set_group(3);
        EXPECT_TRUE(shape->make_box(body, vec3(1, 1, 1), nullptr));
        body->body_set_mass_box(500.0f, vec3(1, 1, 1));
        body->set_auto_sleep(false);
        body->set_sleeping(false);
        body->set_position(scene->to_local(at));
        body->body_set_linear_velocity(velocity);
        for (int i = 0; i < int(seconds * 60.0f); ++i)
            scene->step(1.0f / 60.0f);
        const vec3 p = scene->to_world(body->get_position());
        delete shape;
        delete body;
        return p;
    };
    // Dropped 2 m above the terrain beside the road: its centre half a metre above the
    // ground the ray finds.
    const hit_t ground = ray(vec3(20, 10, 9), vec3(0, -1, 0));
    ASSERT_TRUE(ground.hit);
    const vec3 rest = drop(vec3(20, 2.5f, 9), vec3(0, 0, 0), 3.0f);
    EXPECT_NEAR(rest.y - 0.5f, ground.position.y, 0.05f);
    // Pushed across the road at 10 m/s: without a rail it slides out onto the terrain;
    // towards the rail it stays on the road's side.
    const vec3 free = drop(vec3(20, 0.6f, 2), vec3(0, 0, 10), 3.0f);
    EXPECT_GT(free.z, 6.5f) << "nothing stops it beside the road without a rail";
    const vec3 pushed = drop(vec3(220, 0.6f, 2), vec3(0, 0, 10), 3.0f);
    EXPECT_LT(pushed.z, 6.0f) << "the rail held it";
    EXPECT_GT(pushed.y, -0.5f);
}

TEST_F(road_collision_test_t, the_sample_maps_main_road_lies_between_grass_and_walls_and_its_field_has_a_rail)
{
    // The sample definitions and map of the run folder's archive in this world.
    fs_device_t* archive = ufs_mount(FS_DEVICE_ZIP, string(test_path("MORVA_BASE_ARCHIVE")), string::EMPTY, true, 50);
    ASSERT_NE(archive, nullptr);
    ASSERT_NO_FATAL_FAILURE(load_sample_map());
    road_item_u* main_road = as_road(world->items.get(0));
    ASSERT_NE(main_road, nullptr);
    main_road->create_segment();
    ASSERT_NE(main_road->segment, nullptr);
    ASSERT_TRUE(main_road->segment->flags & SEG_COLLISION) << messages.all();
    // Testville's main road runs along +x from the origin: grass on both sides (the
    // gravel crossing covers steps 1 to 4 only), asphalt between; the walls stand at the
    // outline points beyond the grass.
    const struct {
        const char* what;
        float z;
        uint32_t group;
    } downs[] = {{"right grass", 9.0f, uint32_t(grass_group)},
                 {"left grass", -9.0f, uint32_t(grass_group)},
                 {"asphalt", 2.0f, uint32_t(asphalt_group)}};
    for (const auto& c : downs) {
        SCOPED_TRACE(c.what);
        const hit_t h = ray(vec3(95, 10, c.z), vec3(0, -1, 0));
        ASSERT_TRUE(h.hit);
        EXPECT_EQ(h.group, c.group);
        EXPECT_GT(h.normal.y, 0.7f) << "the ground faces up";
    }
    for (const float side : {1.0f, -1.0f}) {
        SCOPED_TRACE(side);
        const hit_t h = ray(vec3(95, 2.0f, 6.0f * side), vec3(0, 0, side), 30.0f, TRUCK);
        ASSERT_TRUE(h.hit);
        EXPECT_EQ(h.group, GROUP_WALL);
    }
    // The terrain-only field south of it: its grid and its guard rail along the curve,
    // which runs from (20, 0, -44) to (84, 0, -40); no wall.
    road_item_u* field = as_road(world->items.get(world->items.count() - 1));
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(field->is_terrain_only());
    field->create_segment();
    ASSERT_NE(field->segment, nullptr);
    EXPECT_EQ(field->segment->collision_shapes.count(), 2u) << "the grid and the rail" << messages.all();
    vec3 mid, d;
    field->curve_point(0.5f, &mid, &d);
    const hit_t ground = ray(mid + vec3(0, 10, 4), vec3(0, -1, 0));
    ASSERT_TRUE(ground.hit);
    EXPECT_EQ(ground.group, uint32_t(grass_group));
    const hit_t rail = ray(mid + vec3(0, 0.5f, -5), vec3(0, 0, 1));
    ASSERT_TRUE(rail.hit);
    EXPECT_EQ(rail.group, GROUP_RAILING);
    world->items.clear();
    world->nodes.clear();
    ufs_unmount(archive);
}

}  // namespace
