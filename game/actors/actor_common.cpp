// actor helpers: the game frame time, cvars and impulses read through the game's binding of the host
#include "game/actors/actor_common.h"

#include <cstdlib>

#include "game/control/game_ctrl.h"
#include "game/economy/economy.h"
#include "game/game_proc.h"
#include "game/management/base_ctrl.h"
#include "host_api/host_api_binder.h"
#include "mvshared/cvar/cvar.h"

namespace morva::actor {

// The actor's files reach the game process, the current world and the host's cvars and impulses
// through these guarded helpers. The host's functions are pointers that can be null, so they are
// tested before a call. Nothing is cached: every call looks its source up again, and a missing one
// gives 0, false, null or the caller's fallback.
float frame_time()
{
    const game_proc_t* process = game_proc_t::get();
    return process ? float(process->get_frame_time()) : 0.0f;
}

economy_u* current_economy()
{
    base_ctrl_u* ctrl = base_ctrl_current();
    // The cast below rests on this test: the current world can be a controller of another class,
    // which has no economy member.
    if (!ctrl || !ctrl->is_alive() || !unit_system_t::inherits_from(ctrl->get_descriptor(), &game_ctrl_u::unit_descriptor))
        return nullptr;
    return static_cast<game_ctrl_u*>(ctrl)->economy.get();
}

cvar_t* find_cvar(const char* name)
{
    return cvar_get && name ? cvar_get(name) : nullptr;
}

bool cvar_is(const char* name, int32_t value)
{
    const cvar_t* cvar = find_cvar(name);
    return cvar && cvar->get_int() == value;
}

float cvar_float(const char* name, float fallback)
{
    const cvar_t* cvar = find_cvar(name);
    return cvar ? float(cvar->get_float()) : fallback;
}

int32_t cvar_int(const char* name, int32_t fallback)
{
    const cvar_t* cvar = find_cvar(name);
    return cvar ? cvar->get_int() : fallback;
}

float impulse_value(int32_t code)
{
    return inp_impulse_value ? inp_impulse_value(code) : 0.0f;
}

bool impulse_pressed(int32_t code)
{
    return inp_impulse_is_activated && inp_impulse_is_activated(code);
}

}  // namespace morva::actor
