// editor camera tests: the camera base's position and zoom, the top camera's height, zoom keys and view, the free camera's flight, the switch and its cool-down
#include <gtest/gtest.h>

#include <cmath>

#include "game/management/item/node_item.h"
#include "game/management/item/prefab_desc.h"
#include "game/management/item/prefab_item.h"
#include "game/management/resource_server.h"
#include "game/render/debug_lines.h"
#include "mvcore/units/unit_system.h"
#include "tests/game/editor/editor_fixture.h"
#include "tests/game/segments/prefab_source.h"

using namespace morva;

namespace {

// Codes the tests pass to hold, which keeps a key down across frames until it is called again with
// false.
enum : int32_t {
    SWITCH_KEY = 55,
    FORWARD = 100,
    UP = 104,
    DOWN = 105,
    WHEEL_UP = 116,
    WHEEL_DOWN = 117,
};

using editor_camera_test_t = editor_fixture_t;

// The base camera is created straight from the unit system, without an editor, so these results
// are its own defaults and owe nothing to the top or free camera.
TEST_F(editor_camera_test_t, a_base_camera_keeps_its_height_and_reports_no_zoom_and_no_matrix)
{
    owner_ptr_t<edit_camera_u> camera;
    camera.set(unit_system_t::get_default()->create_unit(edit_camera_u::unit_descriptor));
    ASSERT_TRUE(camera);
    // Writing the field directly skips set_position and plants the height that has to survive.
    // With dirty cleared as well, the 1 read below can only come from set_position, which takes 10
    // and 20 but drops the 99.
    camera->placement_position = vec3(0.0f, 50.0f, 0.0f);
    camera->dirty = 0;
    camera->set_position(vec3(10.0f, 99.0f, 20.0f));
    EXPECT_EQ(camera->get_position(), vec3(10.0f, 50.0f, 20.0f));
    EXPECT_EQ(camera->dirty, 1);
    EXPECT_EQ(camera->get_zoom(), 0.0f);
    EXPECT_EQ(camera->get_view_projection(), nullptr);
    EXPECT_EQ(camera->unproject(0.5f, 0.5f, 3.0f, false), vec3(0.0f, 0.0f, 0.0f));
}

TEST_F(editor_camera_test_t, the_top_camera_height_and_far_distance_follow_the_zoom)
{
    edit_ctrl_u* editor = make_editor();
    ASSERT_NE(editor, nullptr);
    top_camera_u* top = editor->top();
    // Height is linear in the zoom: -250 + 10250 * zoom, so 0.05 gives -250 + 512.5 = 262.5. The
    // far plane is the height's absolute value plus 40, which is why zoom 0 gives 290 although the
    // camera lies below ground level.
    const struct {
        float zoom, height, far;
    } cases[] = {{0.0f, -250.0f, 290.0f}, {1.0f, 10000.0f, 10040.0f}, {0.05f, 262.5f, 302.5f}};
    for (const auto& c : cases) {
        top->zoom = c.zoom;
        // The height passed here is 0 in each case, so the expected y can only come from the zoom.
        // The call also updates the far plane of the view held by proc.
        top->place_over(vec3(7.0f, 0.0f, -3.0f));
        EXPECT_FLOAT_EQ(top->get_position().y, c.height) << "zoom " << c.zoom;
        EXPECT_EQ(top->get_position().x, 7.0f);
        EXPECT_EQ(top->get_position().z, -3.0f);
        EXPECT_FLOAT_EQ(proc->view.far_plane, c.far) << "zoom " << c.zoom;
    }
    // Reset, it looks straight down from over the origin.
    top->zoom = 0.05f;
    // The loop left the camera over (7, -3), so the zero x and z below show that the reset moves
    // it. The zoom is kept: the height is still the 262.5 m of 0.05.
    top->reset_view();
    // A camera looks along its local negative z axis; rotating that axis by the placement gives
    // the view direction in the world.
    const vec3 forward = top->placement_orientation.rotate(vec3(0.0f, 0.0f, -1.0f));
    EXPECT_NEAR(forward.x, 0.0f, 1e-6f);
    EXPECT_NEAR(forward.y, -1.0f, 1e-6f);
    EXPECT_NEAR(forward.z, 0.0f, 1e-6f);
    EXPECT_EQ(top->get_position(), vec3(0.0f, top_camera_height(0.05f), 0.0f));
    // The top camera's own set_position keeps x and z and takes its height from the zoom.
    top->zoom = 0.5f;
    // At zoom 0.5 the height is -250 + 5125 = 4875, whatever y is passed.
    top->set_position(vec3(1.0f, 999.0f, 2.0f));
    EXPECT_EQ(top->get_position(), vec3(1.0f, top_camera_height(0.5f), 2.0f));
}

// The zoom has to stop at exactly 0, hence the exact comparison. Without the clamp, further frames
// would make it negative and sink the camera below -250.
TEST_F(editor_camera_test_t, pgdn_held_from_the_top_reaches_zero_and_stays)
{
    edit_ctrl_u* editor = make_editor();
    ASSERT_NE(editor, nullptr);
    top_camera_u* top = editor->top();
    top->zoom = 1.0f;
    hold(DOWN, true);
    camera_frames(editor, 100, 0.1);
    EXPECT_EQ(top->zoom, 0.0f);
    EXPECT_FLOAT_EQ(top->get_position().y, -250.0f);
    camera_frames(editor, 20, 0.1);
    EXPECT_EQ(top->zoom, 0.0f);
}

// The pairs fix the order of the rules: PgDn wins over PgUp, PgUp over both wheel directions, and
// wheel up over wheel down. If both rules of a pair acted, their changes would add up and miss the
// expected value.
TEST_F(editor_camera_test_t, only_the_first_held_zoom_rule_acts_in_a_frame)
{
    edit_ctrl_u* editor = make_editor();
    ASSERT_NE(editor, nullptr);
    top_camera_u* top = editor->top();
    // Held keys change the zoom by rate times frame time, here 0.1 s, while a wheel notch is a
    // fixed step that does not depend on the frame length.
    const struct {
        int32_t first, second;
        float expected;
    } cases[] = {
        {UP, WHEEL_DOWN, 0.5f + 0.1f * TOP_CAMERA_ZOOM_RATE},
        {UP, WHEEL_UP, 0.5f + 0.1f * TOP_CAMERA_ZOOM_RATE},
        {DOWN, UP, 0.5f - 0.1f * TOP_CAMERA_ZOOM_RATE},
        {WHEEL_UP, WHEEL_DOWN, 0.5f - TOP_CAMERA_WHEEL_STEP},
    };
    for (const auto& c : cases) {
        // Each case starts from the middle, so neither end of the zoom range can cut a step short.
        top->zoom = 0.5f;
        hold(c.first, true);
        hold(c.second, true);
        camera_frames(editor, 1, 0.1);
        // Keys stay held until released, so a pair left down would compete with the rules of the
        // next case.
        hold(c.first, false);
        hold(c.second, false);
        EXPECT_FLOAT_EQ(top->zoom, c.expected) << c.first << " with " << c.second;
        EXPECT_FLOAT_EQ(top->get_position().y, top_camera_height(top->zoom));
    }
}

TEST_F(editor_camera_test_t, c_held_switches_once_in_its_cool_down_and_never_while_game_time_stands)
{
    edit_ctrl_u* editor = make_editor();
    ASSERT_NE(editor, nullptr);
    camera_frames(editor, 1, 0.05);  // the key at rest: no cool-down
    hold(SWITCH_KEY, true);
    camera_frames(editor, 1, 0.05);
    EXPECT_EQ(editor->camera(), editor->free_camera.get());
    EXPECT_EQ(editor->active_camera.get(), editor->free_camera.get());
    // Still held, and pressed again within 0.2 s: no switch back.
    camera_frames(editor, 2, 0.05);
    // Only 0.1 s has passed since the switch, half of the cool-down.
    EXPECT_EQ(editor->camera(), editor->free_camera.get());
    // With game time standing the cool-down never runs out.
    proc->time_scale = 0.0f;
    // These frames last 5 s by the clock, far beyond the cool-down, but count as no game time.
    camera_frames(editor, 100, 0.05);
    EXPECT_EQ(editor->camera(), editor->free_camera.get());
    proc->time_scale = 1.0f;
    // Four more frames add 0.2 s of game time to the 0.1 s before the stop, so the cool-down ends
    // among them and the key, never released, acts again.
    camera_frames(editor, 4, 0.05);
    EXPECT_EQ(editor->camera(), editor->top_camera.get()) << "after the cool-down the held key switches back";
}

TEST_F(editor_camera_test_t, the_new_camera_takes_the_ground_position_and_keeps_its_height)
{
    edit_ctrl_u* editor = make_editor();
    ASSERT_NE(editor, nullptr);
    // The free camera gets a height of its own, 30, that differs from both the 0 passed to the top
    // camera and the height its zoom gives, so a copied y would show.
    editor->free_camera->placement_position = vec3(0.0f, 30.0f, 0.0f);
    editor->top()->set_position(vec3(5.0f, 0.0f, 7.0f));
    // A request is subject to the cool-down, so it is cleared first. The panning flag is raised to
    // show that a switch also ends a drag in progress.
    editor->top()->switch_cooldown = 0.0f;
    editor->panning = 1;
    editor->top()->request_switch(SWITCH_FREE);
    EXPECT_EQ(editor->camera(), editor->free_camera.get());
    EXPECT_EQ(editor->free_camera->get_position(), vec3(5.0f, 30.0f, 7.0f));
    EXPECT_EQ(editor->panning, 0);
    // The delay is set on the camera that handled the request, here the top one.
    EXPECT_EQ(editor->top()->switch_cooldown, EDIT_CAMERA_SWITCH_DELAY);
}

TEST_F(editor_camera_test_t, the_free_camera_flies_sixty_metres_a_second_along_its_heading)
{
    edit_ctrl_u* editor = make_editor();
    ASSERT_NE(editor, nullptr);
    editor->switch_camera(SWITCH_FREE);
    free_camera_u* free = editor->free_camera.get();
    // The heading turns about the vertical axis only, so forward flight must leave the height at
    // 20.
    quat_t heading;
    heading.set_axis_angle(vec3(0.0f, 1.0f, 0.0f), 0.5f);
    free->placement_orientation = heading;
    free->placement_position = vec3(1.0f, 20.0f, 2.0f);
    hold(FORWARD, true);
    // Ten frames of 0.1 s make one second, hence 60 m. The tolerance of 1 mm absorbs the rounding
    // of ten added steps.
    camera_frames(editor, 10, 0.1);
    const vec3 along = heading.rotate(vec3(0.0f, 0.0f, -60.0f));
    const vec3 at = free->get_position();
    EXPECT_NEAR(at.x, 1.0f + along.x, 1e-3f);
    EXPECT_NEAR(at.y, 20.0f, 1e-3f);
    EXPECT_NEAR(at.z, 2.0f + along.z, 1e-3f);
    // The view follows the free camera's orientation; the top camera's is none.
    EXPECT_EQ(editor->get_view_orientation(), free->placement_orientation);
    editor->switch_camera(SWITCH_TOP);
    EXPECT_EQ(editor->get_view_orientation(), quat_t(1.0f, 0.0f, 0.0f, 0.0f));
}

TEST_F(editor_camera_test_t, pgup_in_the_free_camera_raises_the_selection_by_the_grid_step_every_twentieth_second)
{
    edit_ctrl_u* editor = make_editor();
    ASSERT_NE(editor, nullptr);
    node_item_u* node = add_node(editor, vec3(3.0f, 1.0f, 4.0f));
    ASSERT_NE(node, nullptr);
    // The selection is filled by hand so that the node is the one thing PgUp and PgDn can move.
    ASSERT_TRUE(editor->selection.resize(1));
    editor->selection[0].node.set(node);
    // The grid step is the top camera's, set while the free camera is current.
    editor->switch_camera(SWITCH_FREE);
    editor->set_grid_step(0.5f);
    EXPECT_EQ(editor->top()->grid_step, 0.5f);
    // The inverse is stored beside the step and must change with it: 1 / 0.5 = 2.
    EXPECT_EQ(editor->top()->inverse_grid_step, 2.0f);
    hold(UP, true);
    // Ten frames of 0.025 s start at 0 to 0.225 s, so a raise every 0.05 s happens five times and
    // takes the node from 1.0 to 3.5.
    camera_frames(editor, 10, 0.025);
    EXPECT_FLOAT_EQ(node->position.y, 1.0f + 5 * 0.5f) << "raised at 0, 0.05, 0.1, 0.15 and 0.2 s";
    hold(UP, false);
    hold(DOWN, true);
    // Two frames cover one 0.05 s interval, so a single step down brings the node to 3.0.
    camera_frames(editor, 2, 0.025);
    EXPECT_FLOAT_EQ(node->position.y, 1.0f + 4 * 0.5f);
    EXPECT_EQ(editor->modified, 1);
}

// The zoom alone does not decide: in the last case the top camera is still at 0.5, but the free
// camera is current and the answer is false.
TEST_F(editor_camera_test_t, items_leave_out_their_details_only_under_the_top_camera_zoomed_out)
{
    edit_ctrl_u* editor = make_editor();
    ASSERT_NE(editor, nullptr);
    editor->top()->zoom = 0.5f;
    EXPECT_TRUE(editor->view_from_high_above());
    editor->top()->zoom = 0.1f;
    EXPECT_FALSE(editor->view_from_high_above());
    editor->top()->zoom = 0.5f;
    editor->switch_camera(SWITCH_FREE);
    EXPECT_FALSE(editor->view_from_high_above());
}

// A prefab of two nodes 10 m apart with one curve between them.
const char* const CURVED = "node\nposition -5 0 0\ndirection -1 0 0\nin 0\nnode\nposition 5 0 0\ndirection 1 0 0\n"
                           "curve\nstart -5 0 0\nend 5 0 0\nstart_direction 1 0 0\nend_direction 1 0 0\n";

// The points of the debug line strips added since the last flush; the buffer is emptied.
unsigned drawn_points()
{
    unsigned points = 0;
    for (const debug_line_block_t* block = debug_lines_get()->get_first(); block; block = block->next)
        points += block->count;
    // Emptying the buffer keeps the points of one debug_draw out of the next count.
    debug_lines_get()->flush(nullptr);
    return points;
}

TEST_F(editor_camera_test_t, a_prefab_draws_its_curves_under_the_free_camera_and_not_under_the_top_camera_zoomed_out)
{
    edit_ctrl_u* editor = make_editor();
    ASSERT_NE(editor, nullptr);
    unit_system_t* system = unit_system_t::get_default();
    // The class has to be registered in the bank before create_unit can make a resource server
    // from its descriptor.
    system->get_bank().register_class(resource_server_u::unit_descriptor);
    editor->resource_server.set(system->create_unit(resource_server_u::unit_descriptor));
    resource_server_u* server = editor->resource_server.get();
    ASSERT_NE(server, nullptr);
    ASSERT_TRUE(server->prefabs.resize(1));
    put_file("prefab/curved.zdd", morva_test::compile_prefab_source(CURVED));
    server->prefabs[0].prefab = obtain_prefab_desc(string("/prefab/curved.zdd"));
    ASSERT_TRUE(server->prefabs[0].prefab) << m_messages.all();
    // Exactly one curve must have been read; otherwise the zero points expected below could mean
    // an empty prefab instead of curves left out.
    ASSERT_EQ(server->prefabs[0].prefab->curve_count(), 1u);

    node_item_u* node = add_node(editor, vec3(0.0f, 0.0f, 0.0f));
    ASSERT_NE(node, nullptr);
    owner_ptr_t<prefab_item_u> prefab;
    prefab.set(system->create_unit(prefab_item_u::unit_descriptor));
    ASSERT_TRUE(prefab);
    // The definition is an index into the server's prefabs, here the single entry filled above.
    prefab->definition = 0;
    prefab->nodes[0].set(node);

    // The line buffer must exist before the first debug_draw, since drawn_points reads what that
    // call put there.
    ASSERT_TRUE(debug_lines_create());
    editor->top()->zoom = 0.5f;
    prefab->debug_draw();
    EXPECT_EQ(drawn_points(), 0u) << "zoomed out from above";
    editor->top()->zoom = 0.05f;
    prefab->debug_draw();
    EXPECT_GT(drawn_points(), 0u) << "close above";
    editor->top()->zoom = 0.5f;
    editor->switch_camera(SWITCH_FREE);
    prefab->debug_draw();
    EXPECT_GT(drawn_points(), 0u) << "the free camera";
    debug_lines_destroy();
    // The prefab item goes before the resource server that holds the definition it refers to.
    prefab.clear();
    editor->resource_server.clear();
}

}  // namespace
