// editor road dialog tests: "Road Edge Properties" on a road of the current editor, driven by the dialog script
#include <gtest/gtest.h>

#include "game/editor/dialogs/road_edge_dialog.h"
#include "game/editor/edit_ctrl.h"
#include "game/management/item/items.h"
#include "game/management/item/node_item.h"
#include "game/management/item/road_item.h"
#include "game/management/item/stamp_item.h"
#include "game/segments/segment.h"
#include "mvcore/units/unit_system.h"
#include "tests/game/editor/editor_dialog_fixture.h"

using namespace morva;

namespace {

constexpr int ID_HEIGHT_LEFT = 1004, ID_HEIGHT_RIGHT = 1005;
constexpr int ID_MODEL_DIST_LEFT = 1011, ID_RAILING_OFFSET_LEFT = 1006;
constexpr int ID_QUADS_LEFT = 1000, ID_COEF_LEFT = 1001;
constexpr int ID_LOOK = 1020, ID_MATERIAL = 1021, ID_CENTRE = 1032;
constexpr int ID_TERRAIN = 1104, ID_CITY_ROAD = 1103;

class road_dialog_test_t : public editor_dialog_fixture_t {
protected:
    void SetUp() override
    {
        editor_dialog_fixture_t::SetUp();
        road = add_road();
        ASSERT_NE(road, nullptr);
    }
    // The dialog on the road with the steps queued so far; its result.
    int run()
    {
        dialog_probe_t<road_edge_dialog_t> dialog(road);
        const int result = dialog.do_modal();
        shown = dialog.text(ID_RAILING_OFFSET_LEFT);
        return result;
    }

    road_item_u* road = nullptr;
    std::string shown;
};

TEST_F(road_dialog_test_t, centimetres_come_from_the_typed_digits_and_show_as_metres)
{
    struct case_t {
        const char* typed;
        int16_t stored;
        const char* shown_after;
    };
    for (const case_t& c : {case_t{"1.239", 123, "1.23000"}, case_t{"0.29", 29, "0.29000"},
                            case_t{"-0.5", -50, "-0.50000"}, case_t{"2", 200, "2.00000"}}) {
        type(ID_RAILING_OFFSET_LEFT, c.typed);
        click(EDITOR_ID_OK);
        EXPECT_EQ(run(), EDITOR_RESULT_OK);
        EXPECT_EQ(road->left.railing_offset, c.stored) << c.typed;
        close_box();
        run();
        EXPECT_EQ(shown, c.shown_after) << c.typed;
    }
}

TEST_F(road_dialog_test_t, model_distance_below_ten_centimetres_is_one_metre_and_quads_are_capped)
{
    type(ID_MODEL_DIST_LEFT, "0.05");
    type(ID_QUADS_LEFT, "80");
    type(1002, "-3");
    click(EDITOR_ID_OK);
    run();
    EXPECT_EQ(road->left.model_distance, 100);
    EXPECT_EQ(road->left.quad_count, 64);
    EXPECT_EQ(road->right.quad_count, 0) << "a negative count stores 0";
    type(ID_MODEL_DIST_LEFT, "0.1");
    click(EDITOR_ID_OK);
    run();
    EXPECT_EQ(road->left.model_distance, 10);
}

// A half of a road stands at most 1 km above or below its nodes, and a side's roadside
// models at least 1 m apart, at most 2048 along the road and, with the road's other models
// and signs, at most the 250 a square kilometre stands: typed values beyond are clamped to
// them, as the map keeps them, and a side given a model keeps its spacing within them
// whether it was typed or not.
TEST_F(road_dialog_test_t, height_offsets_past_a_kilometre_and_rows_past_what_a_side_holds_are_clamped)
{
    road->length = 5000.0f;
    road->look = 1;  // a look with raised halves
    road->left.model = 0;
    type(ID_HEIGHT_LEFT, "20000000");
    type(ID_HEIGHT_RIGHT, "-1000.01");
    type(ID_MODEL_DIST_LEFT, "0.1");
    click(EDITOR_ID_OK);
    run();
    EXPECT_EQ(road->left.height_offset, 100000);
    EXPECT_EQ(road->right.height_offset, -100000);
    EXPECT_EQ(road->left.model_distance, 2000) << "5000 m over 250 models";
    for (const char* said :
         {"Roadside models 0.1 m apart would stand inside each other: they stand 1 m apart.",
          "Roadside models 1 m apart would stand 5000 on a side of this 5000 m road, more than the 2048 a side holds: "
          "they stand 2.45 m apart.",
          "Roadside models 2.45 m apart would stand 2041 beside this 5000 m road with its 0 other models and signs, "
          "more than the 250 a square kilometre stands: they stand 20 m apart."})
        EXPECT_TRUE(m_messages.has(said, message_t::WARNING)) << said << "\n" << m_messages.all();
    type(ID_MODEL_DIST_LEFT, "25");
    click(EDITOR_ID_OK);
    run();
    EXPECT_EQ(road->left.model_distance, 2500);

    // A side given a model keeps the spacing it had, widened to what the map keeps: with
    // the left side's 200 models, 50 are left for it.
    road->right.model = 0;
    road->right.model_distance = 40;
    click(EDITOR_ID_OK);
    run();
    EXPECT_EQ(road->right.model_distance, 10000);
}

TEST_F(road_dialog_test_t, a_look_without_centre_part_zeroes_both_height_offsets)
{
    road->look = 1;
    pick(ID_LOOK, 0);
    type(ID_HEIGHT_LEFT, "0.5");
    type(ID_HEIGHT_RIGHT, "0.7");
    click(EDITOR_ID_OK);
    run();
    EXPECT_EQ(road->look, 0u);
    EXPECT_EQ(road->left.height_offset, 0);
    EXPECT_EQ(road->right.height_offset, 0);

    // With the median the typed heights stay.
    pick(ID_LOOK, 1);
    type(ID_HEIGHT_LEFT, "0.5");
    click(EDITOR_ID_OK);
    run();
    EXPECT_EQ(road->left.height_offset, 50);
}

TEST_F(road_dialog_test_t, the_centre_shader_follows_the_look)
{
    road->look = 1;
    road->centre_material = 0xFFFF;
    dialog_probe_t<road_edge_dialog_t> dialog(road);
    pick(ID_LOOK, 0);
    close_box();
    dialog.do_modal();
    EXPECT_FALSE(dialog.enabled(ID_CENTRE));
    EXPECT_EQ(dialog.selection(ID_CENTRE), -1);
    road->look = 1;
    dialog_probe_t<road_edge_dialog_t> again(road);
    close_box();
    again.do_modal();
    EXPECT_TRUE(again.enabled(ID_CENTRE));
    EXPECT_EQ(again.selected(ID_CENTRE), "grass.mat") << "a stored -1 shows entry 0";
}

TEST_F(road_dialog_test_t, a_partial_template_remembers_the_fields_filled_in)
{
    road->state = KIS_COPY_MASK_ACTIVE;
    road->material = 0;
    dialog_probe_t<road_edge_dialog_t> dialog(road);
    pick(ID_MATERIAL, 1);
    click(EDITOR_ID_OK);
    EXPECT_EQ(dialog.do_modal(), EDITOR_RESULT_OK);
    EXPECT_EQ(road->state, 0x80000002u);
    EXPECT_EQ(road->material, 1u);
    EXPECT_EQ(dialog.selection(ID_LOOK), -1) << "controls start empty";
    EXPECT_EQ(dialog.text(ID_RAILING_OFFSET_LEFT), "");
    for (int id : {EDITOR_ID_SECOND, 1051, EDITOR_ID_DEFAULTS})
        EXPECT_FALSE(dialog.enabled(id)) << id;
}

TEST_F(road_dialog_test_t, reset_stamps_acts_at_once_and_marks_the_map_modified)
{
    ASSERT_TRUE(road->stamps.resize(1));
    road->stamps.last().set(unit_system_t::get_default()->create_unit(stamp_item_u::unit_descriptor));
    editor->modified = 0;
    click(1051);
    click(EDITOR_ID_CANCEL);
    EXPECT_EQ(run(), EDITOR_RESULT_CANCEL);
    EXPECT_EQ(road->stamps.count(), 0u);
    EXPECT_EQ(editor->modified, 1);
}

// The road's pool segment holds the geometry drawn with its stamps; the property press
// replaces it when the dialog changed the road, even when it ended with Cancel.
TEST_F(road_dialog_test_t, the_property_press_rebuilds_a_road_whose_stamps_were_reset_before_cancel)
{
    node_item_u* start = road->get_node(0);
    start->forward_item.set(road);
    road->get_node(1)->backward_item.set(road);
    const struct {
        const char* name;
        bool reset;
    } cases[] = {{"Cancel alone", false}, {"Reset Stamps, then Cancel", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(road->stamps.resize(1));
        road->stamps.last().set(unit_system_t::get_default()->create_unit(stamp_item_u::unit_descriptor));
        segment_t* drawn = editor->alloc_segment();
        ASSERT_NE(drawn, nullptr);
        drawn->owner.set(road);
        road->segment = drawn;
        editor->modified = 0;
        editor->grabbed_node.set(start);
        if (c.reset)
            click(1051);
        click(EDITOR_ID_CANCEL);
        editor->press_properties(0, 0);
        EXPECT_EQ(road->stamps.count(), c.reset ? 0u : 1u);
        EXPECT_EQ(editor->modified, c.reset ? 1 : 0);
        EXPECT_EQ(road->segment != drawn, c.reset) << "the stamps' old geometry is rebuilt only after a change";
        EXPECT_EQ(editor->grabbed_node.get() == nullptr, c.reset);
        if (road->segment)
            editor->free_segment(road->segment);
        road->stamps.clear();
    }
}

TEST_F(road_dialog_test_t, text_that_is_no_number_reads_zero_for_floats_and_nothing_for_integers)
{
    road->left.profile_coef = 2.5f;
    road->left.quad_count = 12;
    type(ID_COEF_LEFT, "abc");
    type(ID_QUADS_LEFT, "abc");
    click(EDITOR_ID_OK);
    run();
    EXPECT_EQ(road->left.profile_coef, 0.0f);
    EXPECT_EQ(road->left.quad_count, 12);
}

// A map holds a terrain profile coefficient up to 1000 either way: one past it is not taken,
// the side keeps its own and the dialog says so.
TEST_F(road_dialog_test_t, a_profile_coefficient_past_1000_is_not_taken)
{
    road->left.profile_coef = 2.5f;
    type(ID_COEF_LEFT, "1e18");
    click(EDITOR_ID_OK);
    run();
    EXPECT_EQ(road->left.profile_coef, 2.5f);
    EXPECT_TRUE(m_messages.has("1e+18 is outside -1000 to 1000: the value stays 2.5.", message_t::WARNING))
        << m_messages.all();
    type(ID_COEF_LEFT, "-1000");
    click(EDITOR_ID_OK);
    run();
    EXPECT_EQ(road->left.profile_coef, -1000.0f);
}

TEST_F(road_dialog_test_t, radio_groups_and_check_boxes_write_their_bits)
{
    road->flags = 0x3 | ROAD_HIDDEN_ON_MAP;  // noise value 3 shows the middle radio
    dialog_probe_t<road_edge_dialog_t> dialog(road);
    click(ID_CITY_ROAD);
    click(1096);             // left transition "4": value 2
    click(1136);             // "Show in ui map" now checked: the bit clears
    click(EDITOR_ID_OK);
    dialog.do_modal();
    EXPECT_TRUE(dialog.checked(1091));
    EXPECT_EQ(road->flags & ROAD_NOISE_LEFT, 1u) << "the middle radio stores 1";
    EXPECT_EQ(road->flags & ROAD_TRANSITION_LEFT, 0x20u);
    EXPECT_EQ(road->flags & (ROAD_CITY | ROAD_TERRAIN), ROAD_CITY);
    EXPECT_EQ(road->flags & ROAD_HIDDEN_ON_MAP, 0u);
    EXPECT_EQ(road->copy_flags, 0x90FFFu);
}

TEST_F(road_dialog_test_t, the_terrain_kind_disables_groups_a_and_c_and_shows_quad_sizes)
{
    dialog_probe_t<road_edge_dialog_t> dialog(road);
    click(ID_TERRAIN);
    close_box();
    dialog.do_modal();
    for (int id : {1000, 1020, 1032, 1090, 1130, 1105, 1033})
        EXPECT_FALSE(dialog.enabled(id)) << id;
    for (int id : {1108, 1109, 1110, 1111, 1002, 1025})
        EXPECT_TRUE(dialog.enabled(id)) << id;
    EXPECT_EQ(dialog.text(900), "Quad size");
    EXPECT_EQ(dialog.text(1109), "4m");
}

TEST_F(road_dialog_test_t, edit_signs_opens_the_signs_dialog_except_on_a_terrain_road)
{
    road->flags = ROAD_TERRAIN;
    click(EDITOR_ID_SECOND);
    EXPECT_EQ(road->edit_properties(0), 1);
    EXPECT_TRUE(called("modal 100"));
    EXPECT_FALSE(called("modal 104"));
}

TEST_F(road_dialog_test_t, the_new_item_template_opens_its_dialog_in_the_template_form)
{
    // The templates as the editor's start makes them, on their shared node.
    editor->template_node.set(create_node_item());
    for (unsigned i = 0; i < 4; ++i) {
        editor->templates[i].set(create_item_by_type(EDITOR_TEMPLATE_TYPES[i]));
        ASSERT_NE(editor->templates[i].get(), nullptr);
        editor->templates[i]->set_node(0, editor->template_node.get());
    }
    road_item_u* held = as_road(editor->template_item(KIT_road));
    ASSERT_NE(held, nullptr);
    editor->new_item_type = KIT_road;
    held->material = 0;

    // Space with Control: a partial template with only the fields filled in.
    pick(ID_MATERIAL, 1);
    click(EDITOR_ID_OK);
    editor->edit_template_properties(true);
    EXPECT_TRUE(called("modal 100"));
    EXPECT_EQ(held->state, 0x80000002u);
    EXPECT_EQ(held->material, 1u);

    // Without Control (the heads-up button too) the whole template is edited again.
    type(ID_RAILING_OFFSET_LEFT, "0.5");
    click(EDITOR_ID_OK);
    editor->edit_template_properties(false);
    EXPECT_EQ(held->state & KIS_COPY_MASK_ACTIVE, 0u);
    EXPECT_EQ(held->left.railing_offset, 50);

    // A prefab template gets the small dialog; a type without a template opens nothing.
    script.calls.clear();
    close_box();
    editor->new_item_type = KIT_prefab;
    editor->edit_template_properties(false);
    EXPECT_TRUE(called("modal 103"));
    script.calls.clear();
    editor->new_item_type = KIT_city;
    editor->edit_template_properties(true);
    EXPECT_TRUE(script.calls.empty());
}

}  // namespace
