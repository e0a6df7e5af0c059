// application unit system: the default unit system with the parameter-packet and interface classes, and the effect wrappers
#include "mvshared/app/common_usystem.h"

#include <new>

#include "mvcore/messages.h"
#include "mvcore/units/unit_system.h"
#include "mvshared/render/effect_manager.h"
#include "mvshared/render/parameter_packet.h"
#include "mvshared/ui/group.h"
#include "mvshared/ui/handler.h"
#include "mvshared/ui/ui_template.h"
#include "mvshared/ui/view.h"
#include "mvshared/ui/window.h"

namespace morva {

namespace {

// Sets up and tears down a default unit system shared by several callers, and forwards effect
// start and stop to the effect manager. The first create builds a bank and a system and registers
// the classes; later ones raise a use count that destroy lowers. A default system made elsewhere
// is accepted as it is and not counted.
unit_bank_t* own_bank = nullptr;
unit_system_t* own_system = nullptr;
unsigned own_uses = 0;

void register_classes(unit_bank_t& bank)
{
    parameter_packet_holder_u::register_class(bank);
    pp_camera_u::register_class(bank);
    pp_model_u::register_class(bank);
    pp_fog_u::register_class(bank);
    ui::view_u::register_class(bank);
    ui::group_u::register_class(bank);
    ui::window_u::register_class(bank);
    ui::handler_u::register_class(bank);
    ui::template_manager_u::register_class(bank);
}

}  // namespace

bool common_create_usystem()
{
    if (unit_system_t* current = unit_system_t::get_default()) {
        if (current == own_system)
            ++own_uses;
        return true;
    }
    // Reached when the own system lives but no default is set, for example after another system
    // took the default and was destroyed.
    if (own_system) {
        ++own_uses;
        return true;
    }
    own_bank = new (std::nothrow) unit_bank_t();
    own_system = own_bank ? new (std::nothrow) unit_system_t(*own_bank) : nullptr;
    if (!own_system) {
        // Serves both failures: the bank may be null here, and deleting null does nothing.
        delete own_bank;
        own_bank = nullptr;
        morva::error("[unit] Out of memory for the default unit system.");
        return false;
    }
    own_system->set_default();
    own_uses = 1;
    register_classes(*own_bank);
    return true;
}

void common_destroy_usystem()
{
    // Without this test the unsigned count would wrap below 0 on an unmatched call.
    if (own_uses == 0)
        return;
    if (--own_uses > 0)
        return;
    // The system goes first because it keeps a pointer to the bank.
    delete own_system;
    own_system = nullptr;
    delete own_bank;
    own_bank = nullptr;
}

void common_init_effects(r_context_t* context, gfx_path_t path)
{
    r_effect_init(context, path);
}

void common_shutdown_effects(r_context_t*, gfx_path_t)
{
    r_effect_shutdown();
}

}  // namespace morva
