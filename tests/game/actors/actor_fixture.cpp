// test support: the player's actor on flat ground in a world that answers it, with the game's cvars, the host's impulses and the game frame time
#include "tests/game/actors/actor_fixture.h"

#include "game/commands/game_cvars.h"
#include "game/physics/physics_scene.h"
#include "game/physics/physics_shape.h"
#include "host_api/host_api_exports.h"
#include "morvane/inp_host.h"
#include "game/scene/shaderlib.h"
#include "mvshared/bindery/bindery.h"
#include "mvshared/render/r_matrix.h"
#include "mvshared/render/r_queue.h"

using namespace morva;

// Builds a small running game around one actor and lets tests drive it by hand. SetUp goes from
// the base fixture through input tables, cvars and the process to the ground and the actor;
// TearDown takes the actor away first and then undoes the rest. Time passes through frames(),
// input is written straight into the impulse records, and queued() counts what has been drawn.
void actor_fixture_t::SetUp()
{
    vehicle_sim_fixture_t::SetUp();
    if (HasFatalFailure())
        return;
    inp_setup();
    {
        bindery_t bindery(BINDERY_REGISTER);
        register_game_cvars(bindery);
    }
    process = std::make_unique<game_proc_t>();
    ground = morva_test::make_flat_ground(scene(), 13);
    ASSERT_NE(ground, nullptr);
    ASSERT_NE(restart_actor(placement_t(vec3(0.0f, 0.0f, 0.0f), quat_t(1.0f, 0.0f, 0.0f, 0.0f))), nullptr)
        << messages.all();
}

void actor_fixture_t::TearDown()
{
    // The actor and the units awaiting collection go first, while the ground, the process and the
    // cvars they may use still exist.
    actor.clear();
    unit_system_t::clean_garbage();
    delete ground;
    ground = nullptr;
    process.reset();
    {
        bindery_t bindery(BINDERY_UNREGISTER);
        register_game_cvars(bindery);
    }
    inp_teardown();
    vehicle_sim_fixture_t::TearDown();
}

game_actor_u* actor_fixture_t::restart_actor(const placement_t& at)
{
    return make_actor(at);
}

void actor_fixture_t::detach_actor(bool detached)
{
    // actor.held tells which of the two owners has the actor now. Ownership moves by release() and
    // set(), so the actor survives the move, and asking twice for the same state does nothing.
    if (detached && actor.held != &own_actor) {
        own_actor.set(game_world()->actor.release());
        actor.held = &own_actor;
    } else if (!detached && actor.held == &own_actor) {
        game_world()->actor.set(own_actor.release());
        actor.held = &game_world()->actor;
    }
}

void actor_fixture_t::frames(unsigned n, float dt, bool step)
{
    // The frame time stays in the process after the loop, so a later direct call to an actor
    // method sees it too.
    process->last_delta = dt;
    for (unsigned i = 0; i < n; ++i) {
        // The actor updates before the physics step, so it sees the result of a step one frame
        // later.
        actor->update();
        if (step)
            scene()->step(dt);
    }
}

void actor_fixture_t::hold(int32_t impulse, bool down)
{
    _inp_get_impulse_code(impulse)->value = down ? 1.0f : 0.0f;
}

void actor_fixture_t::press(int32_t impulse)
{
    _inp_get_impulse_code(impulse)->activated = 1;
}

void actor_fixture_t::run_engine()
{
    actor->ignition_on = true;
    actor->engine_running = true;
    actor->engine_starting = false;
}

unsigned actor_fixture_t::queued()
{
    unsigned n = 0;
    for (unsigned i = 0; i < shaderlib_queue_count(); ++i)
        if (r_queue_t* queue = shaderlib_queue(i))
            n += gfx_queue_get_array(queue).count();
    return n;
}

void actor_fixture_t::flush()
{
    for (unsigned i = 0; i < shaderlib_queue_count(); ++i)
        if (r_queue_t* queue = shaderlib_queue(i))
            gfx_queue_flush(queue);
}

void actor_fixture_t::push_view()
{
    // Top is 64 and bottom 0, so y grows upwards in this view.
    view.rect = rect_t{0.0f, 64.0f, 64.0f, 0.0f};
    view.near_plane = 0.5f;
    view.far_plane = 200.0f;
    view.fov = 60.0f;
    gfx_view_push(&view);
    gfx_camera_identity();
}

void actor_fixture_t::pop_view()
{
    gfx_view_pop();
}
