// test support: the display host with the menu and career classes, and a game controller with a career and the cities its notebook maps show
#pragma once
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <vector>

#include "game/control/game_ctrl.h"
#include "game/economy/economy.h"
#include "game/game_proc.h"
#include "game/ui/menus/notebook.h"
#include "mvcore/units/unit_system.h"
#include "tests/game/ui/widgets/widget_display_fixture.h"

namespace morva {

// The game controller of the display tests (a class of its own, so that a test's world is
// never taken for a real one).
class display_game_ctrl_u : public game_ctrl_u {
    MV_UNIT_CLASS(display_game_ctrl_u, game_ctrl_u)
};

}  // namespace morva

namespace morva_test {

// The token of a name.
morva::token_t career_token(const char* text);

// The display host with the menu, vehicle data and career classes, a game process with the
// message box, and a game controller with a career (bank, player, game log) that is its
// world, filled by the test's fill_career, and the notebook shown on it.
class career_display_fixture_t : public display_test::display_fixture_t {
protected:
    void SetUp() override;
    void TearDown() override;

    // The test's cities, companies, drivers and vehicles.
    virtual void fill_career() = 0;
    // A city data unit "city.<name>" with the display name at the place on the country map.
    void add_city(const char* name, const char* display, float ui_x, float ui_y);
    // A company of the career whose definition has the name, in the cities.
    morva::company_u* add_company(const char* name, std::initializer_list<const char*> cities);
    // A unit of the class held until the career is gone.
    template <class T>
    T* hold()
    {
        held.emplace_back();
        held.back().set(morva::unit_system_t::get_default()->create_unit(T::unit_descriptor));
        return static_cast<T*>(held.back().get());
    }

    std::unique_ptr<morva::game_proc_t> proc;
    morva::owner_ptr_t<morva::display_game_ctrl_u> game;
    morva::economy_u* economy = nullptr;
    morva::ui::notebook_hdl_u* notebook = nullptr;
    std::vector<morva::owner_ptr_t<>> held;
};

}  // namespace morva_test
