// map view speed: collecting the roads of a 10,000-item map around a centre against the item trees' walk of the same box alone, and a navigation map frame that keeps its collection against one that collects again
//
//   map_view_bench [benchmark flags]
// The map: 100 rows of 100 roads each, 40 m long and joined end to end, the rows 50 m
// apart (5 x 5 km), every road with its item-tree bounds. The box is the heads-up
// display's at its middle scale (900 m around the centre); the world map's widest box
// (48,500 x 1.3) takes in the whole map. The frame cases are the view's step of a
// frame on the heads-up display (the centre moved, the arrow placed): moved less than
// the recollect distance it keeps its batches, else it collects again.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "bench/bench_host.h"
#include "game/management/base_ctrl.h"
#include "game/management/item/items.h"
#include "game/management/item/kdop_bounds.h"
#include "game/management/item/node_item.h"
#include "game/management/item/road_item.h"
#include "game/ui/views/ui_map.h"
#include "mvshared/bindery/bindery.h"

namespace map_view_bench {

using namespace morva;

constexpr unsigned ROWS = 100, ROADS_A_ROW = 100;
constexpr float ROAD_LENGTH = 40.0f, ROW_STEP = 50.0f;
constexpr float NAVIGATION_SCALE = 900.0f;

struct world_t {
    morva_bench::bench_host_t host{"map_view_bench"};
    owner_ptr_t<base_ctrl_u> world;
    owner_ptr_t<ui::ui_map_u> map;

    world_t()
    {
        host.start(64 << 20);
        unit_system_t* system = unit_system_t::get_default();
        bindery_t bindery(BINDERY_REGISTER);
        register_map_item_units(bindery);
        system->get_bank().register_class(ui::ui_map_u::unit_descriptor);
        world.set(system->create_unit(base_ctrl_u::unit_descriptor));
        map.set(system->create_unit(ui::ui_map_u::unit_descriptor));
        if (!world || !map)
            return;
        world->nodes.resize(ROWS * (ROADS_A_ROW + 1));
        world->items.resize(ROWS * ROADS_A_ROW);
        for (unsigned row = 0; row < ROWS; ++row) {
            const float z = (float(row) - ROWS * 0.5f) * ROW_STEP;
            for (unsigned i = 0; i <= ROADS_A_ROW; ++i) {
                const unsigned index = row * (ROADS_A_ROW + 1) + i;
                world->nodes[index].set(system->create_unit(node_item_u::unit_descriptor));
                node_item_u* node = world->nodes.get(index);
                node->set_node_index(index);
                node->position = vec3((float(i) - ROADS_A_ROW * 0.5f) * ROAD_LENGTH, 0.0f, z);
                node->direction = vec3(1.0f, 0.0f, 0.0f);
            }
            for (unsigned i = 0; i < ROADS_A_ROW; ++i) {
                const unsigned index = row * ROADS_A_ROW + i;
                world->items[index].set(system->create_unit(road_item_u::unit_descriptor));
                road_item_u* road = static_cast<road_item_u*>(world->items.get(index));
                road->set_item_index(index);
                node_item_u* a = world->nodes.get(row * (ROADS_A_ROW + 1) + i);
                node_item_u* b = world->nodes.get(row * (ROADS_A_ROW + 1) + i + 1);
                road->link_nodes(a, b);
                road->bounds = kdop_box(a->position - vec3(1.0f, 1.0f, 6.0f), b->position + vec3(1.0f, 1.0f, 6.0f));
            }
        }
        world->rebuild_item_trees();
        map->set_scale(NAVIGATION_SCALE, true);
    }
    ~world_t()
    {
        map.clear();
        world.clear();
        unit_system_t::clean_garbage();
        if (unit_system_t* system = unit_system_t::get_default()) {
            system->get_bank().unregister_class(ui::ui_map_u::unit_descriptor);
            bindery_t bindery(BINDERY_UNREGISTER);
            register_map_item_units(bindery);
        }
        host.stop_effects();
        host.stop();
    }
};

world_t* the_world = nullptr;

unsigned quads(const ui::ui_map_u& map)
{
    unsigned n = 0;
    for (uint32_t i = 0; i < map.batch_count(); ++i)
        n += map.batch(i).index_count / 6;
    return n;
}

void BM_collect_items(benchmark::State& state)
{
    ui::ui_map_u& map = *the_world->map.get();
    map.centre = vec3(0.0f, 0.0f, 0.0f);
    for (auto _ : state)
        map.collect_items(float(state.range(0)));
    state.counters["quads"] = double(quads(map));
}
BENCHMARK(BM_collect_items)->Arg(900)->Arg(63050)->Unit(benchmark::kMicrosecond);

// The item trees' walk of the same box, each item only counted.
void BM_tree_query_alone(benchmark::State& state)
{
    base_ctrl_u& world = *the_world->world.get();
    const float h = float(state.range(0));
    const kdop_node_t box = kdop_box(vec3(-h, -h, -h), vec3(h, h, h));
    unsigned items = 0;
    auto count = [](kdop_item_u*, void* user) { ++*static_cast<unsigned*>(user); };
    for (auto _ : state) {
        items = 0;
        world.visit_tree_items(world.item_trees[0].root, box, count, &items);
        world.visit_tree_items(world.item_trees[1].root, box, count, &items);
        benchmark::DoNotOptimize(items);
    }
    state.counters["items"] = double(items);
}
BENCHMARK(BM_tree_query_alone)->Arg(900)->Arg(63050)->Unit(benchmark::kMicrosecond);

// A frame of the navigation map whose centre creeps by a tenth of the recollect distance.
void BM_frame_keeping_the_collection(benchmark::State& state)
{
    ui::ui_map_u& map = *the_world->map.get();
    const float step = NAVIGATION_SCALE * 0.01f * 0.1f;
    map.collection_centre = vec3(ui::MAP_FORCE_COLLECT, ui::MAP_FORCE_COLLECT, ui::MAP_FORCE_COLLECT);
    map.build_geometry(vec3(0.0f, 0.0f, 0.0f), quat_t(1.0f, 0.0f, 0.0f, 0.0f), false);
    float x = 0.0f;
    for (auto _ : state) {
        x = x + step > NAVIGATION_SCALE * 0.01f * 0.9f ? 0.0f : x + step;
        map.build_geometry(vec3(x, 0.0f, 0.0f), quat_t(1.0f, 0.0f, 0.0f, 0.0f), false);
    }
    state.counters["quads"] = double(quads(map));
}
BENCHMARK(BM_frame_keeping_the_collection)->Unit(benchmark::kMicrosecond);

// A frame of the navigation map that has moved beyond the recollect distance.
void BM_frame_collecting_again(benchmark::State& state)
{
    ui::ui_map_u& map = *the_world->map.get();
    const float step = NAVIGATION_SCALE * 0.01f * 1.5f;
    float x = 0.0f;
    for (auto _ : state) {
        x = x > 200.0f ? 0.0f : x + step;
        map.build_geometry(vec3(x, 0.0f, 0.0f), quat_t(1.0f, 0.0f, 0.0f, 0.0f), false);
    }
    state.counters["quads"] = double(quads(map));
}
BENCHMARK(BM_frame_collecting_again)->Unit(benchmark::kMicrosecond);

}  // namespace map_view_bench

int main(int argc, char** argv)
{
    using namespace map_view_bench;
    benchmark::Initialize(&argc, argv);
    the_world = new world_t;
    if (!the_world->world || !the_world->map) {
        std::fprintf(stderr, "the map or its world could not be made\n");
        delete the_world;
        return 1;
    }
    the_world->map->centre = morva::vec3(0.0f, 0.0f, 0.0f);
    the_world->map->collect_items(NAVIGATION_SCALE);
    if (quads(*the_world->map.get()) == 0) {
        std::fprintf(stderr, "the map collected no road\n");
        delete the_world;
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete the_world;
    return 0;
}
