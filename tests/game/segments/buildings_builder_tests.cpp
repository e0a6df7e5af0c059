// buildings builder tests: definition weights, buildings bent along the row's curve, the row's ends, parts and caps, collision, piece splitting and the day and night effects
#include <gtest/gtest.h>

#include <cmath>

#include "game/management/item/node_item.h"
#include "game/models/model_geom.h"
#include "game/models/model_template.h"
#include "game/physics/physics_shape.h"
#include "game/segments/buildings_build.h"
#include "game/segments/segment.h"
#include "mvshared/render/effect.h"
#include "mvshared/render/material.h"
#include "tests/game/segments/buildings_fixture.h"

using namespace morva;

namespace {

// A probe 10 m wide by its definition whose pieces end at z 0.005, 5 and 9.995.
const char* const PROBE_MODEL = "slots 1\nlook default \"/mat/a.mat\"\nvariant default\n"
                                "part base0\npiece box 2 2 5 at -1 1 2.5 slot 0\n"
                                "piece box 2 2 9.99 at -1 1 5 slot 0\n"
                                "part coll\npiece box 2 2 10 at -1 1 5 slot 0\n";

// Definitions: 0 house, 1 wall row, 2 probe (width 10), 3 shed. Schemes: 0 house, 1 wall,
// 2 probe, 3 shed.
class buildings_builder_test_t : public buildings_fixture_t {
protected:
    void SetUp() override
    {
        buildings_fixture_t::SetUp();
        // A fatal failure in the base SetUp only leaves that function. Without this check the
        // definitions below would be added to a fixture that is not ready.
        if (HasFatalFailure())
            return;
        define_building(0, "house", HOUSE_MODEL);
        define_building(1, "wall", WALL_MODEL, 2);
        // The last argument is the width of 10 m, so a 20 m row of probes gets two slots.
        define_building(2, "probe", PROBE_MODEL, 0, 10.0f);
        define_building(3, "shed", SHED_MODEL, 1);
        // Each scheme holds just the definition of its own number, so the choice of a scheme also
        // fixes which building a row is made of.
        for (uint32_t s = 0; s < 4; ++s)
            define_scheme(s, {s});
    }

    // A row of the scheme along z from the origin to end, laid out.
    buildings_item_u* row_to(uint32_t scheme, const vec3& end, const vec3& start = {0, 0, 0})
    {
        // Both nodes get the direction from start to end, which keeps the row straight, on a slope
        // too. The points must differ, or the length divided by is zero.
        const vec3 d = end - start;
        const vec3 dir = d * (1.0f / d.length());
        return add_row(node(start, dir), node(end, dir), scheme);
    }
    // Joins the vertices of all pieces, since the tests ask where the buildings stand and not how
    // they are split by material.
    static std::vector<vec3> positions(const segment_t* s)
    {
        std::vector<vec3> out;
        for (uint32_t i = 0; i < s->piece_count; ++i)
            for (uint32_t v = 0; v < s->vertex_counts[i]; ++v)
                out.push_back(s->vertex_data[i][v].position);
        return out;
    }
    // A missing material, record or effect gives null, so a comparison fails in the test instead
    // of reading through a null pointer.
    static effect_u* effect_of(material_u* material)
    {
        material_t* record = material ? material->get_material() : nullptr;
        return record ? record->get_effect() : nullptr;
    }
};

TEST_F(buildings_builder_test_t, weights_run_from_0_to_1_and_snap_at_their_ends)
{
    // A reference, because preparing fills in the weights and the depth in the server's own
    // record, and both are read from it afterwards.
    building_def_t& probe = server->buildings[2];
    ASSERT_TRUE(building_def_prepare(probe)) << messages.all();
    const model_template_u* model = building_def_model(probe);
    ASSERT_NE(model, nullptr);
    bool saw_half = false;
    for (uint32_t piece = 0; piece < model->get_piece_count(); ++piece) {
        const float* w = building_def_piece_weights(probe, piece);
        ASSERT_NE(w, nullptr);
        for (uint32_t v = 0; v < model->get_vertex_count(piece); ++v) {
            const float z = model->get_positions(piece)[v].z;
            // A weight is the vertex's z as a share of the 10 m width: z 5 gives 0.5. Near the
            // ends it snaps, so z 0.005 gives 0 and not 0.0005, and z 9.995 gives 1. The results
            // are exact, hence EXPECT_EQ.
            const float expect = std::fabs(z - 5.0f) < 1e-4f ? 0.5f : z < 1.0f ? 0.0f : 1.0f;
            EXPECT_EQ(w[v], expect) << "z " << z;
            saw_half = saw_half || w[v] == 0.5f;
        }
    }
    // Makes sure the loop met a vertex in the middle; otherwise the snapped ends alone would pass.
    EXPECT_TRUE(saw_half);
    EXPECT_NEAR(probe.depth, 2.0f, 1e-5f) << "the x extent of coll";
}

TEST_F(buildings_builder_test_t, buildings_bend_between_sections_level_or_following_the_slope)
{
    buildings_item_u* straight = row_to(2, {0, 0, 20});
    ASSERT_EQ(straight->slots.count(), 2u);
    // Choice 0 takes base0 for both buildings in place of what the layout picked, so the vertices
    // are known. It has to be set before the build, which reads it.
    straight->part_choices[0] = straight->part_choices[1] = 0;
    segment_t* s = own_segment();
    ASSERT_TRUE(buildings_build_segment(s, straight, true)) << messages.all();
    EXPECT_EQ(s->type, uint32_t(SEGMENT_BUILDINGS));
    bool half_way = false;
    float far = -1e9f;
    for (const vec3& p : positions(s)) {
        // The second building runs from z 10 to 20, so its vertices of weight 0.5 belong at 15.
        half_way = half_way || std::fabs(p.z - 15.0f) < 1e-3f;
        far = std::fmax(far, p.z);
    }
    EXPECT_TRUE(half_way) << "the second building's weight 0.5 lies half way";
    // The probe's pieces end at 9.995, which would put the last vertex at 19.995. Only the snapped
    // weight of 1 brings it to 20 exactly.
    EXPECT_FLOAT_EQ(far, 20.0f) << "the last building ends at node 1";

    // On a slope a normal building stands level at its start height ...
    buildings_item_u* sloped = row_to(2, {100, 4, 20}, {100, 0, 0});
    sloped->part_choices[0] = sloped->part_choices[1] = 0;
    segment_t* level = own_segment();
    ASSERT_TRUE(buildings_build_segment(level, sloped, true));
    for (const vec3& p : positions(level)) {
        // Stays within the first building; the second one starts near z 10 at a greater height.
        // The probe's box is 2 m high, so a level one has just the heights 0 and 2, while one that
        // followed the slope would have its foot at about 1 m by z 5.
        if (p.z < 9.0f) {
            EXPECT_TRUE(std::fabs(p.y) < 1e-3f || std::fabs(p.y - 2.0f) < 1e-3f) << p.z << " " << p.y;
        }
    }
    // ... while a wall follows it.
    buildings_item_u* wall = row_to(1, {200, 4, 20}, {200, 0, 0});
    segment_t* follows = own_segment();
    ASSERT_TRUE(buildings_build_segment(follows, wall, true)) << messages.all();
    bool rises = false;
    for (const vec3& p : positions(follows))
        rises = rises || (p.z > 2.0f && p.y > 0.1f && p.y < 1.9f);
    EXPECT_TRUE(rises) << "the wall's foot climbs with the curve";
    EXPECT_NEAR(wall->nodes[3]->position.y, 4.0f, 1e-3f) << "the rear node beside the end";
}

TEST_F(buildings_builder_test_t, short_rows_empty_names_missing_parts_and_caps)
{
    buildings_item_u* tiny = row_to(0, {300, 0, 2.4f}, {300, 0, 0});
    segment_t* none = own_segment();
    // A row too short for a building is refused with false and leaves the segment without pieces.
    EXPECT_FALSE(buildings_build_segment(none, tiny, true));
    EXPECT_EQ(none->piece_count, 0u);

    // Building 0 names parts the house lacks (base3, top2) and no accessory: it adds
    // nothing, and building 1 still starts 10 m on.
    buildings_item_u* row = row_to(2, {50, 0, 20}, {50, 0, 0});
    ASSERT_EQ(row->slots.count(), 2u);
    row->slots[0] = row->slots[1] = 0;
    // One byte for each kind of part, the lowest for the base: 0x03 asks for base3 and 0x02 above
    // it for top2.
    row->part_choices[0] = 0x00000203;
    row->part_choices[1] = 0;
    segment_t* s = own_segment();
    ASSERT_TRUE(buildings_build_segment(s, row, true));
    // Starts far out, so an empty segment fails as well. Had building 0 added a vertex, the
    // nearest z would lie below 10.
    float near = 1e9f;
    for (const vec3& p : positions(s))
        near = std::fmin(near, p.z);
    EXPECT_NEAR(near, 10.0f, 1e-3f);

    // A wall between walls of its scheme: centre parts only, 5 m apart.
    const vec3 along(0, 0, 1);
    // The rows find their neighbours through shared nodes: b ends the first row and starts the
    // middle one, c does the same on the other side.
    node_item_u* b = node({0, 0, 0}, along);
    node_item_u* c = node({0, 0, 20}, along);
    add_row(node({0, 0, -10}, along), b, 1);
    buildings_item_u* middle = add_row(b, c, 1);
    add_row(c, node({0, 0, 30}, along), 1);
    // Laid out again, because add_row did it before the row behind c existed, when that side still
    // counted as an open end.
    middle->layout();
    ASSERT_EQ(middle->slots.count(), 4u) << middle->length << " " << messages.all();
    segment_t* centres = own_segment();
    ASSERT_TRUE(buildings_build_segment(centres, middle, true));
    const std::vector<vec3> all = positions(centres);
    // A box has 24 vertices, four for each of its six faces, so four centres make 96. An end part
    // or a cap would add to that.
    EXPECT_EQ(all.size(), 4u * 24u) << "four centre boxes";
    for (const vec3& p : all)
        EXPECT_NEAR(p.z, 5.0f * std::round(p.z / 5.0f), 1e-3f) << "every building steps 5 m";
}

// A stretch that carries the buildings past the row's length (a row laid out for other
// building widths, or a damaged one) leaves them at node 1, never on the curve beyond it.
TEST_F(buildings_builder_test_t, buildings_a_stretch_carries_past_the_row_s_end_stop_at_node_1)
{
    buildings_item_u* row = row_to(2, {400, 0, 20}, {400, 0, 0});
    ASSERT_EQ(row->slots.count(), 2u);
    row->part_choices[0] = row->part_choices[1] = 0;
    // Set after the layout, so the row keeps the two slots that fitted its 20 m while the
    // buildings now take up more than that.
    row->stretch = 3.0f;
    segment_t* s = own_segment();
    ASSERT_TRUE(buildings_build_segment(s, row, true)) << messages.all();
    float far = -1e9f;
    for (const vec3& p : positions(s))
        far = std::fmax(far, p.z);
    EXPECT_NEAR(far, 20.0f, 1e-3f);
}

TEST_F(buildings_builder_test_t, collision_winds_the_other_way_in_the_scheme_group)
{
    // The collision shapes need the physics scene, so it is set up before the first build.
    world->setup_physics_world();
    ASSERT_NE(world->physics_scene, nullptr);
    for (uint32_t scheme : {37u, 38u}) {
        // Both schemes hold the same probe, so a difference between the two shapes can only come
        // from the scheme's number: 38 gives group 9, 37 gives 12.
        define_scheme(scheme, {2});
        buildings_item_u* row = row_to(scheme, {float(scheme) * 10, 0, 20}, {float(scheme) * 10, 0, 0});
        segment_t* s = own_segment();
        ASSERT_TRUE(buildings_build_collision(s, row)) << messages.all();
        EXPECT_TRUE(s->flags & SEG_COLLISION);
        ASSERT_EQ(s->collision_shapes.count(), 1u);
        const physics_shape_t* shape = s->collision_shapes[0].get();
        EXPECT_EQ(shape->get_group(), scheme == 38 ? 9u : 12u);
        EXPECT_EQ(shape->get_material(), 2u);
        const model_template_u* model = building_def_model(server->buildings[2]);
        const model_geom_u* geometry = model->get_geom();
        uint32_t count = 0, first = 0;
        // Finds the first piece of the coll part, whose triangles the shape is compared with.
        ASSERT_TRUE(geometry->get_part_pieces(uint32_t(geometry->find_part_by_name("coll")), &count, &first));
        const uint16_t* source = model->get_indices(first);
        ASSERT_GE(shape->get_index_count(), 3u);
        EXPECT_EQ(shape->get_indices()[0], source[0]);
        // The second and third index change places, which turns the triangle round: 0, 1, 2
        // becomes 0, 2, 1. The first building's vertices open the shape, so its indices can be
        // compared without an offset.
        EXPECT_EQ(shape->get_indices()[1], source[2]);
        EXPECT_EQ(shape->get_indices()[2], source[1]);
    }
}

TEST_F(buildings_builder_test_t, a_material_past_65535_vertices_goes_on_in_a_further_piece)
{
    std::string source = "slots 1\nlook default \"/mat/a.mat\"\nvariant default\npart base0\n";
    for (int i = 0; i < 10; ++i)
        source += "piece cylinder 0.5 3 sides 256 at -1 1.5 " + std::to_string(i) + " slot 0\n";
    define_building(4, "dense", source, 1, 10.0f);
    define_scheme(4, {4});
    ASSERT_TRUE(building_def_prepare(server->buildings[4]));
    const model_template_u* model = building_def_model(server->buildings[4]);
    // Summed from the model, so the test does not depend on how many vertices a cylinder is built
    // with.
    uint32_t per_building = 0;
    for (uint32_t piece = 0; piece < model->get_piece_count(); ++piece)
        per_building += model->get_vertex_count(piece);
    // The smallest number of buildings that passes 70000 vertices, and so the 65535 of one piece.
    // With 10000 for each building it would be 8, or 80000 in all, which still fits in two pieces.
    const uint32_t buildings = 70000 / per_building + 1;
    buildings_item_u* row = row_to(4, {0, 0, 10.0f * float(buildings)});
    ASSERT_EQ(row->slots.count(), buildings);
    for (uint32_t& choice : row->part_choices)
        choice = 0;
    segment_t* s = own_segment();
    ASSERT_TRUE(buildings_build_segment(s, row, true)) << messages.all();
    // All cylinders share one material, so the second piece can only come from the vertex limit.
    ASSERT_EQ(s->piece_count, 2u);
    // The split neither drops a vertex nor stores one twice.
    EXPECT_EQ(s->vertex_counts[0] + s->vertex_counts[1], per_building * buildings);
    for (uint32_t i = 0; i < 2; ++i)
        for (uint32_t k = 0; k < s->index_counts[i]; ++k)
            ASSERT_LT(s->index_data[i][k], s->vertex_counts[i]);
}

TEST_F(buildings_builder_test_t, windows_of_two_rows_switch_together_with_the_lamps)
{
    // Set before the build, which gives the windows their night effect while the lamps are on.
    world->lamps_on = 1;
    buildings_item_u* one = row_to(0, {0, 0, 20});
    buildings_item_u* two = row_to(0, {50, 0, 20}, {50, 0, 0});
    for (buildings_item_u* row : {one, two})
        for (uint32_t& choice : row->part_choices)
            choice &= ~0xFFu;  // base0 holds the windows
    segment_t* a = own_segment();
    segment_t* b = own_segment();
    ASSERT_TRUE(buildings_build_segment(a, one, true)) << messages.all();
    ASSERT_TRUE(buildings_build_segment(b, two, true));
    material_u* window = material("window");
    ASSERT_NE(window, nullptr);
    effect_u* night = server->building_effects[BUILDING_EFFECT_NIGHT].get();
    ASSERT_NE(night, nullptr);
    EXPECT_EQ(effect_of(window), night);
    // The morning switch of one segment turns the shared window material of both.
    a->set_building_effects(true);
    EXPECT_EQ(effect_of(window), server->building_effects[BUILDING_EFFECT_DAY].get());
}

}  // namespace
