// used trucks page tests: the hourly offer, the list by value with the cheapest previewed, and buying against the bank
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "game/economy/pages/used_trucks_page.h"
#include "tests/game/economy/pages/truck_shop_fixture.h"

using namespace morva;
using shop_test::shop_test_t;

namespace {

// Checks the used trucks page from outside: the fixture's tests show it on the sample shop and
// compare what its window displays with the offers its handler holds. A list row keeps in
// item_data the index of its offer in the handler's offers, and the tests go through it to reach
// the vehicle behind a row. The offers depend on the economy's game_time and last no longer than
// the showing, so whatever must be compared between showings is copied out first.
constexpr unsigned OFFERS = 110, PRICE = 120, BUY = 300;

class used_trucks_test_t : public shop_test_t {
protected:
    void SetUp() override
    {
        shop_test_t::SetUp();
        // A fatal failure inside the base SetUp returns from that function alone, so without this
        // check the lines below would go on with an economy that may not be there.
        if (HasFatalFailure())
            return;
        add_sample_shop();
        add_truck_definition("roadster", "Roadster", 112000);
        // Enough to pay for the purchase in the buying test, which subtracts the price from this
        // same amount; the refusal test overrides it before opening the page.
        economy->bank->money_account = 1000000;
    }
    ui::window_u* used() const { return page("used_trucks"); }
    ui::used_trucks_hdl_u* handler() const { return page_handler<ui::used_trucks_hdl_u>("used_trucks"); }
    // What the hour fixes of a showing: the count, then each offer's model and base wear.
    std::vector<float> drawn()
    {
        open("used_trucks", "@@ui_used_truck@@");
        std::vector<float> out{float(handler()->offers.count())};
        // Models and wears share an index, so n offers give 1 + 2n numbers, with the wears at the
        // even positions from 2.
        for (unsigned i = 0; i < handler()->offer_models.count(); ++i) {
            out.push_back(float(handler()->offer_models[i]));
            out.push_back(handler()->offer_wears[i]);
        }
        // Hiding the page ends the showing, so the next call has to draw again instead of reading
        // the offers already there. The result is a copy and survives this.
        game->show_notebook(false);
        return out;
    }
};

}  // namespace

// One mile is 1.609344 km: 100000 miles make 160934.4 and show as 160934, and 1 mile shows as 1
// km, where rounding would give 2.
TEST(odometer_texts, miles_show_as_they_are_and_kilometres_converted_and_truncated)
{
    const struct {
        uint32_t odometer;
        bool miles;
        const char* text;
    } cases[] = {{100000, false, "160934 km"}, {100000, true, "100000 mi"}, {1, false, "1 km"}, {0, false, "0 km"}};
    for (const auto& c : cases) {
        string_fixed_t<32> text;
        ui::odometer_text(&text, c.odometer, c.miles);
        EXPECT_STREQ(text.c_str(), c.text);
    }
}

TEST_F(used_trucks_test_t, one_game_hour_gives_the_same_offer_and_the_next_hour_another)
{
    // Minutes 605 and 655 both lie in hour 10, while 660 begins hour 11, so the last change is
    // just five minutes yet must bring a new offer.
    economy->game_time = 10 * 60 + 5;
    const std::vector<float> first = drawn();
    ASSERT_GE(first[0], 20.0f);
    ASSERT_LE(first[0], 39.0f);
    ASSERT_EQ(first.size(), size_t(1 + 2 * first[0]));
    for (size_t i = 2; i < first.size(); i += 2)
        EXPECT_LT(first[i], 0.5f);
    economy->game_time = 10 * 60 + 55;
    // The vectors are compared without tolerance, so the draw must repeat its count, order, models
    // and wears exactly.
    EXPECT_EQ(drawn(), first);
    economy->game_time = 11 * 60;
    EXPECT_NE(drawn(), first);
    // Hidden, the page keeps nothing of it.
    EXPECT_EQ(handler()->offers.count(), 0u);
}

TEST_F(used_trucks_test_t, the_list_runs_cheapest_first_and_shows_the_cheapest)
{
    open("used_trucks");
    ui::list_u* offers = list(used(), OFFERS);
    ASSERT_NE(offers, nullptr);
    ASSERT_EQ(offers->count(), handler()->offers.count());
    unsigned long previous = 0;
    for (unsigned i = 0; i < offers->count(); ++i) {
        // Parsing stops at the first character that is not a digit, so the row text has to begin
        // with the plain value for the order check to work.
        const unsigned long value = strtoul(offers->item_text[i].c_str(), nullptr, 10);
        // Equal values may follow each other; just a drop fails.
        EXPECT_GE(value, previous);
        previous = value;
        // Kilometres while g_mph is off.
        EXPECT_NE(std::string(offers->item_zml[i].c_str()).find(" km<ret>"), std::string::npos);
    }
    EXPECT_EQ(offers->selected, 0);
    const vehicle_u* cheapest = handler()->offers.get(offers->item_data[0]);
    string_fixed_t<32> money;
    ui::money_text(&money, cheapest->get_value());
    EXPECT_EQ(text_of(used(), PRICE), money.c_str());
}

TEST_F(used_trucks_test_t, held_arrow_keys_move_the_offer_at_most_once_a_tenth_of_a_second)
{
    open("used_trucks");
    ui::window_u* w = used();
    ui::list_u* offers = list(w, OFFERS);
    // Down needs a second row to move to.
    ASSERT_GE(offers->count(), 2u);
    // Down moves to the next offer and previews it; the repeat waits 0.1 s of frames.
    ASSERT_TRUE(key(w, OFFERS, 208));
    EXPECT_EQ(offers->selected, 1);
    string_fixed_t<32> money;
    ui::money_text(&money, handler()->offers.get(offers->item_data[1])->get_value());
    EXPECT_EQ(text_of(w, PRICE), money.c_str());
    // The wait is shared by both directions: the Down press also holds back this Up. After 0.05 s
    // it is still held, and after 0.05 + 0.06 = 0.11 s it moves the selection. The key counts as
    // handled even when it moves nothing.
    ASSERT_TRUE(key(w, OFFERS, 200));
    EXPECT_EQ(offers->selected, 1);
    page_frame(w, 0.05f);
    ASSERT_TRUE(key(w, OFFERS, 200));
    EXPECT_EQ(offers->selected, 1);
    page_frame(w, 0.06f);
    ASSERT_TRUE(key(w, OFFERS, 200));
    EXPECT_EQ(offers->selected, 0);
}

TEST_F(used_trucks_test_t, buying_pays_the_value_stores_the_truck_busy_and_drops_the_other_offers)
{
    open("used_trucks");
    ui::list_u* offers = list(used(), OFFERS);
    // The third row, not the preselected cheapest, so buying the default offer by mistake would
    // show.
    ASSERT_TRUE(offers->select(2, true));
    // The pointer and price are taken before the click because buying empties the offers. The
    // pointer then proves that the player receives this very vehicle and not a copy.
    vehicle_u* chosen = handler()->offers.get(offers->item_data[2]);
    const uint32_t price = chosen->get_value();
    ASSERT_TRUE(click(used(), BUY));
    EXPECT_EQ(economy->bank->money_account, 1000000u - price);
    ASSERT_EQ(economy->player->trucks.count(), 1u);
    EXPECT_EQ(economy->player->trucks.get(0), chosen);
    EXPECT_EQ(chosen->busy_ticks, 43200u);
    EXPECT_TRUE(hq->holds_vehicle(chosen));
    EXPECT_EQ(handler()->offers.count(), 0u);
    EXPECT_FALSE(visible(used()));
}

TEST_F(used_trucks_test_t, a_refused_purchase_keeps_the_offer_and_the_money)
{
    economy->bank->money_account = 10;
    open("used_trucks");
    const unsigned count = handler()->offers.count();
    // No row is chosen first, so this tries to buy the preselected cheapest offer.
    ASSERT_TRUE(click(used(), BUY));
    box_frame();
    EXPECT_EQ(text_of(box_window(), ui::MSGBOX_TEXT), "@@ui_not_enough_money@@");
    EXPECT_EQ(economy->bank->money_account, 10u);
    EXPECT_EQ(economy->player->trucks.count(), 0u);
    EXPECT_EQ(handler()->offers.count(), count);
    // The count alone would not reveal a slot that was set to null, so each one is looked at.
    for (unsigned i = 0; i < count; ++i)
        EXPECT_NE(handler()->offers.get(i), nullptr) << i;
    EXPECT_TRUE(visible(used()));
}
