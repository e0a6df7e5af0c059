// buildings items: the record, placing with rear handle nodes, the row layout from the scheme and seed, hookups and the pool segment
#include "game/management/item/buildings_item.h"

#include <cmath>

#include "game/management/base_ctrl.h"
#include "game/management/item/item_dialogs.h"
#include "game/management/item/item_records.h"
#include "game/management/item/item_segment.h"
#include "game/management/item/node_item.h"
#include "game/management/item/world_item_nodes.h"
#include "game/management/resource_server.h"
#include "game/models/model_desc.h"
#include "game/scene/flare_hookups.h"
#include "game/models/model_template.h"
#include "game/segments/buildings_build.h"
#include "mvcore/messages.h"
#include "mvcore/random/random.h"
#include "mvcore/units/unit_system.h"

namespace morva {

// Turns a building scheme and a seed into a fixed row of buildings between two end nodes and keeps
// that row with the map. link_nodes and update_bounds measure the edge and call layout, which
// fills slots, part_choices and stretch. The segment methods then hand the item to the buildings
// builder through buildings_segment_kind. save writes the finished row, and load reads the same
// fields in the same order without running layout, so a loaded row does not depend on the scheme
// list of the moment. Accepting the dialog sets length to zero, which makes the next update_bounds
// lay the row out again.
MV_UNIT_DEFINE(buildings_item_u)

namespace {

// The row's segment, built by the buildings builder; nothing follows.
const item_segment_kind_t buildings_segment_kind = {
    nullptr,
    [](kdop_item_u& item, segment_t* target, bool bounds_only) {
        // The downcast holds because this table is passed along solely by buildings_item_u
        // methods, with *this as the item.
        return buildings_build_segment(target, static_cast<buildings_item_u*>(&item), bounds_only);
    },
    [](kdop_item_u& item, segment_t* target) {
        return buildings_build_collision(target, static_cast<buildings_item_u*>(&item));
    },
    nullptr,
};

// The handle nodes sit this far from their ends until the editor moves them.
const vec3 HANDLE_OFFSET(1.0f, 1.0f, 1.0f);
// A building that overshoots the row's end by more than this share of its width is left out.
constexpr float OVERSHOOT_SHARE = 0.65f;
// A width below this never lets the row grow.
constexpr float MIN_WIDTH = 0.01f;
// A slot keeps the definition index in its low byte.
constexpr uint32_t MAX_SLOT_DEFINITION = 255;
// Part choices per level: base, top, accessory (none and four).
constexpr unsigned PART_CHOICES[3] = {4, 4, 5};

// Null without a current controller, so callers have to test the result before asking it for
// definitions.
resource_server_u* world_server()
{
    base_ctrl_u* world = base_ctrl_current();
    return world ? world->resource_server.get() : nullptr;
}

// A count of zero is valid and leaves the array empty. On a failed read or append the words read
// so far stay in the array, and the caller has to go by the result.
bool read_words(file_t& file, array_dyn_t<uint32_t>& words, const buildings_item_u& item)
{
    uint32_t count = 0;
    if (!record_read_u32(file, &count) || !item_record_count_fits(file, count, sizeof(uint32_t), "Buildings", item))
        return false;
    words.clear();
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t word = 0;
        if (!record_read_u32(file, &word) || !words.append(word))
            return false;
    }
    return true;
}

// The count goes first because read_words needs it before the words. A failed write does not stop
// the later ones, but the result stays false.
bool write_words(file_t& file, const array_dyn_t<uint32_t>& words)
{
    bool ok = record_write_u32(file, words.count());
    for (uint32_t word : words)
        ok = record_write_u32(file, word) && ok;
    return ok;
}

}  // namespace

// Null, a dead unit and an item of another type all give null, so callers can pass a node's item
// straight in and test once.
buildings_item_u* as_buildings_item(kdop_item_u* item)
{
    return item && item->is_alive() &&
                   unit_system_t::inherits_from(item->get_descriptor(), &buildings_item_u::unit_descriptor)
               ? static_cast<buildings_item_u*>(item)
               : nullptr;
}

void buildings_item_u::destroy()
{
    // The segment is given back while the item's nodes and hookups still exist; the base class
    // goes last.
    item_drop_segment(*this, segment);
    for (ref_ptr_t<node_item_u>& node : nodes)
        node.clear();
    model_hookup_item_u::destroy();
}

// The order of the fields is the record format and must match load. The call stands left of "&&
// ok" so that it runs even after an earlier failure; swapping the operands would skip fields.
bool buildings_item_u::save(file_t& file)
{
    bool ok = record_write_u32(file, get_type());
    ok = kdop_item_u::save(file) && ok;
    ok = record_write_u32(file, scheme) && ok;
    for (const ref_ptr_t<node_item_u>& node : nodes)
        ok = record_write_i32(file, item_record_node_index(node.get())) && ok;
    ok = record_write_f32(file, length) && ok;
    ok = record_write_i32(file, first_building) && ok;
    ok = record_write_i32(file, first_look) && ok;
    ok = record_write_u32(file, seed) && ok;
    ok = record_write_f32(file, stretch) && ok;
    ok = write_words(file, slots) && ok;
    ok = write_words(file, part_choices) && ok;
    return ok;
}

// Reads what save wrote after the type id, which is not read here. node_base is passed on with
// each stored node index to find the node of the loaded map.
bool buildings_item_u::load(file_t& file, uint32_t node_base)
{
    bool ok = kdop_item_u::load(file, node_base);
    ok = record_read_u32(file, &scheme) && ok;
    for (ref_ptr_t<node_item_u>& node : nodes) {
        int32_t index = -1;
        // Without the index there is nothing to resolve, so loading stops here, whereas an index
        // that cannot be resolved only makes the result false and reading goes on.
        if (!record_read_i32(file, &index))
            return false;
        ok = item_record_node(&node, "Buildings", *this, index, node_base) && ok;
    }
    ok = record_read_f32(file, &length) && ok;
    ok = record_read_i32(file, &first_building) && ok;
    ok = record_read_i32(file, &first_look) && ok;
    ok = record_read_u32(file, &seed) && ok;
    ok = record_read_f32(file, &stretch) && ok;
    // The counts are checked against the bytes left before the arrays grow.
    return ok && read_words(file, slots, *this) && read_words(file, part_choices, *this);
}

node_item_u* buildings_item_u::get_node(uint32_t index) const
{
    return index < 4 ? nodes[index].get() : nullptr;
}

void buildings_item_u::set_node(uint32_t index, node_item_u* node)
{
    if (index < 4)
        nodes[index] = node;
}

void buildings_item_u::link_nodes(node_item_u* a, node_item_u* b)
{
    nodes[0] = a;
    nodes[1] = b;
    base_ctrl_u* world = base_ctrl_current();
    // Counting the world's items gives rows linked one after another different seeds while the
    // item count grows. Without a world the seed is 1.
    seed = world ? world->items.count() + 1 : 1;
    // The rear handle nodes shape only this row.
    node_item_u* ends[2] = {a, b};
    for (unsigned k = 0; k < 2; ++k) {
        // An old handle is let go first, so a missing world or end node leaves this place empty
        // instead of keeping the handle of an earlier link.
        nodes[2 + k].clear();
        if (!world || !ends[k])
            continue;
        ref_ptr_t<node_item_u> handle = world->find_or_create_node(ends[k]->position + HANDLE_OFFSET);
        if (node_item_u* node = handle.get()) {
            node->flags |= NF_HANDLE;
            node->forward_item = this;
            nodes[2 + k] = node;
        }
    }
    // layout reads the seed, the end nodes and the length, so it has to come after all three are
    // set.
    length = link_edge(a, b);
    layout();
}

int32_t buildings_item_u::edit_properties(uint32_t)
{
    item_dialogs_t* dialogs = item_dialogs();
    if (!dialogs)
        return 0;
    const int32_t result = dialogs->item_dialog(*this, false);
    // The next update_bounds lays the row out anew with the stored settings.
    if (result >= 1)
        properties_accepted();
    return result;
}

void buildings_item_u::update_bounds()
{
    const float measured = edge_length(nodes[0].get(), nodes[1].get());
    // Changes of up to 1 cm keep the row. After properties_accepted the stored length is 0, so an
    // edge of 25 m differs by 25 and is laid out anew even though its nodes did not move.
    const bool changed = std::fabs(measured - length) > 0.01f;
    length = measured;
    if (changed)
        layout();
    item_rebuild_bounds(*this, segment, buildings_segment_kind);
}

void buildings_item_u::update_visibility(bool over_budget)
{
    item_show_segment(*this, segment, buildings_segment_kind, over_budget);
}

void buildings_item_u::create_segment()
{
    item_create_segment(*this, segment, buildings_segment_kind);
}

void buildings_item_u::build_segment(segment_t* target)
{
    if (target)
        buildings_build_segment(target, this, false);
}

// Just forgets the pointer, since the pool owns the segment; destroy gives it back through
// item_drop_segment instead.
void buildings_item_u::release_segment()
{
    segment = nullptr;
}

// Seed, length and the chosen slots stay this row's own, so the copied scheme and first building
// take effect when layout next runs. The item itself and items of other types are ignored.
void buildings_item_u::copy_settings_from(kdop_item_u* item)
{
    buildings_item_u* other = item == this ? nullptr : as_buildings_item(item);
    if (!other)
        return;
    scheme = other->scheme;
    first_building = other->first_building;
    first_look = other->first_look;
    flags = other->flags;
    view_class = other->view_class;
}

// An unknown definition, or no resource server, counts as a building of several parts and gives 3,
// or 2 with the accessory flag set.
uint32_t buildings_item_u::level_count(uint32_t definition) const
{
    const resource_server_u* server = world_server();
    const building_def_t* def = server ? server->get_building_def(definition) : nullptr;
    if (def && def->single_part)
        return 1;
    return (flags & BUILDINGS_NO_ACC) ? 2 : 3;
}

// A failure to add the lamp keys is reported, but the hookup is still attached.
void buildings_item_u::add_hookup(const model_template_u* model, uint32_t locator, const placement_t& placement)
{
    // The lamp flares' key (the world's lamp switch) and the blink flares' key (this item).
    if (!hookup_state_add_lamp_keys(&hookup_state, this))
        error("[game] No memory for the lamp state of buildings item %u.", get_item_index());
    add_locator_hookup(model ? model->get_geom() : nullptr, locator, placement);
}

// Forward looks at the item that starts at the node, backward at the one that ends there. The row
// itself does not count, so a row closed onto its own node is not its own neighbour.
bool buildings_item_u::same_scheme_neighbour(const node_item_u* node, bool forward) const
{
    if (!node)
        return false;
    kdop_item_u* item = forward ? node->forward_item.get() : node->backward_item.get();
    const buildings_item_u* row = item == this ? nullptr : as_buildings_item(item);
    return row && row->scheme == scheme;
}

bool buildings_item_u::report_row(const char* what, int64_t value)
{
    if (!row_reported)
        error("[game] Buildings item %u: %s (%lld); the row stops there.", get_item_index(), what,
              static_cast<long long>(value));
    row_reported = true;
    return false;
}

// Works in three passes over one generator: buildings until the length is filled, then looks, then
// parts. The generator restarts from the seed on each call, so equal inputs give an equal row.
// Adding, dropping or reordering a draw changes the later choices of existing seeds.
void buildings_item_u::layout()
{
    slots.clear();
    part_choices.clear();
    stretch = 1.0f;
    random_mt_t random;
    random.seed(seed);
    resource_server_u* server = world_server();
    const building_scheme_t* list = server ? server->get_building_scheme(scheme) : nullptr;
    const unsigned choices = list ? list->model_indices.count() : 0;
    // A first definition that resolves also proves that choices is not zero, which the draw from
    // the list below relies on.
    building_def_t* first = choices ? server->get_building_def(list->model_indices[0]) : nullptr;
    if (!first) {
        report_row("its building scheme is not there, is empty or names no building first", scheme);
        return;
    }
    // The scheme's first building decides for the whole row: its level count is used for every
    // slot, and its alternate flag selects between closed rows and separate buildings.
    const uint32_t levels = level_count(list->model_indices[0]);
    const bool row = first->alternate;
    // A first building that names no definition counts as none.
    int32_t forced = first_building;
    // The sign is tested before the cast, as a negative number would turn into a huge index.
    if (forced != -1 && (forced < 0 || !server->get_building_def(uint32_t(forced)))) {
        report_row("its first building names no building definition and is left out", forced);
        forced = -1;
    }
    bool start_free = true, end_free = true, last = false;
    if (row) {
        // An end that meets another row of the same scheme is not free, so it gets a middle
        // building and the two rows join without an end piece between them.
        start_free = !same_scheme_neighbour(nodes[0].get(), false);
        end_free = !same_scheme_neighbour(nodes[1].get(), true);
    }
    float total = 0.0f;
    while (length > 0.0f) {
        uint32_t index;
        if (slots.count() == 0 && !row && forced != -1 && !server->get_building_def(uint32_t(forced))->alternate)
            index = uint32_t(forced);
        else
            index = list->model_indices[random.rand_u(choices)];
        // A larger index would spill into the look bytes of the slot: 256 would read back as
        // definition 0 with look 1.
        building_def_t* def = index <= MAX_SLOT_DEFINITION ? server->get_building_def(index) : nullptr;
        if (!def) {
            report_row("a building of its scheme names no building definition that a slot can hold", index);
            break;
        }
        // The definition is prepared before its widths are read here and its model and look
        // further down.
        if (!def->unit || !def->unit->is_alive())
            building_def_prepare(*def);
        // In a row with free ends, width is used for the two end buildings and center_length
        // between them. With width 12, center_length 10 and length 40 the total runs 12, 22, 32;
        // then 32 + 12 passes 40, so the last building takes 12 and the total is 44.
        float w;
        if (!row)
            w = def->width;
        else if (slots.count() == 0)
            w = start_free ? def->width : def->center_length;
        else if (!end_free)
            w = def->center_length;
        else if (total + std::fmax(def->width, def->center_length) > length) {
            last = true;
            w = def->width;
        } else {
            w = def->center_length;
        }
        // Written as a negation so that NaN is caught too. A width near zero would keep total from
        // growing and the loop from ending.
        if (!(w >= MIN_WIDTH)) {
            report_row("a building definition has no width", index);
            break;
        }
        const float t = total + w;
        // With w = 10 and total = 90, a length of 95 is overshot by 5, below 6.5, and the building
        // stays. A length of 93 is overshot by 7, so the row ends at 90.
        if (t > length && t - length > OVERSHOOT_SHARE * w)
            break;
        if (!slots.append(index)) {
            report_row("no memory for a further building", slots.count());
            break;
        }
        total = t;
        if (last || total >= length)
            break;
    }
    // An alternate row skips this block: its slots hold the bare definition index and part_choices
    // stays empty.
    if (!row) {
        for (uint32_t level = 0; level < levels; ++level)
            for (uint32_t i = 0; i < slots.count(); ++i) {
                const building_def_t* def = server->get_building_def(slots[i] & 0xFF);
                int32_t look;
                if (i == 0 && forced != -1)
                    look = first_look;
                else if (def->has_look)
                    look = def->look;
                else
                    look = int32_t(random.rand_u(def->model ? def->model->get_look_count() : 0));
                // Level 0 goes into byte 1, level 1 into byte 2 and level 2 into byte 3.
                // Definition 5 with looks 2, 0 and 1 becomes 0x01000205. The mask keeps a negative
                // look such as -1 to its own byte, as 0xFF.
                slots[i] |= (uint32_t(look) & 0xFF) << (8 * (level + 1));
            }
        // On failure the emptied slots lead to the check below, which clears the rest and returns.
        if (!part_choices.resize(slots.count())) {
            slots.clear();
            report_row("no memory for the part choices", 0);
        }
        // The draws below are combined with OR, so each entry has to start from zero.
        for (uint32_t& entry : part_choices)
            entry = 0;
        for (uint32_t level = 0; level < levels; ++level)
            for (uint32_t& entry : part_choices)
                entry |= random.rand_u(PART_CHOICES[level]) << (8 * level);
    }
    // A length of zero ends here as well, since the loop above never ran. Past this point total is
    // positive and can be divided by.
    if (slots.count() == 0 || !(total > 0.0f)) {
        slots.clear();
        part_choices.clear();
        report_row("no building fits its length", int64_t(length));
        return;
    }
    // Fits the chosen buildings exactly to the edge: 40 / 44 gives about 0.91 and squeezes them,
    // 93 / 90 gives about 1.03 and widens them.
    stretch = length / total;
}

}  // namespace morva
