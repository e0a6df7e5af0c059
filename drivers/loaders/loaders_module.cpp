// image loaders plug-in: its module object and the guard process that owns the three loaders
#include "drivers/loaders/dds_loader.h"
#include "drivers/loaders/png_loader.h"
#include "drivers/loaders/tga_loader.h"

#include "host_api/host_api_binder.h"
#include "mvcore/dl/dl_lib.h"
#include "mvshared/process/dlguard_proc.h"
#include "mvshared/resource/resource_loader.h"

namespace morva {

namespace {

resource_loader_t dds_loader(".dds", &dds_u::unit_descriptor);
resource_loader_t tga_loader(".tga", &targa_u::unit_descriptor);
resource_loader_t png_loader(".png", &png_u::unit_descriptor);
resource_loader_t* const loaders[] = {&dds_loader, &tga_loader, &png_loader};
const unit_descriptor_t* const types[] = {&dds_u::unit_descriptor, &targa_u::unit_descriptor,
                                          &png_u::unit_descriptor};

// Registers the loaders while it lives; when told to end it frees what the images left
// behind, and in its last state withdraws the loaders.
class loaders_guard_t : public dlguard_proc_t {
public:
    explicit loaders_guard_t(void* module) : dlguard_proc_t(module)
    {
        process_mm_lock();
        for (resource_loader_t* loader : loaders)
            mm_register_loader(loader);
        loaders_set_guard(this);
    }

    ~loaders_guard_t() override
    {
        if (loaders_guard() == this)
            loaders_set_guard(nullptr);
        process_mm_unlock();
    }

    void system() override
    {
        if (state == VPROCESS_TERMINATING) {
            for (const unit_descriptor_t* type : types) {
                _mm_hw_free_unreferenced(-1, type);
                _mm_mem_free_unreferenced(-1, type);
                _mm_remove_unreferenced(-1, type);
            }
        } else if (state == VPROCESS_FINISHED) {
            for (resource_loader_t* loader : loaders)
                mm_unregister_loader(loader);
            loaders_set_guard(nullptr);
        }
        dlguard_proc_t::system();
    }
};

class loaders_ops_t : public dl_ops_t {
public:
    bool dl_symbols(void* host, void*) override
    {
        host_api_bind_mm(host);
        host_api_bind_sys(host);
        host_api_bind_gfx(host);
        host_api_bind_cmd(host);
        host_api_bind_process(host);
        // The guard process tells the host through this group when the library may go.
        host_api_bind_dll(host);
        return true;
    }

    bool dl_register(void*, void* module) override
    {
        return process_add(new loaders_guard_t(module), nullptr) != nullptr;
    }
};

}  // namespace

}  // namespace morva

extern "C" __attribute__((visibility("default"))) morva::dl_ops_t* loaders_get_dl_ops()
{
    static morva::loaders_ops_t ops;
    return &ops;
}
