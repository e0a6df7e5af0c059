// ODE physics scene: the world, the static and dynamic hash spaces, contacts through the group matrix, and the reused query ray
#pragma once
#include <ode/contact.h>

#include "game/physics/physics_scene.h"

namespace morva {

// The surface of every contact between shapes of the two materials: friction and bounce
// are the products of the two materials' values, and the bounce flag is on only for a
// bounce above 0.0001.
dSurfaceParameters physics_contact_surface(const physics_material_t& a, const physics_material_t& b);

// Shapes of actors (static or dynamic) sit in the dynamic space, free shapes in the
// static space; static geometry is never tested against itself. Bodies go to sleep after
// 5 steps below 0.1 of linear and angular speed; everything else of the world keeps the
// library's defaults.
class physics_scene_ode_t : public physics_scene_t {
public:
    physics_scene_ode_t();
    // Cuts off objects left over, then destroys the ray, the contact group, both spaces
    // and the world.
    ~physics_scene_ode_t() override;

    dWorldID get_world() const override { return m_world; }
    dSpaceID get_static_space() const override { return m_static_space; }
    dSpaceID get_dynamic_space() const override { return m_dynamic_space; }
    bool ray_cast_nearest(uint32_t group, const vec3& start, const vec3& direction, float length,
                          physics_ray_hit_t* hit) override;
    void set_gravity(const vec3& gravity) override;
    physics_actor_dynamic_t* new_dynamic_actor() override;
    physics_shape_t* new_shape() override;
    physics_joint_t* new_joint() override;
    // Collides dynamic against dynamic and static against dynamic, makes the contact
    // joints, advances the world by dt and drops the contacts.
    void step_engine(float dt) override;

private:
    static void near_callback(void* data, dGeomID a, dGeomID b);
    static void ray_callback(void* data, dGeomID a, dGeomID b);
    void collide_pair(dGeomID a, dGeomID b);
    void test_ray(dGeomID ray, dGeomID other);

    dWorldID m_world = nullptr;
    dSpaceID m_dynamic_space = nullptr;
    dSpaceID m_static_space = nullptr;
    dJointGroupID m_contacts = nullptr;
    dGeomID m_ray = nullptr;
    physics_ray_hit_t* m_hit = nullptr;
};

}  // namespace morva
