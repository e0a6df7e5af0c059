// editor prefab and signs dialog tests: "Prefab Edge Properties" (full and small) and "Signs Properties", driven by the dialog script
#include <gtest/gtest.h>

#include <functional>

#include "game/editor/dialogs/prefab_edge_dialog.h"
#include "game/editor/dialogs/signs_dialog.h"
#include "game/editor/edit_ctrl.h"
#include "game/management/item/prefab_item.h"
#include "game/management/item/road_item.h"
#include "game/management/item/sign_item.h"
#include "game/management/item/node_item.h"
#include "game/segments/segment.h"
#include "tests/game/editor/editor_dialog_fixture.h"

using namespace morva;

namespace {

// A crossing of four nodes, node 2 moved along x by the offset; with a fifth node when asked.
std::string crossing(const char* node_2_x, bool fifth = false)
{
    // Each node lies ten units from the centre. The order fixes the indices the tests use: node 2
    // is the one at z = 10, and its x goes into the source as the text given.
    std::string source = "node\nposition -10 0 0\ndirection 1 0 0\nnode\nposition 10 0 0\ndirection -1 0 0\n";
    source += std::string("node\nposition ") + node_2_x + " 0 10\ndirection 0 0 -1\n";
    source += "node\nposition 0 0 -10\ndirection 0 0 1\n";
    // The extra node comes last, so the first four keep their indices and places and only the node
    // count differs.
    if (fifth)
        source += "node\nposition 20 0 20\ndirection -1 0 0\n";
    return source;
}

// The entry the script logs for the refusal box. It is compared as text, so its spelling has to
// match the dialog's message letter for letter.
constexpr const char* INCOMPATIBLE = "ask The new prfab is not compatible with the original one !";

// Sets up four prefab definitions, each differing from definition 0 in one respect, and one prefab
// item. Steps such as pick, type and click are queued first and played when a dialog runs.
class prefab_dialog_test_t : public editor_dialog_fixture_t {
protected:
    void SetUp() override
    {
        editor_dialog_fixture_t::SetUp();
        if (HasFatalFailure())
            return;
        // Definition 0 is the reference: 1 moves node 2 by 0.01, 2 moves it by 0.02, and 3 leaves
        // the four nodes alone but adds a fifth.
        define_prefab(0, crossing("0"));
        define_prefab(1, crossing("0.01"));
        define_prefab(2, crossing("0.02"));
        define_prefab(3, crossing("0", true));
        prefab = as_prefab(add_item(KIT_prefab));
        ASSERT_NE(prefab, nullptr);
    }
    prefab_item_u* prefab = nullptr;
};

TEST_F(prefab_dialog_test_t, another_definition_is_taken_only_when_its_nodes_lie_within_a_centimetre)
{
    // One pick from the definition list, the definition index the prefab should have afterwards,
    // and whether the refusal box should appear.
    struct case_t {
        int pick;  // position in the list
        uint32_t kept;
        bool warned;
    };
    for (const case_t& c : {case_t{2, 0, true}, case_t{3, 0, true}, case_t{1, 1, false}}) {
        prefab->definition = 0;
        // The log is emptied each round; otherwise the refusal from the first pick would still be
        // found when the compatible one is checked.
        script.calls.clear();
        dialog_probe_t<prefab_edge_dialog_t> dialog(prefab);
        pick(1020, c.pick);
        // Closing with Cancel shows that an accepted definition is stored at the moment of the
        // pick: definition 1 stays although OK is never pressed.
        click(EDITOR_ID_CANCEL);
        dialog.do_modal();
        EXPECT_EQ(prefab->definition, c.kept) << c.pick;
        EXPECT_EQ(called(INCOMPATIBLE), c.warned) << c.pick;
        EXPECT_EQ(dialog.selection(1020), int(c.kept)) << "the old definition is selected again";
    }
    // The same rule asked of the check itself, without a dialog: 0.01 apart still passes, 0.02
    // does not, and a different node count fails even with the first four nodes equal.
    EXPECT_TRUE(prefab_definitions_compatible(&store->prefabs[0], &store->prefabs[1]));
    EXPECT_FALSE(prefab_definitions_compatible(&store->prefabs[0], &store->prefabs[2]));
    EXPECT_FALSE(prefab_definitions_compatible(&store->prefabs[0], &store->prefabs[3]));
}

TEST_F(prefab_dialog_test_t, per_node_values_survive_cancel_and_the_rotation_does_not)
{
    editor->modified = 0;
    // The node has to be picked before the values, since the quad count, coefficient, profile and
    // shader typed after it go to the node selected at that time.
    pick(1021, 2);         // node 2
    // 300 is 0x12C, so the count kept is 0x2C, or 44.
    type(1000, "300");     // quad count: the low byte
    type(1001, "2.5");
    pick(1023, 1);         // terrain profile "Hills"
    pick(1022, 2);         // terrain shader "rock.mat"
    pick(1027, 0);         // "Node 2" light: no traffic lights defined, nothing to pick
    type(1002, "45");
    click(EDITOR_ID_CANCEL);
    EXPECT_EQ(prefab->edit_properties(0), EDITOR_RESULT_CANCEL);
    EXPECT_EQ(prefab->quad_count(2), 300u & 0xFF);
    EXPECT_EQ(prefab->terrain_profile(2), 1u);
    EXPECT_FLOAT_EQ(prefab->profile_coef[2], 2.5f);
    EXPECT_EQ(prefab->terrain_material[2], 2);
    EXPECT_EQ(prefab->quad_count(0), 0u) << "other nodes keep theirs";
    EXPECT_EQ(prefab->rot_y, 0);
    // The map counts as changed despite the Cancel, because the per-node values were already
    // written.
    EXPECT_EQ(editor->modified, 1);

    // The queue was used up by the first dialog, so the rotation is typed again; this time OK
    // stores it.
    type(1002, "45");
    type(1005, "abc");
    click(EDITOR_ID_OK);
    EXPECT_EQ(prefab->edit_properties(0), EDITOR_RESULT_OK);
    EXPECT_EQ(prefab->rot_y, 45);
    EXPECT_EQ(prefab->rot_x, 0) << "a non-number keeps the value";
}

// A node's profile coefficient past 1000 either way is not taken: the map holds none.
TEST_F(prefab_dialog_test_t, a_profile_coefficient_past_1000_is_not_taken)
{
    prefab->profile_coef[2] = 2.5f;
    pick(1021, 2);
    type(1001, "-1001");
    click(EDITOR_ID_OK);
    // A refused value does not hold the dialog open: OK still closes it, with a warning and the
    // old coefficient in place.
    EXPECT_EQ(prefab->edit_properties(0), EDITOR_RESULT_OK);
    EXPECT_EQ(prefab->profile_coef[2], 2.5f);
    EXPECT_TRUE(m_messages.has("-1001 is outside -1000 to 1000: the value stays 2.5.", message_t::WARNING))
        << m_messages.all();
}

// A change the dialog makes at once reaches the map even after Cancel: the property press
// places the prefab again with its new definition and rebuilds its geometry.
TEST_F(prefab_dialog_test_t, the_property_press_rebuilds_a_prefab_changed_before_cancel)
{
    node_item_u* first = prefab->get_node(0);
    // The link makes the prefab the forward item of its first node, which is how the property
    // press below gets from the grabbed node to the prefab.
    prefab->link_nodes(first, nullptr);
    ASSERT_EQ(first->forward_item.get(), prefab);
    node_item_u* third = prefab->get_node(2);
    ASSERT_NE(third, nullptr);
    // Taken while definition 0 is in force, so the expected places below are offsets from it:
    // definition 1 should move node 2 by 0.01 in x.
    const vec3 placed = third->position;
    const struct {
        const char* name;
        std::function<void()> steps;
        float node_2_x;  // from where the definition put it
    } cases[] = {
        {"a compatible definition", [this] { pick(1020, 1); }, 0.01f},
        {"a node's quad count", [this] { pick(1021, 2), type(1000, "12"); }, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The first case leaves definition 1 behind, so every round goes back to definition 0
        // before its steps run.
        prefab->definition = 0;
        prefab->rotate(vec3(0.0f, 0.0f, 0.0f), nullptr);
        // Stands for the geometry already built. It is tied both ways, segment to owner and prefab
        // to segment, and its address is kept to tell a replacement from the original.
        segment_t* drawn = editor->alloc_segment();
        ASSERT_NE(drawn, nullptr);
        drawn->owner.set(prefab);
        prefab->segment = drawn;
        editor->modified = 0;
        editor->grabbed_node.set(first);
        c.steps();
        click(EDITOR_ID_CANCEL);
        editor->press_properties(0, 0);
        EXPECT_EQ(editor->modified, 1);
        EXPECT_NEAR(third->position.x, placed.x + c.node_2_x, 1e-4f) << "placed by its definition";
        EXPECT_NE(prefab->segment, drawn) << "the old geometry is rebuilt";
        // The check above also passes when no segment is left, so the pointer is tested before the
        // rebuilt one is given back to the pool.
        if (prefab->segment)
            editor->free_segment(prefab->segment);
    }
}

TEST_F(prefab_dialog_test_t, the_small_dialog_clamps_the_origin_to_the_last_node)
{
    // Past the end for a prefab of four nodes, whose origins run from 0 to 3. The dialog shows 3,
    // and OK writes it back to the item.
    prefab->origin = 7;
    dialog_probe_t<prefab_edge_small_dialog_t> dialog(prefab);
    click(EDITOR_ID_OK);
    EXPECT_EQ(dialog.do_modal(), EDITOR_RESULT_OK);
    EXPECT_EQ(dialog.selected(1022), "3");
    EXPECT_EQ(dialog.items(1022).size(), 4u);
    EXPECT_EQ(prefab->origin, 3);
}

// Starts from a road without signs; each test adds as many as it needs.
class signs_dialog_test_t : public editor_dialog_fixture_t {
protected:
    void SetUp() override
    {
        editor_dialog_fixture_t::SetUp();
        if (HasFatalFailure())
            return;
        road = add_road();
        ASSERT_NE(road, nullptr);
    }
    // n signs on the road.
    void add_signs(unsigned n)
    {
        // Grows the list one slot at a time and fills the new last slot. A failed ASSERT leaves
        // only this helper, not the calling test.
        for (unsigned i = 0; i < n; ++i) {
            ASSERT_TRUE(road->signs.resize(road->signs.count() + 1));
            road->signs.last() = sign_item_u::create_instance(road->get_system());
        }
    }
    sign_item_u* sign(unsigned i) const { return as_sign(road->signs.get(i)); }
    road_item_u* road = nullptr;
};

TEST_F(signs_dialog_test_t, a_road_without_signs_opens_with_the_sign_controls_disabled)
{
    dialog_probe_t<signs_dialog_t> dialog(road);
    click(EDITOR_ID_OK);
    EXPECT_EQ(dialog.do_modal(), EDITOR_RESULT_OK);
    EXPECT_TRUE(dialog.items(1070).empty());
    for (int id : {1020, 1021, 1022, 1000, 1092, 1095, 1103})
        EXPECT_FALSE(dialog.enabled(id)) << id;
    // The definition list is filled even though it is disabled: the three definitions come first,
    // then the separator as entry 3.
    EXPECT_EQ(dialog.items(1020), (std::vector<std::string>{"(none)", "(none)", "(none)", "-------"}));
}

TEST_F(signs_dialog_test_t, add_lists_and_selects_the_new_sign)
{
    add_signs(3);
    editor->modified = 0;
    dialog_probe_t<signs_dialog_t> dialog(road);
    click(1050);
    close_box();
    dialog.do_modal();
    ASSERT_EQ(road->signs.count(), 4u);
    // Signs are numbered from zero, so the fourth one is "Sign #03".
    EXPECT_EQ(dialog.selected(1070), "Sign #03");
    EXPECT_EQ(dialog.current_sign, 3);
    EXPECT_FLOAT_EQ(sign(3)->position, 0.5f);
    EXPECT_TRUE(dialog.enabled(1020));
    EXPECT_EQ(editor->modified, 1);

    click(1051);  // nothing selected: nothing removed
    pick(1070, 1);
    click(1051);
    close_box();
    signs_dialog_t again(road);
    again.do_modal();
    // Four signs less one: had the first press, made with nothing selected, removed a sign too,
    // two would be left.
    EXPECT_EQ(road->signs.count(), 3u);
}

TEST_F(signs_dialog_test_t, a_definition_kind_presets_the_arrows_of_all_three_boards)
{
    add_signs(1);
    // The low six bits hold two bits per board, board 0 lowest, with 0 none, 1 left, 2 right and 3
    // straight; 0x3F is therefore straight on all three.
    sign(0)->flags = 0x3F | 0x100;  // every arrow straight, board 0 to the north
    pick(1070, 0);
    pick(1020, 2);  // the kind 2 definition
    close_box();
    signs_dialog_t dialog(road);
    dialog.do_modal();
    EXPECT_EQ(sign(0)->model, 2u);
    // 0x2D is 10 11 01 in binary: board 0 left, board 1 straight, board 2 right.
    EXPECT_EQ(sign(0)->flags & 0x3F, 0x2Du) << "left, straight, right";
    EXPECT_EQ(sign(0)->flags & 0xF00, 0x100u) << "directions stay";

    pick(1070, 0);
    pick(1020, 1);  // kind 1: straight, right, none
    pick(1020, 3);  // "-------" changes nothing
    close_box();
    signs_dialog_t again(road);
    again.do_modal();
    EXPECT_EQ(sign(0)->model, 1u);
    // 0x0B is 00 10 11: board 0 straight, board 1 right, board 2 none. The model is still 1, so
    // the separator picked afterwards was ignored.
    EXPECT_EQ(sign(0)->flags & 0x3F, 0x0Bu);
}

TEST_F(signs_dialog_test_t, an_arrow_on_board_two_leaves_the_other_boards)
{
    add_signs(1);
    sign(0)->flags = 0x3 | 0x30;  // board 0 straight, board 2 straight
    pick(1070, 0);
    // The board button comes first because the arrow and direction buttons act on the current
    // board. The caption "#2" is board index 1.
    click(1093);   // board "#2"
    click(1096);   // "Left"
    click(1101);   // "E"
    type(1001, "2.5");
    click(1130);   // "Follow Road Dir"
    close_box();
    dialog_probe_t<signs_dialog_t> dialog(road);
    dialog.do_modal();
    EXPECT_EQ(sign(0)->board_arrow(0), 3u);
    // Board 1 had no arrow in 0x33, so the 1 found here can only come from the "Left" press.
    EXPECT_EQ(sign(0)->board_arrow(1), 1u);
    EXPECT_EQ(sign(0)->board_arrow(2), 3u);
    EXPECT_EQ(sign(0)->board_direction(1), 2u);
    EXPECT_FLOAT_EQ(sign(0)->height, 2.5f);
    EXPECT_TRUE(sign(0)->flags & SIGN_FOLLOW_SLOPE);
    EXPECT_EQ(dialog.current_board, 1);
}

// A sign stands up to a road's length before or past its road and no farther beside or
// above it than the world's diagonal: a place past those is not taken, the sign keeps its own.
TEST_F(signs_dialog_test_t, a_place_the_map_cannot_hold_is_not_taken)
{
    add_signs(1);
    sign(0)->offset = 6.0f;
    sign(0)->position = 0.25f;
    pick(1070, 0);
    // The offset and the position are each typed out of range, while the height sits exactly on
    // its lower limit and is taken, which shows that the limit is inclusive.
    type(1000, "1e18");
    type(1002, "2.5");
    type(1001, "-346410");
    type(1003, "720");
    close_box();
    signs_dialog_t dialog(road);
    dialog.do_modal();
    EXPECT_EQ(sign(0)->offset, 6.0f);
    EXPECT_EQ(sign(0)->position, 0.25f);
    EXPECT_EQ(sign(0)->height, -346410.0f);
    // A full two turns is stored as typed, not reduced to a single turn.
    EXPECT_EQ(sign(0)->rotation, 720.0f);
    EXPECT_TRUE(m_messages.has("1e+18 is outside -346410 to 346410: the value stays 6.", message_t::WARNING))
        << m_messages.all();
    EXPECT_TRUE(m_messages.has("2.5 is outside -1 to 2: the value stays 0.25.", message_t::WARNING))
        << m_messages.all();
}

TEST_F(signs_dialog_test_t, the_opener_selects_the_sign_it_names)
{
    add_signs(2);
    dialog_probe_t<signs_dialog_t> dialog(road);
    // The opener passes the sign's address through the dialog's user value. It has to be set
    // before the dialog runs, as the selection is made on opening.
    dialog.user_value = reinterpret_cast<intptr_t>(road->signs.get(1));
    close_box();
    dialog.do_modal();
    EXPECT_EQ(dialog.selected(1070), "Sign #01");
    EXPECT_TRUE(dialog.checked(1092)) << "board #1 shown";
}

TEST_F(signs_dialog_test_t, edit_signs_on_a_road_opens_the_signs_dialog)
{
    // One script serves both dialogs in turn: this press in the road's own dialog brings up the
    // signs dialog.
    click(EDITOR_ID_SECOND);
    close_box();
    EXPECT_EQ(road->edit_properties(0), 1);
    EXPECT_TRUE(called("modal 100"));
    EXPECT_TRUE(called("modal 104"));
}

TEST_F(signs_dialog_test_t, a_grabbed_sign_opens_its_roads_dialog_with_it_selected)
{
    add_signs(3);
    editor->modified = 0;
    // The sign and its road are set together: the road is what the dialog edits, the sign is what
    // it selects. The property press lets go of both.
    editor->grabbed_sign.set(sign(2));
    editor->grabbed_sign_road.set(road);
    // The height typed goes to the selected sign at once.
    type(1001, "3.5");
    close_box();
    editor->press_properties(0, 0);
    EXPECT_TRUE(called("modal 104"));
    EXPECT_FLOAT_EQ(sign(2)->height, 3.5f) << "the grabbed sign is the selected one";
    EXPECT_NE(sign(0)->height, 3.5f);
    EXPECT_EQ(editor->grabbed_sign.get(), nullptr);
    EXPECT_EQ(editor->grabbed_sign_road.get(), nullptr);
    EXPECT_EQ(editor->modified, 1);

    // A terrain-only road has no signs to edit.
    script.calls.clear();
    // The assignment replaces all the road's flags. The press then opens no signs dialog but still
    // releases the grabbed sign.
    road->flags = ROAD_TERRAIN;
    editor->grabbed_sign.set(sign(0));
    editor->grabbed_sign_road.set(road);
    editor->press_properties(0, 0);
    EXPECT_FALSE(called("modal 104"));
    EXPECT_EQ(editor->grabbed_sign.get(), nullptr);
}

}  // namespace
