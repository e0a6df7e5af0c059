// message box and vehicle preview on a display: the sample message box answering injected input, and the sample truck and trailer on their floor plates with their mirror images
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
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
        trailers.clear();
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

    // A world holding the sample trucks and a window with a preview view over the left
    // part of the screen (id 300) and, when asked, one more view of the kind given.
    ui_vehicle_u* open_preview(const std::string& attrs, const std::string& second = "",
                               const ui_rect_t& place = {0, 512, 768, 0})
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
        std::string text = "VktNunit\n{\nui::window : pw {\n window_handler: null\n my_children: " +
                           std::string(second.empty() ? "1" : "2") + "\n my_children[0]: pw.v\n" +
                           std::string(second.empty() ? "" : " my_children[1]: pw.w\n") + " coords_l: 0\n coords_r: 1024\n coords_t: 768\n coords_b: 0\n}\n"
                           "ui_vehicle : pw.v {\n id: 300\n coords_l: " + std::to_string(int(place.left)) +
                           "\n coords_r: " + std::to_string(int(place.right)) + "\n coords_t: " +
                           std::to_string(int(place.top)) + "\n coords_b: " + std::to_string(int(place.bottom)) +
                           "\n layer: 1\n" + attrs + " my_parent: pw\n}\n";
        if (!second.empty())
            text += "ui_vehicle : pw.w {\n id: 301\n coords_l: 512\n coords_r: 1024\n coords_t: 768\n"
                    " coords_b: 0\n layer: 1\n" + second + " my_parent: pw\n}\n";
        text += "}\n";
        std::filesystem::create_directories(m_folder + "/ui");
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
    // The sample truck of definition 0 on a preview of the attributes, turned side on,
    // drawn until the X server shows it.
    ui_vehicle_u* show_truck(const std::string& attrs, const std::string& second = "")
    {
        ui_vehicle_u* view = open_preview(attrs, second);
        if (!view)
            return nullptr;
        view->blink = false;
        view->angle = 90.0f;
        EXPECT_FALSE(view->show_definition(0).is_empty()) << m_messages.all();
        EXPECT_NE(view->truck_preview(), nullptr) << m_messages.all();
        frames_until_drawn(256, 420);
        frame();
        return view;
    }
    static bool reddish(const rgb_t& c) { return c.r > c.g + 12 && c.r > c.b + 12; }
    static bool whitish(const rgb_t& c) { return c.r > 200 && c.g > 200 && c.b > 200; }
    // Light grey or brighter: the white trailer's mirror image under the floor's dark glaze.
    static bool lit(const rgb_t& c) { return c.r > 56 && c.g > 56 && c.b > 56; }
    // The rows of the plate in the columns from left to right: most of a row neither the
    // background nor the vehicle's colour (paint by default). False without a plate.
    bool plate_rows(int left, int right, int* top, int* bottom, bool (*vehicle)(const rgb_t&) = reddish) const
    {
        *top = *bottom = -1;
        for (int y = 0; y < 768; ++y) {
            int plate = 0;
            for (int x = left; x < right; ++x) {
                const rgb_t c = at(x, y);
                plate += !vehicle(c) && !display_test::near(c, display_test::BACKGROUND) ? 1 : 0;
            }
            if (plate > (right - left) / 5) {
                *top = y;
                if (*bottom < 0)
                    *bottom = y;
            }
        }
        return *bottom >= 0;
    }
    // How many pixels of the rectangle (reference units) are of the kind.
    int count_of(bool (*kind)(const rgb_t&), int left, int right, int top, int bottom) const
    {
        int n = 0;
        for (int y = bottom; y < top; ++y)
            for (int x = left; x < right; ++x)
                n += kind(at(x, y)) ? 1 : 0;
        return n;
    }
    int count_red(int left, int right, int top, int bottom) const
    {
        return count_of(reddish, left, right, top, bottom);
    }
    // The mean red of the reddish pixels of the rectangle (reference units); 0 without any.
    double mean_red(int left, int right, int top, int bottom) const
    {
        double sum = 0;
        int n = 0;
        for (int y = bottom; y < top; ++y)
            for (int x = left; x < right; ++x)
                if (reddish(at(x, y))) {
                    sum += at(x, y).r;
                    ++n;
                }
        return n ? sum / n : 0.0;
    }

    std::unique_ptr<game_proc_t> proc;
    std::unique_ptr<morva_test::vehicle_samples_t> truck_samples;
    owner_ptr_t<base_ctrl_u> world;
    owner_ptr_t<ui::window_u> preview_window;
    owner_ptr_t<vehicle_storage_u> trailers;  // the sample trailer's definition, for its preview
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
    click_at(int((yes.left + yes.right) / 2), int((yes.top + yes.bottom) / 2));
    EXPECT_EQ(proc->is_message_box_open(), 2u) << m_messages.all();
    EXPECT_FALSE(box->is_visible());
}

// A question stands over whatever window is open: its inside is opaque, so a white
// window behind it shows nowhere between its texts and buttons.
TEST_F(menu_display_test_t, the_box_is_opaque_over_a_white_window_behind_it)
{
    std::filesystem::create_directories(m_folder + "/ui");
    write_file("ui/behind.vkt",
               "VktNunit\n{\nui::window : bw {\n window_handler: null\n my_children: 1\n my_children[0]: bw.white\n"
               " coords_l: 0\n coords_r: 1024\n coords_t: 768\n coords_b: 0\n}\n"
               "ui::text : bw.white {\n text: \"<img src=/material/ui/white.mat xscale=stretch yscale=stretch>\"\n"
               " coords_l: 0\n coords_r: 1024\n coords_t: 768\n coords_b: 0\n layer: 0\n my_parent: bw\n}\n}\n");
    owner_ptr_t<ui::window_u> behind;
    behind.set(ui::winsert(string("menu"), string("behind"), 0, string("/ui/behind.vkt")));
    ASSERT_TRUE(behind) << m_messages.all();
    ui::wshow(behind.get(), 0);
    ASSERT_TRUE(proc->show_message_box(string("Title here"), string("Some text"), 3, 4, -1));
    proc->show_pending_message_box();
    frames_until_drawn(512, 300);
    ui::window_u* box = proc->message_box_window.get();
    ASSERT_TRUE(box->is_visible());
    // White where the box is not; the box's dark inside (0x1C, 0x22, 0x30) on the strip
    // between its text and its buttons, and beside its text.
    const rgb_t outside = at(100, 600);
    EXPECT_TRUE(outside.r > 240 && outside.g > 240 && outside.b > 240) << int(outside.r);
    const ui_rect_t text = box->get(ui::MSGBOX_TEXT, false)->get_coords();
    const ui_rect_t first = box->get(ui::MSGBOX_BUTTON_FIRST, false)->get_coords();
    const int strip = int((text.bottom + first.top) / 2);
    for (const auto& [x, y] : {std::pair{300, strip}, std::pair{512, strip}, std::pair{700, strip},
                               std::pair{int(text.left) - 6, int(text.top) - 30}}) {
        const rgb_t c = at(x, y);
        EXPECT_TRUE(std::abs(int(c.r) - 0x1C) <= 6 && std::abs(int(c.g) - 0x22) <= 6 && std::abs(int(c.b) - 0x30) <= 6)
            << x << ", " << y << ": " << int(c.r) << " " << int(c.g) << " " << int(c.b);
    }
    ui::whide(box);
    ui::whide(behind.get());
}

TEST_F(menu_display_test_t, a_truck_preview_shows_its_paint_above_the_plate_and_its_mirror_image_only_inside_it)
{
    ui_vehicle_u* view = show_truck("");
    ASSERT_NE(view, nullptr) << m_messages.all();
    int plate_top = -1, plate_bottom = -1;
    ASSERT_TRUE(plate_rows(0, 512, &plate_top, &plate_bottom)) << "the plate is drawn";
    ASSERT_LT(plate_top, 384) << "below the horizon";
    EXPECT_GT(count_red(0, 512, 768, plate_top + 1), 2000) << "the truck's paint above the plate";
    EXPECT_GT(count_red(0, 512, plate_top + 1, plate_bottom), 50) << "its mirror image on the plate";
    EXPECT_EQ(count_red(0, 512, plate_bottom, 0), 0) << "and none below the plate";
    // The plate's near half holds only the image: under the floor's glaze it is darker than
    // the truck, a reflection rather than a second truck upside down.
    const int plate_middle = (plate_top + plate_bottom) / 2;
    const double truck_red = mean_red(0, 512, 768, plate_top + 1);
    const double image_red = mean_red(0, 512, plate_middle, plate_bottom);
    EXPECT_GT(image_red, 0.0) << "the image shows in the plate's near half";
    EXPECT_LT(image_red, 0.7 * truck_red) << "and is darker than the truck";
    EXPECT_FALSE(m_messages.has("[r_effect")) << m_messages.all();
    EXPECT_FALSE(m_messages.has("[model]")) << m_messages.all();
}

TEST_F(menu_display_test_t, a_trailer_preview_shows_the_trailer_above_its_plate_and_its_mirror_image_only_inside_it)
{
    ui_vehicle_u* view = open_preview("");
    ASSERT_NE(view, nullptr) << m_messages.all();
    trailers.set(unit_system_t::get_default()->create_unit(vehicle_storage_u::unit_descriptor));
    ASSERT_EQ(unit_array_append_setup(trailers.get(), &trailer_vehicle_data_u::unit_descriptor,
                                      "/vehicle/trailer/trailer_storage.vkt"),
              3u)
        << m_messages.all();
    vehicle_u* owned = truck_samples->make_owned(static_cast<trailer_vehicle_data_u*>(trailers->get(0)), {});
    view->blink = false;
    view->angle = 90.0f;
    EXPECT_FALSE(view->show_vehicle(owned).is_empty()) << m_messages.all();
    ASSERT_NE(view->trailer_preview(), nullptr) << m_messages.all();
    frames_until_drawn(256, 420);
    frame();
    // The untextured sample trailer shows white.
    int plate_top = -1, plate_bottom = -1;
    ASSERT_TRUE(plate_rows(0, 512, &plate_top, &plate_bottom, whitish)) << "the trailer plate is drawn";
    ASSERT_LT(plate_top, 384) << "below the horizon";
    EXPECT_GT(count_of(whitish, 0, 512, 768, plate_top + 1), 2000) << "the trailer above the plate";
    // Its mirror image lies under the floor's dark glaze: light grey, not white.
    const int plate_middle = (plate_top + plate_bottom) / 2;
    EXPECT_GT(count_of(lit, 0, 512, plate_middle, plate_bottom), 50) << "its mirror image on the plate";
    EXPECT_EQ(count_of(whitish, 0, 512, plate_middle, plate_bottom), 0) << "darker than the trailer";
    EXPECT_EQ(count_of(lit, 0, 512, plate_bottom, 0), 0) << "and none below the plate";
    EXPECT_FALSE(m_messages.has("[r_effect")) << m_messages.all();
    EXPECT_FALSE(m_messages.has("[model]")) << m_messages.all();
}

TEST_F(menu_display_test_t, the_trailer_dealers_preview_shows_the_trailer_and_its_mirror_image_whole)
{
    // The preview's rectangle as the sample trailer dealer page places it.
    ui_rect_t place;
    {
        owner_ptr_t<ui::window_u> dealer;
        dealer.set(ui::winsert(string("notebook"), string("trailer_dealer"), 0, string("/ui/notebook/trailer_dealer.vkt")));
        ASSERT_TRUE(dealer) << m_messages.all();
        ui::view_u* preview = dealer->get(100, false);
        ASSERT_NE(preview, nullptr);
        place = preview->get_coords();
        ui::wremove(dealer.get());
    }
    ui_vehicle_u* view = open_preview("", "", place);
    ASSERT_NE(view, nullptr) << m_messages.all();
    trailers.set(unit_system_t::get_default()->create_unit(vehicle_storage_u::unit_descriptor));
    ASSERT_EQ(unit_array_append_setup(trailers.get(), &trailer_vehicle_data_u::unit_descriptor,
                                      "/vehicle/trailer/trailer_storage.vkt"),
              3u)
        << m_messages.all();
    vehicle_u* owned = truck_samples->make_owned(static_cast<trailer_vehicle_data_u*>(trailers->get(0)), {});
    view->blink = false;
    const int left = int(place.left), right = int(place.right), top = int(place.top), bottom = int(place.bottom);
    // At the dealer's first angle: the white trailer above the plate and its mirror image
    // (light grey) on it, neither reaching the view's bottom rows, where they would show
    // cut off. (The dark plate itself runs on past the view's edge.)
    view->angle = 209.0f;
    EXPECT_FALSE(view->show_vehicle(owned).is_empty()) << m_messages.all();
    frames_until_drawn((left + right) / 2, (top + bottom) / 2);
    frame();
    frame();
    EXPECT_GT(count_of(whitish, left, right, top, bottom), 2000) << "the trailer";
    EXPECT_GT(count_of(lit, left, right, top, bottom), count_of(whitish, left, right, top, bottom))
        << "and its mirror image";
    EXPECT_EQ(count_of(lit, left, right, bottom + 4, bottom), 0) << "cut at the bottom";
}

TEST_F(menu_display_test_t, a_shadow_only_view_shows_a_dimmer_reflection)
{
    ui_vehicle_u* view = show_truck(" plate_visible: false\n shadow_only: true\n");
    ASSERT_NE(view, nullptr) << m_messages.all();
    // The truck stands on the floor line; its mirror image hangs below it.
    int lowest = 768;
    for (int y = 0; y < 768; ++y)
        if (count_red(0, 512, y + 1, y) > 20) {
            lowest = y;
            break;
        }
    int highest = 0;
    for (int y = 767; y >= 0; --y)
        if (count_red(0, 512, y + 1, y) > 20) {
            highest = y;
            break;
        }
    ASSERT_LT(lowest, highest);
    // The upper half of the truck's rows is the truck, the lower half its image.
    const int middle = (lowest + highest) / 2;
    double truck = 0, image = 0;
    int truck_n = 0, image_n = 0;
    for (int y = lowest; y <= highest; ++y)
        for (int x = 0; x < 512; ++x) {
            const rgb_t c = at(x, y);
            if (c.r <= c.g + 12)
                continue;
            (y > middle ? truck : image) += c.r;
            ++(y > middle ? truck_n : image_n);
        }
    ASSERT_GT(truck_n, 1000);
    ASSERT_GT(image_n, 200) << "the image shows";
    EXPECT_LT(image / image_n, 0.6 * truck / truck_n) << "and is dimmer";
}

TEST_F(menu_display_test_t, a_view_with_a_master_draws_the_masters_floor_and_mirror_image_but_no_truck)
{
    ui_vehicle_u* view = show_truck("", " master_id: 300\n");
    ASSERT_NE(view, nullptr) << m_messages.all();
    int plate_top = -1, plate_bottom = -1;
    ASSERT_TRUE(plate_rows(512, 1024, &plate_top, &plate_bottom)) << "the master's floor";
    EXPECT_GT(count_red(512, 1024, plate_top + 1, plate_bottom), 50) << "with the master's mirror image";
    EXPECT_EQ(count_red(512, 1024, 768, plate_top + 1), 0) << "and no truck of its own";
    EXPECT_GT(count_red(0, 512, 768, plate_top + 1), 2000) << "the master draws its truck";

    // Without the plate it draws nothing.
    static_cast<ui_vehicle_u*>(preview_window->get(301, false))->plate_visible = false;
    frame();
    EXPECT_EQ(count_red(512, 1024, 768, 0), 0);
    EXPECT_EQ(count_near(512, 1024, 768, 0, display_test::BACKGROUND), 512 * 768);
}

}  // namespace
