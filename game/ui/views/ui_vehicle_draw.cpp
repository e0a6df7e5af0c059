// vehicle preview view: drawing the turntable, the floor plate with the mirrored vehicle, the dim reflection and the showroom lighting
#include "game/management/base_ctrl.h"
#include "game/models/model_object.h"
#include "game/scene/scene.h"
#include "game/scene/shaderlib.h"
#include "game/ui/views/ui_vehicle.h"
#include "game/vehicle/physics_vehicle_4wheel.h"
#include "mvshared/render/r_context.h"
#include "mvshared/render/r_matrix.h"
#include "mvshared/render/r_view.h"
#include "mvshared/ui/ui_manager.h"

namespace morva {

namespace {

constexpr float NEAR_PLANE = 5.0f;
constexpr float FAR_PLANE = 200.0f;
constexpr float FIELD_OF_VIEW = 50.0f;
constexpr float BUTTON_FIELD_OF_VIEW = 25.0f;
// The mask is drawn at the far end of the depth range, so that only the plate's area
// lies behind the cleared depth of 0 for what follows.
constexpr float MASK_DEPTH_MIN = 0.9999f;
// The dim reflection's light: the showroom light's white times this.
constexpr float DIM_REFLECTION = 0.2f;

// The camera of the mirror image below the floor. The scene's mirror flips the world's
// heights through the floor before the camera sees them, so the camera keeps its height:
// negating it as well would mirror the picture about the horizon instead of the floor.
placement_t mirrored_camera(const placement_t& camera)
{
    return camera;
}

void draw_model(model_object_u* model)
{
    if (model)
        model->draw();
}

}  // namespace

void apply_showroom_lighting()
{
    if (pp_scene_light_u* sun = scene_sun_light()) {
        sun->ambient = vec4(0.0f, 0.0f, 0.0f, 0.0f);
        sun->diffuse = vec4(0.0f, 0.0f, 0.0f, 0.0f);
        sun->specular = vec4(0.0f, 0.0f, 0.0f, 0.0f);
        sun->environment = vec4(1.0f, 1.0f, 1.0f, 1.0f);
        pp_scene_light_u::refresh(sun);
    }
    if (pp_truck_light_u* light = scene_truck_light()) {
        light->ambient = vec4(0.9f, 0.9f, 0.9f, 0.0f);
        light->diffuse = vec4(1.0f, 1.0f, 1.0f, 0.0f);
        light->specular = vec4(0.7f, 0.7f, 0.7f, 1.0f);
        // The range 10 to 100: a soft spot exponent, and a cut-off past a spot's 90
        // degrees, which lights all round.
        light->spot_exponent = 10.0f;
        light->spot_cutoff = 180.0f;
        light->attenuation = vec3(1.0f, 0.001f, 0.0f);
        light->set_position_direction(vec3(12.0f, 9.0f, 9.0f), vec3(-1.0f, -0.8f, -0.4f));
    }
}

void ui_vehicle_u::draw_vehicle(r_context_t* rc)
{
    if (physics_vehicle_4wheel_u* truck = m_truck.get()) {
        truck->update_model();
        truck->update_visual();
    }
    if (trailer_u* trailer = m_trailer.get())
        trailer->draw(true);
    // The lit lamps filed their flares with the world that holds the preview, which has
    // drawn its own already (a menu's world draws none): the preview shows no flares and
    // drops them, so the world's list and the flare model's count do not grow each frame.
    if (base_ctrl_u* world = base_ctrl_current())
        world->drop_instance_batches();
    shaderlib_queue_render_and_flush(rc);
}

void ui_vehicle_u::draw_floor(r_context_t* rc, const viewport_t& outer, const placement_t& camera)
{
    // The truck's floor (the trailer's while a trailer is shown).
    const bool trailer = m_trailer.get() != nullptr;
    model_object_u* plate = m_floor[trailer ? FLOOR_TRAILER_PLATE : FLOOR_TRUCK_PLATE].get();
    model_object_u* mask = m_floor[trailer ? FLOOR_TRAILER_MASK : FLOOR_TRUCK_MASK].get();
    model_object_u* overlay = m_floor[trailer ? FLOOR_TRAILER_OVERLAY : FLOOR_TRUCK_OVERLAY].get();
    draw_model(plate);
    shaderlib_queue_render_and_flush(rc);
    // The whole depth buffer to 0: nothing drawn next passes, except where the mask opens it.
    rc->clear(false, true, true);
    rc->clear_depth(0.0f);
    rc->clear(false, true, true);
    rc->clear_depth(1.0f);
    viewport_t mirrored = outer;
    mirrored.set_depth_range(MASK_DEPTH_MIN, 1.0f);
    gfx_view_set(&mirrored);
    rc->viewport(&mirrored);
    draw_model(mask);
    shaderlib_queue_render_and_flush(rc);
    mirrored.set_depth_range(0.0f, 1.0f);
    mirrored.mirrored = 1;
    gfx_view_set(&mirrored);
    apply_showroom_lighting();
    scene_set_projection(&mirrored, rc);
    const placement_t below = mirrored_camera(camera);
    scene_apply_camera(below, rc, false, false, true);
    draw_vehicle(rc);
    gfx_view_set(&outer);
    scene_set_projection(&outer, rc);
    scene_apply_camera(camera, rc, false, false, false);
    draw_model(overlay);
    shaderlib_queue_render_and_flush(rc);
    rc->clear(false, true, true);
}

void ui_vehicle_u::draw_dim_reflection(r_context_t* rc, const viewport_t& outer, const placement_t& camera)
{
    viewport_t mirrored = outer;
    mirrored.mirrored = 1;
    gfx_view_set(&mirrored);
    apply_showroom_lighting();
    scene_set_projection(&mirrored, rc);
    const placement_t below = mirrored_camera(camera);
    scene_apply_camera(below, rc, false, false, true);
    // The showroom's light dimmed: no ambient part, a fifth of its white.
    if (pp_truck_light_u* light = scene_truck_light()) {
        light->ambient = vec4(0.0f, 0.0f, 0.0f, 0.0f);
        light->diffuse = vec4(DIM_REFLECTION, DIM_REFLECTION, DIM_REFLECTION, 0.0f);
    }
    draw_vehicle(rc);
    gfx_view_set(&outer);
    scene_set_projection(&outer, rc);
    scene_apply_camera(camera, rc, false, false, false);
    rc->clear(false, true, true);
    apply_showroom_lighting();
}

void ui_vehicle_u::draw(r_queue_t* queue)
{
    (void)queue;
    r_context_t* rc = ui::context();
    if (!rc || !is_visible())
        return;
    int32_t width = 0, height = 0;
    rc->get_size(&width, &height);
    const viewport_t* current = gfx_view_get();
    viewport_t view;
    if (current)
        view = *current;
    uiref2view(&view.rect, get_coords(), width, height);
    view.orthographic = 0;
    view.near_plane = NEAR_PLANE;
    view.far_plane = FAR_PLANE;
    view.fov = button_mode ? BUTTON_FIELD_OF_VIEW : FIELD_OF_VIEW;
    view.aspect = 0.0f;
    view.use_scissor = 1;
    view.scissor = view.rect;
    gfx_view_push(&view);
    gfx_camera_push();
    apply_showroom_lighting();
    scene_set_projection(&view, rc);

    if (master_id != 0) {
        if (ui_vehicle_u* master = master_view()) {
            camera_offset = master->camera_offset;
            camera_orientation = master->camera_orientation;
            quat_t inverse = camera_orientation;
            inverse.invert();
            const placement_t camera(camera_offset, inverse);
            scene_apply_camera(camera, rc, false, false, false);
            if (plate_visible)
                master->draw_floor(rc, view, camera);
        }
    } else {
        const placement_t camera(camera_offset, camera_orientation);
        if (!button_mode) {
            scene_apply_camera(camera, rc, false, false, false);
            if (plate_visible)
                draw_floor(rc, view, camera);
            else if (shadow_only)
                draw_dim_reflection(rc, view, camera);
        } else {
            rc->clear(false, true, false);
        }
        if (vehicle_visible) {
            scene_apply_camera(camera, rc, false, false, false);
            draw_vehicle(rc);
        }
    }

    gfx_camera_pop();
    gfx_view_pop();
    if (const viewport_t* outer = gfx_view_get())
        scene_set_projection(outer, rc);
}

}  // namespace morva
