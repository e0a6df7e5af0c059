// fuzzing target: unit text files loaded into units of every value kind, then saved and cloned
#include "fuzz/fuzz_target.h"

#include "mvcore/mvutils/ufs/fs.h"
#include "mvcore/units/unit_load.h"
#include "mvcore/units/unit_save.h"
#include "tests/mvcore/ufs/mem_file.h"
#include "tests/mvcore/vkt/vkt_test_units.h"

using namespace morva;

namespace {
// Each input is parsed as a unit text file in one unit world made at start-up and shared by the
// whole run; what loads goes on through the saver and a clone of its roots, and the garbage is
// collected before the next input.
vkt_test::unit_world_t* g_world = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fs_init_roots();
    g_world = new vkt_test::unit_world_t;
    g_world->open_world();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fs_test::mem_file_t file(fuzz_text(data, size), "/fuzz/t.vkt");
    {
        // The inner block ends the loader, and the roots it holds, before clean_garbage() runs
        // below.
        unit_load_t loader(file, *g_world->system);
        if (loader.load()) {
            // What loads must also save and clone.
            fs_test::mem_file_t out("", "/fuzz/out.vkt");
            unit_save_t saver(out, UTM_ALL);
            for (owner_ptr_t<>& root : loader.get_roots())
                saver.add(root.get());
            saver.save();
            saver.reset();
            for (owner_ptr_t<>& root : loader.get_roots()) {
                owner_ptr_t<> copy;
                // A root may be empty, and clone() needs a unit.
                if (root.get())
                    copy.set(root.get()->clone());
            }
        }
    }
    unit_system_t::clean_garbage();
    return 0;
}
