// light pool tests: boxes projected onto triangle heaps, clipped at the six faces, with box texture coordinates
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "game/render/debug_lines.h"
#include "game/render/decal.h"
#include "game/scene/scene.h"
#include "mvcore/spatial/triangle_heap.h"
#include "mvshared/render/r_proto.h"
#include "tests/game/segments/segment_fixture.h"

using namespace morva;

namespace {

using light_pool_test_t = segment_fixture_t;

// A heap over triangles the test keeps (a list of corners, three per triangle, or a strip).
struct heap_t {
    // The heap is given these points by finish() or finish_strip(), with the count they have at
    // that moment, so triangles added afterwards are not part of it.
    std::vector<vec3> points;
    triangle_heap_t heap;

    void add_triangle(const vec3& a, const vec3& b, const vec3& c)
    {
        points.push_back(a);
        points.push_back(b);
        points.push_back(c);
    }
    // Every triangle added so far as one list mesh (no indices: handed as a strip of
    // three when there is one triangle, else through indices).
    void finish()
    {
        // Every corner gets its own index, 0, 1, 2 and so on, so neighbouring triangles share no
        // vertices. The indices are 16 bits wide, which limits a list to 65,536 points; the long
        // strip goes through finish_strip() instead.
        indices.resize(points.size());
        for (size_t i = 0; i < indices.size(); ++i)
            indices[i] = uint16_t(i);
        ASSERT_TRUE(heap.append(unsigned(points.size()), points.data(), unsigned(indices.size()), indices.data(), 1));
    }
    // With no indices the points are taken as one strip, where n points make n - 2 triangles.
    void finish_strip() { ASSERT_TRUE(heap.append(unsigned(points.size()), points.data(), 0, nullptr, 1)); }

    std::vector<uint16_t> indices;
};

quat_t heading(float degrees)
{
    quat_t q;
    q.set_axis_angle(vec3(0.0f, 1.0f, 0.0f), degrees * float(M_PI) / 180.0f);
    return q;
}

// The identity rotation; the quaternion's constructor takes w first.
const quat_t upright(1.0f, 0.0f, 0.0f, 0.0f);

// Every vertex of the decal in box space of an axis-aligned box at the centre.
bool inside(const decal_t& decal, const vec3& centre, const vec3& half, float tolerance)
{
    // Compares along the world axes, so it holds only for boxes placed with the upright rotation.
    // The tolerance allows for rounding in the clipped vertices.
    for (const vec3& p : decal.positions)
        for (unsigned i = 0; i < 3; ++i)
            if (std::fabs(p[i] - centre[i]) > half[i] + tolerance)
                return false;
    return true;
}

TEST_F(light_pool_test_t, a_box_that_meets_no_triangle_gives_no_decal)
{
    heap_t h;
    h.add_triangle(vec3(100, 0, 100), vec3(110, 0, 100), vec3(100, 0, 110));
    h.finish();
    // Beside the triangle, and above it by more than the half height.
    EXPECT_EQ(decal_project(h.heap, vec3(0, 0, 0), vec3(5, 2, 5), upright), nullptr);
    // The box spans y from 1 to 5 here and the triangle lies at y = 0, so they miss each other by
    // 1 although they overlap in x and z.
    EXPECT_EQ(decal_project(h.heap, vec3(103, 3, 103), vec3(5, 2, 5), upright), nullptr);
    triangle_heap_t empty;
    EXPECT_EQ(decal_project(empty, vec3(0, 0, 0), vec3(5, 2, 5), upright), nullptr);
}

TEST_F(light_pool_test_t, a_vertex_just_outside_a_face_counts_as_on_it_and_stays)
{
    heap_t h;
    // The second corner lies 0.0005 beyond the face at x = 1. Cutting there would move it to 1 and
    // could add a vertex; the tolerance must leave three vertices with x unchanged.
    h.add_triangle(vec3(0, 0, 0), vec3(1.0005f, 0, 0), vec3(0, 0, 1));
    h.finish();
    std::unique_ptr<decal_t> decal(decal_project(h.heap, vec3(0, 0, 0), vec3(1, 1, 2), upright));
    ASSERT_NE(decal, nullptr);
    ASSERT_EQ(decal->positions.count(), 3u);
    EXPECT_NEAR(decal->positions[1].x, 1.0005f, 1e-6f);
    EXPECT_EQ(decal->indices.count(), 3u);
}

TEST_F(light_pool_test_t, a_sloped_triangle_cut_by_the_faces_gives_a_fan_inside_the_box)
{
    // A plane rising along x and z, far larger than the box, crosses every face.
    heap_t h;
    // Within the box x reaches 2 and z reaches 3, so the plane climbs to 0.3 + 0.3 = 0.6, twice
    // the half height. The top and bottom faces therefore cut it as well as the sides.
    auto height = [](float x, float z) { return 0.15f * x + 0.1f * z; };
    h.add_triangle(vec3(-20, height(-20, -20), -20), vec3(20, height(20, -20), -20), vec3(0, height(0, 30), 30));
    h.finish();
    const vec3 half(2, 0.3f, 3);
    std::unique_ptr<decal_t> decal(decal_project(h.heap, vec3(0, 0, 0), half, upright));
    ASSERT_NE(decal, nullptr);
    const uint32_t count = decal->positions.count();
    EXPECT_GE(count, 4u);
    // Cutting a convex polygon by a plane adds at most one vertex, so a triangle cut by six faces
    // has at most 3 + 6 = 9.
    EXPECT_LE(count, 9u);
    ASSERT_EQ(decal->pieces.count(), 1u);
    // A fan over n vertices has n - 2 triangles: 5 vertices would give 3 triangles and 9 indices.
    EXPECT_EQ(decal->indices.count(), 3 * (count - 2));
    for (uint32_t i = 0; i + 2 < count; ++i) {
        EXPECT_EQ(decal->indices[3 * i], 0u);
        EXPECT_EQ(decal->indices[3 * i + 1], i + 1);
        EXPECT_EQ(decal->indices[3 * i + 2], i + 2);
    }
    EXPECT_TRUE(inside(*decal, vec3(0, 0, 0), half, 0.001f));
    // The cut keeps to the triangle's plane; the faces at y = +-0.3 cut it.
    float low = 1.0f, high = -1.0f;
    // Both extremes start on the wrong side, outside the box's range of -0.3 to 0.3, so they end
    // up holding heights of real vertices.
    for (const vec3& p : decal->positions) {
        EXPECT_NEAR(p.y, height(p.x, p.z), 1e-4f);
        low = std::min(low, p.y);
        high = std::max(high, p.y);
    }
    EXPECT_NEAR(low, -0.3f, 1e-5f);
    EXPECT_NEAR(high, 0.3f, 1e-5f);
    EXPECT_EQ(decal->colour, 0xFFFFFFFFu);
    // Clipping every triangle without the tree gives the same decal.
    std::unique_ptr<decal_t> every(decal_project(h.heap, vec3(0, 0, 0), half, upright, DECAL_WALK_ALL));
    ASSERT_NE(every, nullptr);
    ASSERT_EQ(every->positions.count(), count);
    // Compared exactly and in order: the way the triangle is found may not change the values or
    // the sequence of its clipped vertices.
    for (uint32_t i = 0; i < count; ++i)
        EXPECT_EQ(every->positions[i], decal->positions[i]);
}

TEST_F(light_pool_test_t, texture_coordinates_are_exactly_0_and_1_on_the_faces)
{
    // A flat ground of two triangles wider than the box, the box turned by a heading.
    heap_t h;
    h.add_triangle(vec3(-50, 0, -50), vec3(50, 0, -50), vec3(50, 0, 50));
    h.add_triangle(vec3(-50, 0, -50), vec3(50, 0, 50), vec3(-50, 0, 50));
    h.finish();
    // The box's corners are about 10.8 from its centre on the ground, well within the 50 of the
    // quad at either heading, so all four side faces cut the ground and each end of u and v is
    // reached.
    for (float degrees : {0.0f, 37.0f}) {
        std::unique_ptr<decal_t> decal(decal_project(h.heap, vec3(3, 0, 4), vec3(6, 2, 9), heading(degrees)));
        ASSERT_NE(decal, nullptr);
        // The minimum starts at 2 and the maximum at -1, both outside 0 to 1, so a decal without
        // coordinates would fail the checks below.
        float u[2] = {2, -1}, v[2] = {2, -1};
        for (const vec2& t : decal->uvs) {
            u[0] = std::min(u[0], t.x);
            u[1] = std::max(u[1], t.x);
            v[0] = std::min(v[0], t.y);
            v[1] = std::max(v[1], t.y);
        }
        // Compared for equality, not nearness: at 37 degrees the arithmetic rounds, and the edges
        // must still come out as 0 and 1.
        EXPECT_EQ(u[0], 0.0f) << degrees;
        EXPECT_EQ(u[1], 1.0f) << degrees;
        EXPECT_EQ(v[0], 0.0f) << degrees;
        EXPECT_EQ(v[1], 1.0f) << degrees;
    }
    // Unturned, u runs along x and v along z from the box's low corner.
    std::unique_ptr<decal_t> decal(decal_project(h.heap, vec3(3, 0, 4), vec3(6, 2, 9), upright));
    ASSERT_NE(decal, nullptr);
    for (uint32_t i = 0; i < decal->positions.count(); ++i) {
        // The offset from the low corner over the full width: x = -3 gives 0 and x = 9 gives 1.
        // Likewise v runs from 0 at z = -5 to 1 at z = 13.
        EXPECT_NEAR(decal->uvs[i].x, (decal->positions[i].x - 3 + 6) / 12, 1e-5f);
        EXPECT_NEAR(decal->uvs[i].y, (decal->positions[i].z - 4 + 9) / 18, 1e-5f);
    }
}

TEST_F(light_pool_test_t, a_pitched_placement_projects_as_the_unpitched_one_of_the_same_heading)
{
    heap_t h;
    h.add_triangle(vec3(-50, 0, -50), vec3(50, 0, -50), vec3(50, 0, 50));
    h.add_triangle(vec3(-50, 0, -50), vec3(50, 0, 50), vec3(-50, 0, 50));
    h.finish();
    quat_t pitch;
    pitch.set_axis_angle(vec3(1.0f, 0.0f, 0.0f), 10.0f * float(M_PI) / 180.0f);
    // If the projection kept the 10 degrees of pitch, the ends of the cut would shift by 0.1 or
    // more, far beyond the tolerance of 1e-4 below.
    const quat_t pitched = heading(30.0f) * pitch;
    const vec3 centre(2, 0.5f, -1), half(8, 2, 12);
    std::unique_ptr<decal_t> flat(decal_project(h.heap, centre, half, heading(30.0f)));
    std::unique_ptr<decal_t> tilted(decal_project(h.heap, centre, half, pitched));
    ASSERT_NE(flat, nullptr);
    ASSERT_NE(tilted, nullptr);
    // The vertices are compared index by index, so the counts have to agree first; the pitch may
    // not change the order of the vertices either.
    ASSERT_EQ(tilted->positions.count(), flat->positions.count());
    for (uint32_t i = 0; i < flat->positions.count(); ++i) {
        EXPECT_LT((tilted->positions[i] - flat->positions[i]).length(), 1e-4f) << i;
        EXPECT_NEAR(tilted->uvs[i].x, flat->uvs[i].x, 1e-5f) << i;
        EXPECT_NEAR(tilted->uvs[i].y, flat->uvs[i].y, 1e-5f) << i;
    }
    EXPECT_EQ(tilted->indices.count(), flat->indices.count());
}

TEST_F(light_pool_test_t, a_decal_past_65535_vertices_goes_on_in_further_pieces_of_the_same_material)
{
    // 70,000 thin triangles of one strip 360 m long, all inside the box.
    heap_t h;
    const unsigned triangles = 70000;
    // Points come in pairs with the same x, because i / 2 is a whole number division, at z = -0.5
    // and 0.5. They run from x = -180 to just short of 180, inside the box's 200, so no triangle
    // is cut and each keeps exactly three vertices.
    for (unsigned i = 0; i < triangles + 2; ++i)
        h.points.push_back(vec3(-180.0f + 360.0f * float(i / 2) / float(triangles / 2 + 1), 0.0f, i % 2 ? 0.5f : -0.5f));
    h.finish_strip();
    std::unique_ptr<decal_t> decal(decal_project(h.heap, vec3(0, 0, 0), vec3(200, 1, 1), upright));
    ASSERT_NE(decal, nullptr);
    // Three vertices a triangle: four pieces, the last one short.
    ASSERT_EQ(decal->pieces.count(), 4u) << decal->positions.count();
    // Running sums: each piece must start where the one before it ended, with no gap or overlap in
    // either array. At 65,535 vertices a piece holds 21,845 triangles, so three full pieces take
    // 65,535 of the 70,000 and 4,465 are left for the fourth.
    uint32_t vertices = 0, indices = 0;
    for (const decal_piece_t& piece : decal->pieces) {
        EXPECT_LE(piece.vertex_count, 65535u);
        EXPECT_EQ(piece.first_vertex, vertices);
        EXPECT_EQ(piece.first_index, indices);
        // Indices count from the piece's own first vertex, not from the start of the decal. That
        // keeps them within 16 bits although the decal has 210,000 vertices.
        for (uint32_t k = 0; k < piece.index_count; ++k)
            EXPECT_LT(decal->indices[piece.first_index + k], piece.vertex_count);
        vertices += piece.vertex_count;
        indices += piece.index_count;
        ASSERT_NE(piece.proto, nullptr);
    }
    EXPECT_EQ(vertices, 3 * triangles);
    EXPECT_EQ(indices, 3 * triangles);
    // One material for all of them; every piece is queued.
    decal->set_material(material("a"));
    decal->set_params(scene_unlit_set());
    for (const decal_piece_t& piece : decal->pieces)
        EXPECT_EQ(piece.proto->get_material().get(), material("a"));
    decal->queue();
    EXPECT_EQ(queued_count(), decal->pieces.count());
    for (const decal_piece_t& piece : decal->pieces)
        EXPECT_TRUE(is_queued(piece.proto));
    flush();
}

TEST_F(light_pool_test_t, the_packets_read_the_decal_and_nothing_once_it_is_gone)
{
    heap_t h;
    h.add_triangle(vec3(-50, 0, -50), vec3(50, 0, -50), vec3(50, 0, 50));
    h.finish();
    std::unique_ptr<decal_t> decal(decal_project(h.heap, vec3(0, 0, 0), vec3(2, 2, 2), upright));
    ASSERT_NE(decal, nullptr);
    r_proto_t* proto = decal->pieces[0].proto;
    // The extra reference keeps the proto, and with it the two packets borrowed below, alive after
    // the decal is gone. It is given back at the end of the test.
    proto->add_ref();
    r_packet_t* vertices = proto->vpacket[0];
    r_packet_t* indices = proto->ipacket;
    uintptr_t scratch = 0;
    EXPECT_EQ(vertices->vertex_layout->count(vertices), decal->positions.count());
    // The accessor returns a pointer to a word that holds the data's address. It must be the
    // address of the decal's own array, so the packet reads the vertices in place and not from a
    // copy.
    EXPECT_EQ(*vertices->vertex_layout->fibres[0].accessor(&scratch, vertices),
              reinterpret_cast<uintptr_t>(decal->positions.begin()));
    // One colour stored in the decal serves every vertex, so this stream points straight at that
    // field.
    EXPECT_EQ(*vertices->vertex_layout->fibres[3].accessor(&scratch, vertices),
              reinterpret_cast<uintptr_t>(&decal->colour));
    EXPECT_EQ(indices->index_layout->count(indices), decal->indices.count());
    // The packets outlive the arrays they pointed to. They must report zero elements and a null
    // address from now on, as anything still holding the proto would otherwise read freed memory.
    decal.reset();
    EXPECT_EQ(vertices->vertex_layout->count(vertices), 0u);
    EXPECT_EQ(indices->index_layout->count(indices), 0u);
    EXPECT_EQ(*vertices->vertex_layout->fibres[8].accessor(&scratch, vertices), 0u);
    proto->release();
}

TEST_F(light_pool_test_t, debug_drawing_outlines_every_decal_triangle_in_white)
{
    heap_t h;
    h.add_triangle(vec3(-50, 0, -50), vec3(50, 0, -50), vec3(50, 0, 50));
    h.add_triangle(vec3(-50, 0, -50), vec3(50, 0, 50), vec3(-50, 0, 50));
    h.finish();
    std::unique_ptr<decal_t> decal(decal_project(h.heap, vec3(0, 0, 0), vec3(2, 2, 2), upright));
    ASSERT_NE(decal, nullptr);
    // debug_draw() adds to the module's buffer, so that has to exist first. It is destroyed at the
    // end because it would otherwise outlast this test.
    ASSERT_TRUE(debug_lines_create());
    decal->debug_draw();
    unsigned strips = 0;
    // The blocks are read straight from the list, before any flush, since a flush would empty it.
    for (const debug_line_block_t* b = debug_lines_get()->get_first(); b; b = b->next) {
        EXPECT_EQ(b->colour, 0xFFFFFFFFu);
        // Three corners and the first one again, which closes the outline.
        EXPECT_EQ(b->count, 4u);
        ++strips;
    }
    EXPECT_EQ(strips, decal->indices.count() / 3);
    debug_lines_destroy();
}

}  // namespace
