// road search speed on a large network: a world frame while the police look for a road to start a patrol car on, against the same frame without the police, and the emergency call's search for a road spot, in one run
//
//   road_search_bench [benchmark flags]
// The map has the map-load benchmark's 10,000 roads of 25 m over its 5 km x 2.5 km: 50 rows
// of 200 roads 50 m apart, the rows joined at their ends into one network, and apart from
// them a road of 30 m south of the first row. The easy career of the base archive is restored
// onto it; the map has no garage, so its truck starts in the lane of that lone road. No
// road of the network joins the truck's road: the police never find a road for a patrol
// car and search again every frame, the case that costs them most. A frame is the game
// controller's update and main view (the actor, traffic, the police, the physics step, the
// segments around the truck) on a context that records nothing; the frame without the
// police is the same world with the game controller's police controller taken out (also
// timed in turns with the frame with the police, for their ratio); the police controller's
// step is also timed alone. The rescue's road search is what the
// emergency call asks of the roads for a truck that never stood safely: the lane spot
// nearest the truck, then the spots every 2 m along the roads within 150 m of it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_game_world.h"
#include "game/actors/game_actor.h"
#include "game/commands/game_bindings.h"
#include "game/control/game_ctrl.h"
#include "game/economy/police.h"
#include "game/game_proc.h"
#include "game/management/item/items.h"
#include "game/management/road_spots.h"
#include "game/models/model_resource.h"
#include "game/models/model_template.h"
#include "game/module/game_registration.h"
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

namespace road_search_bench {

using namespace morva;

constexpr unsigned ROWS = 50;
constexpr unsigned ROW_ROADS = 200;
constexpr float ROAD_LENGTH = 25.0f;
constexpr float ROW_SPACING = 50.0f;
constexpr double FRAME_SECONDS = 1.0 / 60.0;
const char* const MAP_PATH = "/map/road_search.mbd";
const char* const CAREER = "/def/economy/initial_saves/easy";
// The lone road lies 150 m south of the first row, off the ground beside it, in the middle
// of its length; short enough that its nodes are the ones nearest the truck standing on it.
const vec3 LONE_ROAD_START(2485.0f, 0.0f, -150.0f);
const vec3 LONE_ROAD_END(2515.0f, 0.0f, -150.0f);
// The rescue's search, as the emergency call makes it.
constexpr float RESCUE_RADIUS = 150.0f;
constexpr float RESCUE_STEP = 2.0f;

// The map source: the rows' nodes and roads in order, each row joined to the next at the
// end where it turns, then the lone road; the start position on the lone road.
mapgen::map_source_t network_source(const mapgen::map_kind_t& road)
{
    mapgen::map_source_t source;
    source.path = "road_search_bench";
    source.start = (LONE_ROAD_START + LONE_ROAD_END) * 0.5f;
    auto node = [&](const vec3& at, const vec3& direction) {
        mapgen::map_node_source_t n;
        n.name = std::to_string(source.nodes.size());
        n.name.insert(0, 1, 'n');
        n.position = at;
        n.direction = direction;
        source.nodes.push_back(n);
        return unsigned(source.nodes.size() - 1);
    };
    auto link = [&](unsigned a, unsigned b) {
        mapgen::map_item_source_t item;
        item.name = std::to_string(source.items.size());
        item.name.insert(0, 1, 'r');
        item.type = KIT_road;
        item.kind = &road;
        item.nodes = {a, b};
        item.keys.push_back({"look", "0"});
        source.items.push_back(item);
    };
    unsigned last = 0;
    for (unsigned row = 0; row < ROWS; ++row) {
        // Even rows run east, odd rows west; a row starts where the one before ended.
        const bool east = row % 2 == 0;
        const vec3 direction(east ? 1.0f : -1.0f, 0.0f, 0.0f);
        const float z = float(row) * ROW_SPACING;
        for (unsigned k = 0; k <= ROW_ROADS; ++k) {
            const float x = float(east ? k : ROW_ROADS - k) * ROAD_LENGTH;
            const unsigned n = node(vec3(x, 0.0f, z), direction);
            if (k > 0 || row > 0)
                link(last, n);
            last = n;
        }
    }
    const unsigned a = node(LONE_ROAD_START, vec3(1.0f, 0.0f, 0.0f));
    const unsigned b = node(LONE_ROAD_END, vec3(1.0f, 0.0f, 0.0f));
    link(a, b);
    return source;
}

// The game's world host with the base archive mounted, and the map it runs on.
class host_t : public morva_bench::game_world_host_t {
public:
    host_t() : game_world_host_t("road_search_bench", 128 << 20) {}

    // The map written into the scratch folder, built as mapgen builds maps: each road
    // placed on its nodes and bounded as the map editor does it, in a world with the
    // game's definitions and road looks.
    bool write_map() const
    {
        const mapgen::map_kind_t road = mapgen::road_kind();
        const mapgen::map_source_t source = network_source(road);
        owner_ptr_t<game_ctrl_u> world = new_world();
        if (!world)
            return false;
        std::vector<uint8_t> bytes;
        if (!mapgen::build_map(source, *world.get()) || !mapgen::save_map_bytes(*world.get(), bytes))
            return false;
        write(std::string(MAP_PATH).substr(1), std::string(bytes.begin(), bytes.end()));
        std::fprintf(stderr, "%zu nodes, %zu roads, %zu bytes\n", source.nodes.size(), source.items.size(),
                     bytes.size());
        return true;
    }
};

host_t* host = nullptr;

// The easy career restored onto the map, its truck in the lone road's lane, run for a few
// seconds so that the segments around it are built and traffic has come. The police
// controller can be taken out of the game controller and put back.
class world_t {
public:
    world_t()
    {
        game.set(unit_system_t::get_default()->create_unit(game_ctrl_u::unit_descriptor));
        started = game && game->restore_game(string(MAP_PATH), string(CAREER), string::EMPTY, string("Bench")) &&
                  game->items.count() > 0 && game->police && game->actor && game->actor->live_truck();
        if (!started)
            return;
        for (int i = 0; i < 300; ++i)
            frame();
    }
    ~world_t()
    {
        police_away.clear();
        game.clear();
        unit_system_t::clean_garbage();
    }

    void frame()
    {
        game->update();
        game->render();
    }
    void take_police_out()
    {
        if (game->police)
            police_away.set(game->police.release());
    }
    void put_police_back()
    {
        if (police_away)
            game->police.set(police_away.release());
    }
    // The rescue's road search from where the truck stands: the spots found.
    unsigned rescue_search(array_dyn_t<road_spot_t>* spots) const
    {
        const placement_t at = game->actor->live_truck()->get_placement();
        const vec3 heading = at.orientation.rotate(vec3(0.0f, 0.0f, -1.0f));
        road_spot_t nearest;
        if (!nearest_road_spot(*game.get(), at.position, heading, &nearest))
            return 0;
        road_spots_near(*game.get(), nearest.placement.position, heading, RESCUE_RADIUS, RESCUE_STEP, spots);
        return spots->count();
    }

    owner_ptr_t<game_ctrl_u> game;
    owner_ptr_t<police_ctrl_u> police_away;
    bool started = false;
};

world_t* world = nullptr;

bool ready(benchmark::State& state)
{
    if (!world || !world->started) {
        state.SkipWithError("the career does not start on the map");
        return false;
    }
    return true;
}

void BM_world_frame_without_police(benchmark::State& state)
{
    if (!ready(state))
        return;
    world->take_police_out();
    for (auto _ : state)
        world->frame();
    world->put_police_back();
}
BENCHMARK(BM_world_frame_without_police)->Unit(benchmark::kMicrosecond);

void BM_world_frame_police_searching(benchmark::State& state)
{
    if (!ready(state))
        return;
    for (auto _ : state)
        world->frame();
    const police_vehicle_u* car = world->game->police->get_police_vehicle();
    state.counters["cars"] = car && car->get_car() ? 1.0 : 0.0;
}
BENCHMARK(BM_world_frame_police_searching)->Unit(benchmark::kMicrosecond);

// Frames without and with the police in turn, each kind timed on the wall clock apart: both
// kinds meet the same world and the same load of a busy machine, so their ratio holds where
// the two benchmarks above, run one after the other, differ by the machine's load. The
// order changes every pair, since the frames take turns with work of their own (the faces
// of the vehicle's reflection cube).
void BM_world_frame_police_paired(benchmark::State& state)
{
    if (!ready(state))
        return;
    using clock = std::chrono::steady_clock;
    clock::duration spent[2] = {};
    bool police_first = false;
    for (auto _ : state) {
        for (const bool police : {police_first, !police_first}) {
            if (police)
                world->put_police_back();
            else
                world->take_police_out();
            const clock::time_point start = clock::now();
            world->frame();
            spent[police ? 1 : 0] += clock::now() - start;
        }
        police_first = !police_first;
    }
    world->put_police_back();
    const double frames = double(state.iterations());
    const double without_us = std::chrono::duration<double, std::micro>(spent[0]).count() / frames;
    const double with_us = std::chrono::duration<double, std::micro>(spent[1]).count() / frames;
    state.counters["without_us"] = without_us;
    state.counters["with_us"] = with_us;
    state.counters["ratio"] = with_us / without_us;
}
BENCHMARK(BM_world_frame_police_paired)->Unit(benchmark::kMicrosecond);

// The police controller's step alone in that world: the search of a frame without a car.
void BM_police_search_step(benchmark::State& state)
{
    if (!ready(state))
        return;
    police_ctrl_u* police = world->game->police.get();
    for (auto _ : state)
        police->update(float(FRAME_SECONDS));
    const police_vehicle_u* car = police->get_police_vehicle();
    state.counters["cars"] = car && car->get_car() ? 1.0 : 0.0;
}
BENCHMARK(BM_police_search_step)->Unit(benchmark::kMicrosecond);

void BM_rescue_road_search(benchmark::State& state)
{
    if (!ready(state))
        return;
    array_dyn_t<road_spot_t> spots;
    unsigned found = 0;
    for (auto _ : state)
        found = world->rescue_search(&spots);
    state.counters["spots"] = double(found);
}
BENCHMARK(BM_rescue_road_search)->Unit(benchmark::kMicrosecond);

}  // namespace road_search_bench

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    road_search_bench::host = new road_search_bench::host_t;
    if (!road_search_bench::host->has_archive() || !road_search_bench::host->write_map()) {
        std::fprintf(stderr, "the map could not be written\n");
        delete road_search_bench::host;
        return 1;
    }
    road_search_bench::world = new road_search_bench::world_t;
    benchmark::RunSpecifiedBenchmarks();
    delete road_search_bench::world;
    delete road_search_bench::host;
    benchmark::Shutdown();
    return 0;
}
