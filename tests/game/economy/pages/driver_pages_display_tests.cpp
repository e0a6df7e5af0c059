// driver pages on a display: the driver page's log grid with its duty line, and the company page's green city labels on its map
#include <gtest/gtest.h>

#include <memory>

#include "game/control/game_ctrl.h"
#include "game/economy/driver.h"
#include "game/economy/economy.h"
#include "game/economy/pages/company_page.h"
#include "game/game_proc.h"
#include "game/management/item/item_data.h"
#include "game/ui/menus/menu_registration.h"
#include "game/ui/menus/notebook.h"
#include "game/ui/views/msgbox.h"
#include "game/ui/widgets/list.h"
#include "game/vehicle/vehicle_storage.h"
#include "mvcore/units/unit_system.h"
#include "mvshared/bindery/bindery.h"
#include "mvshared/ui/ui_manager.h"
#include "tests/game/ui/widgets/widget_display_fixture.h"

using namespace morva;
using display_test::rgb_t;

namespace {

// The duty line's colour word FFFF0000: blue, as marked-up text reads colours (0xAABBGGRR).
const rgb_t LINE{0, 0, 255};
const rgb_t GREEN{0x30, 0xc0, 0x40};

// The sample driver page's log grid at layout 0: its left edge and top.
constexpr int GRID_LEFT = 188, GRID_TOP = 346;

class display_game_ctrl_u : public game_ctrl_u {
    MV_UNIT_CLASS(display_game_ctrl_u, game_ctrl_u)
};
MV_UNIT_DEFINE(display_game_ctrl_u)

token_t token(const char* text)
{
    token_t t = 0;
    string_to_token(&t, string(text));
    return t;
}

// The display host with the menu and career classes and a game controller whose career
// has acme in testville and riverton, and Ann hired with a log of today: off duty, driving
// from 6 to 14, off duty after.
class driver_pages_display_test_t : public display_test::display_fixture_t {
protected:
    void SetUp() override
    {
        display_fixture_t::SetUp();
        if (HasFatalFailure())
            return;
        bindery_t bindery(BINDERY_REGISTER);
        register_menu_units(bindery);
        register_vehicle_data_units(bindery);
        register_economy_units(bindery);
        unit_system_t* system = unit_system_t::get_default();
        system->get_bank().register_class(city_data_u::unit_descriptor);
        proc = std::make_unique<game_proc_t>();
        proc->last_delta = 0.05;
        proc->message_box_window.set(ui::winsert(string("dialog"), string("msgbox"), 0, string(ui::MSGBOX_WINDOW_FILE)));

        game.set(system->create_unit(display_game_ctrl_u::unit_descriptor));
        ASSERT_TRUE(game);
        game->economy.set(system->create_unit(economy_u::unit_descriptor));
        economy = game->economy.get();
        economy->bank.set(system->create_unit(bank_u::unit_descriptor));
        economy->player.set(system->create_unit(player_u::unit_descriptor));
        economy->game_log.set(system->create_unit(game_log_u::unit_descriptor));
        economy->restore_links();
        economy->set_world(game.get());
        economy->world_state_pending = false;
        economy->game_time = 20 * 60;

        add_city("testville", "Testville", 600, 700);
        add_city("riverton", "Riverton", 1400, 700);
        definition.set(system->create_unit(company_permanent_u::unit_descriptor));
        definition->name = "Acme";
        auto* acme = static_cast<company_u*>(system->create_unit(company_u::unit_descriptor));
        acme->permanent_data.set(definition.get());
        acme->city_names.append(token("testville"));
        acme->city_names.append(token("riverton"));
        economy->companies.resize(1);
        economy->companies.last().set(acme);

        auto* ann = static_cast<driver_u*>(system->create_unit(driver_u::unit_descriptor));
        ann->name = "Ann";
        auto* day = static_cast<driving_log_u*>(system->create_unit(driving_log_u::unit_descriptor));
        day->add_event(LOG_STATE_OFF_DUTY, 0);
        day->add_event(LOG_STATE_DRIVING, 6);
        day->add_event(LOG_STATE_OFF_DUTY, 14);
        day->add_event(LOG_STATE_OFF_DUTY, 24);
        ann->driving_log.resize(1);
        ann->driving_log.last().set(day);
        ann->current_log_idx = 0;
        ASSERT_TRUE(economy->player->hire_driver(ann));

        game->notebook_window.set(ui::winsert(string("menu"), string("notebook"), 64, string("/ui/notebook.vkt")));
        ASSERT_TRUE(game->notebook_window) << m_messages.all();
        game->show_notebook(true);
        notebook = static_cast<ui::notebook_hdl_u*>(game->notebook_window->get_handler());
        ASSERT_NE(notebook, nullptr);
    }
    void TearDown() override
    {
        if (game) {
            game->notebook_window.clear();
            if (economy_u* e = game->economy.get())
                e->set_world(nullptr);
        }
        game.clear();
        definition.clear();
        cities.clear();
        if (proc)
            proc->message_box_window.clear();
        proc.reset();
        unit_system_t::clean_garbage();
        unit_system_t::get_default()->get_bank().unregister_class(city_data_u::unit_descriptor);
        {
            bindery_t bindery(BINDERY_UNREGISTER);
            register_economy_units(bindery);
            register_vehicle_data_units(bindery);
            register_menu_units(bindery);
        }
        display_fixture_t::TearDown();
    }
    void add_city(const char* name, const char* display, float ui_x, float ui_y)
    {
        cities.emplace_back();
        cities.back().set(unit_system_t::get_default()->create_unit(city_data_u::unit_descriptor));
        auto* city = static_cast<city_data_u*>(cities.back().get());
        ASSERT_TRUE(city->set_name((std::string("city.") + name).c_str()));
        city->city_name = display;
        city->ui_x = ui_x;
        city->ui_y = ui_y;
    }
    // Pixels of the duty line in a band of the grid: x from and to (grid units), around a state's row.
    int line_in_row(int from, int to, uint32_t state) const
    {
        const int y = GRID_TOP - int(state) * 30 - 16;
        return count_near(GRID_LEFT + from, GRID_LEFT + to, y + 6, y - 14, LINE, 40);
    }

    std::unique_ptr<game_proc_t> proc;
    owner_ptr_t<display_game_ctrl_u> game;
    economy_u* economy = nullptr;
    ui::notebook_hdl_u* notebook = nullptr;
    owner_ptr_t<company_permanent_u> definition;
    std::vector<owner_ptr_t<>> cities;
};

}  // namespace

TEST_F(driver_pages_display_test_t, the_log_grid_draws_the_driving_hours_on_the_driving_row)
{
    notebook->open_page("driver", "");
    ui::window_u* page = ui::wget("notebook", "driver", true);
    ASSERT_NE(page, nullptr);
    ui::list_u* list = static_cast<ui::list_u*>(page->get(100, false));
    ASSERT_TRUE(list->select(1, true));
    frames_until_drawn(GRID_LEFT + 300, GRID_TOP - 100);
    frame();
    // Driving from 6 (x 256) to 14 (x 448), inside the hour lines that end it.
    EXPECT_GT(line_in_row(262, 442, LOG_STATE_DRIVING), 180 * 3) << m_messages.all();
    EXPECT_EQ(line_in_row(262, 442, LOG_STATE_OFF_DUTY), 0);
    EXPECT_EQ(line_in_row(456, 650, LOG_STATE_DRIVING), 0) << "nothing past 14 on the driving row";
    // Off duty before 6 and after 14, from the grid's start.
    EXPECT_GT(line_in_row(116, 250, LOG_STATE_OFF_DUTY), 100);
    EXPECT_GT(line_in_row(456, 680, LOG_STATE_OFF_DUTY), 100);
    EXPECT_EQ(line_in_row(116, 250, LOG_STATE_DRIVING), 0);
}

TEST_F(driver_pages_display_test_t, the_company_map_shows_a_green_label_at_each_of_its_cities)
{
    notebook->open_page("company", "");
    ui::window_u* page = ui::wget("notebook", "company", true);
    ASSERT_NE(page, nullptr);
    ui::view_u* map = page->get(1000, false);
    ASSERT_NE(map, nullptr);
    frames_until_drawn((int(map->coords_l) + int(map->coords_r)) / 2, (int(map->coords_t) + int(map->coords_b)) / 2);
    frame();
    // The country map spans 2041 x 1342 units (y down); a 16 x 16 label is centred on its
    // city's place: Testville (600, 700) and Riverton (1400, 700).
    const float map_left = map->coords_l, map_top = map->coords_t;
    const float map_width = map->coords_r - map->coords_l, map_height = map->coords_t - map->coords_b;
    const struct {
        const char* name;
        float ui_x, ui_y;
    } places[] = {{"city.testville", 600, 700}, {"city.riverton", 1400, 700}};
    int greens = 0;
    for (const auto& place : places) {
        const char* name = place.name;
        const float left = map_left + map_width * place.ui_x / 2041.0f - 8.0f;
        const float bottom = map_top - map_height * place.ui_y / 1342.0f - 8.0f;
        const int green = count_near(int(left), int(left) + 16, int(bottom) + 16, int(bottom), GREEN, 40);
        EXPECT_GT(green, 20) << name << " " << display_test::text(at(int(left) + 8, int(bottom) + 8));
        greens += green;
    }
    // Nowhere else on the map.
    const int all = count_near(int(map->coords_l), int(map->coords_r), int(map->coords_t), int(map->coords_b), GREEN, 40);
    EXPECT_EQ(all, greens);
}
