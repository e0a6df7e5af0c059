// fuzzing target: one kind of resource file (FUZZ_EXTENSION) written to disk and loaded through the memory manager
#include "fuzz/fuzz_target.h"

#include "fuzz/fuzz_host.h"
#include "mvshared/resource/resource_ptr.h"

#ifdef FUZZ_ENTITIES
#include "mvshared/entity/entity_reg.h"
#include "tests/mvshared/entity/entity_test_classes.h"
#endif

using namespace morva;

namespace {

#ifdef FUZZ_ENTITIES
entity_reg_t probe_class = entity_reg_of<probe_base_t>("probe");
entity_reg_t level_class = entity_reg_of<level_probe_t>("level");
#endif

const std::string INPUT = std::string("fuzz/input") + FUZZ_EXTENSION;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_host_start();
    fuzz_host_register_resources();
#ifdef FUZZ_PLUGIN
    // The image loaders come as the game gets them: the plug-in, registered by the host.
    fuzz_host_load_plugin(FUZZ_PLUGIN);
#endif
#ifdef FUZZ_ENTITIES
    entity_register(&probe_class);
    entity_register(&level_class);
#endif
    fuzz_host_stop_at_exit();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_host_write(INPUT, data, size);
    c_item_t* item = mm_obtain(MM_LOAD | MM_KEEP_REF, string(("/" + INPUT).c_str()), nullptr, 0);
    if (item)
        item->release();
    fuzz_host_free_all();
    return 0;
}
