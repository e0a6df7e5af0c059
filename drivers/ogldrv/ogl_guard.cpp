// OpenGL driver: the module-wide pointer to the guard process and its hold
#include "drivers/ogldrv/ogl_guard.h"

#include "mvshared/process/vprocess.h"

namespace morva {

namespace {

vprocess_t* guard = nullptr;

}  // namespace

vprocess_t* ogldrv_guard()
{
    return guard;
}

void ogldrv_set_guard(vprocess_t* process)
{
    guard = process;
}

void ogldrv_guard_lock()
{
    if (guard)
        guard->lock();
}

void ogldrv_guard_unlock()
{
    if (guard)
        guard->unlock();
}

}  // namespace morva
