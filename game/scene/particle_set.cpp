// particle sets: attaching the generators, stepping and drawing them in order, the sprite set and the vehicle's particle word
#include "game/scene/particle_set.h"

#include "game/models/ptr_map.h"
#include "game/scene/scene.h"
#include "host_api/host_api_binder.h"

namespace morva {

namespace {

// Steps and draws particle generators that hang under a parent hookup's node. Attaching places the
// set's node, then the generators under it, then runs set_state, and last builds the sprite
// buffers. From then on update hands the frame time and the emitting flag to the generators in
// array order, and draw has them write their sprites. That flag is shared: particle_sets_emit sets
// it from outside, and a vehicle's set with a word rewrites it after each step.
const unit_attr_t<UA_OWNED> generator_link = {{&particle_gen::unit_descriptor, 0}};

}  // namespace

MV_UNIT_DEFINE(particle_set_u, MV_ATTR(gen_array, UA_OWNED_ARRAY, &generator_link))
MV_UNIT_DEFINE(model_particle_u)
MV_UNIT_DEFINE(vehicle_particle_u, MV_ATTR(active_flag, UA_UINT, nullptr))

void particle_set_u::attach(model_hookup_u* parent, const placement_t& placement, ptr_map_t* state_source)
{
    hookup_node_attach(&node, parent, placement);
    for (unsigned i = 0; i < gen_array.count(); ++i)
        if (particle_gen* generator = gen_array.get(i))
            generator->attach(&node);
    // The packets go in before prepare_buffers, so that the protos it makes can take them.
    set_state(state_source);
    for (unsigned i = 0; i < gen_array.count(); ++i)
        if (particle_gen* generator = gen_array.get(i))
            generator->prepare_buffers();
}

void particle_set_u::update()
{
    // Without the host's clock function the step is 0 seconds.
    advance(sys_get_lastdelta ? sys_get_lastdelta() : 0.0f);
}

void particle_set_u::advance(float dt)
{
    for (unsigned i = 0; i < gen_array.count(); ++i)
        if (particle_gen* generator = gen_array.get(i))
            generator->update(dt, emitting);
}

void particle_set_u::draw()
{
    for (unsigned i = 0; i < gen_array.count(); ++i)
        if (particle_gen* generator = gen_array.get(i))
            generator->draw();
}

void model_particle_u::set_state(ptr_map_t*)
{
    for (unsigned i = 0; i < gen_array.count(); ++i)
        if (particle_gen* generator = gen_array.get(i))
            generator->set_packets(scene_sprite_set());
}

void vehicle_particle_u::set_state(ptr_map_t* state_source)
{
    model_particle_u::set_state(state_source);
    if (state_source && state_source->contains(&unit_descriptor))
        flags = static_cast<const uint32_t*>(state_source->find(&unit_descriptor));
}

void vehicle_particle_u::update()
{
    particle_set_u::update();
    // One common bit is enough: with active_flag 6, a word of 2 emits and a word of 8 does not.
    if (flags)
        emitting = (*flags & active_flag) != 0;
}

void particle_sets_emit(owner_array_t<>& hookups, bool emit)
{
    for (unsigned i = 0; i < hookups.count(); ++i) {
        unit_base_t* hookup = hookups.get(i);
        // Derived sets pass this test too, and it is what makes the cast below valid.
        if (hookup && unit_system_t::inherits_from(hookup->get_descriptor(), &particle_set_u::unit_descriptor))
            static_cast<particle_set_u*>(hookup)->emitting = emit;
    }
}

}  // namespace morva
