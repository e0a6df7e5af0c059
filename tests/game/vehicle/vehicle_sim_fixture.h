// test support: the sample vehicles set up in the physics scene of a world container, with the scene's packets and the player's actor
#pragma once
#include <memory>
#include <string>

#include "game/actors/game_actor.h"
#include "game/control/game_ctrl.h"
#include "game/game_proc.h"
#include "game/management/base_ctrl.h"
#include "game/physics/physics_scene.h"
#include "game/vehicle/physics_vehicle_4wheel.h"
#include "tests/game/scene/recording_context.h"
#include "tests/game/vehicle/vehicle_fixture.h"
#include "tests/game/vehicle/vehicle_samples.h"

// Where the player's actor lives: in the fixture, or in the world when the world is a game
// controller (which then answers it as its actor). Reads like the owning pointer.
struct actor_slot_t {
    morva::owner_ptr_t<morva::game_actor_u>* held = nullptr;
    morva::game_actor_u* get() const { return held ? held->get() : nullptr; }
    morva::game_actor_u* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
    void clear()
    {
        if (held)
            held->clear();
    }
    bool set(morva::unit_base_t* unit) { return held && held->set(unit); }
};

// The vehicle fixture (the sample archive mounted) with the shader library and the game's
// effects on a recording context and the scene set up: what vehicles and models of the
// sample data need to be made and to draw.
class game_scene_fixture_t : public vehicle_fixture_t {
protected:
    void SetUp() override;
    void TearDown() override;

    morva_test::game_recording_context_t rc;
};

// The game scene fixture with the game's bindings, its input tables, the definition loader and
// a game process (frames of 1/60 s, the materials' collision groups) over it, and a game
// controller slot that the test fills and that goes first at the end: what a career begun or
// restored on the sample map needs, as the game begins it.
class game_process_fixture_t : public game_scene_fixture_t {
protected:
    void SetUp() override;
    void TearDown() override;

    std::unique_ptr<morva::game_proc_t> process;
    morva::owner_ptr_t<morva::game_ctrl_u> game;
};

// The game scene fixture with the owned vehicle and vehicle classes registered, the sample
// definitions loaded, a world container (the current controller) with the game's physics
// world, and the player's actor: its truck (a sample truck) waits asleep far from the
// tests' vehicles, its ignition is on.
class vehicle_sim_fixture_t : public game_scene_fixture_t {
protected:
    void SetUp() override;
    void TearDown() override;

    // The class of the world container; a fixture may name a derived one.
    virtual const morva::unit_descriptor_t& world_class() const { return morva::base_ctrl_u::unit_descriptor; }
    // A new player's actor in `actor` (the earlier one goes; a game controller world holds
    // it), set up with an owned sample
    // truck at the placement. Null when its truck could not be set up.
    morva::game_actor_u* make_actor(const morva::placement_t& at);
    // The sounds of the list that are asked to play.
    static unsigned playing(const morva::owner_array_t<morva::sound_data_u>& list);

    // A new vehicle of the class, set up with an owned vehicle of the definition and the
    // sample truck's accessories (or the given ones) in the world's scene; it lives as
    // long as the test. Null when the set-up is refused.
    template <class T = morva::physics_vehicle_4wheel_u>
    T* make_vehicle(morva::base_vehicle_data_u* definition,
                    std::initializer_list<const char*> parts = morva_test::SAMPLE_TRUCK_PARTS)
    {
        return static_cast<T*>(make_of(T::unit_descriptor, samples.make_owned(definition, parts)));
    }
    morva::physics_vehicle_u* make_of(const morva::unit_descriptor_t& type, morva::vehicle_u* owned);
    // Runs n fixed steps of the world's scene.
    void steps(unsigned n);
    // Runs the vehicle's instruments until its air pressure reads at least 100 (the
    // ignition is on), without stepping the scene.
    void build_air(morva::physics_vehicle_u* vehicle);
    morva::physics_scene_t* scene() const { return world->physics_scene; }

    morva_test::vehicle_samples_t samples;
    morva::owner_ptr_t<morva::base_ctrl_u> world;
    actor_slot_t actor;
    morva::owner_ptr_t<morva::game_actor_u> own_actor;
    morva::owner_array_t<morva::physics_vehicle_u> vehicles;
};
