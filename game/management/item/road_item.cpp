// road item: its record, its nodes and curve, roadside placements, light zone, the next road and the editor's copy of settings
#include "game/management/item/road_item.h"

#include <cmath>

#include "game/management/base_ctrl.h"
#include "game/management/item/item_dialogs.h"
#include "game/management/item/item_records.h"
#include "game/management/item/items.h"
#include "game/management/item/node_item.h"
#include "game/management/item/sign_item.h"
#include "game/management/item/stamp_item.h"
#include "game/management/item/world_item_nodes.h"
#include "game/management/resource_server.h"
#include "game/segments/segment.h"
#include "mvcore/math/curves.h"
#include "mvcore/messages.h"
#include "mvcore/units/unit_system.h"

namespace morva {

// Holds one road between two nodes: its binary record, the curve through its nodes, the counts the
// builders derive from its length, and the copying of settings between roads. save and load walk
// the same fields in the same order, so a change to one needs the same change in the other.
// link_nodes stores the nodes and the length together; the curve, the step counts and the row
// model count then work from that stored length without measuring again. The terrain-only flag
// decides which step count applies and whether the road has left terrain or signs. Lookups that
// need the world fall back to a plain answer without one.
MV_UNIT_DEFINE(road_item_u)

namespace {

// Turns the record's whole centimetres into metres: a height offset of 250 becomes 2.5.
constexpr float CENTIMETRES = 0.01f;
constexpr float PI = 3.14159265358979f;
// The step factors are single-precision constants, multiplied in double.
constexpr float STEP_FACTOR = 0.06666667f;
// As floats, this and STEP_FACTOR lie slightly above 1/5 and 1/15, so a length that is an exact
// multiple rounds up to one step more: 30 m gives 3 steps, not 2. Replacing the product with a
// division would change the geometry of such roads.
constexpr float HALF_STEP_FACTOR = 0.2f;
constexpr float MIN_LENGTH = 7.5f;
constexpr float HALF_STEP_MIN_LENGTH = 2.5f;

// Writes one side as 28 bytes with no padding, in the order read_side expects. Each call stands
// left of the && so that it still runs after an earlier failure; with ok first, the remaining
// fields would be skipped.
bool write_side(file_t& file, const road_side_t& side)
{
    bool ok = record_write_u16(file, side.railing);
    ok = record_write_i16(file, side.railing_offset) && ok;
    ok = record_write_u16(file, side.model) && ok;
    ok = record_write_i16(file, side.model_offset) && ok;
    ok = record_write_i16(file, side.model_distance) && ok;
    ok = record_write_u16(file, side.terrain_material) && ok;
    ok = record_write_u16(file, side.quad_count) && ok;
    ok = record_write_u16(file, side.terrain_profile) && ok;
    ok = record_write_f32(file, side.profile_coef) && ok;
    ok = record_write_u16(file, side.vegetation) && ok;
    ok = record_write_u16(file, side.sidewalk) && ok;
    ok = record_write_i32(file, side.height_offset) && ok;
    return ok;
}

// The counterpart of write_side. Reading on after a failure means a false answer can come with a
// side that is partly filled.
bool read_side(file_t& file, road_side_t& side)
{
    bool ok = record_read_u16(file, &side.railing);
    ok = record_read_i16(file, &side.railing_offset) && ok;
    ok = record_read_u16(file, &side.model) && ok;
    ok = record_read_i16(file, &side.model_offset) && ok;
    ok = record_read_i16(file, &side.model_distance) && ok;
    ok = record_read_u16(file, &side.terrain_material) && ok;
    ok = record_read_u16(file, &side.quad_count) && ok;
    ok = record_read_u16(file, &side.terrain_profile) && ok;
    ok = record_read_f32(file, &side.profile_coef) && ok;
    ok = record_read_u16(file, &side.vegetation) && ok;
    ok = record_read_u16(file, &side.sidewalk) && ok;
    ok = record_read_i32(file, &side.height_offset) && ok;
    return ok;
}

// The side's fields the copy mask names: bits 0 to 7 the eight 16-bit fields from the
// railing to the terrain profile, then the profile coefficient, the vegetation, the
// sidewalk and the height offset.
void copy_side(road_side_t& to, const road_side_t& from, uint32_t mask)
{
    if (mask & 0x1)
        to.railing = from.railing;
    if (mask & 0x2)
        to.railing_offset = from.railing_offset;
    if (mask & 0x4)
        to.model = from.model;
    if (mask & 0x8)
        to.model_offset = from.model_offset;
    if (mask & 0x10)
        to.model_distance = from.model_distance;
    if (mask & 0x20)
        to.terrain_material = from.terrain_material;
    if (mask & 0x40)
        to.quad_count = from.quad_count;
    if (mask & 0x80)
        to.terrain_profile = from.terrain_profile;
    if (mask & 0x100)
        to.profile_coef = from.profile_coef;
    if (mask & 0x200)
        to.vegetation = from.vegetation;
    if (mask & 0x400)
        to.sidewalk = from.sidewalk;
    if (mask & 0x800)
        to.height_offset = from.height_offset;
}

// The flag groups a copy takes when all of a group's bits are set in the copy flags.
constexpr uint32_t COPY_FLAG_GROUPS[] = {0x3, 0xC, 0x30, 0xC0, 0x300, 0xC00, 0x90000};

// Fresh copies of the units of a list (their class's own copy), into another list
// emptied first. A unit that cannot be copied is left out, reported.
void copy_units(ref_array_t<>& to, const ref_array_t<>& from, const char* what)
{
    // Emptying the target first would also empty the source if both were the same list;
    // copy_settings_from rules that out by returning early for the road itself.
    to.clear();
    for (unsigned i = 0; i < from.count(); ++i) {
        unit_base_t* unit = from.get(i);
        // A null entry takes the same path as a failed clone, so the target can end up shorter
        // than the source, with later units moved up.
        unit_base_t* copy = unit ? unit->clone() : nullptr;
        if (!copy) {
            error("[game] A road's %s could not be copied.", what);
            continue;
        }
        // Until it is stored in the list nothing holds the copy, so it is destroyed here when the
        // list cannot grow. The units copied before it stay.
        if (!to.resize(to.count() + 1)) {
            unit_base_t::destroy_unowned(copy);
            error("[game] No room for a further road %s.", what);
            return;
        }
        to.last() = copy;
    }
}

}  // namespace

// The null and alive tests come before the descriptor is asked for, and the class test before the
// static_cast, which is only valid for a unit of the road class.
road_item_u* as_road(kdop_item_u* item)
{
    return item && item->is_alive() && unit_system_t::inherits_from(item->get_descriptor(), &road_item_u::unit_descriptor)
               ? static_cast<road_item_u*>(item)
               : nullptr;
}

const road_item_u* as_road(const kdop_item_u* item)
{
    // The cast only lets both overloads share one test; nothing is changed through the pointer,
    // and the result is const again.
    return as_road(const_cast<kdop_item_u*>(item));
}

// Pass one report_t bit at a time: with 0x1 already marked, a call with 0x3 answers false and
// leaves 0x2 unmarked. It can be const because the marks are mutable.
bool road_item_u::report_once(uint32_t fault) const
{
    if (reported & fault)
        return false;
    reported |= fault;
    return true;
}

bool road_item_u::save(file_t& file)
{
    base_ctrl_u* world = base_ctrl_current();
    // load does not read this type id; it begins at the base record, so the id must already have
    // been consumed by then.
    bool ok = record_write_u32(file, get_type());
    ok = kdop_item_u::save(file) && ok;
    ok = record_write_u32(file, look) && ok;
    ok = record_write_u32(file, material) && ok;
    // Nodes are stored as indices, since pointers mean nothing in a file; without a world both are
    // written as -1.
    for (const ref_ptr_t<node_item_u>& node : nodes)
        ok = record_write_i32(file, world ? world->get_node_index(node.get()) : -1) && ok;
    ok = write_side(file, right) && ok;
    ok = write_side(file, left) && ok;
    ok = record_write_u16(file, centre_material) && ok;
    ok = record_write_f32(file, length) && ok;
    ok = record_write_u32(file, chain) && ok;
    // The count covers just the entries that as_sign accepts, and the writing loop applies the
    // same test. If the two differed, a reader would take the wrong bytes for the stamp count. The
    // stamps follow the same pattern.
    uint32_t sign_count = 0;
    for (unsigned i = 0; i < signs.count(); ++i)
        sign_count += as_sign(signs.get(i)) ? 1 : 0;
    ok = record_write_u32(file, sign_count) && ok;
    for (unsigned i = 0; i < signs.count(); ++i)
        if (const sign_item_u* sign = as_sign(signs.get(i)))
            ok = sign->save(file) && ok;
    uint32_t stamp_count = 0;
    for (unsigned i = 0; i < stamps.count(); ++i)
        stamp_count += as_stamp(stamps.get(i)) ? 1 : 0;
    ok = record_write_u32(file, stamp_count) && ok;
    for (unsigned i = 0; i < stamps.count(); ++i)
        if (const stamp_item_u* stamp = as_stamp(stamps.get(i)))
            ok = stamp->save(file) && ok;
    return ok;
}

bool road_item_u::load(file_t& file, uint32_t node_base)
{
    bool ok = kdop_item_u::load(file, node_base);
    ok = record_read_u32(file, &look) && ok;
    ok = record_read_u32(file, &material) && ok;
    base_ctrl_u* world = base_ctrl_current();
    for (ref_ptr_t<node_item_u>& node : nodes) {
        int32_t index = -1;
        if (!record_read_i32(file, &index)) {
            // The remaining fields are still read after a bad node, which keeps the file position
            // in step with the record.
            ok = false;
            continue;
        }
        // File indices count from the map file's first node. With node_base 500, index 20 means
        // world slot 520; if the world holds 510 nodes, that is refused and the message names 10
        // nodes. The sum is 64-bit so that it cannot wrap, and a negative index never reaches the
        // error because index >= 0 is tested first.
        const uint64_t slot = uint64_t(node_base) + uint64_t(index);
        if (index >= 0 && world && slot >= world->nodes.count()) {
            // Guards the unsigned subtraction, which would wrap to a huge number if the world held
            // fewer nodes than node_base.
            const unsigned file_nodes = world->nodes.count() > node_base ? world->nodes.count() - node_base : 0;
            error("[game] Road item %u names node %d, past the %u nodes of its map file.", get_item_index(), index,
                  file_nodes);
            node.clear();
            ok = false;
            continue;
        }
        ok = item_resolve_node(&node, index, node_base) && ok;
    }
    ok = read_side(file, right) && ok;
    ok = read_side(file, left) && ok;
    ok = record_read_u16(file, &centre_material) && ok;
    // The length is held to the distance between the nodes once the map's nodes are read.
    ok = record_read_f32(file, &length) && ok;
    ok = record_read_u32(file, &chain) && ok;
    uint32_t sign_count = 0;
    ok = record_read_u32(file, &sign_count) && ok;
    signs.clear();
    // Checked before the loop, so that a damaged count does not start creating signs. After an
    // earlier failure the check is skipped, but the loop then does not run either.
    if (ok && !item_record_count_fits(file, sign_count, SIGN_RECORD_SIZE, "Road", *this))
        return false;
    for (uint32_t i = 0; ok && i < sign_count; ++i) {
        sign_item_u* sign = static_cast<sign_item_u*>(sign_item_u::create_instance(get_system()));
        // The list grows only once the sign exists. A sign that found no place is in no list yet
        // and has to be destroyed by hand.
        if (!sign || !signs.resize(signs.count() + 1)) {
            if (sign)
                unit_base_t::destroy_unowned(sign);
            error("[game] No room for sign %u of road item %u.", i, get_item_index());
            return false;
        }
        // The sign joins the list before reading its record, so the list holds it even if that
        // read fails.
        signs.last() = sign;
        ok = sign->load(file) && ok;
    }
    uint32_t stamp_count = 0;
    ok = record_read_u32(file, &stamp_count) && ok;
    stamps.clear();
    // A failed sign leaves ok false, so no stamp is read from a file position that can no longer
    // be relied on; the old stamps are gone by then.
    for (uint32_t i = 0; ok && i < stamp_count; ++i) {
        stamp_item_u* stamp = static_cast<stamp_item_u*>(stamp_item_u::create_instance(get_system()));
        if (!stamp || !stamps.resize(stamps.count() + 1)) {
            if (stamp)
                unit_base_t::destroy_unowned(stamp);
            error("[game] No room for stamp %u of road item %u.", i, get_item_index());
            return false;
        }
        stamps.last() = stamp;
        ok = stamp->load(file) && ok;
    }
    return ok;
}

node_item_u* road_item_u::get_node(uint32_t index) const
{
    return index < 2 ? nodes[index].get() : nullptr;
}

// Stores the pointer only and ignores an index above 1. Unlike link_nodes it leaves the length as
// it was, and with it the curve and the counts.
void road_item_u::set_node(uint32_t index, node_item_u* node)
{
    if (index < 2)
        nodes[index] = node;
}

void road_item_u::link_nodes(node_item_u* a, node_item_u* b)
{
    nodes[0] = a;
    nodes[1] = b;
    length = link_edge(a, b);
}

int32_t road_item_u::edit_properties(uint32_t)
{
    item_dialogs_t* dialogs = item_dialogs();
    if (!dialogs)
        return 0;
    const int32_t result = dialogs->item_dialog(*this, false);
    if (result != 3)
        return result;
    // "Edit Signs": the road's signs next, except on a terrain-only edge, which has none.
    if (!is_terrain_only())
        dialogs->signs_dialog(*this);
    // The dialog's 3 stays inside this method: the caller gets 1 whether or not the signs dialog
    // was opened.
    return 1;
}

void road_item_u::curve_point(float t, vec3* position, vec3* tangent) const
{
    const node_item_u* a = nodes[0].get();
    const node_item_u* b = nodes[1].get();
    // With one node missing the other's position stands for the whole curve, with none the origin.
    // The tangent is then a fixed unit vector, so callers can still build a rotation from it. The
    // tangent pointer may be null, the position pointer may not.
    if (!a || !b) {
        *position = a ? a->position : b ? b->position : vec3(0.0f, 0.0f, 0.0f);
        if (tangent)
            *tangent = vec3(0.0f, 0.0f, -1.0f);
        return;
    }
    // The node directions are scaled by a third of the stored length, 30 for a 90 m road, so an
    // outdated length bends the curve differently even when the nodes have not moved.
    const float third = length / 3.0f;
    smooth_curve(a->position, a->unit_direction() * third, b->position, b->unit_direction() * third, t, position,
                 tangent);
}

void road_item_u::get_middle_point(vec3* position, vec3* direction) const
{
    curve_point(0.5f, position, direction);
}

placement_t road_item_u::get_roadside_placement(float t, bool left_side) const
{
    vec3 p, d;
    curve_point(t, &p, &d);
    quat_t q;
    q.set_cartes(d);
    base_ctrl_u* world = base_ctrl_current();
    const road_look_t* record = world ? world->road_record_of(this) : nullptr;
    if (!record)
        return placement_t(p, q);
    float lateral, height;
    if (left_side) {
        // Negative because side, below, points to the right of travel. The left half uses reals[0]
        // and the right half reals[1], both added to the shared reals[2].
        lateral = -(record->reals[2] + record->reals[0]);
        height = float(left.height_offset) * CENTIMETRES;
        quat_t turn;
        turn.set_axis_angle(vec3(0.0f, 1.0f, 0.0f), PI);
        // Multiplied on the right, the half turn is made about the placement's own vertical axis
        // before the road's heading is applied, so the left side faces back along the road.
        q = q * turn;
    } else {
        lateral = record->reals[2] + record->reals[1];
        height = float(right.height_offset) * CENTIMETRES;
    }
    // d x (0, 1, 0), not normalised again: shorter than 1 on a slope.
    const vec3 side(-d.z, 0.0f, d.x);
    // Travelling along (0, 0, -1), side is (1, 0, 0), so a lateral of -8 moves the point 8 m
    // towards negative x, the left. The height offset is added straight up, whatever the slope.
    return placement_t(p + side * lateral + vec3(0.0f, height, 0.0f), q);
}

uint32_t road_item_u::get_light_zone() const
{
    base_ctrl_u* world = base_ctrl_current();
    const resource_server_u* server = world ? world->resource_server.get() : nullptr;
    if (!server)
        return 0;
    // A left railing whose definition is not found or has the value 0 does not settle the answer;
    // the right railing is asked next.
    if (left.railing != ROAD_NONE16)
        if (const railing_def_t* railing = server->get_railing_def(left.railing); railing && railing->value)
            return uint32_t(railing->value);
    if (right.railing == ROAD_NONE16)
        return 0;
    const railing_def_t* railing = server->get_railing_def(right.railing);
    return railing ? uint32_t(railing->value) : 0;
}

road_item_u* road_item_u::get_next_road() const
{
    const node_item_u* end = nodes[1].get();
    return end ? as_road(end->forward_item.get()) : nullptr;
}

uint32_t road_item_u::get_road_step_count() const
{
    const bool half = (flags & ROAD_HALF_STEP) != 0;
    // Written as a negated >= so that a NaN length also gives 0. A 42 m road gives 2.8, so 3
    // steps, or 8.4, so 9 with half steps.
    if (!(length >= (half ? HALF_STEP_MIN_LENGTH : MIN_LENGTH)))
        return 0;
    const double steps = std::ceil(double(length) * double(half ? HALF_STEP_FACTOR : STEP_FACTOR));
    // A length no step count holds (a damaged record) builds nothing.
    return steps < double(0xFFFF) ? uint32_t(steps) : 0;
}

uint32_t road_item_u::get_quad_step_count() const
{
    const float size = (flags & ROAD_QUAD_16M) ? 16.0f : (flags & ROAD_QUAD_12M) ? 12.0f : 4.0f;
    // Exactly half a quad still gives 0: with 4 m quads, 2 m builds nothing and 2.1 m builds one.
    // NaN fails the comparison too.
    if (!(length > size * 0.5f))
        return 0;
    // A true division, so exact multiples stay exact here: 12 m in 4 m quads is 3 steps.
    const double steps = std::ceil(double(length) / double(size));
    return steps < double(0xFFFF) ? uint32_t(steps) : 0;
}

uint32_t road_item_u::get_build_step_count() const
{
    return is_terrain_only() ? get_quad_step_count() : get_road_step_count();
}

uint32_t road_item_u::terrain_quads(bool left_side) const
{
    if (left_side && is_terrain_only())
        return 0;
    const uint32_t q = left_side ? left.quad_count : right.quad_count;
    // Limits only the answer; the stored quad_count keeps its value and is saved unchanged.
    return q < ROAD_MAX_QUADS ? q : ROAD_MAX_QUADS;
}

// The result is not rounded: 100 m at a spacing of 4000 cm answers 2.5, and turning that into
// whole models is left to the caller. Testing the spacing first also keeps the division away from
// zero.
double road_item_u::row_model_count(const road_side_t& side) const
{
    if (side.model == ROAD_NONE16 || side.model_distance <= 0)
        return 0.0;
    // Centimetres per metre, in double: a spacing of whole metres divides evenly.
    return double(length) * 100.0 / double(side.model_distance);
}

bool road_item_u::is_active() const
{
    return segment && (segment->flags & SEG_ACTIVE);
}

float road_item_u::get_shade_factor(const vec3& position) const
{
    return segment ? segment->shadow_light(position) : 1.0f;
}

void road_item_u::copy_settings_from(kdop_item_u* item)
{
    road_item_u* other = as_road(item);
    if (!other || other == this)
        return;
    // The mask and the copy flags are those of the source road, not of the road being changed.
    if (other->state & KIS_COPY_MASK_ACTIVE) {
        const uint32_t mask = other->state;
        if (mask & 0x1)
            look = other->look;
        if (mask & 0x2)
            material = other->material;
        // Bits 2 to 13 of the mask belong to the right side and bits 14 to 25 to the left, each
        // moved down to the bits 0 to 11 that copy_side expects. Bit 11, for example, becomes
        // 0x200 and copies the right vegetation.
        copy_side(right, other->right, ((mask >> 2) & 0xFF) | ((mask >> 10) & 0xF) << 8);
        copy_side(left, other->left, ((mask >> 14) & 0xFF) | ((mask >> 22) & 0xF) << 8);
        if (mask & (1u << 26))
            centre_material = other->centre_material;
        if (mask & (1u << 27))
            view_class = other->view_class;
        // A group is copied whole or not at all, so a two-bit setting is never mixed from two
        // roads: copy flags of 0x1 leave the 0x3 group alone. The last group, 0x90000, needs both
        // the terrain and the city bit. Flags outside the groups keep their value.
        for (uint32_t group : COPY_FLAG_GROUPS)
            if ((other->copy_flags & group) == group)
                flags = (flags & ~group) | (other->flags & group);
        // A masked copy ends here and leaves the signs and stamps as they are.
        return;
    }
    look = other->look;
    material = other->material;
    right = other->right;
    left = other->left;
    centre_material = other->centre_material;
    length = other->length;
    // Must come before the sign copy below: is_terrain_only then answers for the flags just taken
    // over, and a road that becomes terrain-only ends up without signs.
    flags = other->flags;
    view_class = other->view_class;
    // Stamps and signs are cloned rather than shared, so editing one road's units does not change
    // the other's. The nodes, the chain number and the segment remain this road's own.
    copy_units(stamps, other->stamps, "stamp");
    signs.clear();
    if (!is_terrain_only())
        copy_units(signs, other->signs, "sign");
}

}  // namespace morva
