// truck shop host runs: a worn engine repaired at the sample map's service station, and a new truck bought at the dealer, both found in the save
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/game/host_run/game_run.h"

namespace {

using run_script::ACTIVATE_KEY;
using run_script::click;
using run_script::pixel_x;
using run_script::pixel_y;

// The truck on the service station's node (15, 0, 3) of the sample map, facing east.
constexpr const char* AT_SERVICE = "(15, 0, 3) (0.70710677; 0, -0.70710677, 0)";
// Places of the sample window files, in reference units: the service page's row 5 tick and
// its repair button, the rows' wear lights (row r from 566 - 44 r down by 26), the
// notebook's truck dealer button and the dealer's buy button.
constexpr float ALL_ROWS_X = 820, ALL_ROWS_Y = 333;
constexpr float REPAIR_X = 901, REPAIR_Y = 90;
constexpr float LIGHT_X = 440;
constexpr float DEALER_X = 125, DEALER_Y = 462;
constexpr float BUY_X = 901, BUY_Y = 90;

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Replaces the first occurrence of from in the save's game.vkt; false when it is missing.
bool edit_save(const game_run_t& run, const std::string& from, const std::string& to)
{
    const std::string path = run.documents + "/Morva/save/1/game.vkt";
    std::string text = read_file(path);
    const size_t at = text.find(from);
    if (at == std::string::npos)
        return false;
    text.replace(at, from.size(), to);
    std::ofstream(path, std::ios::binary) << text;
    return true;
}

// The wear light of a row in the picture: the middle of its 16 x 16 square.
const unsigned char* light(const host_run_image_t& image, unsigned row)
{
    return image.at(pixel_x(LIGHT_X), pixel_y(566.0f - 44.0f * float(row) - 13.0f));
}

}  // namespace

TEST(truck_shop_run, the_activate_key_at_the_service_station_repairs_the_worn_engine_for_its_price)
{
    game_run_t run("truck_shop_service");
    ASSERT_FALSE(run.folder.empty());
    ASSERT_TRUE(run.write_easy_career(1, AT_SERVICE));
    // The engine of 14,000 at half wear: 3,500 to repair.
    ASSERT_TRUE(edit_save(run, " wear: 0\n torque: 1500", " wear: 0.5\n torque: 1500"));
    // The key once the station's hint is up (the truck stands at it).
    run.script({"1 t_wait splash loading", "2 t_wait_log Service hint shown: service", "3 t_await_gone loading",
                "4 t_key " + ACTIVATE_KEY, "5 t_wait notebook service", click("35", ALL_ROWS_X, ALL_ROWS_Y),
                "45 screenshot", click("50", REPAIR_X, REPAIR_Y), "55 save 2", "60 quit"});
    const int status = run.run(true, {"-map", "/home/save/1"});
    const std::string log = run.log_text();
    EXPECT_TRUE(host_run_clean(status)) << status << "\n" << log;
    EXPECT_NE(log.find("t_wait: window 'service' of class 'notebook' is visible"), std::string::npos) << log;
    for (const char* fault : {"is not a unit type name", "Failed to load ui script", "[service]"})
        EXPECT_EQ(log.find(fault), std::string::npos) << fault << "\n" << log;

    // All rows ticked: the worn engine's light is the blue mark, the new brakes keep green.
    host_run_image_t image;
    ASSERT_TRUE(host_run_read_png(run.documents + "/Morva/screenshot/kivr_00000.png", &image)) << log;
    const unsigned char* engine = light(image, 0);
    const unsigned char* brakes = light(image, 1);
    EXPECT_TRUE(engine[2] > 180 && engine[0] < 80) << int(engine[0]) << " " << int(engine[1]) << " " << int(engine[2]);
    EXPECT_TRUE(brakes[1] > 150 && brakes[0] < 80 && brakes[2] < 80)
        << int(brakes[0]) << " " << int(brakes[1]) << " " << int(brakes[2]);

    const std::string saved = run.home_file("save/2/game.vkt");
    // The balance lowered by the total the page showed: the engine's 3,500 and what the
    // other parts wore while the truck stood there with its engine idling.
    const size_t line = saved.find("@@ui_bank_withdraw@@ $");
    ASSERT_NE(line, std::string::npos) << saved;
    std::string digits;
    for (size_t i = line + 22; i < saved.size() && (isdigit(saved[i]) || saved[i] == ','); ++i)
        if (saved[i] != ',')
            digits += saved[i];
    const long paid = atol(digits.c_str());
    EXPECT_GE(paid, 3500);
    EXPECT_LT(paid, 3700);
    const size_t money = saved.find("money_account: ");
    ASSERT_NE(money, std::string::npos);
    EXPECT_EQ(atol(saved.c_str() + money + 15), 100000 - paid) << saved.substr(money, 40);
    EXPECT_NE(saved.find("name: \"Diesel 300\""), std::string::npos);
    EXPECT_EQ(saved.find(" wear: 0.5\n torque: 1500"), std::string::npos) << saved;
}

TEST(truck_shop_run, the_first_model_bought_at_the_dealer_waits_a_day_in_the_headquarters_garage)
{
    game_run_t run("truck_shop_dealer");
    ASSERT_FALSE(run.folder.empty());
    ASSERT_TRUE(run.write_easy_career(1, AT_SERVICE));
    ASSERT_TRUE(edit_save(run, "money_account: 100000", "money_account: 300000"));
    run.script({"1 t_wait splash loading", "2 t_await_gone loading", "3 ui s notebook:menu", "4 t_wait menu notebook",
                click("34", DEALER_X, DEALER_Y), "35 t_wait notebook truck_dealer", "65 screenshot",
                click("70", BUY_X, BUY_Y), "75 save 2", "80 quit"});
    const int status = run.run(true, {"-map", "/home/save/1"});
    const std::string log = run.log_text();
    EXPECT_TRUE(host_run_clean(status)) << status << "\n" << log;
    EXPECT_NE(log.find("t_wait: window 'truck_dealer' of class 'notebook' is visible"), std::string::npos) << log;
    for (const char* fault : {"is not a unit type name", "Failed to load ui script", "[truck_shop]"})
        EXPECT_EQ(log.find(fault), std::string::npos) << fault << "\n" << log;

    // The box truck with its first parts: 85,000 + 14,000 + 6,000 + 3,000 + 4,000 + 1,500.
    const std::string saved = run.home_file("save/2/game.vkt");
    EXPECT_NE(saved.find("money_account: 186500"), std::string::npos) << saved.substr(0, 800);
    EXPECT_NE(saved.find("busy_ticks: 43200"), std::string::npos) << saved;
    // The headquarters garage stores it.
    const size_t named = saved.find("base_hq_pound: ");
    ASSERT_NE(named, std::string::npos) << saved.substr(0, 800);
    // The save's lines end in "\r\n".
    const std::string hq = saved.substr(named + 15, saved.find_first_of("\r\n", named) - named - 15);
    const size_t garage = saved.find("vehicle_garage : " + hq + " {");
    ASSERT_NE(garage, std::string::npos) << hq << "\n" << saved;
    const size_t end = saved.find("}", garage);
    EXPECT_NE(saved.substr(garage, end - garage).find("stored_vehicles: 1"), std::string::npos)
        << saved.substr(garage, end - garage);
}
