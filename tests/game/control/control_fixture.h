// test support: the game and menu controllers in the real host with the game's bindings, a game process for the frame time, test maps and a stand-in for a logo view
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "game/control/game_ctrl.h"
#include "game/control/menu_ctrl.h"
#include "game/game_proc.h"
#include "game/management/item/kdop_item.h"
#include "game/management/item/kdop_link.h"
#include "mvshared/ui/view.h"
#include "tests/game/module/game_host_test.h"

namespace morva {

// Where the headquarters "testville" of write_map stands and which way it faces.
struct test_hq_t {
    static const vec3 spot;
    static const vec3 heading;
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

// The game host with a unit system, the game's bindings (the controller and map item
// classes among them), the logo stand-in and a game process (not started) whose frame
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
    // Saves a map holding the headquarters "testville" on its node as the union path
    // through a bare world container; fill adds further items and nodes before it is saved.
    void write_map(const std::string& path, const std::function<void(morva::base_ctrl_u*)>& fill = nullptr);
    // Appends to the world a node at the spot facing the heading and a headquarters of the
    // city on it, its bounds 15 m around the spot.
    static void add_hq(morva::base_ctrl_u* world, const char* city, const morva::vec3& spot,
                       const morva::vec3& heading);

    std::unique_ptr<morva::game_proc_t> proc;
    morva::owner_ptr_t<morva::unit_base_t> held;
};
