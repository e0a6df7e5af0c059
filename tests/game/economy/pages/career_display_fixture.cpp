// test support: the display host with the menu and career classes, and a game controller with a career and the cities its notebook maps show
#include "tests/game/economy/pages/career_display_fixture.h"

#include <string>

#include "game/management/item/item_data.h"
#include "game/ui/menus/menu_registration.h"
#include "game/ui/views/msgbox.h"
#include "game/vehicle/vehicle_storage.h"
#include "mvshared/bindery/bindery.h"
#include "mvshared/ui/ui_manager.h"

namespace morva {

MV_UNIT_DEFINE(display_game_ctrl_u)

}  // namespace morva

namespace morva_test {

using namespace morva;

// The null-terminated text is wrapped in a string for the conversion, and the token starts at 0
// before string_to_token writes it.
token_t career_token(const char* text)
{
    token_t t = 0;
    string_to_token(&t, string(text));
    return t;
}

void career_display_fixture_t::SetUp()
{
    display_fixture_t::SetUp();
    // A fatal assertion in the base SetUp leaves only that function, so the flag is tested here
    // before anything is built on a half-made display.
    if (HasFatalFailure())
        return;
    bindery_t bindery(BINDERY_REGISTER);
    register_menu_units(bindery);
    register_vehicle_data_units(bindery);
    register_economy_units(bindery);
    unit_system_t* system = unit_system_t::get_default();
    // The city class is registered by hand, apart from the three groups, and TearDown takes it out
    // by hand too.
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
    fill_career();
    // fill_career runs before the notebook window is created, so its pages open on a filled
    // career. Its failed assertions return only from the helper, hence the second test of the
    // flag.
    if (HasFatalFailure())
        return;

    game->notebook_window.set(ui::winsert(string("menu"), string("notebook"), 64, string("/ui/notebook.vkt")));
    ASSERT_TRUE(game->notebook_window) << m_messages.all();
    game->show_notebook(true);
    notebook = static_cast<ui::notebook_hdl_u*>(game->notebook_window->get_handler());
    ASSERT_NE(notebook, nullptr);
}

// This also runs when SetUp gave up early, so game and proc are tested first. The order matters:
// the window goes before the game, the economy lets go of its world while that still exists, and
// garbage is cleaned while the classes of the dropped units are still registered. The groups are
// then unregistered in the reverse order.
void career_display_fixture_t::TearDown()
{
    if (game) {
        game->notebook_window.clear();
        if (economy_u* e = game->economy.get())
            e->set_world(nullptr);
    }
    game.clear();
    held.clear();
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

company_u* career_display_fixture_t::add_company(const char* name, std::initializer_list<const char*> cities)
{
    // The definition is kept in held, while the company itself is owned by the career's list.
    // Cities are stored as tokens of their bare names, without the "city." prefix that add_city
    // puts before a unit's name.
    auto* definition = hold<company_permanent_u>();
    definition->name = name;
    auto* company = static_cast<company_u*>(unit_system_t::get_default()->create_unit(company_u::unit_descriptor));
    company->permanent_data.set(definition);
    for (const char* city : cities)
        company->city_names.append(career_token(city));
    // The list grows by one and the company takes the last place, so its index is the count from
    // before the call.
    economy->companies.resize(economy->companies.count() + 1);
    economy->companies.last().set(company);
    return company;
}

void career_display_fixture_t::add_city(const char* name, const char* display, float ui_x, float ui_y)
{
    auto* city = hold<city_data_u>();
    ASSERT_TRUE(city->set_name((std::string("city.") + name).c_str()));
    city->city_name = display;
    city->ui_x = ui_x;
    city->ui_y = ui_y;
}

}  // namespace morva_test
