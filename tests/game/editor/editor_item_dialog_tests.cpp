// editor item dialog tests: the property dialogs of the smaller items and of the node, opened by the items' edit_properties and driven by the dialog script
#include <gtest/gtest.h>

#include <functional>

#include "game/economy/company.h"
#include "game/editor/dialogs/editor_dialog.h"
#include "game/editor/dialogs/item_dialogs.h"
#include "game/editor/edit_ctrl.h"
#include "game/management/item/animated_model_item.h"
#include "game/management/item/buildings_item.h"
#include "game/management/item/city_item.h"
#include "game/management/item/company_item.h"
#include "game/management/item/item_data.h"
#include "game/management/item/model_item.h"
#include "game/management/item/mover_item.h"
#include "game/management/item/no_weather_item.h"
#include "game/management/item/node_item.h"
#include "game/management/item/parking_item.h"
#include "game/management/item/services_item.h"
#include "mvcore/math/rotations.h"
#include "mvcore/strings/token.h"
#include "mvcore/units/unit_system.h"
#include "tests/game/editor/editor_dialog_fixture.h"

using namespace morva;

namespace {

// Opens the property dialogs of items and nodes and checks what a scripted user changes in them. A
// test queues its steps with type, pick, click or close_box and only then opens the dialog, which
// plays them; a dialog opened first would find no steps. The store lists filled in SetUp are what
// the dialogs offer, and TWO_LOOKS gives the models a brick and a plaster look. Results are read
// from the item itself or, through a probe, from the dialog's controls. Several tests end by
// checking that no step is left over.
constexpr const char* TWO_LOOKS = "slots 1\nlook brick \"/m/a.mat\"\nlook plaster \"/m/b.mat\"\nvariant default\n"
                                  "part base0\npiece box 1 1 1 at 0 0 0 slot 0\n";

// The lists that the tests pick entry 1 from hold two entries, so that choice can be told apart
// from the first entry.
class item_dialog_test_t : public editor_dialog_fixture_t {
protected:
    void SetUp() override
    {
        editor_dialog_fixture_t::SetUp();
        // A fatal failure in the base's SetUp does not stop this one by itself.
        if (HasFatalFailure())
            return;
        unit_system_t* units = unit_system_t::get_default();
        for (const char* name : {"testville", "riverton"}) {
            // Each list grows by one empty slot, and the new unit then goes into the last one. The
            // same pattern fills the roads, companies and animated models.
            ASSERT_TRUE(store->cities.resize(store->cities.count() + 1));
            store->cities.last().set(units->create_unit(city_data_u::unit_descriptor));
            static_cast<city_data_u*>(store->cities.get(store->cities.count() - 1))->city_name = name;
        }
        for (const char* name : {"Route 1", "Route 2"}) {
            ASSERT_TRUE(store->roads.resize(store->roads.count() + 1));
            store->roads.last().set(units->create_unit(road_data_u::unit_descriptor));
            static_cast<road_data_u*>(store->roads.get(store->roads.count() - 1))->ui_name = name;
        }
        for (const char* name : {"company.acme", "company.zenith"}) {
            ASSERT_TRUE(store->companies.resize(store->companies.count() + 1));
            store->companies.last().set(units->create_unit(company_permanent_u::unit_descriptor));
            auto* company = static_cast<company_permanent_u*>(store->companies.get(store->companies.count() - 1));
            ASSERT_TRUE(company->set_name(string(name)));
            // Skips the eight characters of "company.", so "company.zenith" gets the name
            // "zenith".
            company->name = name + 8;
        }
        for (const char* name : {"Windmill", "Gate"}) {
            ASSERT_TRUE(store->animated_models.resize(store->animated_models.count() + 1));
            store->animated_models.last().set(units->create_unit(animated_model_data_u::unit_descriptor));
            static_cast<animated_model_data_u*>(store->animated_models.get(store->animated_models.count() - 1))->name =
                name;
        }
        // Schemes, buildings, models and movers are stored by value, so resizing is enough to make
        // them and their fields are filled in place.
        ASSERT_TRUE(store->building_schemes.resize(2));
        store->building_schemes[0].name = "Town";
        store->building_schemes[1].name = "Farm";
        ASSERT_TRUE(store->buildings.resize(1));
        store->buildings[0].model = define_model("house", TWO_LOOKS);
        ASSERT_TRUE(store->buildings[0].model);
        ASSERT_TRUE(store->models.resize(1));
        store->models[0].model = define_model("lamp", TWO_LOOKS);
        // The movers keep their default fields, since only the picked index is checked.
        ASSERT_TRUE(store->movers.resize(2));
    }
    static token_t token_of(const char* text)
    {
        token_t t = 0;
        // EXPECT is used because ASSERT returns without a value and cannot stand in a function
        // that returns one.
        EXPECT_TRUE(string_to_token(&t, string(text)));
        return t;
    }
};

// One row of the table: steps queues the user's actions before the dialog opens, and check looks
// at the item, its first node and the store after OK.
struct ok_case_t {
    const char* name;
    uint32_t type;  // 0: the item's first node
    std::function<void(item_dialog_test_t&)> steps;
    std::function<void(kdop_item_u&, node_item_u&, resource_server_u&)> check;
};

// A helper the table's lambdas reach the fixture's script through.
class table_access_t : public item_dialog_test_t {
public:
    using item_dialog_test_t::click;
    using item_dialog_test_t::pick;
    using item_dialog_test_t::type;
};

TEST_F(item_dialog_test_t, ok_writes_what_each_dialog_shows)
{
    auto t = [](item_dialog_test_t& f) -> table_access_t& { return static_cast<table_access_t&>(f); };
    const ok_case_t cases[] = {
        {"animated model", KIT_animated_model, [&](item_dialog_test_t& f) { t(f).pick(1020, 1); },
         [](kdop_item_u& i, node_item_u&, resource_server_u& s) {
             EXPECT_EQ(static_cast<animated_model_item_u&>(i).data.get(), s.animated_models.get(1));
         }},
        {"buildings", KIT_buildings,
         [&](item_dialog_test_t& f) {
             // The building is picked before its look, because the look list depends on the
             // building: picking the generic building leaves only the generic look.
             t(f).pick(1020, 1);
             t(f).pick(1021, 0);
             t(f).pick(1022, 1);
             t(f).pick(1023, 2);
             t(f).type(1000, "77");
             t(f).click(1130);
         },
         [](kdop_item_u& i, node_item_u&, resource_server_u&) {
             auto& b = static_cast<buildings_item_u&>(i);
             EXPECT_EQ(b.scheme, 1u);
             EXPECT_EQ(b.first_building, 0);
             EXPECT_EQ(b.first_look, 1);
             EXPECT_EQ(b.view_class, 2);
             EXPECT_EQ(b.seed, 77u);
             EXPECT_EQ(b.flags & 1u, 1u);
             EXPECT_EQ(b.length, 0.0f) << "laid out anew";
         }},
        {"city", KIT_city,
         [&](item_dialog_test_t& f) {
             t(f).pick(1020, 1);
             t(f).type(1000, "250");
             t(f).type(1001, "120.5");
         },
         [](kdop_item_u& i, node_item_u&, resource_server_u& s) {
             auto& c = static_cast<city_item_u&>(i);
             // The picked index is also the index in the store, so entry 1 must be riverton.
             EXPECT_EQ(c.city.get(), s.cities.get(1));
             EXPECT_FLOAT_EQ(c.width, 250.0f);
             EXPECT_FLOAT_EQ(c.height, 120.5f);
         }},
        {"company", KIT_company, [&](item_dialog_test_t& f) { t(f).pick(1020, 1); },
         [](kdop_item_u& i, node_item_u&, resource_server_u&) {
             // The item keeps a token made from the short name, without "company." in front.
             EXPECT_EQ(static_cast<company_item_u&>(i).company, token_of("zenith"));
         }},
        {"model", KIT_model,
         [&](item_dialog_test_t& f) {
             t(f).type(1000, "5");
             t(f).type(1004, "90");
             t(f).pick(1021, 1);
             t(f).pick(1022, 3);
         },
         [](kdop_item_u& i, node_item_u& n, resource_server_u&) {
             auto& m = static_cast<model_item_u&>(i);
             // The position belongs to the node while the yaw belongs to the item, so this dialog
             // writes to both.
             EXPECT_FLOAT_EQ(n.position.x, 5.0f);
             EXPECT_FLOAT_EQ(m.yaw, 90.0f);
             EXPECT_EQ(m.look_index, 1u);
             EXPECT_EQ(m.view_class, 3);
             // The expected direction is worked out from a yaw of 90 with no pitch or roll, and
             // compared with a small tolerance because it comes from rounded trigonometry.
             const vec3 turned = ypr_t(90.0f, 0.0f, 0.0f).get_direction();
             EXPECT_NEAR(n.direction.x, turned.x, 1e-5f) << "OK turns the node";
             EXPECT_NEAR(n.direction.z, turned.z, 1e-5f);
         }},
        {"mover", KIT_mover,
         [&](item_dialog_test_t& f) {
             t(f).pick(1020, 1);
             t(f).type(1000, "3.5");
             t(f).type(1001, "2");
             t(f).pick(1021, 1);
             t(f).click(1134);
             t(f).click(1131);
         },
         [](kdop_item_u& i, node_item_u&, resource_server_u&) {
             auto& m = static_cast<mover_item_u&>(i);
             EXPECT_EQ(m.definition, 1);
             EXPECT_FLOAT_EQ(m.speed, 3.5f);
             EXPECT_FLOAT_EQ(m.end_delay, 2.0f);
             EXPECT_EQ(m.view_class, 1);
             // Masking all three flags also proves that MOVER_NIGHT is clear, not just that the
             // other two are set.
             EXPECT_EQ(m.flags & (MOVER_CURVED | MOVER_NIGHT | MOVER_DAY), MOVER_CURVED | MOVER_DAY);
         }},
        {"no weather", KIT_no_weather,
         [&](item_dialog_test_t& f) {
             t(f).type(1000, "40");
             t(f).type(1001, "60");
         },
         [](kdop_item_u& i, node_item_u&, resource_server_u&) {
             EXPECT_FLOAT_EQ(static_cast<no_weather_item_u&>(i).width, 40.0f);
             EXPECT_FLOAT_EQ(static_cast<no_weather_item_u&>(i).height, 60.0f);
         }},
        {"parking", KIT_parking, [&](item_dialog_test_t& f) { t(f).click(1050); },
         [](kdop_item_u& i, node_item_u&, resource_server_u&) { EXPECT_EQ(i.get_node_count(), 2u); }},
        {"services", KIT_services, [&](item_dialog_test_t& f) { t(f).pick(1020, 4); },
         [](kdop_item_u& i, node_item_u&, resource_server_u&) {
             EXPECT_EQ(static_cast<services_item_u&>(i).service_kind, 4u);
         }},
    };
    // The cases share one editor, store and script, so each adds an item of its own.
    for (const ok_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        kdop_item_u* item = add_item(c.type);
        ASSERT_NE(item, nullptr);
        node_item_u* node = item->get_node(0);
        ASSERT_NE(node, nullptr);
        // Queued first, because edit_properties returns only when the dialog has ended.
        c.steps(*this);
        click(EDITOR_ID_OK);
        EXPECT_EQ(item->edit_properties(0), EDITOR_RESULT_OK);
        c.check(*item, *node, *store);
        EXPECT_TRUE(script.steps.empty());
        // Drops what a failed case left behind, so that the next dialog does not play it.
        script.steps.clear();
    }

    // The node's own dialog.
    node_item_u* node = add_node(editor, vec3(1.0f, 2.0f, 3.0f));
    ASSERT_NE(node, nullptr);
    // Only x is typed; y must still be 2 after OK, which shows that untouched fields are written
    // back unchanged.
    type(1000, "7");
    pick(1020, 1);
    click(1130);
    click(EDITOR_ID_OK);
    EXPECT_EQ(node->edit_properties(), EDITOR_RESULT_OK);
    EXPECT_FLOAT_EQ(node->position.x, 7.0f);
    EXPECT_FLOAT_EQ(node->position.y, 2.0f);
    EXPECT_EQ(node->road_name_index, 1);
    EXPECT_EQ(node->flags & 0x2000000u, 0x2000000u);
}

// A map whose node has no direction is refused when read, so the node dialog keeps the
// node's direction when the typed one has no length; the position typed with it is taken.
TEST_F(item_dialog_test_t, a_direction_without_length_is_not_taken_by_the_node_dialog)
{
    node_item_u* node = add_node(editor, vec3(1.0f, 2.0f, 3.0f));
    ASSERT_NE(node, nullptr);
    // A known direction to start from, so that a kept one can be recognised by exact comparison.
    node->direction = vec3(0.0f, 0.0f, 1.0f);
    type(1000, "7");
    // Fields 1003 to 1005 are the direction's x, y and z; 1000 is the position's x.
    for (int id : {1003, 1004, 1005})
        type(id, "0");
    click(EDITOR_ID_OK);
    // A refused direction does not stop the dialog from ending with OK; it only brings a warning.
    EXPECT_EQ(node->edit_properties(), EDITOR_RESULT_OK);
    EXPECT_FLOAT_EQ(node->position.x, 7.0f);
    EXPECT_EQ(node->direction, vec3(0.0f, 0.0f, 1.0f));
    EXPECT_TRUE(m_messages.has("The direction (0, 0, 0) has no length: the node keeps its direction.", message_t::WARNING))
        << m_messages.all();

    // 1e-30 is not zero, but its square, 1e-60, is below the smallest float, so the length comes
    // out as 0. The y field is not typed, as it already shows the kept 0.
    type(1003, "1e-30");
    type(1005, "0");
    click(EDITOR_ID_OK);
    EXPECT_EQ(node->edit_properties(), EDITOR_RESULT_OK);
    EXPECT_EQ(node->direction, vec3(0.0f, 0.0f, 1.0f)) << "a length too small for a float is none";

    // The length here is 5, and the direction is stored as typed, not scaled to 1.
    type(1003, "3");
    type(1005, "4");
    click(EDITOR_ID_OK);
    EXPECT_EQ(node->edit_properties(), EDITOR_RESULT_OK);
    EXPECT_EQ(node->direction, vec3(3.0f, 0.0f, 4.0f));
    EXPECT_TRUE(script.steps.empty());
}

// Nor does it keep a place outside the world (100 km from the origin along each axis) or a
// direction longer than 1000: the node keeps its own, and what was typed with them is taken.
TEST_F(item_dialog_test_t, a_place_past_the_world_s_edge_or_a_direction_past_1000_is_not_taken_by_the_node_dialog)
{
    node_item_u* node = add_node(editor, vec3(1.0f, 2.0f, 3.0f));
    ASSERT_NE(node, nullptr);
    node->direction = vec3(0.0f, 0.0f, 1.0f);
    // One metre past the edge along z is enough to refuse the whole position, while the direction
    // typed with it is still taken.
    type(1002, "100001");
    type(1003, "3");
    type(1005, "4");
    click(EDITOR_ID_OK);
    EXPECT_EQ(node->edit_properties(), EDITOR_RESULT_OK);
    EXPECT_EQ(node->position, vec3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(node->direction, vec3(3.0f, 0.0f, 4.0f));
    EXPECT_TRUE(m_messages.has("The position (1, 2, 100001), more than 100000 m from the map's origin along an "
                               "axis, is not taken: the node keeps its position.",
                               message_t::WARNING))
        << m_messages.all();

    // Both values lie exactly on the limit, which is inclusive and holds for either sign.
    type(1000, "-100000");
    type(1002, "100000");
    // Only z is typed; x is still the 3 taken by the last OK, so the message names (3, 0, -1001).
    type(1005, "-1001");
    click(EDITOR_ID_OK);
    EXPECT_EQ(node->edit_properties(), EDITOR_RESULT_OK);
    EXPECT_EQ(node->position, vec3(-100000.0f, 2.0f, 100000.0f)) << "the edge is in the world";
    EXPECT_EQ(node->direction, vec3(3.0f, 0.0f, 4.0f));
    EXPECT_TRUE(m_messages.has("The direction (3, 0, -1001) is longer than 1000: the node keeps its direction.",
                               message_t::WARNING))
        << m_messages.all();
    EXPECT_TRUE(script.steps.empty());
}

// Nor does the mover dialog keep a speed past 1000 m/s either way: the mover keeps its own.
TEST_F(item_dialog_test_t, a_speed_past_1000_is_not_taken_by_the_mover_dialog)
{
    kdop_item_u* item = add_item(KIT_mover);
    ASSERT_NE(item, nullptr);
    auto& mover = static_cast<mover_item_u&>(*item);
    // The value that must survive the refused input and that the warning names.
    mover.speed = 4.0f;
    type(1000, "1e18");
    click(EDITOR_ID_OK);
    EXPECT_EQ(item->edit_properties(0), EDITOR_RESULT_OK);
    EXPECT_EQ(mover.speed, 4.0f);
    EXPECT_TRUE(m_messages.has("1e+18 is outside -1000 to 1000: the value stays 4.", message_t::WARNING))
        << m_messages.all();
    // The limit itself is accepted, and a negative speed is a valid one.
    type(1000, "-1000");
    click(EDITOR_ID_OK);
    EXPECT_EQ(item->edit_properties(0), EDITOR_RESULT_OK);
    EXPECT_EQ(mover.speed, -1000.0f);
    EXPECT_TRUE(script.steps.empty());
}

TEST_F(item_dialog_test_t, append_node_acts_at_once_and_cancel_keeps_it)
{
    kdop_item_u* item = add_item(KIT_company);
    ASSERT_NE(item, nullptr);
    // Cleared so that the 1 checked below can only come from this dialog.
    editor->modified = 0;
    // The item starts with one node: two appends make three, and 1051 takes one away, which leaves
    // two. Cancel does not undo any of it.
    click(1050);
    click(1050);
    click(1051);
    click(EDITOR_ID_CANCEL);
    EXPECT_EQ(item->edit_properties(0), EDITOR_RESULT_CANCEL);
    EXPECT_EQ(item->get_node_count(), 2u);
    EXPECT_EQ(editor->modified, 1);
    // No steps are queued for this call, as it must return -1 without opening a dialog.
    EXPECT_EQ(item->edit_properties(1), -1) << "no small form";
}

// The property press treats an item its dialog changed at once as an edited one, whatever
// the result: the appended node is within the item's bounds and its tree, and the press
// ends as after OK.
TEST_F(item_dialog_test_t, a_node_appended_before_cancel_is_built_into_the_item_by_the_property_press)
{
    kdop_item_u* item = add_item(KIT_company);
    ASSERT_NE(item, nullptr);
    node_item_u* first = item->get_node(0);
    // The press is given only the grabbed node, so the node has to be linked to the item.
    first->forward_item.set(item);
    // Bounds are taken with one node first, so that the later check depends on the press computing
    // them again.
    item->update_bounds();
    editor->modified = 0;
    editor->grabbed_node.set(first);
    click(1050);
    click(EDITOR_ID_CANCEL);
    editor->press_properties(0, 0);
    // Stops the test if the append failed, since node 1 is read next.
    ASSERT_EQ(item->get_node_count(), 2u);
    EXPECT_EQ(editor->modified, 1);
    const vec3 appended = item->get_node(1)->position;
    EXPECT_GE(item->bounds.maximum[0], appended.x) << "the bounds reach the appended node";
    // The press lets go of the grabbed node, as it does after OK.
    EXPECT_EQ(editor->grabbed_node.get(), nullptr);
}

TEST_F(item_dialog_test_t, values_missing_from_the_lists_open_unselected_and_stay)
{
    // A city the store does not hold.
    city_item_u* city = static_cast<city_item_u*>(add_item(KIT_city));
    ASSERT_NE(city, nullptr);
    // This unit is never put into the store's list, so the dialog has no entry to select for it.
    city->city.set(static_cast<city_data_u*>(unit_system_t::get_default()->create_unit(city_data_u::unit_descriptor)));
    unit_base_t* own = city->city.get();
    {
        // The probe is used in place of edit_properties because it lets the test read the dialog's
        // controls after it has closed.
        dialog_probe_t<city_item_dialog_t> dialog(city);
        click(EDITOR_ID_OK);
        EXPECT_EQ(dialog.do_modal(), EDITOR_RESULT_OK);
        EXPECT_EQ(dialog.selection(1020), -1);
        // OK with nothing selected must leave the item's own city in place and not clear it.
        EXPECT_EQ(city->city.get(), own);
    }
    // A services type past the list.
    services_item_u* services = static_cast<services_item_u*>(add_item(KIT_services));
    ASSERT_NE(services, nullptr);
    // The list has eight entries, 0 to 7, so 9 has none and must come through OK unchanged.
    services->service_kind = 9;
    {
        dialog_probe_t<misc_item_dialog_t> dialog(services);
        click(EDITOR_ID_OK);
        dialog.do_modal();
        EXPECT_EQ(dialog.selection(1020), -1);
        EXPECT_EQ(dialog.items(1020).size(), 8u);
        EXPECT_EQ(services->service_kind, 9u);
    }
    // A look past the building's looks shows the first.
    buildings_item_u* row = static_cast<buildings_item_u*>(add_item(KIT_buildings));
    ASSERT_NE(row, nullptr);
    row->first_building = 0;
    // The house has two looks, 0 and 1, so 5 is past the end.
    row->first_look = 5;
    {
        dialog_probe_t<buildings_edge_dialog_t> dialog(row);
        pick(1021, 1);  // " Generic": the look becomes -1 at once
        click(EDITOR_ID_CANCEL);
        dialog.do_modal();
        EXPECT_EQ(dialog.items(1022), (std::vector<std::string>{" Generic"}));
        // The look was changed at the moment of the pick, so Cancel does not bring back the 5.
        EXPECT_EQ(row->first_look, -1);
    }
    // Set again because the dialog before left -1. The building needs no reset: the list below
    // shows the house's looks again, so its pick did not outlast Cancel.
    row->first_look = 5;
    {
        dialog_probe_t<buildings_edge_dialog_t> dialog(row);
        close_box();
        dialog.do_modal();
        EXPECT_EQ(dialog.selected(1022), "brick");
        EXPECT_EQ(dialog.items(1021), (std::vector<std::string>{"house.zmd", " Generic"}));
    }
    // A node without a road name shows the blank entry.
    node_item_u* node = add_node(editor, vec3(0.0f, 0.0f, 0.0f));
    ASSERT_NE(node, nullptr);
    {
        dialog_probe_t<node_dialog_t> dialog(node);
        close_box();
        dialog.do_modal();
        EXPECT_EQ(dialog.selected(1020), " ");
        // Two road names and the blank entry make three.
        EXPECT_EQ(dialog.items(1020).size(), 3u);
        EXPECT_EQ(dialog.text(1006), "None");
    }
}

TEST_F(item_dialog_test_t, a_changed_road_name_is_kept_whatever_the_result)
{
    // The name acts when it is picked: OK, Cancel and the close box all keep it.
    const struct {
        const char* name;
        int button;  // 0: the close box
        int result;
    } endings[] = {
        {"OK", EDITOR_ID_OK, EDITOR_RESULT_OK},
        {"Cancel", EDITOR_ID_CANCEL, EDITOR_RESULT_CANCEL},
        {"close box", 0, EDITOR_RESULT_CANCEL},
    };
    // Each ending gets a new node, so each starts without a name.
    for (const auto& ending : endings) {
        SCOPED_TRACE(ending.name);
        node_item_u* node = add_node(editor, vec3(0.0f, 0.0f, 0.0f));
        ASSERT_NE(node, nullptr);
        // 255 stands for no name, so index 0, picked next, is a real change to the first road.
        ASSERT_EQ(node->road_name_index, 255) << "no name at first";
        pick(1020, 0);
        if (ending.button)
            click(ending.button);
        else
            close_box();
        EXPECT_EQ(node->edit_properties(), ending.result);
        // The name stays even where the result is Cancel, which is also what the close box
        // returns.
        EXPECT_EQ(node->road_name_index, 0);
        EXPECT_TRUE(script.steps.empty());
    }
}

TEST_F(item_dialog_test_t, a_changed_road_name_goes_along_the_road)
{
    kdop_item_u* road = add_item(KIT_road);
    ASSERT_NE(road, nullptr);
    node_item_u* start = road->get_node(0);
    node_item_u* end = add_node(editor, vec3(40.0f, 0.0f, 10.0f));
    ASSERT_NE(start, nullptr);
    ASSERT_NE(end, nullptr);
    // The road and its two nodes are linked both ways, so that the end can be reached from the
    // start.
    road->set_node(1, end);
    start->forward_item.set(road);
    end->backward_item.set(road);
    pick(1020, 1);
    click(EDITOR_ID_OK);
    // Only the start node's dialog is opened; the end node gets its name through the road.
    EXPECT_EQ(start->edit_properties(), EDITOR_RESULT_OK);
    EXPECT_EQ(start->road_name_index, 1);
    EXPECT_EQ(end->road_name_index, 1) << "the road's other node takes the name";
    // The links are cleared while the road and both nodes still exist.
    start->forward_item.clear();
    end->backward_item.clear();
}

}  // namespace
