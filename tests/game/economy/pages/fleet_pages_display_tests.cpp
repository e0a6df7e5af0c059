// fleet pages on a display: the truck page's small map with a contract truck halfway along its route
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "game/control/game_ctrl.h"
#include "game/economy/driver.h"
#include "game/economy/economy.h"
#include "game/game_proc.h"
#include "game/management/item/item_data.h"
#include "game/ui/menus/menu_registration.h"
#include "game/ui/menus/notebook.h"
#include "game/ui/views/msgbox.h"
#include "game/ui/widgets/list.h"
#include "game/vehicle/vehicle.h"
#include "game/vehicle/vehicle_data.h"
#include "game/vehicle/vehicle_storage.h"
#include "mvcore/units/unit_system.h"
#include "mvshared/bindery/bindery.h"
#include "mvshared/ui/ui_manager.h"
#include "tests/game/ui/widgets/widget_display_fixture.h"

using namespace morva;
using display_test::rgb_t;

namespace {

// The sample truck page's pins as marked-up text reads their colour words (0xAABBGGRR):
// the origin ff20c020 green, the destination ff2020e0 red, the spot ffe0e020 yellow-blue.
const rgb_t ORIGIN{0x20, 0xc0, 0x20};
const rgb_t DESTINATION{0xe0, 0x20, 0x20};
const rgb_t SPOT{0x20, 0xe0, 0xe0};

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

struct centre_t {
    int count = 0;
    float x = 0.0f;
    float y = 0.0f;
};

// The display host with the menu and career classes and a game controller whose career has
// acme with a contract: Ann drives the player's truck from testville to riverton, halfway.
class fleet_pages_display_test_t : public display_test::display_fixture_t {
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

        add_city("testville", "Testville", 600, 700);
        add_city("riverton", "Riverton", 1400, 1100);
        company_definition.set(system->create_unit(company_permanent_u::unit_descriptor));
        company_definition->name = "Acme";
        auto* acme = static_cast<company_u*>(system->create_unit(company_u::unit_descriptor));
        acme->permanent_data.set(company_definition.get());
        acme->city_names.append(token("testville"));
        acme->rating_per_contract = 0.25f;
        acme->rating = 0.75f;
        economy->companies.resize(1);
        economy->companies.last().set(acme);

        truck_definition.set(system->create_unit(driveable_vehicle_data_u::unit_descriptor));
        truck_definition->name = "Hauler";
        auto* truck = static_cast<vehicle_u*>(system->create_unit(vehicle_u::unit_descriptor));
        truck->permanent_vehicle_data.set(truck_definition.get());
        ASSERT_TRUE(economy->player->add_truck(truck));

        auto* ann = static_cast<driver_u*>(system->create_unit(driver_u::unit_descriptor));
        ann->name = "Ann";
        ann->source_city = token("testville");
        ann->target_city = token("riverton");
        ann->initial_driving_ticks = 1000;
        ann->driving_ticks = 500;
        ASSERT_TRUE(economy->player->hire_driver(ann));
        ASSERT_TRUE(acme->add_contract());
        contract_u* contract = acme->contracts.get(acme->contracts.count() - 1);
        contract->driver.set(ann);
        contract->truck.set(truck);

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
        company_definition.clear();
        truck_definition.clear();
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
    // The centre of the pixels near the colour inside the rectangle.
    centre_t centre_of(const rgb_t& colour, int left, int right, int top, int bottom) const
    {
        centre_t c;
        for (int y = bottom; y < top; ++y)
            for (int x = left; x < right; ++x)
                if (display_test::near(at(x, y), colour, 40)) {
                    ++c.count;
                    c.x += float(x);
                    c.y += float(y);
                }
        if (c.count) {
            c.x /= float(c.count);
            c.y /= float(c.count);
        }
        return c;
    }

    std::unique_ptr<game_proc_t> proc;
    owner_ptr_t<display_game_ctrl_u> game;
    economy_u* economy = nullptr;
    ui::notebook_hdl_u* notebook = nullptr;
    owner_ptr_t<company_permanent_u> company_definition;
    owner_ptr_t<driveable_vehicle_data_u> truck_definition;
    std::vector<owner_ptr_t<>> cities;
};

}  // namespace

TEST_F(fleet_pages_display_test_t, a_contract_truck_halfway_shows_its_marker_midway_between_the_city_pins)
{
    notebook->open_page("truck", "");
    ui::window_u* page = ui::wget("notebook", "truck", true);
    ASSERT_NE(page, nullptr) << m_messages.all();
    ui::view_u* map = page->get(100, false);
    ASSERT_NE(map, nullptr);
    const int left = int(map->coords_l), right = int(map->coords_r), top = int(map->coords_t), bottom = int(map->coords_b);
    frames_until_drawn((left + right) / 2, (top + bottom) / 2);
    frame();
    // The pins inside the map: the markers beside it carry the same colours.
    const centre_t origin = centre_of(ORIGIN, left, right, top, bottom);
    const centre_t destination = centre_of(DESTINATION, left, right, top, bottom);
    const centre_t spot = centre_of(SPOT, left, right, top, bottom);
    ASSERT_GT(origin.count, 20) << m_messages.all();
    ASSERT_GT(destination.count, 20);
    ASSERT_GT(spot.count, 20);
    const float mid_x = (origin.x + destination.x) / 2.0f, mid_y = (origin.y + destination.y) / 2.0f;
    EXPECT_GT(std::fabs(destination.x - origin.x) + std::fabs(destination.y - origin.y), 20.0f)
        << "the two cities lie apart on the map";
    EXPECT_NEAR(spot.x, mid_x, 2.0f) << origin.x << " " << destination.x;
    EXPECT_NEAR(spot.y, mid_y, 2.0f) << origin.y << " " << destination.y;
}
