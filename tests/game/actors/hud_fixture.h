// test support: the player's heads-up display on the sample truck of a game controller with the easy career, data/base's windows and the game's notebook
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "game/actors/game_hud.h"
#include "game/control/game_ctrl.h"
#include "game/ui/menus/notebook.h"
#include "game/economy/economy.h"
#include "game/management/unit_loading.h"
#include "game/vehicle/vehicle_data.h"
#include "game/vehicle/vehicle_storage.h"
#include "mvshared/ui/ui_manager_proc.h"
#include "mvshared/ui/ui_template.h"
#include "tests/game/actors/actor_fixture.h"

namespace morva {

// The game controller whose notebook is the game's own, from data/base's "/ui/notebook.vkt"
// (or, with answer cleared, none as the controller answers without its notebook window).
class hud_test_ctrl_u : public game_ctrl_u {
    MV_UNIT_CLASS(hud_test_ctrl_u, game_ctrl_u)
public:
    explicit hud_test_ctrl_u(unit_system_t* system) : game_ctrl_u(system) {}
    notebook_access_t* notebook_access() override { return answer ? game_ctrl_u::notebook_access() : nullptr; }
    bool answer = true;
};

}  // namespace morva

// The actor fixture on a game controller with its notebook window, with the interface
// manager, the widget classes and the archive's templates, the keys "enter" on `activate`
// and "t" on `attach`, the easy career's economy as the controller's, a translator of the
// tests, and a new actor (whose display reads data/base's "/ui/ghud.vkt") at the origin.
class hud_fixture_t : public actor_fixture_t {
protected:
    void SetUp() override;
    void TearDown() override;
    const morva::unit_descriptor_t& world_class() const override;

    morva::game_hud_t* hud() const { return actor->get_hud(); }
    morva::hud_test_ctrl_u* ctrl() const { return static_cast<morva::hud_test_ctrl_u*>(world.get()); }
    morva::economy_u* economy() const { return ctrl()->economy.get(); }
    // The controller's notebook: whether its window shows, and its open pages as
    // "<name>|<title>" from the bottom of the stack up.
    morva::ui::notebook_hdl_u* notebook() const;
    bool notebook_shown() const;
    std::vector<std::string> notebook_pages() const;
    // Hides the notebook as its Close would: the world and the display come back.
    void close_notebook() const;
    // The view's own visibility; false for none.
    bool shown(unsigned id) const;
    // The text of a text view (the value of a templated one); "<none>" for no text view.
    std::string text_of(unsigned id) const;
    // n display frames of dt seconds.
    void hud_frames(unsigned n, float dt);
    // A key bound to the impulse.
    static void bind(const char* key, int32_t impulse);
    // Sounds of the host asked to play, by file name.
    static unsigned sounds_named(const char* path);

    std::unique_ptr<morva::ui::manager_t> ui_manager;
    morva::owner_ptr_t<morva::ui::template_manager_u> templates;
    morva::unit_owner_array_t definitions[2];
    morva::unit_owner_array_t stand_ins;
    // The sample trailer's storage and definition.
    morva::owner_ptr_t<morva::vehicle_storage_u> trailer_storage;
    morva::trailer_vehicle_data_u* trailer_definition = nullptr;
};
