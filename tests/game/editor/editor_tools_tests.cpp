// editor tools tests: the selection operations and the selection commands g_sel_dist and g_sel_type on the editor fixture
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/commands/game_bindings.h"
#include "game/management/item/items.h"
#include "game/management/item/kdop_item.h"
#include "game/management/item/model_item.h"
#include "game/management/item/node_item.h"
#include "host_api/host_api_binder.h"
#include "host_api/inp_records.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvshared/cmd/cmd.h"
#include "tests/game/editor/editor_fixture.h"

using namespace morva;

namespace {

// Raw keyboard triggers and impulses the tests press.
enum : int32_t { KEY_CONTROL = 0x1D, KEY_C = 0x2E, KEY_V = 0x2F, KEY_Z = 0x2C, KEY_DELETE = 0xD3 };
// Turns the editor's impulse number into the host's code: edit_impulse(8) is 57.
constexpr int32_t edit_impulse(int32_t n) { return 49 + n; }

// Drives the editor through the host's input records and through console lines. Keys stay down
// until a test releases them, while an impulse lasts for one frame.
class editor_tools_test_t : public editor_fixture_t {
protected:
    // The key records belong to the host and not to the editor, so a key left down could reach the
    // next test. gtest runs this after a failed ASSERT too, so the tests need not release keys on
    // every path.
    void TearDown() override
    {
        for (int32_t key : {KEY_CONTROL, KEY_C, KEY_V, KEY_Z, KEY_DELETE})
            key_down(key, false);
        editor_fixture_t::TearDown();
    }
    static void key_down(int32_t code, bool down)
    {
        // An unbound lookup is treated like an unknown code. The ASSERT leaves only this function;
        // the calling test goes on.
        inp_trigger_t* trigger = _inp_get_trigger_code ? _inp_get_trigger_code(code) : nullptr;
        ASSERT_NE(trigger, nullptr) << "trigger " << code;
        trigger->down = down ? 1 : 0;
    }
    // One frame with the impulse activated on it, then let go.
    void press(edit_ctrl_u* editor, int32_t impulse)
    {
        inp_impulse_t* found = _inp_get_impulse_code ? _inp_get_impulse_code(impulse) : nullptr;
        ASSERT_NE(found, nullptr) << "impulse " << impulse;
        // Both fields are set for a single frame and cleared after it, so a later frame does not
        // see the press again. The frame lasts 0.25 s, longer than the 0.2 s repeat time that the
        // Ctrl+Z test counts on.
        found->value = 1.0f;
        found->activated = 1;
        camera_frames(editor, 1, 0.25);
        found->value = 0.0f;
        found->activated = 0;
    }
    // An item of the type with its stored view class byte, node 0 a new node at x.
    node_item_u* add_item(edit_ctrl_u* editor, uint32_t type, uint8_t view_class, float x)
    {
        // The item gets the node, but the node gets no link back: a test that must reach the item
        // from its node sets forward_item itself. Null means that the node, the array slot or the
        // item could not be made.
        node_item_u* node = add_node(editor, vec3(x, 0.0f, 0.0f));
        if (!node || !editor->items.resize(editor->items.count() + 1))
            return nullptr;
        editor->items[editor->items.count() - 1].set(create_item_by_type(type));
        kdop_item_u* item = editor->items.get(editor->items.count() - 1);
        if (!item)
            return nullptr;
        // This is the raw stored byte and not the class that g_sel_dist compares: byte 2, for
        // example, answers class 1.
        item->view_class = view_class;
        item->set_node(0, node);
        return node;
    }
    // Keeps the order of the selection, so the comparisons check the order as well as the members.
    static std::vector<node_item_u*> selected(const edit_ctrl_u* editor)
    {
        std::vector<node_item_u*> nodes;
        for (unsigned i = 0; i < editor->selection.count(); ++i)
            nodes.push_back(editor->selection[i].node.raw());
        return nodes;
    }
    static void run(const char* line)
    {
        // A game command may wait in the game's queue, so the queue is processed before the test
        // looks at the result.
        _cmd_execute(string(line), CMD_IMMEDIATE);
        cmd_process_queue(GAME_CMD_QUEUE);
    }
};

TEST_F(editor_tools_test_t, select_node_adds_once_with_work_flag_one_and_deselect_removes_the_node)
{
    edit_ctrl_u* editor = make_editor();
    ASSERT_NE(editor, nullptr);
    node_item_u* a = add_node(editor, vec3(0.0f, 0.0f, 0.0f));
    node_item_u* b = add_node(editor, vec3(1.0f, 0.0f, 0.0f));
    ASSERT_TRUE(a && b);
    // Here a comes twice and null once. The repeat must neither add an entry nor move a behind b,
    // and null is ignored.
    editor->select_node(a);
    editor->select_node(nullptr);
    editor->select_node(b);
    editor->select_node(a);
    ASSERT_EQ(selected(editor), (std::vector<node_item_u*>{a, b}));
    EXPECT_EQ(editor->selection[0].work, 1u);
    EXPECT_EQ(editor->selection[1].work, 1u);
    editor->deselect_node(a);
    EXPECT_EQ(selected(editor), (std::vector<node_item_u*>{b}));
    editor->deselect_node(a);
    editor->deselect_node(nullptr);
    EXPECT_EQ(selected(editor), (std::vector<node_item_u*>{b}));
}

TEST_F(editor_tools_test_t, g_sel_dist_and_g_sel_type_select_the_first_node_of_every_matching_item)
{
    edit_ctrl_u* editor = make_editor();
    ASSERT_NE(editor, nullptr);
    // run() processes this queue, so it is registered before the first line and taken out again at
    // the end, as it lives in proc and not in this test.
    ASSERT_TRUE(cmd_register_queue(&proc->command_queue, GAME_CMD_QUEUE));
    // Stored view class bytes 0, 2, 3 and 2 answer view classes 0, 1, 2 and 1.
    node_item_u* close_road = add_item(editor, 2, 0, 0.0f);
    node_item_u* middle_road = add_item(editor, 2, 2, 10.0f);
    node_item_u* far_road = add_item(editor, 2, 3, 20.0f);
    node_item_u* middle_cut = add_item(editor, 7, 2, 30.0f);
    ASSERT_TRUE(close_road && middle_road && far_road && middle_cut);
    // far_road is selected before each line. A refused command leaves it selected, while a valid
    // one that matches nothing empties the selection, as "g_sel_type 4" does.
    const std::vector<node_item_u*> untouched{far_road};
    // An unknown word is treated differently by the two commands: g_sel_dist reads it as 0 and
    // selects the close road, while g_sel_type refuses it. Both refuse a line that does not have
    // exactly one argument.
    const struct {
        const char* line;
        std::vector<node_item_u*> selection;
    } cases[] = {
        {"g_sel_dist middle", {middle_road, middle_cut}},
        {"g_sel_dist far", {far_road}},
        {"g_sel_dist close", {close_road}},
        {"g_sel_dist 1", {middle_road, middle_cut}},
        {"g_sel_dist 0x2", {far_road}},
        {"g_sel_dist Middle", {close_road}},   // not a name: a non-number is 0
        {"g_sel_dist 010", {}},                // octal 8: no item has it
        {"g_sel_dist", untouched},
        {"g_sel_dist middle far", untouched},
        {"g_sel_type Road", {close_road, middle_road, far_road}},
        {"g_sel_type 2", {close_road, middle_road, far_road}},
        {"g_sel_type 0x2", {close_road, middle_road, far_road}},
        {"g_sel_type Cut plane", untouched},   // two words
        {"g_sel_type road", untouched},        // names are exact case
        {"g_sel_type 7", {middle_cut}},
        {"g_sel_type 4", {}},
        {"g_sel_type", untouched},
    };
    for (const auto& c : cases) {
        editor->clear_selection();
        editor->select_node(far_road);
        run(c.line);
        EXPECT_EQ(selected(editor), c.selection) << c.line;
    }
    // The table has already run this line, so the log is emptied first and the message found below
    // must come from this call.
    m_messages.entries.clear();
    run("g_sel_type road");
    bool said = false;
    for (const auto& e : m_messages.entries)
        said = said || e.text.find("'road' names no item type") != std::string::npos;
    EXPECT_TRUE(said);
    cmd_unregister_queue(&proc->command_queue);
}

TEST_F(editor_tools_test_t, control_shortcuts_act_once_per_repeat_and_delete_only_when_none_acted)
{
    edit_ctrl_u* editor = make_editor();
    ASSERT_NE(editor, nullptr);
    // Each undo uses up one step of the counter, whether or not its file is there.
    editor->undo_counter = 10;
    // Control stays down for the whole test; only the keys pressed with it change.
    key_down(KEY_CONTROL, true);
    key_down(KEY_Z, true);
    camera_frames(editor, 4, 0.05);
    EXPECT_EQ(editor->undo_counter, 9u) << "Ctrl+Z undoes once within 0.2 s of frames";
    // Eight frames add 0.4 s, two repeat times, but sums of 0.05 are not exact in floating point.
    // One or two more undos are therefore accepted, leaving 8 or 7.
    camera_frames(editor, 8, 0.05);
    EXPECT_LE(editor->undo_counter, 8u);
    EXPECT_GE(editor->undo_counter, 7u);

    // A model on a selected start node: Delete takes it away with its node.
    node_item_u* node = add_item(editor, KIT_model, 0, 5.0f);
    ASSERT_NE(node, nullptr);
    kdop_item_u* model = editor->items.get(editor->items.count() - 1);
    // The link and the start flag tie the node to the model, so that Delete can get from the
    // selected node to the item.
    node->forward_item.set(model);
    node->flags |= NF_ITEM_START;
    // Ctrl+Z with Delete: the frame ends after the undo (with no step left it restores
    // nothing and keeps the selection); while the timer runs Delete acts.
    editor->undo_counter = 0;
    editor->select_node(node);
    // With the timer at zero a shortcut may act in the next frame. Z is still down and takes that
    // frame, so Delete has to wait.
    editor->top()->repeat_timer = 0.0f;
    key_down(KEY_DELETE, true);
    camera_frames(editor, 1, 0.05);
    EXPECT_EQ(editor->items.count(), 1u) << "Delete waits while a Control shortcut acts";
    EXPECT_EQ(editor->selection.count(), 1u);
    // Z goes up while Control and Delete stay down. With no shortcut left to act, the same held
    // Delete removes the model.
    key_down(KEY_Z, false);
    editor->top()->repeat_timer = 0.0f;
    camera_frames(editor, 1, 0.05);
    EXPECT_EQ(editor->items.count(), 0u) << "Ctrl+Delete deletes when no Control shortcut acts";
    EXPECT_EQ(editor->nodes.count(), 0u) << "the node left without an item goes too";
    EXPECT_EQ(editor->modified, 1u);
    key_down(KEY_DELETE, false);
    editor->top()->repeat_timer = 0.0f;
    key_down(KEY_V, true);
    camera_frames(editor, 1, 0.05);
    EXPECT_EQ(editor->paste_armed, 1u);
}

TEST_F(editor_tools_test_t, r_cycles_the_rotate_tools_and_esc_disarms_paste_before_it_resets_the_tool)
{
    edit_ctrl_u* editor = make_editor();
    ASSERT_NE(editor, nullptr);
    node_item_u* a = add_node(editor, vec3(0.0f, 0.0f, 0.0f));
    node_item_u* b = add_node(editor, vec3(4.0f, 0.0f, 0.0f));
    ASSERT_TRUE(a && b);
    editor->select_node(a);
    // With one node selected the key steps through 10, 11 and 12, and the fourth press wraps to
    // 10.
    for (uint32_t expected : {10u, 11u, 12u, 10u}) {
        press(editor, edit_impulse(15));
        EXPECT_EQ(editor->tool, expected);
    }
    // With a second node the same key makes a quarter turn instead. The centre of (0, 0, 0) and
    // (4, 0, 0) is (2, 0, 0); in x and z the offset (-2, 0) of a becomes (0, -2), and (2, 0) of b
    // becomes (0, 2).
    editor->select_node(b);
    press(editor, edit_impulse(15));
    EXPECT_EQ(editor->tool, 10u) << "two selected nodes turn; the tool stays";
    EXPECT_NEAR(a->position.x, 2.0f, 1e-4f) << "the turn goes about the selection's centre (2, 0, 0)";
    EXPECT_NEAR(a->position.z, -2.0f, 1e-4f);
    EXPECT_NEAR(b->position.x, 2.0f, 1e-4f);
    EXPECT_NEAR(b->position.z, 2.0f, 1e-4f);

    // Paste is armed while tool 10 is set, so each of the two Esc presses has one thing to undo.
    editor->arm_paste();
    press(editor, edit_impulse(8));
    EXPECT_EQ(editor->paste_armed, 0u);
    EXPECT_EQ(editor->tool, 10u) << "the first Esc only disarms paste";
    press(editor, edit_impulse(8));
    EXPECT_EQ(editor->tool, 0u);
}

TEST_F(editor_tools_test_t, tool_and_type_keys_act_under_the_top_camera_only)
{
    edit_ctrl_u* editor = make_editor();
    ASSERT_NE(editor, nullptr);
    // Each row changes one of the two values: the tool starts at 0 and the item type at 2, and the
    // other one must keep its start value.
    const struct {
        int32_t impulse;
        uint32_t tool, type;
    } cases[] = {
        {edit_impulse(1), 1, 2},  {edit_impulse(3), 3, 2},  {edit_impulse(10), 6, 2}, {edit_impulse(12), 9, 2},
        {edit_impulse(16), 7, 2}, {edit_impulse(17), 8, 2}, {edit_impulse(30), 13, 2}, {edit_impulse(19), 0, 3},
        {edit_impulse(28), 0, 11}, {edit_impulse(29), 0, 13},
    };
    for (const auto& c : cases) {
        // Start values and a timer at zero, so that no row depends on the one before it.
        editor->set_tool(0);
        editor->set_new_item_type(2);
        editor->top()->repeat_timer = 0.0f;
        press(editor, c.impulse);
        EXPECT_EQ(editor->tool, c.tool) << c.impulse;
        EXPECT_EQ(editor->new_item_type, c.type) << c.impulse;
    }
    editor->set_tool(0);
    editor->set_new_item_type(2);
    // The same impulses follow under the free camera. One check after the loop is enough, as no
    // press is expected to change either value.
    editor->switch_camera(SWITCH_FREE);
    ASSERT_FALSE(editor->is_top_camera_current());
    for (const auto& c : cases)
        press(editor, c.impulse);
    EXPECT_EQ(editor->tool, 0u);
    EXPECT_EQ(editor->new_item_type, 2u);
}

TEST_F(editor_tools_test_t, arrow_keys_nudge_the_selection_by_the_grid_step_every_tenth_of_a_second)
{
    edit_ctrl_u* editor = make_editor();
    ASSERT_NE(editor, nullptr);
    node_item_u* a = add_node(editor, vec3(0.0f, 2.0f, 0.0f));
    ASSERT_NE(a, nullptr);
    editor->select_node(a);
    // A nudge is one grid step, so left takes x from 0 to -5 and backward takes z from 0 to 5.
    editor->top()->set_grid_step(5.0f);
    hold(102, true);  // left
    hold(101, true);  // backward
    camera_frames(editor, 1, 0.05);
    EXPECT_FLOAT_EQ(a->position.x, -5.0f);
    EXPECT_FLOAT_EQ(a->position.z, 0.0f) << "the first nudge sets the timer for the others";
    EXPECT_FLOAT_EQ(a->position.y, 2.0f);
    hold(102, false);
    // Two frames of 0.05 s run out the tenth of a second that the left nudge started, which gives
    // backward one turn.
    camera_frames(editor, 2, 0.05);
    EXPECT_FLOAT_EQ(a->position.z, 5.0f);
    hold(101, false);
    EXPECT_EQ(editor->modified, 1u);
}

TEST_F(editor_tools_test_t, rotate_drags_turn_by_whole_degrees_and_height_drags_raise_ten_metres_per_unit)
{
    edit_ctrl_u* editor = make_editor();
    ASSERT_NE(editor, nullptr);
    node_item_u* node = add_item(editor, KIT_model, 0, 0.0f);
    ASSERT_NE(node, nullptr);
    auto* model = static_cast<model_item_u*>(editor->items.get(0));
    node->forward_item.set(model);
    editor->grabbed_node.set(node);
    editor->select_node(node);
    // Pairs each rotate tool with the one angle it may change; the pointer to member lets one loop
    // check all three.
    const struct {
        uint32_t tool;
        float model_item_u::*angle;
    } tools[] = {{10, &model_item_u::pitch}, {11, &model_item_u::yaw}, {12, &model_item_u::roll}};
    for (const auto& t : tools) {
        editor->set_tool(t.tool);
        editor->pointer_reference_y = 0.0f;
        editor->on_pointer_move(nullptr, 0.0f, 0.001f);  // 0.36 degrees rounds to 0
        EXPECT_FLOAT_EQ(editor->pointer_reference_y, 0.001f) << "the reference moves even at 0";
        EXPECT_FLOAT_EQ(model->*t.angle, 0.0f) << t.tool;
        // The small move left the reference at 0.001, so it is put back to make the next one a
        // full unit. One unit is 360 degrees: 0.001 gave 0.36, and 1 gives 360.
        editor->pointer_reference_y = 0.0f;
        editor->on_pointer_move(nullptr, 0.0f, 1.0f);
        EXPECT_FLOAT_EQ(model->*t.angle, 360.0f) << t.tool;
    }
    EXPECT_FLOAT_EQ(model->yaw + model->pitch + model->roll, 1080.0f) << "each tool turns one angle";

    editor->set_tool(9);
    editor->grabbed_node.set(node);
    // A height drag measures from the same reference: 0.25 - 0.5 is -0.25 units, which at ten
    // metres per unit lowers the node by 2.5.
    editor->pointer_reference_y = 0.5f;
    editor->on_pointer_move(nullptr, 0.0f, 0.25f);
    EXPECT_FLOAT_EQ(node->position.y, -2.5f);
    EXPECT_FLOAT_EQ(editor->pointer_reference_y, 0.25f);
    node->forward_item.clear();
}

// Everything the editor places it places at the cursor, which stays within the world (100 km
// from the origin along each axis) wherever the top camera looks; a height drag stops at
// the edge.
TEST_F(editor_tools_test_t, the_cursor_and_a_height_drag_stay_within_the_world)
{
    edit_ctrl_u* editor = make_editor();
    ASSERT_NE(editor, nullptr);
    // Too far out on two axes with opposite signs, so both ends of the limit are checked. The call
    // below fills in at, which must equal the stored cursor.
    editor->top()->set_position(vec3(3e5f, 0.0f, -4e5f));
    vec3 at(0.0f, 0.0f, 0.0f);
    editor->on_pointer_move(&at, 0.0f, 0.0f);
    EXPECT_EQ(at, vec3(100000.0f, 0.0f, -100000.0f));
    EXPECT_EQ(editor->cursor, at);

    // Starts ten metres below the edge. The first move of 0.5 units adds 5 and fits; the second, a
    // full unit from 0.5 to 1.5, would reach 100005 and stops at exactly 100000.
    node_item_u* node = add_node(editor, vec3(0.0f, 99990.0f, 0.0f));
    ASSERT_NE(node, nullptr);
    editor->set_tool(9);
    editor->grabbed_node.set(node);
    editor->select_node(node);
    editor->pointer_reference_y = 0.0f;
    editor->on_pointer_move(nullptr, 0.0f, 0.5f);
    EXPECT_FLOAT_EQ(node->position.y, 99995.0f);
    editor->on_pointer_move(nullptr, 0.0f, 1.5f);
    EXPECT_EQ(node->position.y, 100000.0f);
}

TEST_F(editor_tools_test_t, clearing_the_undo_journal_removes_only_the_undo_steps_of_temp)
{
    edit_ctrl_u* editor = make<edit_ctrl_u>();
    ASSERT_NE(editor, nullptr);
    editor->start();
    const char* const steps[] = {"/temp/~undo_tmp~.0", "/temp/~undo_tmp~.1", "/temp/~undo_tmp~.2"};
    for (const char* path : steps) {
        // The file object is released at the end of each pass, before new_map() has to delete the
        // file.
        auto_ptr_t<file_t> file = fs_create(string(path), FS_REALM_UFS);
        ASSERT_TRUE(file) << path;
    }
    { auto_ptr_t<file_t> other = fs_create(string("/temp/other.bin"), FS_REALM_UFS); ASSERT_TRUE(other); }
    // The steps were made by hand, so the counter is set by hand to match files 0 to 2.
    editor->undo_counter = 3;
    editor->new_map();
    for (const char* path : steps)
        EXPECT_FALSE(fs_file_exists(string(path), FS_REALM_UFS)) << path;
    EXPECT_TRUE(fs_file_exists(string("/temp/other.bin"), FS_REALM_UFS));
    EXPECT_EQ(editor->undo_counter, 0u);
}

}  // namespace
