// game module guard: the process that keeps the game library loaded while it is used and releases it in order
#pragma once
#include "mvshared/process/dlguard_proc.h"

namespace morva {

class water_noise_texture_t;

// The library's guard process "__dl_guard", added when the library is registered. While
// it lives the game's texts are translated and the marked-up text is localised; told to
// end it gives back, state by state, what the library set up, and in its last state lets
// the memory manager go and tells the host the library may be unloaded.
class game_guard_proc_t : public dlguard_proc_t {
public:
    explicit game_guard_proc_t(void* module);
    ~game_guard_proc_t() override;
    void system() override;

    // The guard of the loaded library, or null before registration and after it ends.
    static game_guard_proc_t* get();

    // The water surface's normal map, renewed by the shader library every frame; made
    // with the guard, gone when the guard is told to end.
    water_noise_texture_t* water_texture = nullptr;
};

// A hold on the guard process, so that the library cannot be unloaded while a resource
// of its classes is bound; nothing without a guard.
void game_lock();
void game_unlock();

using lock_callback_t = void (*)();
// The console code's pair of lock callbacks; console_lock and console_unlock call them
// (nothing while none are set). The game's resource units hold the library with them.
void console_set_lock_callbacks(lock_callback_t lock, lock_callback_t unlock);
void console_lock();
void console_unlock();

}  // namespace morva
