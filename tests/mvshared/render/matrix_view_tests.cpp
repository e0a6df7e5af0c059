// matrix stacks, the camera position cache, the view stack and sphere culling
#include <gtest/gtest.h>

#include "mvcore/matrix_c/matrix_functions.h"
#include "mvshared/render/r_matrix.h"
#include "mvshared/render/r_view.h"
#include "tests/mvcore/message_capture.h"
#include "tests/mvshared/render/render_test_host.h"

using namespace morva;

namespace {

// The value passed to the constructor goes on the diagonal, the other elements are 0.
const mat_sq_t<float, 4> IDENTITY(1.0f);

// The stacks, the camera and the views are global, so each test first puts them back to their
// initial state. Tests may therefore leave pushes behind.
class matrix_stacks : public testing::Test {
protected:
    void SetUp() override
    {
        render_test_bind();
        gfx_clear_stack();
        gfx_camera_reset();
        gfx_view_reset();
    }
};

void expect_translation(const mat_sq_t<float, 4>& m, float x, float y, float z)
{
    // Elements are stored row by row and the translation is the fourth column: indices 3, 7 and
    // 11.
    EXPECT_FLOAT_EQ(m[3], x);
    EXPECT_FLOAT_EQ(m[7], y);
    EXPECT_FLOAT_EQ(m[11], z);
}

TEST_F(matrix_stacks, translate_keeps_the_inverse)
{
    gfx_translate(vec_t<float, 3>(1.0f, 2.0f, 3.0f));
    // The pointer leads to a pair: the matrix at [0] and its inverse at [1], which each operation
    // keeps up to date.
    const mat_sq_t<float, 4>* top = gfx_world_matrix();
    expect_translation(top[0], 1.0f, 2.0f, 3.0f);
    expect_translation(top[1], -1.0f, -2.0f, -3.0f);
}

TEST_F(matrix_stacks, new_transform_applies_before_the_stack)
{
    gfx_translate(vec_t<float, 3>(10.0f, 0.0f, 0.0f));
    gfx_scale(vec_t<float, 3>(2.0f, 2.0f, 2.0f));
    // scale first, then the translation already on the stack: (1,0,0) -> (12,0,0)
    const mat_sq_t<float, 4>* top = gfx_world_matrix();
    // 1 * 2 + 10 = 12. In the opposite order the result would be (1 + 10) * 2 = 22.
    EXPECT_FLOAT_EQ(top[0][0] * 1.0f + top[0][3], 12.0f);
    mat_sq_t<float, 4> product;
    mult_matrix_matrix(&product, top[0], top[1]);
    // The product of matrix and inverse is compared with a tolerance because the elements are
    // rounded.
    for (unsigned i = 0; i < 16; ++i)
        EXPECT_NEAR(product[i], IDENTITY[i], 1e-6f) << i;
}

TEST_F(matrix_stacks, identity_rotation_changes_nothing_and_pop_restores)
{
    gfx_translate(vec_t<float, 3>(1.0f, 0.0f, 0.0f));
    // A copy, not a pointer, as the stack's top changes below.
    mat_sq_t<float, 4> before = gfx_world_matrix()[0];
    // The first component is w, so this quaternion turns nothing; the result must be exactly
    // equal, without rounding.
    gfx_qrotate(quat_t(1.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(gfx_world_matrix()[0], before);
    gfx_push();
    gfx_translate(vec_t<float, 3>(5.0f, 0.0f, 0.0f));
    gfx_push_identity();
    EXPECT_EQ(gfx_world_matrix()[0], IDENTITY);
    gfx_pop();
    gfx_pop();
    EXPECT_EQ(gfx_world_matrix()[0], before);
}

// The position comes from the camera and world inverses and is kept until a camera operation drops
// it. A change of the world stack alone does not.
TEST_F(matrix_stacks, camera_position_is_cached_until_the_camera_moves)
{
    vec_t<float, 3> pos;
    gfx_camera_translate(vec_t<float, 3>(0.0f, 0.0f, -5.0f));  // world moves -5: camera at +5
    gfx_get_camera(&pos);
    EXPECT_FLOAT_EQ(pos.z, 5.0f);
    gfx_translate(vec_t<float, 3>(0.0f, 0.0f, 100.0f));  // world stack only: cached value stays
    gfx_get_camera(&pos);
    EXPECT_FLOAT_EQ(pos.z, 5.0f);
    gfx_camera_identity();  // now the world inverse takes part
    gfx_get_camera(&pos);
    // With the camera at identity only the world translation of +100 is left, and its inverse
    // gives -100. The value 5 would mean that the cache was not dropped.
    EXPECT_FLOAT_EQ(pos.z, -100.0f);
    mat_sq_t<float, 4> m(1.0f), inv(1.0f);
    m[3] = 7.0f;
    inv[3] = -7.0f;
    // The world stack is emptied so that the position depends on the loaded camera alone: the -7
    // of the given inverse.
    gfx_clear_stack();
    gfx_camera_load(m, inv);
    EXPECT_EQ(*gfx_camera_matrix(), m);
    EXPECT_EQ(*gfx_camera_inverse(), inv);
    gfx_get_camera(&pos);
    EXPECT_FLOAT_EQ(pos.x, -7.0f);
}

using matrix_stacks_death = matrix_stacks;

// Runs a stack operation that must stop the program, with its message on the console.
void stopped(void (*operation)())
{
    // Death tests compare the text with what the dying process writes to standard error, so the
    // message must reach the console before the program stops.
    message_stdio_t console;
    operation();
}

TEST_F(matrix_stacks_death, seven_pushes_fit_the_eighth_asserts)
{
    // In this style the child process runs the test again from its start, so the pushes before the
    // checked statement are repeated there.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The bottom entry and seven pushes fill eight levels. Each checked push happens in a child
    // process, so this process stays at seven and the second check starts from the same depth.
    for (int i = 0; i < 7; ++i)
        gfx_push();
    EXPECT_DEATH(stopped(gfx_push), "\\[r_matrix\\] Matrix stack overflow\\.");
    EXPECT_DEATH(stopped(gfx_push_identity), "\\[r_matrix\\] Matrix stack overflow\\.");
    for (int i = 0; i < 7; ++i)
        gfx_camera_push();
    EXPECT_DEATH(stopped(gfx_camera_push), "\\[r_matrix\\] Matrix stack overflow\\.");
}

TEST_F(matrix_stacks_death, pop_at_the_bottom_asserts)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The bottom entry must always remain, so a pop without a push is refused.
    EXPECT_DEATH(stopped(gfx_pop), "\\[r_matrix\\] Matrix stack underflow\\.");
    EXPECT_DEATH(stopped(gfx_camera_pop), "\\[r_matrix\\] Matrix stack underflow\\.");
}

// A box from -1 to 1 in x and y, seen from z = -1 to z = -10 as the camera looks along negative z.
// Spheres at z = -5 are well inside.
viewport_t ortho_view()
{
    viewport_t v;
    v.rect = {0.0f, 640.0f, 480.0f, 0.0f};
    v.orthographic = 1;
    v.ortho_rect = {-1.0f, 1.0f, 1.0f, -1.0f};
    v.near_plane = 1.0f;
    v.far_plane = 10.0f;
    return v;
}

TEST_F(matrix_stacks, viewport_defaults_and_setters)
{
    viewport_t v;
    EXPECT_EQ(v.depth_min, 0.0f);
    EXPECT_EQ(v.depth_max, 1.0f);
    EXPECT_EQ(v.mirrored, 0);
    EXPECT_EQ(v.use_scissor, 0);
    EXPECT_EQ(v.orthographic, 0);
    // Setting the rectangle also switches the scissor on.
    v.set_scissor({1.0f, 2.0f, 3.0f, 4.0f});
    EXPECT_EQ(v.use_scissor, 1);
    EXPECT_EQ(v.scissor.bottom, 4.0f);
    v.set_depth_range(0.25f, 0.5f);
    EXPECT_EQ(v.depth_max, 0.5f);
}

TEST_F(matrix_stacks, pushed_views_are_independent_copies)
{
    viewport_t v = ortho_view();
    gfx_view_push(&v);
    // Changes the caller's view after the push; the entry on the stack must keep its 10.
    v.far_plane = 20.0f;
    gfx_view_push(&v);
    EXPECT_EQ(gfx_view_get()->far_plane, 20.0f);
    gfx_view_pop();
    EXPECT_EQ(gfx_view_get()->far_plane, 10.0f);
    mat_sq_t<float, 4> a, b;
    gfx_view_matrix(&a);
    gfx_view_get()->get_matrix(&b);
    EXPECT_EQ(a, b);
}

TEST_F(matrix_stacks, view_stack_limits_are_refused_with_a_message)
{
    message_capture_t capture;
    mat_sq_t<float, 4> m;
    EXPECT_EQ(gfx_view_get(), nullptr);
    gfx_view_matrix(&m);  // nothing pushed: answered as an empty view
    EXPECT_EQ(m, IDENTITY);
    viewport_t v = ortho_view();
    gfx_view_set(&v);
    gfx_view_pop();
    // Of the four calls made on the empty stack, three leave a message.
    EXPECT_EQ(capture.entries.size(), 3u) << capture.all();
    for (unsigned i = 0; i < R_VIEW_STACK_SIZE; ++i) {
        // Numbers the views through their near plane, so the top can be recognised after the
        // refused push.
        v.near_plane = float(i);
        gfx_view_push(&v);
    }
    EXPECT_EQ(capture.entries.size(), 3u);
    v.near_plane = 99.0f;
    gfx_view_push(&v);
    EXPECT_TRUE(capture.has("View stack overflow"));
    // The last view that fitted is still on top: 15, the sixteenth counted from 0. The 99 was not
    // stored.
    EXPECT_EQ(gfx_view_get()->near_plane, 15.0f);
    for (unsigned i = 0; i < R_VIEW_STACK_SIZE; ++i)
        gfx_view_pop();
    EXPECT_EQ(gfx_view_get(), nullptr);
}

TEST_F(matrix_stacks, sphere_touching_a_plane_is_invisible)
{
    viewport_t v = ortho_view();
    gfx_view_push(&v);
    // x = 1 is the right plane of the orthographic box.
    EXPECT_TRUE(gfx_sphere_visible(vec_t<float, 3>(0.0f, 0.0f, -5.0f), 0.0f, nullptr));
    // The centre lies on the plane, at distance 0, and with radius 0 nothing reaches inside. Any
    // radius above 0, such as the 0.001 below, makes it visible.
    EXPECT_FALSE(gfx_sphere_visible(vec_t<float, 3>(1.0f, 0.0f, -5.0f), 0.0f, nullptr));
    EXPECT_TRUE(gfx_sphere_visible(vec_t<float, 3>(1.0f, 0.0f, -5.0f), 0.001f, nullptr));
    EXPECT_FALSE(gfx_sphere_visible(vec_t<float, 3>(0.0f, 0.0f, 5.0f), 1.0f, nullptr));  // behind
    mat_sq_t<float, 4> shift(1.0f);
    // The matrix moves the sphere before the test: from x = 0 to x = 3, where radius 1 reaches
    // back only to 2, outside the plane at 1.
    shift[3] = 3.0f;
    EXPECT_FALSE(gfx_sphere_visible(vec_t<float, 3>(0.0f, 0.0f, -5.0f), 1.0f, &shift));
}

TEST_F(matrix_stacks, camera_moves_rebuild_the_frustum)
{
    viewport_t v = ortho_view();
    gfx_view_push(&v);
    vec_t<float, 3> c(0.0f, 0.0f, -5.0f);
    EXPECT_TRUE(gfx_sphere_visible(c, 0.5f, nullptr));
    // The view is not pushed again, so the move alone must renew the planes. The centre ends at x
    // = 5, and radius 0.5 does not reach back to 1.
    gfx_camera_translate(vec_t<float, 3>(5.0f, 0.0f, 0.0f));
    EXPECT_FALSE(gfx_sphere_visible(c, 0.5f, nullptr));
    gfx_camera_identity();
    EXPECT_TRUE(gfx_sphere_visible(c, 0.5f, nullptr));
}

// The world's update may test visibility between two frames, when no view is pushed
// (right after a mode change moved the camera): the last view's planes answer, nothing is
// reported, and the next view pushed brings the camera's move in.
TEST_F(matrix_stacks, a_visibility_test_between_views_keeps_the_last_planes_and_reports_nothing)
{
    message_capture_t capture;
    viewport_t v = ortho_view();
    gfx_view_push(&v);
    vec_t<float, 3> c(0.0f, 0.0f, -5.0f);
    EXPECT_TRUE(gfx_sphere_visible(c, 0.5f, nullptr));
    gfx_view_pop();
    gfx_camera_translate(vec_t<float, 3>(5.0f, 0.0f, 0.0f));
    // The moved camera would put the sphere outside, as in the test before, so a true answer shows
    // that the old planes are in use.
    EXPECT_TRUE(gfx_sphere_visible(c, 0.5f, nullptr));
    EXPECT_TRUE(capture.entries.empty()) << capture.all();
    gfx_view_push(&v);
    // With a view on the stack the pending move counts, and the same sphere is now outside.
    EXPECT_FALSE(gfx_sphere_visible(c, 0.5f, nullptr));
    gfx_view_pop();
    gfx_camera_identity();
}

}  // namespace
