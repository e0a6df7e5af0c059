// editor tools tests: the selection operations and the selection commands g_sel_dist and g_sel_type on the editor fixture
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/commands/game_bindings.h"
#include "game/management/item/items.h"
#include "game/management/item/kdop_item.h"
#include "game/management/item/node_item.h"
#include "host_api/host_api_binder.h"
#include "mvshared/cmd/cmd.h"
#include "tests/game/editor/editor_fixture.h"

using namespace morva;

namespace {

class editor_tools_test_t : public editor_fixture_t {
protected:
    // An item of the type with its stored view class byte, node 0 a new node at x.
    node_item_u* add_item(edit_ctrl_u* editor, uint32_t type, uint8_t view_class, float x)
    {
        node_item_u* node = add_node(editor, vec3(x, 0.0f, 0.0f));
        if (!node || !editor->items.resize(editor->items.count() + 1))
            return nullptr;
        editor->items[editor->items.count() - 1].set(create_item_by_type(type));
        kdop_item_u* item = editor->items.get(editor->items.count() - 1);
        if (!item)
            return nullptr;
        item->view_class = view_class;
        item->set_node(0, node);
        return node;
    }
    static std::vector<node_item_u*> selected(const edit_ctrl_u* editor)
    {
        std::vector<node_item_u*> nodes;
        for (unsigned i = 0; i < editor->selection.count(); ++i)
            nodes.push_back(editor->selection[i].node.raw());
        return nodes;
    }
    static void run(const char* line)
    {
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
    ASSERT_TRUE(cmd_register_queue(&proc->command_queue, GAME_CMD_QUEUE));
    // Stored view class bytes 0, 2, 3 and 2 answer view classes 0, 1, 2 and 1.
    node_item_u* close_road = add_item(editor, 2, 0, 0.0f);
    node_item_u* middle_road = add_item(editor, 2, 2, 10.0f);
    node_item_u* far_road = add_item(editor, 2, 3, 20.0f);
    node_item_u* middle_cut = add_item(editor, 7, 2, 30.0f);
    ASSERT_TRUE(close_road && middle_road && far_road && middle_cut);
    const std::vector<node_item_u*> untouched{far_road};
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
    m_messages.entries.clear();
    run("g_sel_type road");
    bool said = false;
    for (const auto& e : m_messages.entries)
        said = said || e.text.find("'road' names no item type") != std::string::npos;
    EXPECT_TRUE(said);
    cmd_unregister_queue(&proc->command_queue);
}

}  // namespace
