// worst map the map bounds accept: the start of a career on a map whose every square kilometre around the truck stands all the models, buildings and terrain a square may, and a physics step there
//
//   map_bounds_bench [benchmark flags]
// The map is made as mapgen makes maps and read back by the loader, which holds it to its
// bounds (map_work.h): every square kilometre within 2.5 km of the start (25 squares, as far
// as the farthest view class sees and built segments stay) holds, seen from the farthest
// view class,
// - MAP_AREA_BODIES roadside models in four spots 500 m apart: roads of 25 m laid 1 cm apart,
//   each with a lamp post (the sample's costliest roadside model: a collision box, a light
//   pool and a lamp) every metre on both sides, the closest the spacing allows;
// - as many 990 m roads with half steps and 63 terrain quads on both sides as stay within
//   MAP_AREA_TERRAIN_QUADS, the truck's road between two of them;
// - as many rows of 100 m of the town's houses and sheds as stay within MAP_AREA_BUILDINGS.
// The easy career of the base archive is restored onto it; without a garage its truck
// starts on a short road of its own in the middle of the first square. The start is timed
// from the restore to its first frame and to the end of its loading work (the last frame
// that built a segment, once sixty frames in a row built none), each frame the game
// controller's update and main view on a context that records nothing. Then one fixed step
// of the world's physics is timed in the started world, again once every road with lamp
// posts within 2 km has built its segment (the most bodies the world holds at once), and
// last the whole frame.
#include <benchmark/benchmark.h>
#include <ode/ode.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_game_world.h"
#include "game/actors/game_actor.h"
#include "game/commands/game_bindings.h"
#include "game/control/game_ctrl.h"
#include "game/game_proc.h"
#include "game/management/item/buildings_item.h"
#include "game/management/item/items.h"
#include "game/management/item/node_item.h"
#include "game/management/item/road_item.h"
#include "game/management/map_work.h"
#include "game/models/model_resource.h"
#include "game/models/model_template.h"
#include "game/module/game_registration.h"
#include "game/physics/physics_scene.h"
#include "game/physics/physics_server.h"
#include "game/scene/scene.h"
#include "game/scene/shaderlib.h"
#include "game/segments/segment_cache.h"
#include "game/vehicle/physics_vehicle_4wheel.h"
#include "mvcore/messages.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvcore/mvutils/ufs/fs_mount.h"
#include "mvcore/substance/substance_db.h"
#include "mvshared/bindery/bindery.h"
#include "mvshared/def/def_unit.h"
#include "mvshared/render/r_view.h"
#include "tests/game/scene/recording_context.h"
#include "tools/mapgen/map_build.h"
#include "tools/mapgen/map_kinds.h"

namespace map_bounds_bench {

using namespace morva;

constexpr double FRAME_SECONDS = 1.0 / 60.0;
const char* const MAP_PATH = "/map/worst.mbd";
const char* const CAREER = "/def/economy/initial_saves/easy";
// The squares from -REACH to REACH along x and z hold the work; the start lies in the
// middle of square (0, 0).
constexpr int REACH = 2;
const vec3 START(500.0f, 0.0f, 500.0f);
// The lamp post of /def/world/sign.def.
constexpr int LAMP_POST = 1;
// The roads that carry the models: 25 m (a model every metre on both sides: 50 a road),
// laid 1 cm apart in four spots of the square, 230 m and 730 m from its corner along x and
// z (off the truck's road).
constexpr float MODEL_ROAD = 25.0f;
constexpr float LAYER_GAP = 0.01f;
constexpr float SPOT_FIRST = 230.0f;
constexpr float SPOT_GAP = 500.0f;
// The terrain roads: 990 m with half steps (198 of 5 m), 63 quads on both sides, 40 m apart
// from 320 m into the square (so that the truck's road lies between two of them, whose
// ground its wheels need).
constexpr float TERRAIN_ROAD = 990.0f;
constexpr float TERRAIN_FROM = 320.0f;
constexpr uint32_t TERRAIN_QUADS = 63;
constexpr float TERRAIN_GAP = 40.0f;
// The building rows: 100 m of the town scheme, nine across a square 10 m apart, their lines
// 5 m apart from 800 m into the square.
constexpr float ROW_LENGTH = 100.0f;
constexpr float ROW_GAP = 10.0f;
constexpr unsigned ROWS_ACROSS = 9;
constexpr float ROWS_FROM = 800.0f;
constexpr float ROW_LINE_GAP = 5.0f;
// The seed every row is laid out with, so that each holds as many buildings as the first.
const char* const ROW_SEED = "7";
// The loading work ends once this many frames in a row built no segment.
constexpr unsigned QUIET_FRAMES = 60;
constexpr unsigned MAX_FRAMES = 6000;
// Built segments stay until they lie this far from the camera.
constexpr float ALL_AROUND = 2000.0f;

// A node's or an item's name: the letter and the number.
std::string name_of(char letter, size_t number)
{
    char text[32];
    std::snprintf(text, sizeof text, "%c%zu", letter, number);
    return text;
}

// The map source as it grows: named nodes and items of the kinds given.
class source_t {
public:
    source_t(const mapgen::map_kind_t& road, const mapgen::map_kind_t& buildings) : m_road(road), m_buildings(buildings)
    {
        map.path = "map_bounds_bench";
        map.start = START;
    }

    unsigned node(const vec3& at, const vec3& direction = vec3(1.0f, 0.0f, 0.0f))
    {
        mapgen::map_node_source_t n;
        n.name = name_of('n', map.nodes.size());
        n.position = at;
        n.direction = direction;
        map.nodes.push_back(n);
        return unsigned(map.nodes.size() - 1);
    }
    // A road seen from the farthest view class, with the keys given.
    void road(const vec3& a, const vec3& b, std::vector<mapgen::map_key_t> keys, uint32_t flags = 0)
    {
        mapgen::map_item_source_t item = item_of(m_road, KIT_road, {node(a), node(b)});
        item.flags = flags;
        item.keys = std::move(keys);
        item.keys.insert(item.keys.begin(), {"look", "0"});
        map.items.push_back(item);
    }
    // A row of the town scheme from a to b, laid out with the same seed as every other.
    void row(const vec3& a, const vec3& b)
    {
        mapgen::map_item_source_t item = item_of(m_buildings, KIT_buildings, {node(a, b - a), node(b, b - a)});
        item.keys = {{"scheme", "0"}, {"seed", ROW_SEED}};
        map.items.push_back(item);
    }

    mapgen::map_source_t map;

private:
    mapgen::map_item_source_t item_of(const mapgen::map_kind_t& kind, uint32_t type, std::vector<unsigned> nodes)
    {
        mapgen::map_item_source_t item;
        item.name = name_of('i', map.items.size());
        item.type = type;
        item.kind = &kind;
        item.view_class = KVC_FAR;
        item.nodes = std::move(nodes);
        return item;
    }

    const mapgen::map_kind_t& m_road;
    const mapgen::map_kind_t& m_buildings;
};

// The keys of a side standing lamp posts every metre, 7 m out.
std::vector<mapgen::map_key_t> lamp_rows()
{
    std::vector<mapgen::map_key_t> keys;
    for (const char* side : {"right_", "left_"}) {
        keys.push_back({std::string(side) + "model", std::to_string(LAMP_POST)});
        keys.push_back({std::string(side) + "model_distance", std::to_string(ROAD_MIN_MODEL_DISTANCE)});
        keys.push_back({std::string(side) + "model_offset", "700"});
    }
    return keys;
}

std::vector<mapgen::map_key_t> wide_terrain()
{
    std::vector<mapgen::map_key_t> keys;
    for (const char* side : {"right_", "left_"})
        keys.push_back({std::string(side) + "quad_count", std::to_string(TERRAIN_QUADS)});
    return keys;
}

// The map source: the truck's road, then each square's models, terrain and rows (rows_per
// square of them).
mapgen::map_source_t worst_source(const mapgen::map_kind_t& road, const mapgen::map_kind_t& buildings,
                                  unsigned rows_per_square)
{
    source_t source(road, buildings);
    source.road(START - vec3(15.0f, 0.0f, 0.0f), START + vec3(15.0f, 0.0f, 0.0f), {});
    // Models: both sides of a road of MODEL_ROAD metres stand 2 * MODEL_ROAD / spacing.
    const double per_road = 2.0 * double(MODEL_ROAD) * 100.0 / double(ROAD_MIN_MODEL_DISTANCE);
    const unsigned model_roads = unsigned(double(MAP_AREA_BODIES) / per_road);
    // Terrain: half steps of 5 m, the quads of both strips at each.
    const double terrain_per_road = std::ceil(double(TERRAIN_ROAD) / 5.0) * 2.0 * TERRAIN_QUADS;
    const unsigned terrain_roads = unsigned(double(MAP_AREA_TERRAIN_QUADS) / terrain_per_road);
    for (int sx = -REACH; sx <= REACH; ++sx)
        for (int sz = -REACH; sz <= REACH; ++sz) {
            const vec3 corner(float(sx) * 1000.0f, 0.0f, float(sz) * 1000.0f);
            // The models in four spots of the square, 500 m apart, their roads laid on
            // each other.
            for (unsigned k = 0; k < model_roads; ++k) {
                const unsigned spot = k % 4, layer = k / 4;
                const vec3 at = corner + vec3(SPOT_FIRST + float(spot % 2) * SPOT_GAP, 0.0f,
                                              SPOT_FIRST + float(spot / 2) * SPOT_GAP + float(layer) * LAYER_GAP);
                source.road(at, at + vec3(MODEL_ROAD, 0.0f, 0.0f), lamp_rows());
            }
            for (unsigned k = 0; k < terrain_roads; ++k) {
                const vec3 at = corner + vec3(0.0f, 0.0f, TERRAIN_FROM + float(k) * TERRAIN_GAP);
                source.road(at, at + vec3(TERRAIN_ROAD, 0.0f, 0.0f), wide_terrain(), ROAD_HALF_STEP);
            }
            for (unsigned k = 0; k < rows_per_square; ++k) {
                const vec3 at = corner + vec3(5.0f + float(k % ROWS_ACROSS) * (ROW_LENGTH + ROW_GAP), 0.0f,
                                              ROWS_FROM + float(k / ROWS_ACROSS) * ROW_LINE_GAP);
                source.row(at + vec3(ROW_LENGTH, 0.0f, 0.0f), at);
            }
        }
    return source.map;
}

// The game's world host with the base archive mounted, and the map it runs on.
class host_t : public morva_bench::game_world_host_t {
public:
    host_t() : game_world_host_t("map_bounds_bench", 256 << 20) {}

    // The map written into the scratch folder, built as mapgen builds maps in a world with
    // the game's definitions: first one row alone, for the buildings a row holds, then the
    // whole map with as many rows a square as stay within its bound.
    bool write_map() const
    {
        const mapgen::map_kind_t road = mapgen::road_kind();
        const mapgen::map_kind_t buildings = mapgen::buildings_kind();
        unsigned rows = 0;
        {
            owner_ptr_t<game_ctrl_u> probe = new_world();
            source_t one(road, buildings);
            one.row(vec3(ROW_LENGTH, 0.0f, 0.0f), vec3(0.0f, 0.0f, 0.0f));
            if (!probe || !mapgen::build_map(one.map, *probe.get()))
                return false;
            const buildings_item_u* made = as_buildings_item(probe->items.get(0));
            if (!made || made->slots.count() == 0)
                return false;
            rows = MAP_AREA_BUILDINGS / made->slots.count();
        }
        owner_ptr_t<game_ctrl_u> world = new_world();
        const mapgen::map_source_t source = worst_source(road, buildings, rows);
        std::vector<uint8_t> bytes;
        if (!world || !mapgen::build_map(source, *world.get()) || !mapgen::check_item_values(source, *world.get()) ||
            !mapgen::save_map_bytes(*world.get(), bytes))
            return false;
        double models = 0.0, houses = 0.0, quads = 0.0;
        for (unsigned i = 0; i < world->items.count(); ++i) {
            if (const road_item_u* r = as_road(world->items.get(i))) {
                models += r->row_model_count(r->right) + r->row_model_count(r->left);
                quads += double(r->get_build_step_count()) * (r->terrain_quads(false) + r->terrain_quads(true));
            }
            if (const buildings_item_u* row = as_buildings_item(world->items.get(i)))
                houses += row->slots.count();
        }
        const double squares = double((2 * REACH + 1) * (2 * REACH + 1));
        write(std::string(MAP_PATH).substr(1), std::string(bytes.begin(), bytes.end()));
        std::fprintf(stderr,
                     "%zu nodes, %zu items, %zu bytes; a square: %.0f roadside models, %.0f buildings, %.0f terrain "
                     "quads\n",
                     source.nodes.size(), source.items.size(), bytes.size(), models / squares, houses / squares,
                     quads / squares);
        return true;
    }
};

host_t* host = nullptr;

using clock_type = std::chrono::steady_clock;
double ms_since(clock_type::time_point start)
{
    return std::chrono::duration<double, std::milli>(clock_type::now() - start).count();
}

// The career started on the map, and what its start took and built.
struct start_t {
    owner_ptr_t<game_ctrl_u> game;
    bool started = false;
    double load_ms = 0.0, first_frame_ms = 0.0, loading_work_ms = 0.0, loading_work_cpu_ms = 0.0;
    unsigned frames = 0, segments = 0, models = 0, static_geoms = 0, dynamic_geoms = 0;

    void run()
    {
        const clock_type::time_point begin = clock_type::now();
        const std::clock_t cpu_begin = std::clock();
        game.set(unit_system_t::get_default()->create_unit(game_ctrl_u::unit_descriptor));
        started = game && game->restore_game(string(MAP_PATH), string(CAREER), string::EMPTY, string("Bench")) &&
                  game->actor && game->actor->live_truck();
        load_ms = ms_since(begin);
        if (!started)
            return;
        unsigned quiet = 0, built = 0;
        while (quiet < QUIET_FRAMES && frames < MAX_FRAMES) {
            game->update();
            game->render();
            ++frames;
            if (frames == 1)
                first_frame_ms = ms_since(begin);
            if (game->segment_pool.count() != built) {
                built = game->segment_pool.count();
                quiet = 0;
                loading_work_ms = ms_since(begin);
                loading_work_cpu_ms = 1000.0 * double(std::clock() - cpu_begin) / CLOCKS_PER_SEC;
            } else {
                ++quiet;
            }
        }
        segments = built;
        for (unsigned i = 0; i < game->items.count(); ++i)
            if (const road_item_u* road = as_road(game->items.get(i)))
                models += road->row_models.count();
        if (physics_scene_t* scene = game->physics_scene) {
            static_geoms = unsigned(dSpaceGetNumGeoms(scene->get_static_space()));
            dynamic_geoms = unsigned(dSpaceGetNumGeoms(scene->get_dynamic_space()));
        }
    }
};

start_t* started = nullptr;

bool ready(benchmark::State& state)
{
    if (!started || !started->started) {
        state.SkipWithError("the career does not start on the map");
        return false;
    }
    return true;
}

// The start made before the benchmarks run (a second career in the program would find the
// first's names taken): the loading work's time is the benchmark's, the rest counters.
void BM_worst_map_start(benchmark::State& state)
{
    if (!ready(state))
        return;
    for (auto _ : state)
        state.SetIterationTime(started->loading_work_ms / 1000.0);
    state.counters["load_ms"] = started->load_ms;
    state.counters["first_frame_ms"] = started->first_frame_ms;
    state.counters["loading_work_ms"] = started->loading_work_ms;
    state.counters["loading_work_cpu_ms"] = started->loading_work_cpu_ms;
    state.counters["frames"] = started->frames;
    state.counters["segments"] = started->segments;
    state.counters["models"] = started->models;
    state.counters["static_geoms"] = started->static_geoms;
    state.counters["dynamic_geoms"] = started->dynamic_geoms;
}
BENCHMARK(BM_worst_map_start)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

// One fixed step of the world's physics: the started world's step time handed to its
// physics server.
void BM_worst_map_physics_step(benchmark::State& state)
{
    if (!ready(state))
        return;
    physics_server_t* physics = started->game->physics_server;
    const float step = started->game->physics_scene->get_step_time();
    for (auto _ : state)
        physics->step(step);
}
BENCHMARK(BM_worst_map_physics_step)->Unit(benchmark::kMicrosecond);

// The step again once every road with roadside models within 2 km of the truck (as far as
// the world keeps built segments) has built its segment, as after the camera looked every
// way: the most bodies the world holds at once on this map.
void BM_worst_map_physics_step_all_around(benchmark::State& state)
{
    if (!ready(state))
        return;
    game_ctrl_u& game = *started->game.get();
    const vec3 truck = game.actor->live_truck()->get_placement().position;
    unsigned models = 0;
    for (unsigned i = 0; i < game.items.count(); ++i) {
        road_item_u* road = as_road(game.items.get(i));
        const node_item_u* node = road ? road->get_node(0) : nullptr;
        if (!node || road->right.model == ROAD_NONE16 || (node->position - truck).length() > ALL_AROUND)
            continue;
        road->update_visibility(false);
        models += road->row_models.count();
    }
    physics_server_t* physics = game.physics_server;
    const float step = game.physics_scene->get_step_time();
    for (auto _ : state)
        physics->step(step);
    state.counters["models"] = models;
    state.counters["dynamic_geoms"] = double(dSpaceGetNumGeoms(game.physics_scene->get_dynamic_space()));
}
BENCHMARK(BM_worst_map_physics_step_all_around)->Unit(benchmark::kMicrosecond);

// The game controller's frame (update and main view) in the started world.
void BM_worst_map_frame(benchmark::State& state)
{
    if (!ready(state))
        return;
    for (auto _ : state) {
        started->game->update();
        started->game->render();
    }
}
BENCHMARK(BM_worst_map_frame)->Unit(benchmark::kMicrosecond);

}  // namespace map_bounds_bench

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    map_bounds_bench::host = new map_bounds_bench::host_t;
    if (!map_bounds_bench::host->has_archive() || !map_bounds_bench::host->write_map()) {
        std::fprintf(stderr, "the map could not be written\n");
        delete map_bounds_bench::host;
        return 1;
    }
    map_bounds_bench::started = new map_bounds_bench::start_t;
    map_bounds_bench::started->run();
    benchmark::RunSpecifiedBenchmarks();
    delete map_bounds_bench::started;
    delete map_bounds_bench::host;
    benchmark::Shutdown();
    return 0;
}
