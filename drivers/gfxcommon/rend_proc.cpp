// the render process "__rend_proc": the process that stands for the render subsystem and owns the ".rs" loader
#include "drivers/gfxcommon/rend_proc.h"

#include "drivers/gfxcommon/r_state_unit.h"
#include "host_api/host_api_binder.h"
#include "mvshared/process/vprocess.h"
#include "mvshared/resource/resource_loader.h"

namespace morva {

namespace {

resource_loader_t state_loader(".rs", &r_state_u::unit_descriptor);

class rend_proc_t;
rend_proc_t* render_process = nullptr;

// Drivers hold it around work on shared resources and every bound render-state item
// holds it, so it ends only when nothing renders any more.
class rend_proc_t : public vprocess_t {
public:
    rend_proc_t() : vprocess_t(0)
    {
        set_name("__rend_proc");
        process_mm_lock();
        mm_register_loader(&state_loader);
    }

    ~rend_proc_t() override
    {
        mm_unregister_loader(&state_loader);
        process_mm_unlock();
        if (render_process == this)
            render_process = nullptr;
    }

    void system() override
    {
        if (state == VPROCESS_TERMINATING) {
            _mm_hw_free_unreferenced(-1, &r_state_u::unit_descriptor);
            _mm_mem_free_unreferenced(-1, &r_state_u::unit_descriptor);
            _mm_remove_unreferenced(-1, &r_state_u::unit_descriptor);
        } else if (state == VPROCESS_FINISHED) {
            render_process = nullptr;
        }
        vprocess_t::system();
    }
};

}  // namespace

void rend_proc_init()
{
    if (render_process)
        return;
    render_process = new rend_proc_t;
    if (!process_add(render_process, nullptr))
        render_process = nullptr;
}

vprocess_t* rend_proc_get() { return render_process; }

}  // namespace morva
