// cut planes: vertical walls between two nodes that hide the world behind them from a camera in front
#include "game/management/item/cut_plane_item.h"
#include "game/management/item/items.h"

#include "game/management/item/item_records.h"
#include "game/management/item/kdop_bounds.h"
#include "game/management/item/world_item_nodes.h"
#include "game/render/debug_lines.h"
#include "mvcore/matrix_c/matrix_kernels.h"
#include "mvshared/render/r_matrix.h"

namespace morva {

// Stands a vertical wall on two nodes and tells whether it hides a point from the camera. The
// nodes give three lines in the x-z plane, computed in post_load and again with the bounds; height
// plays no part. update_visibility stores the camera's side of the wall, and is_cut compares a
// point's side with it. A moved node therefore changes the answers only once update_bounds has
// run, and camera_side keeps its old value until the next update_visibility.
MV_UNIT_DEFINE(cut_plane_item_u)

namespace {

// Every slab of the bounds widens by this around each end.
constexpr float CUT_PLANE_MARGIN = 5.0f;
// The new end B stands this far from A in x and in z.
constexpr float NEW_END_OFFSET = 5.0f;

void widen(kdop_node_t* bounds, float by)
{
    for (unsigned axis = 0; axis < KDOP_AXES; ++axis) {
        bounds->minimum[axis] -= by;
        bounds->maximum[axis] += by;
    }
}

}  // namespace

void cut_plane_item_u::destroy()
{
    nodes[0].clear();
    nodes[1].clear();
    kdop_item_u::destroy();
}

bool cut_plane_item_u::save(file_t& file)
{
    // The type id goes out ahead of the base record, but load starts at the base record, so the id
    // must have been read before load is called.
    bool ok = record_write_u32(file, get_type());
    ok = kdop_item_u::save(file) && ok;
    ok = record_write_i32(file, item_record_node_index(nodes[0].get())) && ok;
    ok = record_write_i32(file, item_record_node_index(nodes[1].get())) && ok;
    return ok;
}

bool cut_plane_item_u::load(file_t& file, uint32_t node_base)
{
    bool ok = kdop_item_u::load(file, node_base);
    for (ref_ptr_t<node_item_u>& node : nodes) {
        int32_t index = -1;
        // The second index is read even when the first node could not be had, which keeps the file
        // in step with the record; ok remembers the failure.
        if (record_read_i32(file, &index))
            ok = item_record_node(&node, "Cut plane", *this, index, node_base) && ok;
        else
            ok = false;
    }
    return ok;
}

node_item_u* cut_plane_item_u::get_node(uint32_t index) const
{
    return index < 2 ? nodes[index].get() : nullptr;
}

void cut_plane_item_u::set_node(uint32_t index, node_item_u* node)
{
    if (index < 2)
        nodes[index] = node;
}

void cut_plane_item_u::link_nodes(node_item_u* a, node_item_u*)
{
    nodes[0] = a;
    if (!a)
        return;
    item_mark_start_node(this, a);
    nodes[1] = item_new_node(this, a->position + vec3(NEW_END_OFFSET, 0.0f, NEW_END_OFFSET));
}

void cut_plane_item_u::compute_lines()
{
    // Cleared first, so that both early returns below leave the all-zero lines that classify
    // recognises.
    wall = start = end = cut_line_t{};
    const node_item_u* a = nodes[0].get();
    const node_item_u* b = nodes[1].get();
    if (!a || !b)
        return;
    vec3 d(b->position.x - a->position.x, 0.0f, b->position.z - a->position.z);
    // A wall without length has no extent: every point lies outside it.
    if (!d.normalize())
        return;
    const vec3& pa = a->position;
    const vec3& pb = b->position;
    // With A at (0, 0, 0) and B at (10, 0, 0), d is (1, 0, 0): wall gives z, start gives x and end
    // gives 10 - x. A point at x 4, z 3 gets +1, at z -3 it gets -1, and at x 12 end is -2, so it
    // lies outside.
    wall = {-d.z, d.x, -(-d.z * pa.x + d.x * pa.z)};
    start = {d.x, d.z, -(d.x * pa.x + d.z * pa.z)};
    end = {-d.x, -d.z, d.x * pb.x + d.z * pb.z};
}

int32_t cut_plane_item_u::classify(const vec3& p) const
{
    if (start.value(p) < 0.0f || end.value(p) < 0.0f)
        return 0;
    // A wall without length (all lines zero) answers 0 for every point.
    if (start.a == 0.0f && start.b == 0.0f)
        return 0;
    return wall.value(p) >= 0.0f ? 1 : -1;
}

bool cut_plane_item_u::is_cut(const vec3& p) const
{
    if (camera_side == 0)
        return false;
    // The product is negative only for opposite sides; a point outside the extent classifies as 0
    // and is never cut.
    return classify(p) * camera_side < 0;
}

void cut_plane_item_u::update_bounds()
{
    kdop_set_empty(&bounds);
    if (const node_item_u* a = nodes[0].get())
        kdop_add_point(&bounds, a->position);
    // This widening happens before B is added, and the one below covers both ends, so A gets the
    // margin twice. On a slab where A lies at 0 and B at 20, the range grows from -5..5 to -5..20
    // and ends as -10..25.
    widen(&bounds, CUT_PLANE_MARGIN);
    if (const node_item_u* b = nodes[1].get())
        kdop_add_point(&bounds, b->position);
    widen(&bounds, CUT_PLANE_MARGIN);
    compute_lines();
}

void cut_plane_item_u::debug_draw()
{
    const node_item_u* a = nodes[0].get();
    const node_item_u* b = nodes[1].get();
    if (!a || !b)
        return;
    mat4 identity;
    fptr_matrix_set_identity(&identity);
    debug_lines_add_line(a->position, b->position, CUT_PLANE_COLOUR, &identity);
}

void cut_plane_item_u::update_visibility(bool)
{
    vec3 camera;
    gfx_get_camera(&camera);
    follow_camera(camera);
}

void cut_plane_item_u::copy_settings_from(kdop_item_u* item)
{
    if (!item || item == this || !item->is_alive() || item->get_type() != KIT_cut_plane)
        return;
    flags = item->flags;
    view_class = item->view_class;
}

void cut_plane_item_u::post_load()
{
    compute_lines();
}

}  // namespace morva
