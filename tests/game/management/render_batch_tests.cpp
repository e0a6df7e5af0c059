// world render batch tests: segment sprites turned to the camera and kept in order, batches per material and vertex limit, instances and their winding and colours
#include <gtest/gtest.h>

#include <vector>

#include "game/management/render_batch.h"
#include "game/segments/segment.h"
#include "mvshared/render/r_matrix.h"
#include "tests/game/segments/segment_fixture.h"

using namespace morva;

namespace {

// A mesh of n vertices along x (one metre apart) in triangles (0, 1, 2), (1, 2, 3) ...
struct test_mesh_t {
    std::vector<vec3> positions;
    std::vector<vec2> uvs;
    std::vector<uint32_t> colours;
    std::vector<uint16_t> indices;
    // Holds raw pointers into the four vectors above, so the test mesh has to outlive every use of
    // it. A copied test_mesh_t would still point at the storage of the one it was copied from.
    batch_mesh_t mesh;

    test_mesh_t(uint32_t n, c_item_t* material)
    {
        for (uint32_t i = 0; i < n; ++i) {
            // The z of 7 lets a test see whether a batch uses the mesh's depth: a turned sprite
            // drops it, a scaled instance keeps it.
            positions.push_back(vec3(float(i), float(i) * 0.5f, 7.0f));
            uvs.push_back(vec2(float(i), 1.0f));
            colours.push_back(0xFF112233u + i);
        }
        // Stepping by three gives triangles that share no vertex and leaves up to two trailing
        // vertices unused. With n = 7000 the last i is 6996, so the highest index is 6998.
        for (uint32_t i = 0; i + 2 < n; i += 3)
            indices.insert(indices.end(), {uint16_t(i), uint16_t(i + 1), uint16_t(i + 2)});
        // The addresses are taken after the vectors are filled, because a later push_back could
        // move their storage.
        mesh.positions = positions.data();
        mesh.uvs = uvs.data();
        mesh.colours = colours.data();
        mesh.indices = indices.data();
        mesh.vertex_count = n;
        mesh.index_count = uint32_t(indices.size());
        mesh.material = material;
    }
};

class render_batch_test_t : public segment_fixture_t {
protected:
    void SetUp() override
    {
        segment_fixture_t::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone, so without this
        // check the next line could use a world that was not set up.
        if (HasFatalFailure())
            return;
        world->segment_pool.request_capacity(16);
    }
    // Sprite definition index of the mesh, loaded as the world's definition.
    void define_sprite(uint32_t index, const batch_mesh_t& mesh)
    {
        // The list is sized to exactly index + 1, so definitions have to be added in ascending
        // order; adding a lower index later would cut off the higher ones.
        ASSERT_TRUE(world->sprite_defs.resize(index + 1));
        world->sprite_defs[index].mesh = mesh;
        world->sprite_defs[index].loaded = true;
    }
    // An active pool segment carrying sprites of the definition at the positions.
    segment_t* sprite_segment(uint32_t definition, const std::vector<vec3>& at, uint32_t colour = 0xFF00FF00u)
    {
        test_segment_item_u* item = add_item();
        segment_t* segment = pool_segment(item, {{"a"}}, false);
        for (const vec3& p : at) {
            segment_vegetation_t record{};
            record.position = p;
            record.normal = vec3(0.0f, 1.0f, 0.0f);
            record.model = definition;
            record.colour = colour;
            // EXPECT rather than ASSERT, because ASSERT returns without a value and does not
            // compile in a function that returns a segment.
            EXPECT_TRUE(segment->vegetation.append(record));
        }
        // Activation is what enters the sprites into the world's list and batches. It comes after
        // the appends because that list points into this vegetation array, which may move while it
        // grows.
        segment->set_active(true);
        return segment;
    }
    unsigned live_sprite_batches() const
    {
        unsigned n = 0;
        // A slot of a batch that has gone stays in the list as null, so count() would not give the
        // live ones.
        for (render_batch_t* batch : world->sprite_batches)
            n += batch != nullptr;
        return n;
    }
    static void place_camera(const vec3& at)
    {
        const placement_t camera(at, quat_t(1.0f, 0.0f, 0.0f, 0.0f));
        mat4 view, inverse;
        // The view matrix takes world space to camera space, so it is the inverse of the camera's
        // placement, and the placement's own matrix is the inverse of the view.
        camera.compute_inverse_matrix(&view);
        camera.compute_matrix(&inverse);
        gfx_camera_load(view, inverse);
    }
    c_item_t* item_of(const char* name) { return materials[name].get_item(); }
};

TEST_F(render_batch_test_t, a_sprite_is_turned_across_the_line_of_sight_unless_within_a_metre)
{
    test_mesh_t quad(3, item_of("a"));
    define_sprite(0, quad.mesh);
    sprite_segment(0, {vec3(0.5f, 0.0f, -0.5f), vec3(0.0f, 2.0f, -20.0f)});
    ASSERT_EQ(live_sprite_batches(), 1u);
    render_batch_t* batch = world->sprite_batches[0];
    // Capacity covers both sprites, 2 * 3 vertices, whatever the camera sees; the near one is
    // dropped when the batch is filled, which leaves a vertex_count of 3.
    EXPECT_EQ(batch->vertex_capacity, 6u);
    EXPECT_EQ(batch->user_count, 2u);

    world->render_segment_batches();
    ASSERT_EQ(batch->vertex_count, 3u) << "the sprite 0.7 m away is left out";
    // Looking along -z at a sprite straight ahead: (s, c) = (-1, 0), so x turns to -x.
    EXPECT_EQ(batch->positions[1], vec3(-1.0f, 2.5f, -20.0f));
    EXPECT_EQ(batch->second[1], vec3(0.0f, 1.0f, 0.0f));
    // The sprite record's colour replaces the mesh's vertex colours.
    EXPECT_EQ(batch->colours[2], 0xFF00FF00u);
    EXPECT_EQ(batch->texcoords[2], 1.0f);
    EXPECT_EQ(batch->index_count, 3u);
    EXPECT_TRUE(is_queued(batch->proto));
}

TEST_F(render_batch_test_t, a_sprite_batch_goes_with_the_last_segment_that_uses_it)
{
    test_mesh_t a(3, item_of("a")), b(3, item_of("b"));
    define_sprite(0, a.mesh);
    define_sprite(1, b.mesh);
    segment_t* first = sprite_segment(0, {vec3(0.0f, 0.0f, -10.0f), vec3(1.0f, 0.0f, -10.0f)});
    segment_t* second = sprite_segment(0, {vec3(0.0f, 0.0f, -30.0f)});
    segment_t* other = sprite_segment(1, {vec3(0.0f, 0.0f, -40.0f)});
    EXPECT_EQ(live_sprite_batches(), 2u) << "one batch per material";
    EXPECT_EQ(world->segment_sprites.count(), 4u);

    first->set_active(false);
    ASSERT_EQ(live_sprite_batches(), 2u);
    // Users are counted per sprite, not per segment. Three sprites shared this material, and the
    // first segment takes two with it, leaving 1 user and 3 vertices.
    EXPECT_EQ(world->sprite_batches[0]->user_count, 1u);
    EXPECT_EQ(world->sprite_batches[0]->vertex_capacity, 3u);
    world->free_segment(second);  // an active segment destroyed leaves too
    EXPECT_EQ(live_sprite_batches(), 1u);
    // The emptied slot turns null and the list does not close up, so the other batch keeps its
    // place.
    EXPECT_EQ(world->sprite_batches[0], nullptr);
    EXPECT_EQ(world->segment_sprites.count(), 1u);
    // The world's list holds pointers into the segments' vegetation, so a destroyed segment must
    // have taken its entries out or they would dangle.
    EXPECT_EQ(world->segment_sprites[0], &other->vegetation[0]);
}

TEST_F(render_batch_test_t, sprites_stay_farthest_first_as_the_camera_moves)
{
    test_mesh_t a(3, item_of("a"));
    define_sprite(0, a.mesh);
    sprite_segment(0, {vec3(0.0f, 0.0f, -10.0f), vec3(0.0f, 0.0f, -50.0f), vec3(0.0f, 0.0f, -30.0f),
                       vec3(0.0f, 0.0f, -70.0f)});
    world->render_segment_batches();
    std::vector<float> order;
    for (const segment_vegetation_t* s : world->segment_sprites)
        order.push_back(s->position.z);
    EXPECT_EQ(order, (std::vector<float>{-70.0f, -50.0f, -30.0f, -10.0f}));

    // From z = -80 the sprite at -10 is 70 m away and the one at -70 just 10 m, so the order has
    // to turn round completely.
    place_camera(vec3(0.0f, 0.0f, -80.0f));
    world->render_segment_batches();
    order.clear();
    for (const segment_vegetation_t* s : world->segment_sprites)
        order.push_back(s->position.z);
    EXPECT_EQ(order, (std::vector<float>{-10.0f, -30.0f, -50.0f, -70.0f}));
}

TEST_F(render_batch_test_t, sprites_past_the_vertex_limit_of_one_material_open_a_further_batch)
{
    test_mesh_t big(7000, item_of("a"));
    define_sprite(0, big.mesh);
    std::vector<vec3> at;
    for (int i = 0; i < 10; ++i)
        at.push_back(vec3(float(i) * 3.0f, 0.0f, -20.0f));
    sprite_segment(0, at);
    ASSERT_EQ(live_sprite_batches(), 2u);
    // Batch indices are 16 bits wide and reach 65536 vertices. Nine sprites take 63000; a tenth
    // would make 70000, so it opens the second batch.
    EXPECT_EQ(world->sprite_batches[0]->vertex_capacity, 63000u);
    EXPECT_EQ(world->sprite_batches[1]->vertex_capacity, 7000u);

    world->render_segment_batches();
    const render_batch_t* first = world->sprite_batches[0];
    uint16_t highest = 0;
    for (uint32_t i = 0; i < first->index_count; ++i)
        highest = std::max(highest, first->indices[i]);
    EXPECT_EQ(first->vertex_count + world->sprite_batches[1]->vertex_count, 70000u);
    EXPECT_EQ(highest, 8 * 7000 + 6998) << "the ninth sprite's last triangle ends at its vertex 6998";
}

TEST_F(render_batch_test_t, instances_follow_the_winding_and_take_the_template_colours_under_their_alpha)
{
    test_mesh_t tri(3, item_of("a"));
    struct case_t {
        bool flip;
        uint32_t colour;
        std::vector<uint16_t> indices;
        uint32_t first_colour;
    } cases[] = {
        {false, 0, {0, 1, 2}, 0x80112233u},
        {true, 0, {0, 2, 1}, 0x80112233u},
        {false, 0xFF445566u, {0, 1, 2}, 0x80445566u},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.flip);
        ASSERT_TRUE(world->add_instance(nullptr, tri.mesh, vec3(10.0f, 0.0f, 0.0f), 2.0f, 128, c.colour));
        world->flush_instance_batches(c.flip);
        ASSERT_EQ(world->instance_batches.count(), 1u);
        const render_batch_t* batch = world->instance_batches[0];
        ASSERT_EQ(batch->index_count, 3u);
        EXPECT_EQ(std::vector<uint16_t>(batch->indices, batch->indices + 3), c.indices);
        EXPECT_EQ(batch->colours[0], c.first_colour);
        // Mesh vertex 1, (1, 0.5, 7), scaled by 2 and moved by 10 along x.
        EXPECT_EQ(batch->positions[1], vec3(12.0f, 1.0f, 14.0f));
        // A flush uses up the records and resets the capacity; otherwise the next case would draw
        // this instance again or reserve room for it.
        EXPECT_TRUE(world->instance_records.is_empty());
        EXPECT_EQ(batch->vertex_capacity, 0u);
        flush();
    }
}

TEST_F(render_batch_test_t, leaves_face_the_camera_only_within_the_distance_limit)
{
    test_mesh_t tri(3, item_of("a"));
    const quat_t none(1.0f, 0.0f, 0.0f, 0.0f);
    world->render_tree_leaves(nullptr, tri.mesh, placement_t(vec3(0.0f, 0.0f, -50.0f), none), 0);
    // The limit is a squared distance, 80 * 80. The tree 90 m away has 8100 and is left out;
    // compared as a plain 90 it would pass and give a second record.
    world->facing_distance_limit = 6400.0f;
    world->render_tree_leaves(nullptr, tri.mesh, placement_t(vec3(0.0f, 0.0f, -90.0f), none), 0);
    ASSERT_EQ(world->facing_records.count(), 1u);
    EXPECT_EQ(world->facing_records[0].facing, vec3(0.0f, 0.0f, -1.0f));
    world->flush_facing_batches();
    ASSERT_EQ(world->facing_batches.count(), 1u);
    EXPECT_EQ(world->facing_batches[0]->vertex_count, 3u);
    EXPECT_TRUE(world->facing_records.is_empty());
}

}  // namespace

namespace {

TEST_F(render_batch_test_t, a_kept_block_is_laid_out_anew_when_more_vertices_fit_its_bytes_but_not_its_streams)
{
    render_batch_t batch;
    render_proto_batch_init(&batch, item_of("a"));
    batch.vertex_capacity = 10;
    // The 300 indices take 600 bytes, which the second layout can spend on its ten extra vertices,
    // so the block is kept.
    batch.index_capacity = 300;
    ASSERT_TRUE(render_batch_prepare(&batch));
    const void* block = batch.block;
    batch.vertex_count = 4;
    batch.vertex_capacity = 20;
    batch.index_capacity = 0;
    ASSERT_TRUE(render_batch_prepare(&batch));
    EXPECT_EQ(batch.block, block);
    // Positions take 12 bytes a vertex, so the second stream has to move from byte 120 to byte
    // 240.
    EXPECT_EQ(reinterpret_cast<uint8_t*>(batch.second) - reinterpret_cast<uint8_t*>(batch.positions), 12 * 20)
        << "the positions of 20 vertices must not run into the second stream";
    // The count of 4 set above is cleared, since the old vertices do not match the new layout.
    EXPECT_EQ(batch.vertex_count, 0u);
    render_batch_release(&batch);
}

}  // namespace
