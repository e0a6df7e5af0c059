// truck shop scenario: a truck bought at the dealer, its engine repaired at the service and exchanged on the upgrade page, against one bank account
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/ui/widgets/droplist.h"
#include "tests/game/economy/pages/truck_shop_fixture.h"

using namespace morva;
using shop_test::shop_test_t;

namespace {

constexpr unsigned DEALER_PRICE = 120, DEALER_BUY = 300, SERVICE_REPAIR = 100, SERVICE_TICK = 200,
                   UPGRADE_ENGINES = 200, UPGRADE_BUY = 300;

class truck_shop_scenario_t : public shop_test_t {
protected:
    void SetUp() override
    {
        shop_test_t::SetUp();
        if (HasFatalFailure())
            return;
        add_truck_definition("boxtruck", "Box truck", 100000);
        add_template<vehicle_engine_accessory_u>("engine_400", "Diesel 400", 20000);
        add_template<vehicle_engine_accessory_u>("engine_500", "Diesel 500", 30000);
        add_template<vehicle_brakes_accessory_u>("brakes_drum", "Drum brakes", 2000);
    }
    // The bank's withdrawal lines of the career's log, in order.
    std::vector<std::string> withdrawals() const
    {
        std::vector<std::string> out;
        for (const std::string& line : log_lines())
            if (line.find("@@ui_bank_withdraw@@") != std::string::npos)
                out.push_back(line);
        return out;
    }
};

}  // namespace

TEST_F(truck_shop_scenario_t, buying_repairing_and_exchanging_leave_the_balance_the_sum_of_the_steps)
{
    // The dealer's truck: definition 100,000 and its first parts.
    open("truck_dealer");
    const uint32_t price = 100000u + 20000u + 2000u;
    ASSERT_EQ(text_of(page("truck_dealer"), DEALER_PRICE), "$122,000");
    ASSERT_TRUE(click(page("truck_dealer"), DEALER_BUY));
    ASSERT_EQ(economy->player->trucks.count(), 1u);
    EXPECT_EQ(economy->bank->money_account, 200000u - price);
    vehicle_u* bought = economy->player->trucks.get(0);
    economy->player->assigned_truck.set(bought);
    game->show_notebook(false);

    // The engine at wear 0.4: 20,000 × 0.4 × 0.5 = 4,000.
    auto* engine = static_cast<vehicle_complex_accessory_u*>(bought->accessories.get(0));
    engine->wear = 0.4f;
    open("service");
    ASSERT_TRUE(act(page("service"), SERVICE_TICK, ui::action_type_t(2), 1));
    ASSERT_TRUE(click(page("service"), SERVICE_REPAIR));
    EXPECT_EQ(engine->wear, 0.0f);
    EXPECT_EQ(economy->bank->money_account, 200000u - price - 4000u);
    game->show_notebook(false);

    // The engine exchanged for the dearer one: 30,000 less the resale 13,400.
    open("upgrade_truck");
    auto* drop = static_cast<ui::droplist_u*>(page("upgrade_truck")->get(UPGRADE_ENGINES, false));
    ASSERT_NE(drop, nullptr);
    ui::list_u* engines = drop->inner_list.get();
    int dearer = -1;
    for (unsigned i = 0; i < engines->count(); ++i)
        if (std::string(engines->item_text[i].c_str()) == "Diesel 500")
            dearer = int(i);
    ASSERT_GE(dearer, 0);
    ASSERT_TRUE(engines->select(unsigned(dearer), true));
    ASSERT_TRUE(click(page("upgrade_truck"), UPGRADE_BUY));
    EXPECT_EQ(economy->bank->money_account, 200000u - price - 4000u - (30000u - 13400u));
    std::string fitted;
    for (unsigned i = 0; i < bought->accessories.count(); ++i)
        fitted += std::string(bought->accessories.get(i)->name.c_str()) + ";";
    EXPECT_EQ(fitted, "Diesel 500;Drum brakes;");

    // Each step's withdrawal is in the career's log with the balance after it.
    const std::vector<std::string> lines = withdrawals();
    ASSERT_EQ(lines.size(), 3u);
    const char* const expected[] = {"$122,000. @@ui_bank_current_balance@@ $78,000",
                                    "$4,000. @@ui_bank_current_balance@@ $74,000",
                                    "$16,600. @@ui_bank_current_balance@@ $57,400"};
    for (unsigned i = 0; i < 3; ++i)
        EXPECT_NE(lines[i].find(expected[i]), std::string::npos) << lines[i];
}
