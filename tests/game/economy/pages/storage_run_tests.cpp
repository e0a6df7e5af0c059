// storage host runs: the parking lot page opened by the activate key at testville's lot, the stored truck taken for the player's, found in the save and in the picture
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tests/game/host_run/game_run.h"

namespace {

using run_script::ACTIVATE_KEY;
using run_script::click;
using run_script::pixel_x;
using run_script::pixel_y;

// The truck on node 0 of testville_parking (70, 0, 3), the lot's anchor, facing east along
// its lane (a quarter turn to the right from the resting direction, -z), so that it stands
// on the right side of the road and the traffic passing it has no reason to stop it.
constexpr const char* AT_LOT = "(70, 0, 3) (0.70710677; 0, -0.70710677, 0)";
// The sample parking lot page: the take button and the preview view 500.
constexpr float TAKE_X = 550, TAKE_Y = 86;
constexpr float PREVIEW_LEFT = 480, PREVIEW_RIGHT = 976, PREVIEW_TOP = 628, PREVIEW_BOTTOM = 300;
// The name of the second truck's unit and its parts' in the edited save.
const char* const SECOND = "_nameless.0000.0099";

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The unit block "<class> : <name> {" up to its closing brace; empty when missing.
std::string block_of(const std::string& text, const std::string& name, size_t* begin = nullptr)
{
    const size_t head = text.find(" : " + name + " {");
    if (head == std::string::npos)
        return "";
    const size_t start = text.rfind('\n', head) + 1;
    const size_t end = text.find("\n}", head);
    if (begin)
        *begin = start;
    return text.substr(start, end + 2 - start);
}

// The value of "<key>: " in the block, up to its line's end.
std::string value_of(const std::string& block, const std::string& key)
{
    const size_t at = block.find(" " + key + ": ");
    if (at == std::string::npos)
        return "";
    const size_t from = at + key.size() + 3;
    return block.substr(from, block.find_first_of("\r\n", from) - from);
}

void replace_first(std::string* text, const std::string& from, const std::string& to)
{
    const size_t at = text->find(from);
    if (at != std::string::npos)
        text->replace(at, from.size(), to);
}

// The player's sample truck copied as a second truck of the player's (with copies of its
// parts), stored in testville's lot.
bool add_stored_truck(const game_run_t& run)
{
    const std::string path = run.documents + "/Morva/save/1/game.vkt";
    std::string text = read_file(path);
    const std::string player = block_of(text, "_nameless.0000.0003");
    const std::string truck_name = value_of(player, "assigned_truck");
    std::string truck = block_of(text, truck_name);
    if (player.empty() || truck.empty() || text.find(SECOND) != std::string::npos)
        return false;
    replace_first(&truck, truck_name, SECOND);
    std::string units;
    for (int i = 0;; ++i) {
        const std::string part = value_of(truck, "accessories[" + std::to_string(i) + "]");
        if (part.empty())
            break;
        std::string copy = block_of(text, part);
        const std::string renamed = part + "9";
        replace_first(&copy, part, renamed);
        replace_first(&truck, "accessories[" + std::to_string(i) + "]: " + part,
                      "accessories[" + std::to_string(i) + "]: " + renamed);
        units += copy + "\n\n";
    }
    units += truck + "\n\n";
    std::string edited = player;
    replace_first(&edited, " trucks: 1", " trucks: 2");
    replace_first(&edited, " trucks[0]: " + truck_name, std::string(" trucks[0]: ") + truck_name + "\n trucks[1]: " + SECOND);
    replace_first(&text, player, edited);
    size_t lot_at = 0;
    const size_t lot = text.find("vehicle_parking : ");
    if (lot == std::string::npos)
        return false;
    lot_at = text.find("\n", lot);
    text.insert(lot_at + 1, std::string(" stored_vehicles: 1\n stored_vehicles[0]: ") + SECOND + "\n");
    const size_t last = text.rfind('}');
    text.insert(last, units);
    std::ofstream(path, std::ios::binary) << text;
    return true;
}

// A run at the lot: the page opened by the activate key, a screenshot, the take clicked and
// the game saved to slot 1.
struct lot_run_t {
    explicit lot_run_t(const char* name, bool second_truck) : run(name)
    {
        if (run.folder.empty() || !run.write_easy_career(1, AT_LOT) || (second_truck && !add_stored_truck(run)))
            return;
        // The key once the lot's hint is up (the truck stands inside the lot), the picture
        // 30 frames after the page showed.
        run.script({"1 t_wait splash loading", "2 t_wait_log Service hint shown: parking_lot",
                    "3 t_await_gone loading", "4 t_key " + ACTIVATE_KEY, "5 t_wait notebook parking_lot",
                    "35 screenshot", click("40", TAKE_X, TAKE_Y), "45 save 1", "50 quit"});
        status = run.run(true, {"-map", "/home/save/1"});
        log = run.log_text();
        ready = true;
    }
    // Pixels of the truck's paint in the preview's rectangle of the screenshot.
    unsigned paint_in_preview() const
    {
        host_run_image_t image;
        if (!host_run_read_png(run.documents + "/Morva/screenshot/kivr_00000.png", &image))
            return ~0u;
        return run_picture::count(image, run_picture::truck_paint, pixel_y(PREVIEW_TOP), pixel_y(PREVIEW_BOTTOM),
                                  pixel_x(PREVIEW_LEFT), pixel_x(PREVIEW_RIGHT));
    }

    game_run_t run;
    int status = -1;
    std::string log;
    bool ready = false;
};

}  // namespace

TEST(storage_run, the_stored_truck_taken_at_the_lot_becomes_the_players_and_the_old_one_stays_there)
{
    lot_run_t with("storage_lot", true);
    ASSERT_TRUE(with.ready);
    EXPECT_TRUE(host_run_clean(with.status)) << with.status << "\n" << with.log;
    EXPECT_NE(with.log.find("t_wait: window 'parking_lot' of class 'notebook' is visible"), std::string::npos)
        << with.log;
    for (const char* fault : {"is not a unit type name", "Failed to load ui script", "[parking lot]"})
        EXPECT_EQ(with.log.find(fault), std::string::npos) << fault << "\n" << with.log;

    // The save: the new truck assigned (its parts are the copies), the old one in the lot.
    const std::string saved = with.run.home_file("save/1/game.vkt");
    const std::string player = block_of(saved, value_of(saved, "player"));
    const std::string assigned = block_of(saved, value_of(player, "assigned_truck"));
    ASSERT_FALSE(assigned.empty()) << saved.substr(0, 1200);
    const size_t lot_head = saved.find("vehicle_parking : ");
    ASSERT_NE(lot_head, std::string::npos);
    const std::string lot = saved.substr(lot_head, saved.find("\n}", lot_head) - lot_head);
    EXPECT_EQ(value_of(lot, "stored_vehicles"), "1") << lot;
    // The player's trucks keep their order: the first is the old truck, the second the new.
    EXPECT_EQ(value_of(player, "trucks"), "2") << player;
    EXPECT_EQ(value_of(player, "assigned_truck"), value_of(player, "trucks[1]")) << player;
    EXPECT_EQ(value_of(lot, "stored_vehicles[0]"), value_of(player, "trucks[0]")) << lot << "\n" << player;

    // The preview showed the stored truck's paint; a run with an empty lot shows none there.
    lot_run_t empty("storage_lot_empty", false);
    ASSERT_TRUE(empty.ready);
    EXPECT_NE(empty.log.find("t_wait: window 'parking_lot' of class 'notebook' is visible"), std::string::npos)
        << empty.log;
    const unsigned shown = with.paint_in_preview(), none = empty.paint_in_preview();
    EXPECT_NE(shown, ~0u);
    EXPECT_GT(shown, 100u) << none;
    EXPECT_EQ(none, 0u) << shown;
}
