// map nodes: the points that anchor map items, with their record in the binary map
#include "game/management/item/node_item.h"

#include <cfloat>
#include <cmath>

#include "game/management/base_ctrl.h"
#include "game/management/item/item_dialogs.h"
#include "game/management/item/item_records.h"
#include "game/management/world_extent.h"
#include "mvcore/messages.h"

namespace morva {

MV_UNIT_DEFINE(node_item_u)

namespace {

uint32_t node_counter = 0;

// A squared length this close to 1 is a unit vector already, used as it is to the last bit.
constexpr float UNIT_SQUARED_TOLERANCE = 4.0f * FLT_EPSILON;

// The index a record stores for an item: its index in the controller's item array.
uint32_t index_of(const kdop_item_u* item)
{
    if (!item)
        return ITEM_INDEX_NONE;
    if (base_ctrl_u* controller = base_ctrl_current())
        return static_cast<uint32_t>(controller->get_item_index(item));
    return item->get_item_index();
}

// Points reference at entry item_base + index of the controller's items; an index past
// them is reported and leaves the reference as it was.
void resolve_item(ref_ptr_t<kdop_item_u>* reference, uint32_t index, uint32_t item_base)
{
    if (index == ITEM_INDEX_NONE)
        return;
    base_ctrl_u* controller = base_ctrl_current();
    const uint64_t slot = uint64_t(item_base) + index;
    if (!controller || slot >= controller->items.count()) {
        error("wrong item index");
        return;
    }
    *reference = controller->items.get(static_cast<unsigned>(slot));
}

}  // namespace

bool is_node_direction(const vec3& d)
{
    const float squared = d.x * d.x + d.y * d.y + d.z * d.z;
    return std::isnormal(squared) && squared <= NODE_DIRECTION_MAX_LENGTH * NODE_DIRECTION_MAX_LENGTH;
}

vec3 node_item_u::unit_direction() const
{
    const float squared = direction.length_squared();
    if (!std::isnormal(squared) || std::fabs(squared - 1.0f) <= UNIT_SQUARED_TOLERANCE)
        return direction;
    return direction * (1.0f / std::sqrt(squared));
}

uint32_t node_item_u::next_serial()
{
    return node_counter++;
}

void node_item_u::destroy()
{
    backward_item.clear();
    forward_item.clear();
    unit_base_t::destroy();
}

void node_item_u::copy_from(const node_item_u* node)
{
    if (!node)
        return;
    position = node->position;
    direction = node->direction;
    flags = node->flags;
    road_name_index = node->road_name_index;
}

bool node_item_u::save(file_t& file)
{
    bool ok = record_write_vec3(file, position);
    ok = record_write_vec3(file, direction) && ok;
    ok = record_write_u32(file, index_of(backward_item.get())) && ok;
    ok = record_write_u32(file, index_of(forward_item.get())) && ok;
    ok = record_write_u32(file, flags) && ok;
    ok = record_write_u8(file, road_name_index) && ok;
    return ok;
}

bool node_item_u::load(file_t& file, uint32_t item_base)
{
    uint32_t backward = ITEM_INDEX_NONE;
    uint32_t forward = ITEM_INDEX_NONE;
    bool ok = record_read_vec3(file, &position);
    ok = record_read_vec3(file, &direction) && ok;
    const bool have_backward = record_read_u32(file, &backward);
    if (have_backward)
        resolve_item(&backward_item, backward, item_base);
    const bool have_forward = record_read_u32(file, &forward);
    if (have_forward)
        resolve_item(&forward_item, forward, item_base);
    ok = have_backward && have_forward && ok;
    ok = record_read_u32(file, &flags) && ok;
    ok = record_read_u8(file, &road_name_index) && ok;
    // Everything on the node is placed from it: a node lies within the world.
    if (const char* fault = ok ? world_position_fault(position) : nullptr) {
        error("[game] A node of the map file '%s' lies at (%g, %g, %g), %s.", file.get_path().c_str(),
              double(position.x), double(position.y), double(position.z), fault);
        return false;
    }
    if (ok && !is_node_direction(direction)) {
        error("[game] A node of the map file '%s' points along (%g, %g, %g), which is no direction.",
              file.get_path().c_str(), double(direction.x), double(direction.y), double(direction.z));
        return false;
    }
    return ok;
}

int32_t node_item_u::edit_properties()
{
    // The node dialog; a changed road name is passed on along the road by the editor.
    item_dialogs_t* dialogs = item_dialogs();
    return dialogs ? dialogs->node_dialog(*this) : 0;
}

}  // namespace morva
