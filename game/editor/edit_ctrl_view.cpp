// editor view: how the editor numbers references, where it looks from, and the view box of the top camera
#include <cmath>
#include <numbers>

#include "game/editor/edit_camera.h"
#include "game/editor/edit_ctrl.h"
#include "game/game_proc.h"
#include "game/management/item/kdop_bounds.h"
#include "game/management/item/kdop_item.h"
#include "game/management/item/node_item.h"
#include "mvcore/matrix_c/matrix_kernels.h"
#include "mvshared/render/r_matrix.h"
#include "mvshared/render/r_view.h"

namespace morva {

namespace {

// The top camera's far rectangle lies at its height times this, at least at the minimum.
constexpr float TOP_VIEW_FAR_FACTOR = 1.2f;
// Up to a height of 500 the minimum wins: 100 * 1.2 is 120, so 600 is used, while a height of 1000
// gives 1200.
constexpr float TOP_VIEW_FAR_MINIMUM = 600.0f;

// Walks the array comparing raw pointers and gives the first match. A null object skips the loop
// and yields -1, like an object that isn't in the array.
template <class object_t, class array_t>
int32_t position_in(const array_t& array, const object_t* object)
{
    for (unsigned i = 0; object && i < array.count(); ++i)
        if (array[i].raw() == object)
            return int32_t(i);
    return -1;
}

// The proportions of the game's drawing surface (the viewport's without a game context).
float surface_width_per_height(const viewport_t& view)
{
    float width = view.rect.right - view.rect.left;
    float height = view.rect.top - view.rect.bottom;
    game_proc_t* process = game_proc_t::get();
    if (process && process->context) {
        int32_t w = 0, h = 0;
        process->context->get_size(&w, &h);
        width = float(w);
        height = float(h);
    }
    // The rectangle's top may be above or below its bottom in value, so the sign is dropped. A
    // zero height gives 1 instead of a division by zero.
    return height != 0.0f ? std::fabs(width / height) : 1.0f;
}

}  // namespace

// The answer depends on index_mode, which the writer sets around its work: save_editor_map uses
// INDEX_STORED, export_selection INDEX_EXPORT, and both go back to INDEX_SEARCH. The export and
// search modes walk a whole list for each call.
int32_t edit_ctrl_u::get_item_index(const kdop_item_u* item) const
{
    if (!item)
        return -1;
    switch (index_mode) {
    case INDEX_STORED: return base_ctrl_u::get_item_index(item);
    case INDEX_EXPORT: return position_in(export_items, item);
    case INDEX_SEARCH: return position_in(items, item);
    default: return -1;
    }
}

int32_t edit_ctrl_u::get_node_index(const node_item_u* node) const
{
    if (!node)
        return -1;
    switch (index_mode) {
    case INDEX_STORED: return base_ctrl_u::get_node_index(node);
    case INDEX_EXPORT: return position_in(export_nodes, node);
    case INDEX_SEARCH: return position_in(nodes, node);
    default: return -1;
    }
}

bool edit_ctrl_u::is_cut_by_cut_plane(kdop_item_u* item)
{
    return is_top_camera_current() ? false : base_ctrl_u::is_cut_by_cut_plane(item);
}

// With a current camera this points into that camera, so the caller sees its later moves and must
// not keep the pointer beyond the camera's life.
const vec3* edit_ctrl_u::get_view_position() const
{
    const edit_camera_u* now = camera();
    return now ? &now->placement_position : base_ctrl_u::get_view_position();
}

quat_t edit_ctrl_u::get_view_orientation() const
{
    const edit_camera_u* now = camera();
    // Only the free camera supplies its own orientation; the other kinds take the base's, although
    // get_view_position uses the placement of any current camera.
    if (now && now->kind == EDIT_CAMERA_FREE)
        return now->placement_orientation;
    return base_ctrl_u::get_view_orientation();
}

bool edit_ctrl_u::view_from_high_above() const
{
    const edit_camera_u* now = camera();
    return now && now->kind == EDIT_CAMERA_TOP && now->get_zoom() > 0.1f;
}

// For the top camera the view is reduced to one box around the eye and the four corners of the far
// rectangle. Other cameras, or a missing viewport, leave the work to the base.
void edit_ctrl_u::update_view_frustum()
{
    const edit_camera_u* now = camera();
    const viewport_t* view = gfx_view_get();
    if (!now || now->kind != EDIT_CAMERA_TOP || !view) {
        base_ctrl_u::update_view_frustum();
        return;
    }
    const vec3 eye = now->placement_position;
    const float far = std::fmax(eye.y * TOP_VIEW_FAR_FACTOR, TOP_VIEW_FAR_MINIMUM);
    // The field of view is a full angle in degrees, so dividing by 360 instead of 180 gives half
    // of it in radians: 60 degrees becomes pi / 6, and at a distance of 600 that makes about 346.
    const float a = far * std::tan(view->fov * std::numbers::pi_v<float> / 360.0f);
    const float b = a * surface_width_per_height(*view);
    vec3 corners[4] = {vec3(a, b, -far), vec3(-a, b, -far), vec3(-a, -b, -far), vec3(a, -b, -far)};
    // The corners are transformed in place from camera space, where the view runs along negative
    // z, so they can be compared with the eye.
    fptr_mult_point_matrix_fast(corners, corners, gfx_camera_inverse(), 4, sizeof(vec3), sizeof(vec3));
    // Starting from the eye makes the box hold the whole pyramid, not just its far rectangle.
    vec3 low = eye, high = eye;
    for (const vec3& c : corners) {
        low = vec3(std::fmin(low.x, c.x), std::fmin(low.y, c.y), std::fmin(low.z, c.z));
        high = vec3(std::fmax(high.x, c.x), std::fmax(high.y, c.y), std::fmax(high.z, c.z));
    }
    kdop_node_t box = kdop_empty();
    for (unsigned k = 0; k < 3; ++k) {
        box.minimum[k] = low[k];
        box.maximum[k] = high[k];
    }
    // Axes 3 and 4 are the diagonals (x + z) / 2 and (x - z) / 2. A difference is smallest at low
    // x and high z: for x 0 to 10 and z 2 to 6, axis 3 runs from 1 to 8 and axis 4 from -3 to 4.
    box.minimum[3] = (low.x + low.z) * 0.5f;
    box.maximum[3] = (high.x + high.z) * 0.5f;
    box.minimum[4] = (low.x - high.z) * 0.5f;
    box.maximum[4] = (high.x - low.z) * 0.5f;
    for (unsigned k = 0; k < VIEW_CLASS_COUNT; ++k) {
        view_bounds[k] = box;
        wide_view_bounds[k] = box;
    }
    camera_position = eye;
}

// Two boxes are apart as soon as one axis separates them. Bounds that merely touch the view box
// count as inside.
bool edit_ctrl_u::kdop_outside_class_bounds(const kdop_node_t& bounds, uint32_t view_class) const
{
    if (!is_top_camera_current())
        return base_ctrl_u::kdop_outside_class_bounds(bounds, view_class);
    // A class beyond the last one uses the last one's box, which keeps the index within the array.
    const kdop_node_t& box = view_bounds[view_class < VIEW_CLASS_COUNT ? view_class : VIEW_CLASS_COUNT - 1];
    for (unsigned axis = 0; axis < KDOP_AXES; ++axis)
        if (bounds.minimum[axis] > box.maximum[axis] || bounds.maximum[axis] < box.minimum[axis])
            return true;
    return false;
}

}  // namespace morva
