// the shared library's guard process: owns the library's resource loaders between start-up and the end
#pragma once
#include "mvshared/process/dlguard_proc.h"

namespace morva {

class resource_loader_t;

// The library's one guard process ("__dl_guard", priority 1000, no module handle). Its
// construction holds the host's "mm" process and registers the library's loaders and
// starts the effect manager; while terminating it ends the effect manager, frees the
// unreferenced resources of the library's classes every frame for as long as it is held,
// and at last unregisters the loaders and lets "mm" go.
class mvshared_guard_proc_t : public dlguard_proc_t {
public:
    mvshared_guard_proc_t();
    ~mvshared_guard_proc_t() override;
    void system() override;

    // The guard process, or null before start-up and after the host destroyed it.
    static mvshared_guard_proc_t* get();
};

// Creates the guard process and adds it to the host's process list (not when it cannot
// be allocated, which is reported).
void mvshared_guard_start();

// The library's loaders in the order they are registered: ".esc", ".font", ".mat",
// ".def", ".tobj", ".rfx", ".ts".
constexpr unsigned MVSHARED_LOADER_COUNT = 7;
resource_loader_t* mvshared_loader(unsigned index);

}  // namespace morva
