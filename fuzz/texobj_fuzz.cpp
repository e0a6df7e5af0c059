// fuzzing target: texture object files (.tobj) loaded through the memory manager with the sample images they name, sized and precached as a device does
#include "fuzz/fuzz_host.h"
#include "fuzz/fuzz_target.h"
#include "mvshared/render/r_texobj.h"
#include "mvshared/resource/resource_ptr.h"

using namespace morva;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_host_start();
    fuzz_host_mount_samples();
    fuzz_host_register_resources();
    // The images come as the game gets them: the loaders' plug-in, registered by the host.
    fuzz_host_load_plugin(FUZZ_PLUGIN);
    fuzz_host_stop_at_exit();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_host_write("fuzz/input.tobj", data, size);
    c_item_t* item = mm_obtain(MM_LOAD | MM_KEEP_REF, string("/fuzz/input.tobj"), nullptr, 0);
    if (item) {
        if (texobj_t* record = static_cast<texobj_t*>(item_use_data(item))) {
            unsigned width = 0, height = 0, depth = 0;
            if (item->data_size >= sizeof(texobj_t))
                record->get_size(&width, &height, &depth);
            item_drop_data(item);
        }
        r_texobj_precache(item);
        item->release();
    }
    fuzz_host_free_all();
    return 0;
}
