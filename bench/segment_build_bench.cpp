// segment build speed: a 150 m city road with median, curbs, sidewalks and a transition patch built into a segment, against writing the same bytes in a plain loop
//
//   segment_build_bench [benchmark flags]
// The road builder's work per road: counting, one block, the protos and materials, the
// geometry of every piece with its lighting, the transition's blended material and the
// piece bounds; the plain loop allocates a block of the same size, writes as many vertices
// and indices and frees it, so the difference is what the builder adds to the bytes.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "game/management/base_ctrl.h"
#include "game/management/item/items.h"
#include "game/management/item/node_item.h"
#include "game/management/item/road_item.h"
#include "game/management/resource_server.h"
#include "game/scene/scene.h"
#include "game/scene/shaderlib.h"
#include "game/segments/road_build.h"
#include "game/segments/segment.h"
#include "game/segments/segment_cache.h"
#include "host_api/host_api_exports.h"
#include "morvane/mm_manager.h"
#include "mvcore/matrix_c/matrix_kernels.h"
#include "mvcore/mvutils/ufs/dir_device.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvshared/bindery/bindery.h"
#include "mvshared/mvshared_init.h"
#include "mvshared/render/effect.h"
#include "mvshared/render/effect_manager.h"
#include "mvshared/render/material.h"
#include "mvshared/render/r_texobj.h"
#include "mvshared/render/rfx.h"
#include "mvshared/render/t_state.h"
#include "mvshared/resource/resource_loader.h"
#include "platform/dl/dl.h"
#include "tests/game/game_host_binding.h"
#include "tests/game/recording_context.h"
#include "tests/mvshared/resource_test_host.h"

namespace segment_build_bench {

using namespace morva;

constexpr float ROAD_LENGTH = 150.0f;

// The real host's resource manager over a scratch folder, the game's effects on a context
// that records nothing, the scene set up, and a world with a city road of 150 m after a
// country road of another asphalt.
class world_t {
public:
    world_t()
    {
        matrix_kernels_set_generic();
        char pattern[] = "/tmp/segment_build_bench_XXXXXX";
        m_dir = mkdtemp(pattern) ? pattern : "";
        fs_init_roots();
        m_device = std::make_unique<dir_device_t>(string(m_dir.c_str()), false);
        ufs_mount_device(m_device.get(), "/", 100);
        mvshared_init(plat::dl_program());
        m_manager = test_host_mm_start(64 << 20);
        unit_bank_t* bank = get_engine_ubank();
        for (const unit_descriptor_t* type :
             {&r_texobj_u::unit_descriptor, &rfx_u::unit_descriptor, &t_state_u::unit_descriptor,
              &material_u::unit_descriptor, &effect_u::unit_descriptor, &effect_pass_u::unit_descriptor,
              &parameter_packet_u::unit_descriptor, &pp_camera_u::unit_descriptor, &pp_model_u::unit_descriptor,
              &pp_fog_u::unit_descriptor})
            bank->register_class(*type);
        get_engine_usystem()->set_default();
        r_effect_manager_init();
        for (resource_loader_t* loader : {&m_mat, &m_rfx, &m_ts})
            m_manager->register_loader(loader);
        game_bind_host(plat::dl_program());
        shaderlib_alloc_queues();
        shaderlib_init();
        shaderlib_register_units();
        scene_setup();
        {
            bindery_t bindery(BINDERY_REGISTER);
            register_map_item_units(bindery);
            register_segment_units(bindery);
        }

        for (const char* name : {"kiv.dif_spec", "kiv.dif_spec.mask.dif_spec"})
            write(std::string("effect/kivq/dif_spec/") + name + ".rfx",
                  std::string("effect \"") + name +
                      "\" { render { class : \"kivq_untextured\" flags : 0 technique_count : 1\n"
                      " technique { predicate { path : arb2 } pass_count : 1\n"
                      "  pass { class : \"default\" state_setup : \"\" texture_setup : \"\" vertex_setup : \"\" "
                      "fragment_setup : \"\" } } } }\n");
        r_effect_init(&context, 5);
        context.recording = false;
        for (const char* name : {"asphalt", "asphalt2", "kerb", "sidewalk", "grass"}) {
            const std::string path = std::string("mat/") + name + ".mat";
            write(path, "material : \"kiv.dif_spec\" { }\n");
            m_materials.push_back(get_material(string(("/" + path).c_str())));
        }

        unit_system_t* system = unit_system_t::get_default();
        m_world.set(system->create_unit(base_ctrl_u::unit_descriptor));
        m_world->resource_server.set(system->create_unit(resource_server_u::unit_descriptor));
        resource_server_u* server = m_world->resource_server.get();
        server->road_looks.resize(2);
        const float looks[2][8] = {{4.5f, 4.5f, 0, 0, 0, 0.5f, 0.5f, 1}, {7, 7, 2, 0, 0, 1, 1, 2}};
        for (unsigned l = 0; l < 2; ++l)
            for (unsigned f = 0; f < 8; ++f)
                server->road_looks[l].reals[f] = looks[l][f];
        for (auto* list : {&server->road_materials, &server->road_materials_2, &server->sidewalk_materials,
                           &server->terrain_materials})
            list->resize(3);
        for (unsigned i = 0; i < 3; ++i) {
            server->road_materials[i] = m_materials[i == 2 ? 1 : 0];
            server->road_materials_2[i] = m_materials[2];
            server->sidewalk_materials[i] = m_materials[3];
            server->terrain_materials[i] = m_materials[4];
        }
        server->road_transitions.resize(3);

        node_item_u* a = node(vec3(-30, 0, 0));
        node_item_u* b = node(vec3(0, 0, 0));
        node_item_u* c = node(vec3(ROAD_LENGTH, 0, 0));
        road(a, b, 0, 0, 0);
        city = road(b, c, 1, ROAD_CITY, 1);
        city->length = ROAD_LENGTH;
        city->right.sidewalk = city->left.sidewalk = 0;
    }

    ~world_t()
    {
        m_world.clear();
        m_materials.clear();
        unit_system_t::clean_garbage();
        {
            bindery_t bindery(BINDERY_UNREGISTER);
            register_segment_units(bindery);
            register_map_item_units(bindery);
        }
        scene_teardown();
        r_effect_shutdown();
        shaderlib_unregister_units();
        shaderlib_free_queues();
        r_effect_manager_shutdown();
        unit_system_t::clean_garbage();
        for (resource_loader_t* loader : {&m_ts, &m_rfx, &m_mat})
            m_manager->unregister_loader(loader);
        test_host_mm_stop();
        unit_system_t::clean_garbage();
        mvshared_shutdown();
        ufs_unmount_device(m_device.get());
        fs_shutdown_roots();
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }

    road_item_u* city = nullptr;
    morva_test::game_recording_context_t context;

private:
    void write(const std::string& path, const std::string& text)
    {
        const std::string native = m_dir + "/" + path;
        std::filesystem::create_directories(std::filesystem::path(native).parent_path());
        std::ofstream(native, std::ios::binary) << text;
    }

    node_item_u* node(const vec3& position)
    {
        const unsigned index = m_world->nodes.count();
        m_world->nodes.resize(index + 1);
        m_world->nodes.last().set(unit_system_t::get_default()->create_unit(node_item_u::unit_descriptor));
        node_item_u* made = m_world->nodes.get(index);
        made->position = position;
        return made;
    }

    road_item_u* road(node_item_u* a, node_item_u* b, uint32_t look, uint32_t flags, uint32_t material)
    {
        const unsigned index = m_world->items.count();
        m_world->items.resize(index + 1);
        m_world->items.last().set(unit_system_t::get_default()->create_unit(road_item_u::unit_descriptor));
        road_item_u* made = as_road(m_world->items.get(index));
        made->set_item_index(index);
        made->look = look;
        made->flags = flags;
        made->material = material;
        made->right.quad_count = made->left.quad_count = 0;
        made->link_nodes(a, b);
        return made;
    }

    std::string m_dir;
    std::unique_ptr<dir_device_t> m_device;
    mm_manager_t* m_manager = nullptr;
    resource_loader_t m_mat{".mat", &material_u::unit_descriptor};
    resource_loader_t m_rfx{".rfx", &rfx_u::unit_descriptor};
    resource_loader_t m_ts{".ts", &t_state_u::unit_descriptor};
    std::vector<resource_tie_t<material_u>> m_materials;
    owner_ptr_t<base_ctrl_u> m_world;
};

world_t* world = nullptr;

// The bytes of one build: the block's size and its vertex and index counts.
struct sizes_t {
    size_t block = 0;
    uint32_t vertices = 0, indices = 0;
};
sizes_t built_sizes;

void BM_build_city_road(benchmark::State& state)
{
    for (auto _ : state) {
        segment_t segment(false);
        if (!segment.build_road(world->city, false)) {
            state.SkipWithError("the road was not built");
            return;
        }
        benchmark::DoNotOptimize(segment.vertex_data);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * built_sizes.vertices);
    state.SetBytesProcessed(int64_t(state.iterations() * built_sizes.block));
}
BENCHMARK(BM_build_city_road)->Unit(benchmark::kMicrosecond);

// The same block written in a plain loop: a vertex per vertex, an index per index.
void BM_write_the_same_bytes(benchmark::State& state)
{
    const sizes_t s = built_sizes;
    for (auto _ : state) {
        void* block = ::mem_sys_alloc(s.block);
        uint8_t* at = static_cast<uint8_t*>(block) + (s.block - s.vertices * sizeof(segment_vertex_t) -
                                                      s.indices * sizeof(uint16_t));
        segment_vertex_t* v = reinterpret_cast<segment_vertex_t*>(at);
        for (uint32_t i = 0; i < s.vertices; ++i) {
            v[i].position = vec3(float(i), 0.0f, float(i & 7));
            v[i].normal = vec3(0.0f, 1.0f, 0.0f);
            v[i].colour = 0xFF808080u;
            v[i].uv = vec2(float(i & 1), float(i >> 1));
        }
        uint16_t* index = reinterpret_cast<uint16_t*>(v + s.vertices);
        for (uint32_t i = 0; i < s.indices; ++i)
            index[i] = uint16_t(i);
        benchmark::DoNotOptimize(block);
        ::mem_sys_free(block);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * s.vertices);
    state.SetBytesProcessed(int64_t(state.iterations() * s.block));
}
BENCHMARK(BM_write_the_same_bytes)->Unit(benchmark::kMicrosecond);

}  // namespace segment_build_bench

int main(int argc, char** argv)
{
    using namespace segment_build_bench;
    benchmark::Initialize(&argc, argv);
    world = new world_t;
    {
        segment_t probe(false);
        if (!probe.build_road(world->city, false) || !probe.extra_proto) {
            std::fprintf(stderr, "the city road did not build with its transition\n");
            return 1;
        }
        for (uint32_t p = 0; p < probe.piece_count; ++p) {
            built_sizes.vertices += probe.vertex_counts[p];
            built_sizes.indices += probe.index_counts[p];
        }
        // Piece 3 holds room for the step the transition covers.
        built_sizes.indices += 12;
        built_sizes.block = segment_t::piece_arrays_size(probe.piece_count, 0) +
                            built_sizes.vertices * sizeof(segment_vertex_t) + built_sizes.indices * sizeof(uint16_t);
        std::fprintf(stderr, "%u pieces, %u vertices, %u indices, %zu bytes\n", probe.piece_count,
                     built_sizes.vertices, built_sizes.indices, built_sizes.block);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete world;
    return 0;
}
