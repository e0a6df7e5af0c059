// player truck actor decals: the shadow and headlight projectors, their screen rectangles and texture matrices, and drawing them
#include <algorithm>
#include <cmath>

#include "game/actors/actor_common.h"
#include "game/actors/game_actor.h"
#include "game/economy/player.h"
#include "game/game_proc.h"
#include "game/management/base_ctrl.h"
#include "game/management/item/kdop_bounds.h"
#include "game/physics/physics_shape.h"
#include "game/scene/camera.h"
#include "game/scene/scene.h"
#include "game/scene/shaderlib.h"
#include "game/vehicle/physics_vehicle_4wheel.h"
#include "mvcore/math/frustum.h"
#include "mvcore/matrix_c/matrix_functions.h"

namespace morva {

namespace {

// The low beam's box is 25 x 60 x 30 m, the high beam's 60 x 60 x 70 m; their texture
// scales are the inverse widths and depths.
const vec3 LOW_BEAM_MIN(-12.5f, -30.0f, -15.0f);
const vec3 LOW_BEAM_MAX(12.5f, 30.0f, 15.0f);
const vec3 LOW_BEAM_SCALE(0.04f, 1.0f, 0.0333333f);
const vec3 HIGH_BEAM_MIN(-30.0f, -30.0f, -35.0f);
const vec3 HIGH_BEAM_MAX(30.0f, 30.0f, 35.0f);
const vec3 HIGH_BEAM_SCALE(0.0166667f, 1.0f, 0.0142857f);
constexpr int32_t CAMERA_MODE_INTERIOR = 2;
constexpr int32_t CAMERA_MODE_BUMPER = 3;

// A new projector of the material.
projected_texture* make_projector(unit_system_t* units, owner_ptr_t<projected_texture>& slot, const char* material)
{
    slot.clear();
    slot.set(units->create_unit(projected_texture::unit_descriptor));
    if (projected_texture* made = slot.get())
        made->set_material(string(material));
    return slot.get();
}

// The clip-space image of the point under the matrix (row-major, column vectors).
vec4 transform(const mat4& m, const vec3& p)
{
    vec4 out;
    for (unsigned r = 0; r < 4; ++r)
        out[r] = m[4 * r] * p.x + m[4 * r + 1] * p.y + m[4 * r + 2] * p.z + m[4 * r + 3];
    return out;
}

}  // namespace

void game_actor_u::create_projectors()
{
    unit_system_t* units = get_system();
    if (projected_texture* shadow = make_projector(units, shadow_projector, "/material/decal/proj_shadow.mat"))
        shadow->offset = vec3(0.0f, 0.0f, 0.0f);
    if (projected_texture* low = make_projector(units, low_beam_projector, "/material/decal/beam_lo.mat")) {
        low->box_min = LOW_BEAM_MIN;
        low->box_max = LOW_BEAM_MAX;
        low->texture_scale = LOW_BEAM_SCALE;
    }
    if (projected_texture* high = make_projector(units, high_beam_projector, "/material/decal/beam_hi.mat")) {
        high->box_min = HIGH_BEAM_MIN;
        high->box_max = HIGH_BEAM_MAX;
        high->texture_scale = HIGH_BEAM_SCALE;
    }
    fit_projectors();
}

void game_actor_u::fit_projectors()
{
    const physics_vehicle_4wheel_u* t = live_truck();
    const vec3 size = t ? t->get_size() : vec3(0.0f, 0.0f, 0.0f);
    if (projected_texture* shadow = shadow_projector.get()) {
        shadow->box_min = vec3(-0.7f * size.x, -30.0f, -size.z);
        shadow->box_max = vec3(0.7f * size.x, size.y, size.z);
        // A truck without size keeps the unit scale rather than dividing by zero.
        shadow->texture_scale = vec3(size.x > 0.0f ? 1.0f / (1.5f * size.x) : 1.0f, 1.0f,
                                     size.z > 0.0f ? 1.0f / (1.33f * size.z) : 1.0f);
    }
    if (projected_texture* low = low_beam_projector.get())
        low->offset = vec3(0.0f, 0.0f, 1.0f - 0.5f * (size.z + 30.0f));
    if (projected_texture* high = high_beam_projector.get())
        high->offset = vec3(0.0f, 0.0f, 1.0f - 0.5f * (size.z + 70.0f));
}

bool game_actor_u::prepare_projection(rect_t* rect, mat4* texture, const viewport_t& view,
                                      projected_texture* projector, const vec3& position)
{
    const quat_t orientation = get_vehicle_orientation();
    // The box turned about the vertical only: its heights stay upright.
    vec3 corners[8];
    kdop_node_t bounds = kdop_empty();
    for (unsigned i = 0; i < 8; ++i) {
        const vec3 flat((i & 1) ? projector->box_max.x : projector->box_min.x, 0.0f,
                        (i & 4) ? projector->box_max.z : projector->box_min.z);
        corners[i] = orientation.rotate(flat) + position;
        corners[i].y += (i & 2) ? projector->box_max.y : projector->box_min.y;
        kdop_add_point(&bounds, corners[i]);
    }
    if (base_ctrl_u* world = base_ctrl_current())
        world->query_items_at(bounds, projector);
    projector->update(actor::frame_time());
    projector->update_bounds();

    placement_t eye = IDENTITY_PLACEMENT;
    if (base_ctrl_u* world = base_ctrl_current()) {
        unit_base_t* unit = world->active_camera.get();
        if (unit && unit_system_t::inherits_from(unit->get_descriptor(), &base_camera::unit_descriptor))
            eye = static_cast<base_camera*>(unit)->get_placement();
    }
    mat4 inverse_eye, projection, view_projection;
    eye.compute_inverse_matrix(&inverse_eye);
    view.get_matrix(&projection);
    mult_matrix_matrix(&view_projection, inverse_eye, projection);
    const plane_t near_plane = r_extract_near_plane(view_projection);

    // The corners in front of the near plane, and where the 12 edges cross it.
    vec3 points[8 + 12];
    unsigned count = 0;
    for (unsigned i = 0; i < 8; ++i) {
        if (near_plane.get_signed_distance(corners[i]) >= 0.0f)
            points[count++] = corners[i];
        for (unsigned axis = 1; axis < 8; axis <<= 1)
            if (!(i & axis) && near_plane.intersection(corners[i], corners[i | axis], &points[count]))
                ++count;
    }
    if (count == 0) {
        *rect = rect_t{0.0f, 0.0f, 0.0f, 0.0f};
        return false;
    }
    // The view's rectangle may run either way in y (bottom-up views keep top > bottom).
    const float view_x0 = std::min(view.rect.left, view.rect.right), view_x1 = std::max(view.rect.left, view.rect.right);
    const float view_y0 = std::min(view.rect.top, view.rect.bottom), view_y1 = std::max(view.rect.top, view.rect.bottom);
    float x0 = 1e30f, x1 = -1e30f, y0 = 1e30f, y1 = -1e30f;
    for (unsigned i = 0; i < count; ++i) {
        const vec4 clip = transform(view_projection, points[i]);
        const float w = std::fabs(clip.w);
        const float px = (std::clamp(clip.x, -w, w) / clip.w + 1.0f) * 0.5f * (view_x1 - view_x0);
        const float py = (std::clamp(clip.y, -w, w) / clip.w + 1.0f) * 0.5f * (view_y1 - view_y0);
        x0 = std::min(x0, px);
        x1 = std::max(x1, px);
        y0 = std::min(y0, py);
        y1 = std::max(y1, py);
    }
    x0 = std::max(x0, view_x0);
    x1 = std::min(x1, view_x1);
    y0 = std::max(y0, view_y0);
    y1 = std::min(y1, view_y1);
    const bool upward = view.rect.top > view.rect.bottom;
    *rect = rect_t{x0, x1, upward ? y1 : y0, upward ? y0 : y1};

    // World to the projector's frame, scaled to its texture and centred; the rows of y and
    // z change places so that the ground's x and z become u and v.
    placement_t(position, orientation).compute_inverse_matrix(texture);
    matrix_scale_right(texture, projector->texture_scale);
    matrix_translate_right(texture, vec3(0.5f, 0.5f, 0.5f));
    for (unsigned c = 0; c < 4; ++c)
        std::swap((*texture)[4 + c], (*texture)[8 + c]);
    return x0 < x1 && y0 < y1;
}

namespace {

// The projector drawn inside its rectangle of the game's view.
void draw_projection(game_actor_u* actor, r_context_t* context, projected_texture* projector, const vec3& position)
{
    game_proc_t* process = game_proc_t::get();
    if (!process || !projector)
        return;
    viewport_t view = process->view;
    rect_t rect;
    mat4 texture;
    if (!actor->prepare_projection(&rect, &texture, view, projector, position))
        return;
    view.set_scissor(rect);
    scene_set_projection(&view, context);
    gfx_view_push(&view);
    projector->draw(texture);
    if (context)
        shaderlib_queue_render_and_flush(context);
    gfx_view_pop();
    scene_set_projection(&process->view, context);
}

}  // namespace

void game_actor_u::render_shadow_projection(r_context_t* context)
{
    // The trailer's own shadow is drawn here first once trailers draw theirs.
    physics_vehicle_4wheel_u* t = live_truck();
    if (!t || camera_mode == CAMERA_MODE_INTERIOR || camera_mode == CAMERA_MODE_BUMPER)
        return;
    projected_texture* shadow = shadow_projector.get();
    if (!shadow)
        return;
    const quat_t orientation = get_vehicle_orientation();
    const vec3 body = t->body_shapes.count() ? t->body_shapes[0]->get_world_position() : t->get_placement().position;
    draw_projection(this, context, shadow, body + orientation.rotate(shadow->offset));
}

void game_actor_u::render_headlight_projection(r_context_t* context)
{
    if (!lights_on || !live_truck())
        return;
    projected_texture* beam = low_beam ? low_beam_projector.get() : high_beam_projector.get();
    if (!beam)
        return;
    const placement_t at = get_vehicle_placement();
    draw_projection(this, context, beam, at.position + at.orientation.rotate(beam->offset));
}

}  // namespace morva
