// four-wheel vehicles: the body, four sphere wheels and their suspension joints; the police car and its contact rule
#pragma once
#include "game/vehicle/physics_vehicle.h"

namespace morva {

// The physics vehicle that is actually built: a body actor with the collision shapes of
// the definition's collision model, four wheel actors that are spheres of the wheel
// radius hung from the body by suspension joints, and the contact listeners of both.
class physics_vehicle_4wheel_u : public physics_vehicle_u {
    MV_UNIT_CLASS(physics_vehicle_4wheel_u, physics_vehicle_u)
public:
    // The base set-up, then the driven axle, the body, its shapes and mass, the wheels and
    // their joints. False (reported) when the base set-up or the body is refused.
    bool setup(physics_scene_t* scene, vehicle_u* vehicle) override;
    // The body takes the world placement; every wheel stands at its definition position
    // turned by the placement's orientation, with that orientation. The vehicle stands
    // there at rest: no motion, no wheel spin, and no wheel on the ground until the next
    // step finds it there.
    void set_placement(const placement_t& placement) override;
    // The body moves there keeping its orientation; the wheels follow at their definition
    // positions turned by the body's orientation, keeping theirs.
    void set_position(const vec3& position) override;
    // Collision wear for every contact point of a body shape, and the impact for the
    // player's actor.
    void on_contact(physics_shape_t* own, physics_shape_t* other, const vec3& position, const vec3& normal) override;
    // Marks the touching wheel and counts the contact point; the other shape's group is
    // the surface.
    void on_wheel_contact(physics_shape_t* own, physics_shape_t* other, const vec3& position,
                          const vec3& normal) override;

    // The largest extents of the body shapes and the centre of the length.
    void compute_size();

    // Collision group of the body shapes.
    uint32_t body_group = 1;
    vehicle_delegate_t wheel_contact_listener{this, &physics_vehicle_u::on_wheel_contact};
    vehicle_delegate_t body_contact_listener{this, &physics_vehicle_u::on_contact};
};

// The police car: a four-wheel vehicle whose body shapes carry group 2, whose contacts
// with the player's truck (group 1) are offences when the truck drove into it, and whose
// brakes need no air (its spring brake never holds). Its driver is the police controller,
// which asks for full throttle whatever it steers: the car turns its wheels only as far as
// its tyres hold at its speed, and brakes while it was asked to turn further, so that it
// slows into a sharp turn instead of sliding wide.
class physics_vehicle_police_u : public physics_vehicle_4wheel_u {
    MV_UNIT_CLASS(physics_vehicle_police_u, physics_vehicle_4wheel_u)
public:
    explicit physics_vehicle_police_u(unit_system_t* system);

    void update(physics_actor_t* actor) override;
    bool is_spring_brake_applied() const override { return false; }
    // The car's brakes need no air: the air gauge, like every vehicle's, follows the
    // player's ignition, and a patrol car must brake for a truck standing with its engine
    // off as for any other.
    bool has_brake_air() const override { return true; }
    // The largest front wheel angle (radians) whose path the tyres hold at the speed (m/s).
    float grip_wheel_angle(float speed_now) const;

    // Offence 7 with 100 for every contact point with a shape of group 1 (the player's
    // truck) at which the truck drove into the car: it moves towards the car at 1 m/s or
    // more and faster than the car moves towards it. No wear, no impact.
    void on_contact(physics_shape_t* own, physics_shape_t* other, const vec3& position, const vec3& normal) override;

private:
    // Between the front and the rear wheels of the definition, metres; 0 without one.
    float wheelbase() const;
};

}  // namespace morva
