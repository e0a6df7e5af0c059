// notebook on a display: the sample notebook over the world showing the bank page, a loan chosen by an injected click, the menu marking the page shown, and the drivers page beside the menu
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "game/control/game_ctrl.h"
#include "game/economy/economy.h"
#include "game/economy/game_log.h"
#include "game/game_proc.h"
#include "game/ui/menus/menu_registration.h"
#include "game/ui/menus/notebook.h"
#include "game/ui/views/msgbox.h"
#include "game/ui/widgets/button.h"
#include "game/ui/widgets/list.h"
#include "game/ui/widgets/text.h"
#include "game/vehicle/vehicle_storage.h"
#include "mvcore/units/unit_system.h"
#include "mvshared/bindery/bindery.h"
#include "mvshared/ui/ui_manager.h"
#include "tests/game/ui/widgets/widget_display_fixture.h"

using namespace morva;
using display_test::rgb_t;

namespace {

// The loans list of the sample bank page: its left and right edges and the top of its
// first row; rows are 24 units high.
constexpr int LOANS_LEFT = 240, LOANS_RIGHT = 600, LOANS_TOP = 644, ROW = 24;

class display_game_ctrl_u : public game_ctrl_u {
    MV_UNIT_CLASS(display_game_ctrl_u, game_ctrl_u)
};
MV_UNIT_DEFINE(display_game_ctrl_u)

// The display host with the menu and career classes, a game process without start-up
// holding the sample message box, and a game controller with a career of three loans
// whose notebook is the sample one.
class notebook_display_test_t : public display_test::display_fixture_t {
protected:
    void SetUp() override
    {
        display_fixture_t::SetUp();
        if (HasFatalFailure())
            return;
        bindery_t bindery(BINDERY_REGISTER);
        register_menu_units(bindery);
        register_vehicle_data_units(bindery);
        register_economy_units(bindery);
        proc = std::make_unique<game_proc_t>();
        proc->last_delta = 0.05;
        proc->message_box_window.set(ui::winsert(string("dialog"), string("msgbox"), 0, string(ui::MSGBOX_WINDOW_FILE)));

        unit_system_t* system = unit_system_t::get_default();
        game.set(system->create_unit(display_game_ctrl_u::unit_descriptor));
        ASSERT_TRUE(game);
        game->economy.set(system->create_unit(economy_u::unit_descriptor));
        economy_u* economy = game->economy.get();
        economy->bank.set(system->create_unit(bank_u::unit_descriptor));
        economy->player.set(system->create_unit(player_u::unit_descriptor));
        economy->game_log.set(system->create_unit(game_log_u::unit_descriptor));
        economy->restore_links();
        economy->set_world(game.get());
        economy->world_state_pending = false;
        economy->bank->money_account = 250000;
        for (uint32_t amount : {10000u, 20000u, 30000u}) {
            bank_loan_u* loan = static_cast<bank_loan_u*>(system->create_unit(bank_loan_u::unit_descriptor));
            loan->initial_amount = amount;
            loan->unpaid_amount = amount;
            loan->interest_rate = 20.0f;
            loan->length_months = 12;
            economy->bank->loans.resize(economy->bank->loans.count() + 1);
            economy->bank->loans.last().set(loan);
        }
        game->notebook_window.set(ui::winsert(string("menu"), string("notebook"), 64, string("/ui/notebook.vkt")));
        ASSERT_TRUE(game->notebook_window) << m_messages.all();
    }
    void TearDown() override
    {
        if (game) {
            game->notebook_window.clear();
            if (economy_u* economy = game->economy.get())
                economy->set_world(nullptr);
        }
        game.clear();
        if (proc)
            proc->message_box_window.clear();
        proc.reset();
        unit_system_t::clean_garbage();
        {
            bindery_t bindery(BINDERY_UNREGISTER);
            register_economy_units(bindery);
            register_vehicle_data_units(bindery);
            register_menu_units(bindery);
        }
        display_fixture_t::TearDown();
    }

    // The middle of a loan row.
    static int row_y(int row) { return LOANS_TOP - row * ROW - ROW / 2; }

    std::unique_ptr<game_proc_t> proc;
    owner_ptr_t<display_game_ctrl_u> game;
};

}  // namespace

TEST_F(notebook_display_test_t, the_bank_page_shows_over_the_world_and_a_clicked_loan_is_highlighted)
{
    game->show_notebook(true);
    ui::notebook_hdl_u* notebook = static_cast<ui::notebook_hdl_u*>(game->notebook_window->get_handler());
    ASSERT_NE(notebook, nullptr);
    notebook->open_page("bank", "");
    ui::window_u* bank = ui::wget("notebook", "bank", true);
    ASSERT_NE(bank, nullptr);
    frames_until_drawn(LOANS_LEFT + 20, row_y(0));
    frame();
    // Three loan rows drawn, all alike, and nothing of the page below the last one.
    // Sampled between a row's texts.
    const int x = LOANS_LEFT + 250;
    const rgb_t first = at(x, row_y(0));
    const rgb_t second = at(x, row_y(1));
    EXPECT_FALSE(display_test::near(first, display_test::BACKGROUND)) << display_test::text(first);
    EXPECT_TRUE(display_test::near(first, second, 4)) << display_test::text(first) << " " << display_test::text(second);

    click_entering(LOANS_LEFT + 250, row_y(1));
    ui::list_u* loans = static_cast<ui::list_u*>(bank->get(100, false));
    EXPECT_EQ(loans->selected, 1) << m_messages.all();
    const rgb_t chosen = at(x, row_y(1));
    const rgb_t other = at(x, row_y(2));
    // The chosen row takes the highlight's brighter colour on every channel; the others keep theirs.
    EXPECT_GT(chosen.r, other.r + 20) << display_test::text(chosen) << " " << display_test::text(other);
    EXPECT_GT(chosen.g, other.g + 20) << display_test::text(chosen) << " " << display_test::text(other);
    EXPECT_GT(chosen.b, other.b + 20) << display_test::text(chosen) << " " << display_test::text(other);
    EXPECT_TRUE(display_test::near(other, first, 4)) << display_test::text(other);
    // The details of the chosen loan.
    EXPECT_EQ(std::string(static_cast<ui::text_common_u*>(bank->get(120, false))->value.c_str()), "$20,000");
}

namespace {

// The sample notebook's left menu: the page buttons' tops (reference units, 28 high,
// 40..210 across) and the Close/Back button's middle.
constexpr int MENU_LEFT = 40, MENU_RIGHT = 210;
constexpr int COMPANY_TOP = 680, DRIVERS_TOP = 612, TRUCKS_TOP = 578, BANK_TOP = 374;
constexpr int BACK_X = 910, BACK_Y = 38;

bool button_state(ui::window_u* frame, unsigned id)
{
    ui::view_u* view = frame->get(id, false);
    return view && static_cast<ui::button_u*>(view)->state;
}

}  // namespace

TEST_F(notebook_display_test_t, the_menu_marks_the_page_shown_and_no_page_once_it_is_left)
{
    game->show_notebook(true);
    ui::window_u* frame_window = game->notebook_window.get();
    frames_until_drawn(MENU_LEFT + 4, BANK_TOP - 4);
    frame();
    // What a button shows at its panel's lower left corner, clear of its label: the mark,
    // read with the pointer away from the menu (under it a button shows lit).
    const auto corner = [&](int top) { return at(MENU_LEFT + 3, top - 25); };
    const auto away = [&] {
        move_to(600, 30);
        settle();
    };
    away();
    const rgb_t unmarked = corner(BANK_TOP);

    click_entering((MENU_LEFT + MENU_RIGHT) / 2, BANK_TOP - 14);
    away();
    ASSERT_NE(ui::wget("notebook", "bank", true), nullptr);
    EXPECT_TRUE(button_state(frame_window, 109)) << m_messages.all();
    EXPECT_FALSE(display_test::near(corner(BANK_TOP), unmarked, 8)) << display_test::text(corner(BANK_TOP));

    // Back to the start panel: no page is shown and no button is marked.
    click_entering(BACK_X, BACK_Y);
    away();
    EXPECT_EQ(ui::wget("notebook", "bank", true), nullptr);
    for (unsigned id = 100; id <= 109; ++id)
        EXPECT_FALSE(button_state(frame_window, id)) << id;
    EXPECT_TRUE(display_test::near(corner(BANK_TOP), unmarked, 8)) << display_test::text(corner(BANK_TOP));

    // A page opened from another one (the service page has no button of its own) leaves
    // the menu unmarked; back on the bank page its button is marked again.
    click_entering((MENU_LEFT + MENU_RIGHT) / 2, BANK_TOP - 14);
    ui::notebook_hdl_u* notebook = static_cast<ui::notebook_hdl_u*>(frame_window->get_handler());
    notebook->open_page("service", "");
    away();
    for (unsigned id = 100; id <= 109; ++id)
        EXPECT_FALSE(button_state(frame_window, id)) << id;
    EXPECT_TRUE(display_test::near(corner(BANK_TOP), unmarked, 8)) << display_test::text(corner(BANK_TOP));
    click_entering(BACK_X, BACK_Y);
    EXPECT_TRUE(button_state(frame_window, 109));
}

TEST_F(notebook_display_test_t, the_drivers_page_leaves_the_menu_in_sight_and_its_buttons_open_their_pages)
{
    game->show_notebook(true);
    ui::window_u* frame_window = game->notebook_window.get();
    frames_until_drawn(MENU_LEFT + 4, BANK_TOP - 4);
    frame();
    // The Trucks button as it shows with no page open.
    const int probe_x = MENU_LEFT + 3, probe_y = TRUCKS_TOP - 25;
    const rgb_t trucks_button = at(probe_x, probe_y);

    click_entering((MENU_LEFT + MENU_RIGHT) / 2, DRIVERS_TOP - 14);
    ui::window_u* drivers = ui::wget("notebook", "driver", true);
    ASSERT_NE(drivers, nullptr);
    // No part of the page lies over the menu.
    EXPECT_GE(drivers->coords_l, float(MENU_RIGHT)) << "the page starts right of the menu";
    for (unsigned i = 0; i < drivers->child_count(); ++i) {
        ui::view_u* view = drivers->child(i);
        if (view && view->is_shown()) {
            EXPECT_GE(view->coords_l, float(MENU_RIGHT)) << view->name.c_str();
        }
    }
    // The menu shows as it did, and a click on the Bank button opens the bank page.
    EXPECT_TRUE(display_test::near(at(probe_x, probe_y), trucks_button, 8)) << display_test::text(at(probe_x, probe_y));
    click_entering((MENU_LEFT + MENU_RIGHT) / 2, BANK_TOP - 14);
    EXPECT_NE(ui::wget("notebook", "bank", true), nullptr) << "the bank button answers over the drivers page";
    EXPECT_EQ(ui::wget("notebook", "driver", true), nullptr);
    EXPECT_TRUE(button_state(frame_window, 109));
}

TEST_F(notebook_display_test_t, every_colour_of_the_event_log_stands_out_on_its_page)
{
    // One line in each colour of the log, newest (the last) at the top.
    const uint32_t colours[] = {LOG_GREY, LOG_DRIVER, LOG_ALERT, LOG_MONEY};
    for (uint32_t colour : colours)
        game->economy->game_log->add_message("Bank deposit: $1,000. Balance: $3,000", colour);
    // Without their times (whose texts this host leaves untranslated and long): the rows
    // hold the messages alone.
    game->economy->game_log->event_time.clear();
    game->show_notebook(true);
    ui::notebook_hdl_u* notebook = static_cast<ui::notebook_hdl_u*>(game->notebook_window->get_handler());
    notebook->open_page("event_log", "");
    // The list's rows (240..976 across, top 660, 24 high); the message starts 200 in.
    constexpr int LEFT = 240 + 200, RIGHT = 976, TOP = 660;
    frames_until_drawn(LEFT + 20, TOP - 12);
    frame();
    const auto brightness = [](const rgb_t& c) { return (299 * c.r + 587 * c.g + 114 * c.b) / 1000; };
    for (int row = 0; row < 4; ++row) {
        const int top = TOP - row * ROW - 3, bottom = TOP - (row + 1) * ROW + 3;
        const rgb_t ground = at(RIGHT - 20, (top + bottom) / 2);
        // The text's brightest pixel against the row's ground.
        int brightest = 0, glyphs = 0;
        for (int y = bottom; y < top; ++y)
            for (int x = LEFT; x < RIGHT - 40; ++x) {
                const rgb_t c = at(x, y);
                if (display_test::near(c, ground, 12))
                    continue;
                ++glyphs;
                brightest = std::max(brightest, brightness(c));
            }
        EXPECT_GT(glyphs, 100) << "row " << row;
        EXPECT_GE(brightest - brightness(ground), 90)
            << "row " << row << " colour " << std::hex << colours[3 - row] << " on " << display_test::text(ground);
    }
}
