// game render resources: the glow target and its material, the reflection cubes and the reflection texture objects of one video mode
#pragma once
#include "mvshared/render/material.h"
#include "mvshared/render/r_context.h"
#include "mvshared/resource/resource_ptr.h"

namespace morva {

class r_device_t;
class r_drawable_t;
class viewport_t;

// The names the game's materials and drawing use.
constexpr const char* GLOW_TEXTURE = "/procedural/glow.tobj";
constexpr const char* GLOW_EFFECT = "kiv.dif.add.fx";
constexpr unsigned GLOW_SIDE = 256;
constexpr const char* VEHICLE_CUBE = "/procedural/vehicle_env.tobj";
constexpr const char* GENERIC_CUBE = "/procedural/generic_env.tobj";
constexpr const char* WATER_CUBE = "/procedural/water_env.tobj";
constexpr unsigned VEHICLE_CUBE_SIDE = 256;
constexpr unsigned GENERIC_CUBE_SIDE = 256;
constexpr unsigned WATER_CUBE_SIDE = 64;
constexpr const char* VEHICLE_REFLECTION = "/material/environment/vehicle_reflection.tobj";
constexpr const char* GENERIC_REFLECTION = "/material/environment/generic_reflection.tobj";
constexpr const char* WATER_REFLECTION = "/material/environment/water_reflection.tobj";

// The default view's depth range and field of view.
constexpr float VIEW_NEAR = 1.0f;
constexpr float VIEW_FAR = 1600.0f;
constexpr float VIEW_FOV = 57.0f;

// One texture target with the drawable that renders into it.
struct render_target_t {
    c_item_ptr_t texture;
    r_drawable_t* drawable = nullptr;
};

// What lives as long as a video mode: the glow target with its material and, where the
// render context offers cube maps, the three environment cubes; and the three reflection
// texture objects that the game's materials name and that stand for the cubes while the
// reflections are on.
class game_render_resources_t {
public:
    ~game_render_resources_t();

    // Makes the targets on the device. A target whose drawable cannot be made is
    // reported and left out; the video mode goes on without it.
    void create_targets(r_device_t* device, r_context_t* context);
    // Destroys the drawables and drops the targets: the glow first, then its material's
    // texture, the water, generic and vehicle cubes.
    void release_targets();

    // Obtains the three reflection texture objects again, each without alias.
    void obtain_reflections();
    // Clears their aliases and lets them go.
    void release_reflections();
    // Each reflection object stands for its cube (off false) or for its own file (off
    // true); a missing cube clears the alias, a missing object is skipped.
    void set_reflections(bool off);
    // Only the water reflection object: its cube (on) or its own file (off).
    void set_environment_map(bool on);

    render_target_t glow;
    resource_tie_t<material_u> glow_material;
    render_target_t vehicle_cube;
    render_target_t generic_cube;
    render_target_t water_cube;
    c_item_ptr_t vehicle_reflection;
    c_item_ptr_t generic_reflection;
    c_item_ptr_t water_reflection;
};

// The render path of "r_path" (a value outside 1, 3, 5, 6, 8, 10, 12 and 14 counts as
// 3) when the device offers it, else 3 when offered, else 1.
gfx_path_t select_render_path(r_device_t* device);
// Fills the view for the whole drawing surface of the context: its rectangle (0, w, h, 0),
// depth 1 to 1600, a field of view of 57 degrees, not mirrored and without a scissor of
// its own; its other fields stay.
void get_default_view(viewport_t* view, r_context_t* context);

}  // namespace morva
