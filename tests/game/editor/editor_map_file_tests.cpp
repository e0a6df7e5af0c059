// editor map file tests: the editor block after the map, loading it back, the checks before saving, keeping the saved map and its backup safe, the build's files, names, paste, import and the quit and preview steps
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

#include "game/commands/game_bindings.h"
#include "game/control/game_ctrl.h"
#include "game/editor/editor_map_mount.h"
#include "game/management/item/item_records.h"
#include "game/management/item/items.h"
#include "game/management/item/kdop_item.h"
#include "game/management/item/node_item.h"
#include "game/management/item/road_item.h"
#include "game/management/resource_server.h"
#include "game/traffic/traffic_roads.h"
#include "host_api/host_api_binder.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvcore/mvutils/ufs/fs_mount.h"
#include "mvcore/mvutils/ufs/std_mount.h"
#include "mvcore/units/unit_system.h"
#include "platform/dialog/dialog_script.h"
#include "tests/game/editor/editor_fixture.h"
#include "tests/game/management/failing_device.h"
#include "tests/game/management/sample_map.h"
#include "tests/test_paths.h"

using namespace morva;

namespace {

constexpr char TAG[] = "3d1t0rh34d3r";

class editor_map_file_test_t : public editor_fixture_t {
protected:
    void SetUp() override
    {
        editor_fixture_t::SetUp();
        plat::dialog_set_script(&script);
        ASSERT_TRUE(cmd_register_queue(&proc->command_queue, GAME_CMD_QUEUE));
    }
    void TearDown() override
    {
        // A map read from the sample archive and its definitions go before the archive.
        if (archive) {
            if (auto* world = static_cast<base_ctrl_u*>(held.get())) {
                world->clear_map();
                world->resource_server.clear();
            }
            held.clear();
            unit_system_t::clean_garbage();
            ufs_unmount(archive);
            archive = nullptr;
        }
        proc->command_queue.reset();
        cmd_unregister_queue(&proc->command_queue);
        plat::dialog_set_script(nullptr);
        editor_fixture_t::TearDown();
    }
    // A union file's bytes ("" when it cannot be read).
    static std::string union_bytes(const char* path)
    {
        auto_ptr_t<file_t> file = fs_open(string(path), FS_REALM_UFS);
        fs_stat_t stat{};
        if (!file || !file->stat(&stat))
            return "";
        std::string bytes(size_t(stat.size), '\0');
        if (!bytes.empty() && !file->read(bytes.data(), uint32_t(bytes.size())))
            return "";
        return bytes;
    }
    static void put_union(const char* path, const std::string& bytes)
    {
        auto_ptr_t<file_t> file = fs_create(string(path), FS_REALM_UFS);
        ASSERT_TRUE(file);
        ASSERT_TRUE(bytes.empty() || file->write(bytes.data(), uint32_t(bytes.size())));
        ASSERT_TRUE(file->close());
    }
    // The world's map as the game writes it.
    static std::string map_bytes(base_ctrl_u* world)
    {
        {
            auto_ptr_t<file_t> file = fs_create(string("/home/reference.mbd"), FS_REALM_UFS);
            EXPECT_TRUE(file && world->save_map(*file));
        }
        return union_bytes("/home/reference.mbd");
    }
    // An editor holding two nodes and a cut plane from the first to the second.
    edit_ctrl_u* editor_with_map()
    {
        edit_ctrl_u* editor = make_editor();
        if (!editor || !add_plane(editor, vec3(1.0f, 2.0f, 3.0f), vec3(4.0f, 5.0f, 6.0f)))
            return nullptr;
        return editor;
    }
    // A cut plane (an item without geometry) appended between two new nodes.
    static bool add_plane(edit_ctrl_u* editor, const vec3& from, const vec3& to)
    {
        node_item_u* a = add_node(editor, from);
        node_item_u* b = add_node(editor, to);
        const unsigned at = editor->items.count();
        if (!a || !b || !editor->items.resize(at + 1))
            return false;
        editor->items[at].set(create_item_by_type(7));
        kdop_item_u* plane = editor->items.get(at);
        plane->set_node(0, a);
        plane->set_node(1, b);
        // Joined both ways, as the save's map check wants every item's nodes to be.
        a->forward_item.set(plane);
        a->flags |= NF_ITEM_START;
        b->backward_item.set(plane);
        return true;
    }
    // The native folder served at "/map".
    std::string native_map_folder() const
    {
        string_dyn_t<> home;
        EXPECT_TRUE(std_mount_t::get_home_directory(&home, string(proc->title.c_str())));
        return std::string(home.c_str()) + "/map";
    }
    static std::string native_bytes(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static void put_native(const std::string& path, const std::string& bytes)
    {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    std::string queued() const { return proc->command_queue.peek().c_str(); }
    bool logged(const std::string& text) const
    {
        for (const auto& e : m_messages.entries)
            if (e.text.find(text) != std::string::npos)
                return true;
        return false;
    }
    // Whether a box asked or warned with the text.
    bool boxed(const std::string& text) const
    {
        for (const std::string& call : script.calls)
            if (call.find(text) != std::string::npos)
                return true;
        return false;
    }

    plat::dialog_script_t script;
    fs_device_t* archive = nullptr;
};

std::string f32(float v) { return std::string(reinterpret_cast<const char*>(&v), 4); }
std::string u32(uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

// The game map of editor_with_map() as its file holds it, written out by hand: version 213,
// the node count, the item count; the cut plane's record (type 7, its ten bounds still
// empty, flags, view class, the indices of its two nodes); each node's record (position,
// direction, the items ending and starting there, flags, no road name); the start position.
std::string hand_written_map()
{
    std::string map = u32(213) + u32(2) + u32(1);
    map += u32(7);
    for (int i = 0; i < 5; ++i)
        map += f32(3.37e38f);
    for (int i = 0; i < 5; ++i)
        map += f32(-3.37e38f);
    map += u32(0) + std::string(1, '\0') + u32(0) + u32(1);
    const uint32_t none = 0xFFFFFFFFu;
    map += f32(1) + f32(2) + f32(3) + f32(1) + f32(0) + f32(0) + u32(none) + u32(0) + u32(1) + std::string(1, '\xff');
    map += f32(4) + f32(5) + f32(6) + f32(1) + f32(0) + f32(0) + u32(0) + u32(none) + u32(0) + std::string(1, '\xff');
    return map + f32(0) + f32(0) + f32(0);
}

TEST_F(editor_map_file_test_t, a_saved_map_is_the_game_map_then_the_tag_the_ground_position_and_the_zoom)
{
    edit_ctrl_u* editor = editor_with_map();
    ASSERT_NE(editor, nullptr);
    editor->top()->zoom = 0.3f;
    editor->top()->set_position(vec3(12.0f, 0.0f, -7.0f));
    editor->modified = 1;
    ASSERT_TRUE(editor->save_editor_map("block_a.mbd", false)) << m_messages.all();
    const std::string saved = union_bytes("/map/block_a.mbd");
    const std::string block = std::string(TAG, 12) + f32(12.0f) + f32(top_camera_height(0.3f)) + f32(-7.0f) + f32(0.3f);
    EXPECT_EQ(saved, hand_written_map() + block);
    EXPECT_EQ(std::string(editor->map_path.c_str()), "/map/block_a.mbd");
    EXPECT_EQ(editor->modified, 0);
    EXPECT_EQ(editor->index_mode, uint32_t(INDEX_SEARCH));
    EXPECT_FALSE(fs_file_exists(string("/map/block_a.mbd.tmp"), FS_REALM_UFS));

    // Loading it back: the ground position and zoom, the height from the zoom.
    editor->top()->zoom = 0.9f;
    editor->top()->set_position(vec3(0.0f, 0.0f, 0.0f));
    std::string changed = saved;
    changed.replace(saved.size() - 12, 4, f32(5000.0f));  // a stored height is not used
    put_union("/map/block_b.mbd", changed);
    editor->load_editor_map(string("/map/block_b.mbd"));
    EXPECT_EQ(editor->nodes.count(), 2u);
    EXPECT_EQ(editor->items.count(), 1u);
    EXPECT_FLOAT_EQ(editor->top()->zoom, 0.3f);
    EXPECT_EQ(editor->top()->get_position(), vec3(12.0f, top_camera_height(0.3f), -7.0f));
    EXPECT_EQ(std::string(editor->map_path.c_str()), "/map/block_b.mbd");
}

TEST_F(editor_map_file_test_t, a_block_of_no_numbers_or_beyond_the_map_is_brought_into_it_and_said)
{
    // Nodes at x 1 .. 4, z 3 .. 6; the top camera looks down from up to 10,000 m beyond them.
    edit_ctrl_u* editor = editor_with_map();
    ASSERT_NE(editor, nullptr);
    editor->modified = 1;
    ASSERT_TRUE(editor->save_editor_map("odd_a.mbd", false)) << m_messages.all();
    const std::string saved = union_bytes("/map/odd_a.mbd");
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct case_t {
        float x, z, zoom;
        float want_x, want_z, want_zoom;
        const char* said;
    } const cases[] = {
        {12.0f, -7.0f, nan, 12.0f, -7.0f, 0.9f, "keeps the zoom nan, outside 0 to 1: 0.9 is used"},
        {12.0f, -7.0f, 7.0f, 12.0f, -7.0f, 1.0f, "keeps the zoom 7, outside 0 to 1: 1 is used"},
        {12.0f, -7.0f, -inf, 12.0f, -7.0f, 0.9f, "keeps the zoom -inf"},
        {nan, inf, 0.5f, 2.5f, 4.5f, 0.5f, "keeps the camera over (nan, inf), outside the map: it looks down at (2.5, 4.5)"},
        {1e30f, -20000.0f, 0.5f, 10004.0f, -9997.0f, 0.5f, "outside the map: it looks down at (10004, -9997)"},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.said);
        std::string changed = saved;
        changed.replace(saved.size() - 16, 16, f32(c.x) + f32(0.0f) + f32(c.z) + f32(c.zoom));
        put_union("/map/odd_b.mbd", changed);
        editor->top()->zoom = 0.9f;
        editor->load_editor_map(string("/map/odd_b.mbd"));
        EXPECT_EQ(editor->nodes.count(), 2u);
        EXPECT_FLOAT_EQ(editor->top()->zoom, c.want_zoom);
        const vec3 at = editor->top()->get_position();
        EXPECT_FLOAT_EQ(at.x, c.want_x);
        EXPECT_FLOAT_EQ(at.z, c.want_z);
        EXPECT_FLOAT_EQ(at.y, top_camera_height(c.want_zoom)) << "the height follows a zoom that is a number";
        EXPECT_TRUE(logged(c.said)) << m_messages.all();
    }
}

TEST_F(editor_map_file_test_t, a_map_without_the_block_loads_with_the_camera_unchanged_and_the_game_loads_editor_maps)
{
    edit_ctrl_u* editor = editor_with_map();
    ASSERT_NE(editor, nullptr);
    put_union("/map/plain_a.mbd", map_bytes(editor));
    ASSERT_TRUE(editor->save_editor_map("plain_b.mbd", false));
    editor->top()->zoom = 0.4f;
    editor->top()->set_position(vec3(-3.0f, 0.0f, 9.0f));
    editor->load_editor_map(string("/map/plain_a.mbd"));
    EXPECT_EQ(editor->nodes.count(), 2u);
    EXPECT_EQ(editor->top()->get_position(), vec3(-3.0f, top_camera_height(0.4f), 9.0f));
    held.clear();
    unit_system_t::clean_garbage();

    game_ctrl_u* game = make<game_ctrl_u>();
    ASSERT_NE(game, nullptr);
    EXPECT_TRUE(game->load_map_file(string("/map/plain_b.mbd"))) << m_messages.all();
    EXPECT_EQ(game->nodes.count(), 2u);

    // A file that is no map empties the path and says so.
    held.clear();
    unit_system_t::clean_garbage();
    editor = make_editor();
    editor->map_path.copy(string("/map/plain_b.mbd"));
    editor->load_editor_map(string("/map/missing.mbd"));
    EXPECT_TRUE(logged("Error loading map /map/missing.mbd"));
    EXPECT_TRUE(editor->map_path.is_empty());
}

TEST_F(editor_map_file_test_t, saving_refuses_an_empty_map_and_names_that_are_not_one_map_file)
{
    edit_ctrl_u* editor = make_editor();
    ASSERT_NE(editor, nullptr);
    EXPECT_FALSE(editor->save_editor_map("empty.mbd", false));
    EXPECT_TRUE(logged("Saving empty map is not allowed!"));
    EXPECT_FALSE(fs_file_exists(string("/map/empty.mbd"), FS_REALM_UFS));
    ASSERT_NE(add_node(editor, vec3(0.0f, 0.0f, 0.0f)), nullptr);
    for (const char* name : {"../x.mbd", "sub/x.mbd", "x.txt", ".mbd"}) {
        EXPECT_FALSE(editor->save_editor_map(name, false)) << name;
        EXPECT_TRUE(boxed("is not a plain file name ending in")) << name;
    }
    EXPECT_FALSE(fs_file_exists(string("/x.mbd"), FS_REALM_UFS));
    // Without a name or a path the file dialog asks; cancelled, nothing is saved.
    EXPECT_FALSE(editor->save_editor_map(nullptr, false));
}

TEST_F(editor_map_file_test_t, a_map_path_in_a_subfolder_saves_under_the_map_folder)
{
    edit_ctrl_u* editor = editor_with_map();
    ASSERT_NE(editor, nullptr);
    editor->map_path.copy(string("/map/sub/deep_one.mbd"));
    ASSERT_TRUE(editor->save_editor_map(nullptr, false));
    EXPECT_TRUE(fs_file_exists(string("/map/deep_one.mbd"), FS_REALM_UFS));
    EXPECT_EQ(std::string(editor->map_path.c_str()), "/map/deep_one.mbd");
}

TEST_F(editor_map_file_test_t, roads_of_two_and_four_lanes_joined_are_both_reported_and_the_map_is_saved)
{
    edit_ctrl_u* editor = make_editor();
    ASSERT_NE(editor, nullptr);
    editor->resource_server.set(unit_system_t::get_default()->create_unit(resource_server_u::unit_descriptor));
    ASSERT_TRUE(editor->resource_server);
    ASSERT_TRUE(editor->resource_server->road_looks.resize(2));
    editor->resource_server->road_looks[0].ints[2] = 2;
    editor->resource_server->road_looks[1].ints[2] = 4;
    node_item_u* n[3] = {add_node(editor, vec3(0.0f, 0.0f, 0.0f)), add_node(editor, vec3(50.0f, 0.0f, 0.0f)),
                         add_node(editor, vec3(100.0f, 0.0f, 0.0f))};
    ASSERT_TRUE(n[0] && n[1] && n[2]);
    ASSERT_TRUE(editor->items.resize(2));
    for (unsigned i = 0; i < 2; ++i) {
        editor->items[i].set(create_item_by_type(2));
        road_item_u* road = static_cast<road_item_u*>(editor->items.get(i));
        ASSERT_NE(road, nullptr);
        road->look = i;
        road->length = 50.0f;
        road->nodes[0].set(n[i]);
        road->nodes[1].set(n[i + 1]);
        n[i]->forward_item.set(road);
        n[i + 1]->backward_item.set(road);
    }
    EXPECT_TRUE(editor->save_editor_map("lanes.mbd", false));
    EXPECT_TRUE(logged("Bad road item (0)!!! Burn it!! it has 2 lanes, but the next item has 4!"));
    EXPECT_TRUE(logged("Bad road item (1)!!! Burn it!! it has 4 lanes, but the prev item has 2!"));
    EXPECT_TRUE(boxed("Wrong road look connection lane count doesn't match !"));
    EXPECT_TRUE(fs_file_exists(string("/map/lanes.mbd"), FS_REALM_UFS));
    // A road closed to traffic marks its two nodes before the save; the others lose the mark.
    editor->items.get(0)->flags |= ROAD_NO_TRAFFIC;
    n[2]->flags |= 0x8;
    EXPECT_TRUE(editor->save_editor_map("lanes.mbd", false));
    EXPECT_EQ(n[0]->flags & 0x8, 0x8u);
    EXPECT_EQ(n[1]->flags & 0x8, 0x8u);
    EXPECT_EQ(n[2]->flags & 0x8, 0u);
}

// The sample map as a player opens it, from the run folder's archive with the sample
// definitions. Its roads change look where Riverton's avenue meets the country road at both
// ends, and every joint keeps the lane count, so the save reports nothing.
TEST_F(editor_map_file_test_t, the_sample_map_saves_with_no_lane_count_report_and_no_box)
{
    archive = ufs_mount(FS_DEVICE_ZIP, string(test_path("MORVA_BASE_ARCHIVE")), string::EMPTY, true, 50);
    ASSERT_NE(archive, nullptr);
    edit_ctrl_u* editor = make_editor();
    ASSERT_NE(editor, nullptr);
    editor->resource_server.set(unit_system_t::get_default()->create_unit(resource_server_u::unit_descriptor));
    ASSERT_TRUE(editor->resource_server);
    resource_server_u& server = *editor->resource_server.get();
    load_sample_definitions(server);
    ASSERT_EQ(server.road_looks.count(), 2u) << m_messages.all();
    ASSERT_TRUE(read_map_file(editor, "/map/sample.mbd")) << m_messages.all();
    // Item 7 is the avenue, between the last piece of the road from Testville and the first
    // of the road to Hillcrest.
    const road_item_u* avenue = as_road(editor->items.get(7));
    ASSERT_NE(avenue, nullptr);
    const road_item_u* joined[2] = {as_road(avenue->nodes[0]->backward_item.get()),
                                    as_road(avenue->nodes[1]->forward_item.get())};
    for (const road_item_u* road : joined) {
        ASSERT_NE(road, nullptr);
        EXPECT_NE(road->look, avenue->look) << "the joint changes the look";
        EXPECT_EQ(traffic_road_lane_count(road), traffic_road_lane_count(avenue));
    }
    EXPECT_GT(traffic_road_lane_count(avenue), 0u);

    m_messages.entries.clear();
    EXPECT_TRUE(editor->save_editor_map("sample_saved.mbd", false)) << m_messages.all();
    EXPECT_FALSE(logged("Bad road item")) << m_messages.all();
    EXPECT_TRUE(script.calls.empty()) << script.calls.front();
    EXPECT_TRUE(fs_file_exists(string("/map/sample_saved.mbd"), FS_REALM_UFS));
}

TEST_F(editor_map_file_test_t, a_save_that_cannot_be_written_keeps_the_saved_map_and_its_backup)
{
    edit_ctrl_u* editor = editor_with_map();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->save_editor_map("keep.mbd", false));
    const std::string first = union_bytes("/map/keep.mbd");
    ASSERT_FALSE(first.empty());
    // A second save of a changed map copies the first to the backup.
    editor->nodes.get(0)->position = vec3(9.0f, 9.0f, 9.0f);
    ASSERT_TRUE(editor->save_editor_map("keep.mbd", false));
    EXPECT_EQ(union_bytes("/map/keep.bak"), first);
    const std::string second = union_bytes("/map/keep.mbd");
    ASSERT_NE(second, first);
    // A third on a disk that fails the writes of its temporary file leaves both as they
    // are and no temporary file.
    save_test::failing_device_t device(string(native_map_folder().c_str()), false);
    device.fail_writes_of = "keep.mbd.tmp";
    ASSERT_TRUE(ufs_mount_device(&device, "/map", 1000));
    editor->nodes.get(0)->position = vec3(8.0f, 8.0f, 8.0f);
    editor->modified = 1;
    EXPECT_FALSE(editor->save_editor_map("keep.mbd", false));
    ufs_unmount_device(&device);
    EXPECT_EQ(union_bytes("/map/keep.mbd"), second);
    EXPECT_EQ(union_bytes("/map/keep.bak"), first);
    EXPECT_EQ(editor->modified, 1);
    for (const auto& entry : std::filesystem::directory_iterator(native_map_folder()))
        EXPECT_EQ(entry.path().filename().string().find("keep.mbd.tmp"), std::string::npos);
}

// A map pack unpacked into the map folder can plant links where the save writes: at the
// old temporary name and at the backup. The files they point to keep their bytes; the map
// and its backup are files of their own, as a save makes them.
TEST_F(editor_map_file_test_t, links_at_the_temporary_and_the_backup_are_never_written_through)
{
    edit_ctrl_u* editor = editor_with_map();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->save_editor_map("linked.mbd", false));
    const std::string first = union_bytes("/map/linked.mbd");
    const std::string folder = native_map_folder();
    const std::string outside = folder + "/../outside.txt";
    put_native(outside, "not a map");
    for (const char* name : {"linked.mbd.tmp", "linked.bak"}) {
        std::filesystem::remove(folder + "/" + name);
        std::filesystem::create_symlink(outside, folder + "/" + name);
    }
    editor->nodes.get(0)->position = vec3(9.0f, 9.0f, 9.0f);
    ASSERT_TRUE(editor->save_editor_map("linked.mbd", false)) << m_messages.all();
    EXPECT_EQ(native_bytes(outside), "not a map");
    EXPECT_FALSE(std::filesystem::is_symlink(folder + "/linked.bak"));
    EXPECT_EQ(native_bytes(folder + "/linked.bak"), first);
    const std::string second = union_bytes("/map/linked.mbd");
    EXPECT_NE(second, first);
    EXPECT_EQ(second.substr(0, 12), map_bytes(editor).substr(0, 12)) << "the new map, whole";
    EXPECT_EQ(second.size(), first.size());
    std::filesystem::remove(folder + "/linked.mbd.tmp");
}

// "Save and build" writes every segment file whole before any replaces the file of an
// earlier build, and clears the earlier build's extra files only after that: a build
// failing midway keeps every earlier file as it was.
TEST_F(editor_map_file_test_t, a_build_failing_midway_keeps_the_earlier_segment_files)
{
    edit_ctrl_u* editor = editor_with_map();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(add_plane(editor, vec3(10.0f, 0.0f, 0.0f), vec3(20.0f, 0.0f, 0.0f)));
    ASSERT_TRUE(add_plane(editor, vec3(30.0f, 0.0f, 0.0f), vec3(40.0f, 0.0f, 0.0f)));
    ASSERT_TRUE(editor_mount_map_folder());
    const std::string folder = native_map_folder() + "/planes";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    for (const char* name : {"0.sbd", "1.sbd", "2.sbd", "3.sbd"})
        put_native(folder + "/" + name, std::string("earlier ") + name);

    save_test::failing_device_t device(string(native_map_folder().c_str()), false);
    device.fail_writes_of = "/1.sbd.tmp";
    ASSERT_TRUE(ufs_mount_device(&device, "/map", 1000));
    EXPECT_FALSE(editor->save_editor_map("planes.mbd", true));
    ufs_unmount_device(&device);
    EXPECT_TRUE(logged("1 of 3 segment files could not be written")) << m_messages.all();
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"0.sbd", "1.sbd", "2.sbd", "3.sbd"})) << "no temporary file stays";
    for (const char* name : {"0.sbd", "1.sbd", "2.sbd", "3.sbd"})
        EXPECT_EQ(native_bytes(folder + "/" + name), std::string("earlier ") + name);

    // Built whole, every item has its file (these have no geometry: an empty segment) and
    // the earlier build's fourth file goes.
    m_messages.entries.clear();
    EXPECT_TRUE(editor->save_editor_map("planes.mbd", true)) << m_messages.all();
    const std::string empty_segment(8, '\0');
    for (const char* name : {"0.sbd", "1.sbd", "2.sbd"})
        EXPECT_EQ(native_bytes(folder + "/" + name), empty_segment) << name;
    EXPECT_FALSE(std::filesystem::exists(folder + "/3.sbd"));
}

TEST_F(editor_map_file_test_t, yes_to_saving_then_a_failed_save_stops_quit_and_no_goes_on)
{
    edit_ctrl_u* editor = make_editor();
    ASSERT_NE(editor, nullptr);
    editor->modified = 1;  // an empty map cannot be saved
    script.answers = {plat::dialog_answer_t::yes, plat::dialog_answer_t::no};
    editor->quit_step();
    EXPECT_TRUE(proc->command_queue.is_empty()) << queued();
    editor->quit_step();
    EXPECT_EQ(queued(), "quit");
    ASSERT_EQ(script.calls.size(), 2u);
}

TEST_F(editor_map_file_test_t, preview_needs_a_saved_map_and_queues_it_by_name)
{
    edit_ctrl_u* editor = make_editor();
    ASSERT_NE(editor, nullptr);
    editor->preview_step();
    EXPECT_TRUE(proc->command_queue.is_empty());
    editor->map_path.copy(string("/map/sample.mbd"));
    editor->preview_step();
    EXPECT_EQ(queued(), "preview \"sample\"");
}

TEST_F(editor_map_file_test_t, paste_lands_on_the_ground_under_the_cursor_and_a_missing_clipboard_only_disarms)
{
    edit_ctrl_u* editor = make_editor();
    ASSERT_NE(editor, nullptr);
    editor->arm_paste();
    editor->cursor = vec3(10.0f, 3.0f, 20.0f);
    fs_remove(string("/home/~clpbrd.mbd"), FS_REALM_UFS);
    editor->paste_clipboard();
    EXPECT_EQ(editor->paste_armed, 0);
    EXPECT_EQ(editor->modified, 0);
    EXPECT_EQ(editor->nodes.count(), 0u);

    {
        owner_ptr_t<base_ctrl_u> other;
        other.set(unit_system_t::get_default()->create_unit(base_ctrl_u::unit_descriptor));
        ASSERT_TRUE(other);
        ASSERT_NE(add_node(other.get(), vec3(0.0f, 0.0f, 0.0f)), nullptr);
        put_union("/home/~clpbrd.mbd", map_bytes(other.get()));
    }
    editor = make_editor();  // the other world left no current controller
    editor->arm_paste();
    editor->cursor = vec3(10.0f, 3.0f, 20.0f);
    editor->paste_clipboard();
    ASSERT_EQ(editor->nodes.count(), 1u) << m_messages.all();
    EXPECT_EQ(editor->nodes.get(0)->position, vec3(10.0f, 0.0f, 20.0f));
    EXPECT_EQ(editor->modified, 1);
    EXPECT_EQ(editor->paste_armed, 0);
}

TEST_F(editor_map_file_test_t, import_merges_at_the_cursor_on_the_ground_and_a_missing_map_only_says_so)
{
    edit_ctrl_u* editor = editor_with_map();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->save_editor_map("part.mbd", false));
    script.files = {"/anywhere/missing.mbd", "/anywhere/part.mbd", ""};
    editor->import_map(vec3(5.0f, 7.0f, 6.0f));
    EXPECT_TRUE(logged("Error loading map missing.mbd"));
    EXPECT_FALSE(logged("was imported"));
    EXPECT_EQ(editor->modified, 0);
    editor->cursor = vec3(5.0f, 7.0f, 6.0f);
    editor->import_map(editor->cursor);
    EXPECT_TRUE(logged("map part.mbd was imported with <5 0 6> offset"));
    ASSERT_EQ(editor->nodes.count(), 4u);
    EXPECT_EQ(editor->nodes.get(2)->position, vec3(6.0f, 2.0f, 9.0f));
    EXPECT_EQ(editor->cursor.y, 0.0f);
    EXPECT_EQ(editor->modified, 1);
    // Cancelled, nothing happens.
    editor->import_map(editor->cursor);
    EXPECT_EQ(editor->nodes.count(), 4u);
}

}  // namespace
