// traffic speed: one 1/60 s frame of AI traffic with 150 vehicles driving round a ring of roads, against the same frames with no vehicle active
//
// traffic_bench [benchmark flags] The ring is 12 roads of the test road double (its advance moves a
// vehicle along the curve and hands it to the next road), 300 m around the camera, so no vehicle
// leaves; the frame runs the manager's update: the player lanes, the fixed steps with their
// removal, movement, distance and refresh passes, and the interpolation.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "bench/bench_host.h"
#include "game/game_proc.h"
#include "game/management/base_ctrl.h"
#include "game/management/item/node_item.h"
#include "game/management/resource_server.h"
#include "game/traffic/traffic.h"
#include "tests/game/traffic/traffic_doubles.h"

namespace traffic_bench {

using namespace morva;

constexpr float FRAME = 1.0f / 60.0f;
constexpr unsigned RING_ROADS = 12;
constexpr float RING_RADIUS = 300.0f;

// A world holding the ring of roads and a traffic manager with every slot free.
class world_t {
    morva_bench::bench_host_t m_host{"traffic_bench"};

public:
    world_t()
    {
        m_host.start(16 << 20, {&test_traffic_road_u::unit_descriptor});
        process = std::make_unique<game_proc_t>();
        process->last_delta = FRAME;
        unit_system_t* system = unit_system_t::get_default();
        m_world.set(system->create_unit(base_ctrl_u::unit_descriptor));
        m_world->resource_server.set(system->create_unit(resource_server_u::unit_descriptor));
        m_world->resource_server->road_looks.resize(1);
        m_world->resource_server->road_looks[0].ints[2] = 2;
        m_world->resource_server->road_looks[0].ints[3] = 2;
        m_world->nodes.resize(RING_ROADS);
        m_world->items.resize(RING_ROADS);
        for (unsigned i = 0; i < RING_ROADS; ++i) {
            const float a = 6.2831853f * float(i) / float(RING_ROADS);
            m_world->nodes[i].set(system->create_unit(node_item_u::unit_descriptor));
            node_item_u* node = m_world->nodes.get(i);
            node->position = vec3(RING_RADIUS * std::cos(a), 0.0f, RING_RADIUS * std::sin(a));
            node->direction = vec3(-std::sin(a), 0.0f, std::cos(a));
        }
        for (unsigned i = 0; i < RING_ROADS; ++i) {
            m_world->items[i].set(system->create_unit(test_traffic_road_u::unit_descriptor));
            auto* road = static_cast<road_item_u*>(m_world->items.get(i));
            road->set_item_index(i);
            road->nodes[0] = m_world->nodes.get(i);
            road->nodes[1] = m_world->nodes.get((i + 1) % RING_ROADS);
            road->length = 2.0f * RING_RADIUS * std::sin(3.14159265f / float(RING_ROADS));
            road->chain = 1;
            m_world->nodes.get(i)->forward_item = road;
        }
        m_traffic.set(system->create_unit(traffic_u::unit_descriptor));
        traffic = m_traffic.get();
        traffic->load_definitions();
        test_traffic_road_u::traffic = traffic;
        for (unsigned i = 0; i < RING_ROADS; ++i)
            traffic->add_road_item(static_cast<road_item_u*>(m_world->items.get(i)));
    }

    ~world_t()
    {
        test_traffic_road_u::traffic = nullptr;
        traffic = nullptr;
        m_traffic.clear();
        m_world.clear();
        process.reset();
        unit_system_t::clean_garbage();
        m_host.stop_effects();
        m_host.stop();
    }

    // count vehicles spread over both positive lanes of the ring at 20 to 27 m/s.
    void populate(unsigned count)
    {
        traffic->deactivate_all();
        traffic->removal_pass();
        for (uint32_t i = 0; i < TRAFFIC_SLOTS; ++i)
            traffic->free_ids[i] = i;
        traffic->free_count = TRAFFIC_SLOTS;
        for (unsigned i = 0; i < count; ++i) {
            traffic_vehicle_t* v = traffic->activate_vehicle();
            auto* road = static_cast<road_item_u*>(m_world->items.get((count - 1 - i) * RING_ROADS / count));
            traffic->link_vehicle_road(v, road, 1 + int32_t(i % 2));
            v->speed = 20.0f + float(i % 8);
        }
        // No spawns: the frames measure the vehicles present.
        traffic->free_count = 0;
    }

    traffic_u* traffic = nullptr;
    std::unique_ptr<game_proc_t> process;

private:
    owner_ptr_t<base_ctrl_u> m_world;
    owner_ptr_t<traffic_u> m_traffic;
};

world_t* world = nullptr;

void run_frames(benchmark::State& state, unsigned vehicles)
{
    world->populate(vehicles);
    for (auto _ : state)
        world->traffic->update(FRAME);
    state.counters["active"] = float(world->traffic->active_count);
}

void BM_traffic_frame_150(benchmark::State& state)
{
    run_frames(state, TRAFFIC_SLOTS);
}
BENCHMARK(BM_traffic_frame_150);

// One fixed step's sensing and speed control of 150 vehicles, each following the one ahead in its
// lane, against the same vehicles taking the "nothing known" branch (no leaders).
void run_sensing(benchmark::State& state, bool leaders)
{
    world->populate(TRAFFIC_SLOTS);
    traffic_u* t = world->traffic;
    for (uint32_t i = 0; i < t->active_count; ++i) {
        traffic_vehicle_t& v = t->vehicles[t->active_ids[i]];
        v.length_value = 16.0f;
        v.desired_speed = 25.0f;
        v.braking_deceleration = 25.0f;
        if (!leaders)
            v.ahead = TRAFFIC_NONE;
    }
    for (auto _ : state)
        for (uint32_t i = 0; i < t->active_count; ++i) {
            traffic_vehicle_t& v = t->vehicles[t->active_ids[i]];
            t->sense(&v);
            t->control_speed(&v, t->step_length);
        }
    state.counters["active"] = float(t->active_count);
}

void BM_traffic_sensing_150(benchmark::State& state)
{
    run_sensing(state, true);
}
BENCHMARK(BM_traffic_sensing_150);

void BM_traffic_sensing_150_alone(benchmark::State& state)
{
    run_sensing(state, false);
}
BENCHMARK(BM_traffic_sensing_150_alone);

void BM_traffic_frame_none(benchmark::State& state)
{
    run_frames(state, 0);
}
BENCHMARK(BM_traffic_frame_none);

}  // namespace traffic_bench

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    traffic_bench::world = new traffic_bench::world_t();
    benchmark::RunSpecifiedBenchmarks();
    delete traffic_bench::world;
    benchmark::Shutdown();
    return 0;
}
