// physics benchmark worlds: the ground and the loose bodies through the game's physics layer and through the library alone
#pragma once
#include <benchmark/benchmark.h>
#include <ode/ode.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "bench/physics_bench_common.h"
#include "game/physics/physics_actor.h"
#include "game/physics/physics_scene.h"
#include "game/physics/physics_server.h"
#include "game/physics/physics_shape.h"

namespace physics_bench {

// A scene of the physics layer stepping 60 times a second under gravity, with the ground
// (material 1, in the floor group when one is given) and the actors and shapes it made,
// deleted with it.
struct scene_world_base_t {
    std::unique_ptr<morva::physics_server_ode_t> server;
    morva::physics_scene_t* scene = nullptr;
    std::vector<morva::physics_shape_t*> shapes;
    std::vector<morva::physics_actor_t*> actors;

    explicit scene_world_base_t(const ground_t& ground, uint32_t floor_group = 0)
    {
        server = std::make_unique<morva::physics_server_ode_t>();
        scene = server->create_scene(1.0f);
        scene->set_step_count(60);
        scene->set_gravity(morva::vec3(0.0f, -9.81f, 0.0f));
        scene->set_material(1, morva::physics_material_t{0.0f, 80.0f, 0.0f});
        morva::physics_shape_t* floor = scene->create_shape();
        floor->set_triangles(nullptr, ground.vertices.data(), uint32_t(ground.vertices.size()),
                             ground.indices.data(), uint32_t(ground.indices.size()), nullptr);
        floor->set_material(1);
        if (floor_group)
            floor->set_group(floor_group);
        shapes.push_back(floor);
    }
    ~scene_world_base_t()
    {
        for (morva::physics_shape_t* shape : shapes)
            delete shape;
        for (morva::physics_actor_t* actor : actors)
            delete actor;
        delete scene;
    }
    scene_world_base_t(const scene_world_base_t&) = delete;
    scene_world_base_t& operator=(const scene_world_base_t&) = delete;

    morva::physics_actor_dynamic_t* add_body()
    {
        morva::physics_actor_dynamic_t* body = scene->create_dynamic_actor();
        actors.push_back(body);
        return body;
    }
    morva::physics_shape_t* add_shape()
    {
        morva::physics_shape_t* shape = scene->create_shape();
        shape->set_material(1);
        shapes.push_back(shape);
        return shape;
    }
    // The loose bodies, boxes and balls by turns, awake at their places.
    void add_loose_bodies()
    {
        for (int i = 0; i < LOOSE_BODIES; ++i) {
            morva::physics_actor_dynamic_t* loose = add_body();
            if (i % 2) {
                add_shape()->make_box(loose, morva::vec3(1.0f, 1.0f, 1.0f), nullptr);
                loose->set_mass_box(100.0f, morva::vec3(1.0f, 1.0f, 1.0f));
            } else {
                add_shape()->make_sphere(loose, 0.5f, nullptr);
                loose->body_set_mass_sphere(50.0f, 0.5f);
            }
            loose->set_position(loose_position(i));
            loose->set_sleeping(false);
        }
    }
    // Ten seconds of frames.
    void run()
    {
        for (int frame = 0; frame < FRAMES; ++frame)
            scene->step(FRAME);
    }
};

// The same through the library alone: a world with the scene's auto-disable settings and
// gravity, a space for the moving bodies and one for the ground mesh, and the contact group.
struct bare_world_base_t {
    dWorldID world;
    dSpaceID dynamic_space, static_space;
    dJointGroupID contacts;
    dTriMeshDataID mesh;

    explicit bare_world_base_t(const ground_t& ground)
    {
        world = dWorldCreate();
        dWorldSetAutoDisableFlag(world, 1);
        dWorldSetAutoDisableLinearThreshold(world, 0.1);
        dWorldSetAutoDisableAngularThreshold(world, 0.1);
        dWorldSetAutoDisableSteps(world, 5);
        dWorldSetAutoDisableTime(world, 0);
        dWorldSetGravity(world, 0, -9.81, 0);
        dynamic_space = dHashSpaceCreate(nullptr);
        static_space = dHashSpaceCreate(nullptr);
        contacts = dJointGroupCreate(0);
        mesh = dGeomTriMeshDataCreate();
        dGeomTriMeshDataBuildSingle(mesh, ground.vertices.data(), sizeof(morva::vec3), int(ground.vertices.size()),
                                    ground.indices.data(), int(ground.indices.size()), 3 * sizeof(uint32_t));
        dCreateTriMesh(static_space, mesh, nullptr, nullptr, nullptr);
    }
    ~bare_world_base_t()
    {
        dJointGroupDestroy(contacts);
        dSpaceDestroy(static_space);
        dSpaceDestroy(dynamic_space);
        dGeomTriMeshDataDestroy(mesh);
        dWorldDestroy(world);
    }
    bare_world_base_t(const bare_world_base_t&) = delete;
    bare_world_base_t& operator=(const bare_world_base_t&) = delete;

    dBodyID add_body(const morva::vec3& at)
    {
        dBodyID body = dBodyCreate(world);
        dBodySetAutoDisableDefaults(body);
        dBodySetPosition(body, at.x, at.y, at.z);
        return body;
    }
    // The loose bodies, boxes and balls by turns, as the scene's.
    void add_loose_bodies()
    {
        dMass mass;
        for (int i = 0; i < LOOSE_BODIES; ++i) {
            dBodyID loose = add_body(loose_position(i));
            if (i % 2) {
                dGeomSetBody(dCreateBox(dynamic_space, 1, 1, 1), loose);
                dMassSetBoxTotal(&mass, 100.0, 1, 1, 1);
            } else {
                dGeomSetBody(dCreateSphere(dynamic_space, 0.5), loose);
                dMassSetSphereTotal(&mass, 50.0, 0.5);
            }
            dBodySetMass(loose, &mass);
        }
    }
    // One step: the moving bodies' contacts among themselves and with the ground (near is
    // called with this world), the quick step, the contacts dropped.
    void collide_and_step(dNearCallback* near)
    {
        dSpaceCollide(dynamic_space, this, near);
        dSpaceCollide2(reinterpret_cast<dGeomID>(static_space), reinterpret_cast<dGeomID>(dynamic_space), this, near);
        dWorldQuickStep(world, FRAME);
        dJointGroupEmpty(contacts);
    }
};

// The scene's world and the bare one in turn, each made anew and timed over its run (the bare
// one for the steps the scene took): the ratio of the scene's time to the bare library's and
// the steps, as the benchmark's counters.
template <class scene_world_t, class bare_world_t>
void time_scene_against_bare(benchmark::State& state, int steps)
{
    using clock = std::chrono::steady_clock;
    double scene_seconds = 0.0, bare_seconds = 0.0;
    for (auto _ : state) {
        {
            scene_world_t world(shared_ground());
            const auto start = clock::now();
            world.run();
            scene_seconds += std::chrono::duration<double>(clock::now() - start).count();
        }
        {
            bare_world_t world(shared_ground());
            const auto start = clock::now();
            world.run(steps);
            bare_seconds += std::chrono::duration<double>(clock::now() - start).count();
        }
    }
    state.counters["ratio"] = bare_seconds > 0.0 ? scene_seconds / bare_seconds : 0.0;
    state.counters["steps"] = steps;
}

}  // namespace physics_bench
