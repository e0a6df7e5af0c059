// test support: the game and menu controllers in the real host with the game's bindings, a game process for the frame time and stand-ins for a headquarters and a logo view
#pragma once
#include <memory>
#include <string>

#include "game/control/game_ctrl.h"
#include "game/control/menu_ctrl.h"
#include "game/game_proc.h"
#include "game/management/item/kdop_item.h"
#include "game/management/item/kdop_link.h"
#include "mvshared/ui/view.h"
#include "tests/game/game_host_test.h"

namespace morva {

// Stands in for the headquarters item until its class lands: a place of tree 1 whose
// placement 0 is fixed and which, once loaded from a map, owns the link
// "kdop_link.hq.testville". Its record is the base record alone.
class test_hq_item_u : public kdop_item_u {
    MV_UNIT_CLASS_CORE(test_hq_item_u, kdop_item_u)
public:
    void destroy() override;
    bool save(file_t& file) override;
    bool load(file_t& file, uint32_t node_base) override;
    uint32_t get_type() const override { return KIT_hq; }
    string get_type_name() const override { return "Headquarters test"; }
    uint32_t get_tree_index() const override { return 1; }
    uint32_t get_node_count() const override { return 0; }
    node_item_u* get_node(uint32_t) const override { return nullptr; }
    bool get_placement(uint32_t index, vec3* position, vec3* direction) const override;

    static const vec3 spot;
    static const vec3 heading;
    owner_ptr_t<kdop_link_u> link;
};

}  // namespace morva

namespace morva::ui {

// A view with a text "value", as the game's text views have, for the splash window's logo.
class test_logo_view_u : public view_u {
    MV_UNIT_CLASS(test_logo_view_u, view_u)
public:
    explicit test_logo_view_u(unit_system_t* system) : view_u(system) {}
    string_dyn_t<> value;
};

}  // namespace morva::ui

namespace morva {
using ui::test_logo_view_u;
}  // namespace morva

// The game host with a unit system, the game's bindings (the controller classes among
// them), the headquarters and logo stand-ins and a game process (not started) whose frame
// time the tests set.
class control_fixture_t : public game_host_test_t {
protected:
    void SetUp() override;
    void TearDown() override;

    // A new controller of the class, held by the fixture.
    template <class T>
    T* make()
    {
        held.set(morva::unit_system_t::get_default()->create_unit(T::unit_descriptor));
        return static_cast<T*>(held.get());
    }
    // n frames of dt seconds through the controller's update.
    void frames(morva::controller_u* controller, unsigned n, double dt);
    // A save folder "/save/<name>" with info.vkt naming the map and economy paths, and a
    // game.vkt of one garage in testville (with economy false: no game.vkt).
    void write_save(const std::string& name, const std::string& map_path, const std::string& economy_path,
                    bool economy = true, const std::string& economy_class = "economy");
    // Saves a map holding the headquarters stand-in (and a node-free place) as the union
    // path through a bare world container.
    void write_map(const std::string& path);

    std::unique_ptr<morva::game_proc_t> proc;
    morva::owner_ptr_t<morva::unit_base_t> held;
};
