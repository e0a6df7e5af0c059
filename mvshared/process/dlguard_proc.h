// module guard process: the last process of a frame, where a module gives back what it registered
#pragma once
#include "mvshared/process/vprocess.h"

namespace morva {

// Guards run after every other process of a frame.
constexpr int32_t DLGUARD_PRIORITY = 1000;

// Base of every module's guard process, named "__dl_guard". A derived guard registers
// the module's loaders, devices and drivers in its constructor and frees and
// unregisters them in system() by termination state, then calls this system(), which
// in the last state tells the host the module's library may be unloaded.
class dlguard_proc_t : public vprocess_t {
public:
    // module: the handle of the guarded library; empty for a library the host never
    // unloads (the report is then a no-op for the host).
    explicit dlguard_proc_t(void* module);
    void handler() override {}
    void system() override;

    void* get_module() const { return m_module; }

private:
    void* m_module;
};

}  // namespace morva
