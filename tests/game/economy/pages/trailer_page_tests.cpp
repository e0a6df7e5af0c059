// trailer page and trailer dealer tests: marks, cargo names, state and contract texts, the warning without trailers, picking, selling and buying
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>

#include "game/economy/pages/trailer_dealer_page.h"
#include "game/economy/pages/trailer_page.h"
#include "game/economy/vehicle_pound.h"
#include "game/ui/views/msgbox.h"
#include "game/ui/widgets/widget_common.h"
#include "game/vehicle/vehicle_storage.h"
#include "mvshared/lcl/localize.h"
#include "tests/game/economy/pages/owned_vehicle_page_fixture.h"

using namespace morva;

using morva_test::has;

// Checks the trailer page and the trailer dealer through their windows: a test gives the player
// trailers, contracts and cargoes, opens a page, then compares item zml, texts, message boxes and
// the economy's state. The first fixture narrows the owned vehicle fixture to trailers; the second
// derives from it and puts a storage of definitions into the game for the dealer to list. That
// storage sits in game->vehicle_storages[1], so teardown closes the notebook and clears the slot
// before the base fixture's own teardown. The tests put their trailers and definitions in place
// before they open a page.
class trailer_page_test_t : public owned_vehicle_page_test_t {
protected:
    trailer_page_test_t() : owned_vehicle_page_test_t("trailer") {}
    void TearDown() override
    {
        // The guard lets teardown run through when the set-up stopped before there was a game.
        if (game) {
            game->show_notebook(false);
            game->vehicle_storages[1].clear();
        }
        owned_vehicle_page_test_t::TearDown();
    }
    ui::window_u* trailers() const { return owned_page(); }
    ui::trailer_hdl_u* handler() const { return page_handler<ui::trailer_hdl_u>("trailer"); }
    vehicle_u* trailer(const char* name, const char* suitable = "food") { return give_vehicle(name, true, suitable); }
    // The zml texts of the list's items in order.
    std::vector<std::string> items(ui::window_u* w, unsigned id) const
    {
        std::vector<std::string> out;
        // A missing list gives an empty vector, so a comparison with expected names fails instead
        // of reading through null.
        ui::list_u* l = list(w, id);
        for (unsigned i = 0; l && i < l->count(); ++i)
            out.push_back(plain(l->item_zml[i].c_str()));
        return out;
    }
};

TEST_F(trailer_page_test_t, list_marks_cargo_names_in_order_and_tokens_without_a_unit_skipped)
{
    vehicle_u* moving = trailer("Moving");
    // Ticks left over put the trailer in transit, which the list marks with >< at the right; the
    // parked Box gets a blank there.
    moving->busy_ticks = 100;
    vehicle_u* box = trailer("Box", "steel");
    auto* definition = static_cast<trailer_vehicle_data_u*>(box->permanent_vehicle_data.get());
    // The definition already holds steel from the call above, so with apples below the order is
    // steel, gravel, food, apples, which is not the order expected on the page.
    for (const char* cargo : {"gravel", "food"})
        definition->suitable_cargos.append(token(cargo));
    // The lower-case name tells the two ways of sorting apart: by plain character codes apples
    // would come after Food and Steel, case aside it comes first.
    add_cargo("apples", "apples");
    definition->suitable_cargos.append(token("apples"));
    park(box);
    open("trailer");
    EXPECT_EQ(item_with_data(trailers(), 200, 0), "<verbatim>Moving</verbatim><align hstyle=right right=-10><></align>");
    EXPECT_EQ(item_with_data(trailers(), 200, 1), "<verbatim>Box</verbatim><align hstyle=right right=-10> </align>");
    show_item(1);
    EXPECT_EQ(items(trailers(), 300), (std::vector<std::string>{"apples", "Food", "Steel"}))
        << "case aside, gravel has no unit";
    EXPECT_EQ(text_of(trailers(), 500), "garage in <verbatim>Testville</verbatim>");
    EXPECT_EQ(text_of(trailers(), 510), "no contract");
}

TEST_F(trailer_page_test_t, a_trailer_in_transit_shows_only_its_time_and_an_unused_one_says_so)
{
    vehicle_u* moving = trailer("Moving");
    // 43200 ticks read as 24:00 on the page, so 1800 ticks make an hour.
    moving->busy_ticks = 43200;
    // The contract is there to be hidden: the trailer has one, yet the contract text 510 must stay
    // empty while the trailer is under way.
    add_contract(acme, nullptr, nullptr, moving);
    trailer("Idle");
    show_item(0);
    EXPECT_TRUE(has(text_of(trailers(), 500), "24:00")) << text_of(trailers(), 500);
    EXPECT_EQ(text_of(trailers(), 510), "");
    EXPECT_EQ(text_of(trailers(), 520), "");
    show_item(1);
    EXPECT_EQ(text_of(trailers(), 500), "not in use");
    EXPECT_TRUE(shown(trailers(), 160)) << "no place to show";
}

TEST_F(trailer_page_test_t, hauled_trailers_name_the_driver_or_you_and_the_contract)
{
    driver_u* ann = hire("Ann");
    vehicle_u* hauled = trailer("Hauled");
    add_contract(acme, ann, nullptr, hauled);
    // The two cities give the driver a route, and with a route to draw the notice 160 stays
    // hidden.
    ann->source_city = token("testville");
    ann->target_city = token("riverton");
    vehicle_u* own = trailer("Own");
    // Being the player's assigned trailer is enough for "hauled by you"; no driver or contract is
    // involved.
    economy->player->assigned_trailer.set(own);
    show_item(0);
    EXPECT_EQ(text_of(trailers(), 500), "hauled by <verbatim>Ann</verbatim>");
    EXPECT_EQ(text_of(trailers(), 510), "contract with <verbatim>Acme</verbatim>");
    EXPECT_FALSE(shown(trailers(), 160)) << "the route is on the map";
    show_item(1);
    EXPECT_TRUE(has(text_of(trailers(), 500), "hauled by you")) << text_of(trailers(), 500);
    EXPECT_TRUE(shown(trailers(), 160));
}

TEST_F(trailer_page_test_t, without_trailers_the_page_warns_and_closes)
{
    open("trailer");
    EXPECT_FALSE(visible(trailers()));
    EXPECT_EQ(box_text(), "@@ui_no_trailer_to_manage@@");
}

TEST_F(trailer_page_test_t, picking_refuses_in_order_and_takes_a_stored_trailer_out)
{
    // The trailers are made in the order of the rows picked below: in transit, assigned to the
    // player, under contract, and last the stored one that can be taken.
    vehicle_u* moving = trailer("Moving");
    moving->busy_ticks = 10;
    economy->player->assigned_trailer.set(trailer("Own"));
    add_contract(riverworks, nullptr, nullptr, trailer("Contracted"));
    vehicle_u* stored = trailer("Stored");
    park(stored);
    open("company");
    // The page has to be opened with a context already on the notebook's stack, as that is the
    // caller the picked trailer goes back to. Without it the pick button 600 is hidden, which the
    // next test checks.
    ui::page_context_t record;
    record.kind = 3;
    notebook()->push_context(record);
    notebook()->open_page("trailer", "");
    ASSERT_TRUE(visible(trailers()));
    EXPECT_TRUE(shown(trailers(), 600));
    // A fatal failure inside a helper returns from the helper alone; the macro makes it end this
    // test too.
    ASSERT_NO_FATAL_FAILURE(
        expect_picks({{0, "@@ui_err_trl_transported@@"}, {1, "@@ui_err_assigned_to_you@@"}, {2, "Riverworks"}}, 3));
    EXPECT_EQ(economy->find_storage_by_vehicle(stored), nullptr);
}

TEST_F(trailer_page_test_t, the_pick_button_needs_a_caller_page)
{
    park(trailer("Stored"));
    // Opened directly, with no context pushed, unlike the picking test above.
    open("trailer");
    EXPECT_FALSE(shown(trailers(), 600));
}

TEST_F(trailer_page_test_t, selling_the_last_parked_trailer_pays_warns_and_closes)
{
    driver_u* ann = hire("Ann");
    // A trailer hauled under a contract stands in no storage, so the first attempt to sell ends in
    // the warning about parked trailers.
    add_contract(acme, ann, nullptr, trailer("Hauled"));
    show_item(0);
    ASSERT_TRUE(click(trailers(), 301));
    EXPECT_EQ(box_text(), "@@ui_sel_only_parked_trl@@");
    // The refused trailer is removed so that Parked becomes the last one, and selling it leaves
    // the page with nothing to show.
    economy->player->remove_trailer(economy->player->trailers.get(0));
    game->show_notebook(false);

    vehicle_u* parked = trailer("Parked");
    // The sell price is worked out from the vehicle, so the definition needs a price for the sale
    // to pay anything.
    static_cast<base_vehicle_data_u*>(parked->permanent_vehicle_data.get())->price = 30000;
    park(parked);
    // Asked before the sale, while the trailer is still the player's, and from the page's own
    // function, so the test holds whatever share of the 30000 is paid.
    const uint32_t price = ui::notebook_base_hdl_u::vehicle_sell_price(parked);
    ASSERT_GT(price, 0u);
    const int64_t before = economy->bank->money_account;
    show_item(0);
    ASSERT_TRUE(click(trailers(), 301));
    box_frame();
    ASSERT_NE(box_window(), nullptr);
    EXPECT_TRUE(has(text_of(box_window(), ui::MSGBOX_TEXT), "sell ")) << text_of(box_window(), ui::MSGBOX_TEXT);
    box_action(ui::MSGBOX_BUTTON_FIRST, ui::action_type_t(2), 1);
    // The confirmed box is acted on when the page's handler next runs, so the test calls it by
    // hand before looking at the money.
    handler()->handler();
    EXPECT_EQ(economy->bank->money_account, before + price);
    EXPECT_EQ(economy->player->trailers.count(), 0u);
    EXPECT_EQ(economy->find_storage_by_vehicle(parked), nullptr);
    EXPECT_FALSE(visible(trailers()));
    EXPECT_EQ(box_text(), "@@ui_no_trailer_to_manage@@");
}

// The dealer over a trailer storage of the tests.
class trailer_dealer_test_t : public trailer_page_test_t {
protected:
    void SetUp() override
    {
        trailer_page_test_t::SetUp();
        // A fatal failure in the base set-up returns from that function alone, so it has to be
        // asked for here before game is used.
        if (HasFatalFailure())
            return;
        // The slot is emptied again by the teardown of the class above.
        game->vehicle_storages[1].set(unit_system_t::get_default()->create_unit(vehicle_storage_u::unit_descriptor));
    }
    trailer_vehicle_data_u* add_definition(const char* name, uint32_t price, bool shop, std::vector<const char*> skins,
                                           std::vector<const char*> cargos)
    {
        vehicle_storage_u* storage = game->vehicle_storages[1].get();
        auto* definition = static_cast<trailer_vehicle_data_u*>(
            unit_system_t::get_default()->create_unit(trailer_vehicle_data_u::unit_descriptor));
        definition->name = name;
        definition->price = price;
        definition->shop = shop;
        definition->preview = "box";
        for (const char* skin : skins)
            definition->skins.append(token(skin));
        for (const char* cargo : cargos)
            definition->suitable_cargos.append(token(cargo));
        // Grown by one and filled at the end, so a definition's index is the order of the calls,
        // counted from 0.
        storage->units.resize(storage->units.count() + 1);
        storage->units.last().set(definition);
        return definition;
    }
    ui::window_u* dealer() const { return page("trailer_dealer"); }
    ui::trailer_dealer_hdl_u* dealer_handler() const { return page_handler<ui::trailer_dealer_hdl_u>("trailer_dealer"); }
};

TEST_F(trailer_dealer_test_t, only_shop_definitions_with_a_skin_are_listed_and_one_skin_shows_no_skin_list)
{
    // One definition for each outcome: Hidden is not for sale, Box is listed, and Bare is for sale
    // but has no skin.
    add_definition("Hidden", 10000, false, {"default"}, {"food"});
    add_definition("Box", 32000, true, {"default"}, {"steel", "food", "gravel"});
    add_definition("Bare", 20000, true, {}, {"food"});
    open("trailer_dealer");
    ASSERT_TRUE(visible(dealer())) << messages.all();
    ASSERT_EQ(list(dealer(), 110)->count(), 1u);
    // The item's data is the definition's index in the storage, not its row: Hidden takes 0, so
    // Box has data 1 though it is the sole row.
    EXPECT_EQ(item_with_data(dealer(), 110, 1), "<verbatim>Box</verbatim>");
    EXPECT_TRUE(has(messages.all(), "Bare")) << "the definition without a skin is named";
    EXPECT_EQ(text_of(dealer(), 120), "$32,000");
    EXPECT_EQ(list(dealer(), 250)->count(), 0u);
    // Gravel has no cargo unit and is dropped, and the rest is sorted by name, as on the trailer
    // page.
    EXPECT_EQ(items(dealer(), 115), (std::vector<std::string>{"Food", "Steel"}));
    ASSERT_NE(dealer_handler()->vehicle.get(), nullptr);
    EXPECT_EQ(dealer_handler()->vehicle->look, token("default"));
}

TEST_F(trailer_dealer_test_t, a_bought_trailer_waits_a_day_in_the_headquarters_and_the_page_closes)
{
    add_definition("Box", 32000, true, {"default"}, {"food"});
    // 50000 less the price of 32000 leaves the 18000 expected below.
    economy->bank->money_account = 50000;
    open("trailer_dealer");
    ASSERT_TRUE(click(dealer(), 300));
    EXPECT_EQ(economy->bank->money_account, 18000u);
    ASSERT_EQ(economy->player->trailers.count(), 1u);
    vehicle_u* bought = economy->player->trailers.get(0);
    // A full day by the page's clock, where 43200 ticks show as 24:00.
    EXPECT_EQ(bought->busy_ticks, 43200u);
    EXPECT_EQ(economy->find_storage_by_vehicle(bought), economy->base_hq_pound.get());
    EXPECT_FALSE(visible(dealer()));
}

TEST_F(trailer_dealer_test_t, without_a_headquarters_pound_nothing_is_bought)
{
    add_definition("Box", 32000, true, {"default"}, {"food"});
    // Cleared before the page opens; the price is well within the balance, so the missing pound is
    // the sole reason to refuse.
    economy->base_hq_pound.clear();
    open("trailer_dealer");
    ASSERT_TRUE(click(dealer(), 300));
    EXPECT_EQ(box_text(), "@@ui_hq_missing_trl@@");
    // The balance the fixture starts with, as this test sets none.
    EXPECT_EQ(economy->bank->money_account, 100000u);
    EXPECT_EQ(economy->player->trailers.count(), 0u);
    EXPECT_TRUE(visible(dealer()));
}
