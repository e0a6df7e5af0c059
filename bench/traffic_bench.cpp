// traffic speed: one 1/60 s frame of AI traffic with 150 vehicles driving round a ring of roads, against the same frames with no vehicle active
//
// traffic_bench [benchmark flags] The ring is 12 of the game's road items joined node to node (a
// vehicle's advance moves it along its lane and hands it to the next road), 300 m around the
// camera, so no vehicle leaves; the frame runs the manager's update: the player lanes, the fixed steps with their
// removal, movement, distance and refresh passes, and the interpolation. The sensing benchmarks run
// one step's sensing and speed control of the 150 vehicles; the model benchmarks draw 150 vehicles
// of a five-box truck model through update_models (placements, view tests, decals) against
// queuing the same protos directly.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "bench/bench_host.h"
#include "game/game_proc.h"
#include "game/management/base_ctrl.h"
#include "game/management/item/node_item.h"
#include "game/management/item/road_item.h"
#include "game/management/resource_server.h"
#include "game/models/model_desc.h"
#include "game/models/model_object.h"
#include "game/scene/scene.h"
#include "game/scene/shaderlib.h"
#include "game/traffic/traffic.h"
#include "game/vehicle/vehicle_data.h"
#include "mvshared/render/effect_manager.h"
#include "mvshared/render/r_queue.h"
#include "mvshared/render/r_view.h"
#include "tests/game/scene/recording_context.h"
#include "tools/modelc/model_writer.h"

namespace morva {

// A road that counts as built, for the vehicles the model benchmarks draw.
class bench_active_road_u : public road_item_u {
    MV_UNIT_CLASS(bench_active_road_u, road_item_u)
public:
    bool is_active() const override { return true; }
};

MV_UNIT_DEFINE(bench_active_road_u)

}  // namespace morva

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
        m_host.start(16 << 20, {&bench_active_road_u::unit_descriptor});
        register_model_units();
        model_register_loaders();
        scene_setup();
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
            m_world->items[i].set(system->create_unit(road_item_u::unit_descriptor));
            auto* road = static_cast<road_item_u*>(m_world->items.get(i));
            road->set_item_index(i);
            road->nodes[0] = m_world->nodes.get(i);
            road->nodes[1] = m_world->nodes.get((i + 1) % RING_ROADS);
            road->length = 2.0f * RING_RADIUS * std::sin(3.14159265f / float(RING_ROADS));
            road->chain = 1;
            m_world->nodes.get(i)->forward_item = road;
            m_world->nodes.get((i + 1) % RING_ROADS)->backward_item = road;
        }
        m_traffic.set(system->create_unit(traffic_u::unit_descriptor));
        traffic = m_traffic.get();
        traffic->load_definitions();
        for (unsigned i = 0; i < RING_ROADS; ++i)
            traffic->add_road_item(static_cast<road_item_u*>(m_world->items.get(i)));
        setup_models();
    }

    ~world_t()
    {
        gfx_view_pop();
        traffic = nullptr;
        m_traffic.clear();
        m_world.clear();
        m_active_road.clear();
        m_definition.clear();
        m_truck.clear();
        process.reset();
        unit_system_t::clean_garbage();
        scene_teardown();
        m_host.stop_effects();
        model_free_unreferenced();
        model_unregister_loaders();
        m_host.stop();
    }

    // 150 vehicles of the truck model in rows before the camera, their models made, drawn at
    // full detail with headlights.
    void populate_models()
    {
        populate(0);
        traffic->free_count = TRAFFIC_SLOTS;
        for (unsigned i = 0; i < TRAFFIC_SLOTS; ++i) {
            traffic_vehicle_t* v = traffic->activate_vehicle();
            v->definition = m_definition.get();
            v->current_item = m_active_road.get();
            v->render_placement = v->placement =
                placement_t(vec3(float(i % 15) * 8.0f - 56.0f, 0.0f, -20.0f - float(i / 15) * 10.0f),
                            quat_t(1.0f, 0.0f, 0.0f, 0.0f));
            v->box_size = vec3(2.5f, 2.7f, 6.8f);
            v->detail_level = 3;
            v->light_flags = TRAFFIC_LIGHT_HEAD;
            v->model_delay = -1.0f;
        }
        traffic->free_count = 0;
        traffic->update_vehicle_models(FRAME);
    }
    unsigned draw_models()
    {
        traffic->update_models(false);
        shaderlib_queue_render_and_flush(&m_context);
        return traffic->shadow_index_count / 6;
    }
    // The bodies' protos queued as they are, with nothing placed, tested or written.
    void draw_protos()
    {
        for (uint32_t i = 0; i < traffic->active_count; ++i) {
            model_object_u* body = traffic->vehicles[traffic->active_ids[i]].body_model.get();
            for (unsigned p = 0; body && p < body->get_proto_count(); ++p)
                gfx_queue_proto(body->get_proto(p));
        }
        shaderlib_queue_render_and_flush(&m_context);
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
            road->ai_set_lane_offsets(v);
            road->ai_precache_vehicle(v);
            road->ai_advance_vehicle(v, 0.0f);
            v->speed = 20.0f + float(i % 8);
        }
        // No spawns: the frames measure the vehicles present.
        traffic->free_count = 0;
    }

    traffic_u* traffic = nullptr;
    std::unique_ptr<game_proc_t> process;

private:
    // A truck of five boxes in one part on an untextured effect, and its definition.
    void setup_models()
    {
        using namespace morva::modelc;
        m_host.write_untextured_effect("effect/kivq/bench/b.rfx", "b");
        r_effect_init(&m_context, 5);
        m_context.recording = false;
        model_t model;
        model.slots = 1;
        model.looks.push_back({"default", {"body.mat"}, {}});
        model.variants.push_back({"default", {}});
        part_t body;
        body.name = "body";
        const vec3f boxes[5][2] = {{{2.2f, 0.4f, 6.8f}, {0, 0.9f, 0}},
                                   {{2.4f, 2.1f, 2.2f}, {0, 2.1f, -2.3f}},
                                   {{2.2f, 0.8f, 0.05f}, {0, 2.55f, -3.42f}},
                                   {{2.5f, 2.7f, 4.4f}, {0, 2.55f, 1.2f}},
                                   {{2.4f, 0.3f, 0.2f}, {0, 0.8f, -3.45f}}};
        for (const auto& box : boxes) {
            piece_t piece;
            add_box(&piece, box[0], false, {box[1], {}}, {1, 1});
            body.pieces.push_back(piece);
        }
        model.parts.push_back(body);
        std::string bytes, reason;
        write_descriptor(model, &bytes, &reason);
        m_host.write("model/truck/truck.zmd", bytes);
        bytes.clear();
        write_geometry(model, &bytes, &reason);
        m_host.write("model/truck/truck.zmg", bytes);
        m_host.write("model/truck/body.mat", "material : \"b\" { }\n");
        m_truck = obtain_model_desc(string("/model/truck/truck.zmd"));
        unit_system_t* system = unit_system_t::get_default();
        m_definition.set(system->create_unit(traffic_vehicle_data_u::unit_descriptor));
        if (m_definition)
            m_definition->model = m_truck.get();
        m_active_road.set(system->create_unit(bench_active_road_u::unit_descriptor));
        m_view.rect = rect_t{0, 1024, 768, 0};
        m_view.near_plane = 0.5f;
        m_view.far_plane = 1000.0f;
        m_view.fov = 90.0f;
        scene_set_projection(&m_view, &m_context);
        gfx_view_push(&m_view);
        scene_apply_camera(placement_t(vec3(0, 20, 30), quat_t(1, 0, 0, 0)), &m_context, false, false, false);
    }

    owner_ptr_t<base_ctrl_u> m_world;
    owner_ptr_t<traffic_u> m_traffic;
    morva_test::game_recording_context_t m_context;
    resource_tie_t<model_desc_u> m_truck;
    owner_ptr_t<traffic_vehicle_data_u> m_definition;
    owner_ptr_t<road_item_u> m_active_road;
    viewport_t m_view;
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

void BM_traffic_models_150(benchmark::State& state)
{
    world->populate_models();
    unsigned shadows = 0;
    for (auto _ : state)
        shadows = world->draw_models();
    state.counters["shadows"] = float(shadows);
}
BENCHMARK(BM_traffic_models_150);

void BM_traffic_model_protos_150(benchmark::State& state)
{
    world->populate_models();
    for (auto _ : state)
        world->draw_protos();
}
BENCHMARK(BM_traffic_model_protos_150);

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
