// editor export and build tests: the selection written centred as a map, pasted back at the cursor, exported maps kept safe, and the segment files of a build
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/editor/editor_map_mount.h"
#include "game/management/item/kdop_item.h"
#include "game/management/item/node_item.h"
#include "game/management/resource_server.h"
#include "game/segments/segment.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvcore/mvutils/ufs/std_mount.h"
#include "platform/dialog/dialog_script.h"
#include "tests/game/editor/editor_map_fixture.h"
#include "tests/game/management/failing_device.h"

using namespace morva;

namespace {

// Runs the editor's copy, paste, export and build on small maps given as text and checks what ends
// up on disk. The first fixture mounts the map folder, clears the clipboard file and answers
// dialogs from a script; its helpers decode a written map at fixed offsets. The second adds a map
// of three roads whose build writes numbered segment files, looked at through native paths because
// links and subfolders are set up there. Many checks concern what must survive: an old file after
// a failed write, links and foreign files in a build folder, and the world being copied.
constexpr const char* CLIPBOARD = "/home/~clpbrd.mbd";
constexpr const char* IO_WARNING = "IO error during map save - map is NOT saved.";
// The tests read a written map as three 32-bit words, the second being the node count and the
// third the item count, then the items, then the node records, and last 12 bytes of start
// position.
constexpr size_t HEADER = 12;
// Within a record the position takes the first 12 bytes and the flags stand at byte 32.
constexpr size_t NODE_RECORD = 37;
constexpr size_t START_POSITION = 12;

// Two roads joined at b, their start nodes a and b spanning x 100..200 and z 50..70.
const char* const JOINED = R"(node a 100 5 50
node b 200 7 70
node c 220 0 90
item road_item ab nodes=a,b
item road_item bc nodes=b,c
)";

class editor_export_test_t : public editor_map_fixture_t {
protected:
    void SetUp() override
    {
        editor_map_fixture_t::SetUp();
        plat::dialog_set_script(&script);
        ASSERT_TRUE(editor_mount_map_folder());
        // Removes a clipboard left by an earlier test, so a file found later was written by this
        // one. The empty-selection test relies on its absence.
        fs_remove(string(CLIPBOARD), FS_REALM_UFS);
    }
    void TearDown() override
    {
        plat::dialog_set_script(nullptr);
        editor_map_fixture_t::TearDown();
    }

    // Gives "" for a file that is missing, unreadable or empty. Tests therefore assert that a
    // first read is not empty before comparing with it, or two failed reads would count as equal.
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
    // Copies the bytes because a field may lie at any offset: records of 37 bytes leave no
    // alignment. Past the end it gives 0, so a check for 0 needs a size check beside it.
    static uint32_t u32_at(const std::string& bytes, size_t at)
    {
        uint32_t value = 0;
        if (at + 4 <= bytes.size())
            std::memcpy(&value, bytes.data() + at, 4);
        return value;
    }
    static float f32_at(const std::string& bytes, size_t at)
    {
        float value = 0.0f;
        if (at + 4 <= bytes.size())
            std::memcpy(&value, bytes.data() + at, 4);
        return value;
    }
    // The node records of a written map, read back from its end: position and flags.
    struct node_record_t {
        vec3 position;
        uint32_t flags;
    };
    // Counts back from the end, since the items in front of the nodes have no length known here.
    // With 3 nodes the records start 12 + 3 * 37 = 123 bytes before the end. A file too short for
    // its own count gives an empty list.
    static std::vector<node_record_t> node_records(const std::string& bytes)
    {
        std::vector<node_record_t> out;
        const uint32_t count = u32_at(bytes, 4);
        if (bytes.size() < HEADER + START_POSITION + count * NODE_RECORD)
            return out;
        size_t at = bytes.size() - START_POSITION - count * NODE_RECORD;
        for (uint32_t i = 0; i < count; ++i, at += NODE_RECORD)
            out.push_back({vec3(f32_at(bytes, at), f32_at(bytes, at + 4), f32_at(bytes, at + 8)), u32_at(bytes, at + 32)});
        return out;
    }
    // Looks through everything captured so far, so a test that repeats an operation must clear the
    // entries first to judge the second run.
    bool logged(const std::string& text) const
    {
        for (const auto& e : m_messages.entries)
            if (e.text.find(text) != std::string::npos)
                return true;
        return false;
    }
    // The native folder served at "/map".
    std::string native_map_folder() const
    {
        string_dyn_t<> home;
        EXPECT_TRUE(std_mount_t::get_home_directory(&home, string(proc->title.c_str())));
        return std::string(home.c_str()) + "/map";
    }
    static std::string file_text(const std::string& native)
    {
        std::ifstream in(native, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static void write_text(const std::string& native, const std::string& text)
    {
        // The stream is a temporary and closes at the end of this statement, so the text is on
        // disk before the next step looks at the file.
        std::ofstream(native, std::ios::binary) << text;
    }

    plat::dialog_script_t script;
};

TEST_F(editor_export_test_t, a_copy_is_centred_on_its_start_nodes_with_heights_kept_and_joined_roads_share_a_node)
{
    edit_ctrl_u* editor = build_map(JOINED);
    ASSERT_NE(editor, nullptr);
    // Selecting a start node takes along the item that begins there: a brings ab and b brings bc.
    // Node c is not selected and is copied as the end of bc.
    editor->select_node(node("a"));
    editor->select_node(node("b"));
    editor->copy_selection();
    EXPECT_TRUE(logged("Map successfuly exported ....")) << m_messages.all();
    const std::string bytes = union_bytes(CLIPBOARD);
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(u32_at(bytes, 0), 213u);
    ASSERT_EQ(u32_at(bytes, 4), 3u) << "a, b shared by both roads, c";
    ASSERT_EQ(u32_at(bytes, 8), 2u);

    const std::vector<node_record_t> nodes = node_records(bytes);
    ASSERT_EQ(nodes.size(), 3u);
    // The centre lies halfway between the selected nodes, at x (100 + 200) / 2 = 150 and z (50 +
    // 70) / 2 = 60. Node c does not count towards it and moves by the same amount, from (220, 0,
    // 90) to (70, 0, 30).
    const vec3 expected[] = {{-50.0f, 5.0f, -10.0f}, {50.0f, 7.0f, 10.0f}, {70.0f, 0.0f, 30.0f}};
    for (unsigned i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(nodes[i].position.x, expected[i].x) << i;
        EXPECT_FLOAT_EQ(nodes[i].position.y, expected[i].y) << i;
        EXPECT_FLOAT_EQ(nodes[i].position.z, expected[i].z) << i;
    }
    EXPECT_EQ(nodes[0].flags & NF_ITEM_START, NF_ITEM_START);
    EXPECT_EQ(nodes[2].flags & (NF_ITEM_START | NF_HANDLE), 0u) << "c starts nothing in the export";

    // The first item's bounds: x by -150, z by -60, the diagonals by -(150 + 60) / 2 and
    // -(150 - 60) / 2; y as it was.
    const kdop_node_t& source = item("ab")->bounds;
    const float shift[KDOP_AXES] = {-150.0f, 0.0f, -60.0f, -105.0f, -45.0f};
    for (unsigned axis = 0; axis < KDOP_AXES; ++axis) {
        // The bounds begin 4 bytes into the first item: five minima at bytes 16 to 35 of the file,
        // then five maxima at 36 to 55.
        EXPECT_FLOAT_EQ(f32_at(bytes, HEADER + 4 + 4 * axis), source.minimum[axis] + shift[axis]) << axis;
        EXPECT_FLOAT_EQ(f32_at(bytes, HEADER + 24 + 4 * axis), source.maximum[axis] + shift[axis]) << axis;
    }
    EXPECT_FLOAT_EQ(node("a")->position.x, 100.0f) << "the world is not moved";
    // A copy collects into these two lists and must leave them empty, with the index mode back at
    // search. The refused copy further down is held to the same.
    EXPECT_EQ(editor->export_items.count(), 0u);
    EXPECT_EQ(editor->export_nodes.count(), 0u);
    EXPECT_EQ(editor->index_mode, uint32_t(INDEX_SEARCH));
}

TEST_F(editor_export_test_t, a_paste_puts_the_copy_around_the_cursor_on_the_ground_with_its_heights)
{
    edit_ctrl_u* editor = build_map(JOINED);
    ASSERT_NE(editor, nullptr);
    editor->select_node(node("a"));
    editor->select_node(node("b"));
    editor->copy_selection();
    editor->cursor = vec3(10.0f, 3.0f, 20.0f);
    editor->paste_clipboard();
    ASSERT_EQ(editor->nodes.count(), 6u) << m_messages.all();
    ASSERT_EQ(editor->items.count(), 4u);
    // The cursor's x and z are added to the centred copy and its y is ignored: a goes from (-50,
    // 5, -10) to (-40, 5, 10) although the cursor is at height 3.
    const vec3 expected[] = {{-40.0f, 5.0f, 10.0f}, {60.0f, 7.0f, 30.0f}, {80.0f, 0.0f, 50.0f}};
    for (unsigned i = 0; i < 3; ++i) {
        // Pasted nodes are appended behind the three of the map, so the copies of a, b and c are
        // nodes 3, 4 and 5.
        const vec3& at = editor->nodes.get(3 + i)->position;
        EXPECT_FLOAT_EQ(at.x, expected[i].x) << i;
        EXPECT_FLOAT_EQ(at.y, expected[i].y) << i;
        EXPECT_FLOAT_EQ(at.z, expected[i].z) << i;
    }
    kdop_item_u* first = editor->items.get(2);
    kdop_item_u* second = editor->items.get(3);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->get_node(1), second->get_node(0)) << "the pasted roads stay joined";
    // Sharing the node is not enough: the copy of b must also name the first road as ending there
    // and the second as starting there.
    EXPECT_EQ(editor->nodes.get(4)->backward_item.get(), first);
    EXPECT_EQ(editor->nodes.get(4)->forward_item.get(), second);
    EXPECT_EQ(editor->modified, 1);
}

TEST_F(editor_export_test_t, a_model_gets_its_own_node_copy_beside_a_road_node_at_the_same_place)
{
    const char* const source = R"(node a 0 0 0
node b 20 0 0
node m 0 0 5
item road_item ab nodes=a,b
item model_item model nodes=m
)";
    // Either order: the model's node is never shared, nor is a road's node shared with it.
    for (const bool model_first : {false, true}) {
        edit_ctrl_u* editor = build_map(source);
        ASSERT_NE(editor, nullptr);
        // Copying goes by start nodes, so if m did not start its item, selecting it would bring
        // nothing and the counts below would fail for another reason.
        ASSERT_EQ(node("m")->flags & NF_ITEM_START, NF_ITEM_START);
        // The map source keeps nodes apart; the model is moved onto a afterwards.
        node("m")->position = node("a")->position;
        editor->select_node(node(model_first ? "m" : "a"));
        editor->select_node(node(model_first ? "a" : "m"));
        editor->copy_selection();
        const std::string bytes = union_bytes(CLIPBOARD);
        EXPECT_EQ(u32_at(bytes, 8), 2u) << model_first;
        // If the copy of m were merged with that of a, the count would be 2.
        EXPECT_EQ(u32_at(bytes, 4), 3u) << "a, b and m copied apart; model first " << model_first;
    }
}

// A copy is centred on its selected start nodes; a road reaching 120 km from them would put
// its end's copy outside the world, where the copy could not be read back: nothing is
// written and the clipboard keeps the last copy.
TEST_F(editor_export_test_t, a_copy_that_would_reach_past_the_world_s_edge_is_not_written)
{
    edit_ctrl_u* editor = build_map(R"(node a -60000 0 0
node b 60000 0 0
item road_item ab nodes=a,b
node c 0 0 500
node d 20 0 500
item road_item cd nodes=c,d
)");
    ASSERT_NE(editor, nullptr);
    // This first copy, of the short road, gives the clipboard the content that the refused copy
    // must not touch.
    editor->select_node(node("c"));
    editor->copy_selection();
    const std::string kept = union_bytes(CLIPBOARD);
    ASSERT_FALSE(kept.empty());
    // Without this c would stay selected and pull the centre to x = -30000. The copy of b would
    // then lie at 90000, inside the limit, and would be written.
    editor->clear_selection();
    editor->select_node(node("a"));
    m_messages.entries.clear();
    editor->copy_selection();
    // With a as the one selected node the centre is a itself, so b moves from 60000 to 60000 +
    // 60000 = 120000.
    EXPECT_TRUE(m_messages.has("A copied node would lie at (120000, 0, 0), more than 100000 m from the map's origin "
                               "along an axis: nothing is exported."))
        << m_messages.all();
    EXPECT_EQ(union_bytes(CLIPBOARD), kept);
    EXPECT_EQ(editor->export_nodes.count(), 0u);
    EXPECT_EQ(editor->index_mode, uint32_t(INDEX_SEARCH));
}

TEST_F(editor_export_test_t, an_empty_selection_writes_no_file_and_asks_for_none)
{
    edit_ctrl_u* editor = build_map(JOINED);
    ASSERT_NE(editor, nullptr);
    editor->copy_selection();
    editor->export_to_file();
    EXPECT_FALSE(fs_file_exists(string(CLIPBOARD), FS_REALM_UFS));
    // An empty record means that export_to_file returned before it opened the file dialog.
    EXPECT_TRUE(script.calls.empty());
}

TEST_F(editor_export_test_t, a_failing_write_leaves_the_old_file_as_it_was_and_warns)
{
    edit_ctrl_u* editor = build_map(JOINED);
    ASSERT_NE(editor, nullptr);
    editor->select_node(node("a"));
    editor->copy_selection();
    const std::string first = union_bytes(CLIPBOARD);
    ASSERT_FALSE(first.empty());
    // On a disk that fails the writes of the temporary file.
    string_dyn_t<> home;
    ASSERT_TRUE(std_mount_t::get_home_directory(&home, string(proc->title.c_str())));
    // Serves the same native home folder, but lets the test choose which file's writes fail.
    save_test::failing_device_t device(home, false);
    // New content goes to this temporary name first, so a failure there happens before the old
    // clipboard file is touched.
    device.fail_writes_of = "~clpbrd.mbd.tmp";
    ASSERT_TRUE(ufs_mount_device(&device, "/home", 1000));
    // Adds the second road to the selection, so a copy written by mistake would differ from the
    // first one.
    editor->select_node(node("b"));
    // The first copy logged its success, and the check below that no success was logged must not
    // find that line.
    m_messages.entries.clear();
    editor->copy_selection();
    // Must come before the comparison, which reads through the ordinary mount again, and before
    // the local device object goes out of scope.
    ufs_unmount_device(&device);
    EXPECT_EQ(union_bytes(CLIPBOARD), first);
    ASSERT_FALSE(script.calls.empty());
    EXPECT_EQ(script.calls.back(), std::string("ask ") + IO_WARNING);
    EXPECT_FALSE(logged("Map successfuly exported"));
    // The failed temporary file must not stay behind in the home folder.
    for (const auto& entry : std::filesystem::directory_iterator(home.c_str()))
        EXPECT_EQ(entry.path().filename().string().find("~clpbrd.mbd.tmp"), std::string::npos);
}

TEST_F(editor_export_test_t, an_export_to_a_chosen_map_asks_before_it_replaces_one)
{
    edit_ctrl_u* editor = build_map(JOINED);
    ASSERT_NE(editor, nullptr);
    // A map left by an earlier run would make the first export ask, and the prepared answers would
    // then be off by one.
    fs_remove(string("/map/part.mbd"), FS_REALM_UFS);
    editor->select_node(node("a"));
    // Three file choices but two answers: the first export finds no map to replace and asks
    // nothing, so No goes to the second export and Yes to the third.
    script.files = {"part.mbd", "part.mbd", "part.mbd"};
    script.answers = {plat::dialog_answer_t::no, plat::dialog_answer_t::yes};
    editor->export_to_file();
    const std::string first = union_bytes("/map/part.mbd");
    ASSERT_FALSE(first.empty()) << m_messages.all();
    EXPECT_EQ(u32_at(first, 8), 1u);

    // The selection now covers two roads, so the item count tells which export the file holds: 1
    // for the first, 2 for a replacement.
    editor->select_node(node("b"));
    editor->export_to_file();
    EXPECT_EQ(union_bytes("/map/part.mbd"), first) << "No keeps the map";
    editor->export_to_file();
    EXPECT_EQ(u32_at(union_bytes("/map/part.mbd"), 8), 2u) << "Yes replaces it";
    int questions = 0;
    for (const std::string& call : script.calls)
        questions += call == "ask Overwrite part.mbd ?";
    EXPECT_EQ(questions, 2);
}

class editor_build_test_t : public editor_export_test_t {
protected:
    // An editor of three roads that build geometry, saved as "/map/town.mbd".
    edit_ctrl_u* three_roads()
    {
        edit_ctrl_u* editor = build_map(R"(node a 0 0 0
node b 20 0 0
node c 40 0 0
node d 60 0 0
item road_item ab nodes=a,b
item road_item bc nodes=b,c
item road_item cd nodes=c,d
)");
        if (editor && !editor->resource_server->road_looks.resize(1))
            return nullptr;
        return editor;
    }
};

TEST_F(editor_build_test_t, a_build_writes_one_file_per_item_and_clears_only_old_segment_files)
{
    edit_ctrl_u* editor = three_roads();
    ASSERT_NE(editor, nullptr);
    // The folder gets one of each thing a build may meet: an old segment file, a file in a
    // subfolder, a foreign text file, a link to a file and a link to a folder. Of these the plain
    // 7.sbd alone may disappear.
    const std::string folder = native_map_folder() + "/town";
    const std::string outside = native_map_folder() + "/outside";
    std::filesystem::create_directories(folder + "/sub");
    std::filesystem::create_directories(outside + "/linked");
    write_text(folder + "/7.sbd", "stale");
    write_text(folder + "/sub/4.sbd", "in a subfolder");
    write_text(folder + "/notes.txt", "notes");
    write_text(outside + "/target.sbd", "target");
    write_text(outside + "/linked/3.sbd", "behind a folder link");
    // Clears links left by an earlier run, since creating a link over an existing name fails.
    // Removing a link takes away the link and not its target.
    std::filesystem::remove(folder + "/5.sbd");
    std::filesystem::remove(folder + "/linked");
    // The link is named like a segment file but with a number beyond the three items, so it is the
    // clearing of old files that meets it, not the writing of new ones.
    std::filesystem::create_symlink(outside + "/target.sbd", folder + "/5.sbd");
    std::filesystem::create_directory_symlink(outside + "/linked", folder + "/linked");

    ASSERT_TRUE(editor->save_editor_map("town.mbd", true)) << m_messages.all();
    for (const char* name : {"0.sbd", "1.sbd", "2.sbd"})
        EXPECT_TRUE(std::filesystem::is_regular_file(folder + "/" + name)) << name;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
    // A segment file starts with its type, followed by the number of pieces.
    EXPECT_EQ(u32_at(file_text(folder + "/0.sbd"), 0), uint32_t(SEGMENT_ROAD));
    EXPECT_FALSE(std::filesystem::exists(folder + "/7.sbd"));
    EXPECT_EQ(file_text(folder + "/sub/4.sbd"), "in a subfolder");
    EXPECT_EQ(file_text(folder + "/notes.txt"), "notes");
    EXPECT_TRUE(std::filesystem::is_symlink(folder + "/5.sbd")) << "links stay";
    EXPECT_EQ(file_text(outside + "/target.sbd"), "target");
    EXPECT_EQ(file_text(outside + "/linked/3.sbd"), "behind a folder link");
    EXPECT_TRUE(std::filesystem::is_symlink(folder + "/linked"));
    EXPECT_EQ(editor->segment_pool.count(), 0u) << "the build's segments stay outside the pool";
}

// One file per item, numbered in item order: an item without geometry (a cut plane) writes an
// empty segment, its type and no pieces, so the numbers stay the items' indices.
TEST_F(editor_build_test_t, an_item_without_geometry_writes_an_empty_segment_file_under_its_own_number)
{
    // The plane stands between the two roads on purpose: if it were skipped, bc would be written
    // as 1.sbd and no longer match its index 2.
    edit_ctrl_u* editor = build_map(R"(node a 0 0 0
node b 20 0 0
node c 40 0 0
node p 20 0 20
node q 30 0 20
item road_item ab nodes=a,b
item cut_plane_item plane nodes=p,q
item road_item bc nodes=b,c
)");
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->resource_server->road_looks.resize(1));
    ASSERT_EQ(editor->items.count(), 3u);
    ASSERT_EQ(editor->items.get(1)->get_type(), uint32_t(KIT_cut_plane));
    const std::string folder = native_map_folder() + "/planes";
    // Starts without the folder, so the files read below can come from no other build.
    std::filesystem::remove_all(folder);
    ASSERT_TRUE(editor->save_editor_map("planes.mbd", true)) << m_messages.all();
    const std::string plane = file_text(folder + "/1.sbd");
    ASSERT_EQ(plane.size(), 8u) << "type and a piece count of 0";
    EXPECT_EQ(u32_at(plane, 4), 0u);
    for (const char* road : {"0.sbd", "2.sbd"}) {
        const std::string bytes = file_text(folder + "/" + road);
        EXPECT_EQ(u32_at(bytes, 0), uint32_t(SEGMENT_ROAD)) << road;
        EXPECT_GT(u32_at(bytes, 4), 0u) << road;
    }
    // The reported count includes the empty file of the plane.
    EXPECT_TRUE(logged("The map 'planes' was built: 3 segment files")) << m_messages.all();
}

// The build folder beside the map may be a link a copied map folder brought along: the
// build writes nothing through it and clears nothing behind it, and says so; the map
// itself is saved.
TEST_F(editor_build_test_t, a_build_folder_that_is_a_link_is_refused)
{
    edit_ctrl_u* editor = three_roads();
    ASSERT_NE(editor, nullptr);
    const std::string elsewhere = native_map_folder() + "/elsewhere";
    std::filesystem::create_directories(elsewhere);
    // 0.sbd has a name the build would write and 9.sbd one it would clear as old, so the two files
    // cover both ways of doing harm through the link.
    write_text(elsewhere + "/0.sbd", "the player's");
    write_text(elsewhere + "/9.sbd", "not the build's");
    std::filesystem::remove(native_map_folder() + "/linked_town");
    std::filesystem::create_directory_symlink(elsewhere, native_map_folder() + "/linked_town");
    // False here does not mean that the map was lost: the map file is written even though the
    // build is refused.
    EXPECT_FALSE(editor->save_editor_map("linked_town.mbd", true));
    EXPECT_TRUE(logged("The build folder '/map/linked_town' is a link: the map is not built.")) << m_messages.all();
    EXPECT_TRUE(fs_file_exists(string("/map/linked_town.mbd"), FS_REALM_UFS)) << "the map itself is saved";
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(elsewhere))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    // Directory order is not defined, hence the sort. Comparing the full list also shows that no
    // 1.sbd or 2.sbd was added behind the link.
    EXPECT_EQ(names, (std::vector<std::string>{"0.sbd", "9.sbd"}));
    EXPECT_EQ(file_text(elsewhere + "/0.sbd"), "the player's");
    EXPECT_EQ(file_text(elsewhere + "/9.sbd"), "not the build's");
    EXPECT_TRUE(std::filesystem::is_symlink(native_map_folder() + "/linked_town"));
}

TEST_F(editor_build_test_t, a_segment_file_that_cannot_be_written_is_counted_and_fails_the_build)
{
    edit_ctrl_u* editor = three_roads();
    ASSERT_NE(editor, nullptr);
    const std::string folder = native_map_folder() + "/town";
    // Removes what an earlier build left, because a regular file named 1.sbd would prevent the
    // folder of that name from being made.
    std::filesystem::remove_all(folder);
    // A folder where segment file 1 goes.
    std::filesystem::create_directories(folder + "/1.sbd");
    EXPECT_FALSE(editor->save_editor_map("town.mbd", true));
    // One failure does not stop the build: file 2 is still written after file 1 has failed, and
    // the total is reported at the end.
    EXPECT_TRUE(logged("1 of 3 segment files could not be written")) << m_messages.all();
    EXPECT_TRUE(std::filesystem::is_regular_file(folder + "/0.sbd"));
    EXPECT_TRUE(std::filesystem::is_regular_file(folder + "/2.sbd"));
    EXPECT_TRUE(std::filesystem::is_directory(folder + "/1.sbd"));
    // This covers the failed segment too, whose temporary file has to be removed.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
    EXPECT_TRUE(fs_file_exists(string("/map/town.mbd"), FS_REALM_UFS)) << "the map itself is saved";
    // The map counts as saved although the call returned false for its build.
    EXPECT_EQ(editor->modified, 0);
}

}  // namespace
