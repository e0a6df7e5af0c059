// game module object: binding the host, registration and unregistration in order, and the two execute codes
#include "game/module/game_dl_ops.h"

#include <new>

#include "game/game_proc.h"
#include "game/module/game_guard.h"
#include "game/module/game_localisation.h"
#include "game/module/game_registration.h"
#include "game/module/host_groups.h"
#include "game/models/model_resource.h"
#include "game/models/model_template.h"
#include "game/physics/ode_setup.h"
#include "game/render/debug_lines.h"
#include "game/scene/shaderlib.h"
#include "host_api/host_api_binder.h"
#include "mvcore/messages.h"
#include "mvcore/units/unit_system.h"
#include "mvshared/app/common_usystem.h"
#include "mvshared/bindery/bindery.h"
#include "platform/dialog/message_box.h"

namespace morva {

namespace {

enum : unsigned { EXECUTE_GAME = 0, EXECUTE_TEXTS_ONLY = 1 };

}  // namespace

bool game_dl_ops_t::dl_symbols(void* host, void*)
{
    game_bind_host_groups(host);
    message_history_count =
        reinterpret_cast<decltype(message_history_count)>(host_api_lookup(host, "message_history_count"));
    message_history_get = reinterpret_cast<decltype(message_history_get)>(host_api_lookup(host, "message_history_get"));
    return true;
}

bool game_dl_ops_t::dl_register(void*, void* module)
{
    // The message box's toolkit must outlive this library once it is loaded.
    plat::dialog_hold_toolkit();
    // This comes before register_model_units, which puts its classes in the default system's bank
    // and fails without one.
    common_create_usystem();
    // The three pairs share callbacks that reach the guard process through a pointer and do
    // nothing until it is constructed below.
    console_set_lock_callbacks(game_lock, game_unlock);
    model_set_lock_callbacks(game_lock, game_unlock);
    shaderlib_set_lock_callbacks(game_lock, game_unlock);
    register_profile_units();
    register_model_units();
    shaderlib_alloc_queues();
    // Skipped when the host gave no such function. The guard gives this hold back in its finished
    // state, just before it unregisters the profile units.
    if (process_mm_lock)
        process_mm_lock();
    {
        // The mode given to the bindery decides the direction: dl_unregister runs the same
        // register_game_classes with the opposite one.
        bindery_t bindery(BINDERY_REGISTER);
        register_game_classes(bindery);
    }
    // The physics' debug line buffer lives until unregistration.
    debug_lines_create();
    game_guard_proc_t* guard = new (std::nothrow) game_guard_proc_t(module);
    // The guard's constructor has already run its set-up by now. If adding fails, the guard is
    // still owned here and is deleted; registration goes on and returns true.
    if (!guard || !process_add(guard, nullptr)) {
        delete guard;
        error("[game] Unable to create the game library's guard process.");
    }
    return true;
}

bool game_dl_ops_t::dl_unregister(void*, void*)
{
    {
        bindery_t bindery(BINDERY_UNREGISTER);
        register_game_classes(bindery);
    }
    debug_lines_destroy();
    // The garbage is emptied while the default unit system still exists, since the next call drops
    // it.
    unit_system_t::clean_garbage();
    common_destroy_usystem();
    physics_ode_stop();
    return true;
}

bool game_dl_ops_t::dl_execute(void*, void*, unsigned code, void* data)
{
    if (code == EXECUTE_GAME) {
        game_proc_t* process = new (std::nothrow) game_proc_t;
        // Until process_add accepts the process it belongs to this function; deleting null after a
        // failed allocation does nothing.
        if (!process || !process_add(process, nullptr)) {
            delete process;
            error("[game] Unable to create the game process.");
            return false;
        }
        process->init();
        // Font keys read the screen height at each translation, so this affects later look-ups: a
        // context 900 high gives the suffix "_768".
        set_font_size_source(FONT_SIZE_GAME_PROCESS, nullptr);
        return true;
    }
    if (code == EXECUTE_TEXTS_ONLY) {
        // Set without a game process, so the height comes from the callback's context; with null
        // data it stays at the default 768, which also picks "_768".
        set_font_size_source(FONT_SIZE_CALLBACK, reinterpret_cast<font_size_callback_t>(data));
        load_localisation("en");
        return true;
    }
    return false;
}

game_dl_ops_t& game_dl_ops()
{
    static game_dl_ops_t ops;
    return ops;
}

}  // namespace morva
