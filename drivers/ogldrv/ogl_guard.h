// OpenGL driver: the module's guard process, held while a device is up or a shader lives on the hardware
#pragma once

namespace morva {

class vprocess_t;

// The guard process of the loaded module (null before registration and after it ends).
vprocess_t* ogldrv_guard();
void ogldrv_set_guard(vprocess_t* guard);
// Raise and lower the guard's hold count; a held guard cannot finish terminating, so the
// module stays loaded. Nothing happens without a guard.
void ogldrv_guard_lock();
void ogldrv_guard_unlock();

}  // namespace morva
