// service page tests: the repair breakdown, the ticked rows and their total, the workshop time and paying against the bank
#include <gtest/gtest.h>

#include <string>

#include "game/economy/pages/service_page.h"
#include "game/ui/widgets/button.h"
#include "tests/game/economy/pages/truck_shop_fixture.h"

using namespace morva;
using shop_test::shop_test_t;

namespace {

// Drives the truck service page through its widget actions and checks what it shows and what a
// repair changes. player_truck builds a truck with five priced and worn parts, the page opens on
// the assigned truck or on the one named in a notebook record, and tick and click send actions to
// the page's window. The checks then read the handler's prices, the view texts, the bank account
// and the parts' wear. A row's control id is its base plus the row, so TOTAL is the price text of
// row five.
constexpr unsigned TITLE = 10, REPAIR = 100, UPGRADE = 101, TICK = 200, WEAR = 210, PRICE = 220, TOTAL = 225;

class service_test_t : public shop_test_t {
protected:
    void SetUp() override
    {
        shop_test_t::SetUp();
        // A fatal assertion in the base SetUp leaves only that function, so this check is what
        // stops the rest here.
        if (HasFatalFailure())
            return;
        definition = add_truck_definition("boxtruck", "Box truck", 100000);
    }
    // A truck of the player's with an engine of 10,000, brakes of 2,000, a gearbox of
    // 6,000, tyres of 1,000 and a hood of 800 at the wears.
    vehicle_u* player_truck(float engine_wear, float other_wear = 0.25f, bool assigned = true)
    {
        unit_system_t* system = unit_system_t::get_default();
        auto* truck = static_cast<vehicle_u*>(system->create_unit(vehicle_u::unit_descriptor));
        truck->permanent_vehicle_data.set(definition);
        // The order here is the order of the accessories on the truck and of the page's rows:
        // engine_wear reads accessory 0, and the tests take the brakes from accessory 1.
        const struct {
            const unit_descriptor_t* type;
            uint32_t price;
            float wear;
        } parts[] = {{&vehicle_engine_accessory_u::unit_descriptor, 10000, engine_wear},
                     {&vehicle_brakes_accessory_u::unit_descriptor, 2000, other_wear},
                     {&vehicle_transmission_accessory_u::unit_descriptor, 6000, other_wear},
                     {&vehicle_wheel_accessory_u::unit_descriptor, 1000, other_wear},
                     {&vehicle_hood_accessory_u::unit_descriptor, 800, other_wear}};
        for (const auto& p : parts) {
            auto* part = static_cast<vehicle_complex_accessory_u*>(system->create_unit(*p.type));
            part->price = p.price;
            part->wear = p.wear;
            EXPECT_TRUE(truck->add_accessory(part));
        }
        // The truck joins the player's list before it may become the assigned one. With assigned
        // false it is owned but stands apart from the player's current truck.
        EXPECT_TRUE(economy->player->add_truck(truck));
        if (assigned)
            economy->player->assigned_truck.set(truck);
        return truck;
    }
    ui::window_u* service() const { return page("service"); }
    bool tick(unsigned row, bool on) { return act(service(), TICK + row, ui::action_type_t(2), on ? 1 : 0); }
    float engine_wear(vehicle_u* truck) const
    {
        return static_cast<vehicle_complex_accessory_u*>(truck->accessories.get(0))->wear;
    }
    // The view is used without a null check, so the id has to exist on the page.
    bool shown(unsigned id) const { return service()->get(id, false)->is_shown(); }

    driveable_vehicle_data_u* definition = nullptr;
};

}  // namespace

TEST(repair_prices, amounts_below_a_thousand_show_plain_and_above_with_a_thousands_point)
{
    const struct {
        uint32_t price;
        const char* text;
    } cases[] = {{999, "$<align hstyle=right>999</align>"},
                 {1000, "$<align hstyle=right>1.000</align>"},
                 {12500, "$<align hstyle=right>12.500</align>"},
                 {0, "$<align hstyle=right>0</align>"}};
    for (const auto& c : cases) {
        string_fixed_t<64> text;
        ui::repair_price_text(&text, c.price);
        EXPECT_STREQ(text.c_str(), c.text);
    }
}

TEST_F(service_test_t, the_engine_row_shows_its_wear_price_and_light)
{
    // A repair costs half the part's price times its wear: 10,000 at 0.5 gives 2,500. The float
    // 0.35 lies slightly below 0.35, so its amount falls just short of 1,750 and is cut to 1,749.
    const struct {
        float wear;
        uint32_t price;
        const char* shown;
        unsigned light;
    } cases[] = {{0.5f, 2500, "50 %", 510}, {0.35f, 1749, "35 %", 510}, {0.1f, 500, "10 %", 500}, {0.8f, 4000, "80 %", 520}};
    for (const auto& c : cases) {
        vehicle_u* truck = player_truck(c.wear);
        open("service");
        auto* h = page_handler<ui::service_hdl_u>("service");
        EXPECT_EQ(h->prices[0], c.price) << c.wear;
        EXPECT_EQ(text_of(service(), WEAR), c.shown);
        // Exactly one of row 0's four lights may show. The light at 530 belongs to a ticked row,
        // so it stays hidden in these cases.
        for (unsigned light : {500u, 510u, 520u, 530u})
            EXPECT_EQ(shown(light), light == c.light) << c.wear << " " << light;
        EXPECT_EQ(text_of(service(), TITLE), "@@ui_your_truck@@");
        // The page closes before its truck leaves the player, and the next case opens it anew on a
        // fresh assigned truck.
        game->show_notebook(false);
        economy->player->remove_truck(truck);
    }
}

TEST_F(service_test_t, row_five_ticks_every_row_through_its_own_button_and_unticks_them)
{
    player_truck(0.5f);
    open("service");
    auto* h = page_handler<ui::service_hdl_u>("service");
    // 2,500 + 250 + 750 + 125 + 100.
    EXPECT_EQ(text_of(service(), TOTAL), "$<align hstyle=right>0</align>");
    ASSERT_TRUE(tick(5, true));
    // Slot five holds the sum of the ticked rows. The four parts at wear 0.25 cost an eighth of
    // their price, so the brakes of 2,000 add 250.
    EXPECT_EQ(h->prices[5], 3725u);
    EXPECT_EQ(text_of(service(), TOTAL), "$<align hstyle=right>3.725</align>");
    for (unsigned r = 0; r < 5; ++r) {
        EXPECT_EQ(h->repair_rows[r], 1u) << r;
        EXPECT_TRUE(static_cast<ui::button_u*>(service()->get(TICK + r, false))->state) << r;
        EXPECT_TRUE(shown(530 + r)) << r;
        EXPECT_TRUE(shown(300 + r)) << r;
    }
    ASSERT_TRUE(tick(5, false));
    EXPECT_EQ(h->prices[5], 0u);
    for (unsigned r = 0; r < 5; ++r)
        EXPECT_EQ(h->repair_rows[r], 0u) << r;
    // Unticked, row 0 goes back to the light for its wear of 0.5.
    EXPECT_TRUE(shown(510));
    EXPECT_FALSE(shown(530));
}

TEST_F(service_test_t, a_paid_repair_renews_the_ticked_parts_and_a_refused_one_nothing)
{
    vehicle_u* truck = player_truck(0.5f);
    open("service");
    // Nothing ticked: a click only refreshes.
    ASSERT_TRUE(click(service(), REPAIR));
    EXPECT_EQ(economy->bank->money_account, 200000u);
    ASSERT_TRUE(tick(0, true));
    ASSERT_TRUE(click(service(), REPAIR));
    // Half of 10,000 at wear 0.5 is 2,500, taken from the starting 200,000.
    EXPECT_EQ(economy->bank->money_account, 197500u);
    EXPECT_EQ(engine_wear(truck), 0.0f);
    // The renewed engine has no wear left, so its row now costs nothing.
    EXPECT_EQ(text_of(service(), PRICE), "$<align hstyle=right>0</align>");
    // The player's own truck goes on without workshop time.
    EXPECT_EQ(truck->busy_ticks, 0u);

    auto* brakes = static_cast<vehicle_complex_accessory_u*>(truck->accessories.get(1));
    // The brakes cost 250 to repair, more than the 100 left, so this payment has to be refused.
    economy->bank->money_account = 100;
    ASSERT_TRUE(tick(1, true));
    ASSERT_TRUE(click(service(), REPAIR));
    box_frame();
    EXPECT_EQ(text_of(box_window(), ui::MSGBOX_TEXT), "@@ui_not_enough_money@@");
    EXPECT_EQ(economy->bank->money_account, 100u);
    EXPECT_FLOAT_EQ(brakes->wear, 0.25f);
}

TEST_F(service_test_t, another_truck_from_its_record_keeps_the_record_and_takes_workshop_time_once)
{
    player_truck(0.1f);
    vehicle_u* other = player_truck(0.5f, 0.25f, false);
    ui::page_context_t record;
    record.kind = 1;
    record.first.set(other);
    // Another page brings the notebook up first, so the record is already on top when the service
    // page opens and decides which truck it shows.
    open("bank");
    notebook()->push_context(record);
    notebook()->open_page("service", "");
    EXPECT_EQ(text_of(service(), TITLE), "Box truck");
    ASSERT_TRUE(notebook()->has_context());
    EXPECT_EQ(notebook()->top_context().first.get(), other);
    ASSERT_TRUE(tick(0, true));
    ASSERT_TRUE(click(service(), REPAIR));
    ASSERT_TRUE(tick(1, true));
    ASSERT_TRUE(click(service(), REPAIR));
    // Two separate repairs were paid, 2,500 and 250, yet the busy time is that of one workshop
    // stay and does not add up.
    EXPECT_EQ(other->busy_ticks, 21600u);
    EXPECT_EQ(economy->bank->money_account, 200000u - 2500u - 250u);
    EXPECT_TRUE(notebook()->has_context());
}

TEST_F(service_test_t, the_upgrade_button_shows_only_in_a_career_of_some_difficulty)
{
    player_truck(0.5f);
    for (uint32_t difficulty : {0u, 2u}) {
        economy->difficulty_level = difficulty;
        open("service");
        EXPECT_EQ(shown(UPGRADE), difficulty != 0) << difficulty;
        // Closing the notebook makes the next turn open the page again under the new difficulty.
        game->show_notebook(false);
    }
}
