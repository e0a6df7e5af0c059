// prefab item: its record, its nodes placed from the descriptor, turning, variants, copied settings and the curves drawn for the editor
#include "game/management/item/prefab_item.h"

#include <cmath>

#include "game/management/base_ctrl.h"
#include "game/management/item/item_dialogs.h"
#include "game/management/item/item_records.h"
#include "game/management/item/items.h"
#include "game/management/item/node_item.h"
#include "game/management/item/prefab_desc.h"
#include "game/management/resource_server.h"
#include "game/render/debug_lines.h"
#include "game/segments/segment.h"
#include "mvcore/math/curves.h"
#include "mvcore/math/geometry_points.h"
#include "mvcore/matrix_c/matrix_kernels.h"
#include "mvcore/messages.h"
#include "mvcore/units/unit_system.h"

namespace morva {

// Keeps a prefab in step with its descriptor: reads and writes its map record, places its map
// nodes, turns it and draws its curves. The definition number leads through the current world's
// resource server to the descriptor; without one the node count is 0. Map node i stands for
// descriptor node (origin + i) modulo the count. Map node 0 is the fixed point, and position is
// derived from it and the rotation. Changing the definition, origin or rotation fields alone moves
// nothing: place_nodes must follow, as rotate does.
MV_UNIT_DEFINE(prefab_item_u)

namespace {

// Null until one is set. The pointer is only kept and handed out here, never deleted.
prefab_locator_factory_t* locator_factory = nullptr;

// Curves are drawn as 16 pieces 1 m above the curve, the first in this colour and every
// further piece 0xA00 lower.
constexpr unsigned CURVE_PIECES = 16;
// The step lowers one colour byte by 10 per piece, so the last of the 16 pieces has 0xFF406940.
// More than 26 pieces would borrow from the next byte.
constexpr uint32_t CURVE_COLOUR = 0xFF40FF40u;
constexpr uint32_t CURVE_COLOUR_STEP = 0xA00u;

// Applies only the 3x3 part of the matrix, so it serves directions and points alike; the caller
// adds the offset for a point.
vec3 turn(const mat4& m, const vec3& v)
{
    return vec3(m(0, 0) * v.x + m(0, 1) * v.y + m(0, 2) * v.z, m(1, 0) * v.x + m(1, 1) * v.y + m(1, 2) * v.z,
                m(2, 0) * v.x + m(2, 1) * v.y + m(2, 2) * v.z);
}

// A whole-degree step: the nearest integer, halves to the even one.
int16_t whole_degrees(float value)
{
    // Clamped before the cast, because converting a float outside the int16_t range is undefined:
    // 40000 becomes 32767.
    const float rounded = std::nearbyint(value);
    return rounded > 32767.0f ? 32767 : rounded < -32768.0f ? -32768 : int16_t(rounded);
}

uint32_t wrap(int64_t value, uint32_t n)
{
    // The remainder keeps the sign of value in C++: -1 % 4 is -1, which becomes 3. n must not be
    // 0; the callers test that.
    const int64_t r = value % int64_t(n);
    return uint32_t(r < 0 ? r + n : r);
}

}  // namespace

void prefab_set_locator_factory(prefab_locator_factory_t* factory)
{
    locator_factory = factory;
}

prefab_locator_factory_t* prefab_locator_factory()
{
    return locator_factory;
}

// Null for a null, dead or differently typed item, so callers need just one test.
prefab_item_u* as_prefab(kdop_item_u* item)
{
    return item && item->is_alive() && unit_system_t::inherits_from(item->get_descriptor(), &prefab_item_u::unit_descriptor)
               ? static_cast<prefab_item_u*>(item)
               : nullptr;
}

const prefab_item_u* as_prefab(const kdop_item_u* item)
{
    // The const is cast away only to share the test above; the result is const again.
    return as_prefab(const_cast<kdop_item_u*>(item));
}

const prefab_def_t* prefab_item_u::definition_record() const
{
    // There may be no world, or a world without a server; both lead to null, which descriptor()
    // passes on.
    base_ctrl_u* world = base_ctrl_current();
    const resource_server_u* server = world ? world->resource_server.get() : nullptr;
    return server ? server->get_prefab_def(definition) : nullptr;
}

prefab_desc_u* prefab_item_u::descriptor() const
{
    const prefab_def_t* record = definition_record();
    return record ? record->prefab.get() : nullptr;
}

uint32_t prefab_item_u::get_node_count() const
{
    const prefab_desc_u* desc = descriptor();
    const uint32_t n = desc ? desc->node_count() : 0;
    // The per-node arrays have PREFAB_MAX_NODES slots, and loops up to this count index them
    // without a further test.
    return n < PREFAB_MAX_NODES ? n : PREFAB_MAX_NODES;
}

uint32_t prefab_item_u::descriptor_node(uint32_t i) const
{
    const uint32_t n = get_node_count();
    // The inverse of map_node. With 4 nodes and origin 1, map node 0 is descriptor node 1 and map
    // node 3 is descriptor node 0. The origin is signed, hence the 64-bit sum and wrap.
    return n ? wrap(int64_t(origin) + i, n) : 0;
}

uint32_t prefab_item_u::map_node(uint32_t k) const
{
    const uint32_t n = get_node_count();
    // With 4 nodes and origin 1, descriptor node 0 gives -1, which wraps to map node 3.
    return n ? wrap(int64_t(k) - origin, n) : 0;
}

node_item_u* prefab_item_u::get_node(uint32_t index) const
{
    return index < PREFAB_MAX_NODES ? nodes[index].get() : nullptr;
}

void prefab_item_u::set_node(uint32_t index, node_item_u* node)
{
    if (index < PREFAB_MAX_NODES)
        nodes[index] = node;
}

// Each write stands before "&& ok", so it runs even after an earlier one failed. The type word
// comes first, but load does not read it: it must be consumed before load is called. The node
// count is not stored; load takes it from the descriptor.
bool prefab_item_u::save(file_t& file)
{
    base_ctrl_u* world = base_ctrl_current();
    const uint32_t n = get_node_count();
    bool ok = record_write_u32(file, get_type());
    ok = kdop_item_u::save(file) && ok;
    ok = record_write_u32(file, definition) && ok;
    ok = record_write_u32(file, look) && ok;
    for (uint32_t i = 0; i < n; ++i)
        ok = record_write_i32(file, world ? world->get_node_index(nodes[i].get()) : -1) && ok;
    ok = record_write_u16(file, light_defs) && ok;
    ok = record_write_i16(file, origin) && ok;
    // The order is y, z, x, and load reads it the same way; changing one side alone would swap the
    // angles.
    ok = record_write_i16(file, rot_y) && ok;
    ok = record_write_i16(file, rot_z) && ok;
    ok = record_write_i16(file, rot_x) && ok;
    for (uint32_t i = 0; i < n; ++i) {
        ok = record_write_u32(file, terrain[i]) && ok;
        ok = record_write_u16(file, terrain_material[i]) && ok;
        ok = record_write_f32(file, profile_coef[i]) && ok;
        ok = record_write_u16(file, vegetation[i]) && ok;
    }
    return ok;
}

bool prefab_item_u::load(file_t& file, uint32_t node_base)
{
    bool ok = kdop_item_u::load(file, node_base);
    ok = record_read_u32(file, &definition) && ok;
    ok = record_read_u32(file, &look) && ok;
    // Stops here because a definition that was not read cannot tell the record's length.
    if (!ok)
        return false;
    // The record's length follows the descriptor's node count: without one the rest of
    // the map cannot be found.
    if (!descriptor()) {
        base_ctrl_u* world = base_ctrl_current();
        const resource_server_u* server = world ? world->resource_server.get() : nullptr;
        error("[game] Prefab item %u names prefab definition %u, which has no prefab descriptor (%u prefabs are "
              "defined): the map is refused.",
              get_item_index(), definition, server ? server->prefabs.count() : 0u);
        return false;
    }
    const uint32_t n = get_node_count();
    base_ctrl_u* world = base_ctrl_current();
    // A bad node does not end the loop, so the remaining indices are still read from their proper
    // places, but load then answers false.
    for (uint32_t i = 0; i < n; ++i) {
        int32_t index = -1;
        if (!record_read_i32(file, &index)) {
            ok = false;
            continue;
        }
        // The record counts nodes within its own map file, and node_base shifts that into the
        // world's list: base 100 and index 7 give slot 107. The 64-bit sum cannot wrap, and a
        // negative index is excluded by the next test before the slot matters.
        const uint64_t slot = uint64_t(node_base) + uint64_t(index);
        if (index >= 0 && world && slot >= world->nodes.count()) {
            // Guards the unsigned subtraction when the list is shorter than the base.
            const unsigned file_nodes = world->nodes.count() > node_base ? world->nodes.count() - node_base : 0;
            error("[game] Prefab item %u names node %d, past the %u nodes of its map file.", get_item_index(), index,
                  file_nodes);
            nodes[i].clear();
            ok = false;
            continue;
        }
        ok = item_resolve_node(&nodes[i], index, node_base) && ok;
    }
    ok = record_read_u16(file, &light_defs) && ok;
    ok = record_read_i16(file, &origin) && ok;
    ok = record_read_i16(file, &rot_y) && ok;
    ok = record_read_i16(file, &rot_z) && ok;
    ok = record_read_i16(file, &rot_x) && ok;
    for (uint32_t i = 0; i < n; ++i) {
        ok = record_read_u32(file, &terrain[i]) && ok;
        ok = record_read_u16(file, &terrain_material[i]) && ok;
        ok = record_read_f32(file, &profile_coef[i]) && ok;
        ok = record_read_u16(file, &vegetation[i]) && ok;
    }
    return ok;
}

void prefab_item_u::rotation_matrix(mat4* out) const
{
    // The angles are whole degrees, passed in the order rot_y, rot_x, rot_z. compute_placement
    // builds the orientation from the same order, so that quaternion and matrix agree.
    fptr_matrix_set_rotate(out, ypr_t(float(rot_y), float(rot_x), float(rot_z)));
}

void prefab_item_u::compute_placement()
{
    orientation.set(ypr_t(float(rot_y), float(rot_x), float(rot_z)));
    mat4 r;
    rotation_matrix(&r);
    const prefab_desc_u* desc = descriptor();
    const node_item_u* first = nodes[0].get();
    const vec3 anchor = first ? first->position : vec3(0.0f, 0.0f, 0.0f);
    // Solved so that the turned descriptor node falls on map node 0. Unrotated, with that node at
    // (10, 0, 0) and map node 0 at (100, 0, 50), the position is (90, 0, 50).
    position = anchor - (desc ? turn(r, desc->node_position(descriptor_node(0))) : vec3(0.0f, 0.0f, 0.0f));
}

// Uses the position as last computed but the current angles, so compute_placement must have run
// since the last change.
vec3 prefab_item_u::to_world(const vec3& p) const
{
    mat4 r;
    rotation_matrix(&r);
    return position + turn(r, p);
}

// Only the first node given is used; the others are found or created where the descriptor puts
// them. The definition, origin and rotation must be set beforehand.
void prefab_item_u::link_nodes(node_item_u* a, node_item_u*)
{
    nodes[0] = a;
    if (!a)
        return;
    item_mark_start_node(this, a);
    const prefab_desc_u* desc = descriptor();
    base_ctrl_u* world = base_ctrl_current();
    const uint32_t n = get_node_count();
    if (!desc || !n)
        return;
    mat4 r;
    rotation_matrix(&r);
    const vec3 offset = a->position - turn(r, desc->node_position(descriptor_node(0)));
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t d = descriptor_node(i);
        const vec3 direction = turn(r, desc->node_direction(d));
        // Node 0 stays where it was given, since the offset is measured from it; it only gets its
        // direction.
        if (i == 0) {
            a->direction = direction;
            continue;
        }
        if (!world)
            return;
        // A node already at this place can be reused, which is how the prefab joins a neighbouring
        // item.
        ref_ptr_t<node_item_u> node = world->find_or_create_node(turn(r, desc->node_position(d)) + offset);
        if (!node)
            continue;
        nodes[i] = node.get();
        kdop_item_u* forward = node->forward_item.get();
        // A node's direction is that of its forward item. If that slot is free or its item is
        // dead, the prefab takes it; otherwise it becomes the backward item and the direction is
        // stored reversed.
        if (!forward || !forward->is_alive()) {
            node->forward_item = this;
            node->direction = direction;
        } else {
            node->backward_item = this;
            node->direction = -direction;
        }
    }
    compute_placement();
}

// Moves the nodes the prefab already has; unlike link_nodes it creates none and leaves their item
// links alone.
void prefab_item_u::place_nodes()
{
    const prefab_desc_u* desc = descriptor();
    node_item_u* first = nodes[0].get();
    if (!desc || !first)
        return;
    mat4 r;
    rotation_matrix(&r);
    // Taken before the loop, which writes the position of node 0 as well; that node lands on its
    // old place.
    const vec3 offset = first->position - turn(r, desc->node_position(descriptor_node(0)));
    const uint32_t n = get_node_count();
    for (uint32_t i = 0; i < n; ++i) {
        node_item_u* node = nodes[i].get();
        if (!node)
            continue;
        const uint32_t d = descriptor_node(i);
        node->position = turn(r, desc->node_position(d)) + offset;
        const vec3 direction = turn(r, desc->node_direction(d));
        // The same rule as in link_nodes: reversed where another item is the node's forward item.
        node->direction = node->forward_item.get() == this ? direction : -direction;
    }
    compute_placement();
}

void prefab_item_u::rotate(const vec3& delta, node_item_u*)
{
    // The components cross over: delta.y turns rot_x and delta.x turns rot_y. Each call rounds by
    // itself, so steps of 0.4 degrees never add up. A zero delta still places the nodes again.
    rot_x = int16_t(rot_x + whole_degrees(delta.y));
    rot_y = int16_t(rot_y + whole_degrees(delta.x));
    rot_z = int16_t(rot_z + whole_degrees(delta.z));
    place_nodes();
}

vec3 prefab_item_u::get_node_direction(const node_item_u* node) const
{
    const prefab_desc_u* desc = descriptor();
    const uint32_t n = get_node_count();
    if (!desc || !n || !node)
        return vec3(-1.0f, 0.0f, 0.0f);
    for (uint32_t i = 0; i < n; ++i) {
        if (nodes[i].get() != node)
            continue;
        mat4 r;
        rotation_matrix(&r);
        // The direction as the prefab sees it, never reversed, so it can be the opposite of
        // node->direction.
        return turn(r, desc->node_direction(descriptor_node(i)));
    }
    return vec3(-1.0f, 0.0f, 0.0f);
}

void prefab_item_u::cycle_variant(bool forward)
{
    base_ctrl_u* world = base_ctrl_current();
    const resource_server_u* server = world ? world->resource_server.get() : nullptr;
    const uint32_t count = server ? server->prefabs.count() : 0;
    // Without prefab definitions there is nothing to cycle through.
    if (!count)
        return;
    // Stepping back adds count - 1, which keeps the unsigned sum from going below 0. With 5
    // definitions, 0 goes back to (0 + 5 + 4) % 5 = 4, and 4 goes forward to 0. The first
    // remainder brings a number past the list into range.
    definition = (definition % count + count + (forward ? 1 : count - 1)) % count;
    // The next definition may have fewer nodes, so the old origin need not suit it.
    origin = 0;
}

int32_t prefab_item_u::edit_properties(uint32_t mode)
{
    item_dialogs_t* dialogs = item_dialogs();
    if (!dialogs)
        return 0;
    // The small dialog edits the new-item template; a placed prefab gets the full one and,
    // after it stored or changed the prefab at once (a new definition, node values), is
    // placed again with its definition and rotation.
    const bool small = mode != 0;
    const int32_t result = dialogs->item_dialog(*this, small);
    // Changes made at once count even when the dialog answers less than 1.
    if (!small && (result >= 1 || dialogs->changed_at_once())) {
        // No turn is wanted: the zero delta only makes place_nodes run, and the bounds are then
        // updated from the moved nodes.
        rotate(vec3(0.0f, 0.0f, 0.0f), nullptr);
        update_bounds();
    }
    return result;
}

void prefab_item_u::copy_settings_from(kdop_item_u* item)
{
    prefab_item_u* other = as_prefab(item);
    if (!other || other == this)
        return;
    definition = other->definition;
    look = other->look;
    // Copies all slots, not just the used ones, so no count is needed. The nodes themselves are
    // not copied, and this prefab's nodes stay put until they are placed again.
    for (uint32_t i = 0; i < PREFAB_MAX_NODES; ++i) {
        vegetation[i] = other->vegetation[i];
        terrain_material[i] = other->terrain_material[i];
        profile_coef[i] = other->profile_coef[i];
        terrain[i] = other->terrain[i];
    }
    light_defs = other->light_defs;
    origin = other->origin;
    rot_x = other->rot_x;
    rot_y = other->rot_y;
    rot_z = other->rot_z;
    flags = other->flags;
    view_class = other->view_class;
}

void prefab_item_u::debug_draw()
{
    // The editor leaves the curves out while its camera looks from high above.
    const base_ctrl_u* world = base_ctrl_current();
    if (world && world->view_from_high_above())
        return;
    const prefab_desc_u* desc = descriptor();
    if (!desc)
        return;
    // Node 0 may have moved since the last call, and the curves hang on the position.
    compute_placement();
    mat4 r;
    rotation_matrix(&r);
    mat4 identity;
    // The points are already in world space, so the lines are drawn with an identity matrix.
    fptr_matrix_set_identity(&identity);
    const vec3 up(0.0f, 1.0f, 0.0f);
    for (uint32_t c = 0; c < desc->curve_count(); ++c) {
        const vec3 p0 = position + turn(r, desc->curve_start(c));
        const vec3 p1 = position + turn(r, desc->curve_end(c));
        // The end directions are scaled by a third of the curve's length: a 30 m curve scales them
        // by 10.
        const float third = desc->curve_length(c) / 3.0f;
        const vec3 d0 = turn(r, desc->curve_start_direction(c)) * third;
        const vec3 d1 = turn(r, desc->curve_end_direction(c)) * third;
        vec3 previous = p0 + up;
        uint32_t colour = CURVE_COLOUR;
        // Starts at 1 because the curve's start is already in previous; k = 16 gives parameter 1,
        // the curve's end.
        for (unsigned k = 1; k <= CURVE_PIECES; ++k) {
            vec3 point;
            smooth_curve(p0, d0, p1, d1, float(k) / float(CURVE_PIECES), &point, nullptr);
            // Raised only after the evaluation, since p0 and p1 lie on the curve itself.
            point = point + up;
            debug_lines_add_line(previous, point, colour, &identity);
            previous = point;
            colour -= CURVE_COLOUR_STEP;
        }
    }
}

bool prefab_item_u::is_active() const
{
    // A prefab without a segment counts as inactive.
    return segment && (segment->flags & SEG_ACTIVE);
}

float prefab_item_u::get_shade_factor(const vec3& p) const
{
    // With no segment to ask, the factor is 1.
    return segment ? segment->shadow_light(p) : 1.0f;
}

}  // namespace morva
