// test support: the player's actor on flat ground in a world that answers it, with the game's cvars, the host's impulses and the game frame time
#pragma once
#include <memory>

#include "game/game_proc.h"
#include "game/vehicle/physics_vehicle_4wheel.h"
#include "host_api/inp_records.h"
#include "mvshared/render/r_view.h"
#include "game/control/game_ctrl.h"
#include "tests/game/vehicle/vehicle_sim_fixture.h"

// The vehicle simulation fixture whose world is a game controller, with the
// host's input tables and the game's cvars registered, a game process for the frame time,
// flat ground of group 13 and the player's actor set up with a sample truck at the origin
// (engine off, ignition off), which the world answers as its player actor.
class actor_fixture_t : public vehicle_sim_fixture_t {
protected:
    void SetUp() override;
    void TearDown() override;
    const morva::unit_descriptor_t& world_class() const override { return morva::game_ctrl_u::unit_descriptor; }

    // A new actor at the placement (the earlier one goes), answered by the world.
    morva::game_actor_u* restart_actor(const morva::placement_t& at);
    // n frames of the actor's update of dt seconds each; with step, each frame also runs the
    // physics scene by dt.
    void frames(unsigned n, float dt, bool step = false);
    // An impulse held (value 1) or released (0), and a press the actor takes once.
    static void hold(int32_t impulse, bool down);
    static void press(int32_t impulse);
    // The engine running with the ignition on, as after a finished start.
    void run_engine();
    morva::physics_vehicle_4wheel_u* truck() const { return actor->truck.get(); }
    // The protos waiting in the shader library's queues; flush empties them.
    static unsigned queued();
    static void flush();
    // A view of 64 x 64 pixels with the camera at the origin looking along -z, until
    // pop_view.
    void push_view();
    void pop_view();
    morva::game_ctrl_u* game_world() const { return static_cast<morva::game_ctrl_u*>(world.get()); }
    // The actor leaves the world (the fixture keeps it; the world answers none) or comes
    // back to it.
    void detach_actor(bool detached);

    std::unique_ptr<morva::game_proc_t> process;
    morva::viewport_t view;
    morva::physics_shape_t* ground = nullptr;
};
