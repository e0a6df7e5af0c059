// physics debug drawing: what the shapes and actors of a scene put into the debug line buffer
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/render/debug_lines.h"
#include "mvshared/render/r_matrix.h"
#include "tests/game/physics/physics_fixture.h"
#include "tests/mvshared/render/recording_context.h"

using namespace morva;

namespace {

// Records what physics drawing sends to the renderer. A test sets up shapes, calls server->draw()
// to fill the debug line buffer, then debug_lines_flush() to play the buffer into the context,
// which keeps one colour and one list of points per vertex stream call. Both lists grow in drawing
// order, so the same index in each belongs to the same strip. The fixture creates the line buffer
// after the scene and destroys it before the scene goes.
struct colour_context_t : recording_context_t {
    std::vector<uint32_t> colours;
    std::vector<std::vector<vec3>> strips;
    void vertex_stream(const r_vertex_streams_t* s) override
    {
        // A null stream set carries no vertices and must not add an empty strip, or the counts
        // below would be off.
        if (!s)
            return;
        // Only the first vertex's colour is read, so one value stands for the whole strip.
        colours.push_back(*reinterpret_cast<const uint32_t*>(s->streams[3].data));
        const vec3* points = reinterpret_cast<const vec3*>(s->streams[0].data);
        // The points are copied, so they can be examined after the flush whatever becomes of the
        // buffer.
        strips.emplace_back(points, points + s->vertex_count);
    }
};

class physics_draw_test_t : public physics_test_t {
protected:
    void SetUp() override
    {
        physics_test_t::SetUp();
        ASSERT_TRUE(debug_lines_create());
        gfx_clear_stack();
    }
    void TearDown() override
    {
        debug_lines_destroy();
        physics_test_t::TearDown();
    }
    colour_context_t context;
};

// No draw mode is set here, so this also pins down the mode a new scene starts with.
TEST_F(physics_draw_test_t, draw_mode_0_draws_nothing)
{
    physics_shape_t* box = scene->create_shape();
    box->make_box(nullptr, vec3(1, 1, 1), nullptr);
    server->draw();
    debug_lines_flush(&context);
    EXPECT_TRUE(context.strips.empty());
    delete box;
}

TEST_F(physics_draw_test_t, a_sleeping_body_draws_dimmed_circles_and_its_axes)
{
    physics_actor_dynamic_t* body = scene->create_dynamic_actor();
    physics_shape_t* ball = scene->create_shape();
    ball->make_sphere(body, 2.0f, nullptr);
    body->set_position(vec3(10.0f, 0.0f, 0.0f));
    scene->set_draw_mode(1);
    server->draw();
    debug_lines_flush(&context);
    // Three circles of two strips, then the three axes.
    ASSERT_EQ(context.strips.size(), 9u);
    const uint32_t circle_colours[6] = {0xFF600000u, 0xFF400000u, 0xFF000060u, 0xFF000040u, 0xFF006000u, 0xFF004000u};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(context.colours[i], circle_colours[i]) << i;
        // Eleven points make ten line segments per strip.
        EXPECT_EQ(context.strips[i].size(), 11u);
    }
    // The ball of radius 2 is drawn round the body at x 10, so the first circle starts at 12.
    EXPECT_NEAR(context.strips[0][0].x, 12.0f, 1e-5f);
    EXPECT_EQ(context.colours[6], 0xFF0000FFu);
    // The x axis reaches half a unit from the body's position.
    EXPECT_EQ(context.strips[6][1], vec3(10.5f, 0.0f, 0.0f));
    EXPECT_EQ(context.colours[8], 0xFFFF0000u);
    delete ball;
    delete body;
}

TEST_F(physics_draw_test_t, boxes_capsules_and_meshes_draw_their_wires_and_planes_nothing)
{
    physics_shape_t* box = scene->create_shape();
    box->make_box(nullptr, vec3(2, 4, 6), nullptr);
    box->set_static_position(vec3(0, 10, 0));
    scene->set_draw_mode(1);
    server->draw();
    debug_lines_flush(&context);
    // One strip for each of the box's twelve edges.
    ASSERT_EQ(context.strips.size(), 12u);
    for (const auto& edge : context.strips)
        for (const vec3& p : edge) {
            // Every corner lies on the box of half sizes 1, 2, 3 round (0, 10, 0).
            EXPECT_NEAR(std::abs(p.x), 1.0f, 1e-5f);
            EXPECT_NEAR(std::abs(p.y - 10.0f), 2.0f, 1e-5f);
            EXPECT_NEAR(std::abs(p.z), 3.0f, 1e-5f);
        }
    EXPECT_EQ(context.colours[0], 0xFF00FF00u);
    delete box;

    // The context keeps collecting across flushes, so it is emptied to count the second drawing
    // from zero.
    context.strips.clear();
    context.colours.clear();
    physics_shape_t* plane = scene->create_shape();
    plane->make_plane(nullptr, 0, 1, 0, 0, nullptr);
    physics_shape_t* mesh = make_ground(5.0f);
    physics_shape_t* capsule = scene->create_shape();
    capsule->make_capsule(nullptr, 2.0f, 0.5f, nullptr);
    server->draw();
    debug_lines_flush(&context);
    // Mesh: per triangle its edges and a normal arrow of four lines; capsule: per end a
    // ring and two half circles, then four lines.
    EXPECT_EQ(context.strips.size(), 2u * 5u + 6u + 4u);
    // Strip 0 already belongs to the mesh although the plane was made first. Four points close a
    // triangle by returning to its first corner.
    EXPECT_EQ(context.strips[0].size(), 4u);
    EXPECT_EQ(context.colours[1], 0xFF0000FFu);
    // The ground lies at y 0 and faces up, so the normal arrow's first line ends 1.5 above it.
    EXPECT_EQ(context.strips[1][1].y, 1.5f);
    delete capsule;
    delete mesh;
    delete plane;
}

}  // namespace
