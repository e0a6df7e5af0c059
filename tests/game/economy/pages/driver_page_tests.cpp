// driver page tests: the player and the drivers shown, stars, the log's header, grid and totals, firing, choosing for a contract and the sliding panels
#include <gtest/gtest.h>

#include <string>

#include "game/commands/game_cvars.h"
#include "game/economy/pages/driver_page.h"
#include "game/ui/views/msgbox.h"
#include "game/ui/widgets/text.h"
#include "game/ui/widgets/widget_common.h"
#include "mvshared/lcl/localize.h"
#include "mvshared/ui/zml/zml_escape.h"
#include "tests/game/economy/pages/contract_pages_fixture.h"

using namespace morva;

namespace {

bool has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// The fire refusal's text with its company placeholder; every other key becomes its name.
const char* fire_translation(const char* tag)
{
    return std::string(tag) == "ui_err_driver_fire" ? "works for $NAME$" : tag;
}

}  // namespace

class driver_page_test_t : public contract_pages_test_t {
protected:
    ui::window_u* drivers() const { return page("driver"); }
    ui::driver_hdl_u* handler() const { return page_handler<ui::driver_hdl_u>("driver"); }
    std::string zml(unsigned id) const { return static_cast<ui::text_u*>(drivers()->get(id, false))->text.c_str(); }
    // The driver page shown on list item i (0 the player).
    void show_item(unsigned i)
    {
        if (!visible(drivers()))
            open("driver");
        ASSERT_NE(drivers(), nullptr) << messages.all();
        ASSERT_TRUE(list(drivers(), 100)->select(i, true));
    }
    // The text of the box shown, which is then closed.
    std::string box_text()
    {
        box_frame();
        const std::string text = box_window() ? text_of(box_window(), ui::MSGBOX_TEXT) : "<no box>";
        box_action(ui::MSGBOX_BUTTON_CLOSE, ui::act_activated, 1);
        return text;
    }
    // A day page of the events (state, hour) as the driver's today.
    driving_log_u* add_day(driver_u* driver, uint32_t day, std::vector<std::pair<uint32_t, uint32_t>> events)
    {
        auto* page = static_cast<driving_log_u*>(unit_system_t::get_default()->create_unit(driving_log_u::unit_descriptor));
        page->day = day;
        for (auto [state, hour] : events)
            page->add_event(state, hour);
        driver->driving_log.resize(driver->driving_log.count() + 1);
        driver->driving_log.last().set(page);
        driver->current_log_idx = driver->driving_log.count() - 1;
        return page;
    }
    float width(unsigned id) const
    {
        const ui_rect_t r = drivers()->get(id, false)->get_coords();
        return r.right - r.left;
    }
};

TEST_F(driver_page_test_t, the_player_comes_first_and_drivers_show_their_data_and_stars)
{
    economy->player->name = "Pat <b>";
    driver_u* ann = hire("Ann", 45, 0.0f);
    ann->salary = 700;
    ann->total_income = 12345;
    vehicle_u* truck = give_vehicle("Hauler", false);
    add_contract(acme, ann, truck);
    show_item(0);
    ui::list_u* l = list(drivers(), 100);
    ASSERT_EQ(l->count(), 2u);
    EXPECT_EQ(plain(l->item_zml[0].c_str()), "Pat <b>");
    EXPECT_EQ(l->item_data[0], ui::PLAYER_ITEM);
    EXPECT_TRUE(has(l->item_zml[1].c_str(), "<align hstyle=right right=-5>#007</align>"));
    EXPECT_EQ(text_of(drivers(), 300), "@@ui_na@@");
    EXPECT_FALSE(shown(drivers(), 320)) << "the player cannot be fired";
    EXPECT_FALSE(shown(drivers(), 325));
    EXPECT_TRUE(shown(drivers(), 1160)) << "no route for the player";

    show_item(1);
    EXPECT_EQ(text_of(drivers(), 300), "$12,345");
    EXPECT_EQ(text_of(drivers(), 310), "$700");
    EXPECT_EQ(text_of(drivers(), 400), "007");
    EXPECT_EQ(text_of(drivers(), 405), "45");
    EXPECT_EQ(text_of(drivers(), 327), "3");
    EXPECT_EQ(plain(text_of(drivers(), 150)), "Acme");
    EXPECT_EQ(text_of(drivers(), 110), "truck|box");
    EXPECT_EQ(text_of(drivers(), 140), "@@ui_na@@");
    EXPECT_FALSE(shown(drivers(), 130));
    EXPECT_TRUE(shown(drivers(), 320));

    struct case_t {
        float quality;
        const char* stars;
    };
    for (const case_t& c : {case_t{0.0f, "1"}, case_t{0.8f, "5"}, case_t{1.0f, "5"}, case_t{0.5f, "3"}}) {
        ann->quality = c.quality;
        show_item(1);
        EXPECT_EQ(text_of(drivers(), 325), c.stars) << c.quality;
    }
}

TEST_F(driver_page_test_t, the_route_of_a_contracted_driver_is_on_the_map)
{
    driver_u* ann = hire("Ann");
    add_contract(acme, ann, give_vehicle("Hauler", false));
    ann->source_city = token("testville");
    ann->target_city = token("riverton");
    ann->initial_driving_ticks = 0;  // a trip of no time is there
    show_item(1);
    EXPECT_FALSE(shown(drivers(), 1160));
    EXPECT_TRUE(shown(drivers(), 1110));
    EXPECT_TRUE(shown(drivers(), 1120));
    EXPECT_EQ(driver_route_fraction(*ann), 1.0f);
    ann->initial_driving_ticks = 1000;
    ann->driving_ticks = 250;
    EXPECT_FLOAT_EQ(driver_route_fraction(*ann), 0.75f);
}

TEST_F(driver_page_test_t, the_hour_labels_follow_the_clock_setting)
{
    const std::string before = game_vars::g_clock_24.get_text();
    game_vars::g_clock_24.set("0");
    show_item(0);
    const std::string twelve = zml(207);
    // Each label centred on its hour's line (the grid's 120 and 24 an hour) in the two
    // hours around it; midnight, the longest, ends 6 past its line.
    EXPECT_TRUE(has(twelve, "<offset vshift=2><align hstyle=right right=126><font @@__fnt_norm@@ scale xscale=0.75 "
                            "yscale=0.75>@@ui_mid_night@@</font></align><ret>"));
    EXPECT_TRUE(has(twelve, "<offset hshift=384 vshift=2><align hstyle=center right=432><font @@__fnt_norm@@ scale "
                            "xscale=0.75 yscale=0.75>@@ui_noon@@</font></align><ret>"));
    EXPECT_TRUE(has(twelve, "<offset hshift=408 vshift=2><align hstyle=center right=456>1</align><ret>"));
    game_vars::g_clock_24.set("1");
    show_item(0);
    const std::string full = zml(207);
    EXPECT_TRUE(has(full, "<nowrap><font @@__fnt_norm@@><color value=FF727272><offset vshift=2> Day : 1<ret>"
                          "<offset hshift=96 vshift=2><align hstyle=center right=144>0</align><ret>"));
    EXPECT_TRUE(has(full, "<offset hshift=384 vshift=2><align hstyle=center right=432>12</align><ret>"));
    EXPECT_TRUE(has(full, "<offset hshift=648 vshift=2><align hstyle=center right=696>23</align><ret>"
                          "<offset hshift=706 vshift=2>@@ui_total_hours@@</font></nowrap>"));
    game_vars::g_clock_24.set(before.c_str());
}

TEST_F(driver_page_test_t, an_open_day_is_drawn_to_the_current_hour_and_a_closed_one_as_stored)
{
    driver_u* ann = hire("Ann");
    add_day(ann, 0, {{LOG_STATE_ON_DUTY, 0}, {LOG_STATE_DRIVING, 6}, {LOG_STATE_OFF_DUTY, 14}, {LOG_STATE_OFF_DUTY, 24}});
    driving_log_u* today =
        add_day(ann, 1, {{LOG_STATE_OFF_DUTY, 0}, {LOG_STATE_DRIVING, 6}});
    economy->game_time = 1440 + 14 * 60;
    show_item(1);
    // The grid: its first picture at 120 and 23 more, each 8 to the left of where the one
    // before ends; then the line in blue, from the grid's origin again (a new line). Today
    // is closed at the hour of the clock (14) in its last state for the drawing: off duty
    // (row 0) from 0 to 6, a connector down to the driving row (2) at 6, driving from 6 to
    // 14, an hour 24 wide.
    const auto hours = [](int count) {
        std::string pieces;
        for (int i = 0; i < count; ++i)
            pieces += "<img src=/material/ui/white.mat height=4 width=24>";
        return pieces;
    };
    std::string grid = "<offset hshift=120><img src=/material/ui/notebook/log_grid.mat>";
    for (int i = 0; i < 23; ++i)
        grid += "<offset hshift=-8><img src=/material/ui/notebook/log_grid.mat>";
    grid += "<color value=FFFF0000><ret>"
            "<offset hshift=120 vshift=16>" + hours(6) + "<ret>"
            "<offset hshift=263 vshift=16><img src=/material/ui/white.mat width=4 height=64><ret>"
            "<offset hshift=264 vshift=76>" + hours(8) + "<ret>";
    EXPECT_EQ(zml(209), grid);
    EXPECT_EQ(today->events.count(), 2u) << "the stored day stays open";
    EXPECT_EQ(zml(208), "<font @@__fnt_norm@@><color value=FF727272>"
                        "<ret><offset vshift=16><align hstyle=right right=745>6.00</align>"
                        "<ret><offset vshift=46><align hstyle=right right=745>0.00</align>"
                        "<ret><offset vshift=76><align hstyle=right right=745>8.00</align>"
                        "<ret><offset vshift=106><align hstyle=right right=745>0.00</align>"
                        "</font><ret><align hstyle=right right=745>14.00</align></font></nowrap>");
    EXPECT_TRUE(has(zml(207), " Day : 2<ret>"));

    // The day before, closed at 24, through the log's buttons.
    ASSERT_TRUE(click(drivers(), 211));
    EXPECT_EQ(handler()->log_day, 0u);
    EXPECT_TRUE(has(zml(207), " Day : 1<ret>"));
    EXPECT_TRUE(has(zml(208), "<align hstyle=right right=745>24.00</align></font></nowrap>"));
    ASSERT_TRUE(click(drivers(), 211));
    EXPECT_EQ(handler()->log_day, 0u);
    ASSERT_TRUE(click(drivers(), 213));
    EXPECT_EQ(handler()->log_day, 1u);
    ASSERT_TRUE(click(drivers(), 212));
    EXPECT_EQ(handler()->log_day, 1u);
    ASSERT_TRUE(click(drivers(), 210));
    EXPECT_EQ(handler()->log_day, 0u);
}

TEST_F(driver_page_test_t, an_hour_past_the_day_is_drawn_at_its_last_hour)
{
    // A damaged save: an event at hour 2^31, which would be as many pictures of an hour.
    driver_u* ann = hire("Ann");
    add_day(ann, 0, {{LOG_STATE_ON_DUTY, 0}, {LOG_STATE_DRIVING, 2147483648u}});
    economy->game_time = 14 * 60;
    show_item(1);
    const std::string grid = zml(209);
    std::string hours;
    for (int i = 0; i < 24; ++i)
        hours += "<img src=/material/ui/white.mat height=4 width=24>";
    EXPECT_TRUE(has(grid, "<offset hshift=120 vshift=106>" + hours + "<ret>")) << grid;
    EXPECT_LT(grid.size(), 4096u);
    EXPECT_TRUE(has(zml(208), "<ret><offset vshift=106><align hstyle=right right=745>24.00</align>")) << zml(208);
}

TEST_F(driver_page_test_t, names_enter_the_event_log_as_written)
{
    // The truck check of a driver without a truck and the salary name the driver; hiring
    // and firing name it too. Each name shows as written, none of it as markup.
    contract_u* contract = add_contract(riverworks);
    for (const char* name : {"A<b>c", "x</VERBATIM><color value=FF0000FF>y", "Tom & Jerry", "@@ui_noon@@"}) {
        SCOPED_TRACE(name);
        game_log_u* log = economy->game_log.get();
        ASSERT_NE(log, nullptr);
        const unsigned before = log->messages.count();
        driver_u* driver = hire(name);
        contract->driver.set(driver);
        driver->salary = 10;
        driver->salary_ticks = 302400;
        driver->warning_ticks = 0;
        driver->tick(*economy, 1);
        ASSERT_TRUE(economy->player->fire_driver(driver));
        string_dyn_t<> escaped;
        ASSERT_TRUE(zml_escape(&escaped, string(name)));
        const std::string shown = escaped.c_str();
        // Hired, salary (the bank's own line follows it), truck, fired.
        unsigned naming = 0;
        for (unsigned i = before; i < log->messages.count(); ++i) {
            const std::string line = log->messages[i].c_str();
            const size_t at = line.find(shown);
            if (at == std::string::npos) {
                EXPECT_FALSE(has(line, name)) << line;
                continue;
            }
            ++naming;
            EXPECT_FALSE(has(line.substr(0, at) + line.substr(at + shown.size()), name)) << line;
        }
        EXPECT_EQ(naming, 4u);
    }
}

TEST_F(driver_page_test_t, a_contracted_driver_is_not_fired_and_a_free_one_is)
{
    driver_u* ann = hire("Ann");
    hire("Bo");
    add_contract(riverworks, ann);
    show_item(1);
    // The refusal names the driver's company in the translated text.
    lcl_api_request();
    lcl_set_callback(fire_translation);
    const bool clicked = click(drivers(), 320);
    lcl_set_callback(nullptr);
    lcl_api_release();
    ASSERT_TRUE(clicked);
    EXPECT_EQ(box_text(), "works for <verbatim>Riverworks</verbatim>");
    EXPECT_EQ(economy->player->drivers.count(), 2u);
    show_item(2);
    ASSERT_TRUE(click(drivers(), 320));
    ASSERT_EQ(economy->player->drivers.count(), 1u);
    EXPECT_EQ(list(drivers(), 100)->count(), 2u);
}

TEST_F(driver_page_test_t, choosing_fills_the_company_pages_record_unless_the_driver_works_elsewhere)
{
    driver_u* busy = hire("Ann");
    driver_u* free_driver = hire("Bo");
    add_contract(riverworks, busy);
    contract_u* slot = add_contract(acme);

    // Opened from the notebook's buttons: no choose button.
    open("driver");
    EXPECT_FALSE(shown(drivers(), 600));
    notebook()->close_page();

    open("company");
    ASSERT_TRUE(list(page("company"), 100)->select(0, true));
    page_handler<ui::company_hdl_u>("company")->selected_slot = 0;
    page_handler<ui::company_hdl_u>("company")->company_index = index_of(acme);
    page_handler<ui::company_hdl_u>("company")->choose(ui::CONTEXT_DRIVER);
    ASSERT_TRUE(visible(drivers()));
    EXPECT_TRUE(shown(drivers(), 600));

    ASSERT_TRUE(click(drivers(), 600));
    EXPECT_EQ(box_text(), "@@ui_you_cannot_be_assigned@@") << "the player's item is selected first";
    show_item(1);
    ASSERT_TRUE(click(drivers(), 600));
    EXPECT_EQ(box_text(), "@@ui_err_driver_assigned@@");
    ASSERT_TRUE(notebook()->has_context());
    EXPECT_EQ(notebook()->top_context().second.get(), nullptr) << "the reference is cleared again";
    EXPECT_TRUE(visible(drivers()));

    show_item(2);
    ASSERT_TRUE(click(drivers(), 600));
    EXPECT_FALSE(notebook()->has_context()) << "the company page applied the record";
    EXPECT_EQ(slot->driver.get(), free_driver);
    EXPECT_EQ(int32_t(notebook()->page_stack.last().page), ui::notebook_page_index("company"));
}

TEST_F(driver_page_test_t, the_panels_slide_one_step_per_press_over_0_35_seconds)
{
    show_item(0);
    ui::driver_hdl_u* h = handler();
    EXPECT_EQ(h->layout, 0u);
    EXPECT_EQ(width(205), 752.0f);
    ui::act_param_t param;
    param.value = 1;
    // The slide buttons are hidden on the page: their actions are given to the handler.
    ui::view_u* right = drivers()->get(203, false);
    ASSERT_TRUE(h->handle(right, ui::act_activated, &param));
    ASSERT_TRUE(h->handle(right, ui::act_activated, &param));
    EXPECT_EQ(h->target_layout, 1u) << "a running slide ignores the second press";
    frame(0.0875f);
    h->handler();
    frame(0.0875f);
    h->handler();
    EXPECT_NEAR(width(205), 560.0f, 1.0f);
    EXPECT_NEAR(drivers()->get(205, false)->coords_l, 424.0f, 1.0f);
    for (int i = 0; i < 3; ++i) {
        frame(0.1f);
        h->handler();
    }
    EXPECT_EQ(h->layout, 1u);
    EXPECT_EQ(width(205), 368.0f);
    EXPECT_EQ(drivers()->get(205, false)->coords_l, 616.0f);
    EXPECT_EQ(drivers()->get(205, false)->get_area().bottom, 989.0f) << "the log panel's area, once placed";
    EXPECT_EQ(width(200), 263.0f);
    ASSERT_TRUE(h->handle(drivers()->get(202, false), ui::act_activated, &param));
    EXPECT_EQ(h->target_layout, 0u);
    frame(0.01f);
    h->handler();
    EXPECT_EQ(width(200), 0.0f) << "a target width of 0 collapses at once";
}
