// game save tests: a restored career saved to the first free slot, its container, the same career saved again byte for byte, and the save command
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <initializer_list>
#include <string>

#include "game/control/game_ctrl.h"
#include "game/control/menu_ctrl.h"
#include "game/economy/economy.h"
#include "game/management/driver_data.h"
#include "game/management/radio.h"
#include "mvshared/cmd/cmd.h"
#include "tests/game/control/control_fixture.h"
#include "tests/sample_files.h"
#include "tests/test_paths.h"

using namespace morva;

namespace {

// A career of a bank, a player, an event log and a garage, two days into the game.
const char* const CAREER =
    "VktNunit\n{\n"
    "economy : _nameless.0000.0001 {\n bank: _nameless.0000.0002\n player: _nameless.0000.0003\n"
    " vehicle_pounds: 1\n vehicle_pounds[0]: _nameless.0000.0005\n game_log: _nameless.0000.0004\n"
    " game_time: 4321\n difficulty_level: 2\n}\n"
    "bank : _nameless.0000.0002 {\n money_account: 54321\n}\n"
    "player : _nameless.0000.0003 {\n}\n"
    "game_log : _nameless.0000.0004 {\n}\n"
    "vehicle_garage : _nameless.0000.0005 {\n city_name: testville\n}\n"
    "}\n";

// Each test starts with slot 1 holding the career above and a sample map, so a controller can be
// restored from "/home/save/1" and its saves read back from the slots' files.
class save_game_test_t : public control_fixture_t {
protected:
    void SetUp() override
    {
        control_fixture_t::SetUp();
        write_map("/map/sample.mbd");
        put_file("home/save/1/game.vkt", CAREER);
        // The container names the map and the career file by their paths, and its time of 4321 is
        // the career's game_time, the value a later save has to write again.
        put_file("home/save/1/info.vkt",
                 "VktNunit\n{\nsave_container : _nameless.0000.0001 {\n name: \"first\"\n map_path: \"/map/sample.mbd\"\n"
                 " economy_path: \"/home/save/1/game.vkt\"\n time: 4321\n file_time: 1700000000\n}\n}\n");
    }
    // A new game controller restored from the save folder.
    game_ctrl_u* restore(const char* folder)
    {
        game_ctrl_u* game = make<game_ctrl_u>();
        // EXPECT rather than ASSERT, as a function that returns a value can't use ASSERT. A failed
        // restore is reported but the controller is still returned, so tests check what they need
        // from it first.
        EXPECT_TRUE(game->restore_game(string::EMPTY, string(folder), string::EMPTY, string::EMPTY)) << m_messages.all();
        return game;
    }
    // Drops carriage returns, so that lines expected to end in "\n" match whichever line ending
    // the file has. Comparisons byte for byte read native_file directly instead.
    std::string text(const std::string& union_path) const
    {
        std::string t = native_file(m_folder + union_path);
        t.erase(std::remove(t.begin(), t.end(), '\r'), t.end());
        return t;
    }
    // Calls the process's save handler directly. The command's own name is the first word, so the
    // slot, when given, is args[1].
    int32_t save_command(std::initializer_list<const char*> words)
    {
        cmd_fn_param_t param;
        param.cmd = nullptr;
        param.state = CMD_FIRST_CALL;
        param.args.resize(unsigned(words.size()));
        unsigned i = 0;
        for (const char* word : words)
            param.args[i++] = string(word);
        return proc->cmd_save(param);
    }
};

}  // namespace

TEST_F(save_game_test_t, a_restored_career_goes_to_the_first_free_slot_and_saved_again_is_the_same_file)
{
    // An info.vkt, even an empty one, makes a slot taken. With 1, 2 and 4 taken the save must land
    // in the gap at 3, not after the highest at 5.
    put_file("home/save/2/info.vkt", "");
    put_file("home/save/4/info.vkt", "");
    game_ctrl_u* game = restore("/home/save/1");
    ASSERT_TRUE(game->economy);

    // The clock is read on both sides of the save, so the whole seconds written as file_time must
    // lie between the two, both ends included.
    const int64_t before = static_cast<int64_t>(std::time(nullptr));
    // Slot -1 leaves the choice of slot to the controller; the later saves name theirs.
    ASSERT_TRUE(game->save_game(string("Evening run"), -1)) << m_messages.all();
    const int64_t after = static_cast<int64_t>(std::time(nullptr));
    const std::string info = text("/home/save/3/info.vkt");
    for (const char* line : {"save_container : ", " name: \"Evening run\"\n", " map_path: \"/map/sample.mbd\"\n",
                             " economy_path: \"/home/save/3/game.vkt\"\n", " time: 4321\n"})
        EXPECT_NE(info.find(line), std::string::npos) << line << "\n" << info;
    const size_t at = info.find(" file_time: ");
    ASSERT_NE(at, std::string::npos) << info;
    // 12 is the length of " file_time: ", so the parse starts at the first digit and stops at the
    // line's end.
    const int64_t written = std::strtoll(info.c_str() + at + 12, nullptr, 10);
    EXPECT_GE(written, before);
    EXPECT_LE(written, after);
    EXPECT_EQ(proc->preview_request, 1);
    EXPECT_STREQ(proc->preview_folder.c_str(), "/home/save/3");
    EXPECT_NE(text("/home/save/3/game.vkt").find(" money_account: 54321\n"), std::string::npos);

    // The save, restored on a new controller and saved elsewhere, writes the same career.
    held.clear();
    // The first controller is released before the second is made, and `game` must not be used
    // again until it is assigned below.
    unit_system_t::clean_garbage();
    game = restore("/home/save/3");
    ASSERT_TRUE(game->save_game(string::EMPTY, 5)) << m_messages.all();
    // Only the career files are compared: the containers differ in name and economy path.
    EXPECT_EQ(native_file(m_folder + "/home/save/5/game.vkt"), native_file(m_folder + "/home/save/3/game.vkt"));

    // A single delivery has no time.
    game->economy->difficulty_level = 0;
    // The career's difficulty level 2 gave " time: 4321" above; level 0 gives nil from the same
    // economy.
    ASSERT_TRUE(game->save_game(string::EMPTY, 6)) << m_messages.all();
    EXPECT_NE(text("/home/save/6/info.vkt").find(" time: nil\n"), std::string::npos) << text("/home/save/6/info.vkt");

    // Without an economy nothing is written.
    game->economy.clear();
    // The refusal must come before the slot's folder is made.
    EXPECT_FALSE(game->save_game(string::EMPTY, 7));
    EXPECT_FALSE(std::filesystem::exists(m_folder + "/home/save/7"));
}

TEST_F(save_game_test_t, the_controller_keeps_the_shipped_driver_names_and_its_radio)
{
    const std::string data = test_path("MORVA_DATA_DIR");
    // The names are put in place before the restore, so that the new controller finds them.
    put_file("def/economy/driver/driver.vkt", native_file(data + "/def/economy/driver/driver.vkt"));
    game_ctrl_u* game = restore("/home/save/1");
    ASSERT_TRUE(game->driver_data) << m_messages.all();
    // Stops the test on a wrong count, as index 15 below is the last of 16.
    ASSERT_EQ(game->driver_data->name.count(), 16u);
    EXPECT_STREQ(game->driver_data->name[0].c_str(), "Ada Brennick");
    EXPECT_STREQ(game->driver_data->name[15].c_str(), "Pavel Dunmore");
    EXPECT_TRUE(game->radio);
}

TEST_F(save_game_test_t, the_save_command_saves_the_running_game_and_not_the_menu)
{
    game_ctrl_u* game = restore("/home/save/1");
    // The command is given no controller, so this makes sure the restored game is the current one.
    ASSERT_EQ(static_cast<controller_u*>(current_controller), static_cast<controller_u*>(game));
    EXPECT_EQ(save_command({"save", "2"}), CMD_DONE) << m_messages.all();
    EXPECT_TRUE(std::filesystem::exists(m_folder + "/home/save/2/info.vkt"));
    // A slot that isn't a number fails without taking a slot: with 1 and 2 in use, the bare
    // command next still gets 3.
    EXPECT_EQ(save_command({"save", "two"}), CMD_FAILED);
    EXPECT_EQ(save_command({"save"}), CMD_DONE) << m_messages.all();
    EXPECT_TRUE(std::filesystem::exists(m_folder + "/home/save/3/game.vkt"));

    held.clear();
    unit_system_t::clean_garbage();
    make<menu_ctrl_u>();
    // Slot 4 is free and the same form of command worked for slot 2, so the failure comes from the
    // menu being in control.
    EXPECT_EQ(save_command({"save", "4"}), CMD_FAILED);
    EXPECT_FALSE(std::filesystem::exists(m_folder + "/home/save/4"));
}
