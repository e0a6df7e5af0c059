// particle sets: hookups that hold particle generators, and their model and vehicle forms
#pragma once
#include <cstdint>

#include "game/models/model_hookup.h"
#include "game/scene/particle_gen.h"
#include "mvcore/units/unit_declare.h"

namespace morva {

// A hookup with its own generators: every frame they age, move and emit their particles
// (only while emitting) and draw them.
class particle_set_u : public model_hookup_u {
    MV_UNIT_CLASS(particle_set_u, model_hookup_u)
public:
    // Under the parent's node at the placement; every generator under the set's node, its
    // life setting applied; then the state; then the generators' buffers.
    void attach(model_hookup_u* parent, const placement_t& placement, ptr_map_t* state_source) override;
    void set_state(ptr_map_t*) override {}
    // The generators in order with the host's last frame time.
    void update() override;
    void draw() override;
    placement_node_t* get_placement_node() override { return &node; }
    // The generators' step for dt seconds (what update does with the frame time).
    void advance(float dt);

    owner_array_t<particle_gen> gen_array;

    bool emitting = true;
    placement_node_t node;
};

// The particle set of models: its generators draw with the scene's sprite set.
class model_particle_u : public particle_set_u {
    MV_UNIT_CLASS(model_particle_u, particle_set_u)
public:
    void set_state(ptr_map_t* state_source) override;
};

// A vehicle's particle set: emits while the vehicle's particle word has a bit of
// active_flag (a set whose vehicle hands it no word keeps emitting).
class vehicle_particle_u : public model_particle_u {
    MV_UNIT_CLASS(vehicle_particle_u, model_particle_u)
public:
    // The sprite set, then the address stored under the class (a map without the class
    // keeps the old one).
    void set_state(ptr_map_t* state_source) override;
    // The set's step; then the word decides whether the next step emits.
    void update() override;

    uint32_t active_flag = 0;

    const uint32_t* flags = nullptr;
};

// Sets the emitting flag of every particle set among the hookups.
void particle_sets_emit(owner_array_t<>& hookups, bool emit);

}  // namespace morva
