// new game page: the career and single delivery commands, the missing-selection warnings, city dots, the mode switch and Escape
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/economy/company.h"
#include "game/management/item/item_data.h"
#include "game/ui/menus/new_game.h"
#include "game/ui/widgets/inputline.h"
#include "game/ui/widgets/list.h"
#include "game/ui/widgets/text.h"
#include "mvshared/ui/group.h"
#include "host_api/host_api_binder.h"
#include "mvcore/units/unit_system.h"
#include "mvshared/cmd/cmd.h"
#include "mvshared/ui/ui_manager.h"
#include "tests/game/ui/menus/menu_fixture.h"

using namespace morva;
using menu_test::menu_test_t;
using widget_test::at;

namespace morva::ui {

// A new game page whose cities and cargo are units of the test and whose trucks are named
// "truck<i>" with paints "paint<i>".
class probe_new_game_hdl_u : public new_game_hdl_u {
    MV_UNIT_CLASS(probe_new_game_hdl_u, new_game_hdl_u)
public:
    uint32_t city_count() override { return uint32_t(cities.size()); }
    city_data_u* city_at(uint32_t i) override { return i < cities.size() ? cities[i] : nullptr; }
    uint32_t cargo_count() override { return uint32_t(cargo.size()); }
    unit_t* cargo_at(uint32_t i) override { return i < cargo.size() ? cargo[i] : nullptr; }
    uint32_t truck_count() override { return 4; }
    string truck_name(uint32_t) override { return string("T"); }
    uint32_t paint_count(uint32_t) override { return 3; }
    bool truck_token(mstring_t* out, uint32_t truck) override { return out->printf("truck%u", truck); }
    bool paint_token(mstring_t* out, uint32_t, uint32_t paint) override { return out->printf("paint%u", paint); }

    // Static because the window file names the handler class and the page creates the object,
    // which leaves a test no constructor to pass data to. The pointers don't own their units: the
    // fixture's units vector does, and SetUp empties both of these before filling them.
    static std::vector<city_data_u*> cities;
    static std::vector<unit_t*> cargo;
};

std::vector<city_data_u*> probe_new_game_hdl_u::cities;
std::vector<unit_t*> probe_new_game_hdl_u::cargo;

MV_UNIT_DEFINE(probe_new_game_hdl_u)

}  // namespace morva::ui

namespace {

using ui::probe_new_game_hdl_u;

// One entry for each run of the map command, in order. It is a global because the command callback
// is a plain function with no fixture to write to.
std::vector<std::string> g_maps;

int32_t record_map(const cmd_fn_param_t& param)
{
    std::string line;
    for (unsigned i = 0; i < param.args.count(); ++i)
        line += (i ? " " : "") + std::string(param.args[i].c_str());
    g_maps.push_back(line);
    return 0;
}

class new_game_test_t : public menu_test_t {
protected:
    void SetUp() override
    {
        menu_test_t::SetUp();
        // A fatal assertion in the base SetUp returns from that function alone, so the failure has
        // to be checked before anything here builds on it.
        if (HasFatalFailure())
            return;
        unit_system_t* system = unit_system_t::get_default();
        // The classes have to be in the bank before create_unit makes cities and cargo and before
        // the window file names the handler class.
        city_data_u::register_class(system->get_bank());
        cargo_permanent_u::register_class(system->get_bank());
        probe_new_game_hdl_u::register_class(system->get_bank());
        // The host may have a map command of its own. It is taken out so that the name reaches the
        // recorder, and kept with its queue for TearDown to put back.
        m_host_map = cmd_get(string("map"));
        if (m_host_map) {
            m_host_queue = m_host_map->queue_id;
            cmd_unregister_command(m_host_map);
        }
        // Immediate, because the tests read g_maps straight after the press with no frame in
        // between.
        _cmd_register_command(&m_map, CMD_IMMEDIATE);
        g_maps.clear();
        probe_new_game_hdl_u::cities.clear();
        probe_new_game_hdl_u::cargo.clear();
        // City 0 at the map's top left corner, city 1 at its bottom right, city 2 in between.
        add_city("zeta", "Zeta", 0, 0);
        add_city("alpha", "Alpha", 2041, 1342);
        // Half of 2041 by 1342, so on the map view (100 to 500 across, 700 down to 300) this city
        // falls at 300, 500, the point the dot test clicks.
        add_city("mid", "Mid", 1020.5f, 671);
        units.emplace_back();
        units.back().set(system->create_unit(cargo_permanent_u::unit_descriptor));
        cargo_permanent_u* wood = static_cast<cargo_permanent_u*>(units.back().get());
        // The part after the dot is the token that pick looks up and the map command carries:
        // cargo.wood gives wood, city.mid gives mid.
        ASSERT_TRUE(wood->set_name(string("cargo.wood")));
        wood->name = "Wood";
        probe_new_game_hdl_u::cargo.push_back(wood);

        const char* b = "ui::button_common";
        // The numbers in at are the view's id, left, right, top and bottom, with y growing
        // upwards. The last argument names the handler class, which is what the cast in hdl relies
        // on.
        write_window("/ui/new_game.vkt", "ng",
                     {{"ng_start", b, "ng", at(100, 800, 900, 60, 30)},
                      {"ng_hq", "ui::list", "ng", at(110, 550, 750, 700, 500)},
                      {"ng_target", "ui::list", "ng", at(112, 550, 750, 480, 280)},
                      {"ng_cargo", "ui::list", "ng", at(114, 780, 980, 480, 280)},
                      {"ng_name", "ui::inputline", "ng", at(116, 780, 980, 700, 680)},
                      {"ng_opin", "ui::view", "ng", at(120, 0, 11, 11, 0)},
                      {"ng_dpin", "ui::view", "ng", at(130, 0, 11, 11, 0)},
                      {"ng_map", "ui::view", "ng", at(140, 100, 500, 700, 300)},
                      {"ng_dots", "ui::group", "ng", at(141, 100, 500, 700, 300)},
                      {"ng_career", b, "ng", at(150, 0, 90, 700, 680)},
                      {"ng_single", b, "ng", at(152, 0, 90, 670, 650)},
                      {"ng_easy", b, "ng", at(160, 0, 90, 600, 580)},
                      {"ng_medium", b, "ng", at(162, 0, 90, 570, 550)},
                      {"ng_hard", b, "ng", at(164, 0, 90, 540, 520)},
                      {"ng_desc", "ui::text", "ng", at(166, 0, 90, 500, 400)},
                      {"ng_panel", "ui::view", "ng", at(170, 10, 90, 200, 100)},
                      {"ng_cpart", "ui::view", "ng", at(172, 550, 750, 480, 280)},
                      {"ng_spart", "ui::view", "ng", at(174, 550, 750, 480, 280)},
                      {"ng_back", b, "ng", at(200, 0, 90, 60, 30)}},
                     true, "", "probe_new_game_hdl");
        page.set(ui::winsert(string("menu"), string("new_game"), 0, string("/ui/new_game.vkt")));
        ASSERT_TRUE(page) << messages.all();
        // Cities and cargo have to be in the vectors by now, since showing the page fills its
        // lists and dots from them.
        ui::wshow(page.get(), 0);
    }
    void TearDown() override
    {
        // The page goes first, as its handler works on the raw city and cargo pointers; then the
        // units lose their owners, and the garbage pass runs while their classes are still
        // registered.
        page.clear();
        units.clear();
        unit_system_t::clean_garbage();
        // The recorder is a member of the fixture, so it has to leave the command table before the
        // fixture dies, and before the host's command of the same name returns.
        cmd_unregister_command(&m_map);
        if (m_host_map)
            _cmd_register_command(m_host_map, m_host_queue);
        unit_system_t* system = unit_system_t::get_default();
        system->get_bank().unregister_class(probe_new_game_hdl_u::unit_descriptor);
        system->get_bank().unregister_class(cargo_permanent_u::unit_descriptor);
        system->get_bank().unregister_class(city_data_u::unit_descriptor);
        menu_test_t::TearDown();
    }
    void add_city(const char* token, const char* display, float x, float y)
    {
        units.emplace_back();
        units.back().set(unit_system_t::get_default()->create_unit(city_data_u::unit_descriptor));
        city_data_u* city = static_cast<city_data_u*>(units.back().get());
        ASSERT_TRUE(city->set_name(string(("city." + std::string(token)).c_str())));
        city->city_name = display;
        city->ui_x = x;
        city->ui_y = y;
        // The position in this vector is the city's index, which the dot ids follow: alpha, added
        // second, is city 1 and has dot 5001.
        probe_new_game_hdl_u::cities.push_back(city);
    }
    probe_new_game_hdl_u* hdl() { return static_cast<probe_new_game_hdl_u*>(page->get_handler()); }
    ui::view_u* v(unsigned id) { return page->get(id, false); }
    ui::list_u* list(unsigned id) { return static_cast<ui::list_u*>(v(id)); }
    // Id 0 sends the action from the page itself, as the mouse and key tests do. The value is the
    // mouse button (1 the first, 4 the third) or the key (1 is Escape), and x and y are in window
    // coordinates.
    bool act(unsigned id, ui::action_type_t code, int value = 0, float x = 0, float y = 0)
    {
        ui::act_param_t param;
        param.value = value;
        param.x = x;
        param.y = y;
        return page->action(id ? v(id) : page.get(), code, &param);
    }
    bool press(unsigned id) { return act(id, ui::action_type_t(2)); }
    // Selects the item of the list whose text is the token, as a click would.
    void pick(unsigned id, const char* token)
    {
        ui::list_find_t key;
        key.text = token;
        const int32_t i = list(id)->find_item(key, 0);
        // A negative index means not found. The assertion leaves this function alone, so the
        // calling test runs on with the failure recorded.
        ASSERT_GE(i, 0) << token;
        list(id)->select(unsigned(i), true);
    }
    // The text of the warning asked for, and the box closed again.
    std::string take_warning()
    {
        if (proc->is_message_box_open() == 0)
            return "";
        const std::string text = static_cast<ui::text_common_u*>(box_view(110))->value.c_str();
        box_frame();
        ui::whide(box_window());
        return text;
    }

    owner_ptr_t<ui::window_u> page;
    std::vector<owner_ptr_t<>> units;
    cmd_t m_map{"map", record_map};
    cmd_t* m_host_map = nullptr;
    uint32_t m_host_queue = CMD_IMMEDIATE;
};

TEST_F(new_game_test_t, a_career_runs_map_with_the_difficulty_the_headquarters_and_the_quoted_name)
{
    EXPECT_EQ(std::string(hdl()->initial_save.c_str()), "/def/economy/initial_saves/medium") << "medium at each show";
    EXPECT_EQ(std::string(list(110)->item_zml[0].c_str()), "Alpha") << "sorted by display name";
    pick(110, "mid");
    // The name holds a space, quotes and a dollar sign, which a command line would split at or
    // treat specially if the page passed them on unquoted.
    static_cast<ui::inputline_u*>(v(116))->set_text(string("J \"Q\" $x"), false);
    press(100);
    ASSERT_EQ(g_maps.size(), 1u) << messages.all();
    EXPECT_EQ(g_maps[0], "map /def/economy/initial_saves/medium mid J \"Q\" $x") << "one word, unquoted by the splitter";
    string_dyn_t<> quoted;
    // The result is wrapped in quotes, and a quote, a dollar sign and a backslash inside each gain
    // a backslash in front; the trailing backslash would otherwise escape the closing quote.
    ui::quote_command_word(&quoted, "J \"Q\" $x\\");
    EXPECT_STREQ(quoted.c_str(), "\"J \\\"Q\\\" \\$x\\\\\"");
    press(160);
    EXPECT_EQ(std::string(hdl()->initial_save.c_str()), "/def/economy/initial_saves/easy");
    EXPECT_EQ(static_cast<ui::text_u*>(v(166))->text, string("@@ui_easy_desc@@"));
}

TEST_F(new_game_test_t, a_single_delivery_runs_map_on_the_easy_save_with_truck_paint_cities_and_cargo)
{
    press(152);
    // Hard is pressed on purpose: the command expected below still carries the easy save, so the
    // difficulty has no effect on a single delivery.
    press(164);
    EXPECT_TRUE(v(174)->is_visible());
    EXPECT_FALSE(v(172)->is_visible());
    EXPECT_NEAR(v(170)->coords_l, 202.0f, 0.01f);
    EXPECT_NEAR(v(170)->coords_b, 100.0f, 0.01f);
    hdl()->selected_truck = 2;
    hdl()->selected_paint = 1;
    pick(110, "zeta");
    pick(112, "alpha");
    pick(114, "wood");
    press(100);
    ASSERT_EQ(g_maps.size(), 1u) << messages.all();
    EXPECT_EQ(g_maps[0], "map /def/economy/initial_saves/easy truck2 0xb0b8b paint1 zeta alpha wood");
}

TEST_F(new_game_test_t, each_missing_selection_or_equal_cities_warns_and_runs_nothing)
{
    // A null selection is left out on purpose. Career needs the headquarters alone; for a single
    // delivery one row lacks each of headquarters, target and cargo, and the last has all three
    // but the same city twice.
    struct {
        bool single;
        const char *hq, *target, *cargo;
        const char* warning;
    } const cases[] = {
        {false, nullptr, nullptr, nullptr, "@@ui_select_headquarters@@"},
        {true, nullptr, "alpha", "wood", "@@ui_select_headquarters@@"},
        {true, "zeta", nullptr, "wood", "@@ui_select_target_city@@"},
        {true, "zeta", "alpha", nullptr, "@@ui_select_cargo@@"},
        {true, "zeta", "zeta", "wood", "@@ui_select_diff_cities@@"},
    };
    for (const auto& c : cases) {
        ui::whide(page.get());
        ui::wshow(page.get(), 0);  // lists filled again, no selection
        press(c.single ? 152 : 150);
        if (c.hq)
            pick(110, c.hq);
        if (c.target)
            pick(112, c.target);
        if (c.cargo)
            pick(114, c.cargo);
        press(100);
        EXPECT_EQ(take_warning(), c.warning);
        EXPECT_TRUE(g_maps.empty()) << c.warning;
    }
}

TEST_F(new_game_test_t, dots_are_placed_once_per_city_and_clicks_on_them_select_by_mode)
{
    ui::whide(page.get());
    ui::wshow(page.get(), 0);
    // Three shows (set-up, and two here): one dot per city under the dot map.
    ui::whide(page.get());
    ui::wshow(page.get(), 0);
    EXPECT_EQ(static_cast<ui::group_u*>(v(141))->child_count(), 3u);
    // Alpha at 2041, 1342 falls on the map's corner 500, 300. The dot's own corner sits 5.5 to the
    // left and below, so its left is 500 - 5.5 = 494.5 and its bottom 300 - 5.5 = 294.5.
    ASSERT_NE(v(5001), nullptr);
    EXPECT_NEAR(v(5001)->coords_l, 494.5f, 0.01f);
    EXPECT_NEAR(v(5001)->coords_b, 294.5f, 0.01f);
    EXPECT_EQ(v(5003), nullptr);

    // The third button on a dot selects no target in career mode.
    EXPECT_FALSE(act(0, ui::act_mouse_down, 4, 300, 500));
    EXPECT_LT(list(112)->selected, 0);
    EXPECT_TRUE(act(0, ui::act_mouse_down, 1, 300, 500));  // the dot of "mid"
    ASSERT_GE(list(110)->selected, 0);
    EXPECT_STREQ(list(110)->item_text[unsigned(list(110)->selected)].c_str(), "mid");
    EXPECT_TRUE(v(120)->is_visible());
    EXPECT_NEAR(v(120)->coords_l, 294.5f, 0.01f);

    // Single delivery takes targets by the third button; back to career drops them.
    press(152);
    EXPECT_TRUE(act(0, ui::act_mouse_down, 4, 100, 700));  // the dot of "zeta", its corner
    EXPECT_STREQ(list(112)->item_text[unsigned(list(112)->selected)].c_str(), "zeta");
    EXPECT_TRUE(v(130)->is_visible());
    press(150);
    EXPECT_LT(list(112)->selected, 0);
    EXPECT_FALSE(v(130)->is_visible());
    EXPECT_STREQ(list(110)->item_text[unsigned(list(110)->selected)].c_str(), "mid") << "the headquarters stay";
}

TEST_F(new_game_test_t, escape_goes_back_and_a_second_one_within_a_tenth_of_a_second_is_ignored)
{
    write_window("/ui/main_menu.vkt", "mm", {{"mm_x", "ui::view", "mm", at(1, 0, 10, 10, 0)}}, false);
    owner_ptr_t<ui::window_u> main_menu(ui::winsert(string("menu"), string("main"), 0, string("/ui/main_menu.vkt")));
    ASSERT_TRUE(main_menu);
    EXPECT_TRUE(act(0, ui::act_key_down, 1));
    EXPECT_FALSE(page->is_visible());
    EXPECT_TRUE(main_menu->is_visible());
    ui::whide(main_menu.get());
    ui::wshow(page.get(), 0);
    EXPECT_TRUE(act(0, ui::act_key_down, 1));
    EXPECT_TRUE(page->is_visible()) << "within the guard";
    // The guard runs down in the handler's own per-frame call, made by hand here. After 0.05 s it
    // would still hold; the second step brings the total to 0.11 s, past the tenth.
    frame(0.05f);
    page->get_handler()->handler();
    frame(0.06f);
    page->get_handler()->handler();
    act(0, ui::act_key_down, 1);
    EXPECT_FALSE(page->is_visible());
}

}  // namespace
