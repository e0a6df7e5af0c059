// notebook frame tests: the page stack and its Close/Back rules, holding the world while shown, the header, a single delivery's buttons, Escape and the emergency call
#include <gtest/gtest.h>

#include "game/actors/game_actor.h"
#include "game/actors/game_hud.h"
#include "game/ui/menus/notebook.h"
#include "game/ui/views/msgbox.h"
#include "game/ui/views/ui_map.h"
#include "game/ui/widgets/button.h"
#include "game/ui/widgets/list.h"
#include "game/vehicle/vehicle.h"
#include "game/vehicle/vehicle_accessory.h"
#include "host_api/host_api_binder.h"
#include "mvshared/cmd/cmd.h"
#include "mvshared/ui/ui_manager.h"
#include "tests/game/ui/menus/notebook_fixture.h"

using namespace morva;
using notebook_test::notebook_test_t;
using ui::notebook_base_hdl_u;

namespace {

// The action code these tests send to the Close button's id to stand for Escape; a click of the
// same button goes out as action code 2 instead.
constexpr ui::action_type_t KEY_UP = ui::action_type_t(8);

// A copy of the process's four suspend counters taken at one moment. Comparing two copies shows
// whether a show and its matching hide cancel out, whatever the counters held before.
struct counters_t {
    uint32_t update, physics, visibility, render;
    bool operator==(const counters_t& o) const
    {
        return update == o.update && physics == o.physics && visibility == o.visibility && render == o.render;
    }
};

}  // namespace

TEST(notebook_helpers, sell_prices_take_sixty_seven_percent_in_single_precision_down_to_tens)
{
    // The product is cut down to tens, not rounded to the nearest: 100 gives 67 and so 60, 12345
    // gives 8271.15 and so 8270, and 15 gives 10.05 and so 10.
    const struct {
        uint32_t value, price;
    } cases[] = {{100, 60}, {12345, 8270}, {0, 0}, {15, 10}, {1000000, 670000}};
    for (const auto& c : cases)
        EXPECT_EQ(notebook_base_hdl_u::sell_price_of(c.value), c.price) << c.value;
    // A missing vehicle is worth 0, so a caller may ask for the price with no truck at hand.
    EXPECT_EQ(notebook_base_hdl_u::vehicle_sell_price(nullptr), 0u);
}

TEST(notebook_helpers, age_bands_wrap_ages_below_twenty_one_into_the_top_band)
{
    // The ages sit on both sides of each limit: 21 to 28 is band 0, 29 to 35 band 1, 36 to 43 band
    // 2, and 44 upwards band 3. Ages 20 and 0 share band 3 with the oldest drivers, so a band of 3
    // alone does not tell that a driver is old.
    const struct {
        uint32_t age, band;
    } cases[] = {{20, 3}, {21, 0}, {28, 0}, {29, 1}, {35, 1}, {36, 2}, {43, 2}, {44, 3}, {70, 3}, {0, 3}};
    for (const auto& c : cases)
        EXPECT_EQ(notebook_base_hdl_u::driver_age_band(c.age), c.band) << c.age;
}

TEST(notebook_helpers, page_names_match_exactly)
{
    // The index is the page's place in the notebook's page table. A name in other case, an empty
    // one and a null pointer give -1, which a caller must check before using the result as an
    // index.
    EXPECT_EQ(ui::notebook_page_index("bank"), 8);
    EXPECT_EQ(ui::notebook_page_index("advance_time"), 15);
    EXPECT_EQ(ui::notebook_page_index("Bank"), -1);
    EXPECT_EQ(ui::notebook_page_index(""), -1);
    EXPECT_EQ(ui::notebook_page_index(nullptr), -1);
}

// Shared helpers of the frame tests. Showing goes through the game controller, not straight to the
// window, so that the tests meet the holding and releasing of the world that comes with it.
class notebook_frame_test_t : public notebook_test_t {
protected:
    counters_t counters() const
    {
        return {proc->update_suspend, proc->physics_suspend, proc->visibility_suspend, proc->render_suspend};
    }
    void show() { game->show_notebook(true); }
    ui::window_u* frame_window() const { return game->notebook_window.get(); }
};

TEST_F(notebook_frame_test_t, every_page_window_is_made_and_the_log_names_no_failed_window)
{
    ui::notebook_hdl_u* n = notebook();
    // The count is asserted, not just expected, because the loop below indexes the array up to it.
    // Slot i belongs to entry i of the page table, which lets a failure print the page's name.
    ASSERT_EQ(n->page_windows.count(), ui::NOTEBOOK_PAGE_COUNT);
    for (uint32_t i = 0; i < ui::NOTEBOOK_PAGE_COUNT; ++i)
        EXPECT_NE(n->page_windows[i].get(), nullptr) << ui::NOTEBOOK_PAGES[i].name;
    // The pages are made together with the notebook, so a window file that did not load or a view
    // that was not found has left its message in the log by now.
    EXPECT_EQ(messages.all().find("Failed"), std::string::npos) << messages.all();
    EXPECT_EQ(messages.all().find("has no view"), std::string::npos) << messages.all();
}

TEST_F(notebook_frame_test_t, open_page_takes_exact_names_and_the_default_title_for_an_empty_one)
{
    show();
    ui::notebook_hdl_u* n = notebook();
    // Neither an unknown name nor one in the wrong case opens anything: the stack stays empty and
    // the button keeps its Close label.
    n->open_page("no_such_page", "");
    n->open_page("Bank", "");
    EXPECT_EQ(n->page_stack.count(), 0u);
    EXPECT_EQ(text_of(frame_window(), ui::NOTEBOOK_CLOSE_BUTTON), "@@ui_close@@");

    // An empty title asks for the page's default one. With a page on the stack the button reads
    // Back and the start panel is hidden.
    n->open_page("bank", "");
    ASSERT_EQ(n->page_stack.count(), 1u);
    EXPECT_EQ(std::string(n->title_text().c_str()), "@@ui_bank_uc@@");
    EXPECT_TRUE(visible(page("bank")));
    EXPECT_EQ(text_of(frame_window(), ui::NOTEBOOK_CLOSE_BUTTON), "@@ui_back@@");
    EXPECT_FALSE(frame_window()->get(ui::NOTEBOOK_START_PANEL, false)->is_visible());

    // The header joins the titles of the stacked pages from the bottom up, and the caller is the
    // page just below the top: here bank, under event_log.
    n->open_page("event_log", "My log");
    EXPECT_EQ(std::string(n->title_text().c_str()), "@@ui_bank_uc@@ -> My log");
    EXPECT_STREQ(n->caller_page_name(), "bank");
}

TEST_F(notebook_frame_test_t, a_page_opened_from_the_world_closes_the_notebook_and_one_opened_from_a_page_returns)
{
    show();
    ui::notebook_hdl_u* n = notebook();
    // The service page asks for Close when it has no caller page, as it does from the world.
    n->open_page("service", "");
    EXPECT_STREQ(n->caller_page_name(), "");
    // The label changes what the click does. After this call the click hides the whole notebook
    // together with the page, whereas the truck page further down, also alone on the stack but not
    // relabelled, gives way to the start panel.
    n->set_close_label("@@ui_close@@");
    ASSERT_TRUE(click(frame_window(), ui::NOTEBOOK_CLOSE_BUTTON));
    EXPECT_FALSE(notebook_visible());
    EXPECT_FALSE(visible(page("service")));

    show();
    n->open_page("truck", "");
    n->open_page("service", "");
    EXPECT_STREQ(n->caller_page_name(), "truck");
    // Two pages are stacked here, so the click takes off service alone: the stack goes from 2 to
    // 1, truck shows again and the header drops back to its title.
    ASSERT_TRUE(click(frame_window(), ui::NOTEBOOK_CLOSE_BUTTON));
    EXPECT_TRUE(notebook_visible());
    ASSERT_EQ(n->page_stack.count(), 1u);
    EXPECT_TRUE(visible(page("truck")));
    EXPECT_FALSE(visible(page("service")));
    EXPECT_EQ(std::string(n->title_text().c_str()), "@@ui_truck_man@@");

    // The last page closed: the start panel again, then Close hides the notebook.
    ASSERT_TRUE(click(frame_window(), ui::NOTEBOOK_CLOSE_BUTTON));
    EXPECT_TRUE(notebook_visible());
    EXPECT_TRUE(frame_window()->get(ui::NOTEBOOK_START_PANEL, false)->is_visible());
    EXPECT_EQ(text_of(frame_window(), ui::NOTEBOOK_CLOSE_BUTTON), "@@ui_close@@");
    ASSERT_TRUE(click(frame_window(), ui::NOTEBOOK_CLOSE_BUTTON));
    EXPECT_FALSE(notebook_visible());
}

TEST_F(notebook_frame_test_t, show_hide_and_destruction_while_shown_pair_the_counters_and_the_sound_tag)
{
    // The starting values are kept and compared with, since the test does not rely on the counters
    // being zero.
    const counters_t before = counters();
    show();
    // A show raises each of the four counters by exactly one. A show that raised one twice, or a
    // hide that missed one, would leave that part of the world suspended after the notebook has
    // gone.
    EXPECT_TRUE(counters() == (counters_t{before.update + 1, before.physics + 1, before.visibility + 1, before.render + 1}));
    EXPECT_EQ(sound_tag(), ui::NOTEBOOK_SOUND_TAG);
    EXPECT_EQ(ui::pindex(), 2);
    notebook()->open_page("bank", "");
    // The notebook is hidden with the bank page still open, so the hide has to take the page's
    // window along as well as give back the counters and the sound tag.
    game->show_notebook(false);
    EXPECT_TRUE(counters() == before);
    EXPECT_EQ(sound_tag(), ui::WORLD_SOUND_TAG);
    EXPECT_FALSE(visible(page("bank")));
    EXPECT_EQ(ui::pindex(), -1);

    // The game ends while the notebook shows: its destruction gives the world back.
    show();
    // No hide is called this time. The owner lets go of the window and the garbage is cleaned
    // before the counters are read, so the release has to come from the destruction itself.
    game->notebook_window.clear();
    unit_system_t::clean_garbage();
    EXPECT_TRUE(counters() == before);
    EXPECT_EQ(sound_tag(), ui::WORLD_SOUND_TAG);
}

TEST_F(notebook_frame_test_t, the_header_shows_money_and_clock_and_the_log_button_its_unread_count)
{
    economy->bank->money_account = 1234567;
    // The game time counts minutes: 1440 is one full day and 9 * 60 + 5 is 545 more, 1985 in
    // total. Day 0 is a Monday, so the clock reads Tuesday 09:05.
    economy->game_time = 1440 + 9 * 60 + 5;
    economy->game_log->add_message("one", LOG_GREY);
    economy->game_log->add_message("two", LOG_GREY);
    show();
    EXPECT_EQ(text_of(frame_window(), ui::NOTEBOOK_MONEY), "1,234,567");
    EXPECT_EQ(text_of(frame_window(), ui::NOTEBOOK_CLOCK), "@@ui_tue@@ 09:05");
    EXPECT_EQ(text_of(frame_window(), ui::NOTEBOOK_EVENT_LOG_BUTTON), "@@ui_view_event_log@@ (2)");
}

TEST_F(notebook_frame_test_t, a_single_delivery_leaves_only_the_world_map_and_the_emergency_call)
{
    // Difficulty 0 marks a single delivery; the fixture's career starts at 1.
    economy->difficulty_level = 0;
    show();
    // The list leaves out 108, the world map's button, which stays active. These buttons are made
    // inactive, while the advance time button is hidden altogether.
    for (unsigned id : {100u, 101u, 102u, 103u, 104u, 105u, 106u, 107u, 109u})
        EXPECT_FALSE(frame_window()->get(id, false)->is_active()) << id;
    EXPECT_TRUE(frame_window()->get(108, false)->is_active());
    EXPECT_TRUE(frame_window()->get(ui::NOTEBOOK_EMERGENCY_BUTTON, false)->is_active());
    EXPECT_FALSE(frame_window()->get(ui::NOTEBOOK_ADVANCE_TIME_BUTTON, false)->is_visible());
    // The restriction lies on the buttons, not on the pages: code can still open the bank. Opening
    // a page also updates the frame, and that must not bring the advance time button back.
    notebook()->open_page("bank", "");
    EXPECT_TRUE(visible(page("bank")));
    EXPECT_FALSE(frame_window()->get(ui::NOTEBOOK_ADVANCE_TIME_BUTTON, false)->is_visible());

    // The difficulty is changed while the notebook is hidden, and the next show has to restore the
    // buttons the earlier one switched off.
    game->show_notebook(false);
    economy->difficulty_level = 1;
    show();
    EXPECT_TRUE(frame_window()->get(100, false)->is_active());
    EXPECT_TRUE(frame_window()->get(ui::NOTEBOOK_ADVANCE_TIME_BUTTON, false)->is_visible());
}

TEST_F(notebook_frame_test_t, page_buttons_open_their_pages)
{
    show();
    ASSERT_TRUE(click(frame_window(), 109));
    EXPECT_TRUE(visible(page("bank")));
    // Clicked with the bank page open, so the button has to work from a page as well as from the
    // start panel.
    ASSERT_TRUE(click(frame_window(), ui::NOTEBOOK_ADVANCE_TIME_BUTTON));
    EXPECT_TRUE(visible(page("advance_time")));
    // The advance time page hides its own button.
    EXPECT_FALSE(frame_window()->get(ui::NOTEBOOK_ADVANCE_TIME_BUTTON, false)->is_visible());
}

// The pointer reaches a page button however it came: resting first on the panel behind the
// buttons (a view under the pointer holds the window's mouse until the pointer leaves it)
// must not keep the buttons from hearing it.
TEST_F(notebook_frame_test_t, page_buttons_answer_a_pointer_coming_over_the_panel)
{
    const struct {
        unsigned id;
        const char* page;
    } cases[] = {{107, "event_log"}, {109, "bank"}, {100, "company"}};
    for (const auto& c : cases) {
        show();
        ui::window_u* w = frame_window();
        ui::view_u* button = w->get(c.id, false);
        ASSERT_TRUE(button);
        // The middle of the button is taken from its own coordinates, so the click follows the
        // button if the sample window file moves it.
        const auto r = button->get_coords();
        pointer_click(w, 600, 80, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
        EXPECT_TRUE(visible(page(c.page))) << c.id;
        // Hiding empties the page stack, so the next case again finds the start panel with its
        // buttons and not the page just opened.
        game->show_notebook(false);
    }
}

TEST_F(notebook_frame_test_t, escape_closes_the_top_page_but_only_starts_the_guard_while_a_box_is_open)
{
    show();
    ui::notebook_hdl_u* n = notebook();
    n->open_page("bank", "");
    ASSERT_TRUE(proc->show_message_box(string("t"), string("x"), ui::MSGBOX_CLOSE_ONLY, 0, -1));
    box_frame();
    // With a message box open, Escape belongs to the box. The notebook keeps its page and starts
    // the guard time, so that the key press that closes the box does not go on to close the page
    // too.
    act(frame_window(), ui::NOTEBOOK_CLOSE_BUTTON, KEY_UP, 1);
    EXPECT_EQ(n->page_stack.count(), 1u);
    EXPECT_FLOAT_EQ(n->escape_guard, ui::ESCAPE_GUARD_SECONDS);

    box_action(ui::MSGBOX_BUTTON_CLOSE, ui::action_type_t(2), 1);
    // The guard is set to zero by hand in place of waiting it out; while it runs, the next Escape
    // would be ignored and the page would stay.
    n->escape_guard = 0.0f;
    act(frame_window(), ui::NOTEBOOK_CLOSE_BUTTON, KEY_UP, 1);
    EXPECT_EQ(n->page_stack.count(), 0u);
    // A second Escape within the guard does nothing.
    act(frame_window(), ui::NOTEBOOK_CLOSE_BUTTON, KEY_UP, 1);
    // The stack is already empty here, and closing on an empty stack hides the notebook. It stays
    // visible because the Escape before this one started the guard again.
    EXPECT_TRUE(notebook_visible());
}

TEST_F(notebook_frame_test_t, the_emergency_call_checks_the_money_before_asking)
{
    show();
    // With 100 on the account the call ends in a plain notice and no question is left pending, so
    // closing that box cannot order the service.
    economy->bank->money_account = 100;
    ASSERT_TRUE(click(frame_window(), ui::NOTEBOOK_EMERGENCY_BUTTON));
    box_frame();
    EXPECT_FALSE(notebook()->confirm_pending);
    EXPECT_EQ(text_of(box_window(), ui::MSGBOX_TEXT), "@@ui_not_enough_money@@");
    box_action(ui::MSGBOX_BUTTON_CLOSE, ui::action_type_t(2), 1);

    // With enough money the click opens a confirmation instead. The pending flag and the id 2
    // record which question is open, so that the answer can be matched to it.
    economy->bank->money_account = 100000;
    ASSERT_TRUE(click(frame_window(), ui::NOTEBOOK_EMERGENCY_BUTTON));
    box_frame();
    EXPECT_TRUE(notebook()->confirm_pending);
    EXPECT_EQ(notebook()->confirm_id, 2u);
    EXPECT_EQ(text_of(box_window(), ui::MSGBOX_TITLE), "@@ui_confirmation@@");
}

TEST_F(notebook_frame_test_t, the_forced_notebook_opens_on_the_event_log_and_after_a_game_over_close_exits)
{
    // The end of the career shows the notebook by itself, marks it as forced and puts the event
    // log on the stack without a click.
    game->end_career();
    EXPECT_TRUE(game->notebook_forced);
    EXPECT_TRUE(notebook_visible());
    ui::notebook_hdl_u* n = notebook();
    ASSERT_EQ(n->page_stack.count(), 1u);
    // The index is signed and the stack's page is not. A name missing from the table would turn
    // from -1 into the largest 32-bit value and fail the comparison rather than match page 0.
    EXPECT_EQ(n->page_stack[0].page, uint32_t(ui::notebook_page_index("event_log")));
    EXPECT_TRUE(visible(page("event_log")));
    // A game over shows no advance time button.
    EXPECT_FALSE(frame_window()->get(ui::NOTEBOOK_ADVANCE_TIME_BUTTON, false)->is_visible());
    // The counter is static and shared by the tests, so this check also shows that no count was
    // carried over before the click.
    EXPECT_EQ(exits, 0);
    // One click is enough although a page is open: after a game over, Close runs the exit command
    // instead of going back to the start panel.
    ASSERT_TRUE(click(frame_window(), ui::NOTEBOOK_CLOSE_BUTTON));
    EXPECT_EQ(exits, 1);
}

TEST_F(notebook_frame_test_t, the_heads_up_display_reaches_the_notebook_through_the_controller)
{
    // The display works through this narrow interface and knows neither the window nor its
    // handler.
    notebook_access_t* access = game->notebook_access();
    ASSERT_NE(access, nullptr);
    access->show_notebook(true);
    access->open_page("job_offer", "");
    EXPECT_TRUE(notebook_visible());
    EXPECT_TRUE(visible(page("job_offer")));
    game->show_notebook(false);

    access->show_notebook(true);
    // A title handed in replaces the page's default one. It stands alone in the header, without
    // the job offer's in front, because the hide above emptied the stack.
    access->open_page("parking_lot", "@@ui_garage_uc@@");
    EXPECT_EQ(std::string(notebook()->title_text().c_str()), "@@ui_garage_uc@@");
    access->open_page("unknown", "");
    EXPECT_EQ(notebook()->page_stack.count(), 1u);
    access->show_notebook(false);
    EXPECT_FALSE(notebook_visible());

    // Without a notebook window the controller hands out null, so a caller has to check the
    // pointer before each use.
    game->notebook_window.clear();
    EXPECT_EQ(game->notebook_access(), nullptr);
}

TEST_F(notebook_frame_test_t, context_records_keep_live_units_only)
{
    ui::notebook_hdl_u* n = notebook();
    EXPECT_FALSE(n->has_context());
    ui::page_context_t context;
    context.kind = 4;
    // Both 32-bit halves hold set bits, so a record that kept just one half of the position would
    // fail the comparison below.
    context.position = 0x0102030004000500ull;
    vehicle_u* vehicle = make<vehicle_u>();
    context.first.set(vehicle);
    n->push_context(context);
    ASSERT_TRUE(n->has_context());
    EXPECT_EQ(n->top_context().kind, 4u);
    EXPECT_EQ(n->top_context().position, context.position);
    EXPECT_EQ(n->top_context().first.get(), vehicle);
    // make() put the vehicle's owner at the end of the held list, so this destroys the vehicle.
    // The record refers to it without owning it and reads null from then on, while the record
    // itself stays on the stack.
    held.back().clear();
    EXPECT_EQ(n->top_context().first.get(), nullptr);
    n->pop_context();
    EXPECT_FALSE(n->has_context());
    // A show starts with no records.
    n->push_context(context);
    game->show_notebook(true);
    EXPECT_FALSE(n->has_context());
}

TEST_F(notebook_frame_test_t, accessories_are_found_by_class_after_the_previous_one_and_described)
{
    vehicle_u* vehicle = make<vehicle_u>();
    unit_system_t* system = unit_system_t::get_default();
    // The brakes stand between two engines, so the search has to pass over an accessory of another
    // class to reach the second engine.
    const unit_descriptor_t* kinds[] = {&vehicle_engine_accessory_u::unit_descriptor,
                                        &vehicle_brakes_accessory_u::unit_descriptor,
                                        &vehicle_engine_accessory_u::unit_descriptor};
    for (const unit_descriptor_t* kind : kinds) {
        vehicle->accessories.resize(vehicle->accessories.count() + 1);
        vehicle->accessories.last().set(system->create_unit(*kind));
    }
    vehicle_accessory_u* first = vehicle->accessories.get(0);
    vehicle_accessory_u* third = vehicle->accessories.get(2);
    // A null previous accessory starts the search at the front; passing each result back in walks
    // through the matches until null ends the walk. A null vehicle gives null at once.
    EXPECT_EQ(notebook_base_hdl_u::find_unit_of_type_after(vehicle, vehicle_engine_accessory_u::unit_descriptor, nullptr),
              first);
    EXPECT_EQ(notebook_base_hdl_u::find_unit_of_type_after(vehicle, vehicle_engine_accessory_u::unit_descriptor, first),
              third);
    EXPECT_EQ(notebook_base_hdl_u::find_unit_of_type_after(vehicle, vehicle_engine_accessory_u::unit_descriptor, third),
              nullptr);
    EXPECT_EQ(notebook_base_hdl_u::find_unit_of_type_after(nullptr, vehicle_engine_accessory_u::unit_descriptor, nullptr),
              nullptr);
    // The same rule as for the plain sell price: 67 percent of 12345 is 8271.15, cut down to 8270.
    first->price = 12345;
    EXPECT_EQ(notebook_base_hdl_u::accessory_sell_price(first), 8270u);

    // The description block: the name, then six lines, missing ones empty.
    first->name = "V8";
    // Two of the six lines are given. The views of the others must be emptied, or they would go on
    // showing the text of the accessory described before.
    first->info.resize(2);
    first->info[0] = "line one";
    first->info[1] = "line two";
    ui::notebook_hdl_u* n = notebook();
    ui::window_u* w = frame_window();
    // The frame's buttons 100 to 106 stand in for a page's seven description views.
    n->show_vehicle_description(first, 100);
    EXPECT_EQ(text_of(w, 100), "V8");
    EXPECT_EQ(text_of(w, 101), "line one");
    EXPECT_EQ(text_of(w, 102), "line two");
    EXPECT_EQ(text_of(w, 103), "");
    // A null accessory clears the block, which is how a page shows that nothing is selected.
    n->show_vehicle_description(nullptr, 100);
    EXPECT_EQ(text_of(w, 100), "");
}

TEST_F(notebook_frame_test_t, a_view_missing_from_a_page_file_is_reported_once_with_the_file_and_skipped)
{
    // A bank page file with its loan list only.
    game->notebook_window.clear();
    // The old notebook and its pages must be gone before the new one is inserted, since the pages
    // are made from their files along with the notebook.
    unit_system_t::clean_garbage();
    write_window("/ui/notebook/bank.vkt", "nb_bank",
                 {{"nb_bank.loans", "ui::list_common", "nb_bank", widget_test::at(100, 240, 600, 644, 452)}}, true, "",
                 "bank_hdl");
    game->notebook_window.set(ui::winsert(string("menu"), string("notebook"), 64, string("/ui/notebook.vkt")));
    ASSERT_NE(notebook(), nullptr);
    // One loan gives the list a row to show, which lets the end of the test tell a filled list
    // from one left out because of the missing views.
    economy->bank->loans.resize(1);
    economy->bank->loans.last().set(unit_system_t::get_default()->create_unit(bank_loan_u::unit_descriptor));
    // The page is opened twice because a single pass could not show that the second opening stays
    // silent.
    for (int i = 0; i < 2; ++i) {
        game->show_notebook(true);
        notebook()->open_page("bank", "");
        game->show_notebook(false);
    }
    const std::string log = messages.all();
    const std::string report = "The window file '/ui/notebook/bank.vkt' has no view 214.";
    const size_t first = log.find(report);
    ASSERT_NE(first, std::string::npos) << log;
    // Searching on from one character past the first report finds a second one if there is any.
    EXPECT_EQ(log.find(report, first + 1), std::string::npos) << log;
    ui::view_u* list = page("bank")->get(100, false);
    ASSERT_NE(list, nullptr);
    // The cast holds because the file written above makes view 100 a list. One row after two
    // openings means that the list was filled despite the missing views and emptied before it was
    // filled again.
    EXPECT_EQ(static_cast<ui::list_u*>(list)->count(), 1u);
}

TEST_F(notebook_frame_test_t, the_page_base_class_is_not_registered_so_no_window_file_can_name_it)
{
    write_window("/ui/base_page.vkt", "bp", {{"bp.x", "ui::text_common", "bp", widget_test::at(1, 0, 10, 10, 0)}}, true,
                 "", "notebook_base_hdl");
    owner_ptr_t<ui::window_u> w;
    w.set(ui::winsert(string("test"), string("bp"), 0, string("/ui/base_page.vkt")));
    // Either outcome will do: no window at all, or a window left without a handler.
    EXPECT_TRUE(!w || w->get_handler() == nullptr);
}

TEST_F(notebook_frame_test_t, the_ui_command_shows_the_notebook)
{
    ASSERT_TRUE(_cmd_execute);
    // The command is run at once instead of being queued, so its effect can be checked on the next
    // line without running a frame.
    _cmd_execute(string("ui s notebook:menu"), CMD_IMMEDIATE);
    EXPECT_TRUE(notebook_visible()) << messages.all();
    EXPECT_EQ(sound_tag(), ui::NOTEBOOK_SOUND_TAG);
}

TEST_F(notebook_frame_test_t, the_heads_up_display_hides_while_the_notebook_shows_and_comes_back_with_its_map_reset)
{
    game_hud_t* hud = game->actor->get_hud();
    ASSERT_NE(hud->window(), nullptr) << messages.all();
    // The display is shown first, as otherwise its being hidden under the notebook would prove
    // nothing.
    hud->show(true);
    ASSERT_TRUE(hud->window()->is_visible());
    ui::ui_map_u* map = hud->navigation_map();
    ASSERT_NE(map, nullptr) << "view 600 of the display is its navigation map";
    // A centre other than the reset value is stored, so that the comparison at the end can succeed
    // only if the reset took place.
    map->collection_centre = vec3(1, 2, 3);
    game->show_notebook(true);
    EXPECT_FALSE(hud->window()->is_visible());
    game->show_notebook(false);
    EXPECT_TRUE(hud->window()->is_visible());
    // The reset reaches the display's map, whose next build collects again.
    EXPECT_EQ(map->collection_centre, vec3(666666.625f, 666666.625f, 666666.625f));
}

TEST_F(notebook_frame_test_t, the_displays_service_window_opens_the_page_of_the_stored_kind)
{
    game_hud_t* hud = game->actor->get_hud();
    // The stored kind picks both the page and its title: 5 opens parking_lot under the garage
    // title and 4 opens advance_time as the hotel. With kind 0 the notebook still opens, but on
    // its start panel with no page.
    const struct {
        uint32_t kind;
        const char* page;
        const char* title;
    } cases[] = {{2, "job_offer", "@@ui_job_offer@@"}, {5, "parking_lot", "@@ui_garage_uc@@"},
                 {4, "advance_time", "@@ui_hotel@@"}, {0, nullptr, ""}};
    for (const auto& c : cases) {
        // Each case starts from a hidden notebook with an empty stack; otherwise the page of the
        // case before would still lie under the new one and the count of 1 would fail.
        game->show_notebook(false);
        // Kind 0 is stored by hiding the hint.
        if (c.kind == 0)
            hud->hide_service_hint();
        else
            hud->show_service_hint(c.kind);
        hud->open_service_window(true, false);
        EXPECT_TRUE(notebook_visible()) << c.kind;
        ui::notebook_hdl_u* n = notebook();
        if (!c.page) {
            EXPECT_EQ(n->page_stack.count(), 0u) << c.kind;
            continue;
        }
        ASSERT_EQ(n->page_stack.count(), 1u) << c.kind;
        EXPECT_EQ(n->page_stack[0].page, uint32_t(ui::notebook_page_index(c.page))) << c.kind;
        EXPECT_EQ(std::string(n->title_text().c_str()), c.title) << c.kind;
        EXPECT_TRUE(visible(page(c.page))) << c.kind;
    }
}
