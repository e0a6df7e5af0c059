// segment cache speed: one frame of 1,000 visible eight-piece segments through the world's cache against the same segments drawing their own pieces, and a frame that hides or shows 100 of them
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_grid_segment.h"
#include "bench/bench_grid_world.h"
#include "bench/bench_host.h"
#include "game/management/base_ctrl.h"
#include "game/management/item/items.h"
#include "game/scene/scene.h"
#include "game/scene/shaderlib.h"
#include "game/segments/segment.h"
#include "game/segments/segment_cache.h"
#include "host_api/host_api_exports.h"
#include "morvane/mm_manager.h"
#include "mvcore/matrix_c/matrix_kernels.h"
#include "mvcore/mvutils/ufs/dir_device.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvshared/app/common_usystem.h"
#include "mvshared/bindery/bindery.h"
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

namespace segment_cache_bench {

using namespace morva;

constexpr unsigned SEGMENTS = 1000;
constexpr unsigned PIECES = morva_bench::GRID_PIECES;
constexpr unsigned HIDDEN = 100;
// Each piece is a grid of 6 x 8 vertices (35 quads), one material per piece number, so
// every cache entry holds 1,000 pieces of 48 vertices.

// The real host's resource manager over a scratch folder, the game's effects on a context
// that records nothing, the scene set up, and a world whose pool holds the segments in
// rows in front of the camera, every one built, active and merged into the cache.
class world_t {
    // Made first and gone last: everything else here lives in it.
    morva_bench::bench_host_t m_host{"segment_cache_bench"};

public:
    world_t()
    {
        m_host.start(64 << 20);
        scene_setup();
        {
            bindery_t bindery(BINDERY_REGISTER);
            register_map_item_units(bindery);
            register_segment_units(bindery);
        }
        get_engine_ubank()->register_class(bench_segment_item_u::unit_descriptor);

        morva_bench::load_grid_materials(m_host, context, &m_materials);

        unit_system_t* system = unit_system_t::get_default();
        m_world.set(system->create_unit(base_ctrl_u::unit_descriptor));
        m_world->segment_pool.request_capacity(SEGMENTS);
        for (unsigned s = 0; s < SEGMENTS; ++s) {
            bench_segment_item_u* item = static_cast<bench_segment_item_u*>(
                system->create_unit(bench_segment_item_u::unit_descriptor));
            m_items.emplace_back();
            m_items.back().set(item);
            segment_t* segment = m_world->alloc_segment();
            segment->owner = item;
            item->segment = segment;
            build(segment, vec3(float(s % 40) * 10.0f - 200.0f, 0.0f, -20.0f - float(s / 40) * 10.0f));
            segment->set_active(true);
            m_segments.push_back(segment);
            m_world->segment_cache->add_item(item);
        }
        m_view.rect = rect_t{0, 1024, 768, 0};
        m_view.near_plane = 0.5f;
        m_view.far_plane = 1000.0f;
        m_view.fov = 90.0f;
        scene_set_projection(&m_view, &context);
        gfx_view_push(&m_view);
        // High above the rows, looking down at them.
        scene_apply_camera(placement_t(vec3(6, 300, -156), quat_t(0.7071068f, -0.7071068f, 0, 0)), &context, false,
                           false, false);
        for (segment_t* segment : m_segments)
            for (unsigned p = 0; p < PIECES; ++p)
                visible_pieces += gfx_sphere_visible(segment->sphere_centres[p], segment->sphere_radii[p], nullptr);
        m_world->segment_cache->update();
        cached_frame();
    }

    unsigned visible_pieces = 0;

    ~world_t()
    {
        gfx_view_pop();
        m_world.clear();
        m_items.clear();
        m_materials.clear();
        unit_system_t::clean_garbage();
        unit_system_t::get_default()->get_bank().unregister_class(bench_segment_item_u::unit_descriptor);
        {
            bindery_t bindery(BINDERY_UNREGISTER);
            register_segment_units(bindery);
            register_map_item_units(bindery);
        }
        scene_teardown();
        m_host.stop_effects();
        m_host.stop();
    }

    // A world frame as the visibility pass draws cached segments: the cache's update, every
    // active segment drawn (its extras only), the cache's merged protos, the queues.
    void cached_frame()
    {
        m_world->segment_cache->update();
        for (segment_t* segment : m_segments)
            if (segment->flags & SEG_ACTIVE)
                segment->draw(false);
        m_world->segment_cache->update_and_queue();
        shaderlib_queue_render_and_flush(&context);
    }

    // The same segments drawing their own pieces, each tested against the view.
    void own_pieces_frame()
    {
        for (segment_t* segment : m_segments)
            segment->draw(true);
        shaderlib_queue_render_and_flush(&context);
    }

    // Hides (or shows again) the first 100 segments, then a cached frame rebuilds the
    // indices of the entries they touch.
    void toggle_hundred()
    {
        m_hidden = !m_hidden;
        for (unsigned s = 0; s < HIDDEN; ++s)
            m_segments[s]->set_active(!m_hidden);
        cached_frame();
    }

    bool all_cached() const
    {
        for (segment_t* segment : m_segments)
            if (!(segment->flags & SEG_CACHED))
                return false;
        return true;
    }

    morva_test::game_recording_context_t context;

private:
    // The eight flat grids of a synthetic segment from the origin.
    void build(segment_t* segment, const vec3& origin) { morva_bench::build_grid_segment(segment, origin, m_materials); }

    std::vector<resource_tie_t<material_u>> m_materials;
    owner_ptr_t<base_ctrl_u> m_world;
    std::vector<owner_ptr_t<bench_segment_item_u>> m_items;
    std::vector<segment_t*> m_segments;
    viewport_t m_view;
    bool m_hidden = false;
};

world_t* world = nullptr;

void BM_through_the_cache(benchmark::State& state)
{
    if (!world->all_cached())
        state.SkipWithError("not every segment is cached");
    for (auto _ : state)
        world->cached_frame();
    state.SetItemsProcessed(int64_t(state.iterations()) * SEGMENTS);
}
BENCHMARK(BM_through_the_cache)->Unit(benchmark::kMillisecond);

void BM_own_pieces(benchmark::State& state)
{
    for (auto _ : state)
        world->own_pieces_frame();
    state.SetItemsProcessed(int64_t(state.iterations()) * SEGMENTS);
    state.counters["visible_pieces"] = world->visible_pieces;
}
BENCHMARK(BM_own_pieces)->Unit(benchmark::kMillisecond);

void BM_hiding_or_showing_100(benchmark::State& state)
{
    for (auto _ : state)
        world->toggle_hundred();
    state.SetItemsProcessed(int64_t(state.iterations()) * SEGMENTS);
}
BENCHMARK(BM_hiding_or_showing_100)->Unit(benchmark::kMillisecond);

}  // namespace segment_cache_bench

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    segment_cache_bench::world = new segment_cache_bench::world_t;
    benchmark::RunSpecifiedBenchmarks();
    delete segment_cache_bench::world;
    benchmark::Shutdown();
    return 0;
}
