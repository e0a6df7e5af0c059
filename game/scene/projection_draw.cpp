// projection drawing: the upright box of a projector gathered from the world, its texture matrix and drawing it scissored into the game's view
#include "game/scene/projection_draw.h"

#include <algorithm>
#include <utility>

#include "game/management/base_ctrl.h"
#include "game/management/item/kdop_bounds.h"
#include "game/scene/camera.h"
#include "game/scene/projected_texture.h"
#include "game/scene/scene.h"
#include "game/scene/shaderlib.h"
#include "mvcore/math/vec.h"
#include "mvcore/matrix_c/matrix_functions.h"
#include "mvshared/render/r_view.h"

namespace morva {

// Gathers the items around a projector's upright box and draws its texture over them, cut to a
// rectangle of the view. The projector keeps the receivers between calls; the functions here hold
// no state of their own. Corners from the gathering can go through the view matrix and the clip
// function, whose x, y, z and w come back undivided. The screen rectangle expects x and y from -1
// to 1, so dividing by w is left to the caller.
void projection_gather(vec3 corners[8], projected_texture* projector, const vec3& centre, const quat_t& orientation,
                       float dt)
{
    kdop_node_t bounds = kdop_empty();
    for (unsigned i = 0; i < 8; ++i) {
        const vec3 flat((i & 1) ? projector->box_max.x : projector->box_min.x, 0.0f,
                        (i & 4) ? projector->box_max.z : projector->box_min.z);
        corners[i] = orientation.rotate(flat) + centre;
        // Corner 5 (binary 101) takes maximum x, minimum y and maximum z.
        corners[i].y += (i & 2) ? projector->box_max.y : projector->box_min.y;
        kdop_add_point(&bounds, corners[i]);
    }
    if (base_ctrl_u* world = base_ctrl_current())
        world->query_items_at(bounds, projector);
    // Ageing follows the query because an offered item's age restarts at 0; the bounds come last
    // so that receivers dropped here no longer widen them.
    projector->update(dt);
    projector->update_bounds();
}

void projection_texture_matrix(mat4* texture, const projected_texture* projector, const vec3& centre,
                               const quat_t& orientation)
{
    placement_t(centre, orientation).compute_inverse_matrix(texture);
    matrix_scale_right(texture, projector->texture_scale);
    matrix_translate_right(texture, vec3(0.5f, 0.5f, 0.5f));
    // Entries 4 to 7 and 8 to 11 are whole rows. With no turn, centre 0 and scale 1, the point
    // (0.25, 0, -0.25) gives (0.75, 0.5, 0.25) before the exchange and (0.75, 0.25, 0.5) after it.
    for (unsigned c = 0; c < 4; ++c)
        std::swap((*texture)[4 + c], (*texture)[8 + c]);
}

mat4 projection_view_matrix(const viewport_t& view)
{
    // This placement at the origin stays in use when there is no world or its active unit is not a
    // base_camera.
    placement_t eye(vec3(0.0f, 0.0f, 0.0f), quat_t(1.0f, 0.0f, 0.0f, 0.0f));
    base_ctrl_u* world = base_ctrl_current();
    unit_base_t* unit = world ? world->active_camera.get() : nullptr;
    if (unit && unit_system_t::inherits_from(unit->get_descriptor(), &base_camera::unit_descriptor))
        eye = static_cast<base_camera*>(unit)->get_placement();
    mat4 inverse_eye, projection, view_projection;
    eye.compute_inverse_matrix(&inverse_eye);
    view.get_matrix(&projection);
    mult_matrix_matrix(&view_projection, inverse_eye, projection);
    return view_projection;
}

vec4 projection_clip(const mat4& m, const vec3& p)
{
    vec4 out;
    for (unsigned r = 0; r < 4; ++r)
        out[r] = m[4 * r] * p.x + m[4 * r + 1] * p.y + m[4 * r + 2] * p.z + m[4 * r + 3];
    return out;
}

bool projection_screen_rect(rect_t* rect, const viewport_t& view, const vec3* images, unsigned count)
{
    const float view_x0 = std::min(view.rect.left, view.rect.right), view_x1 = std::max(view.rect.left, view.rect.right);
    const float view_y0 = std::min(view.rect.top, view.rect.bottom), view_y1 = std::max(view.rect.top, view.rect.bottom);
    // The limits start inside out, so a count of 0 leaves them crossed and ends in false below.
    float x0 = 1e30f, x1 = -1e30f, y0 = 1e30f, y1 = -1e30f;
    for (unsigned i = 0; i < count; ++i) {
        const float px = (images[i].x + 1.0f) * 0.5f * (view_x1 - view_x0);
        const float py = (images[i].y + 1.0f) * 0.5f * (view_y1 - view_y0);
        x0 = std::min(x0, px);
        x1 = std::max(x1, px);
        y0 = std::min(y0, py);
        y1 = std::max(y1, py);
    }
    x0 = std::max(x0, view_x0);
    x1 = std::min(x1, view_x1);
    y0 = std::max(y0, view_y0);
    y1 = std::min(y1, view_y1);
    if (!(x0 < x1 && y0 < y1)) {
        *rect = rect_t{0.0f, 0.0f, 0.0f, 0.0f};
        return false;
    }
    const bool upward = view.rect.top > view.rect.bottom;
    *rect = rect_t{x0, x1, upward ? y1 : y0, upward ? y0 : y1};
    return true;
}

void projection_draw(r_context_t* context, const viewport_t& view, projected_texture* projector, const rect_t& rect,
                     const mat4& texture)
{
    viewport_t scissored = view;
    scissored.set_scissor(rect);
    scene_set_projection(&scissored, context);
    gfx_view_push(&scissored);
    projector->draw(texture);
    // The projector only queues its protos, so they must be rendered before the scissored view is
    // popped.
    if (context)
        shaderlib_queue_render_and_flush(context);
    gfx_view_pop();
    scene_set_projection(&view, context);
}

}  // namespace morva
