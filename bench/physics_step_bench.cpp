// physics stepping: a truck-shaped assembly and fifty bodies on ground for ten simulated seconds, through the scene and through bare ODE
#include <benchmark/benchmark.h>

#include <ode/ode.h>

#include <chrono>
#include <memory>
#include <vector>

#include "bench/physics_bench_common.h"
#include "bench/physics_bench_worlds.h"
#include "game/physics/physics_actor.h"
#include "game/physics/physics_joint.h"
#include "game/physics/physics_listener.h"
#include "game/physics/physics_scene.h"
#include "game/physics/physics_server.h"
#include "game/physics/physics_shape.h"

using namespace morva;
using namespace physics_bench;

namespace {

// Applied negated about each wheel's local x axis in both worlds; with y up, a negative turn about
// x rolls a wheel towards -z, the end where wheels 0 and 1 sit.
constexpr float DRIVE_TORQUE = 400.0f;
constexpr dReal FRICTION = 80.0 * 80.0;

const quat_t IDENTITY(1.0f, 0.0f, 0.0f, 0.0f);

// Odd wheels take +x and the first two take -z, so wheel 1 is at (1.3, 0.45, -2) and wheel 2 at
// (-1.3, 0.45, 2). The height equals the wheels' radius of 0.45.
vec3 hub(int wheel)
{
    return vec3(wheel % 2 ? 1.3f : -1.3f, 0.45f, wheel < 2 ? -2.0f : 2.0f);
}

// The truck's step listener: every step each wheel's torque is reset and the drive
// torque added about its axle.
struct wheel_reset_t : physics_listener_t {
    // Not owned here. notify() uses all four without a null check, so they must be filled before
    // the first step.
    physics_actor_dynamic_t* wheels[4] = {};
    void notify(physics_actor_t*) override
    {
        for (physics_actor_dynamic_t* wheel : wheels) {
            // Zeroing first makes the drive torque replace what the wheel carries instead of
            // adding to it.
            wheel->body_set_torque(vec3(0.0f, 0.0f, 0.0f));
            wheel->body_add_relative_torque(vec3(-DRIVE_TORQUE, 0.0f, 0.0f));
        }
    }
};

// The world through the physics layer.
struct scene_world_t : scene_world_base_t {
    std::vector<physics_joint_t*> joints;
    wheel_reset_t reset;
    int steps = 0;

    struct step_counter_t : physics_listener_t {
        int* steps;
        void notify(physics_actor_t*) override { ++*steps; }
    } counter;

    scene_world_t(const ground_t& ground) : scene_world_base_t(ground)
    {
        physics_actor_dynamic_t* body = add_body();
        // Sizes, masses and positions are repeated as literals in bare_world_t; change both
        // together, or the ratio compares different work.
        add_shape()->make_box(body, vec3(2.4f, 1.2f, 6.0f), nullptr);
        body->set_mass_box(1200.0f, vec3(2.4f, 1.2f, 6.0f));
        body->set_position(vec3(0.0f, 1.5f, 0.0f));
        body->set_listener(&reset);
        for (int i = 0; i < 4; ++i) {
            physics_actor_dynamic_t* wheel = add_body();
            add_shape()->make_sphere(wheel, 0.45f, nullptr);
            wheel->body_set_mass_sphere(50.0f, 0.45f);
            wheel->set_position(hub(i));
            reset.wheels[i] = wheel;
            physics_joint_t* axle = scene->create_joint();
            axle->make_hinge2(body, wheel, hub(i), vec3(0, 1, 0), vec3(0, 1, 0));
            axle->set_suspension_cfm(0.002f);
            axle->set_suspension_erp(0.75f);
            axle->set_limits(0, 0.0f, 0.0f);
            joints.push_back(axle);
        }
        add_loose_bodies();
        counter.steps = &steps;
        // Listening on a single actor keeps the count from growing with the number of bodies.
        actors[1]->set_listener(&counter);
        // The cast requires every entry of actors to be a dynamic actor. Waking them makes each
        // body cost simulation time from the start.
        for (physics_actor_t* actor : actors)
            static_cast<physics_actor_dynamic_t*>(actor)->set_sleeping(false);
    }
    ~scene_world_t()
    {
        // This body runs before the base destructor, so the joints go while the base's members
        // still exist.
        for (physics_joint_t* joint : joints)
            delete joint;
    }
};

// The same world with the library alone: the same bodies, geometries, joints, contacts
// and wheel torques, stepped the same number of times.
struct bare_world_t : bare_world_base_t {
    dBodyID wheels[4];

    bare_world_t(const ground_t& ground) : bare_world_base_t(ground)
    {
        dMass mass;
        dBodyID body = add_body(vec3(0.0f, 1.5f, 0.0f));
        dGeomSetBody(dCreateBox(dynamic_space, 2.4, 1.2, 6.0), body);
        dMassSetBoxTotal(&mass, 1200.0, 2.4, 1.2, 6.0);
        dBodySetMass(body, &mass);
        for (int i = 0; i < 4; ++i) {
            const vec3 at = hub(i);
            wheels[i] = add_body(at);
            dGeomSetBody(dCreateSphere(dynamic_space, 0.45), wheels[i]);
            dMassSetSphereTotal(&mass, 50.0, 0.45);
            dBodySetMass(wheels[i], &mass);
            // With no joint group, the axle is unaffected when the contacts group is emptied.
            dJointID axle = dJointCreateHinge2(world, nullptr);
            dJointAttach(axle, body, wheels[i]);
            dJointSetHinge2Anchor(axle, at.x, at.y, at.z);
            const dReal up[3] = {0, 1, 0}, across[3] = {1, 0, 0};
            dJointSetHinge2Axes(axle, up, across);
            dJointSetHinge2Param(axle, dParamSuspensionCFM, 0.002f);
            dJointSetHinge2Param(axle, dParamSuspensionERP, 0.75f);
            // Equal stops at zero lock the turn about the first, upright axis, so the wheel cannot
            // steer but still rolls about the second.
            dJointSetHinge2Param(axle, dParamHiStop, 0.0);
            dJointSetHinge2Param(axle, dParamLoStop, 0.0);
        }
        add_loose_bodies();
    }
    static void near(void* data, dGeomID a, dGeomID b)
    {
        // The void pointer must hold a bare_world_base_t*, so it is cast back to that type before
        // the downcast.
        auto* self = static_cast<bare_world_t*>(static_cast<bare_world_base_t*>(data));
        dBodyID body_a = dGeomGetBody(a), body_b = dGeomGetBody(b);
        // Equal bodies also covers two geometries without a body, both null. The joint test skips
        // a wheel against the truck's box, which would otherwise touch: the box's underside is at
        // 1.5 - 0.6 = 0.9, as is the wheel's top at 0.45 + 0.45. Contact joints are excluded from
        // that test so they cannot suppress a pair.
        if (body_a == body_b || (body_a && body_b && dAreConnectedExcluding(body_a, body_b, dJointTypeContact)))
            return;
        dContact found[10];
        // The stride is that of dContact because each dContactGeom is written inside a larger
        // dContact; at most 10 are returned.
        const int count = dCollide(a, b, 10, &found[0].geom, sizeof(dContact));
        for (int i = 0; i < count; ++i) {
            // Clearing the mode flags makes ODE read mu as a force limit, here 6400, and not as a
            // coefficient scaled by the normal force.
            found[i].surface = dSurfaceParameters{};
            found[i].surface.mu = FRICTION;
            dJointAttach(dJointCreateContact(self->world, self->contacts, &found[i]), body_a, body_b);
        }
    }
    void run(int steps)
    {
        for (int step = 0; step < steps; ++step) {
            collide_and_step(near);
            // Torques set after a step act in the next one, so the first step runs without drive.
            for (dBodyID wheel : wheels) {
                dBodySetTorque(wheel, 0, 0, 0);
                dBodyAddRelTorque(wheel, -DRIVE_TORQUE, 0, 0);
            }
        }
    }
};

// The number of fixed steps the scene runs in ten seconds of frames.
int scene_steps()
{
    // Zero means not measured yet. The first call runs a whole throwaway scene, so callers bind
    // the host first and call this outside their timed loop.
    static int steps = 0;
    if (!steps) {
        scene_world_t world(shared_ground());
        world.run();
        steps = world.steps;
    }
    return steps;
}

void physics_scene_step(benchmark::State& state)
{
    bind_host();
    for (auto _ : state) {
        state.PauseTiming();
        auto world = std::make_unique<scene_world_t>(shared_ground());
        state.ResumeTiming();
        world->run();
        state.PauseTiming();
        // Destroying the world while the clock is paused leaves only run() in the measured time.
        world.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(physics_scene_step)->Unit(benchmark::kMillisecond);

void bare_ode_step(benchmark::State& state)
{
    bind_host();
    // Both worlds must advance equally often, so the bare one takes the scene's counted steps.
    const int steps = scene_steps();
    for (auto _ : state) {
        state.PauseTiming();
        auto world = std::make_unique<bare_world_t>(shared_ground());
        state.ResumeTiming();
        world->run(steps);
        state.PauseTiming();
        world.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(bare_ode_step)->Unit(benchmark::kMillisecond);

// Both in turn: the ratio of the scene's time to the bare library's (goal: at most 1.2).
void scene_to_bare_ratio(benchmark::State& state)
{
    bind_host();
    time_scene_against_bare<scene_world_t, bare_world_t>(state, scene_steps());
}
BENCHMARK(scene_to_bare_ratio)->Unit(benchmark::kMillisecond);

}  // namespace

// Stands outside the unnamed namespace because it defines the program's main().
BENCHMARK_MAIN();
