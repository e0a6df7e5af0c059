// police host run: a career whose police meters are high drives at full speed along Testville's city road and stops; a patrol car comes, passes, turns round, chases and fines, none lost far away or fallen below the ground before, and the bank takes the fine once its box is closed
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/game/host_run/game_run.h"

namespace {

using run_script::BACKWARD_KEY;
using run_script::ENGINE_KEY;
using run_script::FORWARD_KEY;
using run_script::PARKING_BRAKE_KEY;

// The message box's close button, as the main road's run closes it.
constexpr float BOX_CLOSE_X = 512, BOX_CLOSE_Y = 317;

// The first road east of Testville's junction lies in the city (its first node does) and has
// ground on both sides, where a police car that passed the truck turns round. The truck
// starts just past the junction on the ground right of the eastbound lane, facing east, and
// drives along the road there, clear of the patrol cars in both lanes, which do not brake
// for it.
const char* const START = "(140, 0.5, 6) (0.7071068; 0, -0.7071068, 0)";

// The police's attention grows by a point for each second above the city limit and drains
// by 0.2 a second; a patrol car takes notice from 30. The sample truck tops out at 82 km/h
// against the city limit of 80.5, so one pass through a sample city at full throttle adds
// some 18 at most: the career was saved after the player had been speeding, as a save
// keeps the police's meters (general and speeding at the meter), and the truck drives the
// city road at full throttle again. The truck stands alone: the trailer stays at the
// garage.
std::string career_with_meters(std::string economy, int meter)
{
    const std::string opening = "economy : _nameless.0000.0001 {\n";
    const size_t at = economy.find(opening);
    if (at == std::string::npos)
        return std::string();
    const std::string value = std::to_string(meter);
    std::string meters = " police_offences_meter: 8\n";
    for (int i = 0; i < 8; ++i)
        meters += " police_offences_meter[" + std::to_string(i) + "]: " + (i == 3 ? value : "0") + "\n";
    meters += " police_offence_meter: " + value + "\n";
    economy.insert(at + opening.size(), meters);
    const std::string trailer = " assigned_trailer: _nameless.0000.0008\n assigned_trailer_connected: true\n";
    const size_t hitched = economy.find(trailer);
    if (hitched == std::string::npos)
        return std::string();
    economy.erase(hitched, trailer.size());
    return economy;
}

// Every "(x, y, z)" that follows the text in the log's lines, in order.
std::vector<std::vector<float>> positions_after(const std::string& log, const std::string& text)
{
    std::vector<std::vector<float>> found;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) {
        const size_t open = log.find('(', at), end = log.find('\n', at);
        float x, y, z;
        if (open < end && std::sscanf(log.c_str() + open, "(%f, %f, %f)", &x, &y, &z) == 3)
            found.push_back({x, y, z});
    }
    return found;
}

// How often the text occurs in the log.
size_t occurrences(const std::string& text, const std::string& log)
{
    size_t n = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
        ++n;
    return n;
}

// The whole dollars of "$1,600" at the offset, or -1.
long dollars_at(const std::string& text, size_t at)
{
    if (at >= text.size() || text[at] != '$')
        return -1;
    std::string digits;
    for (size_t i = at + 1; i < text.size() && (std::isdigit(static_cast<unsigned char>(text[i])) || text[i] == ',');
         ++i)
        if (text[i] != ',')
            digits += text[i];
    return digits.empty() ? -1 : std::atol(digits.c_str());
}

TEST(police_run, a_patrol_car_chases_a_speeding_truck_and_fines_it_and_the_bank_takes_the_fine)
{
    game_run_t run("police_run");
    ASSERT_FALSE(run.folder.empty());
    ASSERT_TRUE(run.write_easy_career(1, START));
    const std::string saved = run.documents + "/Morva/save/1/game.vkt";
    const std::string economy = career_with_meters(host_run_read_file(saved), 90);
    ASSERT_FALSE(economy.empty()) << "the easy career is not the one this expects";
    std::ofstream(saved, std::ios::binary) << economy;

    // The engine on (the police car's air brakes follow the player's ignition), full
    // throttle for 13 s of game time, the brake for 4 s, the parking brake; then the run
    // waits for the police: a patrol car comes along the road, passes, turns and fines.
    // The fine's box is closed and the run waits for the bank to take the fine.
    run.time_limit = 900;
    run.script({"1 t_await_gone loading", "+0.5s t_key " + ENGINE_KEY, "+1s t_key_down " + FORWARD_KEY,
                "+13s t_key_up " + FORWARD_KEY, "+0s t_key_down " + BACKWARD_KEY, "+4s t_key_up " + BACKWARD_KEY,
                "+0s t_key " + PARKING_BRAKE_KEY, "+0.5s t_wait_log [police] The police car chases the truck",
                "+0.5s screenshot", "+0.5s t_wait_log [police] The police stopped the truck",
                "+0.5s t_wait dialog msgbox", "+0.5s screenshot", run_script::click("+0.5s", BOX_CLOSE_X, BOX_CLOSE_Y),
                "+0.5s t_wait_log [police] The fine was read", "+0.5s save 2", "+1s quit"});
    const int status = run.run(true, {"-map", "/home/save/1"});
    const std::string log = run.log_text();
    ASSERT_TRUE(host_run_clean(status)) << status << "\n" << log;

    // The police's story in order: a car patrols, sees the truck, chases it, fines it; the
    // fine's box shows; once it is closed the bank takes the fine.
    // Every patrol car came on a road joined to the truck's, within reach and heading its
    // way: none was lost 1,000 m away before one reached the truck within 25 m, and none
    // left from below the ground.
    const size_t stopped = log.find("[police] The police stopped the truck: a fine of");
    ASSERT_NE(stopped, std::string::npos) << log;
    const std::string before = log.substr(0, stopped);
    EXPECT_EQ(occurrences("is 1,000 m from the truck and leaves", before), 0u) << log;
    for (const char* text : {"[police] A police car patrols from", "[police] The police car turned over at",
                             "[police] The police car at"})
        for (const auto& p : positions_after(before, text))
            EXPECT_GE(p[1], -1.0f) << text << " (" << p[0] << ", " << p[1] << ", " << p[2] << ")";
    size_t at = 0;
    for (const char* step : {"[police] A police car patrols from", "[police] The police car saw the truck drive away.",
                             "[police] The police car chases the truck.", "[police] The police stopped the truck",
                             "t_wait: window 'msgbox' of class 'dialog' is visible", "[police] The fine was read"}) {
        const size_t found = log.find(step, at);
        ASSERT_NE(found, std::string::npos) << step << "\n" << log;
        at = found;
    }
    const std::string fined = "[police] The police stopped the truck: a fine of ";
    const long fine = dollars_at(log, log.find(fined) + fined.size());
    ASSERT_GT(fine, 0) << log;
    EXPECT_EQ(fine % 100, 0);
    const std::string read = "[police] The fine was read; the bank took ";
    const size_t took = log.find(read);
    ASSERT_NE(took, std::string::npos) << log;
    EXPECT_EQ(dollars_at(log, took + read.size()), fine) << log.substr(took, 120);

    // The saved career: the event log holds the police's fee and the bank's withdrawal of
    // the fine, and the account is short of it.
    const std::string after = run.home_file("save/2/game.vkt");
    ASSERT_FALSE(after.empty()) << log;
    const size_t fee = after.find("@@ui_police@@ @@ui_police_fee@@: $");
    ASSERT_NE(fee, std::string::npos) << after;
    EXPECT_EQ(dollars_at(after, after.find('$', fee)), fine);
    const size_t withdrawn = after.find("@@ui_bank@@ @@ui_bank_withdraw@@ $");
    ASSERT_NE(withdrawn, std::string::npos) << after;
    EXPECT_GT(withdrawn, fee) << "the bank's line follows the police's";
    EXPECT_EQ(dollars_at(after, after.find('$', withdrawn)), fine);
    const std::string money = " money_account: ";
    EXPECT_EQ(std::atol(after.c_str() + after.find(money) + money.size()), 100000 - fine) << after;
}

}  // namespace
