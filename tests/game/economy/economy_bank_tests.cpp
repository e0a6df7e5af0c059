// bank tests: loan totals and rates, instalments over time, deposits and withdrawals, forced sales, game over and the credit limit
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "morvane/sound_unit.h"
#include "tests/game/economy/economy_fixture.h"

using namespace morva;

namespace {

class economy_bank_test_t : public economy_fixture_t {
protected:
    void SetUp() override
    {
        economy_fixture_t::SetUp();
        make_economy();
        bank = economy->bank.get();
    }
    // A loan of the bank's with the amounts and the age.
    bank_loan_u* add_loan(uint32_t unpaid, float age, uint32_t paid = 0)
    {
        bank_loan_u* loan = static_cast<bank_loan_u*>(usystem->create_unit(bank_loan_u::unit_descriptor));
        loan->unpaid_amount = unpaid;
        loan->paid_amount = paid;
        loan->full_initial_amount = unpaid + paid;
        loan->length_months = BANK_LOAN_MONTHS;
        loan->age_months = age;
        bank->loans.resize(bank->loans.count() + 1);
        bank->loans.last().set(loan);
        return loan;
    }
    // An open garage that is not the headquarters: half its price is collateral.
    vehicle_garage_u* add_garage(uint32_t price, const char* city = "riverton")
    {
        vehicle_garage_u* garage = add_storage<vehicle_garage_u>(city);
        garage->purchase_price = price;
        return garage;
    }

    bank_u* bank = nullptr;
};

}  // namespace

// The total owed is trunc(amount x (1 + rate / 1200)^12), worked out by hand:
//   20 %: 1 + 20/1200 = 61/60 = 1.0166667; squared 1.0336111, to the 4th 1.0683520,
//         to the 8th 1.1413758, to the 12th (8th x 4th) 1.2193911;
//         10,000 x 1.2193911 = 12,193.91 -> 12,193; 1,000,000 x 1.2193911 = 1,219,391.08
//         -> 1,219,391 (the figure needs double precision: a float sum lands a dollar short).
//   30 %: 1 + 30/1200 = 1.025; squared 1.050625, to the 4th 1.1038129, to the 8th
//         1.2184029, to the 12th 1.3448888; 1,000 x 1.3448888 = 1,344.89 -> 1,344.
TEST_F(economy_bank_test_t, a_loan_owes_its_interest_compounded_monthly_and_each_running_loan_raises_the_next_rate)
{
    EXPECT_EQ(bank_u::loan_full_amount(10000, 20.0f, 12), 12193u);
    EXPECT_EQ(bank_u::loan_full_amount(1000000, 20.0f, 12), 1219391u);
    EXPECT_EQ(bank_u::loan_full_amount(1000, 30.0f, 12), 1344u);
    EXPECT_EQ(bank_u::loan_full_amount(0, 20.0f, 12), 0u);
    EXPECT_GT(bank_u::loan_full_amount(UINT32_MAX, 20.0f, 12), uint64_t(UINT32_MAX));

    add_garage(100000);
    EXPECT_EQ(bank->next_loan_rate(), 20.0f);
    ASSERT_TRUE(bank->take_loan(10000));
    EXPECT_EQ(bank->next_loan_rate(), 30.0f);
    ASSERT_TRUE(bank->take_loan(1000));
    ASSERT_EQ(bank->loans.count(), 2u);
    const bank_loan_u* first = bank->loans.get(0);
    const bank_loan_u* second = bank->loans.get(1);
    EXPECT_EQ(first->interest_rate, 20.0f);
    EXPECT_EQ(first->initial_amount, 10000u);
    EXPECT_EQ(first->full_initial_amount, 12193u);
    EXPECT_EQ(first->unpaid_amount, 12193u);
    EXPECT_EQ(first->paid_amount, 0u);
    EXPECT_EQ(first->length_months, 12u);
    EXPECT_EQ(second->interest_rate, 30.0f);
    EXPECT_EQ(second->full_initial_amount, 1344u);
    EXPECT_EQ(bank->money_account, 11000u);
    const std::vector<std::string> lines = log_lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "<color value=ff727272>@@ui_loan_taken@@");
    EXPECT_EQ(lines[1], "<color value=ffff2020>@@ui_bank@@ @@ui_bank_deposit@@ $10,000. @@ui_bank_current_balance@@ $10,000");
}

// A bank month is 28 days, 40,320 minutes; the bank's turn comes once in four economy
// ticks, so a payment falls within 4 minutes of its month's end. The loan of 10,000 owes
// 12,193 (above); after the first month it owes 12,193 - trunc(12,193 x 1/12) = 12,193 -
// 1,016, so the first payment is 1,016. Twelve months end at 483,840 minutes, when the rest
// is paid: 12,193 in all, leaving 10,000 + 5,000 - 12,193 = 2,807 in the account.
TEST_F(economy_bank_test_t, a_loan_pays_a_twelfth_every_bank_month_and_the_rest_when_its_term_is_over)
{
    add_garage(100000);
    ASSERT_TRUE(bank->take_loan(10000));
    ASSERT_TRUE(bank->deposit(5000));  // the interest has to come from somewhere
    bank_loan_u* loan = bank->loans.get(0);
    uint32_t first_payment_minute = 0;
    uint32_t first_payment = 0;
    unsigned payments = 0;
    uint32_t paid = 0;
    while (economy->game_time < 483844 && bank->loans.count() == 1) {
        economy->advance_time(1, TIME_DRIVING);
        ASSERT_EQ(uint64_t(loan->paid_amount) + loan->unpaid_amount, 12193u) << "minute " << economy->game_time;
        if (loan->paid_amount != paid) {
            if (payments++ == 0) {
                first_payment_minute = economy->game_time;
                first_payment = loan->paid_amount;
            }
            paid = loan->paid_amount;
        }
    }
    EXPECT_GE(first_payment_minute, 40320u);
    EXPECT_LE(first_payment_minute, 40324u);
    EXPECT_EQ(first_payment, 1016u);
    EXPECT_EQ(loan->paid_amount, 12193u);
    EXPECT_EQ(loan->unpaid_amount, 0u);
    EXPECT_LE(economy->game_time, 483844u);
    EXPECT_GE(payments, 12u);
    EXPECT_EQ(bank->money_account, 2807u);
    EXPECT_FALSE(world->is_career_ended());
    // Paid off, the loan goes at the bank's next turn.
    economy->advance_time(4, TIME_DRIVING);
    EXPECT_EQ(bank->loans.count(), 0u);
}

TEST_F(economy_bank_test_t, a_short_balance_sells_a_garage_first_and_the_withdrawal_goes_through)
{
    add_city("riverton", "Riverton");
    bank->money_account = 100;
    vehicle_garage_u* garage = add_garage(4000);
    vehicle_u* parked = new_vehicle(1000);
    m_held.emplace_back(new owner_ptr_t<>);
    m_held.back()->set(parked);
    garage->store_vehicle(parked);
    vehicle_garage_u* hq = add_garage(10000, "testville");
    economy->base_hq_pound.set(hq);

    EXPECT_EQ(bank->withdraw(500), 500u);
    EXPECT_EQ(bank->money_account, 1600u);
    EXPECT_FALSE(garage->open);
    EXPECT_TRUE(hq->open) << "the headquarters is never sold";
    EXPECT_TRUE(hq->holds_vehicle(parked));
    EXPECT_EQ(log_lines(), (std::vector<std::string>{
                               "<color value=ff2020ff>@@ui_bank@@ @@ui_bank_not_enough_money@@",
                               "<color value=ffff2020>@@ui_bank@@ @@ui_garage_in@@ Riverton @@ui_garage_sold@@",
                               "<color value=ffff2020>@@ui_bank@@ @@ui_bank_deposit@@ $2,000. @@ui_bank_current_balance@@ $2,100",
                               "<color value=ffff2020>@@ui_bank@@ @@ui_bank_withdraw@@ $500. @@ui_bank_current_balance@@ $1,600",
                           }));
    EXPECT_EQ(world->money_shown, (std::vector<uint32_t>{2100, 1600}));
    EXPECT_FALSE(world->is_career_ended());
}

TEST_F(economy_bank_test_t, forced_sales_take_trailers_then_trucks_never_the_assigned_ones_and_clear_what_was_sold)
{
    player_u* player = economy->player.get();
    vehicle_u* driven = give_truck(100000);
    vehicle_u* spare_truck = give_truck(20000);
    vehicle_u* hitched = give_trailer(50000);
    vehicle_u* spare_trailer = give_trailer(2000, "Box trailer");
    player->assigned_truck.set(driven);
    player->assigned_trailer.set(hitched);
    vehicle_parking_u* lot = add_storage<vehicle_parking_u>("testville");
    lot->store_vehicle(spare_trailer);
    lot->store_vehicle(spare_truck);
    economy->companies.resize(1);
    economy->companies.last().set(usystem->create_unit(company_u::unit_descriptor));
    contract_u* contract = static_cast<contract_u*>(usystem->create_unit(contract_u::unit_descriptor));
    contract->truck.set(spare_truck);
    contract->trailer.set(spare_trailer);
    economy->companies.get(0)->contracts.resize(1);
    economy->companies.get(0)->contracts.last().set(contract);

    // 1,000 from the trailer and 10,000 from the truck cover 10,500.
    EXPECT_EQ(bank->withdraw(10500), 10500u);
    EXPECT_EQ(bank->money_account, 500u);
    EXPECT_EQ(player->trucks.count(), 1u);
    EXPECT_EQ(player->trucks.get(0), driven);
    EXPECT_EQ(player->trailers.count(), 1u);
    EXPECT_EQ(player->trailers.get(0), hitched);
    EXPECT_EQ(lot->stored_vehicles.count(), 0u);
    EXPECT_EQ(contract->truck.get(), nullptr);
    EXPECT_EQ(contract->trailer.get(), nullptr);
    const std::vector<std::string> lines = log_lines();
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[1], "<color value=ff727272>@@ui_bank@@ @@ui_trailer@@ Box trailer @@ui_trailer_sold@@");
    EXPECT_EQ(lines[3].rfind("<color value=ff727272>@@ui_bank@@ @@ui_truck@@ ", 0), 0u) << lines[3];

    // Nothing but the assigned ones left: the next shortfall ends the game.
    EXPECT_EQ(bank->withdraw(1000), 0u);
    EXPECT_EQ(player->trucks.count(), 1u);
    EXPECT_EQ(player->trailers.count(), 1u);
    EXPECT_TRUE(world->is_career_ended());
}

TEST_F(economy_bank_test_t, an_instalment_nothing_covers_ends_the_game_once_and_the_loan_stays_owed)
{
    bank_loan_u* loan = add_loan(5000, 12.0f);
    bank->tick(4);
    EXPECT_EQ(loan->unpaid_amount, 5000u);
    EXPECT_EQ(loan->paid_amount, 0u);
    EXPECT_EQ(bank->money_account, 0u);
    EXPECT_TRUE(world->is_career_ended());
    EXPECT_TRUE(world->notebook_forced) << "the game-over step forces the notebook";
    world->notebook_forced = false;
    EXPECT_EQ(log_lines(), (std::vector<std::string>{
                               "<color value=ff2020ff>@@ui_bank@@ @@ui_bank_not_enough_money@@",
                               "<color value=ff2020ff>@@ui_bank@@ @@ui_bank_execution_failed@@",
                               "<color value=ff2020ff>@@ui_game_over_title@@",
                           }));
    // With the career over the bank's turns collect nothing more: no shortfall, no sale,
    // no second game over, and the loan stays as it was.
    const float age = loan->age_months;
    for (int turn = 0; turn < 3; ++turn)
        bank->tick(4);
    EXPECT_FALSE(world->notebook_forced) << "no second game-over step";
    EXPECT_EQ(log_lines().size(), 3u) << "nothing logged after the game over";
    EXPECT_EQ(loan->unpaid_amount, 5000u);
    EXPECT_EQ(loan->age_months, age);
}

TEST_F(economy_bank_test_t, deposits_stop_at_what_the_account_holds_and_a_single_delivery_moves_no_money)
{
    bank->money_account = UINT32_MAX - 10;
    EXPECT_FALSE(bank->deposit(11));
    EXPECT_EQ(bank->money_account, UINT32_MAX - 10);
    EXPECT_TRUE(messages.has("[bank] A deposit of 11 would pass what the account can hold")) << messages.all();
    EXPECT_TRUE(log_lines().empty());
    EXPECT_TRUE(bank->deposit(10));
    EXPECT_EQ(bank->money_account, UINT32_MAX);
    ASSERT_NE(bank->get_coin(), nullptr);
    EXPECT_TRUE(bank->get_coin()->is_playing());

    // A loan whose money the account cannot take is not granted either.
    add_garage(200000);
    EXPECT_FALSE(bank->take_loan(1000));
    EXPECT_EQ(bank->loans.count(), 0u);
    // Nor one whose total owed would not fit the loan's books.
    bank->money_account = 0;
    add_garage(UINT32_MAX);
    add_garage(UINT32_MAX);
    EXPECT_EQ(bank->credit_limit(), UINT32_MAX);
    EXPECT_FALSE(bank->take_loan(4000000000u));
    EXPECT_TRUE(messages.has("[bank] A loan of 4000000000 would owe more than the bank can book")) << messages.all();
    EXPECT_EQ(bank->loans.count(), 0u);
    EXPECT_EQ(bank->money_account, 0u);

    bank->money_account = 300;
    economy->difficulty_level = 0;
    const size_t lines = log_lines().size();
    EXPECT_EQ(bank->withdraw(5000), 5000u);
    EXPECT_EQ(bank->money_account, 300u);
    EXPECT_EQ(log_lines().size(), lines);
    EXPECT_FALSE(world->is_career_ended());
}

TEST_F(economy_bank_test_t, the_credit_limit_is_the_collateral_less_what_is_owed_and_a_loan_above_it_is_refused_silently)
{
    add_garage(4001);  // 2,000
    add_garage(9000)->open = false;
    economy->base_hq_pound.set(add_garage(50000, "testville"));
    add_storage<vehicle_parking_u>("testville");
    give_truck(3001);  // value 3,001: 1,500
    give_trailer(1000);  // 500
    EXPECT_EQ(bank->collateral(), 4000u);
    EXPECT_EQ(bank->credit_limit(), 4000u);
    add_loan(1500, 1.0f);
    EXPECT_EQ(bank->credit_limit(), 2500u);
    const size_t lines = log_lines().size();
    EXPECT_FALSE(bank->take_loan(2501));
    EXPECT_EQ(log_lines().size(), lines);
    EXPECT_EQ(bank->loans.count(), 1u);
    add_loan(3000, 1.0f);
    EXPECT_EQ(bank->credit_limit(), 0u);
    EXPECT_FALSE(bank->take_loan(1));
}

TEST_F(economy_bank_test_t, paid_loans_leave_at_the_next_turn_one_after_another)
{
    add_loan(0, 3.0f, 100);
    add_loan(0, 3.0f, 200);
    bank_loan_u* running = add_loan(900, 3.0f);
    EXPECT_FALSE(bank->remove_paid_loan(running));
    EXPECT_FALSE(bank->remove_paid_loan(nullptr));
    bank->tick(4);
    ASSERT_EQ(bank->loans.count(), 1u);
    EXPECT_EQ(bank->loans.get(0), running);
    EXPECT_GT(running->age_months, 3.0f) << "the running loan was served in the same turn";

    // Paying books only what is owed: never below 0.
    running->pay(1000, economy->game_log.get());
    EXPECT_EQ(running->unpaid_amount, 0u);
    EXPECT_EQ(running->paid_amount, 1000u);
    EXPECT_EQ(log_lines().back(), "<color value=ff727272>@@ui_loan_repaid@@");
}
