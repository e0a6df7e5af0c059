// city items: the rectangle of a city around one node, naming the city's data unit
#include "game/management/item/city_item.h"

#include "game/management/base_ctrl.h"
#include "game/management/item/career_access.h"
#include "game/management/item/item_data.h"
#include "game/management/item/item_dialogs.h"
#include "game/management/item/item_records.h"
#include "game/management/item/items.h"
#include "game/management/item/node_item.h"
#include "game/render/debug_lines.h"
#include "mvcore/units/unit_system.h"

namespace morva {

// Keeps a city's rectangle as a node, a width and a height, with a reference to the city's data
// unit. The record stores the unit as a name token, which save makes from the unit and load
// resolves again. update_bounds and debug_draw both work out the rectangle from the node's present
// position, so bounds have to be updated after the node or a size changes.
MV_UNIT_DEFINE(city_item_u)

namespace {

// The colour of a city's rectangle among the debug lines.
constexpr uint32_t CITY_LINE_COLOUR = 0xFF2020FF;

}  // namespace

// The live check comes first, so the type of a dead unit is not looked at.
city_item_u* as_city_item(kdop_item_u* item)
{
    return item && item->is_alive() && unit_system_t::inherits_from(item->get_descriptor(), &city_item_u::unit_descriptor)
               ? static_cast<city_item_u*>(item)
               : nullptr;
}

void city_item_u::destroy()
{
    city.clear();
    node.clear();
    kdop_item_u::destroy();
}

// The field order is the record format that load follows. Without a world the node is written as
// -1.
bool city_item_u::save(file_t& file)
{
    base_ctrl_u* world = base_ctrl_current();
    token_t token = 0;
    // A city unit whose name is no token is written as none.
    if (!unit_to_token(&token, city.get()))
        token = 0;
    bool ok = record_write_u32(file, get_type());
    ok = kdop_item_u::save(file) && ok;
    ok = record_write_token(file, token) && ok;
    ok = record_write_f32(file, width) && ok;
    ok = record_write_f32(file, height) && ok;
    ok = record_write_i32(file, world ? world->get_node_index(node.get()) : -1) && ok;
    return ok;
}

bool city_item_u::load(file_t& file, uint32_t node_base)
{
    bool ok = kdop_item_u::load(file, node_base);
    token_t token = 0;
    if (record_read_token(file, &token)) {
        unit_t* unit = token_to_unit(token, string("city"));
        // The name may belong to a unit of another type, so the type is checked before the cast; a
        // mismatch leaves the item without a city but does not fail the load.
        city.set(unit && unit_system_t::inherits_from(unit->get_descriptor(), &city_data_u::unit_descriptor)
                     ? static_cast<city_data_u*>(unit)
                     : nullptr);
    } else {
        // The city stays as it was and the remaining fields are still read, but the load counts as
        // failed.
        ok = false;
    }
    ok = record_read_f32(file, &width) && ok;
    ok = record_read_f32(file, &height) && ok;
    ok = item_read_node(file, &node, node_base) && ok;
    return ok;
}

node_item_u* city_item_u::get_node(uint32_t) const
{
    return node.get();
}

// There is one node, so the index is ignored here and in get_node.
void city_item_u::set_node(uint32_t, node_item_u* n)
{
    node = n;
}

void city_item_u::link_nodes(node_item_u* a, node_item_u*)
{
    node = a;
    item_mark_start_node(this, a);
}

int32_t city_item_u::edit_properties(uint32_t mode)
{
    if (mode != 0)
        return -1;
    item_dialogs_t* dialogs = item_dialogs();
    return dialogs ? dialogs->item_dialog(*this, false) : 0;
}

// Without a node the old bounds stay.
void city_item_u::update_bounds()
{
    const node_item_u* centre = node.get();
    if (!centre)
        return;
    const vec3& c = centre->position;
    const float xmin = c.x - width * 0.5f, xmax = c.x + width * 0.5f;
    const float zmin = c.z - height * 0.5f, zmax = c.z + height * 0.5f;
    bounds.minimum[0] = xmin;
    bounds.maximum[0] = xmax;
    bounds.minimum[1] = c.y - CITY_HALF_HEIGHT;
    bounds.maximum[1] = c.y + CITY_HALF_HEIGHT;
    bounds.minimum[2] = zmin;
    bounds.maximum[2] = zmax;
    // Axes 3 and 4 hold half of x + z and half of x - z, so the smallest x - z pairs xmin with
    // zmax. A node at x = 200, z = 100 with width 100 and height 60 spans x 150 to 250 and z 70 to
    // 130, which gives 110 to 190 on axis 3 and 10 to 90 on axis 4.
    bounds.minimum[3] = (xmin + zmin) * 0.5f;
    bounds.maximum[3] = (xmax + zmax) * 0.5f;
    bounds.minimum[4] = (xmin - zmax) * 0.5f;
    bounds.maximum[4] = (xmax - zmin) * 0.5f;
}

void city_item_u::debug_draw()
{
    const node_item_u* centre = node.get();
    if (!centre)
        return;
    const vec3& c = centre->position;
    const float hw = width * 0.5f, hh = height * 0.5f;
    // The first corner is repeated at the end, so four lines between neighbouring entries close
    // the rectangle.
    const vec3 corners[5] = {vec3(c.x - hw, c.y, c.z - hh), vec3(c.x + hw, c.y, c.z - hh), vec3(c.x + hw, c.y, c.z + hh),
                             vec3(c.x - hw, c.y, c.z + hh), vec3(c.x - hw, c.y, c.z - hh)};
    for (unsigned i = 0; i < 4; ++i)
        debug_lines_add_line(corners[i], corners[i + 1], CITY_LINE_COLOUR, nullptr);
}

// The node is not copied, so the rectangle keeps its place and takes over just the size and city.
void city_item_u::copy_settings_from(kdop_item_u* item)
{
    city_item_u* other = item != this ? as_city_item(item) : nullptr;
    if (!other)
        return;
    city = other->city.get();
    width = other->width;
    height = other->height;
    flags = other->flags;
}

}  // namespace morva
