// prefab descriptor tests: the compiled sample descriptors load, damaged files are refused naming the fault, and the prefab compiler refuses bad sources
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "game/management/item/prefab_desc.h"
#include "game/management/item/prefab_format.h"
#include "tests/game/segments/prefab_fixture.h"
#include "tests/sample_files.h"

using namespace morva;
using namespace morva::prefab_format;

namespace {

using prefab_desc_test_t = prefab_fixture_t;

// The generated sample descriptor of that name.
std::string generated(const char* name)
{
    // The expectation is not fatal: a missing sample is reported here by name, and the empty
    // string still goes back to the caller, whose own load or size check then stops the test.
    const std::string bytes = sample_file("MORVA_GEN_DIR", std::string("prefab/") + name);
    EXPECT_FALSE(bytes.empty()) << name;
    return bytes;
}

TEST_F(prefab_desc_test_t, the_compiled_sample_prefabs_load_and_answer_their_records)
{
    // The descriptors are written under relative names and then obtained with a leading slash, so
    // both spellings must lead to the same file.
    write_file("prefab/t_junction.zdd", generated("t_junction.zdd"));
    write_file("prefab/depot.zdd", generated("depot.zdd"));
    const resource_tie_t<prefab_desc_u> junction = obtain_prefab_desc(string("/prefab/t_junction.zdd"));
    ASSERT_TRUE(junction) << messages.all();
    EXPECT_EQ(junction->node_count(), 3u);
    EXPECT_EQ(junction->curve_count(), 6u);
    EXPECT_EQ(junction->sign_count(), 0u);
    // A light for each node's lane in; each curve's phase is the go step of the node it comes
    // from.
    ASSERT_EQ(junction->light_count(), 3u);
    for (uint32_t l = 0; l < 3; ++l)
        EXPECT_EQ(junction->light_node(l), l);
    // Integer division makes pairs: curves 0 and 1 give 0, curves 2 and 3 give 2, curves 4 and 5
    // give 4. Two curves leave each node and share its phase.
    for (uint32_t c = 0; c < 6; ++c)
        EXPECT_EQ(junction->curve_phase(c), c / 2 * 2) << c;
    EXPECT_EQ(junction->node_position(1), vec3(12, 0, 0));
    EXPECT_EQ(junction->node_direction(2), vec3(0, 0, -1));
    EXPECT_EQ(junction->node_input_lane(0, 0), 0u);
    // Curve 1 runs from node 0 to node 2, so it is expected here as well as among the curve checks
    // below.
    EXPECT_EQ(junction->node_output_lane(2, 0), 1u);
    EXPECT_EQ(junction->node_input_lane(0, 1), NONE);
    EXPECT_EQ(junction->node_input_lane_count(1), 1u);
    EXPECT_EQ(junction->node_terrain_count(2), 7u);
    // The terrain points of all nodes lie in one shared array. Node 2 has 7 points starting at
    // index 14, which makes edge point 14, read below, its first.
    EXPECT_EQ(junction->node_terrain_first(2), 14u);
    EXPECT_EQ(junction->edge_point(14), vec3(5.5f, 0, 12));
    EXPECT_EQ(junction->edge_normal(14), vec3(0, 1, 0));
    // West into the stem: a right turn with signal A, leading to node 2 (bit 3).
    EXPECT_EQ(junction->curve_flags(1), PREFAB_CURVE_SIGNAL_A);
    EXPECT_EQ(junction->curve_exit_mask(1), 0x8u);
    EXPECT_EQ(junction->curve_start(1), vec3(-12, 0, 2.25f));
    // Traffic leaves through node 2 along +z, opposite to the node's own direction of -z checked
    // above.
    EXPECT_EQ(junction->curve_end_direction(1), vec3(0, 0, 1));
    // The length is a sum of chords, so it is compared with a tolerance of a centimetre.
    EXPECT_NEAR(junction->curve_length(0), 24.0f, 0.01f) << "measured by the 300-chord rule";
    EXPECT_EQ(junction->curve_successor_count(0), 0u);
    EXPECT_EQ(junction->curve_successor(0, 0), NONE);
    // A null pointer must end the test here, because the next line indexes through it.
    ASSERT_NE(junction->get_curve(5), nullptr);
    EXPECT_EQ(junction->get_curve(5)[CURVE_FLAGS], PREFAB_CURVE_SIGNAL_B | PREFAB_CURVE_STOP);
    // The index equals the count of 6, the first one out of range.
    EXPECT_EQ(junction->get_curve(6), nullptr) << "there is no seventh curve";
    EXPECT_EQ(junction->node_position(3), vec3(0, 0, 0)) << "no fourth node: zeros, nothing read";
    // A build holds one use of the data for all its reads; nested holds share it.
    EXPECT_FALSE(junction.get_item()->is_locked());
    {
        const prefab_desc_use_t outer(junction.get());
        {
            const prefab_desc_use_t inner(junction.get());
            EXPECT_TRUE(junction.get_item()->is_locked());
            EXPECT_EQ(junction->edge_point(14), vec3(5.5f, 0, 12));
        }
        // The inner hold has ended but the outer has not. A hold that simply unlocked on leaving
        // its scope would fail here.
        EXPECT_TRUE(junction.get_item()->is_locked());
    }
    EXPECT_FALSE(junction.get_item()->is_locked());

    const resource_tie_t<prefab_desc_u> depot = obtain_prefab_desc(string("/prefab/depot.zdd"));
    ASSERT_TRUE(depot) << messages.all();
    EXPECT_EQ(depot->node_count(), 1u);
    EXPECT_EQ(depot->curve_count(), 0u) << "a prefab without AI curves";
    // With a count of zero even index 0 is out of range and gives null.
    EXPECT_EQ(depot->get_curve(0), nullptr);
    EXPECT_FALSE(messages.has("Prefab descriptor")) << messages.all();
}

TEST_F(prefab_desc_test_t, damaged_descriptors_are_refused_naming_the_file_and_the_fault)
{
    const std::string good = generated("t_junction.zdd");
    // The table offsets below are read out of the header, so a shorter file has to stop the test
    // first.
    ASSERT_GT(good.size(), size_t(HEADER_SIZE));
    // The W_ constants count 32-bit words, hence the factor 4 to get a byte offset. The word found
    // there is itself the byte offset of the table in the file.
    const uint32_t nodes_at = get32(good, 4 * W_NODE_TABLE);
    const uint32_t curves_at = get32(good, 4 * W_CURVE_TABLE);
    // The third light, turned by the identity (1; 0, 0, 0): w first.
    const uint32_t light_turn = get32(good, 4 * W_LIGHT_TABLE) + 2 * LIGHT_SIZE + LIGHT_ROTATION;
    const float huge = 1e30f;
    uint32_t huge_bits;
    // set32 writes integers, so the float is carried over as its bit pattern, not converted to a
    // number.
    std::memcpy(&huge_bits, &huge, sizeof huge_bits);
    // Each case overwrites one 32-bit word at byte offset `at`. Index cases use the first bad
    // value: with 6 curves the valid indices are 0 to 5, so 6 is refused. Zeroing the w of the
    // identity leaves (0; 0, 0, 0).
    const struct {
        const char* name;
        uint32_t at;
        uint32_t value;
        const char* message;
    } cases[] = {
        {"v14", 0, 14, "has incorrect file version 14 - expected version 15"},
        {"v16", 0, 16, "has incorrect file version 16 - expected version 15"},
        {"curves_past_end", 4 * W_CURVE_TABLE, uint32_t(good.size()) - 100, "the curve table of 6 records lies outside"},
        {"lane_names_curve_6", nodes_at + NODE_INPUT_LANES, 6, "the lane table of node 0 names curve 6 of 6"},
        {"successor_6", curves_at + CURVE_SUCCESSORS, 6, "curve 0 links to curve 6 of 6"},
        {"five_successors", curves_at + CURVE_SUCCESSOR_COUNT, 5, "curve 0 has 5 successors"},
        {"terrain_past_end", nodes_at + NODE_TERRAIN_COUNT, 1000, "the terrain edge of node 0 is not inside the file"},
        {"seven_nodes", 4 * W_NODES, 7, "7 nodes are more than a prefab holds"},
        {"light_turned_by_nothing", light_turn, 0,
         "traffic-light locator 2 turns by (0; 0, 0, 0), which is no rotation"},
        {"light_turned_by_1e30", light_turn, huge_bits,
         "traffic-light locator 2 turns by (1e+30; 0, 0, 0), which is no rotation"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case keeps the faults apart, so the message can come only from the
        // word changed here.
        std::string bytes = good;
        set32(bytes, c.at, c.value);
        const std::string path = std::string("prefab/") + c.name + ".zdd";
        write_file(path, bytes);
        // Without clearing, a message left by an earlier case could satisfy the checks below.
        messages.entries.clear();
        const resource_tie_t<prefab_desc_u> desc = obtain_prefab_desc(string(("/" + path).c_str()));
        EXPECT_FALSE(desc);
        EXPECT_TRUE(messages.has(c.message)) << messages.all();
        // The case's name is part of the file's name, so finding it in the messages shows that the
        // path was reported.
        EXPECT_TRUE(messages.has(c.name)) << "the file is named: " << messages.all();
    }
}

TEST(prefabgen_test, a_bad_source_exits_1_naming_its_line_and_writes_nothing)
{
    // The process id in the directory name keeps test runs going on at the same time from
    // overwriting each other's files.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("prefabgen_test_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const struct {
        const char* name;
        const char* source;
        const char* message;
    } cases[] = {
        {"successor", "node\nposition 0 0 0\ncurve\ncurve\ncurve\ncurve\ncurve\ncurve\nnext 1 9\n",
         ":9: curve 9 of 6 does not exist"},
        {"lane", "node\nin 0 1\ncurve\n", ":2: curve 1 of 1 does not exist"},
        {"five_links", "curve\nnext 0 0 0 0 0\n", ":2: more than 4 successors"},
        {"light_node", "node\nlight\ncontrols 1\n", ":3: node 1 of 1 does not exist"},
        {"unknown_field", "node\nspeed 3\n", ":2: 'speed' is no field of a node"},
        {"no_rotation", "node\nlight\nrotation 0 0 0 0\n", ":3: the rotation (0; 0, 0, 0) is no rotation"},
        {"long_rotation", "node\nlight\nrotation 0 0 1e5 0\n", ":3: the rotation (0; 0, 100000, 0) is no rotation"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path source = dir / (std::string(c.name) + ".zds");
        const std::filesystem::path out = dir / (std::string(c.name) + ".zdd");
        const std::filesystem::path log = dir / (std::string(c.name) + ".log");
        // The temporary stream closes at the end of this statement, so the source is completely
        // written before the compiler runs.
        std::ofstream(source) << c.source;
        // The shell started by std::system handles the redirection, which puts the compiler's
        // error output into the log read below.
        const std::string command = std::string(test_path("MORVA_PREFABGEN")) + " " + source.string() + " " +
                                    out.string() + " 2> " + log.string();
        const int status = std::system(command.c_str());
        // std::system returns a wait status, not the exit code, so it has to be unpacked. Asking
        // for exactly 1 also tells a refusal from a shell that could not find the program, which
        // exits with 127.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
        const std::string text = native_file(log.string());
        // Each message starts with a colon and the line number, so the text sought has the form
        // "prefabgen: <source>:9: curve 9 of 6 does not exist".
        EXPECT_NE(text.find("prefabgen: " + source.string() + c.message), std::string::npos) << text;
        EXPECT_FALSE(std::filesystem::exists(out));
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
