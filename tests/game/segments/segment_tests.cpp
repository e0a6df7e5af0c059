// segment tests: piece layout, use order and collision ageing, activation, drawing, release, bounds, triangles, light, building effects, the pool, the lamp switch and segment files
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "game/management/item/node_item.h"
#include "game/management/world_noise.h"
#include "game/physics/physics_scene.h"
#include "game/physics/physics_shape.h"
#include "game/render/debug_lines.h"
#include "mvcore/spatial/triangle_heap.h"
#include "mvshared/render/effect.h"
#include "mvshared/render/effect_manager.h"
#include "mvshared/render/material.h"
#include "mvshared/render/r_proto.h"
#include "tests/game/management/item/map_item_fixture.h"
#include "tests/game/segments/segment_fixture.h"

using namespace morva;

namespace {

using segment_test_t = segment_fixture_t;

// A null material or a material without a record gives null, so a failed lookup shows up as a
// mismatch in the comparison instead of a crash.
effect_u* effect_of(material_u* material)
{
    material_t* record = material ? material->get_material() : nullptr;
    return record ? record->get_effect() : nullptr;
}

TEST_F(segment_test_t, piece_arrays_lie_in_order_with_the_outline_vertices_behind_them)
{
    segment_t* segment = own_segment();
    const uint32_t n = 3, outline = 4;
    const size_t size = segment_t::piece_arrays_size(n, outline);
    // Eight-byte elements align the block for pointers, and the extra one covers the remainder of
    // the division. The block starts as all ones, so the zero counts and null protos checked below
    // must have been written by layout_pieces.
    std::vector<uint64_t> storage(size / 8 + 1, ~uint64_t(0));
    uint8_t* block = reinterpret_cast<uint8_t*>(storage.data());
    // The returned offset is where the arrays end. The fixture's build puts its first vertex
    // there, so it has to agree with the size used for the allocation.
    EXPECT_EQ(segment->layout_pieces(block, n, outline), size);
    segment->geometry_block = nullptr;  // the block is the test's own
    // Index counts first, then pointer-aligned index pointers, the spheres, the vertex
    // counts, n + 1 vertex pointers, the protos and the 36-byte outline vertices last.
    EXPECT_EQ(reinterpret_cast<uint8_t*>(segment->index_counts), block);
    const uint8_t* order[] = {reinterpret_cast<uint8_t*>(segment->index_counts),
                              reinterpret_cast<uint8_t*>(segment->index_data),
                              reinterpret_cast<uint8_t*>(segment->sphere_centres),
                              reinterpret_cast<uint8_t*>(segment->sphere_radii),
                              reinterpret_cast<uint8_t*>(segment->vertex_counts),
                              reinterpret_cast<uint8_t*>(segment->vertex_data),
                              reinterpret_cast<uint8_t*>(segment->protos)};
    for (size_t i = 1; i < std::size(order); ++i)
        EXPECT_LT(order[i - 1], order[i]) << "array " << i;
    // The arrays of counts and spheres in front need not end on a pointer boundary, least of all
    // with an odd number of pieces, so the layout has to pad for these three.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(segment->index_data) % alignof(void*), 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(segment->vertex_data) % alignof(void*), 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(segment->protos) % alignof(void*), 0u);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(segment->protos) + n * sizeof(void*),
              reinterpret_cast<uint8_t*>(segment->vertex_data[n]));
    // The four outline vertices take 4 * 36 = 144 bytes and must fill the block exactly to its
    // end.
    EXPECT_EQ(reinterpret_cast<uint8_t*>(segment->vertex_data[n]) + outline * sizeof(segment_vertex_t), block + size);
    EXPECT_EQ(segment->get_outline(), segment->vertex_data[n]);
    for (uint32_t i = 0; i < n; ++i) {
        EXPECT_EQ(segment->index_counts[i], 0u);
        EXPECT_EQ(segment->vertex_counts[i], 0u);
        EXPECT_EQ(segment->protos[i], nullptr);
    }
    // Without outline vertices there is no extra vertex pointer.
    EXPECT_EQ(segment_t::piece_arrays_size(n, 0),
              reinterpret_cast<uint8_t*>(segment->vertex_data[n]) - block - sizeof(void*));
    // The storage goes when this body returns, but the fixture deletes the segment later, in
    // TearDown. Without pieces and protos the segment has nothing left to follow into it.
    segment->piece_count = 0;
    segment->protos = nullptr;
}

TEST_F(segment_test_t, collision_lives_one_and_a_half_seconds_and_then_goes_without_moving_the_segment)
{
    // The shape created below comes from the physics scene, so the physics world must exist first.
    world->setup_physics_world();
    segment_t* a = own_segment(true);
    segment_t* b = own_segment(true);
    ASSERT_EQ(segment_lru_count(), 2u);
    // New registered segments join at the recently used end, so the one made first is the oldest.
    ASSERT_EQ(segment_lru_oldest(), a);
    ASSERT_TRUE(a->collision_shapes.resize(1));
    a->collision_shapes[0].reset(world->physics_scene->create_shape());
    // Does two things: it stores the time from which the collision's age is counted, and it moves
    // the segment to the front, which leaves b as the oldest.
    a->mark_used(1000);
    a->flags |= SEG_COLLISION;
    EXPECT_EQ(segment_lru_oldest(), b);

    // Makes a the oldest again, so that a move by the following touch can be seen.
    b->move_to_front();
    a->touch(1000 + SEGMENT_COLLISION_LIFE_USEC);  // exactly 1.5 s: kept and moved to the front
    EXPECT_TRUE(a->flags & SEG_COLLISION);
    EXPECT_EQ(a->collision_shapes.count(), 1u);
    EXPECT_EQ(segment_lru_oldest(), b);

    b->move_to_front();
    // One microsecond past the limit, counted from mark_used(1000). The touch just before did not
    // restart the life: if it had, the age here would be 1 and the collision would stay. The
    // segment also keeps its place as the oldest.
    a->touch(1000 + SEGMENT_COLLISION_LIFE_USEC + 1);
    EXPECT_FALSE(a->flags & SEG_COLLISION);
    EXPECT_EQ(a->collision_shapes.count(), 0u);
    EXPECT_EQ(segment_lru_oldest(), a);
    // Without collision touching changes nothing.
    a->touch(1000);
    EXPECT_EQ(segment_lru_oldest(), a);
}

TEST_F(segment_test_t, activation_tells_the_owner_once_per_change)
{
    test_segment_item_u* item = add_item();
    // Built inactive, because pool_segment would otherwise activate it and put an extra entry into
    // the item's record.
    segment_t* segment = pool_segment(item, {{}}, false);
    segment->set_active(true);
    segment->set_active(true);
    segment->set_active(false);
    segment->set_active(false);
    EXPECT_EQ(item->activations, (std::vector<bool>{true, false}));
    EXPECT_FALSE(segment->flags & SEG_ACTIVE);
}

TEST_F(segment_test_t, a_cached_segment_draws_only_its_extras_unless_forced)
{
    test_segment_item_u* item = add_item();
    // The view looks down -z, so a sphere of radius 1 round z = 50 lies wholly behind it.
    segment_t* segment = pool_segment(item, {{"a"}, {"b"}, {"a", 3, 3, vec3(0.0f, 0.0f, 50.0f)}});
    segment->extra_proto = segment_make_proto(segment, 0, material("b"), 0);
    segment->flags |= SEG_CACHED;

    segment->draw(false);
    EXPECT_EQ(queued_count(), 1u);
    EXPECT_TRUE(is_queued(segment->extra_proto));
    EXPECT_EQ(item->extras, 1u);
    // Empties the queues so that the count after the forced draw starts from zero.
    flush();

    // Forced, the pieces come too, except the one behind the view.
    segment->draw(true);
    // The extra proto and the two pieces in view make three.
    EXPECT_EQ(queued_count(), 3u);
    EXPECT_TRUE(is_queued(segment->protos[0]));
    EXPECT_TRUE(is_queued(segment->protos[1]));
    EXPECT_FALSE(is_queued(segment->protos[2]));
    EXPECT_EQ(item->extras, 2u);
}

TEST_F(segment_test_t, a_segment_never_laid_out_is_reported_and_draws_no_extras)
{
    // Four items in front give this one index 4, so the number in the message can be told from a
    // default of zero.
    pad_items(4);
    test_segment_item_u* item = add_item();
    ASSERT_EQ(item->get_item_index(), 4u);
    // Taken straight from the pool, because pool_segment would also lay the pieces out. The
    // segment therefore has an owner but no piece arrays, and draw must stop at the report before
    // it reaches the owner's extras.
    segment_t* segment = world->alloc_segment();
    segment->owner = item;
    item->segment = segment;
    segment->draw(false);
    EXPECT_TRUE(messages.has("Empty segment ! (edge 4)")) << messages.all();
    EXPECT_EQ(item->extras, 0u);
    EXPECT_EQ(queued_count(), 0u);
}

TEST_F(segment_test_t, deleting_a_segment_calls_back_a_live_owner_only)
{
    test_segment_item_u* live = add_item();
    segment_t* first = pool_segment(live, {{}});
    // Freeing calls the owner's release_segment, which counts the call and clears the item's
    // pointer, so the item is not left pointing at a deleted segment.
    world->free_segment(first);
    EXPECT_EQ(live->releases, 1u);
    EXPECT_EQ(live->segment, nullptr);

    // Held outside the world's items, so that this test alone decides when the item is destroyed.
    owner_ptr_t<test_segment_item_u> dying;
    dying.set(usystem->create_unit(test_segment_item_u::unit_descriptor));
    segment_t* second = pool_segment(dying.get(), {{}});
    test_segment_item_u* raw = dying.get();
    dying.clear();  // destroyed; the segment's counted reference keeps the object
    world->free_segment(second);
    EXPECT_EQ(raw->releases, 0u);
    EXPECT_EQ(world->segment_pool.count(), 0u);
}

TEST_F(segment_test_t, bounds_are_the_vertices_widened_by_half_a_metre_or_a_box_round_the_first_node)
{
    test_segment_item_u* item = add_item();
    segment_t* segment = own_segment();
    segment->owner = item;
    // Twelve vertices fill one row of ten, x up to +0.09, and begin a second at y + 0.01. The
    // other piece has no material and so no proto; its place at x = 500 would show at once if it
    // were counted.
    build(segment, {{"a", 12, 3, vec3(10.0f, 2.0f, -5.0f)}, {nullptr, 5, 3, vec3(500.0f, 0.0f, 0.0f)}});
    EXPECT_TRUE(segment->compute_bounds(item));
    // The drawn piece spans x 10..10.09, y 2..2.01, z -5 (its vertices); the other is left out.
    EXPECT_NEAR(item->bounds.minimum[0], 9.5f, 1e-4f);
    EXPECT_NEAR(item->bounds.maximum[0], 10.59f, 1e-4f);
    EXPECT_NEAR(item->bounds.minimum[1], 1.5f, 1e-4f);
    EXPECT_NEAR(item->bounds.maximum[1], 2.51f, 1e-4f);
    EXPECT_NEAR(item->bounds.minimum[2], -5.5f, 1e-4f);
    EXPECT_NEAR(item->bounds.maximum[2], -4.5f, 1e-4f);
    EXPECT_NEAR(item->bounds.minimum[3], 2.0f, 1e-4f);  // (x + z) / 2 from 2.5, less 0.5

    pad_items(7);
    test_segment_item_u* empty = add_item();
    ASSERT_EQ(empty->get_item_index(), 7u);
    // With no vertices to measure, the box comes from the item's first node, so the item needs one
    // here.
    empty->node = world->find_or_create_node(vec3(100.0f, 0.0f, 20.0f)).get();
    segment_t* bare = own_segment();
    // The piece has a material and a proto but no vertices, so having drawn pieces alone does not
    // make the bounds valid.
    build(bare, {{"a", 0, 0}});
    EXPECT_FALSE(bare->compute_bounds(empty));
    EXPECT_TRUE(messages.has("Empty edge : 7", message_t::WARNING)) << messages.all();
    // The box reaches 50 m each way from the node at (100, 0, 20): x from 50 to 150, z from -30.
    // Slot 4 fits (x - z) / 2, which is 40 at the node, and 40 + 50 = 90.
    EXPECT_FLOAT_EQ(empty->bounds.minimum[0], 50.0f);
    EXPECT_FLOAT_EQ(empty->bounds.maximum[0], 150.0f);
    EXPECT_FLOAT_EQ(empty->bounds.minimum[2], -30.0f);
    EXPECT_FLOAT_EQ(empty->bounds.maximum[4], 90.0f);
}

TEST_F(segment_test_t, the_triangle_heap_gets_the_solid_pieces_of_each_segment_type)
{
    // Road pieces 0-3 always, 5-8 unless see-through, 12 onwards with indices; the last
    // of those is the cracks piece when the road has cracks.
    std::vector<piece_desc_t> road(15, piece_desc_t{nullptr});
    // The drawn pieces are picked to hit both sides of each range: 4 and 9 lie outside the road's
    // ranges, 0, 3, 5, 12 and 14 inside. Piece 6 becomes see-through below and piece 13 has no
    // indices.
    for (uint32_t i : {0u, 3u, 4u, 5u, 6u, 9u, 12u, 14u})
        road[i].material = "a";
    road[6].material = "glass";
    road[13] = {"a", 3, 0};
    const struct {
        uint32_t type;
        uint32_t item_flags;
        unsigned expected;
    } cases[] = {
        {SEGMENT_ROAD, 0, 5},       // 0, 3, 5, 12, 14
        {SEGMENT_ROAD, 0x4000, 4},  // the cracks piece 14 left out
        {SEGMENT_ROAD_TERRAIN, 0, 2},
        {SEGMENT_PREFAB, 0, 7},  // every drawn piece with indices but the glass
        {SEGMENT_BUILDINGS, 0, 0},
        {SEGMENT_MODEL, 0, 0},
    };
    for (const auto& c : cases) {
        // Each case gets its own item, segment and heap, so slots from one case cannot add to the
        // count of the next.
        test_segment_item_u* item = add_item();
        item->flags = c.item_flags;
        segment_t* segment = own_segment();
        // The owner must be set, since its flags decide whether the cracks piece counts.
        segment->owner = item;
        segment->type = c.type;
        build(segment, road);
        triangle_heap_t heap;
        segment->add_triangles(heap);
        EXPECT_EQ(heap.get_slot_count(), c.expected) << "type " << c.type << " flags " << c.item_flags;
        // The stride must be the whole vertex, 36 bytes, for positions to be found in the
        // segment's interleaved data.
        for (unsigned s = 0; s < heap.get_slot_count(); ++s)
            EXPECT_EQ(heap.get_slot(s).stride, sizeof(segment_vertex_t));
    }
}

TEST_F(segment_test_t, a_road_outline_draws_the_quads_of_the_sides_that_have_terrain)
{
    // Outlines go into the shared debug line store, which has to exist before the first draw and
    // is destroyed again at the end of the test.
    ASSERT_TRUE(debug_lines_create());
    // Lines drawn since the last look, with their colours.
    auto lines = [] {
        std::vector<uint32_t> colours;
        for (const debug_line_block_t* block = debug_lines_get()->get_first(); block; block = block->next)
            colours.push_back(block->colour);
        // Empties the store after reading, so each call returns only the lines drawn since the
        // previous one.
        debug_lines_get()->flush(nullptr);
        return colours;
    };
    test_segment_item_u* item = add_item();
    segment_t* segment = own_segment();
    const segment_road_outline_t road{2, 3, 0};  // two steps, terrain on the right only
    // Two sides with two vertices at each of the steps + 1 cross sections: for two steps that is 2
    // * 2 * 3 = 12 outline vertices.
    build(segment, {{"a"}}, 2 * 2 * (road.steps + 1));
    segment->draw_outline(item, &road);
    EXPECT_EQ(lines(), std::vector<uint32_t>(12, 0xFF0000FFu));  // two quads of six edges
    const segment_road_outline_t both{2, 3, 1};
    // Terrain on the left as well doubles the two quads to four, and 4 * 6 edges make 24 lines.
    segment->draw_outline(item, &both);
    EXPECT_EQ(lines().size(), 24u);
    // This flag changes the colour and leaves the number of lines as it was.
    item->flags = 0x1000000;  // half steps
    segment->draw_outline(item, &road);
    EXPECT_EQ(lines(), std::vector<uint32_t>(12, 0xFF00FFFFu));
    // Both sides have terrain in this call, so only the flag can account for the empty result.
    item->flags = 0x8000000;  // no boundary
    segment->draw_outline(item, &both);
    EXPECT_TRUE(lines().empty());
    // A terrain-only road has the right side alone; more steps than the block holds draw nothing.
    item->flags = 0;
    segment->type = SEGMENT_ROAD_TERRAIN;
    segment->draw_outline(item, &both);
    EXPECT_EQ(lines().size(), 12u);
    // Six steps need 2 * 2 * 7 = 28 outline vertices, and even a single side needs 14, while the
    // block holds 12.
    const segment_road_outline_t long_road{6, 3, 3};
    segment->draw_outline(item, &long_road);
    EXPECT_TRUE(lines().empty());
    segment->type = SEGMENT_BUILDINGS;
    segment->draw_outline(item, &both);
    EXPECT_TRUE(lines().empty());
    segment_t* empty = own_segment();
    empty->draw_outline(item, &road);
    EXPECT_TRUE(messages.has("Empty segment ! (edge 0)")) << messages.all();
    debug_lines_destroy();
}

TEST_F(segment_test_t, building_materials_switch_between_the_day_and_the_night_effects)
{
    world->resource_server.set(usystem->create_unit(resource_server_u::unit_descriptor));
    resource_server_u* server = world->resource_server.get();
    ASSERT_NE(server, nullptr);
    // The order has to follow the building effect indices, since the loop stores name i in slot i.
    const char* const names[] = {"kiv.building.day.fx", "kiv.building.night.fx", "kiv.building.add.env.day.fx",
                                 "kiv.building.add.env.night.fx"};
    for (unsigned i = 0; i < BUILDING_EFFECT_COUNT; ++i)
        server->building_effects[i].set(r_effect_get(string(names[i])));
    ASSERT_TRUE(server->building_effects[BUILDING_EFFECT_DAY]);

    segment_t* segment = own_segment();
    // The second piece uses an effect that is not one of the building effects, to show that the
    // switch leaves such materials alone.
    build(segment, {{"night"}, {"a"}});
    EXPECT_EQ(effect_of(material("night")), server->building_effects[BUILDING_EFFECT_NIGHT].get());
    // The switch acts on the material itself, not on a copy in the segment, which is why the
    // result can be read through the fixture's own material. Segments that share a material
    // therefore change together.
    segment->set_building_effects(true);
    EXPECT_EQ(effect_of(material("night")), server->building_effects[BUILDING_EFFECT_DAY].get());
    EXPECT_EQ(effect_of(material("a")), r_effect_get(string("kiv.test")));
    // Day again changes nothing; the night brings the night effect back.
    segment->set_building_effects(true);
    EXPECT_EQ(effect_of(material("night")), server->building_effects[BUILDING_EFFECT_DAY].get());
    segment->set_building_effects(false);
    EXPECT_EQ(effect_of(material("night")), server->building_effects[BUILDING_EFFECT_NIGHT].get());
}

TEST_F(segment_test_t, light_factors_stay_within_their_bounds)
{
    segment_t* segment = own_segment();
    std::vector<uint8_t> dark(4 * 4, 0), bright(4 * 4, 255);
    segment_shadow_tile_t tile;
    tile.origin_x = 0.0f;
    // The inverse of the tile's extent: 1 / 8 makes it 8 m wide, so the first tile covers x from 0
    // up to 8 and the second, starting at 8, goes on up to 16.
    tile.inv_width = 1.0f / 8.0f;
    tile.origin_z = 0.0f;
    tile.inv_depth = 1.0f / 8.0f;
    tile.width = tile.height = 4;
    // The tile keeps a pointer to the texels, not a copy. The later change to dark shows through
    // it without appending the tile again.
    tile.texels = dark.data();
    ASSERT_TRUE(segment->shadow_tiles.append(tile));
    tile.origin_x = 8.0f;
    tile.texels = bright.data();
    ASSERT_TRUE(segment->shadow_tiles.append(tile));

    EXPECT_FLOAT_EQ(segment->shadow_light(vec3(-1.0f, 0.0f, 1.0f)), 1.0f);  // outside every tile
    EXPECT_FLOAT_EQ(segment->shadow_light(vec3(8.0f, 0.0f, 1.0f)), 1.0f);   // the first tile ends before 8
    EXPECT_FLOAT_EQ(segment->shadow_light(vec3(1.0f, 0.0f, 1.0f)), 0.05f);  // black texels
    EXPECT_FLOAT_EQ(segment->shadow_light(vec3(12.0f, 0.0f, 3.0f)), 1.0f);
    // Bilinear between a black and a white column.
    dark[1] = dark[5] = 255;
    // x = 4/3 is 1/6 of the 8 m width, and 1/6 of the three steps between four texels is 0.5,
    // halfway from the black first column to the white second one. At z = 0 the blend stays on the
    // first row.
    EXPECT_NEAR(segment->shadow_light(vec3(4.0f / 3.0f, 0.0f, 0.0f)), 0.5f, 0.01f);

    // vertex_light is called only between acquire and release, which must stay paired.
    noise_tables_acquire();
    float highest = 0.0f;
    // The steps of 7 and 5 m sample 86 * 120 = 10320 points on both sides of the origin, so
    // negative coordinates are covered too.
    for (int x = -300; x < 300; x += 7)
        for (int z = -300; z < 300; z += 5) {
            const float light = segment->vertex_light(vec3(float(x) + 0.3f, 0.0f, float(z)));
            highest = std::max(highest, light);
            EXPECT_LE(light, 1.0f);
            EXPECT_GT(light, 0.0f);
        }
    noise_tables_release();
    // Guards against a light that keeps within its bounds only by being dark everywhere.
    EXPECT_GT(highest, 0.5f);
}

TEST_F(segment_test_t, a_full_pool_evicts_its_oldest_segment_unless_that_one_has_collision)
{
    test_segment_item_u* first = add_item();
    test_segment_item_u* second = add_item();
    segment_t* a = pool_segment(first, {{}});
    segment_t* b = pool_segment(second, {{}});
    ASSERT_EQ(world->segment_pool.get_capacity(), 2u);  // the array grows 2, 6, 14 ...
    // A registered segment outside the pool is older than both and is passed over.
    segment_t* preview = own_segment(true);
    // Moves each older segment to the front in turn until preview is the oldest. The loop ends
    // because preview is registered and so is part of the list.
    while (segment_lru_oldest() != preview)
        segment_lru_oldest()->move_to_front();
    // Puts b after a in age, which makes a the oldest of the pool and the one to be evicted.
    b->move_to_front();

    // Both places are taken, so a is deleted and its owner called back. The pool closes the gap, b
    // moving to index 0, before the new segment goes in at index 1.
    segment_t* c = world->alloc_segment();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(first->releases, 1u);
    EXPECT_EQ(second->releases, 0u);
    EXPECT_EQ(world->segment_pool.count(), 2u);
    EXPECT_EQ(world->segment_pool[0], b);
    EXPECT_EQ(world->segment_pool[1], c);
    (void)a;

    // Now b is the oldest in the pool. The allocation fails although c has no collision: only the
    // oldest pool segment is considered, with no search for a younger one.
    c->move_to_front();
    b->flags |= SEG_COLLISION;
    EXPECT_EQ(world->alloc_segment(), nullptr);
    EXPECT_TRUE(messages.has("Segment pool exhausted !")) << messages.all();
    EXPECT_EQ(second->releases, 0u);
    EXPECT_EQ(world->segment_pool.count(), 2u);
    // The flag was set by hand without any shapes behind it, so it is taken back before the
    // segment is deleted.
    b->flags &= ~uint32_t(SEG_COLLISION);
}

TEST_F(segment_test_t, the_world_deletes_its_pool_segments_when_it_goes_and_tells_their_owners)
{
    test_segment_item_u* first = add_item();
    test_segment_item_u* second = add_item();
    pool_segment(first, {{}});
    pool_segment(second, {{}});
    // Counted references keep the item objects readable after the world has gone. As only live
    // owners are called back, one release each also shows that the world deletes its segments
    // before its items are destroyed.
    ref_ptr_t<test_segment_item_u> held[] = {first, second};
    world.clear();
    EXPECT_EQ(segment_lru_count(), 0u);
    for (const ref_ptr_t<test_segment_item_u>& item : held)
        EXPECT_EQ(item.raw()->releases, 1u);
}

TEST_F(segment_test_t, the_lamp_switch_turns_one_building_segment_per_game_second)
{
    world->resource_server.set(usystem->create_unit(resource_server_u::unit_descriptor));
    // Only the day effect is needed, because with lamps_on at 0 the switch turns materials to day.
    world->resource_server->building_effects[BUILDING_EFFECT_DAY].set(r_effect_get(string("kiv.building.day.fx")));
    effect_u* day = world->resource_server->building_effects[BUILDING_EFFECT_DAY].get();
    ASSERT_NE(day, nullptr);
    // Three segments of types 2, 0 and 4, each on its own night material.
    const uint32_t types[] = {SEGMENT_BUILDINGS, SEGMENT_ROAD, SEGMENT_MODEL};
    std::vector<material_t*> records;
    // Makes room first: a pool at its capacity of 2 would evict the oldest segment when the third
    // was allocated.
    world->segment_pool.request_capacity(3);
    ASSERT_EQ(world->segment_pool.get_capacity(), 6u);
    for (unsigned i = 0; i < 3; ++i) {
        const std::string name = "night" + std::to_string(i);
        write_file("mat/" + name + ".mat", "material : \"kiv.building.night\" { }\n");
        // A separate material for each segment, since the effect is changed on the material and a
        // shared one would turn all three at once.
        materials[name] = get_material(string(("/mat/" + name + ".mat").c_str()));
        segment_t* segment = pool_segment(add_item(), {{name.c_str()}}, false);
        segment->type = types[i];
        records.push_back(material(name)->get_material());
    }
    auto switched = [&] {
        std::vector<bool> out;
        for (material_t* record : records)
            out.push_back(record->get_effect() == day);
        return out;
    };
    world->lamps_on = 0;
    world->lamp_switch_pending = 1;
    world->lamp_switch_index = 0;
    world->advance_lamp_switch(0.5f);
    world->advance_lamp_switch(0.5f);  // exactly a second: not yet
    EXPECT_EQ(switched(), (std::vector<bool>{false, false, false}));
    // The timer reaches 1.25 s. A turn needs more than one second, so the exact 1.0 before did
    // nothing, and a single call turns at most one segment.
    world->advance_lamp_switch(0.25f);
    EXPECT_EQ(switched(), (std::vector<bool>{true, false, false}));
    world->advance_lamp_switch(0.5f);
    EXPECT_EQ(world->lamp_switch_index, 1u);
    world->advance_lamp_switch(0.75f);  // the road segment is passed over, the timer runs on
    EXPECT_EQ(world->lamp_switch_index, 2u);
    EXPECT_EQ(switched(), (std::vector<bool>{true, false, false}));
    // The time left by the skipped road segment already exceeds a second, so a step of zero is
    // enough to turn the third. As the last in the pool, it also ends the switch and resets index
    // and timer.
    world->advance_lamp_switch(0.0f);
    EXPECT_EQ(switched(), (std::vector<bool>{true, false, true}));
    EXPECT_EQ(world->lamp_switch_pending, 0u);
    EXPECT_EQ(world->lamp_switch_index, 0u);
    EXPECT_EQ(world->lamp_switch_timer, 0.0f);
}

TEST_F(segment_test_t, a_lamp_switch_over_an_empty_pool_ends_once_a_second_passed)
{
    world->lamp_switch_pending = 1;
    // 0.75 s is too early even with nothing to turn; the next step makes it 1.5 s and ends the
    // switch.
    world->advance_lamp_switch(0.75f);
    EXPECT_EQ(world->lamp_switch_pending, 1u);
    world->advance_lamp_switch(0.75f);
    EXPECT_EQ(world->lamp_switch_pending, 0u);
    EXPECT_EQ(world->lamp_switch_timer, 0.0f);
}

class segment_file_test_t : public segment_fixture_t {
protected:
    std::string read(const std::string& path)
    {
        // Binary mode keeps the bytes as written, with no line end translation, so they can be
        // compared one by one.
        std::ifstream in(m_dir + "/" + path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    bool exists(const std::string& path) { return std::filesystem::exists(m_dir + "/" + path); }
};

TEST_F(segment_file_test_t, a_segment_file_holds_the_counts_then_the_drawn_pieces_runs)
{
    std::filesystem::create_directories(m_dir + "/map/demo");
    segment_t* segment = own_segment();
    segment->type = SEGMENT_BUILDINGS;
    // The second piece has no material. It still counts as a piece, but its counts are written as
    // zero and its runs are left out.
    build(segment, {{"a", 2, 3}, {nullptr, 4, 6}});
    ASSERT_TRUE(segment->save_sbd("demo", 17));

    record_bytes_t expected;
    // The type, the number of pieces, then a vertex and an index count for each piece: (2, 3) and
    // (0, 0). That is 24 bytes; with 2 * 36 for vertices and 3 * 2 for indices the file has 102.
    expected.u32(SEGMENT_BUILDINGS).u32(2).u32(2).u32(3).u32(0).u32(0);
    for (uint32_t v = 0; v < 2; ++v) {
        const segment_vertex_t& vertex = segment->vertex_data[0][v];
        expected.f32(vertex.position.x).f32(vertex.position.y).f32(vertex.position.z);
        expected.f32(0.0f).f32(1.0f).f32(0.0f).u32(v).f32(float(v)).f32(0.0f);
    }
    // Three indices over two vertices run 0, 1, 0, each stored as two bytes with the low one
    // first.
    for (uint16_t index : {0, 1, 0})
        expected.bytes += std::string{char(index), 0};
    EXPECT_EQ(read("map/demo/17.sbd"), expected.bytes);
}

TEST_F(segment_file_test_t, no_file_without_pieces_or_for_a_map_name_that_is_no_plain_name)
{
    std::filesystem::create_directories(m_dir + "/map/demo");
    segment_t* empty = own_segment();
    // The map directory exists, so the missing pieces and not a missing path cause the refusal.
    EXPECT_FALSE(empty->save_sbd("demo", 1));
    EXPECT_FALSE(exists("map/demo/1.sbd"));

    segment_t* segment = own_segment();
    // This segment has a piece to save, which leaves the map name as the only reason to fail.
    build(segment, {{"a"}});
    EXPECT_FALSE(segment->save_sbd("../x", 2));
    EXPECT_TRUE(messages.has("The map name '../x' is not a plain file name")) << messages.all();
    EXPECT_FALSE(exists("map/x/2.sbd"));
    // Seen from map, ../x leads to x beside it, so this place is checked as well as the one below
    // map.
    EXPECT_FALSE(exists("x/2.sbd"));
}

}  // namespace
