// bank, advance time and event log page tests: loans in steps, repayments, the hotel's rate and nights, and the log newest first
#include <gtest/gtest.h>

#include <string>

#include "game/economy/driver.h"
#include "game/economy/pages/advance_time_page.h"
#include "game/economy/pages/bank_page.h"
#include "game/economy/pages/event_log_page.h"
#include "game/management/item/services_item.h"
#include "game/ui/widgets/list.h"
#include "mvcore/units/unit_system.h"
#include "tests/game/ui/menus/notebook_fixture.h"

using namespace morva;
using notebook_test::notebook_test_t;

namespace {

// A plain, case-sensitive search that lets a test check one piece of a list row without fixing all
// of its markup.
bool has(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

}  // namespace

// The tests share one pattern: prepare the economy directly, open a page by name, click controls
// by their numeric id, then compare the shown texts with the economy's own fields. Loans and
// messages are put in before the page opens, so that the opening itself has to list them.
class career_pages_test_t : public notebook_test_t {
protected:
    // The notebook is shown first because some tests hide it between two visits; the title is what
    // tells a hotel stay from a plain rest on the advance time page.
    void open(const char* name, const char* title = "")
    {
        game->show_notebook(true);
        notebook()->open_page(name, title);
    }
    // The cast is unchecked, so the id has to belong to a list.
    ui::list_u* list(ui::window_u* w, unsigned id) const { return static_cast<ui::list_u*>(w->get(id, false)); }
    // The loan goes straight into the bank, past the page: the money account does not grow by the
    // amount, and the credit limit plays no part. The bank's list owns the unit, so the returned
    // pointer is good only while the loan stays there.
    bank_loan_u* add_loan(uint32_t initial, uint32_t unpaid, float rate)
    {
        bank_loan_u* loan = static_cast<bank_loan_u*>(unit_system_t::get_default()->create_unit(bank_loan_u::unit_descriptor));
        loan->initial_amount = initial;
        loan->unpaid_amount = unpaid;
        loan->interest_rate = rate;
        loan->length_months = 12;
        economy->bank->loans.resize(economy->bank->loans.count() + 1);
        economy->bank->loans.last().set(loan);
        return loan;
    }
};

// --- bank ---

TEST_F(career_pages_test_t, a_new_loan_shows_its_rate_full_amount_and_instalment)
{
    // The figures fit twelve monthly compoundings: 10,000 times (1 + 0.20 / 12) to the twelfth
    // power is about 12,193.9, shown as 12,193. A twelfth of that is 1,016 in whole dollars. With
    // no loan selected the repayment field shows the placeholder.
    open("bank");
    ui::window_u* w = page("bank");
    EXPECT_EQ(text_of(w, 210), "20.0 %");
    EXPECT_EQ(text_of(w, 220), "$10,000");
    EXPECT_EQ(text_of(w, 214), "$12,193");
    EXPECT_EQ(text_of(w, 212), "$1,016");
    EXPECT_EQ(text_of(w, 150), "@@ui_na@@");
}

TEST_F(career_pages_test_t, the_loan_amount_steps_by_ten_thousand_within_its_range)
{
    open("bank");
    ui::window_u* w = page("bank");
    auto* bank = page_handler<ui::bank_hdl_u>("bank");
    // 10,000 is the lower end, so the step down leaves it as it is.
    ASSERT_TRUE(click(w, 235));
    EXPECT_EQ(bank->loan_amount, 10000u);
    ASSERT_TRUE(click(w, 230));
    EXPECT_EQ(bank->loan_amount, 20000u);
    EXPECT_EQ(text_of(w, 220), "$20,000");
    // The amount is written into the handler to reach the upper end at once; from 20,000 it would
    // take 98 clicks.
    bank->loan_amount = 1000000;
    ASSERT_TRUE(click(w, 230));
    EXPECT_EQ(bank->loan_amount, 1000000u);
    ASSERT_TRUE(click(w, 235));
    EXPECT_EQ(bank->loan_amount, 990000u);
}

TEST_F(career_pages_test_t, a_loan_is_taken_within_the_credit_limit_and_refused_above_it)
{
    // The account holds 500 and the test gives the career nothing else, so even the smallest loan
    // of 10,000 is turned down.
    economy->bank->money_account = 500;
    open("bank");
    ui::window_u* w = page("bank");
    // Nothing to pledge: refused.
    ASSERT_TRUE(click(w, 240));
    box_frame();
    EXPECT_EQ(text_of(box_window(), ui::MSGBOX_TEXT), "@@ui_loan_failed@@");
    EXPECT_EQ(list(w, 100)->count(), 0u);
}

TEST_F(career_pages_test_t, the_repayment_steps_down_to_a_small_unpaid_amount_without_rewriting_it)
{
    economy->bank->money_account = 50000;
    add_loan(10000, 4000, 20.0f);
    open("bank");
    ui::window_u* w = page("bank");
    auto* bank = page_handler<ui::bank_hdl_u>("bank");
    ASSERT_EQ(list(w, 100)->count(), 1u);
    EXPECT_TRUE(has(list(w, 100)->item_zml[0].c_str(), "$10,000 ($4,000)"));
    // Nothing selected: the buttons do nothing.
    ASSERT_TRUE(click(w, 165));
    EXPECT_EQ(bank->repay_amount, 10000u);

    // Selecting the loan fills in its unpaid amount and its months, but the repayment stays at
    // 10,000 although only 4,000 is owed.
    ASSERT_TRUE(list(w, 100)->select(0, true));
    EXPECT_EQ(text_of(w, 130), "$4,000");
    EXPECT_EQ(text_of(w, 140), "12 @@ui_more_month@@");
    EXPECT_EQ(text_of(w, 150), "$10,000");
    // The step down is cut to the unpaid 4,000 in the handler, while the text keeps the old
    // $10,000. The other button, clicked below from the same 10,000, ends at 4,000 too but does
    // rewrite the text. Comparing both the field and the text keeps this difference fixed.
    ASSERT_TRUE(click(w, 165));
    EXPECT_EQ(bank->repay_amount, 4000u);
    EXPECT_EQ(text_of(w, 150), "$10,000");
    bank->repay_amount = 10000;
    ASSERT_TRUE(click(w, 160));
    EXPECT_EQ(bank->repay_amount, 4000u);
    EXPECT_EQ(text_of(w, 150), "$4,000");
}

TEST_F(career_pages_test_t, repaying_everything_removes_the_loan_and_lowers_the_next_rate)
{
    economy->bank->money_account = 50000;
    add_loan(10000, 4000, 20.0f);
    open("bank");
    ui::window_u* w = page("bank");
    // One open loan raises the offered rate from 20 to 30 percent; the last checks see it fall
    // back once the loan is gone.
    EXPECT_EQ(text_of(w, 210), "30.0 %");
    ASSERT_TRUE(list(w, 100)->select(0, true));
    // The repayment still stands at 10,000, yet only the 4,000 owed is taken: 50,000 becomes
    // 46,000. The loan leaves the bank's list, so the test keeps no pointer to it.
    ASSERT_TRUE(click(w, 170));
    EXPECT_EQ(economy->bank->loans.count(), 0u);
    EXPECT_EQ(economy->bank->money_account, 46000u);
    EXPECT_EQ(list(w, 100)->count(), 0u);
    EXPECT_EQ(text_of(w, 130), "@@ui_na@@");
    EXPECT_EQ(text_of(w, 210), "20.0 %");
    EXPECT_EQ(text_of(game->notebook_window.get(), ui::NOTEBOOK_MONEY), "46,000");
}

TEST_F(career_pages_test_t, a_repayment_never_takes_more_than_the_account_holds)
{
    economy->bank->money_account = 3000;
    bank_loan_u* loan = add_loan(10000, 8000, 20.0f);
    open("bank");
    ui::window_u* w = page("bank");
    ASSERT_TRUE(list(w, 100)->select(0, true));
    // The payment is the smallest of three amounts: 10,000 chosen, 8,000 owed and 3,000 in the
    // account. So 3,000 is paid and 5,000 stays owed. The loan remains in the bank, which is why
    // its pointer can still be read, and reaching zero this way does not end the career.
    ASSERT_TRUE(click(w, 170));
    EXPECT_EQ(economy->bank->money_account, 0u);
    EXPECT_EQ(loan->unpaid_amount, 5000u);
    EXPECT_EQ(loan->paid_amount, 3000u);
    EXPECT_FALSE(game->career_ended);
    EXPECT_TRUE(has(list(w, 100)->item_zml[0].c_str(), "($5,000)"));
    // An empty account repays nothing and only shows $0.
    ASSERT_TRUE(click(w, 170));
    EXPECT_EQ(text_of(w, 150), "$0");
    EXPECT_EQ(loan->unpaid_amount, 5000u);
}

// --- advance time ---

TEST(hotel_rates, the_rate_is_one_of_ten_and_fixed_by_the_hotels_place)
{
    // The rate is worked out from the coordinate behind the pointer. Ending in 9 and lying between
    // 49 and 139 leaves ten values: 49, 59 and so on up to 139. A negative coordinate has to give
    // a rate of the same form, and a null pointer is accepted as well.
    const float x = 123.7f, y = -5.5f;
    const uint32_t rate = ui::hotel_rate_for(&x);
    EXPECT_EQ(rate % 10, 9u);
    EXPECT_GE(rate, 49u);
    EXPECT_LE(rate, 139u);
    EXPECT_EQ(ui::hotel_rate_for(&x), rate);
    const uint32_t negative = ui::hotel_rate_for(&y);
    EXPECT_EQ(negative % 10, 9u);
    EXPECT_LE(ui::hotel_rate_for(nullptr), 139u);
}

TEST_F(career_pages_test_t, a_hotel_charges_the_first_advance_and_every_further_full_day)
{
    add_services_place(SERVICE_HOTEL, {123.7f, 0.0f, 40.0f});
    economy->bank->money_account = 10000;
    open("advance_time", "@@ui_hotel@@");
    ui::window_u* w = page("advance_time");
    auto* hotel = page_handler<ui::advance_time_hdl_u>("advance_time");
    const float x = 123.7f;
    const uint32_t rate = ui::hotel_rate_for(&x);
    EXPECT_EQ(hotel->hotel_rate, rate);
    EXPECT_TRUE(w->get(110, false)->is_visible());
    EXPECT_EQ(text_of(game->notebook_window.get(), ui::NOTEBOOK_CLOSE_BUTTON), "@@ui_close@@");
    EXPECT_EQ(text_of(w, 200), "@@ui_advance_hours@@: 8");
    const uint32_t start = economy->game_time;
    // Each click advances 8 hours. The first is charged at once and the next two fall within the
    // same day, so three clicks cost one rate and add 1,440 minutes. The fourth begins another day
    // and costs the second rate.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(click(w, 200));
    EXPECT_EQ(economy->bank->money_account, 10000u - rate);
    EXPECT_EQ(economy->game_time, start + 24 * 60);
    ASSERT_TRUE(click(w, 200));
    EXPECT_EQ(economy->bank->money_account, 10000u - 2 * rate);

    // The same hotel again: the same rate, a new visit charged at once.
    game->show_notebook(false);
    open("advance_time", "@@ui_hotel@@");
    EXPECT_EQ(hotel->hotel_rate, rate);
    // Only 8 hours have passed since the last charge, but hiding the notebook ended that visit, so
    // this click costs the third rate.
    ASSERT_TRUE(click(w, 200));
    EXPECT_EQ(economy->bank->money_account, 10000u - 3 * rate);
}

TEST_F(career_pages_test_t, resting_outside_a_hotel_charges_nothing_and_hides_the_rate)
{
    economy->bank->money_account = 10000;
    // Without the hotel title the page is a plain rest: the time still moves by 8 hours, here from
    // 0 to 480 minutes, but the account is left alone.
    open("advance_time");
    ui::window_u* w = page("advance_time");
    EXPECT_FALSE(w->get(110, false)->is_visible());
    EXPECT_FALSE(w->get(120, false)->is_visible());
    ASSERT_TRUE(click(w, 200));
    EXPECT_EQ(economy->bank->money_account, 10000u);
    EXPECT_EQ(economy->game_time, 8u * 60);
}

TEST_F(career_pages_test_t, a_driver_met_at_the_hotel_is_offered_only_in_a_career)
{
    driver_u* driver = static_cast<driver_u*>(unit_system_t::get_default()->create_unit(driver_u::unit_descriptor));
    driver->name = "Ann Roe";
    driver->salary = 700;
    driver->quality = 0.8f;
    // The player owns the prepared driver from here on. Hiring moves this same unit into the
    // drivers list, as the pointer comparison at the end shows.
    economy->player->prepared_driver.set(driver);
    economy->player->cargos_till_next_hire = 0;

    // Driver and counter are ready in both visits, so the difficulty level alone decides whether
    // the offer shows: hidden at 0, visible at 1.
    economy->difficulty_level = 0;
    open("advance_time", "@@ui_hotel@@");
    ui::window_u* w = page("advance_time");
    EXPECT_FALSE(w->get(120, false)->is_visible());
    game->show_notebook(false);

    economy->difficulty_level = 1;
    open("advance_time", "@@ui_hotel@@");
    EXPECT_TRUE(w->get(120, false)->is_visible());
    EXPECT_EQ(text_of(w, 135), "5");
    // Hire clicked with the pointer coming over the offer's empty space.
    const auto hire = w->get(210, false)->get_coords();
    // The click is aimed at the middle of the button by coordinates, so whatever lies over that
    // point would receive it. A hire hides the offer at once and sets the counter from 0 to 3.
    pointer_click(w, 500, 400, (hire.left + hire.right) / 2, (hire.top + hire.bottom) / 2);
    EXPECT_FALSE(w->get(120, false)->is_visible());
    ASSERT_EQ(economy->player->drivers.count(), 1u);
    EXPECT_EQ(economy->player->drivers.get(0), driver);
    EXPECT_EQ(economy->player->cargos_till_next_hire, 3u);
}

// --- event log ---

TEST(event_log_times, weeks_count_from_one_at_ten_thousand_and_eighty_minutes)
{
    // A week has 7 x 24 x 60 = 10,080 minutes. Minute 10,079 is therefore the last of Sunday in
    // week 1, and the next one opens Monday of week 2.
    string_fixed_t<128> text;
    ui::event_log_time_text(&text, 10079);
    EXPECT_EQ(std::string(text.c_str()), "@@ui_week@@ 1, @@ui_sun@@ 23:59");
    ui::event_log_time_text(&text, 10080);
    EXPECT_EQ(std::string(text.c_str()), "@@ui_week@@ 2, @@ui_mon@@ 00:00");
}

TEST_F(career_pages_test_t, the_event_log_lists_newest_first_and_marks_the_log_read)
{
    // add_message stamps a line with the current game time, so the clock is set before each call.
    economy->game_time = 10079;
    economy->game_log->add_message("first", LOG_GREY);
    economy->game_time = 10080;
    economy->game_log->add_message("second", LOG_GREY);
    // A line without its time.
    economy->game_log->messages.append(string("untimed"));
    open("event_log");
    ui::list_u* lines = list(page("event_log"), 100);
    // The page walks the log backwards: the line appended last is row 0 and "first" is row 2. A
    // line without a time keeps the two-line layout with an empty first line.
    ASSERT_EQ(lines->count(), 3u);
    EXPECT_EQ(std::string(lines->item_zml[0].c_str()), "<nowrap><ret><offset hshift=200>untimed</nowrap>");
    EXPECT_TRUE(has(lines->item_zml[1].c_str(), "<nowrap>@@ui_week@@ 2, @@ui_mon@@ 00:00<ret><offset hshift=200>"));
    EXPECT_TRUE(has(lines->item_zml[1].c_str(), "second"));
    EXPECT_TRUE(has(lines->item_zml[2].c_str(), "@@ui_week@@ 1, "));
    EXPECT_EQ(economy->game_log->unread_msg_count, 0u);
}

TEST(event_log_colours, dark_line_colours_are_lifted_for_the_page_and_the_log_keeps_its_own)
{
    // Red is in the lowest byte, green in the next, blue above it and alpha on top. For ffff2020
    // that gives red 32, green 32 and blue 255, a weighted brightness of 57, well below the 149
    // asked of the shown colour.
    const auto brightness = [](uint32_t c) {
        return (299u * (c & 0xFFu) + 587u * ((c >> 8) & 0xFFu) + 114u * ((c >> 16) & 0xFFu)) / 1000u;
    };
    for (uint32_t colour : {LOG_MONEY, LOG_DRIVER, LOG_ALERT, LOG_GREY}) {
        const uint32_t shown = ui::readable_log_colour(colour);
        EXPECT_GE(brightness(shown), 149u) << std::hex << colour;
        EXPECT_EQ(shown >> 24, colour >> 24) << "the alpha stays";
    }
    // Blue stays the bluest channel; a bright colour is left alone.
    const uint32_t blue = ui::readable_log_colour(LOG_MONEY);
    EXPECT_GT((blue >> 16) & 0xFFu, blue & 0xFFu);
    EXPECT_EQ(ui::readable_log_colour(0xFFFFFFFFu), 0xFFFFFFFFu);

    string_dyn_t<> line;
    ui::readable_log_line(&line, "<color value=ffff2020>Bank");
    string_fixed_t<64> expected;
    expected.printf("<color value=%08X>Bank", unsigned(blue));
    EXPECT_STREQ(line.c_str(), expected.c_str());
    // These three have no tag, a value that is not hexadecimal, and a tag that is not closed. Each
    // has to come through unchanged.
    for (const char* plain : {"untimed", "<color value=zz>x", "<color value=ffff2020 x"}) {
        ui::readable_log_line(&line, plain);
        EXPECT_STREQ(line.c_str(), plain);
    }
}

TEST_F(career_pages_test_t, the_event_log_shows_a_blue_line_lifted_and_stores_it_as_written)
{
    // The lift is applied to the text built for the list; the stored message keeps the colour it
    // was written with.
    economy->game_log->add_message("deposit", LOG_MONEY);
    open("event_log");
    ui::list_u* lines = list(page("event_log"), 100);
    ASSERT_EQ(lines->count(), 1u);
    string_fixed_t<64> shown;
    shown.printf("<color value=%08X>deposit", unsigned(ui::readable_log_colour(LOG_MONEY)));
    EXPECT_TRUE(has(lines->item_zml[0].c_str(), shown.c_str())) << lines->item_zml[0].c_str();
    EXPECT_STREQ(economy->game_log->messages[0].c_str(), "<color value=ffff2020>deposit");
}

TEST_F(career_pages_test_t, an_empty_event_log_keeps_its_unread_count)
{
    // The count is set by hand without any message, so it can tell opening an empty log from
    // opening one with lines, which resets it to 0.
    economy->game_log->unread_msg_count = 4;
    open("event_log");
    EXPECT_EQ(list(page("event_log"), 100)->count(), 0u);
    EXPECT_EQ(economy->game_log->unread_msg_count, 4u);
}
