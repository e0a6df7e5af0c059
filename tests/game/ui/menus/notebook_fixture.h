// notebook test support: the menu fixture with a running career, the sample notebook window files and stand-ins for the depot and hotel map items
#pragma once
#include <string>
#include <type_traits>
#include <vector>

#include "game/control/game_ctrl.h"
#include "game/economy/economy.h"
#include "game/management/item/registrable_item.h"
#include "game/ui/menus/notebook.h"
#include "mvshared/cmd/cmd.h"
#include "tests/game/economy/recording_world.h"
#include "tests/game/ui/menus/menu_fixture.h"

namespace notebook_test {

using morva::game_ctrl_u;
using morva::registrable_item_u;

// The game controller of the tests: a career without a map.
class test_game_ctrl_u : public morva::game_ctrl_u {
    MV_UNIT_CLASS(test_game_ctrl_u, game_ctrl_u)
};

// Stands in for the company and services map items until their classes land: an item of
// a chosen type whose nodes stand at given positions, naming a company and a city.
class test_place_item_u : public morva::registrable_item_u {
    MV_UNIT_CLASS_CORE(test_place_item_u, registrable_item_u)
public:
    void destroy() override;
    uint32_t get_type() const override { return type; }
    morva::string get_type_name() const override { return "Place"; }
    uint32_t get_tree_index() const override { return 0; }
    uint32_t get_node_count() const override { return nodes.count(); }
    morva::node_item_u* get_node(uint32_t index) const override;

    uint32_t type = 5;
    morva::token_t company = 0;
    morva::token_t city = 0;
    morva::owner_array_t<morva::node_item_u> nodes;
};

// The menu fixture with the career classes, the sample notebook's window files and
// templates of data/base, a game controller with a career (difficulty 1, the event log,
// bank and player) whose running world records what it is told, the notebook window
// inserted as the game inserts it, and the tests' "exit" command counting its calls.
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
    // A map item of the type at the positions, naming the company and the city (texts of
    // their tokens), registered with the controller.
    test_place_item_u* add_place(uint32_t type, const std::vector<morva::vec3>& positions, const char* company = "",
                                 const char* city = "");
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
    recording_world_t world;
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
