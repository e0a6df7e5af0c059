// bindery: one function of a module registers and unregisters its cvars, commands and unit classes
#pragma once
#include <cstdint>

namespace morva {

class cvar_t;
class cmd_t;
class unit_bank_t;
struct unit_descriptor_t;

enum bindery_phase_t : uint32_t { BINDERY_REGISTER = 0, BINDERY_UNREGISTER = 1 };
enum bindery_action_t : uint32_t { BINDERY_NOTHING = 0, BINDERY_DO_REGISTER = 1, BINDERY_DO_UNREGISTER = 2 };

// A module writes one function that hands each of its records to a bindery, and calls
// it with a register bindery at start-up and an unregister bindery at the end, so one
// list drives both. Any other phase does nothing.
class bindery_t {
public:
    explicit bindery_t(bindery_phase_t phase);
    ~bindery_t() {}

    // Registers the cvar as a real variable or unregisters it; true whatever the host
    // reports. A cvar whose name another module held first only stops the other record
    // forwarding to it.
    bool update_cvar(cvar_t& cvar);
    // Registers the command for a queue (all ones: at once) or unregisters it; true. Only
    // the record itself is unregistered, never another module's record of the same name.
    bool update_command(cmd_t& command, uint32_t queue);
    // Registers the unit class with the bank or unregisters it; a null bank is the bank
    // of the default unit system. The bank's result, or true when there is nothing to do.
    bool update_unit(const unit_descriptor_t& descriptor, unit_bank_t* bank);

    bindery_phase_t phase;
    bindery_action_t cvar_action;
    bindery_action_t command_action;
    bindery_action_t unit_action;
};

}  // namespace morva
