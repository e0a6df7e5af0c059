// main menu on a display: the sample splash logo, the main menu after its intro with a truck in each preview, and on the new game page a click on a city of its map and the chosen mode and difficulty
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "game/game_proc.h"
#include "game/management/base_ctrl.h"
#include "game/management/item/items.h"
#include "game/management/resource_server.h"
#include "game/models/model_resource.h"
#include "game/models/model_template.h"
#include "game/scene/scene.h"
#include "game/scene/shaderlib.h"
#include "game/ui/menus/main_menu.h"
#include "game/ui/menus/menu_registration.h"
#include "game/ui/menus/new_game.h"
#include "game/ui/views/map_pins.h"
#include "game/ui/views/msgbox.h"
#include "game/ui/widgets/list.h"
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

// The display host with the menu classes, the scene, a game process holding the sample
// message box, and a world of the sample trucks and cities: the sample window files of
// the menu drawn at one reference unit a pixel.
class main_menu_display_test_t : public display_test::display_fixture_t {
protected:
    void SetUp() override
    {
        display_fixture_t::SetUp();
        if (HasFatalFailure())
            return;
        {
            bindery_t bindery(BINDERY_REGISTER);
            register_menu_units(bindery);
            register_vehicle_data_units(bindery);
            register_map_item_units(bindery);
        }
        ASSERT_TRUE(shaderlib_register_units());
        ASSERT_TRUE(register_model_units());
        ASSERT_TRUE(model_register_loaders());
        ASSERT_TRUE(scene_setup()) << m_messages.all();
        morva_test::vehicle_samples_t::register_classes(true);
        proc = std::make_unique<game_proc_t>();
        proc->last_delta = 0.05;
        proc->message_box_window.set(
            ui::winsert(string("dialog"), string("msgbox"), 0, string(ui::MSGBOX_WINDOW_FILE)));

        samples = std::make_unique<morva_test::vehicle_samples_t>();
        std::string why;
        ASSERT_TRUE(samples->load(&why)) << why << m_messages.all();
        world.set(unit_system_t::get_default()->create_unit(base_ctrl_u::unit_descriptor));
        ASSERT_TRUE(world);
        world->setup_physics_world();
        samples->swap_trucks(world->vehicle_storages[0]);
        world->resource_server.set(unit_system_t::get_default()->create_unit(resource_server_u::unit_descriptor));
        ASSERT_TRUE(world->resource_server);
        // The sample cargos' class is the economy's; the cities are what the page needs.
        world->resource_server->load_cities_and_cargo();
        ASSERT_EQ(world->resource_server->cities.count(), 3u) << m_messages.all();
        ui::main_menu_reset_first();
    }
    void TearDown() override
    {
        page.clear();
        if (samples && world)
            samples->swap_trucks(world->vehicle_storages[0]);
        world.clear();
        samples.reset();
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
            register_map_item_units(bindery);
            register_vehicle_data_units(bindery);
            register_menu_units(bindery);
        }
        morva_test::vehicle_samples_t::register_classes(false);
        display_fixture_t::TearDown();
    }

    ui::window_u* show(const char* name, const char* file)
    {
        page.clear();
        unit_system_t::clean_garbage();
        page.set(ui::winsert(string("menu"), string(name), 0, string(file)));
        if (page)
            ui::wshow(page.get(), 0);
        return page.get();
    }
    // Pixels of the rectangle (reference units) for which the test holds.
    template <class Test>
    int count(int left, int right, int top, int bottom, Test test) const
    {
        int n = 0;
        for (int y = bottom; y < top; ++y)
            for (int x = left; x < right; ++x)
                n += test(at(x, y)) ? 1 : 0;
        return n;
    }
    static bool logo_blue(const rgb_t& c) { return c.b > c.r + 60; }
    static bool reddish(const rgb_t& c) { return c.r > c.g + 12 && c.r > c.b + 12; }

    std::unique_ptr<game_proc_t> proc;
    std::unique_ptr<morva_test::vehicle_samples_t> samples;
    owner_ptr_t<base_ctrl_u> world;
    owner_ptr_t<ui::window_u> page;
};

TEST_F(main_menu_display_test_t, the_splash_child_draws_the_named_logo_at_the_alpha_given)
{
    ui::window_u* splash = show("main", "/ui/splash.vkt");
    ASSERT_NE(splash, nullptr) << m_messages.all();
    ui::view_u* child = splash->get(100, false);
    ASSERT_NE(child, nullptr);
    ASSERT_TRUE(unit_system_t::inherits_from(child->get_descriptor(), &ui::text_common_u::unit_descriptor));
    auto* logo = static_cast<ui::text_common_u*>(child);
    logo->set_text(string("kiv|ff"));
    frames_until_drawn(512, 384);
    // The emblem stretched over (256, 768, 576, 192): the orange truck in the middle, the
    // blue disc around it, nothing in the corners beyond the disc.
    const rgb_t middle = at(512, 384);
    EXPECT_TRUE(display_test::near(middle, rgb_t{0xE0, 0x70, 0x20}, 8)) << display_test::text(middle);
    EXPECT_GT(count(256, 768, 576, 192, logo_blue), 512 * 384 / 4);
    EXPECT_TRUE(display_test::near(at(260, 572), display_test::BACKGROUND)) << display_test::text(at(260, 572));

    logo->set_text(string("kiv|0"));
    frame();
    frame();
    EXPECT_EQ(count(256, 768, 576, 192, [](const rgb_t& c) { return !display_test::near(c, display_test::BACKGROUND); }), 0)
        << "a logo at alpha 0 draws nothing";
}

TEST_F(main_menu_display_test_t, after_the_intro_the_logo_fills_its_end_place_and_both_previews_show_a_truck)
{
    ui::window_u* menu = show("main", "/ui/main_menu.vkt");
    ASSERT_NE(menu, nullptr) << m_messages.all();
    auto* handler = static_cast<ui::main_menu_hdl_u*>(menu->get_handler());
    ASSERT_NE(handler, nullptr);
    for (int i = 0; i < 400 && handler->intro_active; ++i) {
        frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_FALSE(handler->intro_active);
    // Drawn a few frames more, until the X server shows the last of them.
    for (int i = 0; i < 10; ++i) {
        frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const ui_rect_t end = ui::MAIN_MENU_LOGO_END;
    const int l = int(end.left), r = int(end.right), t = int(end.top), b = int(end.bottom);
    // The small emblem's disc covers most of its 128 x 128 place and nothing around it.
    EXPECT_GT(count(l, r, t, b, logo_blue), 128 * 128 / 3);
    EXPECT_EQ(count(l - 12, l, t, b, logo_blue) + count(r, r + 12, t, b, logo_blue) +
                  count(l, r, t + 12, t, logo_blue) + count(l, r, b, b - 12, logo_blue),
              0);
    EXPECT_TRUE(display_test::near(at((l + r) / 2, (t + b) / 2), rgb_t{0xE0, 0x70, 0x20}, 8))
        << display_test::text(at((l + r) / 2, (t + b) / 2));
    // The sample trucks are red; each preview shows one.
    EXPECT_GT(count(300, 1010, 480, 40, reddish), 500) << m_messages.all();
    EXPECT_GT(count(30, 290, 200, 40, reddish), 200) << m_messages.all();
}

TEST_F(main_menu_display_test_t, a_click_on_a_city_dot_selects_the_city_and_places_the_origin_pin_there)
{
    ui::window_u* page_window = show("new_game", "/ui/new_game.vkt");
    ASSERT_NE(page_window, nullptr) << m_messages.all();
    frames_until_drawn(420, 600);
    // The dot of Riverton: the dots are named after their cities.
    ui::view_u* dot = nullptr;
    for (unsigned id = 5000; id < 5003; ++id)
        if (ui::view_u* v = page_window->get(id, false); v && std::string(v->name.c_str()) == "riverton")
            dot = v;
    ASSERT_NE(dot, nullptr) << m_messages.all();
    const ui_rect_t d = dot->get_coords();
    click_at(int((d.left + d.right) / 2), int((d.top + d.bottom) / 2));

    auto* list = static_cast<ui::list_u*>(page_window->get(110, false));
    ASSERT_NE(list, nullptr);
    ASSERT_GE(list->selected, 0) << m_messages.all();
    EXPECT_EQ(std::string(list->item_text[unsigned(list->selected)].c_str()), "riverton");
    // The pin has the dot's size, so its corner is the dot's, and it is drawn there in green.
    ui::view_u* pin = page_window->get(120, false);
    ASSERT_NE(pin, nullptr);
    EXPECT_TRUE(pin->is_visible());
    const ui_rect_t p = pin->get_coords();
    EXPECT_NEAR(p.left, d.left, 0.01f);
    EXPECT_NEAR(p.bottom, d.bottom, 0.01f);
    for (int i = 0; i < 5; ++i) {
        frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const rgb_t head = at(int(p.left + 5.5f), int(p.top - 4.0f));
    EXPECT_GT(head.g, head.r + 40) << display_test::text(head);
}

TEST_F(main_menu_display_test_t, the_new_game_page_marks_the_chosen_mode_and_difficulty_and_a_click_chooses_another)
{
    ui::window_u* page_window = show("new_game", "/ui/new_game.vkt");
    ASSERT_NE(page_window, nullptr) << m_messages.all();
    frames_until_drawn(420, 600);
    // The page's radio buttons by the tops of their panels (reference units), 28 high. Each
    // is read at its panel's lower left corner, clear of its label, with the pointer kept
    // away from them all: what shows there is the mark alone, a light panel on a dark one.
    struct button_place_t {
        unsigned id;
        int top;
    } const buttons[] = {{150, 690}, {152, 656}, {160, 600}, {162, 566}, {164, 532}};
    auto expect_marked = [&](std::initializer_list<unsigned> chosen) {
        for (const button_place_t& b : buttons) {
            const rgb_t c = at(22, b.top - 25);
            const int light = c.r + c.g + c.b;
            if (std::find(chosen.begin(), chosen.end(), b.id) != chosen.end())
                EXPECT_GT(light, 230) << b.id << " " << display_test::text(c);
            else
                EXPECT_LT(light, 190) << b.id << " " << display_test::text(c);
        }
    };
    move_to(800, 300);
    frame();
    frame();
    // A new page: a career at medium difficulty, both marked.
    auto* hdl = static_cast<ui::new_game_hdl_u*>(page_window->get_handler());
    EXPECT_EQ(std::string(hdl->initial_save.c_str()), "/def/economy/initial_saves/medium");
    expect_marked({150, 162});

    // Easy clicked: its mark replaces medium's, and its description shows.
    click_at(94, 586);
    move_to(800, 300);
    frame();
    frame();
    EXPECT_EQ(std::string(hdl->initial_save.c_str()), "/def/economy/initial_saves/easy");
    EXPECT_EQ(static_cast<ui::text_u*>(page_window->get(166, false))->text, string("@@ui_easy_desc@@"));
    expect_marked({150, 160});

    // Straight from medium onto hard in one motion, and a click there: hard is chosen.
    click_at(94, 552);
    click_at(94, 518);
    EXPECT_EQ(std::string(hdl->initial_save.c_str()), "/def/economy/initial_saves/hard");
    click_at(94, 586);

    // The description of the difficulty under its buttons (20..180 across, 370..496 up):
    // its glyphs are the pixels unlike the backdrop beside the area's left edge.
    auto description_pixels = [&] {
        int n = 0;
        for (int y = 372; y < 494; ++y) {
            const rgb_t ground = at(12, y);
            for (int x = 22; x < 178; ++x)
                n += display_test::near(at(x, y), ground, 40) ? 0 : 1;
        }
        return n;
    };
    EXPECT_GT(description_pixels(), 100) << "a career describes its difficulty";

    // The single delivery chosen: the mode's mark moves, the difficulty's stays, and the
    // career's description leaves: a single delivery starts on the easy save whatever is
    // marked.
    click_at(94, 642);
    move_to(800, 300);
    frame();
    frame();
    expect_marked({152, 160});
    EXPECT_EQ(description_pixels(), 0) << "no career difficulty text in a single delivery";

    // Back to the career: the description returns.
    click_at(94, 676);
    move_to(800, 300);
    frame();
    frame();
    expect_marked({150, 160});
    EXPECT_GT(description_pixels(), 100);
}

}  // namespace
