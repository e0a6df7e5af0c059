// shader library speed: 10,000 protos filed over the nine queues, sorted, drawn and flushed, against the front end drawing them unsorted
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "game/scene/effect_packets.h"
#include "game/scene/shaderlib.h"
#include "host_api/host_api_exports.h"
#include "morvane/mm_manager.h"
#include "mvcore/matrix_c/matrix_kernels.h"
#include "mvcore/mvutils/ufs/dir_device.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvshared/app/common_usystem.h"
#include "mvshared/mvshared_init.h"
#include "mvshared/render/effect.h"
#include "mvshared/render/effect_manager.h"
#include "mvshared/render/material.h"
#include "mvshared/render/r_proto.h"
#include "mvshared/render/r_queue.h"
#include "mvshared/render/r_texobj.h"
#include "mvshared/render/rfx.h"
#include "mvshared/render/t_state.h"
#include "mvshared/resource/resource_loader.h"
#include "mvshared/resource/resource_ptr.h"
#include "platform/dl/dl.h"
#include "tests/game/module/game_host_binding.h"
#include "tests/game/scene/recording_context.h"
#include "tests/mvshared/resource_test_host.h"

namespace shaderlib_bench {

using namespace morva;

// Each benchmark iteration files this many protos, and both benchmarks multiply by it when they
// report items processed.
constexpr unsigned PROTOS = 10000;
constexpr unsigned QUEUES = 9;
constexpr unsigned MATERIALS_PER_QUEUE = 6;

// Effect flags that file protos into queues 0 to 8.
const uint32_t queue_flags[QUEUES] = {0,     0x10,    0x210 | 0x000000, 0x210 | 0x300000, 0x210 | 0x400000,
                                      0x10000, 0x200, 0x200 | 0x300000, 0x200 | 0x400000};

// Ignores the buffer it is offered and returns the packet's own producer words, so the three
// fibres set in make_layout all read from the same address.
uintptr_t* vertex_words(uintptr_t*, r_packet_t* packet)
{
    return &packet->producer[0];
}
// The vertex count is fixed at three, whatever packet is asked about.
uint32_t three(r_packet_t*)
{
    return 3;
}
r_packet_layout_t make_layout()
{
    // Zero initialisation leaves the fibres outside 0, 2 and 3 without a format or callback.
    r_packet_layout_t layout = {};
    for (unsigned fibre : {0u, 2u, 3u})
        layout.fibres[fibre] = {&packet_float3, vertex_words};
    layout.count = three;
    return layout;
}
// Has static storage because the scene's packet keeps a pointer to it for as long as protos can be
// drawn.
const r_packet_layout_t layout = make_layout();

// The real host's resource manager over a scratch folder, the game's effects set up on a
// context that records nothing, and 10,000 protos over 54 materials of nine effects, one
// effect for each queue.
class scene_t {
public:
    scene_t()
    {
        matrix_kernels_set_generic();
        // mkdtemp overwrites the six X characters in place, so this has to be a writable array.
        char pattern[] = "/tmp/shaderlib_bench_XXXXXX";
        m_dir = mkdtemp(pattern) ? pattern : "";
        fs_init_roots();
        m_device = std::make_unique<dir_device_t>(string(m_dir.c_str()), false);
        // Mounting the scratch folder at the root ties the two path styles together:
        // write("m/q0_0.mat") creates a file under m_dir, and get_material later asks for it as
        // "/m/q0_0.mat".
        ufs_mount_device(m_device.get(), "/", 100);
        mvshared_init(plat::dl_program());
        m_manager = test_host_mm_start(8 << 20);
        unit_bank_t* bank = get_engine_ubank();
        for (const unit_descriptor_t* type :
             {&r_texobj_u::unit_descriptor, &rfx_u::unit_descriptor, &t_state_u::unit_descriptor,
              &material_u::unit_descriptor, &effect_u::unit_descriptor, &effect_pass_u::unit_descriptor,
              &parameter_packet_u::unit_descriptor, &pp_camera_u::unit_descriptor, &pp_model_u::unit_descriptor,
              &pp_fog_u::unit_descriptor})
            bank->register_class(*type);
        r_effect_manager_init();
        for (resource_loader_t* loader : {&m_mat, &m_rfx, &m_ts})
            m_manager->register_loader(loader);
        game_bind_host(plat::dl_program());
        common_create_usystem();
        shaderlib_alloc_queues();
        shaderlib_init();
        shaderlib_register_units();

        // The effect and material files have to exist before get_material asks for them below.
        // Flags are written in decimal: queue 3's 0x210 | 0x300000 goes into its file as 3146256.
        for (unsigned q = 0; q < QUEUES; ++q) {
            write("effect/kivq/bench/q" + std::to_string(q) + ".rfx",
                  "effect \"q\" { render { class : \"kivq_untextured\" flags : " + std::to_string(queue_flags[q]) +
                      " technique_count : 1\n technique { predicate { path : arb2 } pass_count : 1\n"
                      "  pass { class : \"default\" state_setup : \"\" texture_setup : \"\" vertex_setup : \"\" "
                      "fragment_setup : \"\" } } } }\n");
            // The six materials of a queue take the biases -1, 0, 1, -1, 0, 1, so each bias is
            // shared by two materials and the sorted run has differing keys within a queue.
            for (unsigned m = 0; m < MATERIALS_PER_QUEUE; ++m)
                write("m/q" + std::to_string(q) + "_" + std::to_string(m) + ".mat",
                      "material : \"q" + std::to_string(q) + "\" { queue_bias : " + std::to_string(int(m % 3) - 1) +
                          " }\n");
        }
        r_effect_init(&context, 5);
        // Set after r_effect_init has been given the context, and before either benchmark draws
        // through it.
        context.recording = false;
        // Materials are stored queue by queue, so material m of queue q sits at index q * 6 + m;
        // queue 2, material 3 is entry 15.
        for (unsigned q = 0; q < QUEUES; ++q)
            for (unsigned m = 0; m < MATERIALS_PER_QUEUE; ++m)
                m_materials.push_back(
                    get_material(string(("/m/q" + std::to_string(q) + "_" + std::to_string(m) + ".mat").c_str())));

        unit_system_t* system = get_engine_usystem();
        for (const unit_descriptor_t* type :
             {&pp_camera_u::unit_descriptor, &kivqpp_model_u::unit_descriptor, &pp_fog_u::unit_descriptor,
              &kivqpp_scene_light_u::unit_descriptor, &kivqpp_truck_light_u::unit_descriptor,
              &kivqpp_paint_u::unit_descriptor}) {
            parameter_packet_u* packet = static_cast<parameter_packet_u*>(system->create_unit(*type));
            // This reference is the scene's own and is paired with release_owned in the
            // destructor. The array itself holds plain pointers.
            packet->add_ref();
            m_params.append(packet);
        }
        m_packet.vertex_layout = &layout;
        // The packet is a member of the scene, so its starting count of one stands for the scene's
        // own hold; the destructor does not release it.
        m_packet.ref_count = 1;
        // Protos of every material, filed in a scattered order.
        m_protos.resize(PROTOS);
        // A fixed seed gives the same sequence of materials on each run with the same C library,
        // so both benchmarks and repeated runs file the same mix.
        srand(7);
        for (r_proto_t& proto : m_protos) {
            proto = r_proto_t{};
            proto.ref_count = 1;
            // All protos share this one array by pointer, so it must outlive them and is filled
            // before this loop.
            proto.params = &m_params;
            proto.set_vpacket(0, &m_packet);
            proto.set_material(m_materials[size_t(rand()) % m_materials.size()].get());
        }
    }

    // Teardown runs roughly backwards through the constructor. Protos go first because they point
    // at the parameter array, the vertex packet and the materials; the materials are dropped
    // before the effect system shuts down.
    ~scene_t()
    {
        for (r_proto_t& proto : m_protos)
            proto.free();
        for (parameter_packet_u* packet : m_params)
            packet->release_owned();
        m_materials.clear();
        r_effect_shutdown();
        shaderlib_unregister_units();
        shaderlib_free_queues();
        r_effect_manager_shutdown();
        // Garbage is collected here while the loaders are still registered and the manager is
        // running, and again after the manager stops but before the unit system is destroyed.
        unit_system_t::clean_garbage();
        // The loaders are members registered by address, so they are unregistered here, before
        // member destruction ends their lifetime.
        for (resource_loader_t* loader : {&m_ts, &m_rfx, &m_mat})
            m_manager->unregister_loader(loader);
        test_host_mm_stop();
        unit_system_t::clean_garbage();
        common_destroy_usystem();
        mvshared_shutdown();
        ufs_unmount_device(m_device.get());
        fs_shutdown_roots();
        std::error_code ec;
        // The error_code overload reports a failed removal through ec; a filesystem_error thrown
        // out of a destructor would end the program.
        std::filesystem::remove_all(m_dir, ec);
    }

    // Both benchmarks call this inside their timed loops, so the cost of filing is part of both
    // figures and the difference between them comes from what follows.
    void file_all()
    {
        for (r_proto_t& proto : m_protos)
            gfx_queue_proto(&proto);
    }

    morva_test::game_recording_context_t context;

private:
    void write(const std::string& path, const std::string& text)
    {
        const std::string native = m_dir + "/" + path;
        std::filesystem::create_directories(std::filesystem::path(native).parent_path());
        // The temporary stream closes at the end of the statement, so the file is complete when
        // write returns. Binary mode keeps the text byte for byte.
        std::ofstream(native, std::ios::binary) << text;
    }

    std::string m_dir;
    std::unique_ptr<dir_device_t> m_device;
    mm_manager_t* m_manager = nullptr;
    resource_loader_t m_mat{".mat", &material_u::unit_descriptor};
    resource_loader_t m_rfx{".rfx", &rfx_u::unit_descriptor};
    resource_loader_t m_ts{".ts", &t_state_u::unit_descriptor};
    // These ties hold the materials while the protos are set up from the bare pointers that get()
    // returns.
    std::vector<resource_tie_t<material_u>> m_materials;
    array_dyn_t<parameter_packet_u*> m_params;
    r_packet_t m_packet{};
    // Sized once in the constructor. The queues are handed the addresses of its elements, so it
    // must not be resized while protos are filed.
    std::vector<r_proto_t> m_protos;
};

// Null until main builds the scene. The benchmarks are registered during static initialisation but
// run only after that.
scene_t* scene = nullptr;

// The shader library: every queue sorted by its order, drawn and flushed.
void BM_shaderlib_sorted(benchmark::State& state)
{
    for (auto _ : state) {
        scene->file_all();
        shaderlib_queue_render_and_flush(&scene->context);
    }
    // Counts protos rather than iterations: 100 iterations report 1,000,000 items.
    state.SetItemsProcessed(int64_t(state.iterations()) * PROTOS);
}
BENCHMARK(BM_shaderlib_sorted)->Unit(benchmark::kMillisecond);

// The front end alone: the same queues drawn and flushed in filing order.
void BM_frontend_unsorted(benchmark::State& state)
{
    for (auto _ : state) {
        scene->file_all();
        // Each queue is drawn before it is flushed, and all are flushed before the next iteration
        // files the same protos again.
        for (unsigned q = 0; q < shaderlib_queue_count(); ++q) {
            gfx_queue_render(&scene->context, shaderlib_queue(q));
            gfx_queue_flush(shaderlib_queue(q));
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * PROTOS);
}
BENCHMARK(BM_frontend_unsorted)->Unit(benchmark::kMillisecond);

}  // namespace shaderlib_bench

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // Built before the benchmarks run, so setup stays out of the timings, and deleted explicitly
    // so that teardown happens inside main instead of during static destruction.
    shaderlib_bench::scene = new shaderlib_bench::scene_t;
    benchmark::RunSpecifiedBenchmarks();
    delete shaderlib_bench::scene;
    benchmark::Shutdown();
    return 0;
}
