// game module guard: set-up on construction, the release of the library's services by termination state, the lock callbacks
#include "game/module/game_guard.h"

#include "game/management/kdop_resource.h"
#include "game/module/game_localisation.h"
#include "game/module/game_registration.h"
#include "game/models/model_resource.h"
#include "game/scene/shaderlib.h"
#include "game/scene/water_noise_texture.h"
#include "mvcore/messages.h"
#include "host_api/host_api_binder.h"
#include "mvshared/lcl/localize.h"
#include "mvshared/ui/zml/zml.h"

namespace morva {

namespace {

game_guard_proc_t* guard = nullptr;
lock_callback_t console_lock_callback = nullptr;
lock_callback_t console_unlock_callback = nullptr;

// The water surface's normal map: 64 x 64, normals with y up.
constexpr uint32_t WATER_SIZE = 64;
constexpr const char* WATER_TEXTURE = "/procedural/water_noise.tobj";

// Takes the guard's water texture out of the shader library's list and destroys it.
void drop_water_texture(game_guard_proc_t* owner)
{
    if (!owner->water_texture)
        return;
    shaderlib_remove_dynamic_texture(owner->water_texture);
    delete owner->water_texture;
    owner->water_texture = nullptr;
}

}  // namespace

game_guard_proc_t::game_guard_proc_t(void* module) : dlguard_proc_t(module)
{
    game_guard_proc_t* const earlier = guard;
    guard = this;
    lcl_api_request();
    lcl_set_callback(game_translate);
    model_register_loaders();
    // The folder "/effect/generic" with the dry effect's classes, then the game's effect
    // classes with "/effect/kivq", their packets and cvar.
    shaderlib_init();
    shaderlib_register_units();
    // The water noise texture, added to the shader library's textures updated every
    // frame, replacing an earlier one.
    if (earlier)
        drop_water_texture(earlier);
    water_texture = new (std::nothrow) water_noise_texture_t(WATER_SIZE, WATER_SIZE, WATER_TEXTURE, 0);
    if (!water_texture || !shaderlib_add_dynamic_texture(water_texture))
        error("[game] The water noise texture is not renewed.");
    zml_init();
    zml_localized(true);
}

game_guard_proc_t::~game_guard_proc_t()
{
    drop_water_texture(this);
    if (guard == this)
        guard = nullptr;
}

game_guard_proc_t* game_guard_proc_t::get()
{
    return guard;
}

void game_guard_proc_t::system()
{
    switch (state) {
    case VPROCESS_RUNNING:
        // The animated textures follow the guard's clock, in seconds.
        shaderlib_update(static_cast<float>(accumulated_time));
        break;
    case VPROCESS_TERMINATE_REQUESTED:
        zml_localized(false);
        zml_shutdown();
        lcl_api_release();
        release_localisation();
        // The translator lives in this library, which is about to go: texts are
        // translated by the engine's default from here on.
        lcl_set_callback(nullptr);
        drop_water_texture(this);
        shaderlib_unregister_units();
        shaderlib_free_queues();
        break;
    case VPROCESS_TERMINATING:
        // Every model resource in the manager's cache holds the guard: those nobody
        // references go, so that the guard can finish.
        model_free_unreferenced();
        kdop_purge_unreferenced();
        break;
    case VPROCESS_FINISHED:
        model_unregister_loaders();
        // The first of the two holds on "mm" taken at registration, then the profile
        // units with the second.
        process_mm_unlock();
        unregister_profile_units();
        break;
    default:
        break;
    }
    dlguard_proc_t::system();
}

void game_lock()
{
    if (guard)
        guard->lock();
}

void game_unlock()
{
    if (guard)
        guard->unlock();
}

void console_set_lock_callbacks(lock_callback_t lock, lock_callback_t unlock)
{
    console_lock_callback = lock;
    console_unlock_callback = unlock;
}

void console_lock()
{
    if (console_lock_callback)
        console_lock_callback();
}

void console_unlock()
{
    if (console_unlock_callback)
        console_unlock_callback();
}

}  // namespace morva
