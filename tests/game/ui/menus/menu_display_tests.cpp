// message box and vehicle preview on a display: the sample message box answering injected input, and the sample truck on its floor plate with its mirror image
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "game/game_proc.h"
#include "game/management/base_ctrl.h"
#include "game/models/model_resource.h"
#include "game/scene/scene.h"
#include "game/scene/shaderlib.h"
#include "game/ui/menus/menu_registration.h"
#include "game/ui/views/msgbox.h"
#include "game/ui/views/ui_vehicle.h"
#include "game/ui/widgets/text.h"
#include "game/vehicle/vehicle_storage.h"
#include "mvshared/bindery/bindery.h"
#include "mvshared/render/r_queue.h"
#include "mvshared/ui/ui_manager.h"
#include "tests/game/ui/widgets/widget_display_fixture.h"
#include "tests/game/vehicle/vehicle_samples.h"

using namespace morva;
using display_test::rgb_t;

namespace {

constexpr int KEY_ESCAPE = 1;

// The widget display host with the menu classes, the model loaders, the scene and a game
// process without start-up holding the sample message box.
class menu_display_test_t : public display_test::display_fixture_t {
protected:
    void SetUp() override
    {
        display_fixture_t::SetUp();
        if (HasFatalFailure())
            return;
        bindery_t bindery(BINDERY_REGISTER);
        register_menu_units(bindery);
        ASSERT_TRUE(shaderlib_register_units());
        ASSERT_TRUE(register_model_units());
        ASSERT_TRUE(model_register_loaders());
        ASSERT_TRUE(scene_setup()) << m_messages.all();
        proc = std::make_unique<game_proc_t>();
        proc->last_delta = 0.05;
        proc->message_box_window.set(
            ui::winsert(string("dialog"), string("msgbox"), 0, string(ui::MSGBOX_WINDOW_FILE)));
        ASSERT_NE(proc->message_box_handler(), nullptr) << m_messages.all();
    }
    void TearDown() override
    {
        preview_window.clear();
        truck_samples.reset();
        world.clear();
        if (proc)
            proc->message_box_window.clear();
        proc.reset();
        unit_system_t::clean_garbage();
        for (unsigned i = 0; i < shaderlib_queue_count(); ++i)
            if (r_queue_t* queue = shaderlib_queue(i))
                gfx_queue_flush(queue);
        scene_teardown();
        unit_system_t::clean_garbage();
        model_free_unreferenced();
        model_unregister_loaders();
        shaderlib_unregister_units();
        {
            bindery_t bindery(BINDERY_UNREGISTER);
            register_vehicle_data_units(bindery);
            register_menu_units(bindery);
        }
        morva_test::vehicle_samples_t::register_classes(false);
        display_fixture_t::TearDown();
    }

    // Frames until the box window shows (its first frames are not yet on the X server).
    void frames_until_drawn(int x, int y)
    {
        for (int i = 0; i < 100; ++i) {
            frame();
            if (!display_test::near(at(x, y), display_test::BACKGROUND))
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    void click(int x, int y)
    {
        move_to(x, y);
        frame();
        button(true);
        frame();
        button(false);
        frame();
    }

    // A world holding the sample trucks and a window with a preview view over the left
    // part of the screen (id 300) and, when asked, one more view of the kind given.
    ui_vehicle_u* open_preview(const std::string& attrs)
    {
        bindery_t bindery(BINDERY_REGISTER);
        register_vehicle_data_units(bindery);
        morva_test::vehicle_samples_t::register_classes(true);
        truck_samples = std::make_unique<morva_test::vehicle_samples_t>();
        std::string why;
        EXPECT_TRUE(truck_samples->load(&why)) << why << m_messages.all();
        world.set(unit_system_t::get_default()->create_unit(base_ctrl_u::unit_descriptor));
        if (!world)
            return nullptr;
        world->setup_physics_world();
        truck_samples->swap_trucks(world->vehicle_storages[0]);
        const std::string text = "VktNunit\n{\nui::window : pw {\n window_handler: null\n my_children: 1\n"
                                 " my_children[0]: pw.v\n coords_l: 0\n coords_r: 1024\n coords_t: 768\n coords_b: 0\n}\n"
                                 "ui_vehicle : pw.v {\n id: 300\n coords_l: 0\n coords_r: 512\n coords_t: 768\n"
                                 " coords_b: 0\n layer: 1\n" + attrs + " my_parent: pw\n}\n}\n";
        write_file("ui/preview.vkt", text);
        preview_window.set(ui::winsert(string("menu"), string("preview"), 0, string("/ui/preview.vkt")));
        if (!preview_window)
            return nullptr;
        ui::wshow(preview_window.get(), 0);
        return static_cast<ui_vehicle_u*>(preview_window->get(300, false));
    }
    // Pixels of the view's rectangle brighter than the panel: glyphs.
    int count_bright(const ui_rect_t& r) const
    {
        int n = 0;
        for (int y = int(r.bottom); y < int(r.top); ++y)
            for (int x = int(r.left); x < int(r.right); ++x) {
                const rgb_t c = at(x, y);
                n += (c.r > 150 || c.g > 150 || c.b > 150) ? 1 : 0;
            }
        return n;
    }
    static bool reddish(const rgb_t& c) { return c.r > c.g + 12 && c.r > c.b + 12; }
    // How many pixels of the rectangle (reference units) are reddish.
    int count_red(int left, int right, int top, int bottom) const
    {
        int n = 0;
        for (int y = bottom; y < top; ++y)
            for (int x = left; x < right; ++x)
                n += reddish(at(x, y)) ? 1 : 0;
        return n;
    }

    std::unique_ptr<game_proc_t> proc;
    std::unique_ptr<morva_test::vehicle_samples_t> truck_samples;
    owner_ptr_t<base_ctrl_u> world;
    owner_ptr_t<ui::window_u> preview_window;
};

TEST_F(menu_display_test_t, the_box_shows_its_texts_answers_an_injected_click_on_yes_and_keeps_a_question_on_escape)
{
    ASSERT_TRUE(proc->show_message_box(string("Title here"), string("Some text"), 3, 4, -1));
    proc->show_pending_message_box();
    frames_until_drawn(512, 300);
    ui::window_u* box = proc->message_box_window.get();
    ASSERT_TRUE(box->is_visible());
    // The title and the text are drawn: light glyphs over the panel.
    const ui_rect_t title = box->get(ui::MSGBOX_TITLE, false)->get_coords();
    const ui_rect_t text = box->get(ui::MSGBOX_TEXT, false)->get_coords();
    EXPECT_GT(count_bright(title), 20);
    EXPECT_GT(count_bright(text), 20);

    key(KEY_ESCAPE, true);
    frame();
    key(KEY_ESCAPE, false);
    frame();
    EXPECT_EQ(proc->is_message_box_open(), 1u) << "Escape leaves a question open";
    EXPECT_TRUE(box->is_visible());

    const ui_rect_t yes = box->get(ui::MSGBOX_BUTTON_FIRST, false)->get_coords();
    click(int((yes.left + yes.right) / 2), int((yes.top + yes.bottom) / 2));
    EXPECT_EQ(proc->is_message_box_open(), 2u) << m_messages.all();
    EXPECT_FALSE(box->is_visible());
}

}  // namespace
