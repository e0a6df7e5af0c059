// controller classes: the bindery's registration of the game and menu controllers and the save container
#include "game/control/game_ctrl.h"
#include "game/control/menu_ctrl.h"
#include "game/control/save_container.h"
#include "mvshared/bindery/bindery.h"

namespace morva {

bool register_controller_units(bindery_t& bindery)
{
    const unit_descriptor_t* const classes[] = {
        &menu_ctrl_u::unit_descriptor,
        &game_ctrl_u::unit_descriptor,
        // The editor's controller, the cameras, the editor's handlers and the map classes
        // follow here in their order as they join this registration.
        &save_container_u::unit_descriptor,
    };
    bool all = true;
    for (const unit_descriptor_t* descriptor : classes)
        all = bindery.update_unit(*descriptor, nullptr) && all;
    return all;
}

}  // namespace morva
