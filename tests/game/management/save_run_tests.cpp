// save game host runs: a world restored from a save folder in the home, saved by the command before its start ends, and restored and saved again
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/game/host_run/game_run.h"

namespace {

// A career of the sample map: the bank, the player and the event log, a day and a half in.
const char* const CAREER =
    "VktNunit\n{\n"
    "economy : _nameless.0000.0001 {\n bank: _nameless.0000.0002\n player: _nameless.0000.0003\n"
    " game_log: _nameless.0000.0004\n game_time: 2190\n difficulty_level: 1\n}\n\n"
    "bank : _nameless.0000.0002 {\n money_account: 54321\n}\n\n"
    "player : _nameless.0000.0003 {\n}\n\n"
    "game_log : _nameless.0000.0004 {\n}\n"
    "}\n";

const char* const CONTAINER =
    "VktNunit\n{\n"
    "save_container : _nameless.0000.0001 {\n name: \"start\"\n map_path: \"/map/sample.mbd\"\n"
    " economy_path: \"/home/save/1/game.vkt\"\n time: 2190\n file_time: 0\n}\n"
    "}\n";

void write_text(const std::string& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::vector<std::string> names_in(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The numbers of a line of the unit writer: decimal ones and "&" + the eight hex digits
// of a float's bits.
std::vector<double> numbers_of(const std::string& line)
{
    std::vector<double> out;
    const size_t colon = line.find(':');
    for (size_t i = colon == std::string::npos ? 0 : colon + 1; i < line.size();) {
        if (line[i] == '&' && i + 9 <= line.size()) {
            const uint32_t bits = static_cast<uint32_t>(std::strtoul(line.substr(i + 1, 8).c_str(), nullptr, 16));
            float value;
            std::memcpy(&value, &bits, sizeof value);
            out.push_back(value);
            i += 9;
        } else if (line[i] == '-' || (line[i] >= '0' && line[i] <= '9')) {
            char* end = nullptr;
            out.push_back(std::strtod(line.c_str() + i, &end));
            i = static_cast<size_t>(end - line.c_str());
        } else {
            ++i;
        }
    }
    return out;
}

}  // namespace

TEST(game_save_run, a_restored_world_saved_by_the_command_restores_and_saves_again_alike)
{
    game_run_t run("game_save_run");
    ASSERT_FALSE(run.folder.empty());
    const std::string saves = run.documents + "/Morva/save";
    write_text(saves + "/1/game.vkt", CAREER);
    write_text(saves + "/1/info.vkt", CONTAINER);

    // "save 2" as soon as the world is restored, well inside the three-second start
    // countdown.
    run.script({"1 t_wait_log " + run_script::MAP_LOADED, "2 save 2", "30 quit"});
    int status = run.run(true, {"-map", "/home/save/1"});
    std::string log = run.log_text();
    ASSERT_TRUE(host_run_clean(status)) << status << "\n" << log;
    EXPECT_EQ(names_in(saves + "/2"), (std::vector<std::string>{"game.vkt", "info.vkt", "preview.mat", "preview.tga",
                                                               "preview.tobj"}))
        << log;
    const std::string second_info = host_run_read_file(saves + "/2/info.vkt");
    EXPECT_NE(second_info.find("map_path: \"/map/sample.mbd\""), std::string::npos) << second_info;
    EXPECT_NE(second_info.find("economy_path: \"/home/save/2/game.vkt\""), std::string::npos) << second_info;
    EXPECT_NE(second_info.find("time: 2190"), std::string::npos) << second_info;

    run.script({"1 t_wait_log " + run_script::MAP_LOADED, "2 save 3", "30 quit"});
    status = run.run(true, {"-map", "/home/save/2"});
    log = run.log_text();
    ASSERT_TRUE(host_run_clean(status)) << status << "\n" << log;
    EXPECT_EQ(names_in(saves + "/3"), names_in(saves + "/2")) << log;

    // The same career; what the physics moved during the countdown only within 5 cm.
    const std::vector<std::string> second = lines_of(host_run_read_file(saves + "/2/game.vkt"));
    const std::vector<std::string> third = lines_of(host_run_read_file(saves + "/3/game.vkt"));
    ASSERT_FALSE(second.empty());
    ASSERT_EQ(second.size(), third.size());
    for (size_t i = 0; i < second.size(); ++i) {
        if (second[i].find("placement") == std::string::npos) {
            EXPECT_EQ(third[i], second[i]) << "line " << i;
            continue;
        }
        const std::vector<double> a = numbers_of(second[i]);
        const std::vector<double> b = numbers_of(third[i]);
        ASSERT_EQ(a.size(), b.size()) << second[i] << " / " << third[i];
        for (size_t k = 0; k < a.size(); ++k)
            EXPECT_NEAR(a[k], b[k], 0.05) << second[i] << " / " << third[i];
    }
}
