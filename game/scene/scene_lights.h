// scene light packets: scene lights that follow a master and blend between lights, truck lights and texture projections kept in world space
#pragma once
#include <cstdint>

#include "game/scene/dry_effect.h"
#include "game/scene/effect_packets.h"

namespace morva {

// A scene light. One whose master is empty or itself is a master light; any other is a
// slave whose colours are its master's times its factor and whose directions are its
// master's. Every scene light is in one process-wide list from construction to
// destruction, so that a camera change can refresh them all. A light can blend over
// 0.8 seconds from its master to another light, which then becomes its master.
class pp_scene_light_u : public kivqpp_scene_light_u {
    MV_UNIT_CLASS_CORE(pp_scene_light_u, kivqpp_scene_light_u)
public:
    static constexpr float BLEND_TIME = 0.8f;

    explicit pp_scene_light_u(unit_system_t* system);
    ~pp_scene_light_u() override;
    // Lets go of the master and the blend target, then the packet's part.
    void destroy() override;

    // A master stores the world direction and recomputes its view direction; one that is
    // its own master then refreshes its slaves. A slave ignores the call (said once per
    // process).
    void set_direction(const vec3& direction);
    const vec3& get_direction() const { return m_direction; }
    // Stores the master (null: none); a slave copies from it at once.
    void set_master(pp_scene_light_u* master);
    pp_scene_light_u* get_master() const { return m_master.get(); }
    bool is_master() const;
    // Stores the factor; a slave with a live master copies again.
    void set_factor(float factor);
    float get_factor() const { return m_factor; }
    // Starts a blend towards the target light at the target factor.
    void blend_to(pp_scene_light_u* target, float target_factor);
    // Advances a running blend; at its end the target becomes the master.
    void update_blend(float seconds);
    bool is_blending() const { return m_blending != 0; }
    // A slave not blending takes its master's directions and colours (times the
    // factor); any other light recomputes its view direction.
    void copy_from_master();
    // The direction in the view of the scene camera.
    void update_view_direction();

    // With a light: that light copies (or recomputes, as a master) and then every light
    // slaved to it copies. Without: every master recomputes, then every slave copies.
    static void refresh(pp_scene_light_u* light);

    pp_scene_light_u* list_next = nullptr;
    pp_scene_light_u* list_prev = nullptr;

private:
    vec3 m_direction;
    ref_ptr_t<pp_scene_light_u> m_master;
    ref_ptr_t<pp_scene_light_u> m_blend_target;
    float m_blend_timer = 0.0f;
    float m_factor = 1.0f;
    float m_target_factor = 1.0f;
    uint32_t m_blending = 0;
};

// The head-lights of a truck: a spot light kept at a world position and direction, its
// view-space values recomputed whenever the camera changes. Every truck light is in one
// process-wide list.
class pp_truck_light_u : public kivqpp_truck_light_u {
    MV_UNIT_CLASS(pp_truck_light_u, kivqpp_truck_light_u)
public:
    explicit pp_truck_light_u(unit_system_t* system);
    ~pp_truck_light_u() override;

    // Stores the world position (w = 1) and direction, then the view values.
    void set_position_direction(const vec3& position, const vec3& direction);
    const vec4& get_world_position() const { return m_world_position; }
    const vec3& get_world_direction() const { return m_world_direction; }
    // The position and spot direction in the view of the scene camera.
    void update_view();
    // Recomputes every truck light's view values.
    static void refresh_all();

    pp_truck_light_u* list_next = nullptr;
    pp_truck_light_u* list_prev = nullptr;

private:
    vec4 m_world_position;
    vec3 m_world_direction;
};

// A texture projector: its texture projection matrix is always its projection matrix
// applied to eye-space points taken back to the world by the scene camera's inverse view.
// Every projection packet is in one process-wide list.
class pp_projection_u : public drypp_texprojection_u {
    MV_UNIT_CLASS(pp_projection_u, drypp_texprojection_u)
public:
    explicit pp_projection_u(unit_system_t* system);
    ~pp_projection_u() override;

    void set_projection(const mat4& projection);
    const mat4& get_projection() const { return m_projection; }
    void update();
    static void refresh_all();

    pp_projection_u* list_next = nullptr;
    pp_projection_u* list_prev = nullptr;

private:
    mat4 m_projection;
};

// Turns a packed colour (red in the low byte, alpha in the high one) into the light of a
// painted object: the light leaves any master; its ambient colour (red, green, blue,
// alpha) is the colour's four bytes, the lowest first, each over 255 and
// halved; diffuse (0, 0, 0, 0), specular (0.5, 0.5, 0.5, 1), environment (1, 1, 1, 1);
// the direction straight down.
void color_to_parameters(pp_scene_light_u* light, uint32_t colour);

}  // namespace morva
