// truck picker and showroom: scrolling by buttons and wheel, slot clicks, paint swatches and the showroom's buttons
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/ui/menus/truck_picker.h"
#include "game/ui/views/ui_vehicle.h"
#include "game/ui/widgets/button.h"
#include "game/ui/widgets/text.h"
#include "mvcore/units/unit_system.h"
#include "mvshared/ui/ui_manager.h"
#include "tests/game/ui/menus/menu_fixture.h"
#include "tests/sample_files.h"

using namespace morva;
using menu_test::menu_test_t;
using widget_test::at;

namespace morva::ui {

// A showroom whose truck list is a number of trucks named "T<i>" with a number of paints
// each, from a folder; the world is not asked.
class probe_showroom_hdl_u : public showroom_hdl_u {
    // The macro pair here and below gives the class its unit_descriptor and register_class,
    // through which a window file can name it as a handler.
    MV_UNIT_CLASS(probe_showroom_hdl_u, showroom_hdl_u)
public:
    // The overrides read static members because the handler is created while the window file
    // loads: a test has no object to set up beforehand, but it can set the statics.
    uint32_t truck_count() override { return trucks; }
    // An index past the names gives an empty string instead of reading beyond the vector, so
    // trucks may be set higher than the number of names.
    string truck_name(uint32_t truck) override { return truck < names.size() ? string(names[truck].c_str()) : string(); }
    uint32_t paint_count(uint32_t) override { return paints; }
    string paint_folder(uint32_t) override { return string("/vehicle/truck/t"); }

    // Statics outlive a test, so SetUp puts them back to 10 trucks and 6 paints before the next
    // one.
    static uint32_t trucks;
    static uint32_t paints;
    static std::vector<std::string> names;
};

uint32_t probe_showroom_hdl_u::trucks = 10;
uint32_t probe_showroom_hdl_u::paints = 6;
std::vector<std::string> probe_showroom_hdl_u::names;

MV_UNIT_DEFINE(probe_showroom_hdl_u)

}  // namespace morva::ui

namespace {

using ui::probe_showroom_hdl_u;

class picker_test_t : public menu_test_t {
protected:
    void SetUp() override
    {
        menu_test_t::SetUp();
        if (HasFatalFailure())
            return;
        // Must come before open_showroom, whose window file names this class as its handler.
        probe_showroom_hdl_u::register_class(unit_system_t::get_default()->get_bank());
        probe_showroom_hdl_u::trucks = 10;
        probe_showroom_hdl_u::paints = 6;
        probe_showroom_hdl_u::names.clear();
        for (unsigned i = 0; i < 10; ++i)
            probe_showroom_hdl_u::names.push_back("T" + std::to_string(i));
    }
    void TearDown() override
    {
        // The page holds the handler, so it is released and collected before the handler's class
        // leaves the bank.
        page.clear();
        unit_system_t::clean_garbage();
        unit_system_t::get_default()->get_bank().unregister_class(probe_showroom_hdl_u::unit_descriptor);
        menu_test_t::TearDown();
    }

    // The showroom page: truck slots stacked from (100, 300, 700, 600) down by 110, paint
    // slots from (400, 500, 700, 650) down by 60, each with its frame.
    probe_showroom_hdl_u* open_showroom()
    {
        std::vector<widget_test::unit_line_t> units = {
            {"s_back", "ui::button_common", "s", at(200, 0, 90, 40, 10)},
            {"s_turn", "ui::button_common", "s", at(210, 0, 90, 80, 50)},
            {"s_preview", "ui::view", "s", at(300, 600, 1000, 700, 300)},
            {"s_name", "ui::text", "s", at(400, 600, 1000, 760, 720)},
            {"s_back_value", "ui::text", "s", at(800, 0, 10, 10, 0)},
            {"s_prev_truck", "ui::button_common", "s", at(130, 0, 90, 700, 650)},
            {"s_next_truck", "ui::button_common", "s", at(135, 0, 90, 400, 350)},
            {"s_prev_paint", "ui::button_common", "s", at(140, 520, 580, 700, 650)},
            {"s_next_paint", "ui::button_common", "s", at(145, 520, 580, 500, 450)},
        };
        // The three buttons share one place. That does no harm here, as the tests press them by id
        // and not by position.
        for (unsigned b : {810u, 820u, 830u})
            units.push_back({"s_bg" + std::to_string(b), "ui::button_common", "s", at(b, 0, 90, 120, 90)});
        // Slot k has its text at id 500 + 10k and its selection frame one id higher. Slot 2 is 520
        // and 521, from 480 down to 380, with a gap of 10 between slots.
        for (unsigned k = 0; k < 3; ++k) {
            const float top = 700.0f - 110.0f * k;
            units.push_back({"s_truck" + std::to_string(k), "ui::text", "s", at(500 + 10 * k, 100, 300, top, top - 100)});
            units.push_back({"s_tframe" + std::to_string(k), "ui::view", "s", at(501 + 10 * k, 100, 300, top, top - 100)});
        }
        // The paint slots follow the same scheme from id 600. Slot 2 is 620 and 621, from 580 down
        // to 530, and slot 3 ends at 470.
        for (unsigned k = 0; k < 4; ++k) {
            const float top = 700.0f - 60.0f * k;
            units.push_back({"s_paint" + std::to_string(k), "ui::text", "s", at(600 + 10 * k, 400, 500, top, top - 50)});
            units.push_back({"s_pframe" + std::to_string(k), "ui::view", "s", at(601 + 10 * k, 400, 500, top, top - 50)});
        }
        write_window("/ui/showroom.vkt", "s", units, true, "", "probe_showroom_hdl");
        page.set(ui::winsert(string("menu"), string("showroom"), 0, string("/ui/showroom.vkt")));
        if (!page)
            return nullptr;
        ui::wshow(page.get(), 0);
        // The cast is unchecked and holds only because the file written above names
        // probe_showroom_hdl as its handler.
        return static_cast<probe_showroom_hdl_u*>(page->get_handler());
    }
    ui::view_u* page_view(unsigned id) { return page->get(id, false); }
    // Also an unchecked cast: use it only with ids of ui::text views, here 400, 800 and the slot
    // texts.
    std::string text(unsigned id) { return static_cast<ui::text_u*>(page_view(id))->text.c_str(); }
    // Id 0 sends the action from the window itself, as for wheel, mouse and key input that the
    // handler must place by x and y. Another id sends it from that view. The result tells whether
    // the action was handled.
    bool act(unsigned id, ui::action_type_t code, float x = 0, float y = 0, int value = 0)
    {
        ui::act_param_t param;
        param.x = x;
        param.y = y;
        param.value = value;
        return page->action(id ? page_view(id) : page.get(), code, &param);
    }
    // Sends the button's action without coordinates, so it tests what the handler does with a
    // button and not whether a pointer would hit it.
    bool press(unsigned id) { return act(id, ui::action_type_t(2)); }

    owner_ptr_t<ui::window_u> page;
};

// With 10 trucks and 3 slots the first shown truck can be at most 10 - 3 = 7, so seven presses
// lead from T0..T2 to T7..T9.
TEST_F(picker_test_t, the_truck_buttons_scroll_to_the_last_three_and_the_strips_show_their_slots)
{
    probe_showroom_hdl_u* room = open_showroom();
    ASSERT_NE(room, nullptr) << messages.all();
    EXPECT_EQ(text(500), "truck|T0");
    EXPECT_EQ(text(520), "truck|T2");
    EXPECT_TRUE(page_view(501)->is_visible()) << "the selected truck's frame";
    EXPECT_FALSE(page_view(511)->is_visible());
    EXPECT_FALSE(page_view(130)->is_active());
    for (unsigned i = 0; i < 7; ++i) {
        EXPECT_TRUE(page_view(135)->is_active()) << i;
        EXPECT_TRUE(press(135));
    }
    EXPECT_EQ(room->first_truck, 7u);
    EXPECT_FALSE(page_view(135)->is_active());
    EXPECT_TRUE(page_view(130)->is_active());
    EXPECT_EQ(text(500), "truck|T7");
    EXPECT_EQ(text(520), "truck|T9");
    EXPECT_FALSE(page_view(501)->is_visible()) << "truck 0 is scrolled away";
    EXPECT_EQ(room->selected_truck, 0u) << "scrolling selects nothing";
    // One press more must change nothing: a first truck of 8 would leave the last slot without a
    // truck.
    press(135);
    EXPECT_EQ(room->first_truck, 7u);
}

// The rows build on each other, each starting from the scroll positions the row before left. The
// paints stop at 6 - 4 = 2, and the last row is still reported as handled though it scrolls
// nothing.
TEST_F(picker_test_t, the_wheel_scrolls_the_strip_under_the_pointer_and_is_handled_elsewhere)
{
    probe_showroom_hdl_u* room = open_showroom();
    ASSERT_NE(room, nullptr);
    struct {
        ui::action_type_t code;
        float x, y;
        uint32_t first_truck, first_paint;
    } const cases[] = {
        {ui::act_wheel_down, 200, 650, 1, 0},  // over the first truck slot
        {ui::act_wheel_down, 100, 380, 2, 0},  // the strip's lower left corner
        {ui::act_wheel_up, 300, 595, 1, 0},    // between two truck slots: still the strip
        {ui::act_wheel_down, 450, 480, 1, 1},  // over the last paint slot
        {ui::act_wheel_down, 450, 690, 1, 2},  // the paints stop at count - 4
        {ui::act_wheel_down, 450, 690, 1, 2},
        {ui::act_wheel_up, 800, 100, 1, 2},    // elsewhere
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(act(0, c.code, c.x, c.y)) << c.x << ", " << c.y;
        EXPECT_EQ(room->first_truck, c.first_truck) << c.x << ", " << c.y;
        EXPECT_EQ(room->first_paint, c.first_paint) << c.x << ", " << c.y;
    }
}

TEST_F(picker_test_t, a_truck_click_selects_it_with_paint_zero_and_a_paint_click_selects_the_paint)
{
    probe_showroom_hdl_u* room = open_showroom();
    ASSERT_NE(room, nullptr);
    // Paint 0 is a plain colour and has no material of its own, so slot 1, which shows paint 1,
    // uses ui_paint0.mat: the number in the file is one below the paint's.
    EXPECT_EQ(text(610), "<img src=/vehicle/truck/t/ui_paint0.mat>");
    EXPECT_TRUE(act(0, ui::act_mouse_down, 450, 580));  // paint slot 2, top edge
    EXPECT_EQ(room->selected_paint, 2u);
    EXPECT_TRUE(page_view(621)->is_visible());
    // Scrolls the paints away from 0, so that the reset by the truck click below can be seen.
    act(0, ui::act_wheel_down, 450, 600);
    EXPECT_EQ(room->first_paint, 1u);

    // Slot 1 spans 590 to 490 and ends at 300 on the right, so this point lies on two edges at
    // once: the edges belong to the slot.
    EXPECT_TRUE(act(0, ui::act_mouse_down, 300, 490));  // truck slot 1, lower right corner
    EXPECT_EQ(room->selected_truck, 1u);
    EXPECT_EQ(room->selected_paint, 0u);
    EXPECT_EQ(room->first_paint, 0u);
    // Slot 0 shows paint 0 of the new truck as a stretched white material tinted with a colour,
    // not as a paint image.
    EXPECT_EQ(text(600), "<img src=/material/ui/white.mat xscale=stretch yscale=stretch color=ff0b0b8b>");
    EXPECT_TRUE(page_view(601)->is_visible());
    EXPECT_FALSE(page_view(621)->is_visible());
    EXPECT_TRUE(page_view(511)->is_visible());
    EXPECT_FALSE(page_view(501)->is_visible());
    EXPECT_EQ(text(400), "T1") << "the name of the shown truck";
}

TEST_F(picker_test_t, clicks_past_the_list_a_disabled_picker_and_two_trucks_move_nothing)
{
    // Set before the page opens, as the slots and the scroll buttons are filled from these counts
    // on opening.
    probe_showroom_hdl_u::trucks = 2;
    probe_showroom_hdl_u::paints = 2;
    probe_showroom_hdl_u* room = open_showroom();
    ASSERT_NE(room, nullptr);
    // Starts from truck 1, so that a stray selection of truck 0 or 2 would show.
    room->selected_truck = 1;
    act(0, ui::act_mouse_down, 200, 420);  // the third truck slot: no truck
    act(0, ui::act_mouse_down, 450, 580);  // the third paint slot: no paint
    EXPECT_EQ(room->selected_truck, 1u);
    EXPECT_EQ(room->selected_paint, 0u);
    EXPECT_FALSE(page_view(135)->is_active()) << "two trucks never scroll";
    EXPECT_FALSE(page_view(145)->is_active());
    press(135);
    act(0, ui::act_wheel_down, 200, 650);
    act(0, ui::act_wheel_down, 450, 690);
    // The counts are unsigned: a bare 2 - 3 would wrap to 4294967295 and allow scrolling, so a
    // list shorter than its strip has to be held at 0.
    EXPECT_EQ(room->first_truck, 0u);
    EXPECT_EQ(room->first_paint, 0u);

    // With 10 trucks there is something to scroll and to pick again, so what stays unchanged below
    // is due to picker_enabled alone. The handler is not told of the new count, hence the refresh.
    probe_showroom_hdl_u::trucks = 10;
    room->refresh_trucks();
    room->picker_enabled = false;
    EXPECT_FALSE(room->click_truck_slot(200, 650));
    press(135);
    EXPECT_EQ(room->selected_truck, 1u);
    EXPECT_EQ(room->first_truck, 0u);
}

TEST_F(picker_test_t, showroom_buttons_set_the_background_and_go_back_to_the_main_menu)
{
    probe_showroom_hdl_u* room = open_showroom();
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(text(800), "1") << "background 1 at creation";
    press(820);
    EXPECT_EQ(text(800), "2");
    press(830);
    EXPECT_EQ(text(800), "3");

    // Going back shows the window named main of class menu, so one has to exist before either way
    // back is tried.
    write_window("/ui/main_menu.vkt", "mm", {{"mm_x", "ui::view", "mm", at(1, 0, 10, 10, 0)}}, false);
    owner_ptr_t<ui::window_u> main_menu(ui::winsert(string("menu"), string("main"), 0, string("/ui/main_menu.vkt")));
    ASSERT_TRUE(main_menu);
    struct {
        ui::action_type_t code;
        unsigned view;
        int value;
    } const backs[] = {{ui::action_type_t(2), 200, 0}, {ui::act_key_down, 0, 1}};
    for (const auto& b : backs) {
        // Restores the starting state, so that the second way back is not passed by what the first
        // one did.
        ui::wshow(page.get(), 0);
        ui::whide(main_menu.get());
        EXPECT_TRUE(act(b.view, b.code, 0, 0, b.value));
        EXPECT_FALSE(page->is_visible());
        EXPECT_TRUE(main_menu->is_visible());
    }
    EXPECT_EQ(look_count(nullptr), 0u);
}

// The sample showroom's Turn box, clicked as a player clicks it: it shows its mark and turns
// the truck on the turntable; a second click stops it.
TEST_F(picker_test_t, the_sample_showrooms_turn_box_is_checked_by_a_click_and_turns_the_preview)
{
    // The sample page takes its text and button templates from these files, so they must be in
    // place before the templates are loaded.
    for (const char* kind : {"text", "button"})
        write_file(std::string("ui/template/") + kind + ".vkt",
                   sample_file("MORVA_DATA_DIR", std::string("ui/template/") + kind + ".vkt"));
    // The old manager is released and collected first, so that the new one can take the same fixed
    // name and read the files just written.
    templates.clear();
    unit_system_t::clean_garbage();
    templates.set(unit_system_t::get_default()->create_unit(ui::template_manager_u::unit_descriptor));
    ASSERT_TRUE(templates && templates->set_name(ui::template_manager_u::manager_name));
    templates->load_ui_templates();
    std::string file = sample_file("MORVA_DATA_DIR", "ui/showroom.vkt");
    const size_t handler = file.find("showroom_hdl : showroom.handler");
    ASSERT_NE(handler, std::string::npos);
    // Replaces only the 12 characters of the class name showroom_hdl. The unit's own name after
    // the colon stays, so references to it in the file still hold.
    file.replace(handler, 12, "probe_showroom_hdl");
    write_file("ui/showroom.vkt", file);
    page.set(ui::winsert(string("menu"), string("showroom"), 0, string("/ui/showroom.vkt")));
    ASSERT_TRUE(page) << messages.all();
    ui::wshow(page.get(), 0);

    // The sample file decides the types of these views, so the casts are checked: another type
    // gives null and fails the asserts below.
    auto* turn = dynamic_cast<ui::button_u*>(page_view(210));
    auto* preview = dynamic_cast<ui_vehicle_u*>(page_view(300));
    ASSERT_NE(turn, nullptr);
    ASSERT_NE(preview, nullptr);
    EXPECT_FALSE(turn->state);
    EXPECT_FALSE(preview->auto_rotate);
    const float x = (turn->coords_l + turn->coords_r) / 2, y = (turn->coords_t + turn->coords_b) / 2;
    // Unlike press, this goes through the window's event handling: a move onto the box, then
    // button down and up. So finding the view under the pointer and the button's own change of
    // state are tested as well.
    auto click = [&] {
        for (ui::event_t e : {mouse(x, y), mouse(x, y, 1, true), mouse(x, y, 1, false)})
            page->handle_event(&e);
    };
    click();
    EXPECT_TRUE(turn->state) << "the box shows its mark";
    EXPECT_TRUE(preview->auto_rotate);
    const float before = preview->angle;
    // The preview's turn depends on the frame time, so it is set by hand to a value other than
    // zero and the handler is called once in place of a running frame.
    proc->last_delta = 0.5;  // the game's frame time
    preview->handler();
    EXPECT_NE(preview->angle, before) << "the truck turns";
    click();
    EXPECT_FALSE(turn->state);
    EXPECT_FALSE(preview->auto_rotate);
}

}  // namespace
