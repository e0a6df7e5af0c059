// test plug-in: mounts the folder the cvar t_images names, obtains four textures and lists the memory manager's items
#include "host_api/c_item.h"
#include "host_api/host_api_binder.h"
#include "mvcore/dl/dl_lib.h"
#include "mvcore/messages.h"
#include "mvcore/mvutils/ufs/dir_device.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvshared/cmd/cmd.h"
#include "mvshared/cvar/cvar.h"
#include "mvshared/process/vprocess.h"

using namespace morva;

namespace {

const char* const images[] = {"/probe.png", "/probe.tga", "/probe.dds", "/missing.png"};
constexpr unsigned IMAGES = sizeof(images) / sizeof(images[0]);

// Named, cached, with a reference for the caller.
constexpr uint32_t OBTAIN_CACHED_HELD = 6;

// Frame 1: the folder is mounted, the images obtained and the items listed; then every
// process is told to end, and the images are given back at the end.
class probe_proc_t : public vprocess_t {
public:
    probe_proc_t() : vprocess_t(0) { set_name("loaderprobe"); }

    ~probe_proc_t() override
    {
        for (c_item_t* item : m_items)
            if (item)
                item->release();
        if (m_device) {
            ufs_unmount_device(m_device);
            delete m_device;
        }
    }

    void handler() override
    {
        if (m_done)
            return;
        m_done = true;
        cvar_t* folder = cvar_get("t_images");
        if (!folder) {
            error("no t_images");
            process_terminate_all();
            return;
        }
        m_device = new dir_device_t(string(folder->get_text()), true);
        ufs_mount_device(m_device, string(""), 100);
        for (unsigned i = 0; i < IMAGES; ++i)
            m_items[i] = _mm_obtain_resource(OBTAIN_CACHED_HELD, string(images[i]), nullptr, 0);
        _cmd_execute(string("mm_dump i"), CMD_IMMEDIATE);
        process_terminate_all();
    }

private:
    bool m_done = false;
    dir_device_t* m_device = nullptr;
    c_item_t* m_items[IMAGES] = {};
};

class probe_ops_t : public dl_ops_t {
public:
    bool dl_symbols(void* host, void*) override
    {
        host_api_bind_cmd(host);
        host_api_bind_mm(host);
        host_api_bind_process(host);
        return true;
    }

    bool dl_execute(void*, void*, unsigned code, void*) override
    {
        return code == 0 && process_add(new probe_proc_t, nullptr) != nullptr;
    }
};

probe_ops_t probe_ops;

}  // namespace

extern "C" __attribute__((visibility("default"))) dl_ops_t* loaderprobe_get_dl_ops()
{
    return &probe_ops;
}
