// module guard process: the last process of a frame, where a module gives back what it registered
#include "mvshared/process/dlguard_proc.h"

#include "host_api/host_api_binder.h"
#include "mvcore/messages.h"

namespace morva {

dlguard_proc_t::dlguard_proc_t(void* module) : vprocess_t(DLGUARD_PRIORITY), m_module(module)
{
    set_name("__dl_guard");
}

void dlguard_proc_t::system()
{
    if (state != VPROCESS_FINISHED)
        return;
    if (!dll_ready_to_unload) {
        error("The host does not export dll_ready_to_unload: the library stays loaded");
        return;
    }
    dll_ready_to_unload(m_module);
}

}  // namespace morva
