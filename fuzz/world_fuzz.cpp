// fuzzing target: a binary map, or a prefab descriptor (FUZZ_PREFAB) placed by the sample map, read into the world of the sample definitions with the segments of its items built
#include <vector>

#include "fuzz/fuzz_host.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/game_fuzz_host.h"
#include "game/management/base_ctrl.h"
#include "game/management/item/kdop_item.h"
#include "game/management/item/prefab_desc.h"
#include "game/management/resource_server.h"
#include "game/physics/physics_scene.h"
#include "mvcore/auto_ptr.h"
#include "mvcore/mvutils/ufs/fs.h"

using namespace morva;

namespace {

const char* const MAP_FILE = "fuzz/input.mbd";
#ifdef FUZZ_PREFAB
const char* const PREFAB_FILE = "fuzz/input.zdd";
std::string g_sample_map;
#endif

// The map read into the world as a world start reads it, then every static item builds
// its segment (with its collision) as the view reaching it would make it and the physics
// steps with them; the world is emptied again.
void read_map(base_ctrl_u& world, const uint8_t* data, size_t size)
{
    fuzz_host_write(MAP_FILE, data, size);
    {
        auto_ptr_t<file_t> file = fs_open(string((std::string("/") + MAP_FILE).c_str()), FS_REALM_UFS);
        if (file && world.load_map(*file)) {
            for (unsigned i = 0; i < world.items.count(); ++i)
                if (kdop_item_u* item = world.items.get(i); item && item->get_tree_index() == 0)
                    item->create_segment();
            if (world.physics_scene)
                world.physics_scene->step(0.1f);
        }
    }
    world.clear_map();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    game_fuzz_world();
#ifdef FUZZ_PREFAB
    g_sample_map = game_fuzz_read("/map/sample.mbd");
#endif
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    base_ctrl_u& world = game_fuzz_world();
#ifdef FUZZ_PREFAB
    // The input stands in for every prefab descriptor of the definitions while the sample
    // map, whose prefab items name them, is read.
    fuzz_host_write(PREFAB_FILE, data, size);
    resource_tie_t<prefab_desc_u> input = obtain_prefab_desc(string((std::string("/") + PREFAB_FILE).c_str()));
    resource_server_u* server = world.resource_server.get();
    if (input && server) {
        std::vector<resource_tie_t<prefab_desc_u>> kept;
        for (prefab_def_t& def : server->prefabs) {
            kept.push_back(def.prefab);
            def.prefab = input;
        }
        read_map(world, reinterpret_cast<const uint8_t*>(g_sample_map.data()), g_sample_map.size());
        for (size_t i = 0; i < kept.size(); ++i)
            server->prefabs[unsigned(i)].prefab = kept[i];
    }
    input = resource_tie_t<prefab_desc_u>();
#else
    read_map(world, data, size);
#endif
    fuzz_host_free_all();
    return 0;
}
