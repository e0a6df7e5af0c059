// editor tool dialog tests: Editor Settings on the editor's environment, Find, Select Stamp and the dialog opener, driven by the dialog script
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "game/editor/dialogs/editor_helpers.h"
#include "game/editor/dialogs/editor_settings_dialog.h"
#include "game/editor/dialogs/replacement_dialog.h"
#include "game/editor/dialogs/tool_dialogs.h"
#include "game/editor/edit_camera.h"
#include "game/editor/edit_ctrl.h"
#include "game/editor/editor_names.h"
#include "game/game_proc.h"
#include "game/management/item/city_item.h"
#include "game/management/item/item_data.h"
#include "game/management/item/node_item.h"
#include "game/management/item/road_item.h"
#include "game/management/item/sign_item.h"
#include "game/scene/environment.h"
#include "mvcore/mvutils/ufs/std_mount.h"
#include "mvcore/units/unit_system.h"
#include "tests/game/editor/editor_dialog_fixture.h"

using namespace morva;

namespace {

// A profile of the sun data with one colour for every value and the fog densities.
std::string profile(const char* name, unsigned start, unsigned end, unsigned colour)
{
    // One number fills all three channels, so 200 becomes "(200, 200, 200)" and the expected
    // colour is the same whichever byte holds red.
    const std::string c = "(" + std::to_string(colour) + ", " + std::to_string(colour) + ", " + std::to_string(colour) + ")";
    std::string text = std::string("sun_profile : sun.") + name + " {\n start_hour: " + std::to_string(start) +
                       "\n end_hour: " + std::to_string(end) + "\n";
    for (const char* array : {"ambient", "diffuse", "specular", "env", "fog_color"})
        text += std::string(" ") + array + ": 2\n " + array + "[0]: " + c + "\n " + array + "[1]: " + c + "\n";
    // The two fog densities differ, unlike the colours above, so a check can tell entry 0 (0.004)
    // from entry 1 (0.008).
    return text + " fog_density: 2\n fog_density[0]: 0.004\n fog_density[1]: 0.008\n}\n";
}

constexpr int ID_PROFILE = 1020, ID_FOG_NICE = 1000, ID_SHOW_MAP = 1130;
constexpr int ID_RELOAD = 1051, ID_SAVE = 1052, ID_DIFFUSE_NICE = 1053, ID_FOG_COLOUR_NICE = 1055;

// Gives the editor an environment with four known sun profiles. They stand in file order, night 0,
// dawn 1, day 2 and dusk 3, and the tests pick and check them by these indices.
class settings_dialog_test_t : public editor_dialog_fixture_t {
protected:
    void SetUp() override
    {
        editor_dialog_fixture_t::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so this one has to
        // stop by itself before it uses the editor.
        if (HasFatalFailure())
            return;
        // The file has to exist before load_sun_data() reads it. The hours meet without a gap
        // (night ends at 4, dawn starts at 5), and night alone wraps past midnight.
        put_file("def/sun_data.vkt", "VktNunit\n{\n" + profile("night", 21, 4, 10) + profile("dawn", 5, 6, 100) +
                                         profile("day", 7, 17, 200) + profile("dusk", 18, 20, 120) + "}\n");
        editor->environment.set(static_cast<environment_u*>(
            unit_system_t::get_default()->create_unit(environment_u::unit_descriptor)));
        env = editor->environment.get();
        ASSERT_NE(env, nullptr);
        ASSERT_TRUE(env->load_sun_data());
        ASSERT_EQ(env->profiles.count(), 4u);
        // Minutes since midnight: 23 * 60 + 30 is 1410, which falls in the wrapping night profile.
        env->time_of_day = 23 * 60 + 30;
    }
    // The player's home folder of the game.
    std::string home() const
    {
        string_dyn_t<> folder;
        // EXPECT rather than ASSERT, because ASSERT returns without a value and does not compile
        // in a function that returns a string.
        EXPECT_TRUE(std_mount_t::get_home_directory(&folder, proc->title));
        return folder.c_str();
    }
    environment_u* env = nullptr;
};

TEST_F(settings_dialog_test_t, the_profile_covering_the_hour_is_selected_and_choosing_one_moves_the_time)
{
    // A stale hour that must not survive. The script is queued first and played by do_modal():
    // picking row 2 (day, 7 to 17) moves the time to the profile's first hour, 7 * 60 = 420
    // minutes.
    editor->hour = 3;
    dialog_probe_t<editor_settings_dialog_t> dialog;
    pick(ID_PROFILE, 2);
    close_box();
    dialog.do_modal();
    EXPECT_EQ(env->get_time_of_day(), 420u);
    EXPECT_EQ(editor->hour, 7u);
    EXPECT_EQ(dialog.selected(ID_PROFILE), "sun.day from 7 to 17");

    // The clock is put back by hand while editor->hour still holds 7. The second box is only
    // opened and closed, so the 23 found afterwards comes from the environment's time and not from
    // a choice.
    env->time_of_day = 23 * 60 + 30;
    dialog_probe_t<editor_settings_dialog_t> again;
    close_box();
    again.do_modal();
    EXPECT_EQ(editor->hour, 23u);
    EXPECT_EQ(again.selected(ID_PROFILE), "sun.night from 21 to 4") << "21 to 4 covers 23";
    EXPECT_EQ(again.text(ID_FOG_NICE), "0.00400");
    // Both ends of a range count: 4 is still night (profile 0) and 5 is already dawn (profile 1).
    EXPECT_EQ(editor_profile_covering(*env, 4), 0);
    EXPECT_EQ(editor_profile_covering(*env, 5), 1);
}

TEST_F(settings_dialog_test_t, a_cancelled_colour_chooser_changes_nothing)
{
    const uint32_t before = env->get_profile_diffuse(0, 0);
    // Answers of the colour chooser, used up in click order. The diffuse button gets 0xFF000000,
    // which counts as cancelled; button 1050 gets 0x102030, which becomes 0xFF302010 for the
    // background.
    script.colours = {0xFF000000u, 0x102030u};
    click(ID_DIFFUSE_NICE);
    click(1050);
    close_box();
    // Kind 4 is Editor Settings. Closing the box gives the cancel result, yet the new background
    // colour stays, so a chosen colour does not wait for OK.
    EXPECT_EQ(editor_open_dialog(nullptr, 4, 0), EDITOR_RESULT_CANCEL);
    EXPECT_EQ(env->get_profile_diffuse(0, 0), before);
    EXPECT_EQ(editor->background_colour, 0xFF302010u) << "red in the low byte, opaque";
}

TEST_F(settings_dialog_test_t, the_fog_density_is_written_at_once_and_only_close_stores_show_map)
{
    // Starting from 0, the click ticks the box. This run ends with the close box, which must drop
    // the tick but keep the typed fog density.
    editor->show_map_setting = 0;
    type(ID_FOG_NICE, "0.02");
    click(ID_SHOW_MAP);
    close_box();
    editor_open_dialog(nullptr, 4, 0);
    EXPECT_FLOAT_EQ(env->profiles.get(0)->fog_density[0], 0.02f);
    EXPECT_EQ(editor->show_map_setting, 0);

    // The setting is still 0, so one click ticks the box again, and this time OK stores it.
    click(ID_SHOW_MAP);
    click(1091);  // "Bad weather", at once
    click(EDITOR_ID_OK);
    editor_open_dialog(nullptr, 4, 0);
    EXPECT_EQ(editor->show_map_setting, 1);
    EXPECT_EQ(editor->weather, 1u);
    EXPECT_EQ(env->weather_variant, 1u);
}

TEST_F(settings_dialog_test_t, save_warns_when_the_map_folder_cannot_be_had)
{
    // The home folder must exist, or the file below could not be created. That plain file named
    // map then sits where the save needs a folder.
    std::filesystem::create_directories(home());
    std::ofstream(home() + "/map") << "not a folder";
    click(ID_SAVE);
    close_box();
    editor_open_dialog(nullptr, 4, 0);
    EXPECT_TRUE(called("ask The sun data could not be saved."));
}

// The map folder, or its folder of definitions, may be a link a copied folder brought
// along: the sun data is not saved through it, and the folder it points to keeps its files.
TEST_F(settings_dialog_test_t, save_refuses_a_linked_map_or_definitions_folder)
{
    // Lies beside the home folder, so it can be reached from there only through the link.
    const std::string outside = home() + "-outside";
    // The link's path below the home folder, and a piece of the message that the refusal must log.
    struct case_t {
        const char* link;
        const char* reported;
    };
    const case_t cases[] = {
        {"/map", "' is a link: nothing is saved into it."},
        {"/map/def", "[environment] The folder '/map/def' is a link: the sun data is not saved."},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.link);
        std::filesystem::remove_all(outside);
        // remove_all() deletes a link itself and not what it points to, so this clears the round
        // before whether /map was the link or a real folder holding one.
        std::filesystem::remove_all(home() + "/map");
        std::filesystem::create_directories(outside + "/def");
        const bool whole_map_folder = std::string(c.link) == "/map";
        // A link cannot be created over an existing path. For "/map" only the home folder is made;
        // for "/map/def" a real map folder is made too, and def inside it becomes the link.
        std::filesystem::create_directories(whole_map_folder ? home() : home() + "/map");
        std::ofstream(outside + "/def/sun_data.vkt") << "the player's sun data";
        std::filesystem::create_directory_symlink(whole_map_folder ? outside : outside + "/def", home() + c.link);
        // Drops the warning of the round before, which would otherwise satisfy called() below. The
        // logged messages are kept, but the two cases look for different texts.
        script.calls.clear();
        click(ID_SAVE);
        close_box();
        editor_open_dialog(nullptr, 4, 0);
        EXPECT_TRUE(called("ask The sun data could not be saved."));
        EXPECT_TRUE(m_messages.has(c.reported)) << m_messages.all();
        std::vector<std::string> names;
        // Lists the target folder at all depths, so that a stray file left by the save is noticed
        // as well as a lost one.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(outside))
            names.push_back(entry.path().filename().string());
        EXPECT_EQ(names.size(), 2u) << "def and sun_data.vkt";
        std::ifstream in(outside + "/def/sun_data.vkt");
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the player's sun data");
    }
    std::filesystem::remove_all(home() + "/map");
    std::filesystem::remove_all(outside);
}

TEST_F(settings_dialog_test_t, reload_reads_the_saved_copy)
{
    // The first colour is saved; the second is chosen after the save and must be undone by the
    // reload. So 0x0A0B0C is expected back, as 0x0C0B0A, and not 0x556677.
    script.colours = {0x0A0B0Cu, 0x556677u};
    click(ID_FOG_COLOUR_NICE);
    click(ID_SAVE);
    click(ID_FOG_COLOUR_NICE);
    click(ID_RELOAD);
    close_box();
    editor_open_dialog(nullptr, 4, 0);
    EXPECT_FALSE(called("ask The sun data could not be saved."));
    EXPECT_TRUE(std::filesystem::exists(home() + "/map/def/sun_data.vkt"));
    EXPECT_FALSE(std::filesystem::exists(home() + "/map/def/sun_data.vkt.tmp"));
    EXPECT_EQ(env->get_profile_fog_color(0, 0), 0x0C0B0Au) << "the saved colour, red in the low byte";
}

// Sets up places that differ in x: the road's first node at 0, its second at 40 and the city at
// 300. The camera starts at (-100, 0, -100), away from all three, so a jump shows.
class find_dialog_test_t : public editor_dialog_fixture_t {
protected:
    void SetUp() override
    {
        editor_dialog_fixture_t::SetUp();
        if (HasFatalFailure())
            return;
        // The road goes in before the city, so edge 0 and node 1 in the Find fields mean the road
        // and its second node.
        road = add_road();
        ASSERT_NE(road, nullptr);
        ASSERT_TRUE(store->cities.resize(1));
        store->cities.last().set(unit_system_t::get_default()->create_unit(city_data_u::unit_descriptor));
        city = static_cast<city_item_u*>(add_item(KIT_city));
        ASSERT_NE(city, nullptr);
        // The item refers to the record in the store, which ties row 0 of the city list to a place
        // on the map.
        city->city.set(static_cast<city_data_u*>(store->cities.get(0)));
        city->get_node(0)->position = vec3(300.0f, 0.0f, 500.0f);
        editor->nodes.get(1)->road_name_index = 0;
        editor->camera()->set_position(vec3(-100.0f, 0.0f, -100.0f));
    }
    vec3 camera() const { return editor->camera()->get_position(); }
    road_item_u* road = nullptr;
    city_item_u* city = nullptr;
};

TEST_F(find_dialog_test_t, the_first_field_naming_a_place_decides)
{
    // Kind 2 is Find, which tries edge, node and city in that order. Edge 0 and city row 0 are
    // both given here, and the edge wins.
    type(1000, "0");
    pick(1020, 0);
    click(EDITOR_ID_OK);
    EXPECT_EQ(editor_open_dialog(nullptr, 2, 0), EDITOR_RESULT_OK);
    EXPECT_FLOAT_EQ(camera().x, 0.0f) << "the edge's first node, not the city";
    EXPECT_FLOAT_EQ(camera().z, 0.0f);

    type(1000, "abc");
    type(1001, "1");
    pick(1020, 0);
    click(EDITOR_ID_OK);
    editor_open_dialog(nullptr, 2, 0);
    EXPECT_FLOAT_EQ(camera().x, 40.0f) << "a non-number edge falls to the node index";

    // The node field is left blank this time, so neither number names a place and the city
    // decides.
    type(1000, "99");
    pick(1020, 0);
    click(EDITOR_ID_OK);
    editor_open_dialog(nullptr, 2, 0);
    EXPECT_FLOAT_EQ(camera().x, 300.0f) << "an edge past the items falls to the city";
    EXPECT_FLOAT_EQ(camera().z, 500.0f);
    EXPECT_TRUE(editor->selection.is_empty());

    click(EDITOR_ID_OK);
    editor_open_dialog(nullptr, 2, 0);
    EXPECT_FLOAT_EQ(camera().x, 300.0f) << "nothing named: the camera stays";
}

TEST_F(find_dialog_test_t, select_stamp_writes_the_pair_at_once)
{
    ASSERT_TRUE(store->stamps.resize(3));
    store->stamps[2].name = "crack";
    uint32_t pair[2] = {0, 0};
    pick(1070, 2);
    pick(1071, 1);
    close_box();
    // The pair is written while the box is open, so the choice holds although closing gives the
    // cancel result.
    EXPECT_EQ(editor_open_dialog(pair, 3, 0), EDITOR_RESULT_CANCEL);
    EXPECT_EQ(pair[0], 2u);
    EXPECT_EQ(pair[1], 1u) << "sand.mat, the second material after the not-found one";

    // A new box on the same pair must open on the rows it names, stamp 2 and material 1.
    dialog_probe_t<select_stamp_dialog_t> dialog(pair);
    close_box();
    dialog.do_modal();
    EXPECT_EQ(dialog.selected(1070), "crack");
    EXPECT_EQ(dialog.items(1071), (std::vector<std::string>{"grass.mat", "sand.mat", "rock.mat"}));
    EXPECT_EQ(dialog.selected(1071), "sand.mat");
}

TEST_F(find_dialog_test_t, the_brush_asks_for_its_stamp)
{
    ASSERT_TRUE(store->stamps.resize(2));
    editor->stamp_choice[0] = 0;
    // set_tool() runs the box before it returns, so the script has to be queued ahead of it.
    pick(1070, 1);
    click(EDITOR_ID_OK);
    editor->set_tool(TOOL_BRUSH);
    EXPECT_TRUE(called("modal 107"));
    EXPECT_EQ(editor->stamp_choice[0], 1u);
    EXPECT_EQ(editor->tool, uint32_t(TOOL_BRUSH));
}

TEST_F(find_dialog_test_t, the_opener_runs_the_signs_dialog_of_a_road_and_refuses_what_it_cannot_make)
{
    ASSERT_TRUE(road->signs.resize(2));
    for (unsigned i = 0; i < 2; ++i)
        road->signs[i] = sign_item_u::create_instance(road->get_system());
    close_box();
    // Kind 1 takes the road as its object and one of the road's signs, here the second, as the
    // extra parameter.
    EXPECT_EQ(editor_open_dialog(road, 1, reinterpret_cast<intptr_t>(road->signs.get(1))), EDITOR_RESULT_CANCEL);
    EXPECT_TRUE(called("modal 104"));
    // The signs box needs a road, and 9 is no known kind. Both calls fail instead of running a
    // box, so no script is queued for them.
    EXPECT_EQ(editor_open_dialog(nullptr, 1, 0), EDITOR_RESULT_FAILED);
    EXPECT_EQ(editor_open_dialog(nullptr, 9, 0), EDITOR_RESULT_FAILED);
}

// The selection's roads for the replacement dialog: each road's first node selected.
class replacement_dialog_test_t : public editor_dialog_fixture_t {
protected:
    road_item_u* selected_road()
    {
        road_item_u* road = add_road();
        if (!road)
            return nullptr;
        // The selection holds nodes, not items; this link leads from the selected node to its
        // road.
        road->get_node(0)->forward_item.set(road);
        editor->select_node(road->get_node(0));
        return road;
    }
};

TEST_F(replacement_dialog_test_t, fifteen_materials_show_twelve_rows_and_only_those_are_replaced)
{
    // Terrain materials 0 to 15, then a second not-found material that no row offers.
    for (int i = 3; i <= 15; ++i)
        add_material(store->terrain_materials, "/material/terrain/t" + std::to_string(i) + ".mat");
    add_material(store->terrain_materials, "/system/notfound/notfound.mat");
    road_item_u* roads[5];
    // Road k gets terrain materials 3k, 3k + 1 and 3k + 2, so the five roads use 0 to 14 once
    // each; road 3 has 9, 10 and 11. They share road material 0, which therefore takes a single
    // row.
    for (uint16_t k = 0; k < 5; ++k) {
        roads[k] = selected_road();
        ASSERT_NE(roads[k], nullptr);
        roads[k]->right.terrain_material = uint16_t(3 * k);
        roads[k]->left.terrain_material = uint16_t(3 * k + 1);
        roads[k]->centre_material = uint16_t(3 * k + 2);
        roads[k]->material = 0;
    }
    // Rows: right, left, centre of the first road, the road material, then the other
    // roads' three each: the last four (terrain 11 to 14) have no row.
    dialog_probe_t<replacement_dialog_t> dialog;
    for (int row = 0; row < 12; ++row)
        pick(1020 + row, row == 3 ? 1 : 15);
    click(1050);
    EXPECT_EQ(dialog.do_modal(), EDITOR_RESULT_OK);
    ASSERT_EQ(dialog.current.count(), 16u);
    EXPECT_EQ(dialog.current[3], 0xFF000000u) << "the road material carries the road mark";
    EXPECT_EQ(dialog.text(900), "grass.mat");
    EXPECT_EQ(dialog.text(903), "asphalt.mat");
    // The road material takes row 3, so from row 4 on a row shows terrain material row - 1: row 11
    // shows 10.
    EXPECT_EQ(dialog.text(911), "t10.mat");
    EXPECT_EQ(dialog.seen(912), nullptr) << "no thirteenth row";
    const std::vector<std::string> terrain = dialog.items(1020);
    ASSERT_EQ(terrain.size(), 16u) << "the terrain materials without notfound.mat";
    EXPECT_EQ(terrain.front(), "grass.mat");
    EXPECT_EQ(terrain.back(), "t15.mat");
    EXPECT_EQ(dialog.items(1023), (std::vector<std::string>{"asphalt.mat", "concrete.mat"}));
    EXPECT_EQ(dialog.replacement[3], 0xFF000001u) << "a road row stays a road material";

    for (unsigned k = 0; k < 3; ++k) {
        EXPECT_EQ(roads[k]->right.terrain_material, 15) << k;
        EXPECT_EQ(roads[k]->left.terrain_material, 15) << k;
        EXPECT_EQ(roads[k]->centre_material, 15) << k;
        EXPECT_EQ(roads[k]->material, 1u) << k;
    }
    // The limit splits this road: materials 9 and 10 have rows 10 and 11, while 11 would need row
    // 12.
    EXPECT_EQ(roads[3]->right.terrain_material, 15);
    EXPECT_EQ(roads[3]->left.terrain_material, 15);
    EXPECT_EQ(roads[3]->centre_material, 11) << "past the rows: kept";
    EXPECT_EQ(roads[4]->right.terrain_material, 12);
    EXPECT_EQ(roads[4]->left.terrain_material, 13);
    EXPECT_EQ(roads[4]->centre_material, 14);
    EXPECT_EQ(editor->modified, 1);
}

TEST_F(replacement_dialog_test_t, replace_sets_and_clears_only_the_flags_whose_pair_was_chosen)
{
    road_item_u* road = selected_road();
    ASSERT_NE(road, nullptr);
    // Both flags start set: the first must be cleared by its button, the second must outlast a run
    // in which its pair is not touched.
    road->flags = 0x2000000u | 0x1000000u;
    road->right.terrain_material = 200;  // past the terrain materials
    click(1091);  // "Show in ui map" on: the hiding flag goes
    click(1093);  // "No traffic" on
    click(1050);
    EXPECT_EQ(editor_open_dialog(nullptr, 5, 0), EDITOR_RESULT_OK);
    EXPECT_TRUE(called("modal 122"));
    EXPECT_EQ(road->flags & 0x2000000u, 0u);
    EXPECT_EQ(road->flags & 0x400000u, 0x400000u);
    EXPECT_EQ(road->flags & 0x1000000u, 0x1000000u) << "no radio of the pair: kept";
    EXPECT_EQ(road->flags & 0x8000000u, 0u) << "no radio of the pair: kept";
    EXPECT_EQ(road->right.terrain_material, 200) << "a material outside its list is left";

    // The second run goes the other way: 1090 sets the hiding flag again, 1094 clears 0x1000000
    // and 1097 sets 0x8000000. The traffic pair is left alone, so 0x400000 stays from the first
    // run.
    dialog_probe_t<replacement_dialog_t> dialog;
    click(1090);
    click(1094);
    click(1097);
    click(1050);
    dialog.do_modal();
    EXPECT_EQ(dialog.text(900), "(none)");
    EXPECT_FALSE(dialog.enabled(1020)) << "no choice for a material outside its list";
    EXPECT_TRUE(dialog.items(1020).empty());
    EXPECT_EQ(road->flags & 0x2000000u, 0x2000000u);
    EXPECT_EQ(road->flags & 0x1000000u, 0u);
    EXPECT_EQ(road->flags & 0x8000000u, 0x8000000u);
    EXPECT_EQ(road->flags & 0x400000u, 0x400000u);
}

TEST_F(replacement_dialog_test_t, the_distance_buttons_set_the_view_class_and_cancel_changes_nothing)
{
    road_item_u* road = selected_road();
    ASSERT_NE(road, nullptr);
    road->view_class = 0;
    road->flags = 0;
    road->right.terrain_material = 0;
    pick(1020, 2);
    click(1090);
    click(EDITOR_ID_CANCEL);
    EXPECT_EQ(editor_open_dialog(nullptr, 5, 0), EDITOR_RESULT_CANCEL);
    EXPECT_EQ(road->right.terrain_material, 0);
    EXPECT_EQ(road->flags, 0u);
    EXPECT_EQ(editor->modified, 0);

    // The view class is the button minus 1051, so this order gives 2, 3, 0 and 1. Starting from 0,
    // each click changes the value, and a button that did nothing would be noticed.
    for (const int button : {1053, 1054, 1051, 1052}) {
        pick(1020, 2);
        click(button);
        EXPECT_EQ(editor_open_dialog(nullptr, 5, 0), EDITOR_RESULT_OK);
        EXPECT_EQ(road->view_class, button - 1051);
        EXPECT_EQ(road->right.terrain_material, 0) << "a distance button replaces no material";
    }
    EXPECT_EQ(editor->modified, 1);
}

}  // namespace
