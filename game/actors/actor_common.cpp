// actor helpers: the game frame time, cvars and impulses read through the game's binding of the host
#include "game/actors/actor_common.h"

#include <cstdlib>

#include "game/game_proc.h"
#include "host_api/host_api_binder.h"
#include "mvshared/cvar/cvar.h"

namespace morva::actor {

float frame_time()
{
    const game_proc_t* process = game_proc_t::get();
    return process ? float(process->get_frame_time()) : 0.0f;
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
