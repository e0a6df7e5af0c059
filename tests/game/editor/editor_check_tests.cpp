// editor check tests: the map check and repair, creating and deleting items, undo of added items by id, the New Item tool's clicks and rebuild all on maps built from map sources
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/editor/edit_overlays.h"
#include "game/editor/editor_names.h"
#include "game/management/item/items.h"
#include "game/management/item/kdop_item.h"
#include "game/management/item/model_item.h"
#include "game/management/item/node_item.h"
#include "game/management/item/prefab_item.h"
#include "game/management/item/road_item.h"
#include "platform/dialog/dialog_script.h"
#include "tests/game/editor/editor_map_fixture.h"

using namespace morva;

namespace {

// Adds the release of the dialog script to the map fixture, along with two helpers. A test's
// script is a local object that is gone by the time TearDown runs, so the platform must not keep
// its address any longer.
class editor_check_test_t : public editor_map_fixture_t {
protected:
    void TearDown() override
    {
        // The script is dropped before the base class tears down the editor, so no dialog call
        // made there can reach it.
        plat::dialog_set_script(nullptr);
        editor_map_fixture_t::TearDown();
    }
    // Whether any node of the map still refers to the item (alive or not).
    static bool referred(const edit_ctrl_u* editor, const kdop_item_u* item)
    {
        // The item is compared by address and not followed, which allows a pointer to an item that
        // was already deleted. Empty node slots are skipped.
        for (unsigned i = 0; i < editor->nodes.count(); ++i)
            if (const node_item_u* n = editor->nodes.get(i))
                if (n->forward_item.raw() == item || n->backward_item.raw() == item)
                    return true;
        return false;
    }
    // Compares by distance, with a tolerance of 1 mm.
    static bool near(const vec3& a, const vec3& b) { return (a - b).length() < 1e-3f; }
};

// Removing an item moves the later ones down, so the check has to look at the same index again.
// Both short roads are therefore reported as number 0; stepping on after the first removal would
// pass over the second road.
TEST_F(editor_check_test_t, too_short_edges_go_at_the_same_index_and_one_of_two_and_a_half_metres_stays)
{
    edit_ctrl_u* editor = build_map(R"(node a 0 0 0
node b 20 0 0
node c 0 0 50
node d 20 0 50
node e 0 0 100
node f 20 0 100
item road_item first nodes=a,b
item road_item second nodes=c,d
item road_item kept nodes=e,f
)");
    ASSERT_NE(editor, nullptr);
    // The check reads the lengths the roads measured.
    as_road(item("first"))->length = 2.49f;
    as_road(item("second"))->length = 1.0f;
    road_item_u* kept = as_road(item("kept"));
    kept->length = 2.5f;
    // This node belongs to the road that stays, so an empty selection afterwards is the work of
    // the check and not a result of the node's removal.
    editor->select_node(node("e"));
    // Messages from building the map are dropped, so the counts below cover the check alone.
    m_messages.entries.clear();
    editor->check_and_repair();
    ASSERT_EQ(editor->items.count(), 1u);
    EXPECT_EQ(editor->items.get(0), kept);
    EXPECT_EQ(m_messages.count_of("Road edge # 0 is too small and will be deleted ..."), 2u)
        << "the second short road is looked at in the first one's place: " << m_messages.all();
    EXPECT_TRUE(m_messages.has("Road edge # 0 is too small", message_t::ERROR));
    EXPECT_EQ(editor->nodes.count(), 2u) << "the short roads' nodes went with them";
    EXPECT_EQ(editor->selection.count(), 0u) << "the check clears the selection";
    // The nodes leave together with their roads, so the later search for orphans finds nothing to
    // report.
    EXPECT_EQ(m_messages.count_of("orphaned"), 0u);
}

// A link has two sides: the item lists its nodes, and a node names the item through its forward or
// backward link. The map gets one break on either side plus a node without any item, and only the
// intact road with its two nodes may remain.
TEST_F(editor_check_test_t, orphaned_and_wrongly_joined_nodes_and_items_their_nodes_do_not_name_are_removed)
{
    edit_ctrl_u* editor = build_map(R"(node a 0 0 0
node b 20 0 0
node lone 50 0 50
node c 0 0 100
node d 20 0 100
node stray 60 0 100
item road_item broken nodes=a,b
item road_item good nodes=c,d
)");
    ASSERT_NE(editor, nullptr);
    // Both pointers are taken before the check; afterwards the one to the broken road serves only
    // as an address to compare.
    kdop_item_u* broken = item("broken");
    kdop_item_u* good = item("good");
    // b no longer names the road that ends at it; stray names a road that does not list it.
    node("b")->backward_item.clear();
    // The road already lists c and d, so this adds a link from the node's side only. The road
    // itself stays sound and must survive when stray is removed.
    node("stray")->backward_item.set(good);
    m_messages.entries.clear();
    editor->check_and_repair();
    EXPECT_TRUE(m_messages.has("Item 0 has inconsistent linkage", message_t::ERROR)) << m_messages.all();
    ASSERT_EQ(editor->items.count(), 1u);
    EXPECT_EQ(editor->items.get(0), good);
    EXPECT_FALSE(referred(editor, broken)) << "no node keeps a link to the removed item";
    // a and b go with the broken road; then lone is an orphan and stray wrongly joined.
    EXPECT_TRUE(m_messages.has("was orphaned and removed.", message_t::MESSAGE)) << m_messages.all();
    EXPECT_TRUE(m_messages.has("was icorrectly connected and removed.", message_t::MESSAGE)) << m_messages.all();
    ASSERT_EQ(editor->nodes.count(), 2u);
    // The survivors close up and keep their order: c and d move from indices 3 and 4 to 0 and 1.
    EXPECT_EQ(editor->nodes.get(0), node("c"));
    EXPECT_EQ(editor->nodes.get(1), node("d"));
}

TEST_F(editor_check_test_t, the_orphan_message_names_the_node_index)
{
    edit_ctrl_u* editor = build_map("node a 0 0 0\nnode b 20 0 0\nnode lone 5 0 40\nitem road_item ab nodes=a,b\n");
    ASSERT_NE(editor, nullptr);
    m_messages.entries.clear();
    // The lone node is the third one in the source, so its index is 2. The two nodes before it
    // belong to a road and stay, which leaves that index unchanged until the message is written.
    editor->check_and_repair();
    EXPECT_TRUE(m_messages.has("Node 2 was orphaned and removed.", message_t::MESSAGE)) << m_messages.all();
    EXPECT_EQ(editor->nodes.count(), 2u);
    EXPECT_EQ(editor->items.count(), 1u);
}

// A refused call must return -1 and leave no trace: no item, no node, no undo step, no changed
// selection and no half-made link. The accepted call at the end shows the same state after a
// success.
TEST_F(editor_check_test_t, create_edge_refuses_a_self_loop_a_second_prefab_start_and_an_occupied_end)
{
    edit_ctrl_u* editor = build_map(R"(node a 0 0 0
node b 20 0 0
node free 40 0 30
node far 80 0 30
item road_item ab nodes=a,b
)");
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(temp_mounted);
    // A node that no refused case uses is selected, so a refusal that touched the selection would
    // be noticed.
    editor->select_node(node("far"));
    // A node holds at most one forward and one backward item. The prefab is refused because a
    // already starts the road, and the last road because b already ends it. The prefab case passes
    // no end node.
    const struct {
        const char* name;
        node_item_u* start;
        node_item_u* end;
        uint32_t type;
    } refused[] = {
        {"a road from a node to itself", node("free"), node("free"), KIT_road},
        {"a prefab on a node with a forward item", node("a"), nullptr, KIT_prefab},
        {"an end with a backward item", node("free"), node("b"), KIT_road},
    };
    for (const auto& c : refused) {
        EXPECT_EQ(editor->create_edge(c.start, c.end, c.type), -1) << c.name;
        EXPECT_EQ(editor->items.count(), 1u) << c.name;
        EXPECT_EQ(editor->nodes.count(), 4u) << c.name;
        EXPECT_EQ(editor->undo_counter, 0u) << c.name;
        ASSERT_EQ(editor->selection.count(), 1u) << c.name;
        EXPECT_EQ(editor->selection[0].node.raw(), node("far")) << c.name;
        // In the first and third case this node would be the start, so a link left here would mean
        // the start was joined before the end was checked.
        EXPECT_FALSE(node("free")->forward_item.get()) << c.name;
    }
    // A road from the free node to the far one is made, recorded and selected at its start.
    editor->templates[3].set(create_item_by_type(KIT_road));
    road_item_u* held = as_road(editor->template_item(KIT_road));
    ASSERT_NE(held, nullptr);
    held->material = 0x77;
    // On success the result is the index of the new item, 1 after the existing road. The start
    // node then names the road as its forward item and the end node as its backward item.
    EXPECT_EQ(editor->create_edge(node("free"), node("far"), KIT_road), 1);
    road_item_u* made = as_road(editor->items.get(1));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->material, 0x77u) << "the template's settings";
    EXPECT_EQ(made->get_node(0), node("free"));
    EXPECT_EQ(made->get_node(1), node("far"));
    EXPECT_EQ(node("free")->forward_item.get(), made);
    EXPECT_EQ(node("far")->backward_item.get(), made);
    EXPECT_EQ(editor->undo_counter, 1u);
    ASSERT_EQ(editor->selection.count(), 1u);
    EXPECT_EQ(editor->selection[0].node.raw(), node("free"));
}

TEST_F(editor_check_test_t, two_undos_from_five_read_steps_four_then_three)
{
    edit_ctrl_u* editor = build_map("node a 0 0 0\nnode b 20 0 0\nitem road_item ab nodes=a,b\n");
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(temp_mounted);
    node_item_u* a = node("a");
    editor->select_node(a);
    // The counter is the number of the next step to write. Starting at 3 shows that undo goes by
    // this number and not by how many steps the test wrote.
    editor->undo_counter = 3;
    // A step records the state at the moment it is written: step 3 holds x = 3 and step 4 holds x
    // = 4. The later 9 is in no step, so the first undo discards it.
    a->position = vec3(3.0f, 0.0f, 0.0f);
    ASSERT_TRUE(editor->write_undo_step(UNDO_POSITIONS));  // step 3
    a->position = vec3(4.0f, 0.0f, 0.0f);
    ASSERT_TRUE(editor->write_undo_step(UNDO_POSITIONS));  // step 4
    ASSERT_EQ(editor->undo_counter, 5u);
    a->position = vec3(9.0f, 0.0f, 0.0f);
    // Undo reads the step just below the counter and then leaves the counter on that number: from
    // 5 it reads 4, and from 4 it reads 3.
    editor->undo();
    EXPECT_EQ(editor->undo_counter, 4u);
    EXPECT_TRUE(near(a->position, vec3(4.0f, 0.0f, 0.0f)));
    editor->undo();
    EXPECT_EQ(editor->undo_counter, 3u);
    EXPECT_TRUE(near(a->position, vec3(3.0f, 0.0f, 0.0f)));
}

// Three steps are written: 0 for the creation, 1 for the deletion and 2 for the move. They are
// undone in reverse, and by the time step 0 is read the created road is no longer at the index it
// had.
TEST_F(editor_check_test_t, undo_after_create_edge_and_two_other_edits_deletes_the_created_item_by_its_id)
{
    edit_ctrl_u* editor = build_map(R"(node c 0 0 50
node d 20 0 50
node a 0 0 0
node b 30 0 0
item road_item cd nodes=c,d
)");
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(temp_mounted);
    // Serials are noted because the indices change: the created road goes from 1 to 0, and the
    // restored one comes back at 1.
    const uint32_t cd = item("cd")->serial;
    ASSERT_EQ(editor->create_edge(node("a"), node("b"), KIT_road), 1);
    const uint32_t created = editor->items.get(1)->serial;
    // Edit 1 deletes the road before it (the created one moves to index 0); edit 2 moves a.
    editor->clear_selection();
    editor->select_node(node("c"));
    editor->delete_selection();
    ASSERT_EQ(editor->items.count(), 1u);
    ASSERT_EQ(editor->items.get(0)->serial, created);
    editor->select_node(node("a"));
    // The step is written before the move, so it holds the old position that the first undo must
    // bring back.
    ASSERT_TRUE(editor->write_undo_step(UNDO_POSITIONS));
    node("a")->position = vec3(0.0f, 0.0f, -5.0f);
    ASSERT_EQ(editor->undo_counter, 3u);

    editor->undo();
    EXPECT_TRUE(near(node("a")->position, vec3(0.0f, 0.0f, 0.0f)));
    editor->undo();
    ASSERT_EQ(editor->items.count(), 2u) << "the deleted road is back, after the created one";
    EXPECT_EQ(editor->items.get(1)->serial, cd);
    // Reset here so that the flag read below is the work of the last undo.
    editor->modified = 0;
    editor->undo();
    ASSERT_EQ(editor->items.count(), 1u);
    // Going by index 1 would have deleted the restored road, which now stands where the created
    // one was made.
    EXPECT_EQ(editor->items.get(0)->serial, cd) << "the item of the recorded id went, not the one at its index";
    EXPECT_EQ(editor->find_item_by_serial(created), nullptr);
    EXPECT_EQ(editor->undo_counter, 0u);
    EXPECT_EQ(editor->modified, 1u);
    EXPECT_EQ(editor->nodes.count(), 2u) << "a and b went with the created road";
}

// A node where a prefab and a road meet has the prefab behind it and the road ahead. When the road
// goes, the prefab becomes the node's forward item again and the node's direction is reversed.
TEST_F(editor_check_test_t, deleting_an_edge_turns_a_prefab_behind_its_start_forward_and_keeps_shared_nodes)
{
    edit_ctrl_u* editor = build_map(R"(node p 100 0 0
node e 140 0 0
node x 160 0 0
item prefab_item junction nodes=p definition=0
)");
    ASSERT_NE(editor, nullptr);
    prefab_item_u* prefab = static_cast<prefab_item_u*>(item("junction"));
    // The source names only p; the prefab's second node comes from its definition and is fetched
    // here as the start of the new road.
    node_item_u* q = prefab->get_node(1);
    ASSERT_NE(q, nullptr);
    ASSERT_EQ(editor->create_edge(q, node("e"), KIT_road), 1);
    kdop_item_u* road = editor->items.get(1);
    ASSERT_EQ(q->forward_item.get(), road);
    ASSERT_EQ(q->backward_item.get(), prefab) << "the prefab arrives at the road's start";
    ASSERT_EQ(editor->create_edge(node("e"), node("x"), KIT_road), 2);
    // Taken while the road still exists, because the deletion turns the direction round.
    const vec3 direction = q->direction;
    const unsigned nodes = editor->nodes.count();

    // The edge to delete is found through the grabbed node: it is the forward item, the road from
    // q to e.
    editor->grabbed_node.set(q);
    editor->modified = 0;
    editor->delete_grabbed_edge();
    ASSERT_EQ(editor->items.count(), 2u);
    EXPECT_EQ(q->forward_item.get(), prefab) << "the prefab leaves from the node again";
    EXPECT_FALSE(q->backward_item.get());
    EXPECT_TRUE(near(q->direction, -direction));
    EXPECT_EQ(q->flags & NF_ITEM_START, 0u);
    EXPECT_TRUE(node("e")->is_alive()) << "e keeps the second road";
    EXPECT_FALSE(node("e")->backward_item.get());
    // Neither end is left without an item: q still belongs to the prefab and e to the second road,
    // so no node is removed.
    EXPECT_EQ(editor->nodes.count(), nodes);
    EXPECT_EQ(editor->modified, 1u);
    // Two creations and the deletion make three steps.
    EXPECT_EQ(editor->undo_counter, 3u) << "the deletion wrote its step";
    editor->undo();
    ASSERT_EQ(editor->items.count(), 3u);
    // A restored item is added at the end of the list, so the road returns at index 2 and not at
    // its former 1.
    EXPECT_EQ(node("e")->backward_item.get(), editor->items.get(2)) << "the road is back between q and e";
}

// A map without roads keeps its start at the origin, off everything a truck can stand on;
// its first road carries the start to its middle. Later roads leave it, and so does the
// first road of a map whose start was placed with the tool.
TEST_F(editor_check_test_t, the_first_road_of_a_map_carries_its_start_unless_the_start_was_placed)
{
    edit_ctrl_u* editor = build_map("");
    ASSERT_NE(editor, nullptr);
    // Clearing the hovered node makes the click land on open ground, so a new node is made there
    // instead of an existing one being picked up.
    auto click = [&](const vec3& at) {
        editor->hovered_node.clear();
        editor->cursor = at;
        editor->on_pointer_press(1, 0);
        editor->on_pointer_release(1);
    };
    // Lays one separate road. The road tool goes on from the last end, so it is put away after two
    // clicks; otherwise the next road would begin with a joining piece.
    auto road = [&](const vec3& a, const vec3& b) {
        editor->set_tool(TOOL_NEW_ITEM);
        editor->set_new_item_type(KIT_road);
        click(a);
        click(b);
        editor->set_tool(TOOL_NONE);
    };
    editor->modified = 0;
    editor->new_map();
    EXPECT_EQ(editor->start_position, vec3(0.0f, 0.0f, 0.0f));
    road(vec3(-50.0f, 0.0f, 60.0f), vec3(70.0f, 0.0f, 60.0f));
    ASSERT_EQ(editor->items.count(), 1u);
    // The middle of the road: (-50 + 70) / 2 = 10 in x, and 60 in z.
    EXPECT_NEAR(editor->start_position.x, 10.0f, 0.01f);
    EXPECT_NEAR(editor->start_position.z, 60.0f, 0.01f);
    if (editor->overlays) {
        EXPECT_GT(editor->overlays->marker[0].z, 50.0f) << "the marker follows the start";
    }
    // Its middle would be at x = 250, far from the 10 that has to stay.
    road(vec3(200.0f, 0.0f, 0.0f), vec3(300.0f, 0.0f, 0.0f));
    ASSERT_EQ(editor->items.count(), 2u);
    EXPECT_NEAR(editor->start_position.x, 10.0f, 0.01f) << "a second road leaves the start";

    editor->modified = 0;
    editor->new_map();
    // The start is placed before any road exists, and away from the middle (10, 60) of the road
    // that follows, so a start that was carried along would show.
    editor->set_tool(TOOL_PLACE_START);
    click(vec3(-20.0f, 0.0f, -30.0f));
    road(vec3(-50.0f, 0.0f, 60.0f), vec3(70.0f, 0.0f, 60.0f));
    EXPECT_EQ(editor->start_position, vec3(-20.0f, 0.0f, -30.0f)) << "a placed start stays";
}

TEST_F(editor_check_test_t, new_item_clicks_chain_roads_and_put_other_items_on_new_nodes)
{
    // The distant road takes index 0, so the items made by clicks begin at index 1.
    edit_ctrl_u* editor = build_map("node far 500 0 500\nnode far2 520 0 500\nitem road_item keep nodes=far,far2\n");
    ASSERT_NE(editor, nullptr);
    editor->set_tool(TOOL_NEW_ITEM);
    editor->set_new_item_type(KIT_road);
    editor->new_node_height = 4.0f;
    auto click = [&](const vec3& at) {
        editor->hovered_node.clear();
        editor->cursor = at;
        editor->on_pointer_press(1, 0);
        editor->on_pointer_release(1);
    };
    click(vec3(0.0f, 0.0f, 0.0f));
    // State 1 means that one end is set and the tool waits for the next; the first click makes no
    // item yet.
    EXPECT_EQ(editor->button_state, 1u);
    EXPECT_EQ(editor->items.count(), 1u);
    click(vec3(30.0f, 0.0f, 0.0f));
    click(vec3(60.0f, 0.0f, 10.0f));
    // The second click closes the first road and at once starts the next, so n clicks in a row
    // give n - 1 roads.
    ASSERT_EQ(editor->items.count(), 3u) << "two roads from three clicks";
    kdop_item_u* first = editor->items.get(1);
    kdop_item_u* second = editor->items.get(2);
    EXPECT_EQ(first->get_node(1), second->get_node(0)) << "the chain goes on from the end";
    EXPECT_FLOAT_EQ(first->get_node(0)->position.y, 4.0f) << "new ends take the default height";
    EXPECT_EQ(editor->button_state, 1u);
    EXPECT_EQ(editor->pending_node.get(), second->get_node(1));
    // A click within 2.5 m of the pending end ends the chain and drops nothing made.
    const unsigned nodes = editor->nodes.count();
    // On the ground this is 1 m from the end at (60, 10). The height must not count: the node lies
    // 4 m up, which would make the straight distance about 4.1 m.
    click(vec3(61.0f, 0.0f, 10.0f));
    EXPECT_EQ(editor->items.count(), 3u);
    EXPECT_EQ(editor->button_state, 0u);
    EXPECT_EQ(editor->nodes.count(), nodes) << "no unused node stays";

    // Models: one click each, on a node of their own even at the same point.
    editor->set_new_item_type(KIT_model);
    // A model needs a single node, so the tool returns to state 0 after each click. A second click
    // at the same point must not reuse the first model's node.
    click(vec3(200.0f, 0.0f, 0.0f));
    click(vec3(200.0f, 0.0f, 0.0f));
    ASSERT_EQ(editor->items.count(), 5u);
    EXPECT_NE(editor->items.get(3)->get_node(0), editor->items.get(4)->get_node(0));
    EXPECT_EQ(editor->items.get(4)->get_type(), uint32_t(KIT_model));
    EXPECT_EQ(editor->button_state, 0u);
    EXPECT_EQ(editor->modified, 1u);
}

TEST_F(editor_check_test_t, rebuild_all_shows_each_edge_with_its_share_and_marks_the_map_modified)
{
    edit_ctrl_u* editor = build_map(R"(node a 0 0 0
node b 20 0 0
node c 40 0 0
node d 60 0 0
item road_item ab nodes=a,b
item road_item bc nodes=b,c
item road_item cd nodes=c,d
)");
    ASSERT_NE(editor, nullptr);
    // The script records the dialog calls as text, which lets the test read the progress lines in
    // order.
    plat::dialog_script_t script;
    plat::dialog_set_script(&script);
    // The bounds are measured afresh.
    for (unsigned i = 0; i < 3; ++i)
        editor->items.get(i)->bounds = kdop_empty();
    editor->modified = 0;
    m_messages.entries.clear();
    editor->rebuild_all();
    std::vector<std::string> progress;
    // Only the calls that begin with the nine characters of the prefix are kept, and the prefix is
    // cut off.
    for (const std::string& call : script.calls)
        if (call.rfind("progress ", 0) == 0)
            progress.push_back(call.substr(9));
    // The share is the index over the count, rounded down: 1 of 3 gives 33 and 2 of 3 gives 66. It
    // is shown before the edge is rebuilt, so 100 does not appear.
    EXPECT_EQ(progress, (std::vector<std::string>{"Rebuilding edge 0 of 3 (0%)", "Rebuilding edge 1 of 3 (33%)",
                                                  "Rebuilding edge 2 of 3 (66%)"}));
    // The progress window has to be opened before the first line is sent to it.
    EXPECT_EQ(script.calls.front(), "modeless 121");
    EXPECT_EQ(editor->modified, 1u);
    EXPECT_TRUE(m_messages.has("Rebuilding whole map. Please wait....", message_t::MESSAGE));
    EXPECT_TRUE(m_messages.has("Rebuild done.", message_t::MESSAGE));
    for (unsigned i = 0; i < 3; ++i)
        EXPECT_LT(editor->items.get(i)->bounds.minimum[0], editor->items.get(i)->bounds.maximum[0]) << i;
}

}  // namespace
