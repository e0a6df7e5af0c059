// physics stepping with the simulated truck: the sample truck driving in first gear among fifty bodies for ten simulated seconds, against bare ODE stepping the same bodies and contacts
#include <benchmark/benchmark.h>

#include <ode/ode.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_host.h"
#include "bench/physics_bench_common.h"
#include "bench/physics_bench_worlds.h"
#include "game/models/model_resource.h"
#include "game/models/model_template.h"
#include "game/physics/physics_actor.h"
#include "game/physics/physics_listener.h"
#include "game/physics/physics_scene.h"
#include "game/physics/physics_server.h"
#include "game/physics/physics_shape.h"
#include "game/scene/scene.h"
#include "game/scene/shaderlib.h"
#include "game/vehicle/physics_vehicle_4wheel.h"
#include "game/vehicle/vehicle_accessory.h"
#include "host_api/host_api_exports.h"
#include "morvane/mm_manager.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvcore/mvutils/ufs/fs_mount.h"
#include "mvshared/bindery/bindery.h"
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
#include "game/vehicle/vehicle_links.h"
#include "tests/game/vehicle/vehicle_samples.h"
#include "tests/mvshared/resource_test_host.h"

using namespace morva;
using namespace physics_bench;

namespace {

constexpr dReal BODY_FRICTION = 80.0 * 80.0;
// The bare truck: its rear wheels pushed forward by this until first gear's top speed.
constexpr float BARE_DRIVE_FORCE = 3000.0f;
constexpr float BARE_TOP_SPEED = 7.7f;

// The sample data from the run folder's archive (MORVA_BASE_ARCHIVE, else base.qvz in the
// run folder beside the benchmark's folder), the real host's resource manager, the game's
// effects on a context that records nothing, the scene, the vehicle classes, the sample
// definitions and a player whose ignition is on (the benchmark has no world for the
// player's actor to live in, and without the ignition the air brakes would hold the
// truck). Made once, kept to the end.
struct bench_player_t : vehicle_player_link_t {
    bench_player_t() { set_vehicle_player_link(this); }
    ~bench_player_t() override { set_vehicle_player_link(nullptr); }
    bool is_ignition_on() const override { return true; }
    void play_air_release() override {}
    void receive_impact(physics_shape_t*, const vec3&) override {}
};

struct sample_data_t {
    morva_test::game_recording_context_t context;
    morva_test::vehicle_samples_t samples;
    bench_player_t player;
    resource_loader_t mat{".mat", &material_u::unit_descriptor};
    resource_loader_t rfx{".rfx", &rfx_u::unit_descriptor};
    resource_loader_t ts{".ts", &t_state_u::unit_descriptor};
    resource_loader_t tobj{".tobj", &r_texobj_u::unit_descriptor};
    bool ready = false;

    sample_data_t()
    {
        bind_host();
        fs_init_roots();
        const std::string archive = morva_bench::base_archive_path();
        m_archive = ufs_mount(FS_DEVICE_ZIP, string(archive.c_str()), string::EMPTY, true, 50);
        if (!m_archive) {
            std::fprintf(stderr, "the sample archive %s cannot be mounted\n", archive.c_str());
            return;
        }
        m_manager = test_host_mm_start(64 << 20);
        mm_manager_t* manager = m_manager;
        unit_bank_t* bank = ::get_engine_ubank();
        for (const unit_descriptor_t* type :
             {&r_texobj_u::unit_descriptor, &rfx_u::unit_descriptor, &t_state_u::unit_descriptor,
              &material_u::unit_descriptor, &effect_u::unit_descriptor, &effect_pass_u::unit_descriptor,
              &parameter_packet_u::unit_descriptor, &pp_camera_u::unit_descriptor, &pp_model_u::unit_descriptor,
              &pp_fog_u::unit_descriptor})
            bank->register_class(*type);
        ::get_engine_usystem()->set_default();
        r_effect_manager_init();
        for (resource_loader_t* loader : {&mat, &rfx, &ts, &tobj})
            manager->register_loader(loader);
        game_bind_host(plat::dl_program());
        shaderlib_alloc_queues();
        shaderlib_init();
        shaderlib_register_units();
        register_model_units();
        model_register_loaders();
        r_effect_rescan();
        r_effect_init(&context, 5);
        context.recording = false;
        scene_setup();
        bindery_t bindery(BINDERY_REGISTER);
        register_vehicle_data_units(bindery);
        morva_test::vehicle_samples_t::register_classes(true);
        std::string why;
        ready = samples.load(&why);
        if (!ready)
            std::fprintf(stderr, "the sample vehicles do not load: %s\n", why.c_str());
    }

    // Lets go of everything before the program's statics go (registered with atexit once
    // made, so it runs before the statics made while loading).
    void teardown()
    {
        if (!m_manager)
            return;
        samples.clear();
        unit_system_t::clean_garbage();
        morva_test::vehicle_samples_t::register_classes(false);
        {
            bindery_t bindery(BINDERY_UNREGISTER);
            register_vehicle_data_units(bindery);
        }
        scene_teardown();
        r_effect_shutdown();
        shaderlib_unregister_units();
        shaderlib_free_queues();
        r_effect_manager_shutdown();
        unit_system_t::clean_garbage();
        model_free_unreferenced();
        model_unregister_loaders();
        for (resource_loader_t* loader : {&tobj, &ts, &rfx, &mat})
            m_manager->unregister_loader(loader);
        test_host_mm_stop();
        unit_system_t::clean_garbage();
        mvshared_shutdown();
        ufs_unmount(m_archive);
        fs_shutdown_roots();
        m_manager = nullptr;
    }

    mm_manager_t* m_manager = nullptr;
    fs_device_t* m_archive = nullptr;
};

sample_data_t& sample_data()
{
    static sample_data_t data;
    static const bool registered = std::atexit([] { sample_data().teardown(); }) == 0;
    (void)registered;
    return data;
}

struct step_counter_t : physics_listener_t {
    int steps = 0;
    void notify(physics_actor_t*) override { ++steps; }
};

// The sample truck through the game's classes, on the ground, in gear 1 at full throttle
// with its air built up, and the fifty loose bodies.
struct vehicle_world_t : scene_world_base_t {
    owner_ptr_t<physics_vehicle_4wheel_u> truck;
    step_counter_t counter;

    explicit vehicle_world_t(const ground_t& ground) : scene_world_base_t(ground, 13)
    {
        sample_data_t& data = sample_data();
        truck.set(unit_system_t::get_default()->create_unit(physics_vehicle_4wheel_u::unit_descriptor));
        if (!truck || !truck->setup(scene, data.samples.make_owned(data.samples.truck())))
            std::fprintf(stderr, "the sample truck cannot be set up\n");
        truck->set_placement(placement_t(vec3(0.0f, 0.0f, 0.0f), quat_t(1.0f, 0.0f, 0.0f, 0.0f)));
        for (int i = 0; i < 120 && truck->air_psi < 100.0f; ++i)
            truck->update_instrument_targets();
        truck->set_gear(1);
        truck->throttle = 1.0f;

        add_loose_bodies();
        actors[0]->set_listener(&counter);
    }
    ~vehicle_world_t()
    {
        truck.clear();
        unit_system_t::clean_garbage();
    }
};

// The same world with the library alone: the truck's body with its collision box, four
// sphere wheels on suspension joints, the loose bodies, the same contacts; each step the
// wheels take the body's orientation and the rear ones a drive force up to first gear's
// top speed.
struct bare_vehicle_world_t : bare_world_base_t {
    dBodyID body;
    dBodyID wheels[4];
    dGeomID wheel_geoms[4];

    explicit bare_vehicle_world_t(const ground_t& ground) : bare_world_base_t(ground)
    {
        // The body's centre 1 m above its reference point, its box 2.5 m above it.
        dMass mass;
        body = add_body(vec3(0.0f, 1.0f, 0.0f));
        dGeomID box = dCreateBox(dynamic_space, 2.5, 2.8, 6.8);
        dGeomSetBody(box, body);
        dGeomSetOffsetPosition(box, 0.0, 1.5, 0.0);
        dMassSetBoxTotal(&mass, 1200.0, 4.0, 2.0, 8.0);
        dBodySetMass(body, &mass);
        const vec3 hubs[4] = {vec3(-1.05f, 0.5f, -2.5f), vec3(1.05f, 0.5f, -2.5f), vec3(-1.05f, 0.5f, 2.6f),
                              vec3(1.05f, 0.5f, 2.6f)};
        for (int i = 0; i < 4; ++i) {
            wheels[i] = add_body(hubs[i]);
            wheel_geoms[i] = dCreateSphere(dynamic_space, 0.5);
            dGeomSetBody(wheel_geoms[i], wheels[i]);
            dMassSetSphereTotal(&mass, 80.0, 0.5);
            dBodySetMass(wheels[i], &mass);
            dBodySetAutoDisableFlag(wheels[i], 0);
            dJointID axle = dJointCreateHinge2(world, nullptr);
            dJointAttach(axle, wheels[i], body);
            dJointSetHinge2Anchor(axle, hubs[i].x, hubs[i].y, hubs[i].z);
            const dReal up[3] = {0, 1, 0}, across[3] = {1, 0, 0};
            dJointSetHinge2Axes(axle, up, across);
            dJointSetHinge2Param(axle, dParamSuspensionCFM, 0.0002);
            dJointSetHinge2Param(axle, dParamSuspensionERP, 0.4);
        }
        dBodySetAutoDisableFlag(body, 0);
        add_loose_bodies();
    }
    bool is_wheel(dGeomID g) const
    {
        for (dGeomID w : wheel_geoms)
            if (w == g)
                return true;
        return false;
    }
    static void near(void* data, dGeomID a, dGeomID b)
    {
        auto* self = static_cast<bare_vehicle_world_t*>(static_cast<bare_world_base_t*>(data));
        dBodyID body_a = dGeomGetBody(a), body_b = dGeomGetBody(b);
        if (body_a == body_b || (body_a && body_b && dAreConnectedExcluding(body_a, body_b, dJointTypeContact)))
            return;
        dContact found[10];
        const int count = dCollide(a, b, 10, &found[0].geom, sizeof(dContact));
        // The wheels' material has no friction: the tyre forces carry them.
        const dReal mu = self->is_wheel(a) || self->is_wheel(b) ? 0.0 : BODY_FRICTION;
        for (int i = 0; i < count; ++i) {
            found[i].surface = dSurfaceParameters{};
            found[i].surface.mu = mu;
            dJointAttach(dJointCreateContact(self->world, self->contacts, &found[i]), body_a, body_b);
        }
    }
    void run(int steps)
    {
        for (int step = 0; step < steps; ++step) {
            collide_and_step(near);
            const dReal* q = dBodyGetQuaternion(body);
            const dReal* v = dBodyGetLinearVel(body);
            const float speed = float(std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]));
            for (int i = 0; i < 4; ++i) {
                dBodySetQuaternion(wheels[i], q);
                dBodySetAngularVel(wheels[i], 0, 0, 0);
                if (i >= 2 && speed < BARE_TOP_SPEED)
                    dBodyAddRelForce(wheels[i], 0, 0, -BARE_DRIVE_FORCE);
            }
        }
    }
};

// The number of fixed steps the vehicle world runs in ten seconds of frames.
int vehicle_steps()
{
    static int steps = 0;
    if (!steps) {
        vehicle_world_t world(shared_ground());
        world.run();
        steps = world.counter.steps;
    }
    return steps;
}

void vehicle_scene_step(benchmark::State& state)
{
    if (!sample_data().ready) {
        state.SkipWithError("no sample data");
        return;
    }
    float speed = 0.0f;
    for (auto _ : state) {
        state.PauseTiming();
        auto world = std::make_unique<vehicle_world_t>(shared_ground());
        state.ResumeTiming();
        world->run();
        state.PauseTiming();
        speed = world->truck->get_speed();
        world.reset();
        state.ResumeTiming();
    }
    state.counters["speed"] = speed;
}
BENCHMARK(vehicle_scene_step)->Unit(benchmark::kMillisecond);

void vehicle_bare_ode_step(benchmark::State& state)
{
    if (!sample_data().ready) {
        state.SkipWithError("no sample data");
        return;
    }
    const int steps = vehicle_steps();
    for (auto _ : state) {
        state.PauseTiming();
        auto world = std::make_unique<bare_vehicle_world_t>(shared_ground());
        state.ResumeTiming();
        world->run(steps);
        state.PauseTiming();
        world.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(vehicle_bare_ode_step)->Unit(benchmark::kMillisecond);

// Both in turn: the ratio of the vehicle world's time to the bare library's (goal: at
// most 1.2).
void vehicle_to_bare_ratio(benchmark::State& state)
{
    if (!sample_data().ready) {
        state.SkipWithError("no sample data");
        return;
    }
    time_scene_against_bare<vehicle_world_t, bare_vehicle_world_t>(state, vehicle_steps());
}
BENCHMARK(vehicle_to_bare_ratio)->Unit(benchmark::kMillisecond);

}  // namespace
