// physics listeners: what a shape is told about each contact and an actor after each fixed step
#pragma once
#include "mvcore/math/vec_names.h"

namespace morva {

class physics_actor_t;
class physics_shape_t;

// One listener type serves both places it can be set. A shape's contact listener gets
// the contact overload once per contact point while the scene collides: own shape first,
// the other second, position and normal in scene units, the normal being the direction
// that moves the own shape out of the other. An actor's step listener gets the actor
// overload after every fixed step. Forces added from either act in the next step.
class physics_listener_t {
public:
    virtual ~physics_listener_t() = default;
    virtual void notify(physics_shape_t* own, physics_shape_t* other, const vec3& position, const vec3& normal)
    {
        (void)own;
        (void)other;
        (void)position;
        (void)normal;
    }
    virtual void notify(physics_actor_t* actor) { (void)actor; }
};

}  // namespace morva
