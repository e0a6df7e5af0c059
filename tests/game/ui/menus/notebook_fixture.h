// notebook test support: the menu fixture with a running career, the sample notebook window files and the depot and service map items the pages stand at
#pragma once
#include <string>
#include <type_traits>
#include <vector>

#include "game/control/game_ctrl.h"
#include "game/economy/economy.h"
#include "game/ui/menus/notebook.h"
#include "mvshared/cmd/cmd.h"
#include "tests/game/economy/economy_test_ctrl.h"
#include "tests/game/ui/menus/menu_fixture.h"

namespace morva {
class company_item_u;
class node_item_u;
class services_item_u;
}  // namespace morva

namespace notebook_test {

using morva::game_ctrl_u;

// The game controller of the tests: the career's running world, its map holding what a test
// places (city, depot and service items).
using test_game_ctrl_u = morva::economy_test_ctrl_u;

// The menu fixture with the career classes, the sample notebook's window files and
// templates of data/base, a game controller with a career (difficulty 1, the event log,
// bank and player) whose running world it is, the notebook window inserted as the game
// inserts it, and the tests' "exit" command counting its calls.
class notebook_test_t : public menu_test::menu_test_t {
protected:
    void SetUp() override;
    void TearDown() override;

    morva::ui::notebook_hdl_u* notebook() const;
    // The page's window and its handler.
    morva::ui::window_u* page(const char* name) const;
    template <class T>
    T* page_handler(const char* name) const
    {
        morva::ui::window_u* w = page(name);
        return w ? static_cast<T*>(w->get_handler()) : nullptr;
    }
    bool visible(morva::ui::window_u* w) const { return w && w->is_visible(); }
    bool notebook_visible() const { return visible(game->notebook_window.get()); }
    // A view's action as its window delivers it.
    bool act(morva::ui::window_u* w, unsigned id, morva::ui::action_type_t code, int value = 0);
    bool click(morva::ui::window_u* w, unsigned id) { return act(w, id, morva::ui::action_type_t(2), 1); }
    // A click of the first button at x, y routed through the window as the pointer brings it:
    // the pointer resting at rest_x, rest_y first, then one unit beside the place, onto it,
    // pressed and released.
    static void pointer_click(morva::ui::window_u* w, float rest_x, float rest_y, float x, float y);
    // The text shown by a text view or the label of a button.
    std::string text_of(morva::ui::window_u* w, unsigned id) const;
    // A map node at the position, held until tear-down.
    morva::node_item_u* add_node(const morva::vec3& position);
    // A city item of the controller's map on a node at the position, naming the city unit
    // "city.<token>" (made before).
    void add_city_item(const char* token, const morva::vec3& position);
    // The position of the city's item on the controller's map (the origin without one).
    morva::vec3 city_position(const char* token) const;
    // A company map item on nodes at the positions, naming the company and the city (texts
    // of their tokens; "" names none).
    morva::company_item_u* add_depot_item(const std::vector<morva::vec3>& positions, const char* company,
                                          const char* city);
    // The depot item registered with the controller, as a truck standing there registers it.
    morva::company_item_u* add_depot_place(const std::vector<morva::vec3>& positions, const char* company,
                                           const char* city);
    // A service point of the kind on a node at the position, registered with the controller.
    morva::services_item_u* add_services_place(uint32_t kind, const morva::vec3& position);
    // A unit made in the default unit system with the name, held until tear-down.
    template <class T>
    T* make(const char* name = nullptr)
    {
        held.emplace_back();
        held.back().set(morva::unit_system_t::get_default()->create_unit(T::unit_descriptor));
        T* unit = static_cast<T*>(held.back().get());
        if constexpr (std::is_base_of_v<morva::unit_t, T>) {
            if (unit && name) {
                EXPECT_TRUE(unit->set_name(name)) << name;
            }
        }
        return unit;
    }
    std::vector<std::string> log_lines() const;

    morva::owner_ptr_t<test_game_ctrl_u> game;
    morva::economy_u* economy = nullptr;
    std::vector<morva::owner_ptr_t<>> held;
public:
    static int exits;

private:
    void load_sample_templates();

    morva::cmd_t m_exit;
    bool m_input = false;
    morva::cmd_t* m_host_exit = nullptr;
    uint32_t m_host_queue = 0;

public:
    notebook_test_t();
};

}  // namespace notebook_test
