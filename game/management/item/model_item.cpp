// model items: the hookup owner, the record, view distance, variants, turning, copying and the segment of a free-standing model
#include "game/management/item/model_item.h"

#include "game/management/base_ctrl.h"
#include "game/management/item/item_dialogs.h"
#include "game/management/item/item_records.h"
#include "game/management/item/item_segment.h"
#include "game/management/item/items.h"
#include "game/management/item/node_item.h"
#include "game/management/resource_server.h"
#include "game/models/model_geom.h"
#include "game/models/model_hookup.h"
#include "game/models/model_template.h"
#include "game/models/ptr_map.h"
#include "game/scene/flare_hookups.h"
#include "game/scene/particle_set.h"
#include "game/segments/model_build.h"
#include "game/segments/segment.h"
#include "mvcore/math/geometry_points.h"
#include "mvcore/messages.h"
#include "mvcore/units/unit_system.h"

namespace morva {

// Keeps a free-standing model tied to one node, along with the hookup units cloned for the
// locators of a model's geometry. The record holds the model by index, and its definition is
// looked up through the current world's resource server whenever it is needed. Segment work goes
// through shared item functions, which get the item, its segment pointer and a table of build
// callbacks. Drawing the extras also queues the item's next update, which is what advances the
// hookups.
MV_UNIT_DEFINE_ABSTRACT(model_hookup_item_u)
MV_UNIT_DEFINE(model_item_u)

// model_hookup_item_u

unit_base_t* model_hookup_item_u::clone() const
{
    V_ABORT("Can not clone instance of abstract class model_hookup_item_u.");
    return nullptr;
}

void model_hookup_item_u::destroy()
{
    // The hookups were attached with the address of this item's hookup_state, so they go before
    // the base part is destroyed.
    hookups.clear();
    kdop_item_u::destroy();
}

void model_hookup_item_u::update()
{
    // The cast relies on add_locator_hookup, which stores only clones of units that inherit from
    // model_hookup_u. Empty slots are skipped.
    for (unsigned i = 0; i < hookups.count(); ++i)
        if (unit_base_t* hookup = hookups.get(i))
            static_cast<model_hookup_u*>(hookup)->update();
}

void model_hookup_item_u::draw_extras()
{
    for (unsigned i = 0; i < hookups.count(); ++i)
        if (unit_base_t* hookup = hookups.get(i))
            static_cast<model_hookup_u*>(hookup)->draw();
}

void model_hookup_item_u::create_hookups(const model_template_u* model, const mat4& matrix)
{
    // Clearing first keeps a second call from doubling the hookups, and leaves none when the model
    // is null or has no geometry.
    hookups.clear();
    model_geom_u* geometry = model ? model->get_geom() : nullptr;
    if (!geometry)
        return;
    quat_t q;
    q.set_matrix(matrix);
    // The hookups' state: lamp flares read the world's lamp switch and blink flares this
    // item.
    if (!hookup_state_add_lamp_keys(&hookup_state, this))
        error("[game] No memory for the lamp state of map item %u.", get_item_index());
    for (uint32_t locator = 0; locator < geometry->get_locator_count(); ++locator) {
        float values[8];
        if (!geometry->get_locator_placement(locator, values))
            continue;
        // Values 0 to 2 are the locator's position and 4 to 7 its rotation. The position goes
        // through the matrix and the rotation is multiplied by the matrix's own, so both end up in
        // the frame the matrix leads to.
        const vec3 at = point_rotate(vec3(values[0], values[1], values[2]), matrix);
        // False means the hookup array could not grow, so the loop ends; hookups added before that
        // stay.
        if (!add_locator_hookup(geometry, locator, placement_t(at, q * quat_t(values[4], values[5], values[6], values[7]))))
            return;
    }
}

bool model_hookup_item_u::add_locator_hookup(const model_geom_u* geometry, uint32_t locator,
                                             const placement_t& placement)
{
    // True tells the caller to go on with the next locator, even when this one names no hookup, an
    // unknown unit or a unit of another class.
    string_dyn_t<> name;
    if (!geometry || !geometry->get_locator_hookup(locator, &name) || name.is_empty())
        return true;
    unit_t* unit = unit_system_t::find_unit(name);
    if (!unit || !unit->is_alive() ||
        !unit_system_t::inherits_from(unit->get_descriptor(), &model_hookup_u::unit_descriptor))
        return true;
    // The named unit serves as a template: each locator gets its own clone with its own placement.
    model_hookup_u* copy = static_cast<model_hookup_u*>(unit->clone());
    if (!copy)
        return true;
    copy->attach(nullptr, placement, &hookup_state);
    // The old count is the new slot: with two hookups the array grows to three and index 2 is
    // filled.
    const unsigned slot = hookups.count();
    if (!hookups.resize(slot + 1)) {
        // No slot owns the clone yet, so it has to be destroyed here or it would leak.
        unit_base_t::destroy_unowned(copy);
        error("[game] No memory for the hookups of map item %u.", get_item_index());
        return false;
    }
    hookups[slot].set(copy);
    return true;
}

// model_item_u

model_item_u* as_model_item(kdop_item_u* item)
{
    return item && item->is_alive() && unit_system_t::inherits_from(item->get_descriptor(), &model_item_u::unit_descriptor)
               ? static_cast<model_item_u*>(item)
               : nullptr;
}

const model_def_t* model_item_u::definition_record() const
{
    // Null without a world or a resource server, so callers must test the answer.
    base_ctrl_u* world = base_ctrl_current();
    const resource_server_u* server = world ? world->resource_server.get() : nullptr;
    return server ? server->get_model_def(model_index) : nullptr;
}

void model_item_u::destroy()
{
    item_drop_segment(*this, segment);
    node.clear();
    model_hookup_item_u::destroy();
}

bool model_item_u::save(file_t& file)
{
    base_ctrl_u* world = base_ctrl_current();
    // The type id comes first because the base record leaves it out. Each write stands before "&&
    // ok", so a failure does not skip the later fields.
    bool ok = record_write_u32(file, get_type());
    ok = kdop_item_u::save(file) && ok;
    ok = record_write_u32(file, model_index) && ok;
    ok = record_write_u32(file, look_index) && ok;
    // Without a world the index is written as -1, which load takes as no node.
    ok = record_write_i32(file, world ? world->get_node_index(node.get()) : -1) && ok;
    ok = record_write_f32(file, pitch) && ok;
    ok = record_write_f32(file, yaw) && ok;
    ok = record_write_f32(file, roll) && ok;
    ok = record_write_vec3(file, scale) && ok;
    return ok;
}

bool model_item_u::load(file_t& file, uint32_t node_base)
{
    // The fields must be read in the order save writes them; the type id has already been consumed
    // by then.
    bool ok = kdop_item_u::load(file, node_base);
    ok = record_read_u32(file, &model_index) && ok;
    ok = record_read_u32(file, &look_index) && ok;
    int32_t index = -1;
    if (record_read_i32(file, &index)) {
        base_ctrl_u* world = base_ctrl_current();
        // The 64-bit sum cannot wrap. With node_base 100 and 150 nodes in the world, index 49 is
        // the last accepted; index 50 gives slot 150 and is refused as past the file's 50 nodes.
        const uint64_t slot = uint64_t(node_base) + uint64_t(index);
        if (index >= 0 && world && slot >= world->nodes.count()) {
            const unsigned file_nodes = world->nodes.count() > node_base ? world->nodes.count() - node_base : 0;
            error("[game] Model item %u names node %d, past the %u nodes of its map file.", get_item_index(), index,
                  file_nodes);
            // The reference is cleared and the load answers false, but the remaining fields are
            // still read.
            node.clear();
            ok = false;
        } else {
            // A negative index also comes here and clears the reference without failing the load.
            ok = item_resolve_node(&node, index, node_base) && ok;
        }
    } else {
        ok = false;
    }
    ok = record_read_f32(file, &pitch) && ok;
    ok = record_read_f32(file, &yaw) && ok;
    ok = record_read_f32(file, &roll) && ok;
    ok = record_read_vec3(file, &scale) && ok;
    return ok;
}

uint32_t model_item_u::get_view_distance() const
{
    // A class set on the item wins over the definition: Close, Middle and Far give 0, 1 and 2.
    if (view_class != KVC_DEFAULT)
        return uint32_t(view_class) - 1;
    // For the default class the definition decides; a missing record or a negative value gives 0.
    const model_def_t* record = definition_record();
    return record && record->value >= 0 ? uint32_t(record->value) : 0;
}

node_item_u* model_item_u::get_node(uint32_t) const
{
    return node.get();
}

void model_item_u::set_node(uint32_t, node_item_u* n)
{
    node = n;
}

void model_item_u::link_nodes(node_item_u* a, node_item_u*)
{
    // A model stands on a single node, so the second one is ignored.
    node = a;
    item_mark_start_node(this, a);
}

void model_item_u::cycle_variant(bool forward)
{
    base_ctrl_u* world = base_ctrl_current();
    const resource_server_u* server = world ? world->resource_server.get() : nullptr;
    const uint32_t count = server ? server->models.count() : 0;
    // Without model definitions there is nothing to cycle through.
    if (!count)
        return;
    // Adding count - 1 steps back without going below zero: with 5 models, index 0 backward is (0
    // + 5 + 4) % 5 = 4, and 4 forward is 10 % 5 = 0. The inner remainder first brings an index
    // past the list into range.
    model_index = (model_index % count + count + (forward ? 1 : count - 1)) % count;
}

int32_t model_item_u::edit_properties(uint32_t)
{
    item_dialogs_t* dialogs = item_dialogs();
    if (!dialogs)
        return 0;
    const int32_t result = dialogs->item_dialog(*this, false);
    // The node's direction follows the angles the dialog stored.
    if (result >= 1)
        turn_node();
    return result;
}

void model_item_u::turn_node()
{
    // The direction is rebuilt from the stored angles, replacing whatever the node held.
    if (node)
        node->direction = ypr_t(yaw, pitch, roll).get_direction();
}

void model_item_u::rotate(const vec3& delta, node_item_u* n)
{
    // The angles change whichever node is passed, but the direction is refreshed only when it is
    // the item's own.
    yaw += delta.x;
    pitch += delta.y;
    roll += delta.z;
    if (n && n == node.get())
        turn_node();
}

void model_item_u::copy_settings_from(kdop_item_u* item)
{
    // A null, dead or differently typed source, or the item itself, leaves the settings unchanged.
    if (!item || item == this || !item->is_alive() || item->get_type() != KIT_model)
        return;
    model_item_u* other = as_model_item(item);
    if (!other)
        return;
    // Node and segment are not taken over, so the item keeps its place.
    model_index = other->model_index;
    look_index = other->look_index;
    pitch = other->pitch;
    yaw = other->yaw;
    roll = other->roll;
    scale = other->scale;
    flags = other->flags;
    view_class = other->view_class;
}

float model_item_u::get_shade_factor(const vec3& p) const
{
    return segment ? segment->shadow_light(p) : 1.0f;
}

// The segment

namespace {

// A free-standing model's pool segment, built by the model builder; nothing follows.
const item_segment_kind_t model_segment_kind = {
    nullptr,
    [](kdop_item_u& item, segment_t* target, bool bounds_only) {
        // The cast holds because this table is passed only by model_item_u methods, together with
        // *this.
        return build_model_segment(target, static_cast<model_item_u*>(&item), bounds_only);
    },
    [](kdop_item_u& item, segment_t* target) {
        return build_model_collision(target, static_cast<model_item_u*>(&item));
    },
    nullptr,
};

}  // namespace

void model_item_u::update_visibility(bool over_budget)
{
    item_show_segment(*this, segment, model_segment_kind, over_budget);
}

void model_item_u::create_segment()
{
    item_create_segment(*this, segment, model_segment_kind);
}

void model_item_u::build_segment(segment_t* target)
{
    if (target)
        build_model_segment(target, this, false);
}

void model_item_u::release_segment()
{
    // This only forgets the pointer; destroy goes through item_drop_segment instead.
    segment = nullptr;
}

void model_item_u::draw_preview()
{
    // The preview is built into a segment supplied by the world, leaving the item's own segment
    // pointer untouched.
    base_ctrl_u* world = base_ctrl_current();
    segment_t* preview = world ? world->new_preview_segment() : nullptr;
    if (preview && build_model_segment(preview, this, true))
        preview->draw(true);
}

void model_item_u::update_bounds()
{
    item_rebuild_bounds(*this, segment, model_segment_kind);
}

void model_item_u::draw_extras()
{
    // While an update is queued, neither the request nor the stop of the particles is repeated. If
    // the controller could not list the item, the bit stays clear and both happen again at the
    // next draw.
    if (!(state & KIS_UPDATE_QUEUED)) {
        request_update();
        on_segment_active(false);
    }
    model_hookup_item_u::draw_extras();
}

void model_item_u::on_segment_active(bool active)
{
    // Smoke and the like only comes out while the item's segment is drawn.
    particle_sets_emit(hookups, active);
}

}  // namespace morva
