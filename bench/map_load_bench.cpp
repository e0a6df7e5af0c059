// map loading speed: a generated binary map read into a world container, beside reading its bytes
//
//   map_load_bench [benchmark flags]
// Writes a map of 20,000 nodes into a temporary folder, each pair of them joined by a road
// (its record of 139 bytes), so that no node goes unreferenced; then measures load_map into
// a fresh world (every record read field by field, items made by the factory, node
// references resolved, the item trees built) against opening the same file and reading it
// whole.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "game/management/base_ctrl.h"
#include "game/management/item/items.h"
#include "game/management/item/node_item.h"
#include "game/management/item/road_item.h"
#include "host_api/host_api_binder.h"
#include "morvane/mm_manager.h"
#include "mvcore/auto_ptr.h"
#include "mvcore/matrix_c/matrix_kernels.h"
#include "mvcore/mvutils/ufs/dir_device.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvcore/units/unit_system.h"
#include "mvshared/mvshared_init.h"
#include "platform/dl/dl.h"
#include "tests/mvshared/resource_test_host.h"

namespace {

using namespace morva;

constexpr unsigned NODES = 20000;
constexpr const char* MAP_PATH = "/map/bench.mbd";
uint64_t map_bytes = 0;

owner_ptr_ret_t<base_ctrl_u> new_world()
{
    return owner_ptr_ret_t<base_ctrl_u>(
        static_cast<base_ctrl_u*>(unit_system_t::get_default()->create_unit(base_ctrl_u::unit_descriptor)));
}

// The map: nodes on a grid 25 m apart, each pair joined by a road over its box.
bool write_map()
{
    owner_ptr_t<base_ctrl_u> world(new_world());
    if (!world.get() || !world->nodes.resize(NODES) || !world->items.resize(NODES / 2))
        return false;
    for (unsigned i = 0; i < NODES; ++i) {
        world->nodes[i].set(create_node_item());
        world->nodes.get(i)->position = vec3(float(i % 200) * 25.0f, 0.0f, float(i / 200) * 25.0f);
    }
    for (unsigned i = 0; i < NODES / 2; ++i) {
        world->items[i].set(unit_system_t::get_default()->create_unit(road_item_u::unit_descriptor));
        road_item_u* road = as_road(world->items.get(i));
        for (unsigned end = 0; end < 2; ++end) {
            road->nodes[end] = world->nodes.get(2 * i + end);
            kdop_add_point(&road->bounds, road->nodes[end]->position);
        }
        road->length = 25.0f;
    }
    auto_ptr_t<file_t> file = fs_create(string(MAP_PATH), FS_REALM_UFS);
    const bool saved = file && world->save_map(*file);
    map_bytes = file ? file->get_position() : 0;
    world.clear();
    unit_system_t::clean_garbage();
    return saved;
}

// The map read into a fresh world, which is dropped again outside the timing.
void load_map_into_a_world(benchmark::State& state)
{
    for (auto _ : state) {
        owner_ptr_t<base_ctrl_u> world(new_world());
        auto_ptr_t<file_t> file = fs_open(string(MAP_PATH), FS_REALM_UFS);
        if (!file || !world->load_map(*file) || world->nodes.count() != NODES) {
            state.SkipWithError("the map did not load");
            return;
        }
        state.PauseTiming();
        world.clear();
        unit_system_t::clean_garbage();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(NODES + NODES / 2));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * map_bytes));
}

// The same file opened and read whole, nothing else.
void read_the_bytes(benchmark::State& state)
{
    std::string buffer;
    for (auto _ : state) {
        auto_ptr_t<file_t> file = fs_open(string(MAP_PATH), FS_REALM_UFS);
        const uint64_t size = file ? file->size() : 0;
        buffer.resize(size);
        if (!file || !file->read(buffer.data(), static_cast<uint32_t>(size))) {
            state.SkipWithError("read failed");
            return;
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(NODES + NODES / 2));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * map_bytes));
}

BENCHMARK(load_map_into_a_world)->Unit(benchmark::kMillisecond);
BENCHMARK(read_the_bytes)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    char pattern[] = "/tmp/map_load_bench_XXXXXX";
    if (!mkdtemp(pattern))
        return 1;
    const std::string root = pattern;

    matrix_kernels_set_generic();
    fs_init_roots();
    dir_device_t device(string(root.c_str()), false);
    ufs_mount_device(&device, "/", 100);
    mvshared_init(plat::dl_program());
    test_host_mm_start(8 << 20);
    host_api_bind_mm(plat::dl_program());
    unit_system_t* system = get_engine_usystem();
    system->set_default();
    system->get_bank().register_class(node_item_u::unit_descriptor);
    system->get_bank().register_class(road_item_u::unit_descriptor);

    if (!write_map()) {
        std::fprintf(stderr, "the map could not be written\n");
        return 1;
    }
    std::fprintf(stderr, "%u nodes, %u roads, %llu bytes\n", NODES, NODES / 2,
                 static_cast<unsigned long long>(map_bytes));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    unit_system_t::clean_garbage();
    system->get_bank().unregister_class(road_item_u::unit_descriptor);
    system->get_bank().unregister_class(node_item_u::unit_descriptor);
    test_host_mm_stop();
    unit_system_t::clean_garbage();
    mvshared_shutdown();
    ufs_unmount_device(&device);
    fs_shutdown_roots();
    std::filesystem::remove_all(root);
    return 0;
}
