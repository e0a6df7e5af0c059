// game render resources: creating and dropping the glow and cube targets, aliasing the reflections, the render path and the default view
#include "game/render/game_render_resources.h"

#include "game/commands/game_cvars.h"
#include "host_api/host_api_binder.h"
#include "mvcore/messages.h"
#include "mvshared/render/effect.h"
#include "mvshared/render/effect_manager.h"
#include "mvshared/render/r_texobj.h"
#include "mvshared/render/r_view.h"

namespace morva {

namespace {

// The context's answer whether the device has cube maps.
constexpr uint32_t ATTRIBUTE_CUBE_MAPS = 1;
constexpr gfx_path_t FALLBACK_PATH = 3;
constexpr gfx_path_t LAST_RESORT_PATH = 1;
// A setting outside this list is replaced by FALLBACK_PATH before the device is asked about it.
const gfx_path_t ACCEPTED_PATHS[] = {1, 3, 5, 6, 8, 10, 12, 14};

// A 256 x 256 single map, high precision, linear, without mip-maps, clamped to the edge.
texobj_t glow_description()
{
    texobj_t record;
    record.driver_values[0] = record.driver_values[1] = 0;
    record.header.map_type = TOBJ_MAP_2D;
    record.header.precision = 2;
    record.header.min_filter = 1;
    record.header.mag_filter = 1;
    record.header.mipmaps = 2;
    record.header.driver_byte29 = 0;
    record.header.wrap[0] = 2;
    record.header.wrap[1] = 2;
    record.width = record.height = GLOW_SIDE;
    record.depth = 1;
    return record;
}

// Keeps the texture's hardware copy and gives it a drawable; false, with the texture
// dropped, when the drawable cannot be made.
bool attach_drawable(render_target_t& target, r_device_t* device)
{
    if (!target.texture)
        return false;
    target.texture->flags |= CI_HW_KEEP;
    // The host's function is a pointer that may be null; that counts as a failed creation and
    // takes the same way out.
    target.drawable = gfx_drawable_create ? gfx_drawable_create(device, true, target.texture.get()) : nullptr;
    if (!target.drawable) {
        // Dropping the texture here means a target has either both texture and drawable or
        // neither, so later code need only test the texture.
        target.texture.clear();
        return false;
    }
    return true;
}

// Empties a target, and does no harm to one that is already empty. The drawable goes first because
// it was made on the texture.
void drop_target(render_target_t& target)
{
    if (target.drawable && gfx_drawable_destroy)
        gfx_drawable_destroy(target.drawable);
    target.drawable = nullptr;
    target.texture.clear();
}

// On failure the target stays empty and the error is reported; the caller carries on with the
// other cubes, and alias later hands out null for this one.
void make_cube(render_target_t& target, r_device_t* device, const char* name, unsigned side, const char* failure)
{
    target.texture = r_texobj_create_simple_cubemap(string(name), side);
    if (!attach_drawable(target, device))
        error("%s", failure);
}

void obtain(c_item_ptr_t& holder, const char* name)
{
    holder.set(mm_obtain(MM_LOAD, string(name), nullptr, 0));
    if (holder)
        holder->set_alias(nullptr);
}

void let_go(c_item_ptr_t& holder)
{
    // The alias comes off before the item is let go, so that an item which outlives this holder
    // does not keep pointing at a cube texture.
    if (holder)
        holder->set_alias(nullptr);
    holder.clear();
}

// Makes the reflection item stand for the cube's texture, or for itself again when off. A cube
// that was never made gives a null alias too, the same as off.
void alias(const c_item_ptr_t& reflection, const render_target_t& cube, bool on)
{
    if (reflection)
        reflection->set_alias(on ? cube.texture.get() : nullptr);
}

}  // namespace

game_render_resources_t::~game_render_resources_t()
{
    // The reflections go first, since their aliases point at the cube textures that
    // release_targets drops.
    release_reflections();
    release_targets();
}

// Starts by releasing the old targets, so it can be called again for a new device. Each target
// fails by itself: a missing glow does not stop the cubes.
void game_render_resources_t::create_targets(r_device_t* device, r_context_t* context)
{
    release_targets();
    glow.texture = r_texobj_create(string(GLOW_TEXTURE), glow_description());
    if (!attach_drawable(glow, device))
        error("[game_proc] Glow drawable creation failed.");
    if (glow.texture) {
        glow_material = create_material();
        material_t* record = glow_material ? glow_material->get_material() : nullptr;
        if (record) {
            // Without the effect the material stays without one and shows nothing.
            record->effect.set(r_effect_get(string(GLOW_EFFECT)));
            // The material's slot owns a reference of its own, separate from the one in
            // glow.texture. It is taken before the slot's old texture is released, and when it
            // cannot be taken the slot keeps what it had.
            if (record->effect.get() && glow.texture->add_ref()) {
                if (record->textures[0])
                    record->textures[0]->release();
                record->textures[0] = glow.texture.get();
            }
        }
    }
    // Stays false unless the context answers, so without a context or cube maps only the glow is
    // made and the cube targets remain empty.
    bool cube_maps = false;
    if (!context || !context->get_attribute(ATTRIBUTE_CUBE_MAPS, &cube_maps) || !cube_maps)
        return;
    make_cube(vehicle_cube, device, VEHICLE_CUBE, VEHICLE_CUBE_SIDE,
              "[game_proc] Vehicle reflection cube creation failed.");
    make_cube(generic_cube, device, GENERIC_CUBE, GENERIC_CUBE_SIDE,
              "[game_proc] Generic reflection cube creation failed.");
    make_cube(water_cube, device, WATER_CUBE, WATER_CUBE_SIDE, "[game_proc] Water reflection cube creation failed.");
}

void game_render_resources_t::release_targets()
{
    drop_target(glow);
    // Gives back the reference held by the material's first slot. Clearing the slot keeps anyone
    // still holding the material from reaching or releasing that texture a second time.
    if (material_t* record = glow_material ? glow_material->get_material() : nullptr) {
        if (record->textures[0])
            record->textures[0]->release();
        record->textures[0] = nullptr;
    }
    glow_material.clear();
    drop_target(water_cube);
    drop_target(generic_cube);
    drop_target(vehicle_cube);
}

void game_render_resources_t::obtain_reflections()
{
    obtain(vehicle_reflection, VEHICLE_REFLECTION);
    obtain(generic_reflection, GENERIC_REFLECTION);
    obtain(water_reflection, WATER_REFLECTION);
}

void game_render_resources_t::release_reflections()
{
    let_go(vehicle_reflection);
    let_go(generic_reflection);
    let_go(water_reflection);
}

// The flag is inverted: true takes the aliases away, false points all three reflections at their
// cubes.
void game_render_resources_t::set_reflections(bool off)
{
    alias(vehicle_reflection, vehicle_cube, !off);
    alias(generic_reflection, generic_cube, !off);
    alias(water_reflection, water_cube, !off);
}

// Switches the water reflection alone. It writes the same alias as set_reflections, so whichever
// is called last decides.
void game_render_resources_t::set_environment_map(bool on)
{
    alias(water_reflection, water_cube, on);
}

// Tries the configured path, then FALLBACK_PATH, then settles for LAST_RESORT_PATH without asking
// the device. A setting of 7 is not accepted and becomes 3; if the device refuses 3, the result is
// 1. When the host offers no availability query, the result is 1 whatever the setting.
gfx_path_t select_render_path(r_device_t* device)
{
    gfx_path_t path = gfx_path_t(game_vars::r_path.get_int());
    bool accepted = false;
    for (gfx_path_t known : ACCEPTED_PATHS)
        accepted = accepted || known == path;
    if (!accepted)
        path = FALLBACK_PATH;
    if (gfx_is_path_available && gfx_is_path_available(device, path))
        return path;
    if (gfx_is_path_available && gfx_is_path_available(device, FALLBACK_PATH))
        return FALLBACK_PATH;
    return LAST_RESORT_PATH;
}

// Fills the view from the context's size: a 1280 x 720 surface gives the rectangle {0, 1280, 720,
// 0}. Without a context the size stays zero and the rectangle is empty, while the planes and field
// of view are still set. The view itself must not be null.
void get_default_view(viewport_t* view, r_context_t* context)
{
    int32_t width = 0;
    int32_t height = 0;
    if (context)
        context->get_size(&width, &height);
    const float w = float(width);
    const float h = float(height);
    view->rect = {0.0f, w, h, 0.0f};
    view->near_plane = VIEW_NEAR;
    view->far_plane = VIEW_FAR;
    view->fov = VIEW_FOV;
    view->mirrored = 0;
    // The whole surface is the drawing area, and so its scissor.
    view->use_scissor = 0;
    view->scissor = {0.0f, w, h, 0.0f};
    view->orthographic = 0;
}

}  // namespace morva
