// segment build speed: a 150 m city road with median, curbs, sidewalks and a transition patch, a country road with terrain strips, a stamp and vegetation, a terrain-only road, a straight road with markings, cracks and railings, a T junction with three terrain strips and a tree built into segments, each against writing the same bytes in a plain loop; a road's collision meshes against handing the same bytes to ODE
//
//   segment_build_bench [benchmark flags]
// The road builder's work per road: counting, one block, the protos and materials, the
// geometry of every piece with its lighting, the transition's blended material and the
// piece bounds; the prefab builder's work for a junction whose three nodes grow strips of
// 8 quads; the model builder's for a tree; the terrain builder's for a 150 m country road
// with 8 quads on both sides, a stamp and vegetation on both sides, and for a 150 m
// terrain-only road of 8 quads; the markings, cracks and railings builders' for a 150 m
// road with lines, cracks and a guard rail on both sides. The plain loop allocates a block of the same
// size, writes as many vertices and indices and frees it, so the difference is what the
// builder adds to the bytes. The collision case makes the static meshes of the railed road
// with 8 quads of terrain a side, against creating ODE triangle meshes of the same vertex
// and index counts directly.
#include <benchmark/benchmark.h>
#include <ode/ode.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_host.h"
#include "game/management/base_ctrl.h"
#include "game/management/item/buildings_item.h"
#include "game/management/item/items.h"
#include "game/management/item/node_item.h"
#include "game/management/item/model_item.h"
#include "game/management/item/prefab_desc.h"
#include "game/management/item/prefab_item.h"
#include "game/management/item/road_item.h"
#include "game/management/item/stamp_item.h"
#include "game/management/scatter_pattern.h"
#include "game/physics/physics_scene.h"
#include "game/physics/physics_shape.h"
#include "game/management/resource_server.h"
#include "game/scene/scene.h"
#include "game/scene/shaderlib.h"
#include "game/models/model_resource.h"
#include "game/segments/buildings_build.h"
#include "game/segments/model_build.h"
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
#include "tests/game/module/game_host_binding.h"
#include "tests/game/scene/recording_context.h"
#include "tests/mvshared/resource_test_host.h"
#include "tools/modelc/model_source.h"
#include "tools/modelc/model_writer.h"
#include "tools/prefabgen/prefab_compile.h"

namespace segment_build_bench {

using namespace morva;

constexpr float ROAD_LENGTH = 150.0f;
constexpr float ROW_LENGTH = 200.0f;

// A T junction of three nodes 12 m from its centre, each with a terrain edge of seven
// cross-sections, and its asphalt model; a tree of a trunk and a crown.
const char* const JUNCTION =
    "node\nposition -12 0 0\ndirection 1 0 0\nedge -12 0 5 0 1 0\nedge -9 0 5 0 1 0\nedge -7 0 5 0 1 0\n"
    "edge -5 0 5 0 1 0\nedge -5 0 7 0 1 0\nedge -5 0 9 0 1 0\nedge -5 0 12 0 1 0\n"
    "node\nposition 12 0 0\ndirection -1 0 0\nedge 12 0 -5 0 1 0\nedge 8 0 -5 0 1 0\nedge 4 0 -5 0 1 0\n"
    "edge 0 0 -5 0 1 0\nedge -4 0 -5 0 1 0\nedge -8 0 -5 0 1 0\nedge -12 0 -5 0 1 0\n"
    "node\nposition 0 0 12\ndirection 0 0 -1\nedge 5 0 12 0 1 0\nedge 5 0 9 0 1 0\nedge 5 0 7 0 1 0\n"
    "edge 5 0 5 0 1 0\nedge 7 0 5 0 1 0\nedge 9 0 5 0 1 0\nedge 12 0 5 0 1 0\n";
const char* const JUNCTION_MODEL = "slots 1\nlook default \"/mat/asphalt.mat\"\nvariant default\npart vis\n"
                                   "piece quad 24 10 slot 0\npiece quad 10 7 at 0 0 8.5 slot 0\n";
// A guard rail: 15 m sections, visual and collision.
const char* const RAIL_MODEL = "slots 1\nlook default \"/mat/kerb.mat\"\nvariant default\n"
                               "part start15m\npiece box 0.2 0.5 15 at 0 0.25 7.5 slot 0\n"
                               "part center15m\npiece box 0.2 0.9 15 at 0 0.45 7.5 slot 0\n"
                               "part end15m\npiece box 0.2 0.5 15 at 0 0.25 7.5 slot 0\n"
                               "part startcol15m\npiece box 0.2 0.5 15 at 0 0.25 7.5 slot 0\n"
                               "part centercol15m\npiece box 0.2 0.9 15 at 0 0.45 7.5 slot 0\n"
                               "part endcol15m\npiece box 0.2 0.5 15 at 0 0.25 7.5 slot 0\n";
const char* const TREE_MODEL = "slots 1\nlook default \"/mat/grass.mat\"\nvariant default\npart vis\n"
                               "piece cylinder 0.25 3 sides 10 at 0 1.5 0 slot 0\n"
                               "piece cone 2 5 sides 12 at 0 5.5 0 slot 0\n";
// A town house of two levels and an accessory, 10 m along the row, with its windows.
const char* const HOUSE_MODEL = "slots 2\nlook default \"/mat/sidewalk.mat\" \"/mat/kerb.mat\"\nvariant default\n"
                                "part base0\npiece box 8 3 10 at 4 1.5 5 slot 0\npiece box 0.1 1.2 1.6 at 0 1.6 2.5 slot 1\n"
                                "piece box 0.1 1.2 1.6 at 0 1.6 7.5 slot 1\n"
                                "part top0\npiece box 8 2.6 10 at 4 4.3 5 slot 0\npiece box 0.1 1.1 1.6 at 0 4.4 5 slot 1\n"
                                "part acc0\npiece box 0.8 1.6 0.8 at 6 6.5 2 slot 0\n";

// The real host's resource manager over a scratch folder, the game's effects on a context
// that records nothing, the scene set up, and a world with a city road of 150 m after a
// country road of another asphalt.
class world_t {
    // Made first and gone last: everything else here lives in it.
    morva_bench::bench_host_t m_host{"segment_build_bench"};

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

        for (const char* name : {"kiv.dif_spec", "kiv.dif_spec.mask.dif_spec"})
            m_host.write_untextured_effect(std::string("effect/kivq/dif_spec/") + name + ".rfx", name);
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

        // The junction (terrain profile 0: flat 2 m steps) and the tree.
        server->terrain_profiles.resize(1);
        for (float& step : server->terrain_profiles[0].steps)
            step = 2.0f;
        model("prefab/junction", JUNCTION_MODEL);
        write("prefab/junction.zds", JUNCTION);
        std::vector<uint8_t> bytes;
        if (prefabgen::compile_prefab((m_host.dir() + "/prefab/junction.zds").c_str(), bytes))
            write("prefab/junction.zdd", std::string(bytes.begin(), bytes.end()));
        server->prefabs.resize(1);
        server->prefabs[0].model = obtain_model_desc(string("/prefab/junction.zmd"));
        server->prefabs[0].prefab = obtain_prefab_desc(string("/prefab/junction.zdd"));
        model("model/tree", TREE_MODEL);
        server->models.resize(1);
        server->models[0].model = obtain_model_desc(string("/model/tree.zmd"));

        const unsigned index = m_world->items.count();
        m_world->items.resize(index + 2);
        m_world->items[index].set(unit_system_t::get_default()->create_unit(prefab_item_u::unit_descriptor));
        junction = as_prefab(m_world->items.get(index));
        junction->set_item_index(index);
        for (uint32_t& t : junction->terrain)
            t = 8;
        junction->link_nodes(node(vec3(500, 0, 0)), nullptr);
        m_world->items[index + 1].set(unit_system_t::get_default()->create_unit(model_item_u::unit_descriptor));
        tree = as_model_item(m_world->items.get(index + 1));
        tree->set_item_index(index + 1);
        tree->link_nodes(node(vec3(40, 0, 20)), nullptr);

        // A town row of 200 m: twenty houses, every part choice the first of its level.
        model("model/house", HOUSE_MODEL);
        server->buildings.resize(1);
        server->buildings[0].model = obtain_model_desc(string("/model/house.zmd"));
        server->building_schemes.resize(1);
        server->building_schemes[0].model_indices.append(0);
        const unsigned row_index = m_world->items.count();
        m_world->items.resize(row_index + 1);
        m_world->items[row_index].set(unit_system_t::get_default()->create_unit(buildings_item_u::unit_descriptor));
        town = as_buildings_item(m_world->items.get(row_index));
        town->set_item_index(row_index);
        town->link_nodes(node(vec3(0, 0, -100)), node(vec3(ROW_LENGTH, 0, -100)));
        for (uint32_t& choice : town->part_choices)
            choice = 0;

        // The country road with terrain, a stamp and vegetation, and the terrain-only road
        // beside it, with the terrain builder installed.
        road_set_piece_builder(ROAD_PIECES_TERRAIN, &road_terrain_builder);
        scatter_tree_build();
        server->stamps.resize(1);
        auto* cells = static_cast<uint32_t*>(::mem_sys_alloc(4 * sizeof(uint32_t)));
        for (unsigned i = 0; i < 4; ++i)
            cells[i] = i == 0 ? 0x5 : 15;
        server->stamps[0].width = 2;
        server->stamps[0].height = 2;
        server->stamps[0].cells.reset(cells);
        server->vegetation_schemes.resize(1);
        server->vegetation_schemes[0].model_indices.append(0u);
        server->vegetation_schemes[0].reals[0] = 4.0f;
        server->vegetation_schemes[0].reals[1] = 20.0f;
        server->vegetation_schemes[0].reals[2] = 100.0f;  // points about 4 m apart
        server->vegetation_schemes[0].flags = 0x2;
        country = road(node(vec3(0, 0, 100)), node(vec3(ROAD_LENGTH, 0, 100)), 0, 0, 0);
        country->length = ROAD_LENGTH;
        country->right.quad_count = country->left.quad_count = 8;
        country->right.vegetation = country->left.vegetation = 0;
        auto* stamp = static_cast<stamp_item_u*>(stamp_item_u::create_instance(system));
        stamp->shader = 1;
        stamp->template_index = 0;
        stamp->step = 4;
        stamp->lateral = 2;
        country->stamps.resize(1);
        country->stamps.last() = stamp;
        terrain = road(node(vec3(0, 0, 200)), node(vec3(ROAD_LENGTH, 0, 200)), 0, ROAD_TERRAIN, 0);
        terrain->length = ROAD_LENGTH;
        terrain->right.quad_count = 8;

        // The railed road: look 2 with centre, edge and lane lines, cracks, a guard rail 5.5 m
        // out on both sides and 8 quads of terrain a side; the world's physics scene for its
        // collision.
        server->road_looks.resize(3);
        server->road_looks[2] = server->road_looks[0];
        server->road_looks[2].center_styles[0] = server->road_looks[2].center_styles[1] = 1;
        server->road_looks[2].ints[0] = 1;
        server->road_looks[2].ints[1] = 1;
        server->road_looks[2].reals[8] = server->road_looks[2].reals[9] = 0.1f;
        server->acc_material = m_materials[2];
        server->crack_material = m_materials[2];
        model("model/rail", RAIL_MODEL);
        server->railings.resize(1);
        server->railings[0].model = obtain_model_desc(string("/model/rail.zmd"));
        railed = road(node(vec3(0, 0, 300)), node(vec3(ROAD_LENGTH, 0, 300)), 2, ROAD_CRACKS | 0xA, 0);
        railed->length = ROAD_LENGTH;
        railed->right.railing = railed->left.railing = 0;
        railed->right.railing_offset = railed->left.railing_offset = 550;
        railed->right.quad_count = railed->left.quad_count = 8;
        m_world->setup_physics_world();
    }

    ~world_t()
    {
        road_set_piece_builder(ROAD_PIECES_TERRAIN, nullptr);
        scatter_tree_free();
        m_world.clear();
        m_materials.clear();
        unit_system_t::clean_garbage();
        {
            bindery_t bindery(BINDERY_UNREGISTER);
            register_segment_units(bindery);
            register_map_item_units(bindery);
        }
        scene_teardown();
        m_host.stop_effects();
        m_host.stop();
    }

    road_item_u* city = nullptr;
    road_item_u* country = nullptr;
    road_item_u* terrain = nullptr;
    road_item_u* railed = nullptr;
    prefab_item_u* junction = nullptr;
    model_item_u* tree = nullptr;
    buildings_item_u* town = nullptr;
    morva_test::game_recording_context_t context;

private:
    void write(const std::string& path, const std::string& text) { m_host.write(path, text); }

    // Writes the model files of a model source at the path (without extension).
    void model(const std::string& path, const char* source)
    {
        modelc::model_t made;
        modelc::source_error_t fault;
        std::string descriptor, geometry, reason;
        if (!modelc::parse_model_source(source, strlen(source), &made, &fault) ||
            !modelc::write_descriptor(made, &descriptor, &reason) || !modelc::write_geometry(made, &geometry, &reason)) {
            std::fprintf(stderr, "the model %s could not be made\n", path.c_str());
            return;
        }
        write(path + ".zmd", descriptor);
        write(path + ".zmg", geometry);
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

    std::vector<resource_tie_t<material_u>> m_materials;
    owner_ptr_t<base_ctrl_u> m_world;

public:
    physics_scene_t* scene() const { return m_world->physics_scene; }
};

world_t* world = nullptr;

// The bytes of one build: the block's size and its vertex and index counts; for the city
// road, the junction, the tree and the town row.
struct sizes_t {
    size_t block = 0;
    uint32_t vertices = 0, indices = 0;
};
sizes_t built_sizes[7];

// The sizes of a built segment (outline vertices counted as vertices).
sizes_t sizes_of(const segment_t& s)
{
    sizes_t out;
    for (uint32_t p = 0; p < s.piece_count; ++p) {
        out.vertices += s.vertex_counts[p];
        out.indices += s.index_counts[p];
    }
    out.block = segment_t::piece_arrays_size(s.piece_count, s.get_outline_count()) +
                out.vertices * sizeof(segment_vertex_t) + out.indices * sizeof(uint16_t);
    return out;
}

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
    state.SetItemsProcessed(int64_t(state.iterations()) * built_sizes[0].vertices);
    state.SetBytesProcessed(int64_t(state.iterations() * built_sizes[0].block));
}
BENCHMARK(BM_build_city_road)->Unit(benchmark::kMicrosecond);

void BM_build_junction(benchmark::State& state)
{
    for (auto _ : state) {
        segment_t segment(false);
        if (!build_prefab_segment(&segment, world->junction, false)) {
            state.SkipWithError("the junction was not built");
            return;
        }
        benchmark::DoNotOptimize(segment.vertex_data);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * built_sizes[1].vertices);
    state.SetBytesProcessed(int64_t(state.iterations() * built_sizes[1].block));
}
BENCHMARK(BM_build_junction)->Unit(benchmark::kMicrosecond);

void BM_build_tree(benchmark::State& state)
{
    for (auto _ : state) {
        segment_t segment(false);
        if (!build_model_segment(&segment, world->tree, false)) {
            state.SkipWithError("the tree was not built");
            return;
        }
        benchmark::DoNotOptimize(segment.vertex_data);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * built_sizes[2].vertices);
    state.SetBytesProcessed(int64_t(state.iterations() * built_sizes[2].block));
}
BENCHMARK(BM_build_tree)->Unit(benchmark::kMicrosecond);

void BM_build_town_row(benchmark::State& state)
{
    for (auto _ : state) {
        segment_t segment(false);
        if (!buildings_build_segment(&segment, world->town, true)) {
            state.SkipWithError("the town row was not built");
            return;
        }
        benchmark::DoNotOptimize(segment.vertex_data);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * built_sizes[3].vertices);
    state.SetBytesProcessed(int64_t(state.iterations() * built_sizes[3].block));
}
BENCHMARK(BM_build_town_row)->Unit(benchmark::kMicrosecond);

// The country road with terrain, stamp and vegetation, and the terrain-only road.
void BM_build_terrain_roads(benchmark::State& state)
{
    road_item_u* road = state.range(0) == 4 ? world->country : world->terrain;
    for (auto _ : state) {
        segment_t segment(false);
        if (!segment.build_road(road, false)) {
            state.SkipWithError("the road was not built");
            return;
        }
        benchmark::DoNotOptimize(segment.vertex_data);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * built_sizes[state.range(0)].vertices);
    state.SetBytesProcessed(int64_t(state.iterations() * built_sizes[state.range(0)].block));
}
BENCHMARK(BM_build_terrain_roads)->Arg(4)->Arg(5)->Unit(benchmark::kMicrosecond);

// The straight road with markings, cracks and railings on both sides.
void BM_build_railed_road(benchmark::State& state)
{
    for (auto _ : state) {
        segment_t segment(false);
        if (!segment.build_road(world->railed, false)) {
            state.SkipWithError("the road was not built");
            return;
        }
        benchmark::DoNotOptimize(segment.vertex_data);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * built_sizes[6].vertices);
    state.SetBytesProcessed(int64_t(state.iterations() * built_sizes[6].block));
}
BENCHMARK(BM_build_railed_road)->Unit(benchmark::kMicrosecond);

// The railed road's collision: its segment built once, then its static meshes (terrain
// grids, walls, road surface, railings) made and let go again in every iteration.
segment_t* railed_segment = nullptr;
// The same meshes' positions and 32-bit indices, for ODE directly.
struct raw_mesh_t {
    std::vector<float> vertices;
    std::vector<uint32_t> indices;
};
std::vector<raw_mesh_t> raw_meshes;

void BM_build_road_collision(benchmark::State& state)
{
    uint64_t shapes = 0;
    for (auto _ : state) {
        if (!railed_segment->build_road_collision(world->railed)) {
            state.SkipWithError("no collision was built");
            return;
        }
        shapes += railed_segment->collision_shapes.count();
        railed_segment->collision_shapes.clear();
    }
    state.counters["meshes"] = benchmark::Counter(double(shapes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_build_road_collision)->Unit(benchmark::kMicrosecond);

// The same vertex and index bytes handed to ODE: a triangle mesh data and geom per mesh in
// a space of their own, made and destroyed.
void BM_ode_same_meshes(benchmark::State& state)
{
    dSpaceID space = dHashSpaceCreate(nullptr);
    for (auto _ : state) {
        std::vector<std::pair<dTriMeshDataID, dGeomID>> made;
        for (const raw_mesh_t& m : raw_meshes) {
            dTriMeshDataID data = dGeomTriMeshDataCreate();
            dGeomTriMeshDataBuildSingle(data, m.vertices.data(), 3 * sizeof(float), int(m.vertices.size() / 3),
                                        m.indices.data(), int(m.indices.size()), 3 * sizeof(uint32_t));
            made.emplace_back(data, dCreateTriMesh(space, data, nullptr, nullptr, nullptr));
        }
        for (auto& [data, geom] : made) {
            dGeomDestroy(geom);
            dGeomTriMeshDataDestroy(data);
        }
    }
    dSpaceDestroy(space);
}
BENCHMARK(BM_ode_same_meshes)->Unit(benchmark::kMicrosecond);

// The same block written in a plain loop: a vertex per vertex, an index per index
// (argument 0 the city road, 1 the junction, 2 the tree, 3 the town row, 4 the country road
// with terrain, 5 the terrain-only road, 6 the railed road).
void BM_write_the_same_bytes(benchmark::State& state)
{
    const sizes_t s = built_sizes[state.range(0)];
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
BENCHMARK(BM_write_the_same_bytes)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Arg(4)->Arg(5)->Arg(6)->Unit(benchmark::kMicrosecond);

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
            built_sizes[0].vertices += probe.vertex_counts[p];
            built_sizes[0].indices += probe.index_counts[p];
        }
        // Piece 3 holds room for the step the transition covers.
        built_sizes[0].indices += 12;
        built_sizes[0].block = segment_t::piece_arrays_size(probe.piece_count, 0) +
                               built_sizes[0].vertices * sizeof(segment_vertex_t) +
                               built_sizes[0].indices * sizeof(uint16_t);
        segment_t junction(false), tree(false);
        if (!build_prefab_segment(&junction, world->junction, false) || junction.piece_count != 5 ||
            !build_model_segment(&tree, world->tree, false)) {
            std::fprintf(stderr, "the junction or the tree did not build\n");
            return 1;
        }
        built_sizes[1] = sizes_of(junction);
        built_sizes[2] = sizes_of(tree);
        segment_t town(false);
        if (!buildings_build_segment(&town, world->town, true) || world->town->slots.count() != 20) {
            std::fprintf(stderr, "the town row did not build\n");
            return 1;
        }
        built_sizes[3] = sizes_of(town);
        segment_t country(false), terrain(false);
        if (!country.build_road(world->country, false) || country.vegetation.is_empty() ||
            country.piece_count != ROAD_FIXED_PIECES + 2 || !terrain.build_road(world->terrain, false) ||
            terrain.type != SEGMENT_ROAD_TERRAIN) {
            std::fprintf(stderr, "the roads with terrain did not build with their stamp and vegetation\n");
            return 1;
        }
        built_sizes[4] = sizes_of(country);
        built_sizes[5] = sizes_of(terrain);
        segment_t railed(false);
        if (!railed.build_road(world->railed, false) || !railed.vertex_counts[ROAD_PIECE_MARKINGS] ||
            !railed.vertex_counts[ROAD_PIECE_RAILING_RIGHT] || !railed.vertex_counts[ROAD_PIECE_RAILING_LEFT] ||
            !railed.vertex_counts[railed.piece_count - 1]) {
            std::fprintf(stderr, "the railed road did not build with its markings, cracks and railings\n");
            return 1;
        }
        built_sizes[6] = sizes_of(railed);
    }
    {
        // The railed road's segment for its collision, and the same meshes' bytes: each
        // side's grid and wall, the road strip and each railing piece.
        railed_segment = new segment_t(false);
        if (!world->scene() || !railed_segment->build_road(world->railed, false) ||
            !railed_segment->build_road_collision(world->railed)) {
            std::fprintf(stderr, "the railed road's collision was not built\n");
            return 1;
        }
        railed_segment->collision_shapes.clear();
        const segment_t& s = *railed_segment;
        const uint32_t S = s.vertex_counts[ROAD_PIECE_RIGHT_EDGE] / 2 - 1, q = 8;
        // The meshes' triangles as the collision builder lays them: grids by rows of q + 1
        // vertices, walls and the road as strips of pairs, the railings' pieces as they are.
        auto positions = [](const segment_vertex_t* v, uint32_t count) {
            raw_mesh_t m;
            for (uint32_t i = 0; i < count; ++i)
                m.vertices.insert(m.vertices.end(), {v[i].position.x, v[i].position.y, v[i].position.z});
            return m;
        };
        auto strip = [](raw_mesh_t& m, uint32_t steps) {
            for (uint32_t k = 0; k < steps; ++k) {
                const uint32_t i = 2 * k;
                m.indices.insert(m.indices.end(), {i, i + 1, i + 2, i + 2, i + 1, i + 3});
            }
        };
        for (uint32_t side = 0; side < 2; ++side) {
            const uint32_t r = q + 1;
            raw_mesh_t grid = positions(s.vertex_data[ROAD_PIECE_TERRAIN] + side * r * (S + 1), r * (S + 1));
            for (uint32_t k = 0; k < S; ++k)
                for (uint32_t j = 0; j < q; ++j) {
                    const uint32_t a = k * r + j, b = a + r;
                    grid.indices.insert(grid.indices.end(), {a, a + 1, b, a + 1, b + 1, b});
                }
            raw_meshes.push_back(std::move(grid));
            raw_mesh_t wall = positions(s.get_outline() + side * 2 * (S + 1), 2 * (S + 1));
            strip(wall, S);
            raw_meshes.push_back(std::move(wall));
        }
        raw_mesh_t surface = positions(s.vertex_data[ROAD_PIECE_SURFACE], 2 * (S + 1));
        strip(surface, S);
        raw_meshes.push_back(std::move(surface));
        for (uint32_t piece : {ROAD_PIECE_RAILING_COLLISION_RIGHT, ROAD_PIECE_RAILING_COLLISION_LEFT}) {
            raw_mesh_t rail = positions(s.vertex_data[piece], s.vertex_counts[piece]);
            rail.indices.assign(s.index_data[piece], s.index_data[piece] + s.index_counts[piece]);
            raw_meshes.push_back(std::move(rail));
        }
        for (const sizes_t& s : built_sizes)
            std::fprintf(stderr, "%u vertices, %u indices, %zu bytes\n", s.vertices, s.indices, s.block);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete railed_segment;
    delete world;
    return 0;
}
