// hookup speed: a frame of particle sets and flares against writing their vertices plainly, and one water normal-map update against its bare transform
//
//   hookup_bench [benchmark flags]
// BM_particles_and_flares: 100 particle sets of one generator each (at most 25 particles,
// a four-vertex sprite) stepped and written facing the camera, and 500 lamp flares faded
// and filed into the flare batch, then the batch written; BM_write_as_many_vertices writes
// the same vertices (positions, colours, texture coordinates, indices) in a plain loop.
// BM_water_update: the 64 x 64 water normal map renewed (field, transform, seven levels);
// BM_bare_fft2d: the two-dimensional transform of the same field alone.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_host.h"
#include "game/management/base_ctrl.h"
#include "game/management/render_batch.h"
#include "game/models/model_resource.h"
#include "game/scene/flare_hookups.h"
#include "game/scene/particle_set.h"
#include "game/scene/scene.h"
#include "game/scene/shaderlib.h"
#include "game/scene/water_noise_texture.h"
#include "mvcore/math/fft.h"
#include "mvshared/render/effect_manager.h"
#include "mvshared/render/r_matrix.h"
#include "mvshared/render/r_queue.h"
#include "mvshared/render/r_view.h"
#include "mvshared/render/rfx.h"
#include "tests/game/scene/recording_context.h"
#include "tools/modelc/model_writer.h"

namespace hookup_bench {

using namespace morva;
using namespace morva::modelc;

constexpr float FRAME = 1.0f / 60.0f;
constexpr unsigned SETS = 100;
constexpr unsigned FLARES = 500;

// A square sprite of four vertices and two triangles.
model_t sprite_model()
{
    model_t model;
    model.slots = 1;
    model.looks.push_back({"default", {"sprite.mat"}, {}});
    model.variants.push_back({"default", {}});
    part_t part;
    part.name = "vis";
    piece_t quad;
    for (const auto& corner : {std::array<float, 2>{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}}) {
        vertex_t v;
        v.position = {corner[0], corner[1], 0.0f};
        v.uv = {corner[0] + 0.5f, corner[1] + 0.5f};
        quad.vertices.push_back(v);
    }
    quad.indices = {0, 1, 2, 0, 2, 3};
    part.pieces.push_back(quad);
    model.parts.push_back(part);
    return model;
}

// The real host's resource manager over a scratch folder, the game's effects on a context
// that records nothing, the scene set up, a world, the sprite, the particle sets warmed up
// to their full count, and the water texture.
class world_t {
    // Made first and gone last: everything else here lives in it.
    morva_bench::bench_host_t m_host{"hookup_bench"};

public:
    world_t()
    {
        m_host.start(32 << 20);
        register_model_units();
        model_register_loaders();
        scene_setup();
        m_host.write_untextured_effect("effect/kivq/bench/b.rfx", "b");
        r_effect_init(&context, 5);
        context.recording = false;
        std::string bytes, reason;
        const model_t model = sprite_model();
        write_descriptor(model, &bytes, &reason);
        write("model/sprite/sprite.zmd", bytes);
        bytes.clear();
        write_geometry(model, &bytes, &reason);
        write("model/sprite/sprite.zmg", bytes);
        write("model/sprite/sprite.mat", "material : \"b\" { }\n");
        m_desc = obtain_model_desc(string("/model/sprite/sprite.zmd"));

        unit_system_t* system = unit_system_t::get_default();
        world.set(system->create_unit(base_ctrl_u::unit_descriptor));
        if (m_desc)
            sprite.set(m_desc->create_template(0, 0, true));
        for (unsigned i = 0; i < SETS && sprite; ++i) {
            owner_ptr_t<model_particle_u> set;
            set.set(system->create_unit(model_particle_u::unit_descriptor));
            set->gen_array.resize(1);
            set->gen_array[0].set(system->create_unit(particle_gen::unit_descriptor));
            set->gen_array.get(0)->model.set(sprite.get());
            set->attach(nullptr, placement_t(vec3(float(i % 10) * 6.0f - 30.0f, 0.0f, -20.0f - float(i / 10) * 6.0f),
                                             quat_t(1, 0, 0, 0)),
                        nullptr);
            for (int frame = 0; frame < 300; ++frame)
                set->advance(FRAME);
            sets.push_back(std::move(set));
        }
        view.rect = rect_t{0, 1024, 768, 0};
        view.near_plane = 0.5f;
        view.far_plane = 1000.0f;
        view.fov = 90.0f;
        scene_set_projection(&view, &context);
        gfx_view_push(&view);
        scene_apply_camera(placement_t(vec3(0, 5, 10), quat_t(1, 0, 0, 0)), &context, false, false, false);
        water = std::make_unique<water_noise_texture_t>(64, 64, "/procedural/bench_water.tobj", 0);
    }

    ~world_t()
    {
        water.reset();
        gfx_view_pop();
        sets.clear();
        sprite.clear();
        world.clear();
        m_desc = {};
        unit_system_t::clean_garbage();
        scene_teardown();
        m_host.stop_effects();
        model_free_unreferenced();
        model_unregister_loaders();
        m_host.stop();
    }

    // The particles and flares of one frame, written and drawn.
    void frame()
    {
        for (owner_ptr_t<model_particle_u>& set : sets) {
            set->advance(FRAME);
            set->draw();
        }
        for (unsigned i = 0; i < FLARES; ++i) {
            const vec3 at(float(i % 50) * 4.0f - 100.0f, 6.0f, -10.0f - float(i / 50) * 25.0f);
            world->render_flare(sprite.get(), placement_t(at, quat_t(1, 0, 0, 0)), FLARE_MODE_OMNI, 1.0f, 0);
        }
        world->flush_instance_batches(false);
        shaderlib_queue_render_and_flush(&context);
    }

    // The vertices one frame writes.
    unsigned frame_vertices() const
    {
        unsigned n = 0;
        for (const owner_ptr_t<model_particle_u>& set : sets)
            n += set->gen_array.get(0)->get_particle_count() * 4;
        return n + FLARES * 4;
    }

    morva_test::game_recording_context_t context;
    owner_ptr_t<base_ctrl_u> world;
    owner_ptr_t<model_template_u> sprite;
    std::vector<owner_ptr_t<model_particle_u>> sets;
    std::unique_ptr<water_noise_texture_t> water;
    viewport_t view;

private:
    void write(const std::string& path, const std::string& text) { m_host.write(path, text); }

    resource_tie_t<model_desc_u> m_desc;
};

world_t* world = nullptr;

void BM_particles_and_flares(benchmark::State& state)
{
    for (auto _ : state)
        world->frame();
    state.SetItemsProcessed(int64_t(state.iterations()) * world->frame_vertices());
}
BENCHMARK(BM_particles_and_flares)->Unit(benchmark::kMicrosecond);

// The same vertices written plainly: position, colour and texture coordinates, and six
// indices a sprite.
void BM_write_as_many_vertices(benchmark::State& state)
{
    const unsigned n = world->frame_vertices();
    std::unique_ptr<vec3[]> positions(new vec3[n]);
    std::unique_ptr<uint32_t[]> colours(new uint32_t[n]);
    std::unique_ptr<vec2[]> uvs(new vec2[n]);
    std::unique_ptr<uint16_t[]> indices(new uint16_t[n / 4 * 6]);
    for (auto _ : state) {
        for (unsigned i = 0; i < n; ++i) {
            positions[i] = vec3(float(i), float(i & 7), 1.0f);
            colours[i] = 0xFFFFFFFFu;
            uvs[i] = vec2(float(i & 1), float((i >> 1) & 1));
        }
        for (unsigned s = 0; s < n / 4; ++s)
            for (unsigned k = 0; k < 6; ++k)
                indices[6 * s + k] = uint16_t(4 * s + k % 4);
        benchmark::DoNotOptimize(positions.get());
        benchmark::DoNotOptimize(colours.get());
        benchmark::DoNotOptimize(uvs.get());
        benchmark::DoNotOptimize(indices.get());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * n);
}
BENCHMARK(BM_write_as_many_vertices)->Unit(benchmark::kMicrosecond);

void BM_water_update(benchmark::State& state)
{
    water_noise_texture_t* water = world->water.get();
    float time = 0.0f;
    for (auto _ : state) {
        // The render context clears the mark when it uploads the image.
        water->texture_item()->flags &= ~ITEM_IMAGE_CHANGED;
        time += FRAME;
        water->update(time);
    }
}
BENCHMARK(BM_water_update)->Unit(benchmark::kMicrosecond);

void BM_bare_fft2d(benchmark::State& state)
{
    std::vector<complex_t<float>> field(64 * 64);
    for (size_t i = 0; i < field.size(); ++i)
        field[i] = {std::sin(float(i)), std::cos(float(i) * 0.5f)};
    for (auto _ : state) {
        fft2d(field.data(), 6, 6, FFT_POSITIVE_EXPONENT);
        benchmark::DoNotOptimize(field.data());
    }
}
BENCHMARK(BM_bare_fft2d)->Unit(benchmark::kMicrosecond);

}  // namespace hookup_bench

int main(int argc, char** argv)
{
    using namespace hookup_bench;
    benchmark::Initialize(&argc, argv);
    world = new world_t;
    if (!world->sprite || world->sets.size() != SETS || !world->water->image()) {
        std::fprintf(stderr, "the sprite, the particle sets or the water texture could not be made\n");
        return 1;
    }
    world->frame();
    std::fprintf(stderr, "%u vertices a frame\n", world->frame_vertices());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete world;
    return 0;
}
