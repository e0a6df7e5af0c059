// mapgen tests: sources made into maps that load back, the sample map made clean, broken data and bad sources refused, items placed by kinds
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "game/management/item/buildings_item.h"
#include "game/management/item/cut_plane_item.h"
#include "game/management/item/item_data.h"
#include "game/management/item/mover_item.h"
#include "game/management/item/no_weather_item.h"
#include "game/management/item/sign_item.h"
#include "game/management/resource_server.h"
#include "game/models/model_resource.h"
#include "mvcore/auto_ptr.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "tests/game/management/item/map_item_fixture.h"
#include "tests/mvcore/ufs/mem_file.h"
#include "tests/test_paths.h"
#include "tools/mapgen/map_build.h"

// Turns map sources into maps and checks both the results and the refusals. Some tests run the
// mapgen program as a child process and look at its exit code, error text and output file; the
// others parse and build a source inside the test's own world, where items can be inspected
// directly. Several of these then save the world to bytes, replace it with a new one and load the
// bytes, which shows that the values live in the file and not just in the objects that were built.
extern char** environ;

using namespace morva;
using namespace morva::mapgen;
namespace fs = std::filesystem;

namespace {

using mapgen_test_t = map_item_fixture_t;

// One run of the mapgen program: its exit code and what it wrote on the standard error.
struct run_t {
    // Stays -1 when the program could not be started or did not exit by itself, which no real exit
    // code from 0 to 255 can be mistaken for.
    int code = -1;
    std::string errors;
};

// The data folders are the sample data's, below the folder `top` when one is given.
run_t run_mapgen(const std::string& source, const std::string& out, const std::string& scratch,
                 const std::string& top = "")
{
    const std::string errors_path = scratch + "/mapgen.err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Opens the file as the child's descriptor 2, its standard error. O_TRUNC empties it, so a run
    // does not show the errors of the run before.
    posix_spawn_file_actions_addopen(&actions, 2, errors_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const char* program = test_path("MAPGEN_PROGRAM");
    const std::string data = test_path("MORVA_DATA_DIR");
    const std::string gen = test_path("MORVA_GEN_DIR");
    // The array holds pointers into the caller's strings and the locals above, which all live
    // until the child has been waited for.
    std::vector<char*> argv = {const_cast<char*>(program), const_cast<char*>(source.c_str()),
                               const_cast<char*>(out.c_str())};
    // The extra folder goes between the output and the sample data; without it the program gets
    // one argument fewer.
    if (!top.empty())
        argv.push_back(const_cast<char*>(top.c_str()));
    argv.insert(argv.end(), {const_cast<char*>(data.c_str()), const_cast<char*>(gen.c_str()), nullptr});
    pid_t pid;
    run_t run;
    if (posix_spawn(&pid, program, &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        // A child ended by a signal has no exit code, so the -1 is kept.
        if (waitpid(pid, &status, 0) == pid && WIFEXITED(status))
            run.code = WEXITSTATUS(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    // Read after the wait, when the child has written all it will.
    std::ifstream in(errors_path);
    std::stringstream text;
    text << in.rdbuf();
    run.errors = text.str();
    return run;
}

// A file that cannot be opened gives an empty text, the same as an empty file, so a test that
// needs the file must check for content.
std::string file_text(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Moves on by one character after each hit, so overlapping hits count: "aa" is found twice in
// "aaa".
size_t count_of(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// Reads and builds a source in this test's world; what mapgen wrote on the standard error.
std::string build_in_process(const std::string& text, base_ctrl_u* world, const std::vector<map_kind_t>& kinds,
                             bool* built)
{
    // The capture covers parsing and building. It has to be ended once by the matching call below
    // before another can start.
    testing::internal::CaptureStderr();
    // Building is skipped when parsing fails, so a refused source leaves the world as it was and
    // built is false.
    map_source_t source;
    *built = parse_map_source("test.mts", text, kinds, source) && build_map(source, *world);
    return testing::internal::GetCapturedStderr();
}

// Takes a source through the program and loads the written map here. The numbers are written in
// different bases: 0x10 is 16 and 010 is octal 8. The second name holds quotes and a space, and
// its line ends in a comment, so the quoting is tried as well.
TEST_F(mapgen_test_t, nodes_and_the_start_position_come_back_from_the_written_map)
{
    const std::string scratch = m_dir + "/mapgen";
    fs::create_directories(scratch);
    // The unnamed stream is destroyed at the end of the statement, so the file is complete and
    // closed before the program reads it.
    std::ofstream(scratch + "/map.mts") << "# three nodes\n"
                                           "start 1.5 -2 0x10\n"
                                           "node a 0 0 0\n"
                                           "node \"b \\\"2\\\"\" 10 0.5 -3 dir=0,0,1 flags=0x1000002 road_name=1  # quoted\n"
                                           "\n"
                                           "node c -20 4 7 dir=0.6,0,0.8 flags=010 road_name=255\n";
    const run_t run = run_mapgen(scratch + "/map.mts", scratch + "/map.mbd", scratch);
    ASSERT_EQ(run.code, 0) << run.errors;
    // Messages about the source begin with its path and a colon; a good source must cause none.
    EXPECT_EQ(run.errors.find(scratch + "/map.mts:"), std::string::npos) << run.errors;

    fs_test::mem_file_t file(file_text(scratch + "/map.mbd"), "/map/map.mbd");
    ASSERT_TRUE(world->load_map(file)) << messages.all();
    ASSERT_EQ(world->nodes.count(), 3u);
    EXPECT_EQ(world->items.count(), 0u);
    EXPECT_EQ(world->start_position, vec3(1.5f, -2, 16));
    // Node a gives no keys and so shows the defaults: direction (1, 0, 0), no flags and road name
    // 255.
    const struct {
        vec3 position, direction;
        uint32_t flags;
        uint8_t road_name;
    } expected[] = {
        {{0, 0, 0}, {1, 0, 0}, 0, 255},
        // The city flag follows the map's cities, and this map has none.
        {{10, 0.5f, -3}, {0, 0, 1}, 0x2, 1},
        {{-20, 4, 7}, {0.6f, 0, 0.8f}, 8, 255},
    };
    for (unsigned i = 0; i < 3; ++i) {
        const node_item_u* node = world->nodes.get(i);
        EXPECT_EQ(node->position, expected[i].position) << i;
        EXPECT_EQ(node->direction, expected[i].direction) << i;
        EXPECT_EQ(node->flags, expected[i].flags) << i;
        EXPECT_EQ(node->road_name_index, expected[i].road_name) << i;
    }
    // No item references them yet: one report per node.
    EXPECT_EQ(messages.count_of("Wrong node"), 3u) << messages.all();
}

TEST_F(mapgen_test_t, a_bad_source_gives_one_located_message_and_leaves_the_output_alone)
{
    const std::string good = "start 0 0 0\nnode a 0 0 0\n";
    const struct {
        std::string text;
        const char* message;
    } cases[] = {
        {good + "road a b\n", ":3: unknown statement 'road'"},
        {good + "item buildings_item p nodes=a\n", ":3: buildings_item 'p' lies between two nodes, nodes=A,B"},
        {good + "item lane_item r\n", ":3: unknown item type 'lane_item'"},
        {good + "node b 1 0 0 colour=3\n", ":3: unknown key 'colour' of a node"},
        {good + "node a 5 0 0\n", ":3: the name 'a' is taken (line 2)"},
        {good + "node b 1 0 zero\n", ":3: z 'zero' is not a number"},
        {good + "node b 1 0 0 flags=0x1G\n", ":3: flags '0x1G' is not a whole number"},
        {good + "node b 1 0 0 road_name=256\n", ":3: road_name '256' is not a whole number from 0 to 255"},
        {good + "start 1 1 1\n", ":3: a second start (the first is on line 1)"},
        {good + "node b 0.05 0 0.05\n", ":3: node 'b' is within 0.1 m of node 'a' (line 2)"},
        {good + "node \"b 1 0 0\n", ":3: a quoted word is not closed"},
        {good + "item model_item m nodes=a scale_y=1e18\n",
         ":3: model_item 'm' has the y scale 1e+18, outside -1000 to 1000"},
        {good + "node b 100 0 0\nitem road_item r nodes=a,b right_height_offset=200000\n",
         ":4: road_item 'r' has the right height offset 200000 cm, outside -100000 to 100000"},
        {good + "node b 100 0 0\nitem road_item r nodes=a,b left_model=0 left_model_distance=1\n",
         ":4: road_item 'r' has the left roadside models 1 cm apart, closer than the 100 cm a roadside model needs"},
        {good + "node b 3000 0 0\nitem road_item r nodes=a,b left_model=0 left_model_distance=100\n",
         ":4: road_item 'r' has the left roadside models 100 cm apart: 3000 of them along the road, more than the "
         "2048 a side holds"},
        {good + "node b 200 0 0\nitem road_item r nodes=a,b left_model=0 left_model_distance=100\nnode c 0 0 10\n"
                "node d 200 0 10\nitem road_item s nodes=c,d right_model=0 right_model_distance=100\n",
         ":7: road_item 's' takes the square kilometre from (0, 0) to (1000, 1000) to 400 roadside models and road "
         "signs, more than the 250 a square kilometre stands"},
    };
    const std::string scratch = m_dir + "/mapgen";
    fs::create_directories(scratch);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::ofstream(scratch + "/bad.mts") << c.text;
        // Written anew for each case, so that the text found after the run shows whether this run
        // touched the output.
        std::ofstream(scratch + "/bad.mbd") << "the old map";
        const run_t run = run_mapgen(scratch + "/bad.mts", scratch + "/bad.mbd", scratch);
        EXPECT_EQ(run.code, 1);
        // Exactly one located message: the first fault stops the work without a trail of follow-up
        // errors.
        EXPECT_EQ(count_of(run.errors, "mapgen: " + scratch + "/bad.mts:"), 1u) << run.errors;
        EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
        EXPECT_EQ(file_text(scratch + "/bad.mbd"), "the old map");
    }
    // No temporary file is left behind either.
    for (const auto& entry : fs::directory_iterator(scratch))
        EXPECT_EQ(entry.path().string().find(".part"), std::string::npos) << entry.path();
}

// Runs the program on the sample source with the sample data. The run must succeed and write a map
// that is not empty.
TEST_F(mapgen_test_t, the_sample_map_is_made_with_no_line_but_the_notices_of_what_is_not_built_yet)
{
    const std::string scratch = m_dir + "/mapgen";
    fs::create_directories(scratch);
    const run_t run = run_mapgen(test_path("MORVA_MAP_SOURCE"), scratch + "/sample.mbd", scratch);
    EXPECT_EQ(run.code, 0) << run.errors;
    EXPECT_FALSE(file_text(scratch + "/sample.mbd").empty());
    std::istringstream lines(run.errors);
    // Each line on the standard error has to be one of the notices; a run that prints nothing
    // passes too.
    for (std::string line; std::getline(lines, line);)
        EXPECT_NE(line.find(" not built yet"), std::string::npos) << line;
}

TEST_F(mapgen_test_t, data_that_fails_to_load_makes_no_map_and_fails_the_run)
{
    // Each case lays one broken file over the sample data.
    const struct {
        // The path below the data folder. The test puts the file at the same path under its own
        // top folder, which is handed to the program along with the sample data.
        const char* path;
        const char* text;
        const char* message;
    } cases[] = {
        {"/def/economy/company_storage.vkt",
         "VktNunit\n{\ncompany_permanent : company.permanent.acme {\n name: \"Acme\"\n out_cargo: 1\n"
         " out_cargo[0]: cargo.permanent.gravel\n in_cargo: 0\n}\n}\n",
         "has dangling pointer (to 'cargo.permanent.gravel') in the attribute named 'out_cargo'"},
        {"/def/city/riverton.vkt",
         "VktNunit\n{\ncity_data : city.riverton_east {\n city_name: \"Riverton East\"\n}\n}\n",
         "Its part 'riverton_east' has 13 characters; a part holds at most 12."},
    };
    const std::string scratch = m_dir + "/mapgen";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string top = scratch + "/top";
        // Clears the folder, so that the broken file of the case before does not spoil this one.
        fs::remove_all(top);
        fs::create_directories(fs::path(top + c.path).parent_path());
        std::ofstream(top + c.path) << c.text;
        std::ofstream(scratch + "/sample.mbd") << "the old map";
        const run_t run = run_mapgen(test_path("MORVA_MAP_SOURCE"), scratch + "/sample.mbd", scratch, top);
        EXPECT_EQ(run.code, 1) << run.errors;
        // The cause itself must be reported, and below it the closing line that says no map is
        // made. The name 'riverton_east' counts 8 + 1 + 4 = 13 characters, one more than a part
        // holds.
        EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
        EXPECT_NE(run.errors.find("mapgen: the data folders could not be loaded without errors (above); no map is made"),
                  std::string::npos)
            << run.errors;
        // Data errors leave an existing map untouched, just as errors in the source do.
        EXPECT_EQ(file_text(scratch + "/sample.mbd"), "the old map");
    }
}

// Builds a road and a row of houses, checks their links to the nodes, then saves and loads the
// world and checks the houses again. Nodes and items are looked up by index, in the order of their
// lines in the source: a to d are nodes 0 to 3.
TEST_F(mapgen_test_t, items_of_a_known_kind_are_placed_on_their_nodes_and_saved)
{
    bool built = false;
    const std::string errors = build_in_process("node a 0 0 0\n"
                                                "node b 10 0 0\n"
                                                "node c 10 0 10\n"
                                                "node d 20 0 10\n"
                                                "item road_item ab nodes=a,b flags=0x400000\n"
                                                "item buildings_item house nodes=c,d view_class=2 scheme=3 first_look=1\n",
                                                world.get(), known_kinds(), &built);
    ASSERT_TRUE(built) << errors;
    ASSERT_EQ(world->items.count(), 2u);
    auto* road = as_road(world->items.get(0));
    ASSERT_NE(road, nullptr);
    buildings_item_u* house = as_buildings_item(world->items.get(1));
    ASSERT_NE(house, nullptr);
    EXPECT_EQ(road->flags, 0x400000u);
    // Placed between its nodes as the editor does: the nodes know the road now.
    EXPECT_EQ(road->nodes[0].get(), world->nodes.get(0));
    // From (0, 0, 0) to (10, 0, 0) is 10 m.
    EXPECT_NEAR(road->length, 10.0f, 1e-3f);
    // The road leaves its first node forwards and reaches its second from behind, so each node
    // records it on a different side.
    EXPECT_EQ(world->nodes.get(0)->forward_item.get(), road);
    EXPECT_EQ(world->nodes.get(1)->backward_item.get(), road);
    EXPECT_EQ(house->nodes[0].get(), world->nodes.get(2));
    EXPECT_EQ(house->nodes[1].get(), world->nodes.get(3));
    EXPECT_EQ(house->view_class, 2u);
    EXPECT_EQ(house->scheme, 3u);
    EXPECT_EQ(house->first_look, 1);

    std::vector<uint8_t> bytes;
    ASSERT_TRUE(save_map_bytes(*world.get(), bytes));
    // A new world, so the checks below see only what the saved bytes brought back.
    world.set(make<base_ctrl_u>());
    // Drops the messages of building, so the count of "Wrong node" concerns the load alone.
    messages.entries.clear();
    fs_test::mem_file_t file(std::string(bytes.begin(), bytes.end()));
    ASSERT_TRUE(world->load_map(file)) << messages.all();
    // Each of the four nodes has an item this time, unlike the map of bare nodes, which gets one
    // report per node.
    EXPECT_EQ(messages.count_of("Wrong node"), 0u) << messages.all();
    ASSERT_EQ(world->items.count(), 2u);
    buildings_item_u* back = as_buildings_item(world->items.get(1));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->nodes[0].get(), world->nodes.get(2));
    EXPECT_EQ(back->scheme, 3u);
}

TEST_F(mapgen_test_t, a_building_row_takes_its_seed_after_placing_and_loads_back_with_its_slots)
{
    // One building of the box model.
    write_model("model/box", simple_model());
    // Scheme 0 refers to a building, so the world needs these resources before the source is
    // built.
    world->resource_server.set(make<resource_server_u>());
    resource_server_u& server = *world->resource_server.get();
    ASSERT_TRUE(server.buildings.resize(1));
    server.buildings[0].width = 4.0f;
    server.buildings[0].model = obtain_model_desc(string("/model/box.zmd"));
    ASSERT_TRUE(server.buildings[0].model) << messages.all();
    ASSERT_TRUE(server.building_schemes.resize(1));
    // The scheme consists of building 0 alone, which makes the width of each house in the row
    // known.
    ASSERT_TRUE(server.building_schemes[0].model_indices.append(0));

    bool built = false;
    const std::string errors = build_in_process("node a 0 0 0\nnode b 30 0 0\n"
                                                "item buildings_item row nodes=a,b scheme=0 first_look=-1 seed=5\n",
                                                world.get(), known_kinds(), &built);
    ASSERT_TRUE(built) << errors;
    auto* row = as_buildings_item(world->items.get(0));
    ASSERT_NE(row, nullptr);
    // The seed must be the one from the key, not a value that placing the row gave it.
    EXPECT_EQ(row->seed, 5u);
    EXPECT_EQ(row->first_look, -1);
    // 30 m divided by 4 m is 7.5, and the row has 8 slots.
    ASSERT_EQ(row->slots.count(), 8u) << "4 m buildings on 30 m";
    // Copied out, because the row goes away with the old world before the loaded one is compared.
    std::vector<uint32_t> slots(row->slots.begin(), row->slots.end());
    std::vector<uint32_t> choices(row->part_choices.begin(), row->part_choices.end());

    std::vector<uint8_t> bytes;
    ASSERT_TRUE(save_map_bytes(*world.get(), bytes));
    // The new world is not given the buildings set up above; the slots and part choices must still
    // equal the copies.
    world.set(make<base_ctrl_u>());
    fs_test::mem_file_t file(std::string(bytes.begin(), bytes.end()));
    ASSERT_TRUE(world->load_map(file)) << messages.all();
    auto* back = as_buildings_item(world->items.get(0));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(std::vector<uint32_t>(back->slots.begin(), back->slots.end()), slots);
    EXPECT_EQ(std::vector<uint32_t>(back->part_choices.begin(), back->part_choices.end()), choices);
    EXPECT_EQ(back->seed, 5u);
}

// Places a wall on two nodes, a moving item on three and a weather area on one, and checks that
// each takes its nodes in the order listed. The second half saves and loads the world, and then
// tries a model name that does not exist.
TEST_F(mapgen_test_t, world_items_take_their_nodes_in_order_and_the_keys_of_their_records)
{
    bool built = false;
    std::string errors = build_in_process("node a 0 0 0\nnode b 20 0 0\nnode c 0 0 20\nnode d 20 0 20\n"
                                          "node e 40 0 0\nnode f 50 0 50\n"
                                          "item cut_plane_item wall nodes=a,b\n"
                                          "item mover_item boat nodes=c,d,e flags=0x19 definition=2 speed=4 end_delay=1.5\n"
                                          "item no_weather_item dry nodes=f width=30 height=12.5\n",
                                          world.get(), known_kinds(), &built);
    ASSERT_TRUE(built) << errors;
    ASSERT_EQ(world->items.count(), 3u);
    // These casts are unchecked: they hold because items come in the order of the source. Adding
    // an item in front of one of them means changing the indices.
    auto* wall = static_cast<cut_plane_item_u*>(world->items.get(0));
    auto* boat = static_cast<mover_item_u*>(world->items.get(1));
    auto* dry = static_cast<no_weather_item_u*>(world->items.get(2));
    EXPECT_EQ(wall->get_node(1), world->nodes.get(1));
    // The wall starts at x = 0, so a minimum of -10 shows that its bounds were set on placing.
    EXPECT_EQ(wall->bounds.minimum[0], -10.0f) << "bounded";
    ASSERT_EQ(boat->get_node_count(), 3u);
    // Nodes c, d and e have the indices 2, 3 and 4. All three name the item as their forward item,
    // the last one too.
    for (unsigned i = 0; i < 3; ++i) {
        EXPECT_EQ(boat->get_node(i), world->nodes.get(2 + i)) << i;
        EXPECT_EQ(world->nodes.get(2 + i)->forward_item.get(), boat) << i;
    }
    // The first node of the item is marked as its start.
    EXPECT_TRUE(world->nodes.get(2)->flags & NF_ITEM_START);
    EXPECT_EQ(boat->flags, 0x19u);
    EXPECT_EQ(boat->definition, 2u);
    EXPECT_EQ(boat->speed, 4.0f);
    EXPECT_EQ(boat->end_delay, 1.5f);
    // Three nodes have two stretches between them.
    EXPECT_EQ(boat->segment_lengths.count(), 2u);
    EXPECT_EQ(dry->get_node(0), world->nodes.get(5));
    EXPECT_EQ(dry->width, 30.0f);
    EXPECT_EQ(dry->height, 12.5f);

    std::vector<uint8_t> bytes;
    ASSERT_TRUE(save_map_bytes(*world.get(), bytes));
    world.set(make<base_ctrl_u>());
    messages.entries.clear();
    fs_test::mem_file_t file(std::string(bytes.begin(), bytes.end()));
    ASSERT_TRUE(world->load_map(file)) << messages.all();
    EXPECT_EQ(messages.count_of("Wrong node"), 0u) << messages.all();
    ASSERT_EQ(world->items.count(), 3u);
    EXPECT_EQ(world->items.get(1)->get_node_count(), 3u);

    // An animated model names its definition by the name after "anim_model."; one that
    // does not exist stops the source at its line.
    world.set(make<base_ctrl_u>());
    errors = build_in_process("node a 0 0 0\nitem animated_model_item x nodes=a model=nowhere\n", world.get(),
                              known_kinds(), &built);
    EXPECT_FALSE(built);
    EXPECT_NE(errors.find("test.mts:2: animated_model_item 'x': model 'nowhere' names no animated model"),
              std::string::npos)
        << errors;
}

// Gives nearly every field of the right side a different value, so that a key stored into the
// wrong field shows up. The left side gets two keys and shows the defaults for the rest.
TEST_F(mapgen_test_t, a_road_takes_its_fields_from_keys_named_after_its_record)
{
    bool built = false;
    const std::string errors = build_in_process(
        "node a 0 0 0\nnode b 20 0 0\n"
        "item road_item r nodes=a,b look=1 material=2 centre_material=3 chain=0x10 right_railing=5 "
        "right_railing_offset=-6 right_model=7 right_model_offset=-8 right_model_distance=900 "
        "right_terrain_material=10 right_quad_count=0 right_terrain_profile=11 right_profile_coef=0.5 "
        "right_vegetation=12 right_sidewalk=13 right_height_offset=-20 left_quad_count=2 left_sidewalk=0xFFFF\n",
        world.get(), known_kinds(), &built);
    ASSERT_TRUE(built) << errors;
    const road_item_u* road = as_road(world->items.get(0));
    ASSERT_NE(road, nullptr);
    EXPECT_EQ(road->look, 1u);
    EXPECT_EQ(road->material, 2u);
    EXPECT_EQ(road->centre_material, 3u);
    EXPECT_EQ(road->chain, 16u);
    const road_side_t& r = road->right;
    EXPECT_EQ(r.railing, 5u);
    EXPECT_EQ(r.railing_offset, -6);
    EXPECT_EQ(r.model, 7u);
    EXPECT_EQ(r.model_offset, -8);
    EXPECT_EQ(r.model_distance, 900);
    EXPECT_EQ(r.terrain_material, 10u);
    // Zero is a value like any other here, not a sign that the key was left out.
    EXPECT_EQ(r.quad_count, 0u);
    EXPECT_EQ(r.terrain_profile, 11u);
    EXPECT_EQ(r.profile_coef, 0.5f);
    EXPECT_EQ(r.vegetation, 12u);
    EXPECT_EQ(r.sidewalk, 13u);
    EXPECT_EQ(r.height_offset, -20);
    // Keys not given keep the defaults.
    EXPECT_EQ(road->left.quad_count, 2u);
    EXPECT_EQ(road->left.railing, ROAD_NONE16);
    EXPECT_EQ(road->left.model_distance, 40);

    const std::string nodes = "node a 0 0 0\nnode b 20 0 0\n";
    // One value beyond each kind of field: 65536 needs more than 16 bits, 40000 is above 32767,
    // the largest signed 16-bit number, -1 is below zero, and x is no number.
    for (const char* bad : {"right_railing=65536", "right_railing_offset=40000", "look=-1", "left_profile_coef=x"}) {
        SCOPED_TRACE(bad);
        // Each refused source starts from an empty world.
        world.set(make<base_ctrl_u>());
        const std::string text = nodes + "item road_item r nodes=a,b " + bad + "\n";
        const std::string refused = build_in_process(text, world.get(), known_kinds(), &built);
        EXPECT_FALSE(built);
        // The part before the equals sign, such as "right_railing"; the message names the key,
        // followed by the value in quotes.
        const std::string key = std::string(bad).substr(0, std::string(bad).find('='));
        EXPECT_NE(refused.find("test.mts:3: road_item 'r': " + key + " '"), std::string::npos) << refused;
    }
}

TEST_F(mapgen_test_t, roads_without_a_chain_key_are_numbered_by_road_string_and_a_given_chain_stays)
{
    // a -> b -> c is one string (its roads listed apart); d -> e another, whose e -> f has a
    // chain of its own; g -> h stands alone.
    bool built = false;
    // The roads get the indices 0 to 4 in this order: ab, de, bc, ef, gh. Since bc comes after de,
    // numbering by place in the list would separate it from ab.
    const std::string errors = build_in_process(
        "node a 0 0 0\nnode b 20 0 0\nnode c 40 0 0\nnode d 0 0 50\nnode e 20 0 50\nnode f 40 0 50\n"
        "node g 0 0 100\nnode h 20 0 100\n"
        "item road_item ab nodes=a,b\nitem road_item de nodes=d,e\nitem road_item bc nodes=b,c\n"
        "item road_item ef nodes=e,f chain=7\nitem road_item gh nodes=g,h\n",
        world.get(), known_kinds(), &built);
    ASSERT_TRUE(built) << errors;
    uint32_t chains[5] = {};
    for (unsigned i = 0; i < 5; ++i) {
        const road_item_u* road = as_road(world->items.get(i));
        ASSERT_NE(road, nullptr);
        chains[i] = road->chain;
    }
    // New numbers go to the strings in the order of their first road: ab and bc share the first,
    // de takes the second. The road ef uses up no number, so gh gets the third.
    EXPECT_EQ(chains[0], ROAD_FIRST_CHAIN);
    EXPECT_EQ(chains[2], ROAD_FIRST_CHAIN) << "joined end to start";
    EXPECT_EQ(chains[1], ROAD_FIRST_CHAIN + 1);
    EXPECT_EQ(chains[3], 7u) << "a given chain stays";
    EXPECT_EQ(chains[4], ROAD_FIRST_CHAIN + 2);
}

TEST_F(mapgen_test_t, a_road_takes_its_signs_with_their_boards_and_writes_them_in_its_record)
{
    // The sign names "riverton" and "route_1" without the "city." and "road." in front. These two
    // objects must exist while the source is built, and are compared by address below.
    owner_ptr_t<city_data_u> city(make<city_data_u>());
    ASSERT_TRUE(city->set_name(string("city.riverton")));
    owner_ptr_t<road_data_u> route(make<road_data_u>());
    ASSERT_TRUE(route->set_name(string("road.route_1")));
    bool built = false;
    const std::string nodes = "node a 0 0 0\nnode b 20 0 0\n";
    // A sign is written as model, offset, position, height, rotation and flags, then up to three
    // boards divided by commas. A board is a road and two texts divided by slashes; a dash or an
    // empty part means none. So "/-/riverton" has no road and no first text, and the city as its
    // second.
    const std::string errors =
        build_in_process(nodes + "item road_item r nodes=a,b sign=0,-6.5,0.25,0.5,90,0x321,route_1/riverton/-,-,/-/riverton "
                                 "sign=3,2,0.75,0,0,0\n",
                         world.get(), known_kinds(), &built);
    ASSERT_TRUE(built) << errors;
    road_item_u* road = as_road(world->items.get(0));
    ASSERT_NE(road, nullptr);
    // The key may be repeated on a road; each one adds a sign, in order.
    ASSERT_EQ(road->signs.count(), 2u);
    const sign_item_u* sign = as_sign(road->signs.get(0));
    ASSERT_NE(sign, nullptr);
    EXPECT_EQ(sign->model, 0u);
    EXPECT_EQ(sign->offset, -6.5f);
    EXPECT_EQ(sign->position, 0.25f);
    EXPECT_EQ(sign->height, 0.5f);
    EXPECT_EQ(sign->rotation, 90.0f);
    EXPECT_EQ(sign->flags, 0x321u);
    EXPECT_EQ(sign->boards[0].road.get(), route.get());
    EXPECT_EQ(sign->boards[0].text[0].get(), city.get());
    EXPECT_EQ(sign->boards[0].text[1].get(), nullptr);
    EXPECT_EQ(sign->boards[1].road.get(), nullptr);
    EXPECT_EQ(sign->boards[2].text[1].get(), city.get());
    // The second sign ends after its six numbers, which shows that boards may be left out.
    EXPECT_EQ(as_sign(road->signs.get(1))->model, 3u);

    // In turn: too few numbers, a route that does not exist, a board of four parts and a model
    // that is not a number.
    for (const char* bad : {"sign=1,2,3", "sign=0,0,0,0,0,0,route_9", "sign=0,0,0,0,0,0,a/b/c/d", "sign=x,0,0,0,0,0"}) {
        SCOPED_TRACE(bad);
        world.set(make<base_ctrl_u>());
        const std::string refused =
            build_in_process(nodes + "item road_item r nodes=a,b " + bad + "\n", world.get(), known_kinds(), &built);
        EXPECT_FALSE(built);
        EXPECT_NE(refused.find("test.mts:3: road_item 'r': sign"), std::string::npos) << refused;
    }
}

TEST_F(mapgen_test_t, a_bad_item_is_refused_with_its_line)
{
    const std::vector<map_kind_t> kinds = known_kinds();
    const std::string nodes = "node a 0 0 0\nnode b 5 0 0\nnode c 9 0 0\n";
    const struct {
        std::string text;
        const char* message;
    } cases[] = {
        {nodes + "item buildings_item h nodes=a,zz\n", "test.mts:4: unknown node 'zz'"},
        {nodes + "item buildings_item h colour=1\n", "test.mts:4: unknown key 'colour' of buildings_item"},
        {nodes + "item buildings_item a\n", "test.mts:4: the name 'a' is taken (line 1)"},
        {nodes + "item buildings_item h view_class=4\n", "test.mts:4: view_class '4' is not a whole number"},
        {nodes + "item road_item r nodes=a\n", "test.mts:4: road_item 'r' lies between two nodes"},
        {nodes + "item buildings_item h nodes=a,b flags=1\nitem buildings_item h2 nodes=b,c scheme=1,2\n",
         "test.mts:5: buildings_item 'h2': scheme '1,2' is not a number its field holds"},
        {nodes + "item buildings_item h nodes=a,b,c\n", "test.mts:4: buildings_item 'h' lies between two nodes"},
        {nodes + "item cut_plane_item w nodes=a,b,c\n", "test.mts:4: 'w' cannot take its nodes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        world.set(make<base_ctrl_u>());
        // Starts as true, so that a false result must have come from the build itself.
        bool built = true;
        const std::string errors = build_in_process(c.text, world.get(), kinds, &built);
        EXPECT_FALSE(built);
        // One located message for each refused source, as the program itself gives.
        EXPECT_EQ(count_of(errors, "mapgen: test.mts:"), 1u) << errors;
        EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
    }
}

}  // namespace
