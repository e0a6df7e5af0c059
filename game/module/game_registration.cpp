// game registration: the profile units, the game's classes and bindings, and the interface's template manager
#include "game/module/game_registration.h"

#include "game/commands/game_bindings.h"
#include "game/commands/game_cvars.h"
#include "game/management/kdop_resource.h"
#include "game/scene/particle_set.h"
#include "game/scene/tree_leaf.h"
#include "game/ui/menus/menu_registration.h"
#include "game/ui/widgets/widget_registration.h"
#include "host_api/host_api_binder.h"
#include "mvcore/messages.h"
#include "mvshared/bindery/bindery.h"
#include "mvshared/ui/ui_template.h"

namespace morva {

namespace {

// The one template manager of the interface, owned by the library while it is registered.
owner_ptr_t<ui::template_manager_u> template_manager;

// Leaves template_manager either empty or holding a manager that has taken its name. A failure is
// only logged, so the caller carries on without a manager.
void create_template_manager()
{
    unit_system_t* system = unit_system_t::get_default();
    if (!system) {
        error("[game] No default unit system for the template manager.");
        return;
    }
    template_manager.set(system->create_unit(ui::template_manager_u::unit_descriptor));
    // set_name is reached only when a unit was created. A unit that can't take the name is
    // dropped, because the pointer must not keep an unnamed manager.
    if (!template_manager || !template_manager->set_name(ui::template_manager_u::manager_name)) {
        error("[game] Unable to create the template manager '%s'.", ui::template_manager_u::manager_name.c_str());
        template_manager.clear();
    }
}

}  // namespace

void register_profile_units()
{
    // The host pointer may be unbound, so it is tested first. The matching unlock has the same
    // test.
    if (process_mm_lock)
        process_mm_lock();
    // A refused loader is reported but doesn't stop the rest, so the cvar and the unit classes are
    // registered either way.
    if (!kdop_register_loader())
        error("[game] The k-DOP tree loader \".btr\" is not registered.");
    bindery_t bindery(BINDERY_REGISTER);
    bindery.update_cvar(game_vars::p_profile_draws);
    // The scene's profile classes.
    bindery.update_unit(particle_gen::unit_descriptor, nullptr);
    bindery.update_unit(particle_set_u::unit_descriptor, nullptr);
    bindery.update_unit(tree_leaf_base_u::unit_descriptor, nullptr);
}

void unregister_profile_units()
{
    bindery_t bindery(BINDERY_UNREGISTER);
    bindery.update_cvar(game_vars::p_profile_draws);
    // The scene's profile classes leave, then the k-DOP loader.
    bindery.update_unit(particle_gen::unit_descriptor, nullptr);
    bindery.update_unit(particle_set_u::unit_descriptor, nullptr);
    bindery.update_unit(tree_leaf_base_u::unit_descriptor, nullptr);
    kdop_unregister_loader();
    // The unlock comes last, mirroring the lock at the start of registration, so "mm" stays held
    // until everything above has been withdrawn.
    if (process_mm_unlock)
        process_mm_unlock();
}

bool register_game_classes(bindery_t& bindery)
{
    register_ui_widget_units(bindery);
    register_menu_units(bindery);
    register_game_bindings(bindery);
    // Any phase other than these two leaves the manager as it is.
    if (bindery.phase == BINDERY_REGISTER)
        create_template_manager();
    else if (bindery.phase == BINDERY_UNREGISTER)
        template_manager.clear();
    // The result doesn't reflect a failed template manager, which shows only in the log.
    return true;
}

}  // namespace morva
