// model and prefab builder tests: model pieces in world space, flags and collision groups, prefab terrain pieces, outline, vegetation, walls and the weight blend material
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "game/management/item/node_item.h"
#include "game/management/render_batch.h"
#include "game/management/scatter_pattern.h"
#include "game/physics/physics_actor.h"
#include "game/physics/physics_scene.h"
#include "game/physics/physics_scene_ode.h"
#include "game/physics/physics_shape.h"
#include "game/scene/scene.h"
#include "game/segments/material_blend.h"
#include "game/models/model_geom.h"
#include "game/models/model_template.h"
#include "game/segments/model_build.h"
#include "game/segments/model_build_internal.h"
#include "game/segments/road_terrain.h"
#include "mvshared/render/effect.h"
#include "mvshared/render/effect_manager.h"
#include "mvshared/render/r_proto.h"
#include "tests/game/segments/prefab_fixture.h"

using namespace morva;

namespace {

// Checks how map models and prefabs become segments: drawn pieces, terrain strips, vegetation,
// collision shapes, and the seam and blend where a road meets a prefab. The fixture defines small
// prefabs and models from text; a test adds an item on map nodes, sets its terrain or vegetation,
// builds a segment and compares counts, positions and flags with values worked out by hand. Tests
// on collision set up the physics world first. Those that use the scatter pattern or the road
// terrain builder put these in place before building and take them away at the end.
const char* const MODEL_WITH_COLLISION =
    "slots 1\nlook default \"/mat/asphalt.mat\"\nvariant default\n"
    "part vis\npiece box 1 2 3 slot 0\npiece box 1 1 1 at 3 0 0 slot 0\n"
    "part coll\npiece box 1 1 1 slot 0\npart wcoll\npiece box 2 2 2 at 0 5 0 slot 0\n";
// The single part is named body, so a lookup of vis fails although the model itself loads.
const char* const MODEL_WITHOUT_VIS = "slots 1\nlook default \"/mat/asphalt.mat\"\nvariant default\n"
                                      "part body\npiece box 1 1 1 slot 0\n";
// Has a vis part but neither coll nor wcoll, which makes it the case of an item without collision.
const char* const MODEL_VIS_ONLY = "slots 1\nlook default \"/mat/asphalt.mat\"\nvariant default\n"
                                   "part vis\npiece quad 20 20 slot 0\n";

// Four nodes at (±10, 0, 0), (0, 0, ±10) pointing inward, each with a terrain edge of
// three points along its right side.
std::string square_with_terrain()
{
    // For the first node, (-10, 0, 0), the direction is (1, 0) in x and z, so its edge points come
    // out at z = 4, 2 and 0 with x staying at -10.
    const float at[4][3] = {{-10, 0, 0}, {0, 0, 10}, {10, 0, 0}, {0, 0, -10}};
    std::string s;
    for (int k = 0; k < 4; ++k) {
        char text[400];
        const float dx = -at[k][0] / 10, dz = -at[k][2] / 10;
        // The edge runs across the node's arm, 10 m out from the centre.
        snprintf(text, sizeof text,
                 "node\nposition %g 0 %g\ndirection %g 0 %g\nedge %g 0 %g 0 1 0\nedge %g 0 %g 0 1 0\n"
                 "edge %g 0 %g 0 1 0\n",
                 at[k][0], at[k][2], dx, dz, at[k][0] - 4 * dz, at[k][2] + 4 * dx, at[k][0] - 2 * dz,
                 at[k][2] + 2 * dx, at[k][0], at[k][2]);
        s += text;
    }
    return s;
}

// Gives every test the same numbered prefabs and models, which add_prefab and add_model then name
// by index. Crate and lamp share one source and differ in the last argument of define_model, so
// differences between their segments come from that value alone. The helpers build into a segment
// of their own and report a failure with EXPECT, because ASSERT cannot be used in a function that
// returns a value.
class model_builder_test_t : public prefab_fixture_t {
protected:
    void SetUp() override
    {
        prefab_fixture_t::SetUp();
        if (HasFatalFailure())
            return;
        define_prefab(0, "t_junction", junction_source(), junction_model());
        define_prefab(1, "plain", "node\nposition 0 0 0\nedge 0 0 0 0 1 0\n", MODEL_VIS_ONLY);
        define_prefab(2, "square", square_with_terrain(), junction_model());
        define_model(0, "crate", MODEL_WITH_COLLISION);
        define_model(1, "lamp", MODEL_WITH_COLLISION, 1);
        define_model(2, "marker", MODEL_WITHOUT_VIS);
        define_model(3, "plate", MODEL_VIS_ONLY);
    }

    segment_t* built_model(model_item_u* item)
    {
        segment_t* s = own_segment();
        EXPECT_TRUE(build_model_segment(s, item, false)) << messages.all();
        return s;
    }
    segment_t* built_prefab(prefab_item_u* prefab, bool standalone = false)
    {
        segment_t* s = own_segment();
        EXPECT_TRUE(build_prefab_segment(s, prefab, standalone)) << messages.all();
        return s;
    }
};

TEST_F(model_builder_test_t, a_model_is_scaled_turned_and_moved_and_its_radii_grow_by_the_scale_length)
{
    // The unscaled build comes first as the reference: both boxes of vis become pieces, and the
    // segment's centre is the node's position.
    model_item_u* item = add_model(0, node({100, 0, 50}));
    segment_t* plain = built_model(item);
    ASSERT_EQ(plain->piece_count, 2u);
    EXPECT_EQ(plain->type, uint32_t(SEGMENT_MODEL));
    EXPECT_EQ(plain->owner.get(), item);
    EXPECT_EQ(plain->centre, vec3(100, 0, 50));
    EXPECT_EQ(plain->protos[0]->params, scene_unlit_set()) << "kind 1";
    EXPECT_FALSE(plain->flags & SEG_NO_PROJECTION);

    item->scale = vec3(2, 2, 2);
    item->yaw = 90;
    segment_t* scaled = built_model(item);
    owner_ptr_t<model_template_u> model(model_item_template(item, nullptr));
    ASSERT_TRUE(model);
    for (uint32_t p = 0; p < 2; ++p) {
        sphere_t sphere(vec3(0, 0, 0), 0);
        ASSERT_TRUE(model->get_geom()->get_bounding_sphere(int(p), &sphere));
        // The radius grows by the length of the scale vector, not by its largest component: (2, 2,
        // 2) gives 2 * sqrt(3), about 3.46, rather than 2. The bound is therefore larger than a
        // uniform scale needs.
        EXPECT_NEAR(scaled->sphere_radii[p], sphere.radius * 2.0f * std::sqrt(3.0f), 1e-4f) << p;
    }
    // The second box at (3, 0, 0): scaled to 6 m, turned by 90 degrees about y, moved.
    const vec3 centre = scaled->sphere_centres[1] - vec3(100, 0, 50);
    // The sum of both sizes checks the distance without fixing the sign of the turn; the next
    // check then puts all 6 m on the z axis.
    EXPECT_NEAR(std::fabs(centre.x) + std::fabs(centre.z), 6.0f, 1e-3f);
    EXPECT_NEAR(centre.x, 0.0f, 1e-3f) << "turned off the x axis";

    // Model 1 was defined with 1 as its last argument, which shows here as the no-projection flag
    // and the other parameter set.
    model_item_u* flagged = add_model(1, node({0, 0, 0}));
    segment_t* lamp = built_model(flagged);
    EXPECT_TRUE(lamp->flags & SEG_NO_PROJECTION);
    EXPECT_EQ(lamp->protos[0]->params, scene_plain_set()) << "kind 0";
}

TEST_F(model_builder_test_t, a_model_without_vis_builds_nothing_and_names_its_descriptor)
{
    model_item_u* item = add_model(2, node({0, 0, 0}));
    segment_t* s = own_segment();
    EXPECT_FALSE(build_model_segment(s, item, false));
    EXPECT_EQ(s->piece_count, 0u);
    EXPECT_TRUE(messages.has("Part 'vis' not found in model /model/marker.zmd")) << messages.all();

    // Only models 0 to 3 are defined, so index 9 lies past the end of the table. The build must
    // fail without reading there.
    item->model_index = 9;
    messages.entries.clear();
    EXPECT_FALSE(build_model_segment(s, item, false));
    // The second attempt fails like the first but must not log again, as the count of one below
    // shows.
    EXPECT_FALSE(build_model_segment(s, item, false));
    EXPECT_EQ(messages.count_of("names model 9, which is not in the world's model table"), 1u) << messages.all();
}

TEST_F(model_builder_test_t, model_collision_takes_coll_and_wcoll_with_group_12_and_sets_the_flag)
{
    world->setup_physics_world();
    ASSERT_NE(world->physics_scene, nullptr);
    model_item_u* item = add_model(0, node({0, 0, 0}));
    segment_t* s = built_model(item);
    ASSERT_TRUE(build_model_collision(s, item));
    // One shape comes from the box in coll and one from the box in wcoll; the two boxes of vis add
    // none.
    ASSERT_EQ(s->collision_shapes.count(), 2u);
    for (const auto& shape : s->collision_shapes) {
        EXPECT_EQ(shape->get_group(), 12u);
        EXPECT_EQ(shape->get_material(), 2u);
    }
    EXPECT_TRUE(s->flags & SEG_COLLISION);

    model_item_u* plate = add_model(3, node({50, 0, 0}));
    segment_t* bare = built_model(plate);
    EXPECT_TRUE(build_model_collision(bare, plate)) << "a model without collision parts is done";
    EXPECT_EQ(bare->collision_shapes.count(), 0u);
    // The flag says that the collision step has been done, not that there are shapes: here it is
    // set with a shape count of zero.
    EXPECT_TRUE(bare->flags & SEG_COLLISION);
}

TEST_F(model_builder_test_t, prefab_terrain_pieces_follow_quads_and_cross_sections)
{
    prefab_item_u* prefab = add_prefab(0, node({0, 0, 0}));
    // The terrain value is the number of quads outward from that node's edge; 0 leaves the node
    // without a strip.
    prefab->terrain[0] = 8;
    prefab->terrain[1] = 0;
    prefab->terrain[2] = 3;
    segment_t* s = built_prefab(prefab);
    ASSERT_EQ(s->piece_count, 2u + 3u) << "two model pieces and a terrain piece per node";
    EXPECT_EQ(s->type, uint32_t(SEGMENT_PREFAB));
    const struct {
        uint32_t piece, vertices, indices;
    } cases[] = {{2, 9 * 7, 6 * 8 * 6}, {3, 0, 0}, {4, 4 * 7, 6 * 3 * 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.piece);
        EXPECT_EQ(s->vertex_counts[c.piece], c.vertices);
        EXPECT_EQ(s->index_counts[c.piece], c.indices);
        EXPECT_EQ(s->protos[c.piece] != nullptr, c.vertices > 0);
    }
    // Two nodes have terrain, with 7 rows each and a lower and an upper point per row: 28 outline
    // vertices.
    EXPECT_EQ(s->get_outline_count(), 2u * 7 * 2);
    // Flat 2 m steps outward from the west node's edge, which starts at (-12, 0, 5.5) and
    // grows to +z; the stem's edge at (5.5, 0, 12) grows to +x.
    const segment_vertex_t* west = s->vertex_data[2];
    // Vertex 1 is the second point of row 0: the edge's 5.5 m plus one step of 2 m.
    EXPECT_NEAR(west[1].position.z, 7.5f, 1e-3f);
    EXPECT_NEAR(west[1].position.x, 0.0f, 1e-3f) << "the west node sits on map node 0 at the origin";
    EXPECT_NEAR(west[4].normal.y, 1.0f, 1e-3f);
    EXPECT_EQ(west[0].colour >> 24, 0xFFu);
    // Row 0's outline point is its vertex 3 (6 m out), 32 m below and above.
    const segment_vertex_t* outline = s->get_outline();
    EXPECT_NEAR(outline[0].position.y, -32.0f, 1e-3f);
    EXPECT_NEAR(outline[1].position.y, 32.0f, 1e-3f);
    EXPECT_NEAR(outline[0].position.z, 11.5f, 1e-3f);

    // The depot-like prefab whose node has one cross-section gets no terrain triangles.
    prefab_item_u* plain = add_prefab(1, node({100, 0, 0}));
    plain->terrain[0] = 8;
    segment_t* single = built_prefab(plain);
    ASSERT_EQ(single->piece_count, 2u);
    EXPECT_EQ(single->vertex_counts[1], 9u);
    // Triangles span two neighbouring cross-sections. With a single one the 9 vertices of the row
    // are still made, but no indices.
    EXPECT_EQ(single->index_counts[1], 0u);
}

TEST_F(model_builder_test_t, a_row_of_fewer_than_three_quads_takes_its_outline_point_8_m_out)
{
    prefab_item_u* prefab = add_prefab(0, node({0, 0, 0}));
    // Two quads reach just 4 m out, so the strip has no vertex 3 to take the outline from. The
    // point is set at a fixed 8 m instead: -5.5 - 8 = -13.5.
    prefab->terrain[1] = 2;
    segment_t* s = built_prefab(prefab);
    ASSERT_EQ(s->get_outline_count(), 14u);
    // The east node's edge starts at (24, 0, -5.5) in the world and grows to -z.
    const segment_vertex_t* outline = s->get_outline();
    EXPECT_NEAR(outline[0].position.x, 24.0f, 1e-3f);
    EXPECT_NEAR(outline[0].position.z, -13.5f, 1e-3f);
    EXPECT_NEAR(outline[1].position.y, 32.0f, 1e-3f);
}

TEST_F(model_builder_test_t, vegetation_is_the_same_on_every_build_and_keeps_inside_its_band)
{
    // The scatter pattern is built before any prefab with vegetation and freed at the end of the
    // test.
    ASSERT_TRUE(scatter_tree_build());
    ASSERT_TRUE(server->vegetation_schemes.resize(3));
    // All three schemes start out equal, and the lines after the loop spoil two of them: scheme 1
    // gets an empty band, scheme 2 an empty model list.
    for (unsigned i = 0; i < 3; ++i) {
        ASSERT_TRUE(server->vegetation_schemes[i].model_indices.append(5));
        ASSERT_TRUE(server->vegetation_schemes[i].model_indices.append(6));
        server->vegetation_schemes[i].reals[0] = 0.0f;
        server->vegetation_schemes[i].reals[1] = 100.0f;
        server->vegetation_schemes[i].reals[2] = 2.0f;
        server->vegetation_schemes[i].flags = 0x2;
    }
    server->vegetation_schemes[1].reals[1] = -1.0f;  // before the first quad
    server->vegetation_schemes[2].model_indices.clear();
    prefab_item_u* prefab = add_prefab(0, node({0, 0, 0}));
    prefab->terrain[1] = 8;
    prefab->vegetation[1] = 0;
    segment_t* first = built_prefab(prefab);
    // Both builds read the same unchanged prefab, so any difference between them would come from
    // the scattering itself.
    segment_t* second = built_prefab(prefab);
    ASSERT_GT(first->vegetation.count(), 0u);
    ASSERT_EQ(first->vegetation.count(), second->vegetation.count());
    bool both_models = false;
    for (unsigned i = 0; i < first->vegetation.count(); ++i) {
        // Compares whole records byte by byte, so every field has to repeat exactly and not just
        // the positions.
        EXPECT_EQ(memcmp(&first->vegetation[i], &second->vegetation[i], sizeof(segment_vegetation_t)), 0) << i;
        const segment_vegetation_t& v = first->vegetation[i];
        EXPECT_TRUE(v.model == 5 || v.model == 6);
        both_models |= v.model != first->vegetation[0].model;
        EXPECT_EQ(v.colour >> 24, 0xFFu);
        // These segments are built but never shown, so no instance has joined a batch yet.
        EXPECT_EQ(v.batch_link, 0u);
        // The strip starts at z = -5.5 and grows towards -z, so the bound leaves half a metre of
        // room at the edge.
        EXPECT_LE(v.position.z, -5.0f + 1e-3f) << "on the strip beyond the east edge";
    }
    EXPECT_TRUE(both_models);
    // Both schemes must end with no plants, one through its band and one through its missing
    // models. Their strips then serve as the undarkened reference for the first build.
    for (uint16_t scheme : {uint16_t(1), uint16_t(2)}) {
        SCOPED_TRACE(scheme);
        prefab->vegetation[1] = scheme;
        segment_t* bare = built_prefab(prefab);
        EXPECT_EQ(bare->vegetation.count(), 0u);
        // Under the vegetation the strip keeps 0.86 of its grey.
        const uint32_t grey = bare->vertex_data[3][0].colour & 0xFF;
        // Piece 3 is the strip of node 1, after the two model pieces and node 0. A bare grey of
        // 200, for example, becomes 172 under vegetation, rounded to the nearest whole value;
        // alpha stays full.
        EXPECT_EQ(first->vertex_data[3][0].colour & 0xFF, uint32_t(std::nearbyint(float(grey) / 255 * 0.86f * 255)));
        EXPECT_EQ(first->vertex_data[3][0].colour >> 24, 0xFFu);
    }
    // Scheme 1 is a valid scheme whose band happens to be empty, so the message concerns scheme 2
    // alone.
    EXPECT_EQ(messages.count_of("Vegetation scheme 2 names no models"), 1u) << messages.all();
    prefab->vegetation[1] = 0;
    EXPECT_EQ(built_prefab(prefab, true)->vegetation.count(), 0u) << "standalone builds leave vegetation out";
    scatter_tree_free();
}

TEST_F(model_builder_test_t, a_shown_prefab_lends_its_vegetation_to_the_world_batches_and_feeds_traffic_while_built)
{
    ASSERT_TRUE(scatter_tree_build());
    ASSERT_TRUE(server->vegetation_schemes.resize(1));
    vegetation_scheme_t& scheme = server->vegetation_schemes[0];
    ASSERT_TRUE(scheme.model_indices.append(5));
    scheme.reals[0] = 0.0f;
    scheme.reals[1] = 10.0f;
    scheme.reals[2] = 20.0f;
    scheme.flags = 0x2;
    // Vegetation model 5 as a sprite of three vertices.
    const vec3 positions[3] = {vec3(0, 0, 0), vec3(1, 0, 0), vec3(0, 1, 0)};
    const vec2 uvs[3] = {vec2(0, 0), vec2(1, 0), vec2(0, 1)};
    const uint32_t colours[3] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    const uint16_t indices[3] = {0, 1, 2};
    // Six entries are needed for index 5 to exist, the model number that the scheme names.
    ASSERT_TRUE(world->sprite_defs.resize(6));
    batch_mesh_t& mesh = world->sprite_defs[5].mesh;
    mesh = {positions, uvs, colours, indices, 3, 3, materials["a"].get_item()};
    // The mesh was filled in by hand above, so the definition is marked as loaded here as well.
    world->sprite_defs[5].loaded = true;
    prefab_item_u* prefab = add_prefab(0, node({0, 0, 0}));
    prefab->terrain[1] = 8;
    prefab->vegetation[1] = 0;

    // Every instance of the shown segment is in a batch, and only while it is shown.
    const auto expect_lent = [&](bool lent) {
        const segment_t* s = prefab->segment;
        ASSERT_NE(s, nullptr);
        ASSERT_GT(s->vegetation.count(), 0u);
        ASSERT_EQ(world->segment_sprites.count(), lent ? s->vegetation.count() : 0u);
        for (unsigned i = 0; i < s->vegetation.count(); ++i) {
            EXPECT_EQ(s->vegetation[i].batch_link != 0, lent) << i;
            if (lent) {
                EXPECT_EQ(world->segment_sprites[i] - s->vegetation.begin(), ptrdiff_t(i));
            }
        }
        unsigned batches = 0;
        // Slots of sprite_batches may be null, so the batches are counted rather than taken from
        // the list's size.
        for (const render_batch_t* batch : world->sprite_batches)
            batches += batch != nullptr;
        EXPECT_EQ(batches, lent ? 1u : 0u);
    };
    prefab->update_visibility(false);
    ASSERT_TRUE(prefab->segment->flags & SEG_ACTIVE);
    expect_lent(true);
    // Hiding keeps the segment and its vegetation but takes the instances out of the batches. The
    // world's list points into the segment, so it must not outlast the time it is shown.
    prefab->segment->set_active(false);
    expect_lent(false);
    prefab->segment->set_active(true);
    expect_lent(true);

    // A new segment in the shown one's place: the old instances leave the batches with
    // it, the new ones join once it is shown.
    prefab->update_bounds();
    expect_lent(false);
    // Ordering runs once here with no instances lent and once more below with the batch filled.
    world->order_sprites(vec3(0, 0, 0));
    prefab->update_visibility(false);
    expect_lent(true);
    world->order_sprites(vec3(0, 50, 0));

    const test_road_world_u* traffic = road_world();
    // Exactly two announcements, although the first segment was also hidden and shown again:
    // traffic follows the building and freeing of segments, not their visibility.
    ASSERT_EQ(traffic->sources.size(), 2u) << "announced with each segment";
    EXPECT_EQ(traffic->sources[0], prefab);
    EXPECT_EQ(traffic->sources[1], prefab);
    ASSERT_EQ(traffic->withdrawn.size(), 1u) << "withdrawn with the replaced one";
    // Freeing a shown segment has to do both clean-ups, removing its instances from the batches
    // and withdrawing the prefab from traffic.
    world->free_segment(prefab->segment);
    EXPECT_EQ(world->segment_sprites.count(), 0u);
    ASSERT_EQ(traffic->withdrawn.size(), 2u);
    EXPECT_EQ(traffic->withdrawn[1], prefab);
    scatter_tree_free();
}

TEST_F(model_builder_test_t, prefab_collision_needs_coll_and_gathers_the_walls_in_one_mesh)
{
    world->setup_physics_world();
    ASSERT_NE(world->physics_scene, nullptr);
    prefab_item_u* bare = add_prefab(1, node({300, 0, 0}));
    bare->terrain[0] = 4;
    segment_t* without = built_prefab(bare);
    // Unlike a plain model, a prefab without a coll part fails here: its terrain is not added
    // either, and the flag stays clear.
    EXPECT_FALSE(without->build_prefab_collision(bare));
    EXPECT_EQ(without->collision_shapes.count(), 0u) << "not even its terrain";
    EXPECT_FALSE(without->flags & SEG_COLLISION);

    prefab_item_u* square = add_prefab(2, node({0, 0, 0}));
    // Nodes 1 and 3 get terrain and nodes 0 and 2 none, which accounts for exactly two terrain
    // grids.
    square->terrain[1] = 4;
    square->terrain[3] = 4;
    segment_t* s = built_prefab(square);
    ASSERT_TRUE(s->build_prefab_collision(square)) << messages.all();
    ASSERT_EQ(s->collision_shapes.count(), 2u + 2u + 1u) << "two model pieces, two terrain grids, one wall mesh";
    // The shapes are appended in a fixed order that these indices rely on: model pieces, then
    // terrain grids, then the single mesh for all walls.
    EXPECT_EQ(s->collision_shapes[0]->get_group(), 14u);
    EXPECT_EQ(s->collision_shapes[1]->get_group(), 14u);
    EXPECT_EQ(s->collision_shapes[2]->get_group(), uint32_t(grass_group));
    EXPECT_EQ(s->collision_shapes[3]->get_group(), uint32_t(grass_group));
    EXPECT_EQ(s->collision_shapes[4]->get_group(), 9u);
    EXPECT_TRUE(s->flags & SEG_COLLISION);
}

TEST_F(model_builder_test_t, a_wheel_dropped_on_the_sample_junction_stands_on_its_collision)
{
    world->setup_physics_world();
    physics_scene_t* scene = world->physics_scene;
    ASSERT_NE(scene, nullptr);
    prefab_item_u* junction = add_prefab(0, node({0, 0, 0}));
    segment_t* s = built_prefab(junction);
    ASSERT_TRUE(s->build_prefab_collision(junction)) << messages.all();
    mat4 placement;
    prefab_get_placement(junction, &placement);
    // The matrix keeps its translation in the last column, at elements 3, 7 and 11.
    const vec3 centre(placement.m[3], placement.m[7], placement.m[11]);

    // A 0.5 m wheel of the player's truck (group 3) let fall from 1 m above the surface.
    physics_actor_dynamic_t* wheel = scene->create_dynamic_actor();
    ASSERT_NE(wheel, nullptr);
    physics_shape_t* tyre = scene->create_shape();
    tyre->set_group(3);
    ASSERT_TRUE(tyre->make_sphere(wheel, 0.5f, nullptr));
    wheel->body_set_mass_sphere(50.0f, 0.5f);
    // Automatic sleep is switched off and the wheel woken, so that it keeps being simulated
    // through all steps.
    wheel->set_auto_sleep(false);
    wheel->set_sleeping(false);
    // 1.5 m is the 0.5 m radius plus the 1 m drop. The scene works in local coordinates, so the
    // world position is converted on the way in and again on the way out.
    wheel->set_position(scene->to_local(centre + vec3(0, 1.5f, 0)));
    // 120 steps of 1/60 s make 2 s. A fall of 1 m takes roughly 0.45 s under normal gravity, which
    // leaves about 1.5 s to settle.
    for (int i = 0; i < 120; ++i)
        scene->step(1.0f / 60.0f);
    const float height = scene->to_world(wheel->get_position()).y - centre.y;
    // The centre of a resting wheel is one radius, 0.5 m, above the surface; the limits allow 0.1
    // m either way for contact depth and bounce.
    EXPECT_GT(height, 0.4f) << "the wheel fell through the surface";
    EXPECT_LT(height, 0.6f);
    // The test deletes both objects itself, the shape before the actor it was attached to.
    delete tyre;
    delete wheel;
}

// A scene that makes no shapes.
class shapeless_scene_t : public physics_scene_ode_t {
public:
    physics_shape_t* new_shape() override { return nullptr; }
};

TEST_F(model_builder_test_t, a_mesh_the_scene_makes_no_shape_for_is_left_out_with_a_message)
{
    world->setup_physics_world();
    // The real scene is kept aside and put back after the two builds, because the replacement
    // lives on this function's stack.
    physics_scene_t* real = world->physics_scene;
    shapeless_scene_t shapeless;
    shapeless.init(nullptr, 1.0f);
    world->physics_scene = &shapeless;
    model_item_u* item = add_model(0, node({0, 0, 0}));
    // create_segment runs the collision step as well, unlike the fixture's helpers, so the missing
    // shapes are met on the normal path.
    item->create_segment();
    prefab_item_u* prefab = add_prefab(0, node({100, 0, 0}));
    prefab->create_segment();
    world->physics_scene = real;
    for (segment_t* s : {item->segment, prefab->segment}) {
        ASSERT_NE(s, nullptr);
        EXPECT_TRUE(s->collision_shapes.is_empty());
        // The flag is set even though every mesh was left out, so a missing shape does not make
        // the collision step count as undone.
        EXPECT_TRUE(s->flags & SEG_COLLISION);
    }
    // The numbers in the messages follow the order in which the items were added: the model is 0
    // and the prefab 1.
    EXPECT_TRUE(messages.has("A collision mesh of map item 0 is left out")) << messages.all();
    EXPECT_TRUE(messages.has("A collision mesh of map item 1 is left out")) << messages.all();
}

TEST_F(model_builder_test_t, a_terrain_strip_past_16_bit_indices_is_left_out_once_and_quads_stop_at_the_profile)
{
    // 1100 cross-sections of 64 vertices would pass 65,536 vertices in one piece.
    std::string source = "node\nposition 0 0 0\ndirection 0 0 -1\n";
    for (int r = 0; r < 1100; ++r)
        source += "edge " + std::to_string(r) + " 0 0 0 1 0\n";
    define_prefab(3, "long_edge", source, MODEL_VIS_ONLY);
    prefab_item_u* prefab = add_prefab(3, node({0, 0, 0}));
    // 200 quads are first cut to 63, which gives 64 vertices a row. 1100 * 64 = 70,400 is more
    // than 16-bit indices can address, while 1024 rows would just fit.
    prefab->terrain[0] = 200;
    for (int build = 0; build < 2; ++build) {
        segment_t* s = built_prefab(prefab);
        ASSERT_EQ(s->piece_count, 2u);
        // The piece keeps its place in the segment but stays empty, so the numbering of the pieces
        // does not change.
        EXPECT_EQ(s->vertex_counts[1], 0u);
    }
    EXPECT_EQ(messages.count_of("has 1100 rows of 63 quads, more than one piece holds"), 1u) << messages.all();
    // Within the limit, 200 quads are cut to the profile's 63.
    define_prefab(4, "short_edge", "node\nposition 0 0 0\nedge 0 0 0 0 1 0\nedge 1 0 0 0 1 0\n", MODEL_VIS_ONLY);
    prefab_item_u* short_one = add_prefab(4, node({50, 0, 0}));
    short_one->terrain[0] = 200;
    // Two rows of 64 vertices make 128, well inside the limit, so here the cut to 63 quads shows
    // on its own.
    EXPECT_EQ(built_prefab(short_one)->vertex_counts[1], 64u * 2);
}

TEST_F(model_builder_test_t, a_road_ending_at_a_prefab_blends_its_last_rows_towards_the_prefabs_profile)
{
    // Installs the terrain builder for road pieces, a setting that outlasts the road; the test
    // resets it to null at the end.
    road_set_piece_builder(ROAD_PIECES_TERRAIN, &road_terrain_builder);
    // The road's own profile 1 rises 1 m a point; the prefab keeps flat profile 0.
    ASSERT_TRUE(server->terrain_profiles.resize(2));
    for (unsigned j = 0; j < TERRAIN_PROFILE_POINTS; ++j) {
        server->terrain_profiles[1].steps[j] = 2.0f;
        server->terrain_profiles[1].heights[j] = float(j);
    }
    const struct {
        uint32_t transition_flags;
        uint32_t first_blended_row;
    } cases[] = {{0x00, 1}, {0x80, 6}};  // transition 16 on S = 10 starts at 1; 4 at 6
    float x = 0.0f;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.transition_flags);
        node_item_u* end = node({x + 145, 0, 0});
        road_item_u* road = add_road(node({x, 0, 0}), end, 0, 0xA | c.transition_flags);
        road->length = 145.0f;
        ASSERT_EQ(road->get_road_step_count(), 10u);
        // Two quads make three vertices a row, hence the stride of 3 below. The outermost vertex
        // lies 2 m above the edge on profile 1 and level with it on profile 0.
        road->right.quad_count = 2;
        road->right.terrain_profile = 1;
        // Adding the prefab on the road's end node makes it that node's forward item, which ties
        // the two together.
        prefab_item_u* prefab = add_prefab(1, end);
        prefab->terrain[0] = 4;
        ASSERT_EQ(end->forward_item.get(), prefab);
        segment_t* s = built(road);
        const segment_vertex_t* grid = s->vertex_data[ROAD_PIECE_TERRAIN];
        ASSERT_NE(grid, nullptr);
        auto height = [&](uint32_t row) { return grid[3 * row + 2].position.y - grid[3 * row].position.y; };
        EXPECT_NEAR(height(c.first_blended_row), 2.0f, 1e-5f) << "the own profile where the blend begins";
        // The blend follows 3u² - 2u³, with u counted from the first blended row to row 10.
        // Starting at row 1, u = 1/9 and the height is about 1.931 m; starting at row 6, u = 1/4
        // and it is 2 * (1 - 0.15625) = 1.6875 m.
        EXPECT_NEAR(height(c.first_blended_row + 1), 2.0f * (1.0f - [&] {
            const float u = 1.0f / float(10 - c.first_blended_row);
            return 3 * u * u - 2 * u * u * u;
        }()), 1e-4f);
        EXPECT_NEAR(height(10), 0.0f, 1e-5f) << "the last row on the prefab's profile";
        // Moves the next case 1 km away, clear of the road and prefab just built.
        x += 1000.0f;
    }
    road_set_piece_builder(ROAD_PIECES_TERRAIN, nullptr);
}

// A road arriving at the junction's west node, both with terrain: their seam is joined by
// whichever of the two is built second, so both orders leave the same vertices.
TEST_F(model_builder_test_t, a_junctions_seam_with_a_road_is_the_same_whichever_is_built_first)
{
    road_set_piece_builder(ROAD_PIECES_TERRAIN, &road_terrain_builder);
    node_item_u* west = node({0, 0, 0});
    road_item_u* road = add_road(node({-60, 0, 0}), west, 0, 0xA);
    road->length = 60.0f;
    road->right.quad_count = road->left.quad_count = 4;
    prefab_item_u* junction = add_prefab(0, west);
    ASSERT_EQ(west->forward_item.get(), junction);
    ASSERT_EQ(west->backward_item.get(), road);
    for (uint32_t n = 0; n < 3; ++n)
        junction->terrain[n] = 4;

    // Holds copies of the vertices, so that a result stays available after its segments are
    // detached.
    struct build_t {
        std::vector<segment_vertex_t> road, junction;
    };
    // Builds both items into new segments in the order asked for. Each item is given its segment
    // before that segment is filled, so both hold theirs by the time the second build runs and
    // joins the seam.
    const auto build = [&](bool junction_first) {
        segment_t* rs = own_segment();
        segment_t* ps = own_segment();
        const auto road_now = [&] {
            road->segment = rs;
            EXPECT_TRUE(rs->build_road(road, false)) << messages.all();
        };
        const auto junction_now = [&] {
            junction->segment = ps;
            EXPECT_TRUE(build_prefab_segment(ps, junction, false)) << messages.all();
        };
        if (junction_first) {
            junction_now();
            road_now();
        } else {
            road_now();
            junction_now();
        }
        build_t out;
        out.road.assign(rs->vertex_data[ROAD_PIECE_TERRAIN],
                        rs->vertex_data[ROAD_PIECE_TERRAIN] + rs->vertex_counts[ROAD_PIECE_TERRAIN]);
        // The junction's last three pieces are the terrain strips of its three nodes, after the
        // model pieces; a piece without vertices is null and skipped.
        for (uint32_t piece = ps->piece_count - 3; piece < ps->piece_count; ++piece)
            if (const segment_vertex_t* v = ps->vertex_data[piece])
                out.junction.insert(out.junction.end(), v, v + ps->vertex_counts[piece]);
        // Detaches both segments again, so the second order starts as the first did, with neither
        // item holding a segment.
        road->segment = nullptr;
        junction->segment = nullptr;
        rs->owner.clear();
        ps->owner.clear();
        return out;
    };
    const build_t road_first = build(false), junction_first = build(true);
    ASSERT_FALSE(road_first.road.empty());
    ASSERT_FALSE(road_first.junction.empty());
    // The road's last right row lies on the junction's terrain where they meet.
    const vec3 corner = road_first.road[(4 + 1) * road->get_build_step_count()].position;
    bool on_junction = false;
    // Compares for exact equality: the joined vertices must share one position, not just lie close
    // together.
    for (const segment_vertex_t& v : road_first.junction)
        on_junction = on_junction || v.position == corner;
    EXPECT_TRUE(on_junction) << "the seam joins the two";

    // Returns a text instead of a bool, so that a failed comparison names the first vertex that
    // differs. Positions, normals and colours must match without tolerance.
    const auto same = [](const std::vector<segment_vertex_t>& a, const std::vector<segment_vertex_t>& b) {
        if (a.size() != b.size())
            return std::string("sizes differ");
        for (size_t i = 0; i < a.size(); ++i)
            if (!(a[i].position == b[i].position) || !(a[i].normal == b[i].normal) || a[i].colour != b[i].colour)
                return "vertex " + std::to_string(i) + " differs";
        return std::string("same");
    };
    EXPECT_EQ(same(junction_first.road, road_first.road), "same") << "the road's terrain";
    EXPECT_EQ(same(junction_first.junction, road_first.junction), "same") << "the junction's terrain";
    road_set_piece_builder(ROAD_PIECES_TERRAIN, nullptr);
}

TEST_F(model_builder_test_t, a_ray_down_on_the_junction_meets_the_prefab_group)
{
    world->setup_physics_world();
    prefab_item_u* prefab = add_prefab(0, node({0, 0, 0}));
    prefab->create_segment();
    ASSERT_NE(prefab->segment, nullptr);
    EXPECT_TRUE(prefab->segment->flags & SEG_COLLISION);
    // With the west node at the origin the junction's centre is at x = 12. The three points lie at
    // the centre, near the end of the stem and on the west arm.
    for (const vec3& at : {vec3(12, 0, 0), vec3(12, 0, 11), vec3(3, 0, -3)}) {
        physics_ray_hit_t hit{};
        // The ray starts 10 m up and is 20 m long, so it would reach 10 m below the surface if
        // nothing stopped it.
        ASSERT_TRUE(world->physics_scene->ray_cast(21, at + vec3(0, 10, 0), vec3(0, -1, 0), 20, &hit)) << at.x;
        ASSERT_NE(hit.shape, nullptr);
        EXPECT_EQ(hit.shape->get_group(), 14u);
        EXPECT_NEAR(hit.position.y, 0.0f, 1e-3f);
    }
}

TEST_F(model_builder_test_t, the_weight_blend_takes_its_effect_by_the_coordinate_sets_and_zeroes_the_third_colour)
{
    const struct {
        bool two_sets;
        const char* name;
    } cases[] = {{true, "kiv.dif.weight.dif.tg0.tg1"}, {false, "kiv.dif.weight.dif.tg1"}};
    for (const auto& c : cases) {
        write_file(std::string("effect/kivq/weight/") + c.name + ".rfx",
                   std::string("effect \"") + c.name +
                       "\" { render { class : \"kivq_untextured\" flags : 0 technique_count : 1\n technique { "
                       "predicate { path : arb2 } pass_count : 1\n  pass { class : \"default\" state_setup : \"\" "
                       "texture_setup : \"\" vertex_setup : \"/fx/v.vp\" fragment_setup : \"/fx/f.fp\" } }\n} }\n");
    }
    // Makes the two effect files just written known to the effect manager, so it must come after
    // the writing and before the materials are made.
    r_effect_rescan();
    // Specular is set to white on purpose: the blend must still end at zero, which an average with
    // this material would not give.
    write_file("mat/shiny.mat", "material : \"kiv.dif_spec\" {\n  diffuse : { 0.2, 0.4, 0.6 }\n  specular : { 1, 1, 1 }\n"
                                "  shininess : 40\n  substance : \"grass\"\n}\n");
    const resource_tie_t<material_u> shiny = get_material(string("/mat/shiny.mat"));
    ASSERT_TRUE(shiny);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const resource_tie_t<material_u> made = create_weight_transition_material(materials["asphalt"].get(), shiny.get(), c.two_sets);
        ASSERT_TRUE(made) << messages.all();
        const material_t* record = made->get_material();
        ASSERT_NE(record, nullptr);
        ASSERT_NE(record->get_effect(), nullptr) << messages.all();
        // Neither name is contained in the other, as tg0 comes before tg1 in the first, so the
        // search tells the two effects apart.
        EXPECT_NE(std::string(record->get_effect()->get_rfx_name()).find(c.name), std::string::npos);
        // Diffuse and shininess are the means of the two materials: red (0.8 + 0.2) / 2 and green
        // (0.6 + 0.4) / 2 both come to 0.5.
        EXPECT_NEAR(record->diffuse.x, (0.8f + 0.2f) / 2, 1e-5f);
        EXPECT_NEAR(record->diffuse.y, (0.6f + 0.4f) / 2, 1e-5f);
        EXPECT_EQ(record->specular, vec4(0, 0, 0, 0)) << "the third colour";
        EXPECT_NEAR(record->shininess, (materials["asphalt"]->get_material()->shininess + 40.0f) / 2, 1e-4f);
    }
}

}  // namespace
