// sign item tests: the sign record and its boards, placing and building signs, overlays, the editor's moves, drawing and the light pool
#include <gtest/gtest.h>

#include <cmath>

#include "game/management/item/item_records.h"
#include "game/models/model_object.h"
#include "game/physics/physics_actor.h"
#include "game/physics/physics_shape.h"
#include "game/render/decal.h"
#include "mvcore/math/curves.h"
#include "mvshared/render/r_proto.h"
#include "tests/mvcore/ufs/mem_file.h"
#include "mvcore/spatial/triangle_heap.h"
#include "tests/game/management/item/map_item_fixture.h"
#include "tests/game/management/item/sign_fixture.h"

using namespace morva;

namespace {

using sign_test_t = sign_fixture_t;

// The record of a sign: the six values and the nine board tokens.
record_bytes_t sign_record(uint32_t model, float offset, uint32_t flags, float position, float height,
                           float rotation, const token_t tokens[9])
{
    // The values go out in the order of the parameters, four bytes each, then each 64-bit token as
    // its low half followed by its high half. That makes 6 * 4 + 9 * 8 = 96 bytes. The order of
    // the calls is the layout, so swapping two of them would change what the tests compare
    // against.
    record_bytes_t r;
    r.u32(model).f32(offset).u32(flags).f32(position).f32(height).f32(rotation);
    for (int i = 0; i < 9; ++i)
        r.u32(uint32_t(tokens[i])).u32(uint32_t(tokens[i] >> 32));
    return r;
}

TEST_F(sign_test_t, the_record_holds_six_values_and_the_board_tokens_and_reads_back)
{
    owner_ptr_t<sign_item_u> sign(new_sign(7));
    sign->offset = -4.5f;
    sign->flags = 0x1000321;
    sign->position = 0.25f;
    sign->height = 0.5f;
    sign->rotation = 90.0f;
    sign->boards[0].road.set(named("road.route1"));
    sign->boards[0].text[0].set(named("city.testville"));
    sign->boards[2].text[1].set(named("city.riverton"));
    fs_test::mem_file_t out("");
    ASSERT_TRUE(sign->save(out));
    // Three tokens to a board: its road, its first text, its second text. Board 2's second text
    // therefore lands at 2 * 3 + 2 = 8, the last place, and board 0 fills places 0 and 1. Fields
    // that were never set are expected as token 0.
    const token_t tokens[9] = {token("route1"), token("testville"), 0, 0, 0, 0, 0, 0, token("riverton")};
    const record_bytes_t expected = sign_record(7, -4.5f, 0x1000321, 0.25f, 0.5f, 90.0f, tokens);
    ASSERT_EQ(out.data.size(), SIGN_RECORD_SIZE);
    EXPECT_EQ(out.data, expected.bytes);

    // The second sign starts with model 0, so the 7 read back below can only have come from the
    // record.
    owner_ptr_t<sign_item_u> back(new_sign(0));
    fs_test::mem_file_t in(out.data);
    ASSERT_TRUE(back->load(in));
    EXPECT_EQ(back->model, 7u);
    EXPECT_EQ(back->offset, -4.5f);
    EXPECT_EQ(back->flags, 0x1000321u);
    EXPECT_EQ(back->position, 0.25f);
    EXPECT_EQ(back->height, 0.5f);
    EXPECT_EQ(back->rotation, 90.0f);
    EXPECT_EQ(back->boards[0].road.get(), named("road.route1"));
    EXPECT_EQ(back->boards[0].text[0].get(), named("city.testville"));
    EXPECT_EQ(back->boards[0].text[1].get(), nullptr);
    EXPECT_EQ(back->boards[2].text[1].get(), named("city.riverton"));
    // A copy holds the same.
    owner_ptr_t<sign_item_u> copy;
    // The clone is compared through its saved bytes, which covers the fields of the record without
    // naming them again here.
    ASSERT_TRUE(copy.set(back->clone()));
    fs_test::mem_file_t again("");
    ASSERT_TRUE(copy->save(again));
    EXPECT_EQ(again.data, out.data);
    // A short record reads what there is and answers false.
    fs_test::mem_file_t cut(out.data.substr(0, 40));
    // Forty bytes hold the six values (24) and two whole tokens (16), so the reading runs out at
    // the third token.
    EXPECT_FALSE(back->load(cut));
}

TEST_F(sign_test_t, a_board_naming_no_unit_is_reported_and_left_null)
{
    // The six tokens not listed are zero by aggregate initialisation. A zero token means no unit,
    // so it is expected to load as null without failing the record.
    const token_t tokens[9] = {0, token("nowhere"), token("hillcrest")};
    fs_test::mem_file_t in(sign_record(0, 1, 0, 0, 0, 0, tokens).bytes);
    owner_ptr_t<sign_item_u> sign(new_sign(0));
    // An unknown name is not a read error: load still answers true, and the good token after the
    // bad one is resolved. A map that has lost one city unit thus keeps the rest of its signs.
    EXPECT_TRUE(sign->load(in));
    EXPECT_TRUE(messages.has("Unable to find unit: city.nowhere")) << messages.all();
    EXPECT_EQ(sign->boards[0].text[0].get(), nullptr);
    EXPECT_EQ(sign->boards[0].text[1].get(), named("city.hillcrest"));
}

TEST_F(sign_test_t, a_road_with_a_sign_is_saved_and_loaded_byte_for_byte)
{
    road_item_u* road = straight(0, 60);
    owner_ptr_t<sign_item_u> sign(new_sign(3));
    sign->position = 0.5f;
    sign->offset = 6.0f;
    sign->boards[1].text[0].set(named("city.riverton"));
    ASSERT_TRUE(road->signs.resize(1));
    road->signs.last() = sign.get();
    fs_test::mem_file_t out("");
    ASSERT_TRUE(road->save(out));
    road->set_item_index(road->get_item_index());
    road_item_u* other = straight(100, 60);
    // The saved record opens with the four bytes of the type id, which load does not expect, so
    // they are cut off first.
    fs_test::mem_file_t in(out.data.substr(4));
    // The receiving road was built at another place than the saved one. Equal bytes at the end
    // therefore show that the record's contents replaced its own.
    ASSERT_TRUE(other->load(in, 0)) << messages.all();
    ASSERT_EQ(other->signs.count(), 1u);
    sign_item_u* loaded = as_sign(other->signs.get(0));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->boards[1].text[0].get(), named("city.riverton"));
    fs_test::mem_file_t again("");
    ASSERT_TRUE(other->save(again));
    EXPECT_EQ(again.data, out.data);
}

TEST_F(sign_test_t, a_sign_stands_beside_the_curve_facing_by_the_side_and_leans_only_with_bit_24)
{
    // A road climbing along +x: 60 m long, 6 m up.
    vec3 climb(60, 6, 0);
    // Both nodes get the direction of the straight line between them, so the road does not bend
    // and its slope is the same all along. The middle of the road then stands for the rest of it.
    climb.normalize();
    node_item_u* a = node({0, 0, 0}, climb);
    node_item_u* b = node({60, 6, 0}, climb);
    road_item_u* road = add_road(a, b);
    owner_ptr_t<sign_item_u> sign(new_sign(2));
    sign->position = 0.5f;
    vec3 p, t;
    road->curve_point(0.5f, &p, &t);
    const struct {
        float offset;
        uint32_t flags;
        vec3 facing;  // the forward direction of the placement
        bool leaning;
    } cases[] = {
        {0.0f, 0, vec3(-1, 0, 0), false},
        {3.0f, 0, vec3(1, 0, 0), false},
        {-3.0f, SIGN_FOLLOW_SLOPE, vec3(-1, 0, 0), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset);
        sign->offset = c.offset;
        sign->flags = c.flags;
        const placement_t at = sign->road_placement(*road);
        // The tangent turned a quarter turn in plan: for a road along +x it is +z, so positive
        // offsets lie on that side. Its y is zero, so moving a sign sideways does not lift it even
        // on a slope. The vector is not normalised, so its length follows the horizontal part of
        // the tangent.
        const vec3 side = vec3(-t.z, 0, t.x) * c.offset;
        EXPECT_LT((at.position - (p + side)).length(), 1e-4f);
        const vec3 forward = at.orientation.get_cartes();
        // Dividing by the magnitude leaves the sign alone, +1 or -1. A leaning sign has a forward
        // x somewhat shorter than 1, and comparing it directly would fail although it faces the
        // right way.
        EXPECT_NEAR(forward.x / std::fabs(forward.x), c.facing.x, 1e-6f);
        EXPECT_NEAR(forward.z, 0.0f, 1e-5f);
        // Magnitudes are compared because the facing decides whether forward points up or down the
        // slope, while the steepness is the same both ways. Without the flag, forward has to stay
        // level although this road climbs.
        if (c.leaning)
            EXPECT_NEAR(std::fabs(forward.y), std::fabs(t.y), 1e-4f);
        else
            EXPECT_NEAR(forward.y, 0.0f, 1e-5f);
    }
    // Height raises it, rotation turns it about the vertical.
    sign->offset = 3.0f;
    sign->flags = 0;
    sign->height = 2.0f;
    sign->rotation = 90.0f;
    const placement_t turned = sign->road_placement(*road);
    EXPECT_NEAR(turned.position.y, p.y + 2.0f, 1e-4f);
    // With offset 3 the sign faced +x, so a quarter turn brings forward onto the z axis. The
    // magnitude is taken, which leaves open whether the turn goes to +z or to -z.
    EXPECT_NEAR(std::fabs(turned.orientation.get_cartes().z), 1.0f, 1e-5f);
}

TEST_F(sign_test_t, a_model_index_past_the_definitions_builds_nothing)
{
    road_item_u* road = straight(0, 60);
    owner_ptr_t<sign_item_u> sign(new_sign(42));
    // The last argument is the heap of road triangles for the light pool. It is null where a test
    // has no use for a pool; the pool tests further down pass a filled heap.
    sign->place_on_road(*road, -1, 0, nullptr);
    EXPECT_TRUE(messages.has("Wrong sign model id !")) << messages.all();
    EXPECT_EQ(sign->model_object.get(), nullptr);
    EXPECT_EQ(sign->actor, nullptr);
    EXPECT_TRUE(sign->shapes.is_empty());

    // A built sign rebuilt with a definition that no longer exists lets its model and body go.
    owner_ptr_t<sign_item_u> built(new_sign(1));
    built->place_on_road(*road, -1, 0, nullptr);
    // These two checks give the nulls further down their meaning: there was a model and a body,
    // and the second placing took them away.
    ASSERT_NE(built->model_object.get(), nullptr);
    ASSERT_NE(built->actor, nullptr);
    built->model = 42;
    // Placing again has to drop the old geometry before it gives up on the bad index. Otherwise
    // the sign would go on showing, and colliding as, a definition it no longer has.
    built->place_on_road(*road, -1, 0, nullptr);
    EXPECT_EQ(built->model_object.get(), nullptr);
    EXPECT_EQ(built->actor, nullptr);
    EXPECT_TRUE(built->shapes.is_empty());
}

TEST_F(sign_test_t, the_definition_decides_the_body_its_shapes_and_its_mass)
{
    road_item_u* road = straight(0, 60);
    // Without collision: an actor and no shapes.
    owner_ptr_t<sign_item_u> bare(new_sign(2));
    bare->place_on_road(*road, -1, 0, nullptr);
    // Collision and body are separate matters: definition 2 has no shapes but still gets a static
    // actor, which other code needs to ask for the sign's placement.
    ASSERT_NE(bare->actor, nullptr);
    EXPECT_TRUE(bare->actor->is_static());
    EXPECT_TRUE(bare->shapes.is_empty());
    EXPECT_NE(bare->model_object.get(), nullptr);
    // A dynamic one: 200 kg, its shapes in group 8 with material 3, raised by 0.6 of the
    // first shape's height.
    owner_ptr_t<sign_item_u> post(new_sign(1));
    post->place_on_road(*road, -1, 0, nullptr);
    ASSERT_NE(post->actor, nullptr);
    EXPECT_FALSE(post->actor->is_static());
    EXPECT_NEAR(post->actor->get_mass(), 200.0f, 1e-3f);
    ASSERT_EQ(post->shapes.count(), 1u);
    EXPECT_EQ(post->shapes[0]->get_group(), SIGN_COLLISION_GROUP);
    EXPECT_EQ(post->shapes[0]->get_material(), SIGN_SHAPE_MATERIAL);
    // The factor 0.6 applies to the full height of the shape, here 3.0, which gives an offset of
    // 1.8.
    EXPECT_NEAR(post->actor->get_centre_offset().y, 0.6f * 3.0f, 1e-4f);
    EXPECT_NEAR(post->actor->get_centre_offset().z, -0.5f, 1e-6f);
    // Release lets the body and model go.
    post->release_geometry();
    EXPECT_EQ(post->actor, nullptr);
    EXPECT_TRUE(post->shapes.is_empty());
    EXPECT_EQ(post->model_object.get(), nullptr);
}

TEST_F(sign_test_t, the_overlays_show_the_boards_destinations_directions_and_arrows)
{
    road_item_u* road = straight(0, 60);
    owner_ptr_t<sign_item_u> sign(new_sign(0));
    sign->flags = 0x21 | 0x300;
    sign->boards[0].text[0].set(named("city.testville"));
    // A second destination is set on purpose although TEXT_2 is expected to be empty below: a
    // named unit alone does not make an overlay appear.
    sign->boards[0].text[1].set(named("city.hillcrest"));
    sign->boards[0].road.set(named("road.route1"));
    sign->place_on_road(*road, -1, 0, nullptr);
    ASSERT_NE(sign->model_object.get(), nullptr);
    // Board 2 gets no road and no destination in this test, yet it is expected to show an arrow.
    // So an arrow does not depend on the board's units.
    const struct {
        uint32_t board, type;
        const char* look;  // null: no overlay
    } cases[] = {
        {0, sign_overlay_u::TEXT_1, "testville"},  {0, sign_overlay_u::TEXT_2, nullptr},
        {0, sign_overlay_u::ROAD, "route1"},       {0, sign_overlay_u::DIRECTION, "south"},
        {0, sign_overlay_u::ARROW, "left"},        {2, sign_overlay_u::ARROW, "right"},
        {2, sign_overlay_u::DIRECTION, nullptr},   {2, sign_overlay_u::TEXT_1, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.board) + "/" + std::to_string(c.type));
        sign_overlay_u* o = overlay(*sign.get(), c.board, c.type);
        // The overlay entry exists even where nothing is shown; an empty one is told by its null
        // model, not by a missing entry.
        ASSERT_NE(o, nullptr);
        model_object_u* shown = o->overlay.get();
        if (!c.look) {
            EXPECT_EQ(shown, nullptr);
            continue;
        }
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->look, token(c.look));
    }
}

TEST_F(sign_test_t, the_editor_moves_a_sign_to_a_point_beside_the_road_within_its_ends)
{
    // A curving road.
    node_item_u* a = node({0, 0, 0}, vec3(1, 0, 0));
    node_item_u* b = node({60, 0, 30}, vec3(0, 0, 1));
    road_item_u* road = add_road(a, b);
    owner_ptr_t<sign_item_u> sign(new_sign(2));
    vec3 p, t;
    road->curve_point(0.3f, &p, &t);
    // For a tangent along +x the cross product with the up vector is +z, the side on which offsets
    // are positive. The later point to the left uses the same vector with a minus.
    vec3 right = t.cross(vec3(0, 1, 0));
    right.normalize();
    const vec3 q = p + right * 3.0f;
    sign->set_position_from_point(*road, q);
    vec3 at, along;
    road->curve_point(sign->position, &at, &along);
    vec3 normal(along.x, 0, along.z);
    normal.normalize();
    // The chosen position is not compared with 0.3 but tested by its property: seen from the curve
    // point, the target lies square to the road, with less than a centimetre left along it.
    EXPECT_LT(std::fabs((q - at).dot(normal)), 0.01f);
    EXPECT_NEAR(sign->offset, 3.0f, 0.01f);
    // On the left the offset is negative.
    sign->set_position_from_point(*road, p - right * 2.0f);
    EXPECT_NEAR(sign->offset, -2.0f, 0.01f);
    // Behind the first node nothing changes.
    const float position = sign->position, offset = sign->offset;
    // The road leaves node 0 along +x, so x = -5 lies 5 m before its start and no point of the
    // curve is square to it. The exact comparisons below require that neither field is written.
    sign->set_position_from_point(*road, vec3(-5, 0, 1));
    EXPECT_EQ(sign->position, position);
    EXPECT_EQ(sign->offset, offset);
}

TEST_F(sign_test_t, the_light_pool_is_drawn_at_night_within_300_m_fading_beyond_200_m)
{
    // The sign stands in the view, 6 m ahead of the camera at the origin; its body is
    // moved away for each distance.
    road_item_u* road = straight(-30, 60);
    segment_t* segment = built(road);
    ASSERT_NE(segment, nullptr);
    triangle_heap_t heap;
    // The pool is laid on the road's triangles, so the segment has to be built and its triangles
    // collected before the sign is placed.
    segment->add_triangles(heap);
    owner_ptr_t<sign_item_u> sign(new_sign(0));
    sign->position = 0.5f;
    sign->offset = -6.0f;
    sign->place_on_road(*road, -1, 0, &heap);
    ASSERT_NE(sign->light_pool, nullptr) << messages.all();
    ASSERT_FALSE(sign->light_pool->pieces.is_empty());
    r_proto_t* proto = sign->light_pool->pieces[0].proto;
    world->lamps_on = 1;
    // Kept because the loop moves the body away: its orientation is reused for each distance, and
    // the daytime check puts the sign back here.
    const placement_t placed = sign->get_placement();
    // One pool seen from one distance after another: within 200 m its colour is left as it
    // is, also after it was faded from farther away; between 200 m and 300 m it is the fade's
    // grey; beyond 300 m it is not drawn and keeps its colour.
    struct {
        float distance;
        bool queued;
        // The greys fit a fade over squared distance: at 250 m, (300² - 250²) / (300² - 200²) =
        // 27500 / 50000 = 0.55, and 0.55 * 255 gives 140, or 0x8C. At 290 m, 5900 / 50000 = 0.118
        // gives 30, or 0x1E. A linear fade would give other values.
        uint32_t colour;
    } const cases[] = {{150, true, 0x12345678u}, {250, true, 0xFF8C8C8Cu}, {150, true, 0xFF8C8C8Cu},
                       {290, true, 0xFF1E1E1Eu}, {310, false, 0xFF1E1E1Eu}, {10, true, 0xFF1E1E1Eu}};
    // A marker the fade cannot produce, since its greys have three equal bytes. It is set once,
    // before the loop, so each row also depends on the colour the row before it left behind.
    sign->light_pool->colour = 0x12345678u;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.distance);
        // The body is moved and not the sign's road position: draw is expected to take the
        // distance from where the body stands.
        sign->actor->set_world_placement(placement_t(vec3(0, 0, -c.distance), placed.orientation));
        sign->draw();
        EXPECT_EQ(is_queued(proto), c.queued);
        EXPECT_EQ(sign->light_pool->colour, c.colour);
        // The queue is emptied between the rows, or the piece queued at 290 m would still be found
        // at 310 m.
        flush();
    }
    // By day no pool.
    world->lamps_on = 0;
    // Back at 6 m, well within range, so the lamps being off is the one thing left that can keep
    // the pool out of the queue.
    sign->actor->set_world_placement(placed);
    sign->draw();
    EXPECT_FALSE(is_queued(proto));
    flush();
}

TEST_F(sign_test_t, a_dynamic_sign_pushed_awake_falls_over_follows_its_body_and_casts_no_pool)
{
    road_item_u* road = straight(-30, 60);
    segment_t* segment = built(road);
    ASSERT_NE(segment, nullptr);
    triangle_heap_t heap;
    segment->add_triangles(heap);
    server->signs[1].material = materials["a"];
    // The definition is changed before the sign is placed, because placing is what makes the pool
    // from it.
    server->signs[1].dims = vec3(2, 2, 3);
    owner_ptr_t<sign_item_u> sign(new_sign(1));
    sign->position = 0.5f;
    sign->offset = -6.0f;
    sign->place_on_road(*road, -1, 0, &heap);
    ASSERT_NE(sign->light_pool, nullptr);
    ASSERT_NE(sign->actor, nullptr);
    world->lamps_on = 1;
    // At rest it stands and lights the road.
    EXPECT_TRUE(sign->actor->is_sleeping());
    sign->draw();
    EXPECT_FALSE(sign->knocked_over);
    EXPECT_TRUE(is_queued(sign->light_pool->pieces[0].proto));
    flush();
    // Hit: awake and moved.
    auto* body = static_cast<physics_actor_dynamic_t*>(sign->actor);
    const placement_t moved(vec3(1, 0.5f, -7), quat_t(1, 0, 0, 0));
    // The sign's own fields are left alone; draw has to notice the hit from the body. The cast
    // above holds because definition 1 makes a dynamic actor.
    body->set_world_placement(moved);
    body->set_sleeping(false);
    // The second frame checks that the state lasts: the sign stays knocked over, and its model
    // keeps to the body.
    for (int frame = 0; frame < 2; ++frame) {
        sign->draw();
        EXPECT_TRUE(sign->knocked_over);
        EXPECT_FALSE(is_queued(sign->light_pool->pieces[0].proto));
        const placement_t shown = sign->model_object->get_placement_node()->get_absolute();
        EXPECT_LT((shown.position - sign->get_placement().position).length(), 1e-4f);
        flush();
    }
}

TEST_F(sign_test_t, a_roads_speed_random_and_roadside_requests_become_placed_signs)
{
    road_item_u* road = straight(0, 60, 0, ROAD_CITY);
    road->right.sidewalk = road->left.sidewalk = 0;
    road->nodes[0]->flags = NF_IN_CITY;
    road->right.model = 2;
    road->right.model_distance = 2000;
    road->right.model_offset = 600;
    ASSERT_NE(built(road), nullptr);
    road->build_sign_objects();
    // At least two speed signs and three more. These are lower bounds, and they also make the
    // reads of entries 0 and 1 at the end valid.
    ASSERT_GE(road->auto_signs.count(), 2u + 3u);
    ASSERT_GE(road->row_models.count(), 2u);
    for (ref_array_t<>* list : {&road->auto_signs, &road->row_models}) {
        for (unsigned i = 0; i < list->count(); ++i) {
            sign_item_u* sign = as_sign(list->get(i));
            ASSERT_NE(sign, nullptr);
            EXPECT_NE(sign->model_object.get(), nullptr) << sign->model;
            ASSERT_NE(sign->actor, nullptr);
            // Each stands where its road placement puts it.
            EXPECT_LT((sign->get_placement().position - sign->road_placement(*road).position).length(), 1e-3f);
        }
    }
    // The speed signs are definitions 40 (no road name) at both ends.
    EXPECT_EQ(as_sign(road->auto_signs.get(0))->model, ROAD_SPEED_SIGN);
    // Taking entries 0 and 1 relies on the speed signs being added ahead of the other automatic
    // signs.
    EXPECT_EQ(as_sign(road->auto_signs.get(1))->model, ROAD_SPEED_SIGN);
}

}  // namespace
