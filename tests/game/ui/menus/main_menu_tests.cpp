// main menu and credits: the logo intro, the truck draw, the slide and version, the buttons and the scrolling credits
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "game/ui/menus/main_menu.h"
#include "game/ui/widgets/text.h"
#include "host_api/host_api_binder.h"
#include "mvshared/cmd/cmd.h"
#include "mvshared/ui/ui_manager.h"
#include "tests/game/ui/menus/menu_fixture.h"

using namespace morva;
using menu_test::menu_test_t;
using widget_test::at;

namespace {

// File-scope because record_quit is a plain function with no access to the fixture. Its value
// would carry over from one test to the next, so SetUp clears it together with the flag below.
int g_quits = 0;
bool g_menu_hidden_at_quit = false;

// Stands in for the host's quit command. It counts its runs and notes whether the menu was already
// hidden when it ran, which cannot be told from the state after the press. The window is looked up
// by the same two names that create() inserts it under, so the two must change together.
int32_t record_quit(const cmd_fn_param_t&)
{
    ++g_quits;
    ui::window_u* menu = ui::wget("menu", "main", false);
    // A missing menu window gives false, so the check in the buttons test fails rather than
    // passing with no menu there.
    g_menu_hidden_at_quit = menu && !menu->is_visible();
    return 0;
}

// Writes the window files each test starts from and swaps the quit command for a recording one.
// Tests that need other files write them before calling create().
class main_menu_test_t : public menu_test_t {
protected:
    void SetUp() override
    {
        menu_test_t::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it has to be
        // checked here before going on.
        if (HasFatalFailure())
            return;
        // The menu starts its intro differently on a later creation. Without this reset, the first
        // create() of a test would depend on which tests ran before it.
        ui::main_menu_reset_first();
        // The test's "quit" stands in for the host's while the test runs.
        m_host_quit = cmd_get(string("quit"));
        if (m_host_quit) {
            // Read before the command is unregistered, so that TearDown can put it back on the
            // same queue.
            m_host_queue = m_host_quit->queue_id;
            cmd_unregister_command(m_host_quit);
        }
        // Immediate, since the buttons test reads g_quits straight after the press without running
        // a frame.
        _cmd_register_command(&m_quit, CMD_IMMEDIATE);
        ASSERT_EQ(cmd_get(string("quit")), &m_quit);
        g_quits = 0;
        g_menu_hidden_at_quit = false;
        const char* const text = "ui::text";
        // Each row gives name, class, parent, then at() with id, left, right, top and bottom. The
        // ids are what the handler and the tests look views up by. No load or options page is
        // written in SetUp, so their two buttons start without a window.
        write_window("/ui/main_menu.vkt", "mm",
                     {{"mm_version", text, "mm", at(10, 900, 1000, 30, 10)},
                      {"mm_modded", text, "mm", at(11, 700, 880, 30, 10)},
                      {"mm_new", "ui::button_common", "mm", at(100, 40, 240, 400, 370)},
                      {"mm_load", "ui::button_common", "mm", at(110, 40, 240, 360, 330)},
                      {"mm_options", "ui::button_common", "mm", at(120, 40, 240, 320, 290)},
                      {"mm_showroom", "ui::button_common", "mm", at(130, 40, 240, 280, 250)},
                      {"mm_credits", "ui::button_common", "mm", at(140, 40, 240, 240, 210)},
                      {"mm_quit", "ui::button_common", "mm", at(150, 40, 240, 200, 170)},
                      {"mm_large", "ui::view", "mm", at(300, 400, 1000, 500, 100)},
                      {"mm_small", "ui::view", "mm", at(301, 700, 1000, 300, 100)},
                      {"mm_slide", text, "mm", at(400, 0, 1024, 768, 0)},
                      {"mm_overlay", text, "mm", at(1000, 0, 1024, 768, 0)},
                      {"mm_logo", text, "mm", at(1010, 256, 768, 576, 192)}},
                     true, "", "main_menu_hdl");
        for (const char* page : {"new_game", "showroom"})
            write_window(std::string("/ui/") + page + ".vkt", page, {{std::string(page) + "_x", "ui::view", page, at(1, 0, 10, 10, 0)}},
                         true, "", "base_menu_hdl");
        // The text is 400 high (500 - 100), and the credits test relies on that for its starting
        // position of -400.
        write_window("/ui/credits.vkt", "cr", {{"cr_text", text, "cr", at(100, 112, 912, 500, 100)}}, true, "",
                     "credits_hdl");
    }
    void TearDown() override
    {
        // Members are destroyed only after TearDown, when the base has already torn its part down,
        // so the window has to be released here.
        main_window.clear();
        // The command registry holds the address of this fixture's member, so it must let go
        // before the fixture is destroyed.
        cmd_unregister_command(&m_quit);
        // Null when the host had no quit command or SetUp stopped early; there is then nothing to
        // restore.
        if (m_host_quit)
            _cmd_register_command(m_host_quit, m_host_queue);
        menu_test_t::TearDown();
    }

    // Replaces the menu window with a new one read from the file and returns its handler, or null
    // if the window could not be inserted. The old window is cleared first because the new one
    // takes the same names. The cast is unchecked: the file must name main_menu_hdl as its
    // handler.
    ui::main_menu_hdl_u* create()
    {
        main_window.clear();
        main_window.set(ui::winsert(string("menu"), string("main"), 0, string("/ui/main_menu.vkt")));
        return main_window ? static_cast<ui::main_menu_hdl_u*>(main_window->get_handler()) : nullptr;
    }
    // Frames of the given length (the host counts at most a tenth of a second a frame)
    // through the host's clock, each followed by the window's handler.
    void step(ui::window_u* w, float seconds, unsigned count = 1)
    {
        for (unsigned i = 0; i < count; ++i) {
            // The clock moves first, so the handler called next works with this frame's time.
            frame(seconds);
            w->get_handler()->handler();
        }
    }
    ui::view_u* menu_view(unsigned id) { return main_window->get(id, false); }
    // The cast is unchecked, so pass only ids of ui::text views.
    std::string zml(ui::window_u* w, unsigned id) { return static_cast<ui::text_u*>(w->get(id, false))->text.c_str(); }
    // Takes left, right, top, bottom, the same order as at().
    static void expect_rect(ui::view_u* v, float l, float r, float t, float b)
    {
        EXPECT_NEAR(v->coords_l, l, 0.01f);
        EXPECT_NEAR(v->coords_r, r, 0.01f);
        EXPECT_NEAR(v->coords_t, t, 0.01f);
        EXPECT_NEAR(v->coords_b, b, 0.01f);
    }
    // Hands action code 2 straight to the window, with the view as its source and default
    // parameters. No mouse position is involved, and whether the button is active is not checked
    // here.
    bool press(ui::window_u* w, unsigned id)
    {
        ui::act_param_t param;
        return w->action(w->get(id, false), ui::action_type_t(2), &param);
    }

    owner_ptr_t<ui::window_u> main_window;
    cmd_t m_quit{"quit", record_quit};
    cmd_t* m_host_quit = nullptr;
    uint32_t m_host_queue = CMD_IMMEDIATE;
};

// The comparison covers order as well as names, so a newly registered class has to be added at its
// exact place in this list.
TEST_F(main_menu_test_t, the_menu_classes_register_in_their_order)
{
    const std::vector<std::string> expected = {"msgbox_hdl",    "base_menu_hdl",   "main_menu_hdl",  "pause_menu_hdl",
                                               "load_game_hdl", "save_game_hdl",
                                               "new_game_hdl",  "options_menu_hdl", "showroom_hdl",  "truck_list_hdl",  "notebook_hdl",
                                               "credits_hdl",   "radio_hdl",     "display_hdl", "gfx_test_hdl", "controls_kbd_hdl", "controls_joy_hdl",
                                               "audio_hdl", "gameplay_hdl", "company_hdl", "driver_hdl", "service_hdl",
                                               "trailer_hdl",
                                               "truck_hdl",
                                               "parking_man_hdl",
                                               "parking_lot_hdl",
                                               "truck_dealer_hdl",
                                               "trailer_dealer_hdl",
                                               "event_log_hdl", "job_offer_hdl",   "world_map_hdl", "advance_time_hdl", "used_trucks_hdl",
                                               "upgrade_truck_hdl", "bank_hdl",      "ui_vehicle",    "ui_gauge",      "ui_pip",
                                               "ui_map", "ui_color_picker", "map_pins"};
    EXPECT_EQ(class_names_from("msgbox_hdl"), expected);
}

TEST_F(main_menu_test_t, the_logo_shrinks_into_place_once_per_creation_from_the_first_or_the_later_start)
{
    ui::main_menu_hdl_u* menu = create();
    ASSERT_NE(menu, nullptr) << messages.all();
    EXPECT_FALSE(menu->returning);
    // A 512 by 512 square, not the 512 by 384 written in the file: the handler sets its own
    // starting rectangle.
    expect_rect(menu_view(1010), 256, 768, 640, 128);
    EXPECT_EQ(zml(main_window.get(), 1010), "<img src=/material/ui/logo/kiv.mat xscale=stretch yscale=stretch>");
    ui::wshow(main_window.get(), 0);
    EXPECT_TRUE(menu_view(1000)->is_visible());

    // 5 frames of 0.075 s make 0.375 s, half of the 0.75 s intro. Overlay alpha is then 7f, half
    // of ff, and each logo edge is midway between start and end, for example left (256 + 369) / 2
    // = 312.5. The frame length stays below the host's limit of a tenth of a second.
    step(main_window.get(), 0.075f, 5);
    EXPECT_EQ(zml(main_window.get(), 1000),
              "<img src=/material/ui/white.mat xscale=stretch yscale=stretch color=7f2E2E2E>");
    expect_rect(menu_view(1010), 312.5f, 632.5f, 697, 377);

    // Ten frames in total reach 0.75 s, where the overlay goes away and the small logo takes over
    // in a 128 by 128 rectangle.
    step(main_window.get(), 0.075f, 5);
    EXPECT_FALSE(menu->intro_active);
    EXPECT_FALSE(menu_view(1000)->is_visible());
    EXPECT_EQ(zml(main_window.get(), 1010), "<img src=/material/ui/logo/kiv_small.mat>");
    expect_rect(menu_view(1010), 369, 497, 754, 626);

    // Showing again does not start the intro again; a new creation does, from the later start.
    ui::whide(main_window.get());
    ui::wshow(main_window.get(), 0);
    EXPECT_FALSE(menu->intro_active);
    menu = create();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->returning);
    EXPECT_TRUE(menu->intro_active);
    // The later start has the same size but lies 100 units higher than the first one.
    expect_rect(menu_view(1010), 256, 768, 740, 228);
}

TEST_F(main_menu_test_t, a_show_writes_the_version_a_slide_and_the_modification_notice)
{
    ui::main_menu_hdl_u* menu = create();
    ASSERT_NE(menu, nullptr);
    std::set<std::string> slides;
    // Sixty shows are meant to bring up all seven slides. With even, independent picks, the chance
    // of missing one is about 7 * (6/7)^60, below 0.1 %.
    for (unsigned i = 0; i < 60; ++i) {
        ui::wshow(main_window.get(), 0);
        slides.insert(zml(main_window.get(), 400));
        ui::whide(main_window.get());
    }
    EXPECT_EQ(static_cast<ui::text_u*>(menu_view(10))->text, string("1.02"));
    std::set<std::string> expected;
    for (unsigned i = 1; i <= 7; ++i)
        expected.insert("<img src=/material/ui/screen" + std::to_string(i) + ".mat xscale=stretch yscale=stretch>");
    // Set equality also fails on a slide outside 1 to 7.
    EXPECT_EQ(slides, expected);
    ui::wshow(main_window.get(), 0);
    EXPECT_FALSE(menu_view(11)->is_visible()) << "no modification archives were mounted";
    proc->mods_found = 1;
    // The notice is checked after a fresh show, since showing the menu is what updates it.
    ui::whide(main_window.get());
    ui::wshow(main_window.get(), 0);
    EXPECT_TRUE(menu_view(11)->is_visible());
}

TEST_F(main_menu_test_t, the_truck_draw_keeps_excluded_trucks_off_the_large_preview_and_the_two_apart)
{
    // A fixed seed makes the thousand draws the same on each run.
    random_mt_t rng(1234);
    std::set<uint32_t> large, small;
    for (unsigned i = 0; i < 1000; ++i) {
        // 99 is outside the list, so an output the draw left unwritten fails the range checks
        // below.
        uint32_t a = 99, b = 99;
        ASSERT_TRUE(ui::main_menu_draw_trucks(rng, 24, &a, &b));
        ASSERT_LT(a, 24u);
        ASSERT_LT(b, 24u);
        ASSERT_NE(a, b);
        large.insert(a);
        small.insert(b);
    }
    for (uint32_t e : {0u, 7u, 13u, 20u, 23u}) {
        EXPECT_EQ(large.count(e), 0u) << e;
        EXPECT_EQ(small.count(e), 1u) << "the small preview may show " << e;
    }
    // 24 trucks less the 5 excluded ones: every other truck must have come up at least once.
    EXPECT_EQ(large.size(), 19u);

    // Lists the draw cannot serve end it at once.
    struct {
        uint32_t n;
        bool drawn;
    } const cases[] = {{0, false}, {1, false}, {2, true}, {8, true}};
    // Two different trucks need a list of at least two. With exactly two, index 0 is excluded from
    // the large preview, so the only possible draw is 1 large and 0 small.
    for (const auto& c : cases) {
        uint32_t a = 99, b = 99;
        EXPECT_EQ(ui::main_menu_draw_trucks(rng, c.n, &a, &b), c.drawn) << c.n;
    }
    EXPECT_EQ(ui::main_menu_truck_look(9), 2u);
    EXPECT_EQ(ui::main_menu_truck_look(24), 5u);
    EXPECT_EQ(ui::main_menu_truck_look(31), 1u);
    EXPECT_EQ(ui::main_menu_truck_look(32), 0u) << "indexes past the table get look 0";
}

TEST_F(main_menu_test_t, buttons_open_their_pages_missing_pages_stay_inactive_and_quit_hides_first)
{
    ui::main_menu_hdl_u* menu = create();
    ASSERT_NE(menu, nullptr);
    EXPECT_NE(menu->new_game_window.get(), nullptr) << messages.all();
    // Null because SetUp writes no file for this page; the options page below is the same case.
    EXPECT_EQ(menu->load_game_window.get(), nullptr);
    EXPECT_EQ(menu->options_window.get(), nullptr);
    ui::wshow(main_window.get(), 0);
    EXPECT_FALSE(menu_view(110)->is_active()) << "no load page";
    EXPECT_FALSE(menu_view(120)->is_active()) << "no options page";
    EXPECT_TRUE(menu_view(100)->is_active());

    struct {
        unsigned button;
        ui::window_u* page;
    } const pages[] = {{100, menu->new_game_window.get()},
                       {130, menu->showroom_window.get()},
                       {140, menu->credits_window.get()}};
    for (const auto& p : pages) {
        ASSERT_NE(p.page, nullptr) << p.button << messages.all();
        // The press in the previous pass hid the main menu, so it is shown again before each
        // press.
        ui::wshow(main_window.get(), 0);
        press(main_window.get(), p.button);
        EXPECT_FALSE(main_window->is_visible()) << p.button;
        EXPECT_TRUE(p.page->is_visible()) << p.button;
        ui::whide(p.page);
    }
    ui::wshow(main_window.get(), 0);
    press(main_window.get(), 150);
    EXPECT_EQ(g_quits, 1);
    EXPECT_TRUE(g_menu_hidden_at_quit) << "the menu hides before quit runs";
}

TEST_F(main_menu_test_t, with_their_files_the_load_and_options_buttons_open_their_pages)
{
    // Both files must exist before create(), because the menu sets up its page windows while it is
    // being created.
    write_window("/ui/load_game.vkt", "lg",
                 {{"lg_main", "ui::view", "lg", at(300, 0, 10, 10, 0)}, {"lg_pause", "ui::view", "lg", at(310, 0, 10, 10, 0)}},
                 true, "", "load_game_hdl");
    write_window("/ui/options.vkt", "op", {{"op_tab", "ui::button_common", "op", at(100, 0, 10, 10, 0)}}, true, "",
                 "options_menu_hdl");
    ui::main_menu_hdl_u* menu = create();
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(menu->load_game_window.get(), nullptr) << messages.all();
    ASSERT_NE(menu->options_window.get(), nullptr) << messages.all();
    ui::wshow(main_window.get(), 0);
    EXPECT_TRUE(menu_view(110)->is_active());
    EXPECT_TRUE(menu_view(120)->is_active());
    press(main_window.get(), 110);
    EXPECT_TRUE(menu->load_game_window->is_visible());
    // The main menu's load page shows its own view, not the pause menu's.
    EXPECT_TRUE(menu->load_game_window->get(300, false)->is_shown());
    EXPECT_FALSE(menu->load_game_window->get(310, false)->is_shown());
    ui::whide(menu->load_game_window.get());
    ui::wshow(main_window.get(), 0);
    press(main_window.get(), 120);
    EXPECT_TRUE(menu->options_window->is_visible());
}

TEST_F(main_menu_test_t, credits_rise_restart_above_the_top_and_go_back_on_escape_or_a_press)
{
    ui::main_menu_hdl_u* menu = create();
    ASSERT_NE(menu, nullptr);
    ui::window_u* credits = menu->credits_window.get();
    ASSERT_NE(credits, nullptr);
    ui::whide(main_window.get());
    ui::wshow(credits, 0);
    ui::view_u* text = credits->get(100, false);
    // The 400 high text starts with its top at 0, just under the screen, whatever position the
    // file gave it.
    EXPECT_NEAR(text->coords_b, -400.0f, 0.01f);
    EXPECT_NEAR(text->coords_t, 0.0f, 0.01f);
    // 40 frames of 0.05 s are 2 s, so the text rises 120 units, from -400 to -280.
    step(credits, 0.05f, 40);
    EXPECT_NEAR(text->coords_b, -280.0f, 0.01f) << "60 units a second";
    // From the bottom edge at -280 to past 1030 takes a little under 22 s.
    step(credits, 0.05f, 436);
    EXPECT_GT(text->coords_b, 1020.0f);
    step(credits, 0.05f, 1);
    EXPECT_NEAR(text->coords_b, -400.0f, 0.01f) << "started again";

    struct {
        ui::action_type_t code;
        int value;
        bool back;
    } const actions[] = {{ui::act_key_down, 2, false}, {ui::act_key_down, 1, true}, {ui::act_mouse_down, 1, true}};
    for (const auto& a : actions) {
        // An action that goes back swaps the two windows, so each pass first restores credits
        // shown and main menu hidden.
        ui::wshow(credits, 0);
        ui::whide(main_window.get());
        ui::act_param_t param;
        param.value = a.value;
        // The return value tells whether the action was taken: key value 2 is refused and leaves
        // the credits open.
        EXPECT_EQ(credits->action(credits, a.code, &param), a.back);
        EXPECT_EQ(credits->is_visible(), !a.back) << a.code << " " << a.value;
        EXPECT_EQ(main_window->is_visible(), a.back);
    }
}

}  // namespace

namespace {

TEST_F(main_menu_test_t, a_window_file_without_the_views_is_reported_once_per_view_and_still_runs)
{
    // Overwrites the full menu file from SetUp, leaving one button and none of the text or preview
    // views.
    write_window("/ui/main_menu.vkt", "bare", {{"bare_new", "ui::button_common", "bare", at(100, 40, 240, 400, 370)}},
                 true, "", "main_menu_hdl");
    ui::main_menu_hdl_u* menu = create();
    ASSERT_NE(menu, nullptr) << messages.all();
    ui::wshow(main_window.get(), 0);
    // 0.9 s, longer than the 0.75 s intro, so the intro runs to its end without its overlay and
    // logo.
    step(main_window.get(), 0.075f, 12);
    ui::whide(main_window.get());
    // The second show gives the handler another chance to miss the same views; the counts below
    // must still be 1.
    ui::wshow(main_window.get(), 0);
    EXPECT_FALSE(menu->intro_active);
    for (unsigned id : {10u, 11u, 300u, 301u, 400u, 1000u, 1010u})
        EXPECT_EQ(messages.count_of("[ui] The window file '/ui/main_menu.vkt' has no view " + std::to_string(id) + "."),
                  1u)
            << id;
    // The one button present must still open its page.
    press(main_window.get(), 100);
    EXPECT_TRUE(menu->new_game_window->is_visible());
}

}  // namespace
