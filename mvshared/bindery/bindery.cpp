// bindery: one function of a module registers and unregisters its cvars, commands and unit classes
#include "mvshared/bindery/bindery.h"

#include "host_api/host_api_binder.h"
#include "mvcore/messages.h"
#include "mvcore/units/unit_system.h"
#include "mvshared/cmd/cmd.h"
#include "mvshared/cvar/cvar.h"

namespace morva {

namespace {

// A record the host never entered because another module had the name first is only
// forwarded to by that module's record: the forwarding ends, so the other record never
// reaches into a module that is gone. Any other record leaves the registry.
void withdraw_cvar(cvar_t& cvar)
{
    if (cvar.registry_hash == 0 && cvar.forwarded_from) {
        if (cvar_unlink)
            cvar_unlink(cvar.forwarded_from);
        return;
    }
    if (cvar_unregister_variable)
        cvar_unregister_variable(&cvar);
}

}  // namespace

bindery_t::bindery_t(bindery_phase_t bindery_phase) : phase(bindery_phase)
{
    bindery_action_t action = BINDERY_NOTHING;
    if (phase == BINDERY_REGISTER)
        action = BINDERY_DO_REGISTER;
    else if (phase == BINDERY_UNREGISTER)
        action = BINDERY_DO_UNREGISTER;
    cvar_action = command_action = unit_action = action;
}

bool bindery_t::update_cvar(cvar_t& cvar)
{
    if (cvar_action == BINDERY_DO_REGISTER && _cvar_register_variable)
        _cvar_register_variable(&cvar, false);
    else if (cvar_action == BINDERY_DO_UNREGISTER)
        withdraw_cvar(cvar);
    return true;
}

bool bindery_t::update_command(cmd_t& command, uint32_t queue)
{
    if (command_action == BINDERY_DO_REGISTER && _cmd_register_command)
        _cmd_register_command(&command, queue);
    else if (command_action == BINDERY_DO_UNREGISTER && cmd_unregister_command &&
             (!cmd_get || cmd_get(string(command.name)) == &command))
        cmd_unregister_command(&command);
    return true;
}

bool bindery_t::update_unit(const unit_descriptor_t& descriptor, unit_bank_t* bank)
{
    if (unit_action != BINDERY_DO_REGISTER && unit_action != BINDERY_DO_UNREGISTER)
        return true;
    if (!bank) {
        unit_system_t* usystem = unit_system_t::get_default();
        if (!usystem) {
            error("[bindery] no default unit system for the unit class '%s'",
                  descriptor.class_name ? descriptor.class_name->c_str() : "");
            return false;
        }
        bank = &usystem->get_bank();
    }
    return unit_action == BINDERY_DO_REGISTER ? bank->register_class(descriptor) : bank->unregister_class(descriptor);
}

}  // namespace morva
