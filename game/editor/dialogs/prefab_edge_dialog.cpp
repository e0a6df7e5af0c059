// prefab edge dialogs: "Prefab Edge Properties", the full dialog of a placed prefab and the small one of the new-item template
#include "game/editor/dialogs/prefab_edge_dialog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "game/editor/dialogs/dialog_lists.h"
#include "game/editor/dialogs/editor_helpers.h"
#include "game/management/item/item_values.h"
#include "game/management/item/prefab_desc.h"
#include "game/management/item/prefab_item.h"
#include "game/models/model_desc.h"
#include "mvcore/strings/token.h"

namespace morva {

namespace {

// Edits a prefab item through two dialogs that share the helpers for listing definitions, looks
// and node numbers. In the full dialog the definition, the current node's terrain and vegetation,
// and the lights are written as they change, with the map marked modified, while look, rotation,
// distance and flags wait for store(). current_node decides which entry of the per-node arrays the
// node controls show and change, so it must be set before show_node() runs. The small dialog
// writes nothing until store().
constexpr int ID_DEFINITION = 1020;
// Full dialog.
constexpr int ID_NODE = 1021, ID_TERRAIN_SHADER = 1022, ID_PROFILE = 1023, ID_VEGETATION = 1024;
// The four light lists have consecutive ids, 1025 to 1028, and are addressed as first id plus
// light number; the next id, 1029, already belongs to the distance list.
constexpr int ID_LIGHT_FIRST = 1025, LIGHTS = 4;
constexpr int ID_DISTANCE = 1029, ID_LOOK = 1030, ID_NAVIGATION = 1031;
constexpr int ID_QUADS = 1000, ID_COEF = 1001, ID_ROT_Y = 1002, ID_ROT_Z = 1003, ID_ORIGIN = 1004, ID_ROT_X = 1005;
// Small dialog.
constexpr int ID_SMALL_LOOK = 1021, ID_SMALL_ORIGIN = 1022;
constexpr int ID_SMALL_ROT_Z = 1000, ID_SMALL_ROT_Y = 1001, ID_SMALL_ROT_X = 1002;

constexpr float SAME_PLACE = 0.01f;
constexpr float SAME_PLACE_SLACK = 1e-5f;  // the float error of positions read back
constexpr const char* NOT_COMPATIBLE = "The new prfab is not compatible with the original one !";

// One check box and its flag. With inverted set, the box shows the opposite of the bit: a set
// PREFAB_HIDDEN_ON_MAP leaves its box clear.
struct check_t {
    int id;
    uint32_t bit;
    bool inverted;
};
const check_t checks[] = {
    {1130, PREFAB_TRAFFIC_LIGHTS, false},
    {1131, PREFAB_NO_BOUNDARY, false},
    {1132, PREFAB_HIDDEN_ON_MAP, true},
    {1133, PREFAB_STATE_BORDER, false},
};

const prefab_def_t* definition_of(uint32_t index)
{
    const resource_server_u* store = dialog_store();
    return store ? store->get_prefab_def(index) : nullptr;
}

// Nodes of a definition as the item keeps them.
uint32_t node_count_of(uint32_t definition)
{
    const prefab_def_t* record = definition_of(definition);
    const prefab_desc_u* desc = record ? record->prefab.get() : nullptr;
    // Capped at the number of nodes an item has room for, so the numbers offered in the lists stay
    // valid indexes into its per-node arrays. Without a definition or descriptor the count is 0.
    return desc ? std::min(desc->node_count(), PREFAB_MAX_NODES) : 0;
}

// The store's prefab definitions that have a descriptor, labelled with their file names.
void fill_definitions(editor_dialog_t& dialog, int id)
{
    const resource_server_u* store = dialog_store();
    for (unsigned i = 0; store && i < store->prefabs.count(); ++i) {
        const prefab_def_t& record = store->prefabs[i];
        if (!record.prefab)
            continue;
        // The label comes from the model's file, or from the descriptor's where the record has no
        // model. The datum is the store index, so skipped records do not shift it.
        const std::string label =
            record.model ? dialog_file_label(record.model) : dialog_file_label(record.prefab);
        dialog.combo_add(id, label.c_str(), i);
    }
}

// The looks of a definition's model as token texts.
void fill_looks_of(editor_dialog_t& dialog, int id, uint32_t definition)
{
    dialog.combo_clear(id);
    const prefab_def_t* record = definition_of(definition);
    model_desc_u* model = record ? record->model.get() : nullptr;
    const uint32_t count = model ? model->get_look_count() : 0;
    for (uint32_t i = 0; i < count; ++i) {
        string_dyn_t<> text;
        token_to_string(&text, model->get_look_token(int(i)));
        dialog.combo_add(id, text.c_str(), i);
    }
}

void fill_node_numbers(editor_dialog_t& dialog, int id, uint32_t count)
{
    dialog.combo_clear(id);
    for (uint32_t i = 0; i < count; ++i) {
        char text[16];
        std::snprintf(text, sizeof text, "%u", i);
        dialog.combo_add(id, text, i);
    }
}

}  // namespace

// Compares the full node counts, not the capped ones, and then the nodes pair by pair in index
// order: the same places in another order do not match. A missing definition or descriptor on
// either side counts as incompatible.
bool prefab_definitions_compatible(const prefab_def_t* a, const prefab_def_t* b)
{
    const prefab_desc_u* first = a ? a->prefab.get() : nullptr;
    const prefab_desc_u* second = b ? b->prefab.get() : nullptr;
    if (!first || !second)
        return false;
    // Both use objects live until the function returns, so they cover every position read in the
    // loop.
    prefab_desc_use_t first_use(first), second_use(second);
    const uint32_t count = first->node_count();
    if (count != second->node_count())
        return false;
    for (uint32_t k = 0; k < count; ++k) {
        const vec3 d = first->node_position(k) - second->node_position(k);
        // The limit is 0.01001: nodes 0.010004 apart still pass, nodes 0.02 apart do not.
        if (std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) > SAME_PLACE + SAME_PLACE_SLACK)
            return false;
    }
    return true;
}

// Lists the looks of the item's current definition, so prefab.definition has to be up to date
// before the call. The look selected is the one kept in the item, which changes in store().
void prefab_edge_dialog_t::fill_looks()
{
    fill_looks_of(*this, ID_LOOK, m_prefab->definition);
    combo_select(ID_LOOK, m_prefab->look);
}

void prefab_edge_dialog_t::on_init()
{
    if (!m_prefab)
        return;
    prefab_item_u& prefab = *m_prefab;
    const resource_server_u* store = dialog_store();
    fill_definitions(*this, ID_DEFINITION);
    combo_select(ID_DEFINITION, prefab.definition);
    fill_looks();
    // The definition's navigation entries are shown here once prefab descriptors carry
    // them; nothing is written from this list.
    set_int(ID_ROT_X, prefab.rot_x);
    set_int(ID_ROT_Y, prefab.rot_y);
    set_int(ID_ROT_Z, prefab.rot_z);
    set_int(ID_ORIGIN, prefab.origin);
    fill_node_numbers(*this, ID_NODE, node_count_of(prefab.definition));
    if (store) {
        dialog_fill_materials(*this, ID_TERRAIN_SHADER, store->terrain_materials);
        for (unsigned i = 0; i < store->terrain_profiles.count(); ++i)
            combo_add(ID_PROFILE, store->terrain_profiles[i].name.c_str(), i);
        for (unsigned i = 0; i < store->vegetation_schemes.count(); ++i)
            combo_add(ID_VEGETATION, store->vegetation_schemes[i].name.c_str(), i);
        for (int light = 0; light < LIGHTS; ++light)
            for (unsigned i = 0; i < store->tr_lights.count(); ++i)
                combo_add(ID_LIGHT_FIRST + light, store->tr_lights[i].name.c_str(), i);
    }
    combo_add(ID_VEGETATION, "(none)", PREFAB_NO_VEGETATION);
    // Each light takes four bits of light_defs, light 0 the lowest: with 0x4321, light 2 is
    // (0x4321 >> 8) & 0xF = 3.
    for (int light = 0; light < LIGHTS; ++light)
        combo_select(ID_LIGHT_FIRST + light, (prefab.light_defs >> (4 * light)) & 0xF);
    combo_fill_distance(ID_DISTANCE);
    combo_select(ID_DISTANCE, prefab.view_class);
    for (const auto& check : checks)
        set_check(check.id, ((prefab.flags & check.bit) != 0) != check.inverted);
    // The dialog opens on node 0. show_node() is called directly, after the lists it selects from
    // have been filled.
    current_node = 0;
    combo_select(ID_NODE, 0);
    show_node();
}

// Copies the per-node values of current_node into the controls. A value without a row in its list
// clears the selection; otherwise the choice of the node shown before would stay and look like
// this node's.
void prefab_edge_dialog_t::show_node()
{
    const prefab_item_u& prefab = *m_prefab;
    if (current_node >= PREFAB_MAX_NODES)
        return;
    set_float(ID_COEF, prefab.profile_coef[current_node]);
    set_int(ID_QUADS, int32_t(prefab.quad_count(current_node)));
    if (!combo_select(ID_TERRAIN_SHADER, prefab.terrain_material[current_node]))
        clear_selection(ID_TERRAIN_SHADER);
    if (!combo_select(ID_PROFILE, prefab.terrain_profile(current_node)))
        clear_selection(ID_PROFILE);
    if (!combo_select(ID_VEGETATION, prefab.vegetation[current_node]))
        clear_selection(ID_VEGETATION);
}

// Applies a choice from one of the lists. Lists not named here, such as look and distance, fall
// through to the last return and are left to store().
void prefab_edge_dialog_t::on_select_end(int id)
{
    if (!m_prefab)
        return;
    prefab_item_u& prefab = *m_prefab;
    uint32_t datum = 0;
    if (!combo_get(id, &datum))
        return;
    if (id == ID_DEFINITION) {
        if (datum == prefab.definition)
            return;
        // A placed prefab may take a definition whose nodes lie where the present ones do.
        // Otherwise the user is warned, the list goes back to the definition in use and the item
        // stays unchanged.
        if (!prefab_definitions_compatible(definition_of(prefab.definition), definition_of(datum))) {
            editor_warning(NOT_COMPATIBLE);
            combo_select(ID_DEFINITION, prefab.definition);
            activate(this);
            return;
        }
        // The new definition is written before fill_looks(), which reads it from the item. The
        // node list needs no refill, as compatible definitions have the same number of nodes.
        prefab.definition = datum;
        fill_looks();
        dialog_mark_modified();
        return;
    }
    if (id == ID_NODE) {
        // Switching nodes changes the view, not the item, so it returns without marking the map
        // modified.
        if (datum < node_count_of(prefab.definition)) {
            current_node = datum;
            show_node();
        }
        return;
    }
    if (current_node >= PREFAB_MAX_NODES)
        return;
    if (id == ID_TERRAIN_SHADER) {
        prefab.terrain_material[current_node] = uint16_t(datum);
    } else if (id == ID_PROFILE) {
        // The profile sits in bits 8 to 15 of the terrain word. Picking 7 turns 0x00030205 into
        // 0x00030705; the low byte belongs to the quad count.
        prefab.terrain[current_node] = (prefab.terrain[current_node] & ~0xFF00u) | (datum & 0xFF) << 8;
    } else if (id == ID_VEGETATION) {
        prefab.vegetation[current_node] = uint16_t(datum);
    } else if (id >= ID_LIGHT_FIRST && id < ID_LIGHT_FIRST + LIGHTS) {
        // Replaces the four bits of one light: for light 2 the shift is 8, and picking 7 turns
        // 0x4321 into 0x4721. Four bits hold indexes 0 to 15.
        const unsigned shift = 4 * unsigned(id - ID_LIGHT_FIRST);
        prefab.light_defs = uint16_t((prefab.light_defs & ~(0xFu << shift)) | (datum & 0xF) << shift);
    } else {
        return;
    }
    dialog_mark_modified();
}

// Writes the quad count or the profile coefficient of the current node as it is typed. Text that
// cannot be read returns before anything is written or marked modified.
void prefab_edge_dialog_t::on_text_change(int id)
{
    if (!m_prefab || current_node >= PREFAB_MAX_NODES)
        return;
    prefab_item_u& prefab = *m_prefab;
    if (id == ID_QUADS) {
        int32_t quads = 0;
        if (!get_int(ID_QUADS, &quads))
            return;
        // The count fills the low byte of the terrain word, and the mask keeps a larger number out
        // of the profile byte: 300 is 0x12C and is kept as 0x2C, 44.
        prefab.terrain[current_node] = (prefab.terrain[current_node] & ~0xFFu) | (uint32_t(quads) & 0xFF);
    } else if (id == ID_COEF) {
        float coef = prefab.profile_coef[current_node];
        if (!get_float(ID_COEF, &coef, -MAP_SCALE_MAX, MAP_SCALE_MAX))
            return;
        prefab.profile_coef[current_node] = coef;
    } else {
        return;
    }
    dialog_mark_modified();
}

// Writes what was not applied during editing. Definition, terrain, vegetation and lights are
// already in the item by now and are not read again.
void prefab_edge_dialog_t::store()
{
    if (!m_prefab)
        return;
    prefab_item_u& prefab = *m_prefab;
    uint32_t look = 0;
    uint8_t distance = 0;
    if (combo_get(ID_LOOK, &look))
        prefab.look = look;
    get_short(ID_ROT_X, &prefab.rot_x);
    get_short(ID_ROT_Y, &prefab.rot_y);
    get_short(ID_ROT_Z, &prefab.rot_z);
    if (combo_get(ID_DISTANCE, &distance))
        prefab.view_class = distance;
    // The reverse of the test in on_init(): a ticked inverted box gives true != true, so its bit
    // is cleared.
    for (const auto& check : checks)
        prefab.flags = get_check(check.id) != check.inverted ? prefab.flags | check.bit : prefab.flags & ~check.bit;
}

// Refills both lists that depend on the definition, which is passed in because the item may still
// hold another one.
void prefab_edge_small_dialog_t::fill_for(uint32_t definition)
{
    const uint32_t count = node_count_of(definition);
    fill_node_numbers(*this, ID_SMALL_ORIGIN, count);
    // The item's origin is fitted to the nodes there are: with 3 nodes, -1 selects 0 and 5 selects
    // 2. Without nodes nothing is selected, and count - 1 would wrap round.
    if (count)
        combo_select(ID_SMALL_ORIGIN, std::min<uint32_t>(uint32_t(std::max<int16_t>(m_prefab->origin, 0)), count - 1));
    fill_looks_of(*this, ID_SMALL_LOOK, definition);
    combo_select(ID_SMALL_LOOK, m_prefab->look);
}

void prefab_edge_small_dialog_t::on_init()
{
    if (!m_prefab)
        return;
    fill_definitions(*this, ID_DEFINITION);
    combo_select(ID_DEFINITION, m_prefab->definition);
    fill_for(m_prefab->definition);
    set_int(ID_SMALL_ROT_X, m_prefab->rot_x);
    set_int(ID_SMALL_ROT_Y, m_prefab->rot_y);
    set_int(ID_SMALL_ROT_Z, m_prefab->rot_z);
}

// Previews the picked definition's nodes and looks without writing it. Unlike the full dialog,
// this one takes any listed definition, with no comparison of nodes.
void prefab_edge_small_dialog_t::on_select_end(int id)
{
    uint32_t datum = 0;
    if (id == ID_DEFINITION && m_prefab && combo_get(ID_DEFINITION, &datum))
        fill_for(datum);
}

// Takes over definition, origin and rotation together. Definition and origin go through locals, so
// a list without a selection leaves the item's value in place.
void prefab_edge_small_dialog_t::store()
{
    if (!m_prefab)
        return;
    prefab_item_u& prefab = *m_prefab;
    uint32_t definition = 0;
    uint16_t origin = 0;
    if (combo_get(ID_DEFINITION, &definition))
        prefab.definition = definition;
    if (combo_get(ID_SMALL_ORIGIN, &origin))
        prefab.origin = int16_t(origin);
    get_short(ID_SMALL_ROT_X, &prefab.rot_x);
    get_short(ID_SMALL_ROT_Y, &prefab.rot_y);
    get_short(ID_SMALL_ROT_Z, &prefab.rot_z);
}

}  // namespace morva
