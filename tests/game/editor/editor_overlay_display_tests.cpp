// editor overlay display tests: the editor's own render of the ground grid, the start marker and a rectangle selection from its top camera, through the OpenGL driver plug-in, read back at the projected places
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "game/control/game_ctrl.h"
#include "game/editor/edit_camera.h"
#include "game/editor/edit_ctrl.h"
#include "game/editor/edit_overlays.h"
#include "game/game_proc.h"
#include "game/render/debug_lines.h"
#include "game/scene/actor_cameras.h"
#include "game/segments/segment_cache.h"
#include "mvcore/matrix_c/matrix_kernels.h"
#include "mvcore/units/unit_system.h"
#include "mvshared/bindery/bindery.h"
#include "mvshared/render/r_view.h"
#include "tests/game/scene/scene_display_fixture.h"

using namespace morva;

namespace {

// A top camera 11.4 m above the ground: the 2 m marker is about ten pixels wide.
constexpr float ZOOM = 0.0255f;

class editor_overlay_display_test_t : public scene_display_test_t {
protected:
    editor_overlay_display_test_t() : scene_display_test_t("editor overlay display tests") {}

    bool update_test_units(bindery_t& bindery) override
    {
        const bool controllers = register_controller_units(bindery);
        return register_camera_units(bindery) && controllers;
    }

    void SetUp() override
    {
        scene_display_test_t::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(debug_lines_create());
        process = std::make_unique<game_proc_t>();
        process->context = context;
        view.fov = 57.0f;
        view.near_plane = 1.0f;
        view.far_plane = 5000.0f;
    }

    void drop_world() override
    {
        held.clear();
        unit_system_t::clean_garbage();
        debug_lines_destroy();
        if (process)
            process->context = nullptr;
        process.reset();
    }

    // The editor with its two cameras, the top one current over the origin, and the
    // marker and grid protos.
    edit_ctrl_u* make_editor()
    {
        unit_system_t* system = unit_system_t::get_default();
        held.set(system->create_unit(edit_ctrl_u::unit_descriptor));
        auto* editor = static_cast<edit_ctrl_u*>(held.get());
        if (!editor)
            return nullptr;
        editor->top_camera.set(owner_ptr_ret_t<top_camera_u>(
            static_cast<top_camera_u*>(system->create_unit(top_camera_u::unit_descriptor))));
        editor->free_camera.set(owner_ptr_ret_t<free_camera_u>(
            static_cast<free_camera_u*>(system->create_unit(free_camera_u::unit_descriptor))));
        if (!editor->top_camera || !editor->free_camera)
            return nullptr;
        editor->top_camera->reset_view();
        editor->switch_camera(SWITCH_TOP);
        editor->top_camera->zoom = ZOOM;
        editor->top_camera->place_over(vec3(0.0f, 0.0f, 0.0f));
        editor->create_start_marker();
        editor->create_background_grid();
        return editor;
    }

    // A frame of the editor's render under the test's view.
    std::vector<uint8_t> frame(edit_ctrl_u* editor)
    {
        begin_frame();
        gfx_view_push(&view);
        scene_set_projection(&view, context);
        editor->render();
        gfx_view_pop();
        return read_back_frame();
    }

    // The pixel a world point lands on through the top camera's view-projection of the
    // frame drawn (row 0 at the top).
    static void place(const edit_ctrl_u* editor, const vec3& at, int* x, int* y)
    {
        vec3 screen;
        fptr_mult_point_matrix(&screen, &at, editor->top()->get_view_projection(), 1, sizeof(vec3), sizeof(vec3));
        *x = int((screen.x + 1.0f) * 0.5f * SIZE);
        *y = int((1.0f - screen.y) * 0.5f * SIZE);
    }

    // Whether a pixel of the 3 x 3 around the point passes the test.
    template <class test_t>
    static bool near(const std::vector<uint8_t>& pixels, int x, int y, test_t test)
    {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (x + dx >= 0 && x + dx < SIZE && y + dy >= 0 && y + dy < SIZE && test(at(pixels, x + dx, y + dy)))
                    return true;
        return false;
    }

    static bool is_grid(const colour_t& c) { return c.g > c.r && c.g > c.b && c.g >= 50 && c.g <= 110; }
    static bool is_marker(const colour_t& c) { return c.r > 200 && c.g > 100 && c.g < 180 && c.b < 80; }
    static bool is_white(const colour_t& c) { return c.r > 240 && c.g > 240 && c.b > 240; }
    static bool is_black(const colour_t& c) { return c.r + c.g + c.b < 10; }

    std::unique_ptr<game_proc_t> process;
    owner_ptr_t<unit_base_t> held;
};

TEST_F(editor_overlay_display_test_t, the_grid_the_start_marker_and_the_selection_rectangle_show_where_they_project)
{
    // The path of the game's programs (the unlit effect's vertex program).
    ASSERT_TRUE(use_path(5));
    edit_ctrl_u* editor = make_editor();
    ASSERT_NE(editor, nullptr);
    ASSERT_NE(editor->overlays->marker_proto, nullptr) << m_messages.all();
    ASSERT_NE(editor->overlays->grid_proto, nullptr) << m_messages.all();

    // Without the grid shown the ground is the black of the cleared frame; the marker
    // stands at the start position.
    std::vector<uint8_t> pixels = frame(editor);
    int mx = 0, my = 0;
    place(editor, vec3(0.0f, 2.0f, 0.0f), &mx, &my);
    EXPECT_TRUE(is_marker(at(pixels, mx, my))) << text(at(pixels, mx, my)) << m_messages.all();
    EXPECT_TRUE(is_black(at(pixels, 2, 2))) << text(at(pixels, 2, 2));
    // The marker's proto gives the unlit effect every attribute it reads.
    EXPECT_EQ(m_messages.count_of("did not provided vertex attribute"), 0u) << m_messages.all();

    // With the grid, a rectangle selection from (2, 0, 2) to (4, 0, 4), and the start
    // moved to (-2, 0, -2).
    editor->background_shown = 1;
    editor->rectangle_active = 1;
    editor->rectangle_anchor = vec3(2.0f, 0.0f, 2.0f);
    editor->cursor = vec3(4.0f, 0.0f, 4.0f);
    editor->start_position = vec3(-2.0f, 0.0f, -2.0f);
    editor->place_start_marker();
    pixels = frame(editor);

    place(editor, vec3(-2.0f, 2.0f, -2.0f), &mx, &my);
    EXPECT_TRUE(is_marker(at(pixels, mx, my))) << text(at(pixels, mx, my));
    int ox = 0, oy = 0;
    place(editor, vec3(0.0f, 0.0f, 0.0f), &ox, &oy);
    EXPECT_FALSE(is_marker(at(pixels, ox, oy))) << "the marker left the origin";
    // The grid 15 m down fills the ground around the overlays.
    for (const auto& corner : {std::pair{2, 2}, std::pair{SIZE - 3, 2}, std::pair{2, SIZE - 3}})
        EXPECT_TRUE(is_grid(at(pixels, corner.first, corner.second)))
            << corner.first << ", " << corner.second << ": " << text(at(pixels, corner.first, corner.second));
    // The rectangle's four edges at their middles, white; its inside shows the grid.
    const vec3 middles[4] = {vec3(3.0f, 0.0f, 2.0f), vec3(4.0f, 0.0f, 3.0f), vec3(3.0f, 0.0f, 4.0f),
                             vec3(2.0f, 0.0f, 3.0f)};
    for (const vec3& middle : middles) {
        int x = 0, y = 0;
        place(editor, middle, &x, &y);
        EXPECT_TRUE(near(pixels, x, y, is_white)) << middle.x << ", " << middle.z << " at " << x << ", " << y;
    }
    int cx = 0, cy = 0;
    place(editor, vec3(3.0f, 0.0f, 3.0f), &cx, &cy);
    EXPECT_TRUE(is_grid(at(pixels, cx, cy))) << text(at(pixels, cx, cy));
    // So does the grid's, and the driver took every stream.
    for (const char* fault : {"did not provided vertex attribute", "as constant stream"})
        EXPECT_FALSE(m_messages.has(fault)) << m_messages.all();

    // At a zoom value of 0.35 the marker goes (the camera left where it was).
    editor->top_camera->zoom = 0.35f;
    editor->rectangle_active = 0;
    pixels = frame(editor);
    for (int y = 0; y < SIZE; ++y)
        for (int x = 0; x < SIZE; ++x)
            ASSERT_FALSE(is_marker(at(pixels, x, y))) << x << ", " << y;
}

}  // namespace
