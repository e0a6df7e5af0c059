// weather speed: one frame of rain and snow at full intensity (thunder, drift, wrapping, hiding and the drawn vertices), against writing as many vertices in a plain loop
//
//   weather_bench [benchmark flags]
// The environment's weather step and draw per frame: the rain's 1000 drops moved, wrapped
// and tested against the no-weather area, the snow's 2000 flakes drifted and built into
// camera-facing squares; the plain loop writes the same number of positions and texture
// coordinates, so the difference is what the weather adds to the bytes.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "bench/bench_host.h"
#include "game/game_proc.h"
#include "game/management/base_ctrl.h"
#include "game/scene/environment.h"
#include "game/scene/rain.h"
#include "game/scene/scene.h"
#include "game/scene/shaderlib.h"
#include "game/scene/snow.h"
#include "host_api/host_api_exports.h"
#include "morvane/mm_manager.h"
#include "mvcore/matrix_c/matrix_kernels.h"
#include "mvcore/mvutils/ufs/dir_device.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvshared/mvshared_init.h"
#include "mvshared/render/effect.h"
#include "mvshared/render/effect_manager.h"
#include "mvshared/render/material.h"
#include "mvshared/render/r_matrix.h"
#include "mvshared/render/r_queue.h"
#include "mvshared/render/r_texobj.h"
#include "mvshared/render/r_view.h"
#include "mvshared/render/rfx.h"
#include "mvshared/render/t_state.h"
#include "mvshared/resource/resource_loader.h"
#include "platform/dl/dl.h"
#include "tests/game/module/game_host_binding.h"
#include "tests/game/scene/recording_context.h"
#include "tests/mvshared/resource_test_host.h"

namespace weather_bench {

using namespace morva;

constexpr float FRAME = 1.0f / 60.0f;

// The real host's resource manager over a scratch folder with stand-in rain and snow
// materials, the game's effects on a context that records nothing, the scene set up, a
// world with its environment raining and snowing at full intensity, and a view.
class world_t {
    // Made first and gone last: everything else here lives in it.
    morva_bench::bench_host_t m_host{"weather_bench"};

public:
    world_t()
    {
        m_host.start(64 << 20);
        scene_setup();
        m_host.write_untextured_effect("effect/kivq/dif_add/kiv.dif.add.rfx", "kiv.dif.add");
        r_effect_init(&context, 5);
        context.recording = false;
        for (const char* name : {"rain", "snow"})
            write(std::string("material/environment/") + name + ".mat", "material : \"kiv.dif.add\" { }\n");

        process = std::make_unique<game_proc_t>();
        process->last_delta = FRAME;
        unit_system_t* system = unit_system_t::get_default();
        m_world.set(system->create_unit(base_ctrl_u::unit_descriptor));
        m_world->environment.set(system->create_unit(environment_u::unit_descriptor));
        environment = m_world->environment.get();
        environment->set_rain_intensity(1.0f);
        environment->set_snow_intensity(1.0f);

        view.rect = rect_t{0.0f, 640.0f, 480.0f, 0.0f};
        view.near_plane = 0.5f;
        view.far_plane = 500.0f;
        view.fov = 60.0f;
        gfx_view_push(&view);
        gfx_camera_identity();
    }

    ~world_t()
    {
        gfx_view_pop();
        environment = nullptr;
        m_world.clear();
        process.reset();
        unit_system_t::clean_garbage();
        scene_teardown();
        m_host.stop_effects();
        m_host.stop();
    }

    // Empties the render queues the weather queued into.
    static void flush()
    {
        for (unsigned i = 0; i < shaderlib_queue_count(); ++i)
            if (r_queue_t* queue = shaderlib_queue(i))
                gfx_queue_flush(queue);
    }

    environment_u* environment = nullptr;
    std::unique_ptr<game_proc_t> process;
    viewport_t view;
    morva_test::game_recording_context_t context;

private:
    void write(const std::string& path, const std::string& text) { m_host.write(path, text); }

    owner_ptr_t<base_ctrl_u> m_world;
};

world_t* world = nullptr;
// The vertices one frame draws: the rain's and the snow's.
uint32_t frame_vertices = 0;

void BM_weather_frame(benchmark::State& state)
{
    environment_u* e = world->environment;
    float x = 0.0f;
    for (auto _ : state) {
        // The camera moves a little every frame, so the boxes follow it.
        x += 0.3f;
        gfx_camera_identity();
        gfx_camera_translate(vec3(x, 0.0f, 0.0f));
        e->update_weather();
        e->draw_weather(false, false);
        world_t::flush();
        benchmark::DoNotOptimize(e->get_snow()->positions);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * frame_vertices);
}
BENCHMARK(BM_weather_frame)->Unit(benchmark::kMicrosecond);

// As many positions and texture coordinates written in a plain loop.
void BM_write_as_many_vertices(benchmark::State& state)
{
    const uint32_t n = frame_vertices;
    std::unique_ptr<vec3[]> positions(new vec3[n]);
    std::unique_ptr<vec2[]> texcoords(new vec2[n]);
    for (auto _ : state) {
        for (uint32_t i = 0; i < n; ++i) {
            positions[i] = vec3(float(i), float(i & 7), 1.0f);
            texcoords[i] = vec2(float(i & 1), float((i >> 1) & 1));
        }
        benchmark::DoNotOptimize(positions.get());
        benchmark::DoNotOptimize(texcoords.get());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * n);
}
BENCHMARK(BM_write_as_many_vertices)->Unit(benchmark::kMicrosecond);

}  // namespace weather_bench

int main(int argc, char** argv)
{
    using namespace weather_bench;
    benchmark::Initialize(&argc, argv);
    world = new world_t;
    world->environment->update_weather();
    world->environment->draw_weather(false, false);
    world_t::flush();
    frame_vertices = rain_u::drawn_vertex_count() + world->environment->get_snow()->get_vertex_count();
    if (frame_vertices == 0) {
        std::fprintf(stderr, "the weather drew nothing\n");
        return 1;
    }
    std::fprintf(stderr, "%u vertices a frame\n", frame_vertices);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete world;
    return 0;
}
