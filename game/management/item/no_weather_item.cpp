// no-weather areas: rectangles around a node where rain and snow do not fall, tracked by the environment
#include "game/management/item/no_weather_item.h"
#include "game/management/item/items.h"

#include "game/management/base_ctrl.h"
#include "game/management/item/item_dialogs.h"
#include "game/management/item/item_records.h"
#include "game/management/item/kdop_bounds.h"
#include "game/management/item/world_item_nodes.h"
#include "game/render/debug_lines.h"
#include "game/scene/environment.h"
#include "mvcore/matrix_c/matrix_kernels.h"
#include "mvcore/units/unit_system.h"

namespace morva {

// Keeps rain and snow out of a rectangle laid around one map node. The size and the node come from
// the map record or the editor, and the rectangle's position is read from the node on each call,
// so moving the node moves the area. The environment of the current world learns through the
// visibility calls when the area comes into play and when it goes. A point test answers for single
// positions, and without a node the area contains nothing and has empty bounds.
MV_UNIT_DEFINE(no_weather_item_u)

namespace {

// The bounds reach this far above and below the node.
constexpr float NO_WEATHER_HALF_HEIGHT = 100.0f;

// Null both when no world is current and when the world has no environment, so the callers need
// one test.
environment_u* world_environment()
{
    base_ctrl_u* world = base_ctrl_current();
    return world ? world->environment.get() : nullptr;
}

}  // namespace

// The descriptor check comes before the cast, so a unit of a derived class passes as well and a
// dead unit gives null.
const no_weather_item_u* as_no_weather_item(const kdop_item_u* item)
{
    return item && item->is_alive() &&
                   unit_system_t::inherits_from(item->get_descriptor(), &no_weather_item_u::unit_descriptor)
               ? static_cast<const no_weather_item_u*>(item)
               : nullptr;
}

void no_weather_item_u::destroy()
{
    node.clear();
    kdop_item_u::destroy();
}

// The call stands left of && so that a failed write does not skip the later ones. load() reads the
// same order but without the type id, so both change together.
bool no_weather_item_u::save(file_t& file)
{
    bool ok = record_write_u32(file, get_type());
    ok = kdop_item_u::save(file) && ok;
    ok = record_write_f32(file, width) && ok;
    ok = record_write_f32(file, height) && ok;
    ok = record_write_i32(file, item_record_node_index(node.get())) && ok;
    return ok;
}

bool no_weather_item_u::load(file_t& file, uint32_t node_base)
{
    bool ok = kdop_item_u::load(file, node_base);
    ok = record_read_f32(file, &width) && ok;
    ok = record_read_f32(file, &height) && ok;
    int32_t index = -1;
    if (record_read_i32(file, &index))
        ok = item_record_node(&node, "No weather", *this, index, node_base) && ok;
    else
        ok = false;
    return ok;
}

node_item_u* no_weather_item_u::get_node(uint32_t) const
{
    return node.get();
}

void no_weather_item_u::set_node(uint32_t, node_item_u* n)
{
    node = n;
}

void no_weather_item_u::link_nodes(node_item_u* a, node_item_u*)
{
    node = a;
    item_mark_start_node(this, a);
}

int32_t no_weather_item_u::edit_properties(uint32_t mode)
{
    if (mode != 0)
        return -1;
    item_dialogs_t* dialogs = item_dialogs();
    return dialogs ? dialogs->item_dialog(*this, false) : 0;
}

// With the node at x 10, z 20, width 100 and height 60, the area spans x from -40 to 60 and z from
// -10 to 50.
bool no_weather_item_u::contains_point(const vec3& p) const
{
    const node_item_u* centre = node.get();
    if (!centre)
        return false;
    const vec3& c = centre->position;
    return c.x - width * 0.5f <= p.x && p.x <= c.x + width * 0.5f && c.z - height * 0.5f <= p.z &&
           p.z <= c.z + height * 0.5f;
}

// Adds the eight corners of the box. A node at y 5 gives bounds from y -95 to 105.
void no_weather_item_u::update_bounds()
{
    kdop_set_empty(&bounds);
    const node_item_u* centre = node.get();
    if (!centre)
        return;
    const vec3& c = centre->position;
    for (float dx : {-0.5f, 0.5f})
        for (float dz : {-0.5f, 0.5f})
            for (float dy : {-NO_WEATHER_HALF_HEIGHT, NO_WEATHER_HALF_HEIGHT})
                kdop_add_point(&bounds, vec3(c.x + dx * width, c.y + dy, c.z + dz * height));
}

void no_weather_item_u::debug_draw()
{
    const node_item_u* centre = node.get();
    if (!centre)
        return;
    const vec3& c = centre->position;
    const float w = width * 0.5f;
    const float h = height * 0.5f;
    // The fifth corner repeats the first, which closes the strip into a rectangle at the node's
    // height.
    const vec3 corners[5] = {vec3(c.x - w, c.y, c.z - h), vec3(c.x + w, c.y, c.z - h), vec3(c.x + w, c.y, c.z + h),
                             vec3(c.x - w, c.y, c.z + h), vec3(c.x - w, c.y, c.z - h)};
    mat4 identity;
    fptr_matrix_set_identity(&identity);
    debug_lines_add_strip(corners, 5, NO_WEATHER_COLOUR, &identity);
}

void no_weather_item_u::update_visibility(bool)
{
    if (environment_u* environment = world_environment())
        environment->track_no_weather_item(this, false);
}

void no_weather_item_u::release_segment()
{
    if (environment_u* environment = world_environment())
        environment->track_no_weather_item(this, true);
}

// The node is not copied, so this area stays where it is and takes only the other's size and
// flags.
void no_weather_item_u::copy_settings_from(kdop_item_u* item)
{
    const no_weather_item_u* other = as_no_weather_item(item);
    if (!other || other == this)
        return;
    width = other->width;
    height = other->height;
    flags = other->flags;
}

}  // namespace morva
