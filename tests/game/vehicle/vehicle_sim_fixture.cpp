// test support: the sample vehicles set up in the physics scene of a world container, with the scene's packets and the player's actor
#include "tests/game/vehicle/vehicle_sim_fixture.h"

#include "game/commands/game_bindings.h"
#include "game/physics/physics_actor.h"
#include "game/scene/scene.h"
#include "game/scene/shaderlib.h"
#include "game/vehicle/sound_data.h"
#include "morvane/inp_host.h"
#include "morvane/sound_unit.h"
#include "mvshared/bindery/bindery.h"
#include "mvshared/def/def_unit.h"
#include "mvshared/render/effect_manager.h"
#include "mvshared/render/r_queue.h"
#include "mvshared/render/r_texobj.h"
#include "mvshared/render/rfx.h"
#include "mvshared/render/t_state.h"
#include "mvshared/resource/resource_loader.h"

using namespace morva;

namespace {

// Builds test environments in layers. The scene fixture brings up the shader library, effects and
// scene on a recording context. On top of it, one fixture adds bindings, input and a game process,
// and another adds sample definitions, a world with a physics scene and the player's actor. Each
// SetUp runs its base first and each TearDown runs it last, so a layer is taken down while what it
// stands on is still up.
resource_loader_t tobj_loader(".tobj", &r_texobj_u::unit_descriptor);
resource_loader_t rfx_loader(".rfx", &rfx_u::unit_descriptor);
resource_loader_t ts_loader(".ts", &t_state_u::unit_descriptor);
resource_loader_t def_loader(".def", &def_u::unit_descriptor);

}  // namespace

void game_scene_fixture_t::SetUp()
{
    vehicle_fixture_t::SetUp();
    for (resource_loader_t* loader : {&tobj_loader, &rfx_loader, &ts_loader})
        add_loader(loader);
    ASSERT_TRUE(shaderlib_alloc_queues());
    ASSERT_TRUE(shaderlib_init());
    ASSERT_TRUE(shaderlib_register_units()) << messages.all();
    r_effect_rescan();
    r_effect_init(&rc, 5);
    ASSERT_TRUE(scene_setup()) << messages.all();
}

void game_scene_fixture_t::TearDown()
{
    // Draw work a test left behind is flushed while the scene and the queues still exist; both go
    // further down.
    for (unsigned i = 0; i < shaderlib_queue_count(); ++i)
        if (r_queue_t* queue = shaderlib_queue(i))
            gfx_queue_flush(queue);
    scene_teardown();
    // Units dropped by the scene are collected here, before shaderlib_unregister_units takes their
    // classes away.
    unit_system_t::clean_garbage();
    r_effect_shutdown();
    shaderlib_unregister_units();
    shaderlib_free_queues();
    vehicle_fixture_t::TearDown();
}

void game_process_fixture_t::SetUp()
{
    game_scene_fixture_t::SetUp();
    // A failed ASSERT in the base SetUp only returns from that function, so this one has to look
    // for the failure itself.
    if (HasFatalFailure())
        return;
    add_loader(&def_loader);
    {
        bindery_t bindery(BINDERY_REGISTER);
        register_game_bindings(bindery);
    }
    inp_setup();
    process = std::make_unique<game_proc_t>();
    process->last_delta = 1.0f / 60.0f;
    process->load_substance_groups();
}

void game_process_fixture_t::TearDown()
{
    // The controller goes, and its garbage is collected, while the process, input and bindings it
    // was made under still stand.
    game.clear();
    unit_system_t::clean_garbage();
    process.reset();
    inp_teardown();
    {
        bindery_t bindery(BINDERY_UNREGISTER);
        register_game_bindings(bindery);
    }
    game_scene_fixture_t::TearDown();
}

void vehicle_sim_fixture_t::SetUp()
{
    game_scene_fixture_t::SetUp();
    if (HasFatalFailure())
        return;
    morva_test::vehicle_samples_t::register_classes(true);
    std::string why;
    ASSERT_TRUE(samples.load(&why)) << why << messages.all();
    world.set(usystem->create_unit(world_class()));
    ASSERT_TRUE(world);
    // world_class() may be overridden, so the class is checked before the cast. A plain
    // base_ctrl_u world gives null, and the actor then lives in own_actor.
    game_ctrl_u* game = unit_system_t::inherits_from(world->get_descriptor(), &game_ctrl_u::unit_descriptor)
                            ? static_cast<game_ctrl_u*>(world.get())
                            : nullptr;
    actor.held = game ? &game->actor : &own_actor;
    world->setup_physics_world();
    ASSERT_NE(world->physics_scene, nullptr);

    // Far away and asleep, the actor's own truck meets nothing of the tests.
    ASSERT_NE(make_actor(placement_t(vec3(0.0f, 50.0f, 5000.0f), quat_t(1.0f, 0.0f, 0.0f, 0.0f))), nullptr)
        << messages.all();
    physics_vehicle_4wheel_u* own = actor->truck.get();
    own->body->set_sleeping(true);
    // The wheels are physics actors of their own, so sleep is set on them as well as on the body.
    for (physics_actor_dynamic_t* wheel : own->wheel_actors)
        wheel->set_sleeping(true);
    actor->ignition_on = true;
}

game_actor_u* vehicle_sim_fixture_t::make_actor(const placement_t& at)
{
    actor.clear();
    // The earlier actor is really gone before the next one is created, not just released.
    unit_system_t::clean_garbage();
    actor.set(usystem->create_unit(game_actor_u::unit_descriptor));
    if (!actor)
        return nullptr;
    actor->setup(samples.make_owned(samples.truck()), nullptr, nullptr, at);
    // On a null return the actor unit still sits in the slot; the next make_actor or TearDown
    // clears it.
    return actor->live_truck() ? actor.get() : nullptr;
}

unsigned vehicle_sim_fixture_t::playing(const owner_array_t<sound_data_u>& list)
{
    unsigned n = 0;
    for (unsigned i = 0; i < list.count(); ++i)
        if (sound_data_u* data = list.get(i))
            n += data->get_sound() && data->get_sound()->is_playing();
    return n;
}

void vehicle_sim_fixture_t::TearDown()
{
    // Users go before what they use: the actor drives an owned vehicle of the samples, and the
    // vehicles stand in the world's scene. If SetUp stopped early, the slot holds nothing and
    // clear does nothing.
    actor.clear();
    own_actor.clear();
    vehicles.clear();
    samples.clear();
    world.clear();
    unit_system_t::clean_garbage();
    morva_test::vehicle_samples_t::register_classes(false);
    game_scene_fixture_t::TearDown();
}

physics_vehicle_u* vehicle_sim_fixture_t::make_of(const unit_descriptor_t& type, vehicle_u* owned)
{
    owner_ptr_t<physics_vehicle_u> made;
    made.set(usystem->create_unit(type));
    if (!made || !made->setup(world->physics_scene, owned))
        return nullptr;
    const unsigned slot = vehicles.count();
    // The array grows before made gives up the vehicle, so a refused resize leaves it owned by
    // made, which drops it on return.
    if (!vehicles.resize(slot + 1))
        return nullptr;
    vehicles[slot].set(made.release());
    return vehicles.get(slot);
}

void vehicle_sim_fixture_t::steps(unsigned n)
{
    physics_scene_t* s = world->physics_scene;
    // The slight surplus keeps float rounding from leaving a call just short of one whole step.
    for (unsigned i = 0; i < n; ++i)
        s->step(s->get_step_time() * 1.0001f);
}

void vehicle_sim_fixture_t::build_air(physics_vehicle_u* vehicle)
{
    // The limit of 600 rounds ends the loop for a vehicle whose pressure never gets to 100; the
    // caller has to check air_psi if it matters.
    for (unsigned i = 0; i < 600 && vehicle->air_psi < 100.0f; ++i)
        vehicle->update_instrument_targets();
}
