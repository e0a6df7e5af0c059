// editor undo tests: the steps written by drags, rotations, turns and replacements, and restored by kind from the files of "/temp", with short and damaged steps restoring nothing
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/editor/editor_names.h"
#include "game/management/item/item_records.h"
#include "game/management/item/kdop_item.h"
#include "game/management/item/model_item.h"
#include "game/management/item/node_item.h"
#include "game/management/item/road_item.h"
#include "game/management/item/stamp_item.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "tests/game/editor/editor_map_fixture.h"

using namespace morva;

namespace {

// Drives the map editor through its own calls on small maps built from text, then checks both the
// bytes it saved and the map that undo gives back. Steps are numbered files, and undo_counter is
// the number the next one will get: after the first action the counter is 1 and its bytes are in
// file 0. Undo takes the file below the counter and lowers it. The helpers read a step file or
// replace it on disk, so a test can check the layout or damage a step before undoing it. Roads are
// compared through a snapshot of values taken before the change.
class editor_undo_test_t : public editor_map_fixture_t {
protected:
    // A Move Item drag of the node through the points: press, one move per point, release.
    void drag(edit_ctrl_u* editor, node_item_u* grabbed, std::initializer_list<vec3> points)
    {
        editor->set_tool(TOOL_MOVE_ITEM);
        editor->hovered_node.set(grabbed);
        // The cursor starts on the node itself, so the drag has no offset and the node is expected
        // to end on the last point of the list.
        editor->cursor = grabbed->position;
        editor->on_pointer_press(1, 0);
        editor->hovered_node.clear();
        for (const vec3& at : points) {
            editor->cursor = at;
            editor->move_selection_to_cursor();
        }
        editor->on_pointer_release(1);
    }
    // The bytes of the step file n.
    std::vector<uint8_t> step_bytes(uint32_t n)
    {
        // The result is empty when the file is missing, has no bytes or fails to read. Callers
        // check the size first, because u32_at does no bounds check of its own.
        std::vector<uint8_t> bytes;
        auto_ptr_t<file_t> file = fs_open(string(edit_ctrl_u::undo_step_path(n).c_str()), FS_REALM_UFS);
        if (!file)
            return bytes;
        bytes.resize(size_t(file->size()));
        if (!bytes.empty() && !file->read(bytes.data(), uint32_t(bytes.size())))
            bytes.clear();
        return bytes;
    }
    // The step file n made of the bytes.
    void put_step(uint32_t n, const std::vector<uint8_t>& bytes)
    {
        auto_ptr_t<file_t> file = fs_create(string(edit_ctrl_u::undo_step_path(n).c_str()), FS_REALM_UFS);
        ASSERT_TRUE(file);
        // An empty vector skips the write and leaves a file of no bytes. A failed ASSERT here
        // returns from this helper alone; the calling test runs on.
        ASSERT_TRUE(bytes.empty() || file->write(bytes.data(), uint32_t(bytes.size())));
    }
    static uint32_t u32_at(const std::vector<uint8_t>& b, size_t at)
    {
        // Lowest byte first: E8 03 00 00 reads as 0x3E8, which is 1000. The caller must make sure
        // that at + 4 does not pass the end of the vector.
        return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
    }
    static bool near(const vec3& a, const vec3& b) { return (a - b).length() < 1e-3f; }
};

TEST_F(editor_undo_test_t, each_drag_writes_one_positions_step_and_undos_restore_in_reverse)
{
    edit_ctrl_u* editor = build_map("node a 0 0 0\nnode b 20 0 0\nitem road_item ab nodes=a,b\n");
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(temp_mounted);
    node_item_u* a = node("a");
    drag(editor, a, {vec3(1.0f, 0.0f, 0.0f), vec3(2.0f, 0.0f, 0.0f), vec3(3.0f, 0.0f, 0.0f)});
    EXPECT_EQ(editor->undo_counter, 1u) << "one step per drag, not per move";
    const std::vector<uint8_t> first = step_bytes(0);
    // Four bytes of kind, four of record count, then one record of 16. The node's serial is the
    // last word of the record, at 8 + 12 = 20.
    ASSERT_EQ(first.size(), 4u + 4u + 16u);
    EXPECT_EQ(u32_at(first, 0), uint32_t(UNDO_POSITIONS));
    EXPECT_EQ(u32_at(first, 4), 1u);
    EXPECT_EQ(u32_at(first, 20), a->serial);

    drag(editor, a, {vec3(5.0f, 0.0f, 1.0f)});
    drag(editor, a, {vec3(7.0f, 0.0f, 2.0f)});
    ASSERT_EQ(editor->undo_counter, 3u);
    // Each step holds the place the node had before its drag: step 0 has (0,0,0), step 1 (3,0,0)
    // and step 2 (5,0,1). Undo takes the newest first, so they come back in the opposite order.
    // The last place, (7,0,2), is in no step.
    const vec3 expected[] = {vec3(5.0f, 0.0f, 1.0f), vec3(3.0f, 0.0f, 0.0f), vec3(0.0f, 0.0f, 0.0f)};
    for (const vec3& at : expected) {
        editor->undo();
        EXPECT_TRUE(near(a->position, at)) << at.x;
    }
    EXPECT_EQ(editor->undo_counter, 0u);
    // The counter is already 0 here, so undo has no step to take and must not count below zero.
    editor->undo();
    EXPECT_TRUE(near(a->position, vec3(0.0f, 0.0f, 0.0f))) << "a fourth undo changes nothing";
    EXPECT_EQ(editor->undo_counter, 0u);
}

TEST_F(editor_undo_test_t, a_road_rotation_records_its_type_only_and_a_turn_gives_the_models_their_heading_back)
{
    edit_ctrl_u* editor = build_map(R"(node a 0 0 0
node b 20 0 0
node m 0 0 30
node n 10 0 30
item road_item ab nodes=a,b
item model_item one nodes=m yaw=15
item model_item two nodes=n
)");
    ASSERT_NE(editor, nullptr);
    editor->set_tool(TOOL_ROTATE_Y);
    // No press is sent in this test, so the grabbed node, the selection and the reference height
    // are set by hand before the moves.
    editor->grabbed_node.set(node("a"));
    editor->select_node(node("a"));
    editor->pointer_reference_y = 0.0f;
    editor->on_pointer_move(nullptr, 0.0f, 0.1f);
    // A second move of the same drag: it must turn the road further without writing another step.
    editor->on_pointer_move(nullptr, 0.0f, 0.2f);
    ASSERT_EQ(editor->undo_counter, 1u) << "one step per drag";
    const std::vector<uint8_t> step = step_bytes(0);
    // Kind, count and one word with the item type make 4 + 4 + 4 bytes, which leaves no room for
    // an angle or a position.
    ASSERT_EQ(step.size(), 12u);
    EXPECT_EQ(u32_at(step, 0), uint32_t(UNDO_ROTATIONS));
    EXPECT_EQ(u32_at(step, 4), 1u);
    EXPECT_EQ(u32_at(step, 8), uint32_t(KIT_road));
    editor->on_pointer_release(1);

    model_item_u* one = as_model_item(item("one"));
    model_item_u* two = as_model_item(item("two"));
    // Node a is still selected from the rotation; without this the turn would take in the road's
    // node as well.
    editor->clear_selection();
    editor->select_node(node("m"));
    editor->select_node(node("n"));
    editor->turn_selection();
    // The turn takes 90 degrees off each heading: 15 - 90 = -75 for the first model. The second
    // has no yaw in the map text, so it goes from 0 to -90.
    EXPECT_FLOAT_EQ(one->yaw, -75.0f);
    EXPECT_FLOAT_EQ(two->yaw, -90.0f);
    EXPECT_FALSE(near(node("m")->position, vec3(0.0f, 0.0f, 30.0f)));
    // The turn changed headings and node places alike, and this single undo has to bring back
    // both.
    editor->undo();
    EXPECT_FLOAT_EQ(one->yaw, 15.0f);
    EXPECT_FLOAT_EQ(two->yaw, 0.0f);
    EXPECT_TRUE(near(node("m")->position, vec3(0.0f, 0.0f, 30.0f)));
    EXPECT_TRUE(near(node("n")->position, vec3(10.0f, 0.0f, 30.0f)));
}

TEST_F(editor_undo_test_t, a_deleted_items_step_brings_two_roads_back_with_their_ids_nodes_and_links)
{
    edit_ctrl_u* editor = build_map("node a 0 0 0\nnode b 20 0 0\nnode c 40 0 5\n"
                                    "item road_item ab nodes=a,b\nitem road_item bc nodes=b,c\n");
    ASSERT_NE(editor, nullptr);
    // The serials are kept as numbers because the items are about to be removed; after the undo
    // they are the means of finding the restored ones.
    const uint32_t ab = item("ab")->serial, bc = item("bc")->serial;
    const uint32_t b_id = node("b")->serial;
    // Node b belongs to both roads, so selecting a and b covers both. Node c is not selected, yet
    // it must come back as the far end of bc.
    editor->select_node(node("a"));
    editor->select_node(node("b"));
    // The step is written while the roads still have their nodes and links, since those are what
    // it must record.
    ASSERT_TRUE(editor->write_undo_step(UNDO_DELETED_ITEMS));
    editor->clear_selection();
    // The roads and their nodes leave the map as a deletion takes them.
    for (const char* name : {"a", "b", "c"}) {
        // The links are cleared from the node's side before it is removed, and the name lookup
        // still works because the node leaves the map last.
        node(name)->forward_item.clear();
        node(name)->backward_item.clear();
        editor->remove_node(node(name));
    }
    ASSERT_TRUE(editor->remove_item(item("ab")));
    ASSERT_TRUE(editor->remove_item(item("bc")));
    // With no items or nodes left, whatever is found after the undo can only have come from the
    // step.
    ASSERT_EQ(editor->items.count(), 0u);
    ASSERT_EQ(editor->nodes.count(), 0u);

    editor->undo();
    ASSERT_EQ(editor->items.count(), 2u);
    kdop_item_u* first = editor->find_item_by_serial(ab);
    kdop_item_u* second = editor->find_item_by_serial(bc);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->get_type(), uint32_t(KIT_road));
    node_item_u* b = editor->find_node_by_serial(b_id);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(first->get_node(1), b);
    EXPECT_EQ(second->get_node(0), b) << "the shared node is one node again";
    // The road that ends at a node is its backward item, and the road that starts there is its
    // forward item. Node b ends ab and starts bc, so it needs both.
    EXPECT_EQ(b->backward_item.get(), first);
    EXPECT_EQ(b->forward_item.get(), second);
    EXPECT_TRUE(near(first->get_node(0)->position, vec3(0.0f, 0.0f, 0.0f)));
    EXPECT_TRUE(near(second->get_node(1)->position, vec3(40.0f, 0.0f, 5.0f)));
    EXPECT_EQ(first->get_node(0)->forward_item.get(), first);
    // Two roads name four ends, but b is named twice, so three nodes must come back.
    EXPECT_EQ(editor->nodes.count(), 3u);
}

// What a road's geometry is made of: its nodes' places, directions and flags, its length,
// points along its curve and its bounds.
struct road_shape_t {
    // Plain values instead of pointers to the nodes, so the snapshot keeps the old shape while the
    // road itself changes.
    vec3 position[2], direction[2];
    uint32_t flags[2];
    float length;
    vec3 points[5];
    float low[KDOP_AXES], high[KDOP_AXES];
};

road_shape_t shape_of(const road_item_u* road)
{
    road_shape_t s{};
    for (unsigned k = 0; k < 2; ++k) {
        const node_item_u* n = road->nodes[k].get();
        s.position[k] = n->position;
        s.direction[k] = n->direction;
        s.flags[k] = n->flags;
    }
    s.length = road->length;
    // The parameters are 0, 0.25, 0.5, 0.75 and 1, so both ends are included. They are exact as
    // floats, which lets two snapshots be compared at the very same points.
    for (unsigned i = 0; i < 5; ++i)
        road->curve_point(float(i) * 0.25f, &s.points[i], nullptr);
    for (unsigned i = 0; i < KDOP_AXES; ++i) {
        s.low[i] = road->bounds.minimum[i];
        s.high[i] = road->bounds.maximum[i];
    }
    return s;
}

// Exactly the same, bit for bit.
void expect_same_shape(const road_shape_t& was, const road_shape_t& is)
{
    for (unsigned k = 0; k < 2; ++k) {
        SCOPED_TRACE(k == 0 ? "start node" : "end node");
        // Compared with EXPECT_EQ and not with near, whose tolerance of 0.001 would let a slightly
        // different rebuild pass. EXPECT goes on after a failure, so one run reports every value
        // that differs.
        for (unsigned i = 0; i < 3; ++i) {
            EXPECT_EQ(is.position[k][i], was.position[k][i]);
            EXPECT_EQ(is.direction[k][i], was.direction[k][i]) << "direction axis " << i;
        }
        EXPECT_EQ(is.flags[k], was.flags[k]);
    }
    EXPECT_EQ(is.length, was.length);
    for (unsigned p = 0; p < 5; ++p)
        for (unsigned i = 0; i < 3; ++i)
            EXPECT_EQ(is.points[p][i], was.points[p][i]) << "curve point " << p << " axis " << i;
    for (unsigned i = 0; i < KDOP_AXES; ++i) {
        EXPECT_EQ(is.low[i], was.low[i]) << "bounds axis " << i;
        EXPECT_EQ(is.high[i], was.high[i]) << "bounds axis " << i;
    }
}

TEST_F(editor_undo_test_t, undoing_a_road_chained_off_a_road_end_gives_the_first_road_its_shape_back_exactly)
{
    // The first road drawn with the New Item tool (both nodes along its chord), and one of
    // the map whose nodes keep directions of their own (a bend the repair of a rebuild would
    // straighten). The second road leaves the first one's end at an angle.
    struct {
        const char* name;
        const char* source;
        bool draw_first;
    } cases[] = {
        {"drawn by clicks", "node far 500 0 500\nnode far2 520 0 500\nitem road_item keep nodes=far,far2\n", true},
        {"a bent road of the map",
         "node a 0 0 0 dir=0.8,0,0.6\nnode b 40 0 10 dir=1,0,-0.2\nitem road_item ab nodes=a,b\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        edit_ctrl_u* editor = build_map(c.source);
        ASSERT_NE(editor, nullptr);
        ASSERT_TRUE(temp_mounted);
        editor->set_tool(TOOL_NEW_ITEM);
        editor->set_new_item_type(KIT_road);
        auto click = [&](const vec3& at, node_item_u* on) {
            // A null node stands for a click on open ground, which places a new node; otherwise
            // the click takes up the given node.
            editor->hovered_node.set(on);
            editor->cursor = at;
            editor->on_pointer_press(1, 0);
            editor->on_pointer_release(1);
            editor->hovered_node.clear();
        };
        road_item_u* first = nullptr;
        if (c.draw_first) {
            click(vec3(0.0f, 0.0f, 0.0f), nullptr);
            click(vec3(30.0f, 0.0f, 0.0f), nullptr);
            // The road "keep" from the map text is item 0, so the drawn road is item 1.
            ASSERT_EQ(editor->items.count(), 2u);
            first = as_road(editor->items.get(1));
        } else {
            first = as_road(item("ab"));
            // Clicking the end of ab makes it the pending node. In the drawn case the second click
            // has already done that, so both cases go on from the same state.
            click(node("b")->position, node("b"));
        }
        ASSERT_NE(first, nullptr);
        node_item_u* shared = first->nodes[1].get();
        ASSERT_EQ(editor->pending_node.get(), shared) << "the chain goes on from the first road's end";
        const road_shape_t before = shape_of(first);
        const unsigned items = editor->items.count(), nodes = editor->nodes.count();
        // Drawing the first road may have written steps of its own, so the later check is against
        // this count and not against 0.
        const uint32_t steps = editor->undo_counter;

        // The drawn road runs along x from 0 to 30, and the new end lands at (55,0,20), off that
        // line, which forces the shared node to change direction.
        click(shared->position + vec3(25.0f, 0.0f, 20.0f), nullptr);
        ASSERT_EQ(editor->items.count(), items + 1) << "the second road";
        ASSERT_EQ(shared->forward_item.get(), editor->items.get(items));
        // Without this change the comparison after the undo would prove nothing, because the first
        // road would never have been altered.
        ASSERT_NE(shared->direction, before.direction[1]) << "the second road bends the shared node";

        editor->undo();
        EXPECT_EQ(editor->undo_counter, steps);
        ASSERT_EQ(editor->items.count(), items) << "the second road went";
        EXPECT_EQ(editor->nodes.count(), nodes) << "with its own end node";
        // The shared node must stay, as it is still the end of the first road; only its link to
        // the second road goes.
        EXPECT_FALSE(shared->forward_item.get());
        EXPECT_EQ(shared->backward_item.get(), first);
        expect_same_shape(before, shape_of(first));
    }
}

TEST_F(editor_undo_test_t, a_settings_step_keeps_whole_road_and_stamp_materials)
{
    // The material needs more than 16 bits: cut to 16, 0x12345 would come back as 0x2345.
    edit_ctrl_u* editor = build_map("node a 0 0 0\nnode b 20 0 0\nitem road_item ab nodes=a,b material=0x12345\n");
    ASSERT_NE(editor, nullptr);
    road_item_u* road = as_road(item("ab"));
    stamp_item_u* stamp = static_cast<stamp_item_u*>(stamp_item_u::create_instance(editor->get_system()));
    ASSERT_NE(stamp, nullptr);
    ASSERT_TRUE(road->stamps.resize(1));
    road->stamps.last() = stamp;
    // 0x9000 is above 0x7FFF, so a signed 16-bit field would bring it back as a negative number.
    stamp->shader = 0x9000;
    road->flags = 0x400000;
    editor->select_node(node("a"));
    ASSERT_TRUE(editor->write_undo_step(UNDO_SETTINGS));
    road->material = 7;
    stamp->shader = 3;
    road->flags = 0;
    // Changed only after the step was written, so the undo must also restore a plain zero.
    road->centre_material = 11;
    editor->undo();
    EXPECT_EQ(road->material, 0x12345u);
    EXPECT_EQ(stamp->shader, 0x9000);
    EXPECT_EQ(road->flags, 0x400000u);
    EXPECT_EQ(road->centre_material, 0u);
}

TEST_F(editor_undo_test_t, starting_the_editor_removes_the_steps_an_earlier_run_left)
{
    const char* const steps[] = {"/temp/~undo_tmp~.0", "/temp/~undo_tmp~.1", "/temp/~undo_tmp~.2"};
    ASSERT_TRUE(temp_mounted);
    for (const char* path : steps) {
        // The files are left empty: start has to remove them by name, whatever they hold.
        auto_ptr_t<file_t> file = fs_create(string(path), FS_REALM_UFS);
        ASSERT_TRUE(file) << path;
    }
    // Made by hand after the files exist, because start is the call under test.
    edit_ctrl_u* editor = make<edit_ctrl_u>();
    ASSERT_NE(editor, nullptr);
    editor->start();
    for (const char* path : steps)
        EXPECT_FALSE(fs_file_exists(string(path), FS_REALM_UFS)) << path;
    EXPECT_EQ(editor->undo_counter, 0u);
}

TEST_F(editor_undo_test_t, a_short_or_overcounted_step_restores_nothing_and_names_its_file)
{
    edit_ctrl_u* editor = build_map("node a 0 0 0\nnode b 20 0 0\nitem road_item ab nodes=a,b\n");
    ASSERT_NE(editor, nullptr);
    node_item_u* a = node("a");
    node_item_u* b = node("b");
    editor->select_node(a);
    editor->select_node(b);
    ASSERT_TRUE(editor->write_undo_step(UNDO_POSITIONS));
    const std::vector<uint8_t> whole = step_bytes(0);
    // Two records of 16 bytes after the 8 of the header, 40 in all. The truncated case keeps 34:
    // the first record whole and 10 bytes of the second. Restoring record by record would move one
    // node before the damage was noticed.
    ASSERT_EQ(whole.size(), 8u + 2 * 16u);
    struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"truncated", std::vector<uint8_t>(whole.begin(), whole.end() - 6)},
        {"count past the size", whole},
    };
    // The count becomes 0x3E8, which would need 16000 bytes of records where the file has 32.
    cases[1].bytes[4] = 0xE8;  // 1000 records
    cases[1].bytes[5] = 0x03;
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both nodes are put far from their recorded places at x = 0 and 20, so even a partial
        // restore would show.
        a->position = vec3(50.0f, 0.0f, 0.0f);
        b->position = vec3(60.0f, 0.0f, 0.0f);
        put_step(0, c.bytes);
        // The undo of the previous case used up the step, so the counter is set again to make file
        // 0 the next one taken.
        editor->undo_counter = 1;
        // Cleared so that a warning left by the previous case cannot satisfy the check for this
        // one.
        m_messages.entries.clear();
        editor->undo();
        EXPECT_TRUE(near(a->position, vec3(50.0f, 0.0f, 0.0f))) << "nothing of a damaged step is restored";
        EXPECT_TRUE(near(b->position, vec3(60.0f, 0.0f, 0.0f)));
        EXPECT_TRUE(m_messages.has("/temp/~undo_tmp~.0", message_t::WARNING)) << m_messages.all();
        EXPECT_EQ(editor->undo_counter, 0u);
    }
    // A missing step still uses up its number.
    editor->undo_counter = 5;
    editor->undo();
    EXPECT_EQ(editor->undo_counter, 4u);
}

}  // namespace
