// world frame speed: the game controller's update and main view per frame on the sample map and over 1,000 built road-like segments, against the same frame of an empty world, in one run
//
//   world_frame_bench [benchmark flags]
// Every world is a game controller with the scene set up, the game's effects on a context
// that records nothing and a free camera. The sample map is read from the base archive
// (MORVA_BASE_ARCHIVE, else the run folder's base.qvz) after what the game reads before a
// map (the definitions, the vehicle storages and the resource server's full load: the
// cities, animated models and movers its items name), the camera 5 m above its first road
// looking along it. The synthetic world holds
// 1,000 items in its static tree, each with an active eight-piece segment merged into the
// segment cache, seen from high above, so a frame runs the visibility pass over far more
// segments than the sample map has. The CPU time of update + render is measured, the GPU
// not at all.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_game_world.h"
#include "bench/bench_grid_segment.h"
#include "bench/bench_grid_world.h"
#include "bench/bench_host.h"
#include "game/control/game_ctrl.h"
#include "game/economy/economy.h"
#include "game/game_proc.h"
#include "game/management/base_ctrl.h"
#include "game/management/item/items.h"
#include "game/management/world_object_units.h"
#include "game/models/model_resource.h"
#include "game/models/model_template.h"
#include "game/scene/actor_cameras.h"
#include "game/scene/camera.h"
#include "game/scene/scene.h"
#include "game/scene/shaderlib.h"
#include "game/segments/segment.h"
#include "game/segments/segment_cache.h"
#include "game/vehicle/vehicle_storage.h"
#include "host_api/host_api_exports.h"
#include "morvane/mm_manager.h"
#include "mvcore/matrix_c/matrix_kernels.h"
#include "mvcore/messages.h"
#include "mvcore/mvutils/ufs/dir_device.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvcore/mvutils/ufs/fs_mount.h"
#include "mvcore/substance/substance_db.h"
#include "mvshared/app/common_usystem.h"
#include "mvshared/bindery/bindery.h"
#include "mvshared/def/def_unit.h"
#include "mvshared/mvshared_init.h"
#include "mvshared/render/effect.h"
#include "mvshared/render/effect_manager.h"
#include "mvshared/render/material.h"
#include "mvshared/render/r_texobj.h"
#include "mvshared/render/r_view.h"
#include "mvshared/render/rfx.h"
#include "mvshared/render/t_state.h"
#include "mvshared/resource/resource_loader.h"
#include "platform/dl/dl.h"
#include "tests/game/module/game_host_binding.h"
#include "tests/game/scene/recording_context.h"
#include "tests/mvshared/resource_test_host.h"

namespace world_frame_bench {

using namespace morva;

constexpr unsigned SEGMENTS = 1000;
constexpr unsigned PIECES = morva_bench::GRID_PIECES;
using morva_bench::GRID_X;
using morva_bench::GRID_Z;
constexpr double FRAME_SECONDS = 1.0 / 60.0;

// The host's resource manager over a scratch folder, the game's effects, the scene, the
// classes, and a game process whose context records nothing.
class host_t {
    // Made first and gone last: everything else here lives in it.
    morva_bench::bench_host_t m_host{"world_frame_bench"};

public:
    host_t()
    {
        const std::string archive = morva_bench::base_archive_path();
        m_archive = ufs_mount(FS_DEVICE_ZIP, string(archive.c_str()), string::EMPTY, true, 50);
        if (!m_archive)
            std::fprintf(stderr, "the sample archive %s cannot be mounted: no sample map frame\n", archive.c_str());
        m_host.start(64 << 20, {&def_u::unit_descriptor},
                     {{".tobj", &r_texobj_u::unit_descriptor}, {".def", &def_u::unit_descriptor}});
        register_model_units();
        model_register_loaders();
        set_substance_file(string("/material/material.db"));
        substance_db_request();
        scene_setup();
        {
            bindery_t bindery(BINDERY_REGISTER);
            register_controller_units(bindery);
            register_map_item_units(bindery);
            register_segment_units(bindery);
            register_camera_units(bindery);
            register_economy_units(bindery);
            register_vehicle_data_units(bindery);
            register_world_object_units(bindery);
        }
        get_engine_ubank()->register_class(bench_segment_item_u::unit_descriptor);
        morva_bench::load_grid_materials(m_host, context, &materials);
        process = morva_bench::start_game_process(context, view, FRAME_SECONDS);
    }

    ~host_t()
    {
        morva_bench::stop_game_process(process);
        materials.clear();
        unit_system_t::clean_garbage();
        unit_system_t::get_default()->get_bank().unregister_class(bench_segment_item_u::unit_descriptor);
        {
            bindery_t bindery(BINDERY_UNREGISTER);
            register_world_object_units(bindery);
            register_vehicle_data_units(bindery);
            register_economy_units(bindery);
            register_camera_units(bindery);
            register_segment_units(bindery);
            register_map_item_units(bindery);
            register_controller_units(bindery);
        }
        scene_teardown();
        substance_db_release();
        m_host.stop_effects();
        model_free_unreferenced();
        model_unregister_loaders();
        m_host.stop();
        if (m_archive)
            ufs_unmount(m_archive);
    }

    morva_bench::error_printer_t errors;
    morva_test::game_recording_context_t context;
    std::unique_ptr<game_proc_t> process;
    std::vector<resource_tie_t<material_u>> materials;
    viewport_t view;
    bool has_archive() const { return m_archive != nullptr; }

private:
    fs_device_t* m_archive = nullptr;
};

host_t* host = nullptr;

enum world_kind_t { EMPTY_WORLD, SAMPLE_MAP, SYNTHETIC_WORLD };

// A game controller with a free camera: for the empty and the synthetic world high above
// the rows (the synthetic one with the 1,000 segment items), for the sample map above its
// first road. It is the current controller while it lives.
class world_t {
public:
    explicit world_t(world_kind_t kind)
    {
        unit_system_t* system = unit_system_t::get_default();
        game.set(system->create_unit(game_ctrl_u::unit_descriptor));
        camera.set(system->create_unit(debug_camera_u::unit_descriptor));
        camera->position = vec3(6.0f, 300.0f, -156.0f);
        camera->attitude = attitude_t(0.0f, -1.5707964f, 0.0f);
        game->active_camera = camera.get();
        if (kind == SAMPLE_MAP)
            load_sample_map();
        if (kind != SYNTHETIC_WORLD)
            return;
        game->items.resize(SEGMENTS);
        for (unsigned s = 0; s < SEGMENTS; ++s) {
            game->items[s].set(system->create_unit(bench_segment_item_u::unit_descriptor));
            auto* item = static_cast<bench_segment_item_u*>(game->items.get(s));
            item->set_item_index(s);
            segment_t* segment = game->alloc_segment();
            segment->owner = item;
            item->segment = segment;
            const vec3 origin(float(s % 40) * 10.0f - 200.0f, 0.0f, -20.0f - float(s / 40) * 10.0f);
            build(segment, origin);
            kdop_set_empty(&item->bounds);
            kdop_add_point(&item->bounds, origin + vec3(0.0f, -1.0f, 1.0f));
            kdop_add_point(&item->bounds, origin + vec3(2.0f * GRID_X, 1.0f, -4.0f * GRID_Z));
            segment->set_active(true);
            game->segment_cache->add_item(item);
        }
        game->rebuild_item_trees();
        game->segment_cache->update();
    }
    ~world_t()
    {
        camera.clear();
        game.clear();
        unit_system_t::clean_garbage();
    }

    void frame()
    {
        game->update();
        game->render();
    }

    owner_ptr_t<game_ctrl_u> game;
    owner_ptr_t<debug_camera_u> camera;
    bool loaded = false;

private:
    // What the game reads before a map, as a career's start does, the map, and the camera
    // 5 m above the first road, 30 m along it, looking along it; the first frames build the
    // segments in view.
    void load_sample_map()
    {
        game->load_definitions();
        game->load_vehicle_storages();
        game->load_resource_server(true);
        loaded = game->load_map_file(string("/map/sample.mbd"));
        camera->position = vec3(30.0f, 5.0f, 0.0f);
        camera->attitude = attitude_t(-1.5707964f, 0.0f, 0.0f);
        for (int i = 0; i < 4; ++i)
            frame();
    }

    // The eight flat grids of a synthetic segment from the origin.
    void build(segment_t* segment, const vec3& origin) { morva_bench::build_grid_segment(segment, origin, host->materials); }
};

void BM_empty_world_frame(benchmark::State& state)
{
    world_t world(EMPTY_WORLD);
    for (auto _ : state)
        world.frame();
}
BENCHMARK(BM_empty_world_frame)->Unit(benchmark::kMicrosecond);

void BM_sample_map_frame(benchmark::State& state)
{
    if (!host->has_archive()) {
        state.SkipWithError("no sample archive");
        return;
    }
    world_t world(SAMPLE_MAP);
    if (!world.loaded) {
        state.SkipWithError("the sample map does not load");
        return;
    }
    for (auto _ : state)
        world.frame();
    state.counters["items"] = double(world.game->items.count());
    state.counters["pool"] = double(world.game->segment_pool.count());
}
BENCHMARK(BM_sample_map_frame)->Unit(benchmark::kMicrosecond);

void BM_synthetic_world_frame(benchmark::State& state)
{
    world_t world(SYNTHETIC_WORLD);
    for (auto _ : state)
        world.frame();
    state.counters["pool"] = double(world.game->segment_pool.count());
}
BENCHMARK(BM_synthetic_world_frame)->Unit(benchmark::kMicrosecond);

}  // namespace world_frame_bench

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    world_frame_bench::host = new world_frame_bench::host_t;
    benchmark::RunSpecifiedBenchmarks();
    delete world_frame_bench::host;
    benchmark::Shutdown();
    return 0;
}
