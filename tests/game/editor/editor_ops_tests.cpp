// editor operations tests: drags of nodes and prefab groups, welds, split, the 90-degree turn, road chains and names, edge tests, rectangles, materials and the stamp brush on maps built from map sources
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/editor/editor_names.h"
#include "game/management/item/buildings_item.h"
#include "game/management/item/kdop_item.h"
#include "game/management/item/model_item.h"
#include "game/management/item/node_item.h"
#include "game/management/item/prefab_item.h"
#include "game/management/item/road_item.h"
#include "game/management/item/stamp_item.h"
#include "game/segments/road_build.h"
#include "game/segments/segment.h"
#include "host_api/host_api_binder.h"
#include "platform/dialog/dialog_script.h"
#include "tests/game/editor/editor_map_fixture.h"

using namespace morva;

namespace {

// Each test builds a small map, calls the controller directly and then checks nodes, links, flags
// and messages. Node pointers taken from one map must not be used after the next build_map, which
// clears the map before it.
class editor_ops_test_t : public editor_map_fixture_t {
protected:
    // A drag with Move Item from the node to the point: press on the node, one move, release.
    void drag(edit_ctrl_u* editor, node_item_u* grabbed, const vec3& to)
    {
        // The press happens with the cursor on the node itself, so the offset of the whole drag is
        // the target minus the node's old position. The hovered node must be set before the press
        // and is cleared before the move.
        editor->set_tool(TOOL_MOVE_ITEM);
        editor->hovered_node.set(grabbed);
        editor->cursor = grabbed->position;
        editor->on_pointer_press(1, 0);
        editor->hovered_node.clear();
        editor->cursor = to;
        editor->move_selection_to_cursor();
        editor->on_pointer_release(1);
    }
    // This compares the straight distance with 1 mm, not each axis on its own.
    static bool near(const vec3& a, const vec3& b) { return (a - b).length() < 1e-3f; }
};

TEST_F(editor_ops_test_t, dragging_two_nodes_keeps_their_heights_and_a_prefab_moves_with_the_prefab_joined_to_it)
{
    // Definition 0 puts a prefab's second node 10 m along x from its first. The second node of
    // "first" therefore falls at (110, 0, 0), right on q, and the two prefabs join there; the free
    // end of "second" lies at x 120.
    edit_ctrl_u* editor = build_map(R"(node a 0 2 0
node b 20 5 0
node c 40 0 0
item road_item ab nodes=a,b
node p 100 0 0
node q 110 0 0
item prefab_item second nodes=q definition=0
item prefab_item first nodes=p definition=0
)");
    ASSERT_NE(editor, nullptr);
    editor->select_node(node("a"));
    editor->select_node(node("b"));
    // The drag offset is the cursor minus the anchor, here (3, 7, 4). With two nodes selected the
    // 7 is ignored: a goes from (0, 2, 0) to (3, 2, 4).
    editor->drag_anchor = vec3(0.0f, 0.0f, 0.0f);
    editor->cursor = vec3(3.0f, 7.0f, 4.0f);
    editor->move_selection_to_cursor();
    EXPECT_TRUE(near(node("a")->position, vec3(3.0f, 2.0f, 4.0f)));
    EXPECT_TRUE(near(node("b")->position, vec3(23.0f, 5.0f, 4.0f))) << "two nodes keep their heights";
    EXPECT_EQ(editor->modified, 1u);

    prefab_item_u* first = static_cast<prefab_item_u*>(item("first"));
    prefab_item_u* second = static_cast<prefab_item_u*>(item("second"));
    ASSERT_EQ(first->get_node(1), node("q")) << "the prefabs share node q";
    node_item_u* far = second->get_node(1);
    ASSERT_NE(far, nullptr);
    // The position is copied before the drag, because the node it comes from is about to move.
    const vec3 far_at = far->position;
    editor->clear_selection();
    // Unlike the two-node drag above, this one applies the height too: p goes from (100, 0, 0) to
    // (101, 2, -3), and the same offset must reach both joined prefabs.
    drag(editor, node("p"), node("p")->position + vec3(1.0f, 2.0f, -3.0f));
    EXPECT_TRUE(near(node("p")->position, vec3(101.0f, 2.0f, -3.0f)));
    // q belongs to both prefabs. Moved once for each of them, it would end at (112, 4, -6).
    EXPECT_TRUE(near(node("q")->position, vec3(111.0f, 2.0f, -3.0f))) << "each node moves once";
    EXPECT_TRUE(near(far->position, far_at + vec3(1.0f, 2.0f, -3.0f)));
    EXPECT_TRUE(near(node("c")->position, vec3(40.0f, 0.0f, 0.0f)));
}

TEST_F(editor_ops_test_t, a_dropped_node_welds_only_by_the_weld_rules)
{
    // The first two cases close in on the weld distance, which lies between 0.31 m and 0.32 m. In
    // the other four the nodes are 0.2 m apart, so a refusal there comes from the items at the
    // nodes and not from the distance.
    const struct {
        const char* name;
        const char* source;
        const char* dropped;
        const char* target;
        bool welds;
    } cases[] = {
        {"road end onto another road's start 0.31 m away",
         "node a 0 0 0\nnode b 20 0 0\nnode c 20.31 0 0\nnode d 40 0 0\n"
         "item road_item ab nodes=a,b\nitem road_item cd nodes=c,d\n",
         "b", "c", true},
        {"0.32 m is too far",
         "node a 0 0 0\nnode b 20 0 0\nnode c 20.32 0 0\nnode d 40 0 0\n"
         "item road_item ab nodes=a,b\nitem road_item cd nodes=c,d\n",
         "b", "c", false},
        {"the other end of its own road",
         "node a 0 0 0\nnode b 0.2 0 0\nitem road_item ab nodes=a,b\n", "b", "a", false},
        {"a model's node refuses",
         "node a 0 0 0\nnode b 20 0 0\nnode m 20.2 0 0\n"
         "item road_item ab nodes=a,b\nitem model_item model nodes=m\n",
         "b", "m", false},
        {"two item starts refuse",
         "node a 0 0 0\nnode b 20 0 0\nnode c 0.2 0 0\nnode d 20 0 5\n"
         "item road_item ab nodes=a,b\nitem road_item cd nodes=c,d\n",
         "a", "c", false},
        {"two simple ends without a start refuse",
         "node a 0 0 0\nnode b 20 0 0\nnode c 40 0 0\nnode d 20.2 0 0\n"
         "item road_item ab nodes=a,b\nitem road_item cd nodes=c,d\n",
         "b", "d", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        edit_ctrl_u* editor = build_map(c.source);
        ASSERT_NE(editor, nullptr);
        node_item_u* dropped = node(c.dropped);
        node_item_u* target = node(c.target);
        // The count is taken before the weld, so a weld shows as exactly one node fewer.
        const unsigned node_count = editor->nodes.count();
        // The dropped node is selected first so that the effect on the selection can be seen: a
        // weld empties it, a refusal leaves the one entry.
        editor->select_node(dropped);
        editor->weld_node(dropped);
        EXPECT_EQ(editor->nodes.count(), c.welds ? node_count - 1 : node_count);
        EXPECT_EQ(editor->selection.count(), c.welds ? 0u : 1u);
        if (c.welds) {
            // Items keep the order of the source, so item 0 is road ab and item 1 is road cd.
            kdop_item_u* first = editor->items.get(0);
            kdop_item_u* second = editor->items.get(1);
            // The dropped node survives and the target is removed. In the welding case b still
            // ends ab and takes over c's place as the start of cd.
            EXPECT_EQ(first->get_node(1), dropped);
            EXPECT_EQ(second->get_node(0), dropped) << "the road beyond now starts at the dropped node";
            EXPECT_EQ(dropped->backward_item.get(), first);
            EXPECT_EQ(dropped->forward_item.get(), second);
            // Before the weld b only ended a road; it needs the start flag now that cd begins at
            // it.
            EXPECT_TRUE(dropped->flags & NF_ITEM_START);
            EXPECT_FALSE(target->is_alive());
        }
        held.clear();
        nodes_by_name.clear();
        items_by_name.clear();
    }
}

TEST_F(editor_ops_test_t, a_road_end_dropped_on_a_buildings_corner_takes_its_place)
{
    edit_ctrl_u* editor = build_map(R"(node a 0 0 0
node b 30 0 0
node r 0 0 50
node s 10 0 50
item buildings_item row nodes=a,b
item road_item rs nodes=r,s
)");
    ASSERT_NE(editor, nullptr);
    kdop_item_u* row = item("row");
    // The source names only a and b for the row; the node at position 2 is made by the buildings
    // item itself.
    node_item_u* corner = row->get_node(2);
    ASSERT_NE(corner, nullptr);
    ASSERT_TRUE(corner->flags & NF_HANDLE);
    node_item_u* end = node("s");
    // The road end is put about 0.14 m from the corner (0.1 m on x and on z), well inside the
    // distance at which the road ends above weld.
    end->position = corner->position + vec3(0.1f, 0.0f, 0.1f);
    editor->select_node(end);
    editor->weld_node(end);
    // The dropped node takes over all that the corner had: its position 2 in the row, its handle
    // flag and its link.
    EXPECT_EQ(row->get_node(2), end);
    EXPECT_TRUE(end->flags & NF_HANDLE);
    // A handle refers to its row through the forward link, although it does not start the row.
    EXPECT_EQ(end->forward_item.get(), row);
    EXPECT_FALSE(corner->is_alive()) << "the corner node leaves the map";
    EXPECT_EQ(editor->selection.count(), 0u);
}

TEST_F(editor_ops_test_t, split_makes_a_new_node_at_the_old_place_and_moves_the_handle_flag_from_position_two)
{
    edit_ctrl_u* editor = build_map(R"(node a 0 0 0
node b 20 0 0
node c 40 0 0
item road_item ab nodes=a,b
item road_item bc nodes=b,c
)");
    ASSERT_NE(editor, nullptr);
    node_item_u* b = node("b");
    // b ends ab and starts bc. The split gives the ending side to the new node and leaves the
    // starting side with b, so each of the two nodes keeps one road.
    node_item_u* split = editor->split_node(b);
    ASSERT_NE(split, nullptr);
    EXPECT_NE(split, b);
    EXPECT_TRUE(near(split->position, b->position));
    EXPECT_EQ(item("ab")->get_node(1), split);
    EXPECT_EQ(split->backward_item.get(), item("ab"));
    EXPECT_EQ(b->backward_item.get(), nullptr);
    EXPECT_EQ(b->forward_item.get(), item("bc"));

    // A buildings row's rear handle (position 2) takes its flag to the new node.
    kdop_item_u* row = nullptr;
    // This replaces the first editor, so b and the first split node must not be used from here on;
    // split is assigned again below.
    editor = build_map("node a 0 0 0\nnode b 30 0 0\nnode c 60 0 0\n"
                       "item buildings_item row nodes=a,b\nitem buildings_item next nodes=b,c\n");
    ASSERT_NE(editor, nullptr);
    row = item("row");
    node_item_u* handle = row->get_node(2);
    ASSERT_TRUE(handle && (handle->flags & NF_HANDLE));
    // The handle ends the row at position 2 and starts nothing of its own.
    handle->backward_item.set(row);
    // The links are set by hand so that the handle has an item on each side, as b had in the first
    // half.
    handle->forward_item.set(item("next"));
    split = editor->split_node(handle);
    ASSERT_NE(split, nullptr);
    // The flag must follow position 2: if it stayed on the old node, the row's handle would no
    // longer be marked as one.
    EXPECT_TRUE(split->flags & NF_HANDLE);
    EXPECT_FALSE(handle->flags & NF_HANDLE);
    EXPECT_EQ(row->get_node(2), split);
    EXPECT_EQ(split->forward_item.get(), row) << "a buildings handle link becomes a forward link";
}

TEST_F(editor_ops_test_t, turning_two_joined_prefabs_turns_every_node_once_and_lowers_both_headings)
{
    // The prefabs lie end to end along x, from 0 to 10 and from 10 to 20, and share q.
    edit_ctrl_u* editor = build_map(R"(node p 0 0 0
node q 10 0 0
item prefab_item second nodes=q definition=0
item prefab_item first nodes=p definition=0
)");
    ASSERT_NE(editor, nullptr);
    prefab_item_u* first = static_cast<prefab_item_u*>(item("first"));
    prefab_item_u* second = static_cast<prefab_item_u*>(item("second"));
    ASSERT_EQ(first->get_node(1), node("q"));
    node_item_u* far = second->get_node(1);
    ASSERT_TRUE(far && near(far->position, vec3(20.0f, 0.0f, 0.0f)));
    // Only the two outer ends are selected. The turn still has to take in both prefabs whole, and
    // its centre is halfway between the ends, at x 10.
    editor->select_node(node("p"));
    editor->select_node(far);
    editor->turn_selection();
    // The centre is (10, 0, 0): x runs along z after the turn.
    EXPECT_TRUE(near(node("p")->position, vec3(10.0f, 0.0f, -10.0f)));
    EXPECT_TRUE(near(node("q")->position, vec3(10.0f, 0.0f, 0.0f))) << "the shared node turns once";
    // The far end's offset from the centre, (10, 0, 0), becomes (0, 0, 10), while p's (-10, 0, 0)
    // becomes (0, 0, -10).
    EXPECT_TRUE(near(far->position, vec3(10.0f, 0.0f, 10.0f)));
    EXPECT_EQ(first->rot_y, -90);
    EXPECT_EQ(second->rot_y, -90);
    EXPECT_EQ(editor->modified, 1u);
}

// The world ends 100 km from the origin along each axis (the loader refuses a map with a
// node beyond): a drag, a raise or a nudge of the selection stops at the edge, and a turn or
// a rotation that would carry a node past it is refused.
TEST_F(editor_ops_test_t, moves_stop_at_the_world_s_edge_and_turns_past_it_are_refused)
{
    edit_ctrl_u* editor = build_map(R"(node a 99990 0 0
node b 99995 3 50
item road_item ab nodes=a,b
node c 0 0 99990
node d 100 0 99990
item road_item cd nodes=c,d
node p 0 0 -99995
item prefab_item straight nodes=p definition=0
)");
    ASSERT_NE(editor, nullptr);
    node_item_u* a = node("a");
    node_item_u* b = node("b");
    editor->select_node(a);
    editor->select_node(b);
    editor->drag_anchor = vec3(0.0f, 0.0f, 0.0f);
    // The drag asks for 20 m on x, but b has only 5 m left. Both nodes move 5 m, so their spacing
    // is kept, and the 1 m on z is applied in full because each axis is limited separately.
    editor->cursor = vec3(20.0f, 0.0f, 1.0f);
    editor->move_selection_to_cursor();
    EXPECT_TRUE(near(a->position, vec3(99995.0f, 0.0f, 1.0f))) << a->position.x;
    EXPECT_TRUE(near(b->position, vec3(100000.0f, 3.0f, 51.0f))) << b->position.x;
    // The highest node sets the limit: b rises from 3 to 100000, which is 99997 m, and a rises by
    // the same amount from 0.
    editor->raise_selection(1e6f);
    EXPECT_EQ(b->position.y, 100000.0f);
    EXPECT_EQ(a->position.y, 99997.0f);
    // Going the other way a is the node that meets the edge first. It moves from 99995 to -100000,
    // a shift of -199995, and the same shift brings b from 100000 to -99995.
    editor->nudge_selection(-3e5f, 0.0f);
    EXPECT_TRUE(near(a->position, vec3(-100000.0f, 99997.0f, 1.0f))) << a->position.x;
    EXPECT_TRUE(near(b->position, vec3(-99995.0f, 100000.0f, 51.0f))) << b->position.x;

    // Turned about (50, 0, 99990), d would reach z 100040.
    editor->clear_selection();
    editor->select_node(node("c"));
    editor->select_node(node("d"));
    editor->turn_selection();
    EXPECT_TRUE(m_messages.has("Turned, the selection would reach past the world's edge: it is not turned.",
                               message_t::WARNING))
        << m_messages.all();
    // These are compared exactly and not with near, since a refused turn must leave the positions
    // untouched.
    EXPECT_EQ(node("c")->position, vec3(0.0f, 0.0f, 99990.0f));
    EXPECT_EQ(node("d")->position, vec3(100.0f, 0.0f, 99990.0f));

    // The prefab's second node lies 10 m along x from p, 5 m inside the edge at z -100000:
    // of the two quarter turns one way and a half turn on, one would carry it past.
    prefab_item_u* straight = static_cast<prefab_item_u*>(item("straight"));
    editor->clear_selection();
    // The rotation works on the item of the grabbed node, not on the selection, which is empty
    // here.
    editor->grabbed_node.set(node("p"));
    // Each angle is added to the heading the prefab has at that moment, so the second step starts
    // from whatever the first one left.
    for (float yaw : {90.0f, 180.0f}) {
        const int16_t before = straight->rot_y;
        editor->rotate_grabbed_item(vec3(yaw, 0.0f, 0.0f));
        bool inside = true;
        for (uint32_t k = 0; k < straight->get_node_count(); ++k)
            inside = inside && std::fabs(straight->get_node(k)->position.z) <= 100000.0f;
        EXPECT_TRUE(inside) << yaw;
        // There are two valid outcomes: the heading is unchanged because the rotation was refused,
        // or it went up by exactly the angle asked for.
        EXPECT_TRUE(straight->rot_y == before || straight->rot_y == int16_t(before + yaw)) << yaw;
    }
    // Exactly one refusal is due whichever way a quarter turn goes. If it points the prefab at the
    // edge (z -100005), it is refused, and the half turn then only flips the prefab along x. If it
    // points inward (z -99985), it is accepted, and the half turn is the one refused.
    EXPECT_EQ(m_messages.count_of("Rotated, the item would reach past the world's edge: it keeps its rotation."), 1u)
        << m_messages.all();
    // The grabbed node is the pivot, so it stays in place through both calls.
    EXPECT_TRUE(near(node("p")->position, vec3(0.0f, 0.0f, -99995.0f)));
}

TEST_F(editor_ops_test_t, road_chains_and_road_names_follow_the_joined_roads)
{
    // ab and bc are joined at b, but de stands between them in the item list. Equal numbers for
    // the two therefore show that a chain follows the shared nodes and not the item order.
    edit_ctrl_u* editor = build_map(R"(node a 0 0 0
node b 20 0 0
node c 40 0 0
node d 0 0 100
node e 20 0 100
node f 0 0 200
node g 20 0 200
item road_item ab nodes=a,b
item road_item de nodes=d,e
item road_item bc nodes=b,c
item road_item fg nodes=f,g
)");
    ASSERT_NE(editor, nullptr);
    editor->number_road_chains();
    // Numbers start at 100000 and go up by one for each chain, in the order in which the chains
    // first appear among the items.
    EXPECT_EQ(as_road(item("ab"))->chain, 100000u);
    EXPECT_EQ(as_road(item("bc"))->chain, 100000u);
    EXPECT_EQ(as_road(item("de"))->chain, 100001u);
    EXPECT_EQ(as_road(item("fg"))->chain, 100002u);

    // z - w =prefab= a - b - c: the walk from b goes both ways and stops at a state
    // border prefab, or passes a plain one.
    for (const bool border : {true, false}) {
        SCOPED_TRACE(border ? "border" : "plain");
        // The gate starts at w (x -10), so its second node falls on a (x 0). The only way from b
        // to w and z is through the prefab.
        editor = build_map(std::string("node z -30 0 0\nnode w -10 0 0\nnode a 0 0 0\nnode b 20 0 0\nnode c 40 0 0\n") +
                           "item prefab_item gate nodes=w definition=0" + (border ? " flags=0x40000" : "") + "\n" +
                           "item road_item zw nodes=z,w\nitem road_item ab nodes=a,b\nitem road_item bc nodes=b,c\n");
        ASSERT_NE(editor, nullptr);
        ASSERT_EQ(item("gate")->get_node(1), node("a"));
        node("b")->road_name_index = 7;
        editor->update_road_names(node("b"));
        EXPECT_EQ(node("a")->road_name_index, 7u);
        EXPECT_EQ(node("c")->road_name_index, 7u);
        // 255 is the value of a node that the walk did not reach; past a plain gate, w and z get
        // b's 7.
        EXPECT_EQ(node("w")->road_name_index, border ? 255u : 7u);
        EXPECT_EQ(node("z")->road_name_index, border ? 255u : 7u);
        // The walk must take its visited marks off every node again, so that none is left for a
        // later walk to meet.
        for (unsigned i = 0; i < editor->nodes.count(); ++i)
            EXPECT_FALSE(editor->nodes.get(i)->flags & NF_VISITED);
    }
}

TEST_F(editor_ops_test_t, new_edges_are_refused_at_used_starts_used_ends_and_within_two_and_a_half_metres)
{
    // The nodes cover the cases: a only starts a road, b ends one and starts another, c only ends
    // one, and the last three belong to no item.
    edit_ctrl_u* editor = build_map(R"(node a 0 0 0
node b 20 0 0
node c 40 0 0
node x 100 0 0
node near 102.5 0 0
node far 100 0 2.6
item road_item ab nodes=a,b
item road_item bc nodes=b,c
)");
    ASSERT_NE(editor, nullptr);
    // Earlier messages are dropped, so that the ones found below come from these calls.
    m_messages.entries.clear();
    EXPECT_FALSE(editor->can_begin_edge(nullptr));
    EXPECT_FALSE(editor->can_begin_edge(node("a")));
    EXPECT_TRUE(m_messages.has("Edge cannot begin at this node.", message_t::VERBOSE));
    // b is refused with a different text from a's, so the message tells the two refusals apart.
    EXPECT_FALSE(editor->can_begin_edge(node("b")));
    EXPECT_TRUE(m_messages.has("Edge cannot begins at this node.", message_t::VERBOSE));
    // c ends bc and starts nothing, so a new edge may leave it but none may arrive.
    EXPECT_TRUE(editor->can_begin_edge(node("c")));
    EXPECT_FALSE(editor->can_end_edge(node("c")));
    EXPECT_TRUE(m_messages.has("Edge cannot end at this node.", message_t::VERBOSE));
    // The pending node is where the edge began, and the length is measured from it. At exactly 2.5
    // m the edge is still refused; at 2.6 m, this time along z, it is accepted.
    editor->pending_node.set(node("x"));
    EXPECT_FALSE(editor->can_end_edge(node("near")));
    EXPECT_TRUE(editor->can_end_edge(node("far")));
    editor->pending_node.clear();
}

TEST_F(editor_ops_test_t, height_on_empty_ground_clears_the_selection_and_drags_a_rectangle)
{
    edit_ctrl_u* editor = build_map("node a 0 0 0\nnode b 20 0 0\nnode c 40 0 40\nitem road_item ab nodes=a,b\n");
    ASSERT_NE(editor, nullptr);
    editor->select_node(node("c"));
    editor->set_tool(TOOL_HEIGHT);
    // No node is hovered, so the press counts as one on empty ground. It drops c from the
    // selection and makes this point the rectangle's first corner.
    editor->cursor = vec3(-5.0f, 0.0f, -5.0f);
    editor->on_pointer_press(1, 0);
    EXPECT_EQ(editor->selection.count(), 0u);
    EXPECT_EQ(editor->rectangle_active, 1u);
    // The rectangle now spans x -5 to 25 and z -5 to 5. It holds a (0, 0) and b (20, 0), but not c
    // (40, 40).
    editor->cursor = vec3(25.0f, 0.0f, 5.0f);
    editor->update_rectangle_selection();
    ASSERT_EQ(editor->selection.count(), 2u);
    EXPECT_EQ(editor->selection[0].node.raw(), node("a"));
    EXPECT_EQ(editor->selection[1].node.raw(), node("b"));
    editor->on_pointer_release(1);
    EXPECT_EQ(editor->rectangle_active, 0u);
}

TEST_F(editor_ops_test_t, materials_replaced_entry_by_entry_and_the_map_marked_modified)
{
    edit_ctrl_u* editor = build_map(R"(node a 0 0 0
node b 20 0 0
node c 40 0 0
item road_item ab nodes=a,b centre_material=5
item road_item bc nodes=b,c centre_material=7
)");
    ASSERT_NE(editor, nullptr);
    // Selecting b matters: it belongs to both roads, which brings in material 7 as well as 5,
    // though c is not selected.
    editor->select_node(node("a"));
    editor->select_node(node("b"));
    array_dyn_t<uint32_t> found;
    editor->collect_materials(found);
    bool has5 = false, has7 = false;
    // Only the presence of both materials is checked, so their order and other entries in the list
    // do not matter.
    for (unsigned i = 0; i < found.count(); ++i) {
        has5 = has5 || found[i] == 5;
        has7 = has7 || found[i] == 7;
    }
    EXPECT_TRUE(has5 && has7);
    // The flag is reset so that the 1 checked at the end can only come from the replacement.
    editor->modified = 0;
    array_dyn_t<uint32_t> from, to;
    // The pairs are 5 to 7 and then 7 to 5. They are applied one after the other and do not swap:
    // ab goes from 5 to 7 and back to 5, bc goes from 7 to 5, and both roads end with 5.
    from.append(5);
    from.append(7);
    to.append(7);
    to.append(5);
    editor->replace_materials(from, to);
    EXPECT_EQ(as_road(item("ab"))->centre_material, 5u);
    EXPECT_EQ(as_road(item("bc"))->centre_material, 5u);
    EXPECT_EQ(editor->modified, 1u);
}

TEST_F(editor_ops_test_t, the_brush_paints_a_stamp_at_the_quad_under_the_cursor_and_the_add_modifier_removes_it)
{
    edit_ctrl_u* editor = build_map("node a 0 0 0\nnode b 20 0 0\nitem road_item ab nodes=a,b\n");
    ASSERT_NE(editor, nullptr);
    road_item_u* road = as_road(item("ab"));
    // The quad counts have to agree with the grid made below: two quads across need three columns
    // of vertices, one quad needs two.
    road->right.quad_count = 2;
    road->left.quad_count = 1;
    // The first cursor below points into step 1, which exists only if the road has at least two
    // steps.
    const uint32_t steps = road->get_build_step_count();
    ASSERT_GE(steps, 2u);
    // A hand-made terrain grid: the right side's columns 0..2 at z 0, 4, 8 and the left
    // side's columns 0..1 at z 0, -4, over x = 20 * step / steps.
    // The world's pool owns the segment: a rebuild of the road replaces it there.
    segment_t& segment = *new segment_t();
    // There is one more row of vertices than there are steps. With 4 steps, the right side would
    // have 3 * 5 = 15 vertices and the left side 2 * 5 = 10.
    const uint32_t right = (2 + 1) * (steps + 1), left = (1 + 1) * (steps + 1);
    // One block holds the piece arrays first and the vertices behind them. The arrays need
    // ROAD_PIECE_TERRAIN + 1 entries for the terrain piece's index to be valid.
    const size_t head = segment_t::piece_arrays_size(ROAD_PIECE_TERRAIN + 1, 0);
    void* block = mem_sys_alloc(head + (right + left) * sizeof(segment_vertex_t));
    ASSERT_NE(block, nullptr);
    segment.layout_pieces(block, ROAD_PIECE_TERRAIN + 1, 0);
    segment_vertex_t* grid = reinterpret_cast<segment_vertex_t*>(static_cast<uint8_t*>(block) + head);
    segment.vertex_data[ROAD_PIECE_TERRAIN] = grid;
    segment.vertex_counts[ROAD_PIECE_TERRAIN] = right + left;
    segment.terrain_run_count = right + left;
    // All rows of the right side come first, three vertices each, then the left side's rows of
    // two. For example, s 1 and k 2 on the right is entry 5, at z 8.
    for (uint32_t s = 0; s <= steps; ++s) {
        const float x = 20.0f * float(s) / float(steps);
        for (uint32_t k = 0; k <= 2; ++k)
            grid[s * 3 + k].position = vec3(x, 0.0f, 4.0f * float(k));
        for (uint32_t k = 0; k <= 1; ++k)
            grid[right + s * 2 + k].position = vec3(x, 0.0f, -4.0f * float(k));
    }
    segment.owner.set(road);
    road->segment = &segment;
    // The bounds enclose the whole hand-made grid, z -4 to 8, with 1 m of height on either side.
    road->bounds = kdop_box(vec3(0.0f, -1.0f, -4.0f), vec3(20.0f, 1.0f, 8.0f));
    // Once appended, the segment belongs to the pool. If there is no room, it is still the test's
    // own and is deleted here.
    if (!editor->segment_pool.append(&segment)) {
        delete &segment;
        FAIL() << "no room in the segment pool";
    }

    const float step_length = 20.0f / float(steps);
    // One and a half steps along x lies in step 1, and z 6 falls between the columns at 4 and 8,
    // the second quad on the right: lateral 2.
    editor->cursor = vec3(step_length * 1.5f, 0.0f, 6.0f);
    editor->update_stamp_brush();
    ASSERT_EQ(editor->brush_valid, 1u);
    EXPECT_EQ(editor->stamp_step, 1u);
    EXPECT_EQ(editor->stamp_lateral, 2);
    // Half a step along lies in step 0, and z -2 is in the first quad on the left. Laterals count
    // outward from 1, with a minus sign on the left, so this is -1.
    editor->cursor = vec3(step_length * 0.5f, 0.0f, -2.0f);
    editor->update_stamp_brush();
    ASSERT_EQ(editor->brush_valid, 1u);
    EXPECT_EQ(editor->stamp_step, 0u);
    EXPECT_EQ(editor->stamp_lateral, -1);

    // Entry 0 is the stamp's template and entry 1 its shader, as the checks on the placed stamp
    // show.
    editor->stamp_choice[0] = 3;
    editor->stamp_choice[1] = 9;
    // Choosing the Brush asks for the stamp in its dialog, which is closed at once: the
    // choice stays. A script answers it whether or not the test has a display.
    plat::dialog_script_t script;
    script.steps = {{plat::dialog_step_kind_t::close, 0, "", 0}};
    plat::dialog_set_script(&script);
    editor->set_tool(TOOL_BRUSH);
    // The script is a local variable, so it is taken out again as soon as the tool is set.
    plat::dialog_set_script(nullptr);
    // The tool must have opened exactly one dialog and used up the single close step.
    EXPECT_EQ(script.calls, (std::vector<std::string>{"modal 107"}));
    EXPECT_TRUE(script.steps.empty());
    // The press places the stamp at the step and lateral kept from the last brush update, 0 and
    // -1, provided the brush is marked valid.
    editor->brush_valid = 1;
    editor->on_pointer_press(1, 0);
    ASSERT_EQ(road->stamps.count(), 1u);
    const stamp_item_u* stamp = as_stamp(road->stamps.get(0));
    ASSERT_NE(stamp, nullptr);
    EXPECT_EQ(stamp->step, 0u);
    EXPECT_EQ(stamp->lateral, -1);
    EXPECT_EQ(stamp->template_index, 3);
    EXPECT_EQ(stamp->shader, 9);
    editor->on_pointer_press(1, 0);
    EXPECT_EQ(road->stamps.count(), 1u) << "a plain press on a stamp changes nothing";
    // The same spot is pressed a third time, so the modifier alone makes the difference between
    // leaving the stamp and removing it.
    editor->on_pointer_press(1, EDIT_MODIFIER_ADD);
    EXPECT_EQ(road->stamps.count(), 0u);
}

}  // namespace
