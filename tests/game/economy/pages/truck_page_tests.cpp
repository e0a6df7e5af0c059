// truck page tests: list marks, wear rows, state, job and contract texts, the service round trip, picking for a contract and selling
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>

#include "game/economy/pages/company_page.h"
#include "game/economy/pages/truck_page.h"
#include "game/economy/vehicle_pound.h"
#include "game/ui/views/msgbox.h"
#include "game/ui/widgets/widget_common.h"
#include "game/vehicle/vehicle_accessory.h"
#include "mvshared/lcl/localize.h"
#include "tests/game/economy/pages/owned_vehicle_page_fixture.h"

using namespace morva;

using morva_test::has;

// Exercises the notebook's truck page through its views: each test builds trucks with truck(),
// gives them a state by setting fields, a contract, a driver or a garage place, then opens the
// page and reads texts and visibility by view id. The trucks are made before the page is shown,
// and list positions follow the order in which they were made. Clicks go through the fixture, and
// message box answers are picked up by the handler's next step. All checks share the fixture's
// economy, so a test that reuses the page hides the notebook or selects an item again before
// reading new values.
class truck_page_test_t : public owned_vehicle_page_test_t {
protected:
    truck_page_test_t() : owned_vehicle_page_test_t("truck") {}
    ui::window_u* trucks() const { return owned_page(); }
    ui::truck_hdl_u* handler() const { return page_handler<ui::truck_hdl_u>("truck"); }
    // A truck of the player's whose engine has the wear.
    vehicle_u* truck(const char* name, float engine_wear = 0.0f)
    {
        vehicle_u* t = give_vehicle(name, false);
        auto* engine = static_cast<vehicle_complex_accessory_u*>(
            unit_system_t::get_default()->create_unit(vehicle_engine_accessory_u::unit_descriptor));
        engine->name = "V8";
        engine->price = 10000;
        engine->wear = engine_wear;
        EXPECT_TRUE(t->add_accessory(engine));
        return t;
    }
    // A company page's pick request for a truck, as the company page pushes it.
    void ask_for_truck()
    {
        // The company page is opened first so that the truck page has a caller beneath it. The
        // record must be pushed before open_page, since the truck page looks for the request when
        // it is shown.
        open("company");
        ui::page_context_t record;
        record.kind = 2;
        notebook()->push_context(record);
        notebook()->open_page("truck", "");
        ASSERT_TRUE(visible(trucks()));
    }
};

TEST_F(truck_page_test_t, list_items_mark_unusable_moving_and_sleeper_trucks)
{
    vehicle_u* broken = truck("Broken", 0.0f);
    broken->trailer_wear = 0.91f;  // overall wear 0.91
    // Broken is both worn out and moving, yet its row below carries "!" and not "<>": the unusable
    // mark wins over the moving mark.
    broken->busy_ticks = 100;
    vehicle_u* moving = truck("Moving");
    moving->busy_ticks = 100;
    vehicle_u* sleeper = truck("Sleeper");
    // The sleeper flag belongs to the truck's permanent data, not to the vehicle, and is reached
    // by casting to the driveable data class.
    static_cast<driveable_vehicle_data_u*>(sleeper->permanent_vehicle_data.get())->sleeper = true;
    truck("Plain");
    open("truck");
    EXPECT_EQ(item_with_data(trucks(), 200, 0), "<verbatim>Broken</verbatim><align hstyle=right right=-10>!</align>");
    EXPECT_EQ(item_with_data(trucks(), 200, 1), "<verbatim>Moving</verbatim><align hstyle=right right=-10><></align>");
    // A sleeper leaves the mark column blank and adds a second line with the abbreviation, so the
    // two kinds of sign do not compete for one place.
    EXPECT_EQ(item_with_data(trucks(), 200, 2), "<verbatim>Sleeper</verbatim><align hstyle=right right=-10> </align>"
                                                "<ret><align hstyle=right right=-50>@@trk_sleeper_abbr@@</align>");
    EXPECT_EQ(item_with_data(trucks(), 200, 3), "<verbatim>Plain</verbatim><align hstyle=right right=-10> </align>");
}

TEST_F(truck_page_test_t, wear_rows_round_and_cap_and_no_trucks_shows_zeros)
{
    open("truck");
    // Wear rows are five ids apart: row r shows its percentage at 310 + 5r and its part name two
    // ids higher, so row 5 uses 335 and 337.
    for (unsigned r = 0; r < 6; ++r)
        EXPECT_EQ(text_of(trucks(), 310 + 5 * r), "0 %") << r;
    for (unsigned id : {500u, 510u, 520u, 401u})
        EXPECT_EQ(text_of(trucks(), id), "") << id;
    game->show_notebook(false);

    // The percentage is rounded to the nearest whole number: 0.996 is 99.6 and shows as 100, while
    // 0.004 is 0.4 and shows as 0.
    const struct {
        float wear;
        const char* shown;
    } cases[] = {{0.996f, "100 %"}, {0.004f, "0 %"}, {0.5f, "50 %"}};
    for (const auto& c : cases) {
        vehicle_u* t = truck("Hauler", c.wear);
        park(t);
        open("truck");
        EXPECT_EQ(text_of(trucks(), 310), c.shown) << c.wear;
        EXPECT_EQ(plain(text_of(trucks(), 312)), "V8");
        // Id 317 is the name of row 1 (312 + 5). The truck has just an engine, so that name stays
        // empty while row 0 is filled.
        EXPECT_EQ(text_of(trucks(), 317), "") << "no brakes fitted";
        // The sixth row, the whole truck's wear, is named as the service page names it.
        EXPECT_EQ(text_of(trucks(), 337), "@@ui_all_parts@@");
        game->show_notebook(false);
        // With the page hidden, the truck leaves the economy and then the player's list. Otherwise
        // the next case would open the page with the earlier trucks still listed.
        t->remove_from_economy(*economy);
        economy->player->remove_truck(t);
    }
}

TEST_F(truck_page_test_t, a_truck_in_transit_shows_only_its_remaining_time)
{
    vehicle_u* t = truck("Hauler");
    // The clock text counts 1,800 ticks to the hour, so 43,200 ticks read as 24:00.
    t->busy_ticks = 43200;
    // The truck has a contract on purpose: the empty text at 520 then shows that transit hides the
    // contract, not that there is none.
    add_contract(acme, nullptr, t);
    show_item(0);
    EXPECT_TRUE(has(text_of(trucks(), 500), "24:00")) << "[" << text_of(trucks(), 500) << "]";
    EXPECT_EQ(text_of(trucks(), 510), "");
    EXPECT_EQ(text_of(trucks(), 520), "");
    EXPECT_FALSE(shown(trucks(), 300));
    EXPECT_FALSE(shown(trucks(), 301));
}

TEST_F(truck_page_test_t, state_contract_and_job_follow_the_truck)
{
    driver_u* ann = hire("Ann");
    vehicle_u* driven = truck("Driven");
    add_contract(acme, ann, driven);
    // The route and the cargo are set on the driver, not on the truck, so the page has to reach
    // them through the truck's driver to write the job text.
    ann->source_city = token("testville");
    ann->target_city = token("riverton");
    ann->target_company.set(riverworks);
    ann->hauled_cargo.set(food);
    vehicle_u* parked = truck("Parked");
    // Wear of 0.95 puts the parked truck out of order, so its state text must carry two facts at
    // once.
    parked->trailer_wear = 0.95f;
    park(parked);
    vehicle_u* own = truck("Own");
    economy->player->assigned_truck.set(own);

    show_item(0);
    EXPECT_TRUE(has(text_of(trucks(), 500), "Ann")) << text_of(trucks(), 500);
    EXPECT_TRUE(has(text_of(trucks(), 520), "Acme")) << text_of(trucks(), 520);
    const std::string job = text_of(trucks(), 510);
    EXPECT_TRUE(has(job, "Testville") && has(job, "Riverton") && has(job, "Riverworks") && has(job, "Food")) << job;
    EXPECT_TRUE(shown(trucks(), 300));
    EXPECT_FALSE(shown(trucks(), 160)) << "the route is on the map";

    ann->hauled_cargo.clear();
    // Selecting another truck and coming back makes the page write the job text again after the
    // cargo was cleared.
    show_item(1);
    show_item(0);
    EXPECT_FALSE(has(text_of(trucks(), 510), "Food")) << "a run without cargo is a cross-over";

    show_item(1);
    const std::string state = text_of(trucks(), 500);
    EXPECT_TRUE(has(state, "Testville")) << "parked at the headquarters garage: " << state;
    EXPECT_TRUE(has(state, "garage in") && has(state, "out of order<ret>"))
        << "the out-of-order line stays above the parked state: " << state;

    show_item(2);
    EXPECT_TRUE(shown(trucks(), 160));
    EXPECT_FALSE(shown(trucks(), 300)) << "the player's own truck is not serviced here";
    EXPECT_FALSE(shown(trucks(), 301));
}

TEST_F(truck_page_test_t, service_round_trip_selects_the_serviced_truck)
{
    // First takes position 0, so finding position 1 selected after the return proves that the page
    // followed the record and did not fall back to the top of the list.
    park(truck("First"));
    vehicle_u* second = truck("Second");
    park(second);
    show_item(1);
    // The service button hands the selected truck over in a record of kind 1. On closing the
    // service page, the truck page takes that record off the stack and selects its truck.
    ASSERT_TRUE(click(trucks(), 300));
    ASSERT_TRUE(visible(page("service")));
    ASSERT_TRUE(notebook()->has_context());
    EXPECT_EQ(notebook()->top_context().kind, 1u);
    EXPECT_EQ(notebook()->top_context().first.get(), second);
    notebook()->close_page();
    ASSERT_TRUE(visible(trucks()));
    EXPECT_EQ(list(trucks(), 200)->selected, 1);
    EXPECT_FALSE(notebook()->has_context()) << "the record is taken back";
    EXPECT_FALSE(shown(trucks(), 600)) << "no caller behind the service page's return";
}

TEST_F(truck_page_test_t, picking_refuses_in_order_and_takes_a_stored_truck_out)
{
    // Positions 0 to 2 each have a different reason for refusal: on the move, the player's own,
    // and under contract, where the message names the company. Position 3 has none of these and is
    // accepted.
    vehicle_u* moving = truck("Moving");
    moving->busy_ticks = 10;
    vehicle_u* own = truck("Own");
    economy->player->assigned_truck.set(own);
    add_contract(riverworks, nullptr, truck("Contracted"));
    vehicle_u* stored = truck("Stored");
    park(stored);
    ask_for_truck();
    EXPECT_TRUE(shown(trucks(), 600));
    // A fatal failure inside expect_picks leaves just that helper, so this wrapper is needed to
    // stop the test as well.
    ASSERT_NO_FATAL_FAILURE(
        expect_picks({{0, "@@ui_err_trk_transported@@"}, {1, "@@ui_err_assigned_to_you@@"}, {2, "Riverworks"}}, 3));
    EXPECT_EQ(economy->find_storage_by_vehicle(stored), nullptr);
}

TEST_F(truck_page_test_t, a_zero_tick_trip_puts_the_marker_at_the_target)
{
    driver_u* ann = hire("Ann");
    add_contract(acme, ann, truck("Hauler"));
    ann->source_city = token("testville");
    ann->target_city = token("riverton");
    // With a trip length of zero there is no fraction of the way to work out, and the marker at
    // 130 is expected on the target at 120 instead.
    ann->initial_driving_ticks = 0;
    show_item(0);
    const ui_rect_t spot = trucks()->get(130, false)->get_coords();
    const ui_rect_t target = trucks()->get(120, false)->get_coords();
    EXPECT_TRUE(shown(trucks(), 130));
    EXPECT_NEAR(spot.left, target.left, 0.5f);
    EXPECT_NEAR(spot.bottom, target.bottom, 0.5f);
}

TEST_F(truck_page_test_t, selling_a_parked_truck_pays_and_removes_it_and_a_driven_one_is_refused)
{
    driver_u* ann = hire("Ann");
    add_contract(acme, ann, truck("Driven"));
    vehicle_u* parked = truck("Parked");
    park(parked);
    show_item(0);
    ASSERT_TRUE(click(trucks(), 301));
    EXPECT_EQ(box_text(), "@@ui_sel_only_parked_trk@@");

    // The price is read while the truck still exists. It must be above zero, or the balance check
    // after the sale would pass without any payment.
    const uint32_t price = ui::notebook_base_hdl_u::vehicle_sell_price(parked);
    ASSERT_GT(price, 0u);
    // A deposit the account cannot hold is refused: the truck stays, no money appears.
    economy->bank->money_account = UINT32_MAX - 1;
    show_item(1);
    ASSERT_TRUE(click(trucks(), 301));
    // The order matters: box_frame lets the message box come up, box_action presses its first
    // button, and the handler's step then acts on the answer.
    box_frame();
    box_action(ui::MSGBOX_BUTTON_FIRST, ui::action_type_t(2), 1);
    handler()->handler();
    // The account has room for just one more dollar in 32 bits, so the balance must be neither
    // wrapped nor capped.
    EXPECT_EQ(economy->bank->money_account, UINT32_MAX - 1);
    EXPECT_EQ(economy->player->trucks.count(), 2u);
    EXPECT_NE(economy->find_storage_by_vehicle(parked), nullptr);
    economy->bank->money_account = 100000;
    // Held in 64 bits so that adding the price below cannot wrap.
    const int64_t before = economy->bank->money_account;
    show_item(1);
    ASSERT_TRUE(click(trucks(), 301));
    box_frame();
    ASSERT_NE(box_window(), nullptr);
    EXPECT_TRUE(has(text_of(box_window(), ui::MSGBOX_TEXT), "Parked"));
    box_action(ui::MSGBOX_BUTTON_FIRST, ui::action_type_t(2), 1);
    handler()->handler();  // the page's frame reads the answer
    EXPECT_EQ(economy->bank->money_account, before + price);
    EXPECT_EQ(economy->player->trucks.count(), 1u);
    EXPECT_EQ(economy->find_storage_by_vehicle(parked), nullptr);
    EXPECT_EQ(list(trucks(), 200)->count(), 1u);
}
