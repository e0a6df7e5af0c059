// player truck actor decals: the shadow and headlight projectors, their screen rectangles and texture matrices, and drawing them
#include <algorithm>
#include <cmath>

#include "game/actors/actor_common.h"
#include "game/actors/game_actor.h"
#include "game/game_proc.h"
#include "game/physics/physics_shape.h"
#include "game/scene/projection_draw.h"
#include "game/vehicle/physics_vehicle_4wheel.h"
#include "game/vehicle/trailer.h"
#include "mvcore/math/frustum.h"
#include "mvcore/mvutils/ufs/fs.h"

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
projected_texture* make_projector(unit_system_t* units, owner_ptr_t<projected_texture>& slot, const char* material,
                                  bool* found)
{
    // A missing file only lowers the flag; the projector is still made, and it is the flag that
    // keeps the render methods from drawing it.
    if (!fs_file_exists(string(material), FS_REALM_UFS)) {
        // The static is shared by all calls, so only the first missing material is ever named in
        // the log.
        static bool reported = false;
        if (!reported)
            message("The projection material %s is not in the game's files: the truck's shadow and beams are "
                    "left out.",
                    material);
        reported = true;
        *found = false;
    }
    slot.clear();
    slot.set(units->create_unit(projected_texture::unit_descriptor));
    if (projected_texture* made = slot.get())
        made->set_material(string(material));
    return slot.get();
}

}  // namespace

void game_actor_u::create_projectors()
{
    unit_system_t* units = get_system();
    // One flag serves all three materials: a single missing file switches off the truck's shadow
    // and both beams. It is raised again here so that every new creation is judged afresh.
    projection_materials_found = true;
    bool* found = &projection_materials_found;
    if (projected_texture* shadow = make_projector(units, shadow_projector, "/material/decal/proj_shadow.mat", found))
        shadow->offset = vec3(0.0f, 0.0f, 0.0f);
    if (projected_texture* low = make_projector(units, low_beam_projector, "/material/decal/beam_lo.mat", found)) {
        low->box_min = LOW_BEAM_MIN;
        low->box_max = LOW_BEAM_MAX;
        low->texture_scale = LOW_BEAM_SCALE;
    }
    if (projected_texture* high = make_projector(units, high_beam_projector, "/material/decal/beam_hi.mat", found)) {
        high->box_min = HIGH_BEAM_MIN;
        high->box_max = HIGH_BEAM_MAX;
        high->texture_scale = HIGH_BEAM_SCALE;
    }
    // The shadow's box and the beams' offsets depend on the truck's size, so they are set only
    // once the projectors exist.
    fit_projectors();
}

void game_actor_u::fit_projectors()
{
    const physics_vehicle_4wheel_u* t = live_truck();
    const vec3 size = t ? t->get_size() : vec3(0.0f, 0.0f, 0.0f);
    if (projected_texture* shadow = shadow_projector.get()) {
        // For a truck 2.5 m wide, 4 m high and 8 m long the box runs from -1.75 to 1.75 in x, -30
        // to 4 in y and -8 to 8 in z, and the texture scales become 1 / 3.75 and 1 / 10.64.
        shadow->box_min = vec3(-0.7f * size.x, -30.0f, -size.z);
        shadow->box_max = vec3(0.7f * size.x, size.y, size.z);
        // A truck without size keeps the unit scale rather than dividing by zero.
        shadow->texture_scale = vec3(size.x > 0.0f ? 1.0f / (1.5f * size.x) : 1.0f, 1.0f,
                                     size.z > 0.0f ? 1.0f / (1.33f * size.z) : 1.0f);
    }
    // Forward is -z. With a length of 8 m the offset is 1 - 19 = -18, so the 30 m deep box reaches
    // from -33 to -3 and begins 1 m inside the truck's front at -4. The 30 here and the 70 below
    // must match the depths of the beam boxes.
    if (projected_texture* low = low_beam_projector.get())
        low->offset = vec3(0.0f, 0.0f, 1.0f - 0.5f * (size.z + 30.0f));
    if (projected_texture* high = high_beam_projector.get())
        high->offset = vec3(0.0f, 0.0f, 1.0f - 0.5f * (size.z + 70.0f));
}

// Finds the screen rectangle the projector's box covers and the matrix for its texture. The matrix
// is written even when the result is false, but the caller should draw only on true.
bool game_actor_u::prepare_projection(rect_t* rect, mat4* texture, const viewport_t& view,
                                      projected_texture* projector, const vec3& position)
{
    const quat_t orientation = get_vehicle_orientation();
    vec3 corners[8];
    projection_gather(corners, projector, position, orientation, actor::frame_time());
    const mat4 view_projection = projection_view_matrix(view);
    const plane_t near_plane = r_extract_near_plane(view_projection);

    // The corners in front of the near plane, and where the 12 edges cross it.
    vec3 points[8 + 12];
    unsigned count = 0;
    for (unsigned i = 0; i < 8; ++i) {
        if (near_plane.get_signed_distance(corners[i]) >= 0.0f)
            points[count++] = corners[i];
        // The bits of a corner's index stand for the box's axes, so two corners one bit apart
        // share an edge. Taking only clear bits visits each edge once: corner 0 leads to 1, 2 and
        // 4, corner 3 only to 7. The crossing is written into the next free slot and counts only
        // when the call succeeds, so the 20 places suffice.
        for (unsigned axis = 1; axis < 8; axis <<= 1)
            if (!(i & axis) && near_plane.intersection(corners[i], corners[i | axis], &points[count]))
                ++count;
    }
    // Every point projected with x and y clamped to the view's edges (plus or minus |w|).
    vec3 images[8 + 12];
    for (unsigned i = 0; i < count; ++i) {
        const vec4 clip = projection_clip(view_projection, points[i]);
        // The absolute value keeps the clamp's lower bound below its upper one when w is negative.
        // A point with x 6 and w 2 is clamped to 2 and lands on the edge at 1.
        const float w = std::fabs(clip.w);
        images[i] = vec3(std::clamp(clip.x, -w, w) / clip.w, std::clamp(clip.y, -w, w) / clip.w, 0.0f);
    }
    const bool covered = projection_screen_rect(rect, view, images, count);
    projection_texture_matrix(texture, projector, position, orientation);
    return covered;
}

namespace {

// The projector drawn inside its rectangle of the game's view.
void draw_projection(game_actor_u* actor, r_context_t* context, projected_texture* projector, const vec3& position)
{
    game_proc_t* process = game_proc_t::get();
    if (!process || !projector)
        return;
    rect_t rect;
    mat4 texture;
    if (actor->prepare_projection(&rect, &texture, process->view, projector, position))
        projection_draw(context, process->view, projector, rect, texture);
}

}  // namespace

void game_actor_u::render_shadow_projection(r_context_t* context)
{
    // The trailer casts its own shadow first (a double trailer also its second's).
    if (trailer_actor_u* held = trailer.get())
        held->draw_shadow(context);
    physics_vehicle_4wheel_u* t = live_truck();
    // These conditions hold back only the truck's own shadow; the trailer's has been drawn by now,
    // whatever the camera mode.
    if (!t || !projection_materials_found || camera_mode == CAMERA_MODE_INTERIOR || camera_mode == CAMERA_MODE_BUMPER)
        return;
    projected_texture* shadow = shadow_projector.get();
    if (!shadow)
        return;
    const quat_t orientation = get_vehicle_orientation();
    // The shadow hangs on the first body shape where there is one, else on the truck's placement.
    // The offset is in the truck's axes and has to be turned into the world's before it is added.
    const vec3 body = t->body_shapes.count() ? t->body_shapes[0]->get_world_position() : t->get_placement().position;
    draw_projection(this, context, shadow, body + orientation.rotate(shadow->offset));
}

void game_actor_u::render_headlight_projection(r_context_t* context)
{
    // The camera mode is not asked here, unlike for the shadow, so the beams are also drawn in the
    // interior and bumper views.
    if (!lights_on || !projection_materials_found || !live_truck())
        return;
    // Only one beam is drawn at a time, the high one replacing the low one rather than adding to
    // it.
    projected_texture* beam = low_beam ? low_beam_projector.get() : high_beam_projector.get();
    if (!beam)
        return;
    const placement_t at = get_vehicle_placement();
    draw_projection(this, context, beam, at.position + at.orientation.rotate(beam->offset));
}

}  // namespace morva
