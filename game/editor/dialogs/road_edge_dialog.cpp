// road edge dialog: "Road Edge Properties", every value of a road and of the road template
#include "game/editor/dialogs/road_edge_dialog.h"

#include <cmath>
#include <cstdint>

#include "game/editor/dialogs/dialog_lists.h"
#include "game/management/item/item_values.h"
#include "game/management/item/road_item.h"
#include "game/management/map_work.h"
#include "mvcore/messages.h"

namespace morva {

namespace {

// Edits one road item in place through a dialog of lists, number fields, radios and checkboxes.
// Opening fills the lists and then copies the road's values into the controls; confirming reads
// them back in `store`, where a list without a choice leaves its field as it was. Small tables tie
// control ids to road fields and flag bits, and showing and storing walk the same tables. On a
// partial template no values are shown, and storing also builds the mask of the fields that were
// filled in. Which controls are enabled follows the checked road kind and the chosen look.
constexpr int ID_LOOK = 1020, ID_MATERIAL = 1021, ID_CENTRE = 1032, ID_DISTANCE = 1035;
constexpr int ID_RESET_STAMPS = 1051;
constexpr int ID_ROAD = 1102, ID_CITY_ROAD = 1103, ID_TERRAIN = 1104;
// The heading over the right side's size radios. `apply_road_kind` rewrites its text, so the
// template has to give that heading this same id.
constexpr int ID_SIZE_LABEL = 900;
// Set in a road's `state`, this bit marks a partial template; the other bits that `store` puts
// beside it name the fields the template carries.
constexpr uint32_t PARTIAL = KIS_COPY_MASK_ACTIVE;
constexpr int64_t MAX_QUADS = 64;
// In hundredths: a typed spacing below 10 is replaced by 100, so 5 becomes 100 and not 10.
constexpr int16_t MIN_MODEL_DISTANCE = 10, SHORT_MODEL_DISTANCE = 100;

// A value of both sides: the left and right control ids and field-mask bits.
template <class T>
struct side_field_t {
    // The id can't be worked out from the side, as the left one is not always the lower: model
    // distance is 1011 on the left and 1010 on the right.
    int ids[2];          // left, right
    // In the tables below a left bit is the right bit shifted up by 12, as 0x10000 over 0x10, and
    // no two fields share a bit.
    uint32_t bits[2];
    T road_side_t::*field;
};

// `fill_lists` picks rows here by position (0 model, 1 railing, 3 terrain profile, 4 vegetation, 5
// sidewalk), so moving a row would put the wrong names into a list and still compile.
const side_field_t<uint16_t> side_combos[] = {
    {{1023, 1027}, {0x10000, 0x10}, &road_side_t::model},
    {{1022, 1026}, {0x4000, 0x4}, &road_side_t::railing},
    {{1024, 1025}, {0x80000, 0x80}, &road_side_t::terrain_material},
    {{1028, 1029}, {0x200000, 0x200}, &road_side_t::terrain_profile},
    {{1030, 1031}, {0x800000, 0x800}, &road_side_t::vegetation},
    {{1033, 1034}, {0x1000000, 0x1000}, &road_side_t::sidewalk},
};
// Whole hundredths in 16 bits: a stored 250 is shown as 2.5.
const side_field_t<int16_t> side_centimetres[] = {
    {{1011, 1010}, {0x40000, 0x40}, &road_side_t::model_distance},
    {{1008, 1009}, {0x20000, 0x20}, &road_side_t::model_offset},
    {{1006, 1007}, {0x8000, 0x8}, &road_side_t::railing_offset},
};
// Hundredths too, but in 32 bits and with a limit of its own, so it can't be a row of the table
// above.
const side_field_t<int32_t> side_heights = {{1004, 1005}, {0x2000000, 0x2000}, &road_side_t::height_offset};
const side_field_t<uint16_t> side_quads = {{1000, 1002}, {0x100000, 0x100}, &road_side_t::quad_count};
const side_field_t<float> side_coefs = {{1001, 1003}, {0x400000, 0x400}, &road_side_t::profile_coef};

// A two-bit choice: the radio that stores each value (0: none).
struct radio_group_t {
    uint32_t mask;
    unsigned shift;
    // The position in this array is the value stored: in the group with shift 6 the third id
    // writes 2 << 6 = 0x80.
    int ids[4];
    // A stored 3 then shows as 1, and the next `store` writes 1, since it reads the checked radio.
    bool odd_shows_middle;  // a value with the low bit set shows the middle radio
};
// Ids stand in order of value, not of number: for mask 0x300, radio 1106 stores 0, 1107 stores 1,
// 1105 stores 2 and 1112 stores 3.
const radio_group_t radio_groups[] = {
    {0x3, 0, {1092, 1091, 1090, 0}, true},
    {0xC, 2, {1095, 1094, 1093, 0}, true},
    {0x30, 4, {1098, 1097, 1096, 0}, true},
    {0xC0, 6, {1101, 1100, 1099, 0}, true},
    {0x300, 8, {1106, 1107, 1105, 1112}, false},
    {0xC00, 10, {1109, 1110, 1108, 1111}, false},
};
// Both bits are cleared together before a kind is written, so a stored kind is terrain or city but
// not both; neither bit means a plain road.
constexpr uint32_t KIND_MASK = ROAD_TERRAIN | ROAD_CITY;

struct check_t {
    int id;
    uint32_t bit;
    bool inverted;  // checked means the bit is clear
};
const check_t checks[] = {
    {1130, ROAD_INVERT_RAILING_LEFT, false}, {1131, ROAD_INVERT_RAILING_RIGHT, false},
    {1132, ROAD_SHIFT_MODELS_LEFT, false},   {1133, ROAD_SHIFT_MODELS_RIGHT, false},
    {1134, ROAD_NO_TRAFFIC, false},          {1135, ROAD_HALF_STEP, false},
    {1136, ROAD_HIDDEN_ON_MAP, true},        {1137, ROAD_NO_SPEED_SIGNS, false},
    {1138, ROAD_NO_BOUNDARY, false},         {1139, ROAD_NO_RANDOM_SIGN, false},
    {1140, ROAD_CRACKS, false},
};

// The control groups the road kind enables.
const int group_a[] = {1000, 1001, 1004, 1005, 1006, 1008, 1009, 1020, 1021, 1022, 1023, 1024, 1027,
                       1028, 1030, 1032, 1090, 1091, 1092, 1096, 1097, 1098, 1050, 1130, 1133, 1132};
// These ids are in `group_c` as well, so the order in which the two groups are switched matters.
const int group_b[] = {1108, 1109, 1110, 1111};
const int group_c[] = {1105, 1106, 1107, 1112, 1108, 1109, 1110, 1111, 1033, 1034};

// The length is deduced from the array, so an id can be added to a group without a count to keep
// in step.
template <size_t N>
void enable_group(editor_dialog_t& dialog, const int (&ids)[N], bool enabled)
{
    for (int id : ids)
        dialog.enable(id, enabled);
}

// The side's field written through a named reference.
template <class T>
void write_side(road_item_u& road, bool left, T road_side_t::*field, T value)
{
    road_side_t& side = left ? road.left : road.right;
    side.*field = value;
}
template <class T>
T read_side(const road_item_u& road, bool left, T road_side_t::*field)
{
    const road_side_t& side = left ? road.left : road.right;
    return side.*field;
}

// Works in 64 bits so that a large number is limited before it is narrowed: 40000 against the
// `int16_t` range gives 32767, not a wrapped negative. `low` must not exceed `high`.
int64_t clamp(int64_t value, int64_t low, int64_t high)
{
    return value < low ? low : value > high ? high : value;
}

// A side's spacing of roadside models widened, where needed, to what a roadside model needs
// (ROAD_MIN_MODEL_DISTANCE), so that its row holds at most what a side holds
// (ROAD_MAX_ROW_MODELS), and so that the road's models and signs stay within what a square
// kilometre stands (MAP_AREA_BODIES; the road counts all of them in every square it
// reaches), said when it is.
int16_t row_spacing(const road_item_u& road, const road_side_t& side, int16_t spacing)
{
    // Each of the three steps can only widen the spacing, so a later one doesn't undo what an
    // earlier one required.
    if (spacing < ROAD_MIN_MODEL_DISTANCE) {
        warning("[editor] Roadside models %g m apart would stand inside each other: they stand %g m apart.",
                double(spacing) * 0.01, double(ROAD_MIN_MODEL_DISTANCE) * 0.01);
        spacing = ROAD_MIN_MODEL_DISTANCE;
    }
    // Length is in metres and spacing in centimetres, hence the 100. Rounding up keeps the count
    // within the limit: if a side held 300 models, a 1000 m road would give 333.3, and 334 cm
    // would be the least that fits.
    const double least = std::ceil(double(road.length) * 100.0 / double(ROAD_MAX_ROW_MODELS));
    // A spacing too large for `int16_t` is not applied, as the cast below could not hold it.
    if (double(spacing) < least && least <= double(INT16_MAX)) {
        warning("[editor] Roadside models %g m apart would stand %.0f on a side of this %g m road, more than the %u a "
                "side holds: they stand %g m apart.",
                double(spacing) * 0.01, double(road.length) * 100.0 / double(spacing), double(road.length),
                ROAD_MAX_ROW_MODELS, least * 0.01);
        spacing = int16_t(least);
    }
    // Where the road's other models and signs leave no room, no spacing helps: the map is
    // not saved until they go.
    const double others = map_road_bodies(road, &side);
    const double room = double(MAP_AREA_BODIES) - others;
    // Less room than one body gives 0, which avoids a division by zero or a negative number and
    // makes the test below fail. With room for 500 on a 2000 m road, 200000 / 500 asks for 400 cm.
    const double roomy = room >= 1.0 ? std::ceil(double(road.length) * 100.0 / room) : 0.0;
    if (double(spacing) < roomy && roomy <= double(INT16_MAX)) {
        warning("[editor] Roadside models %g m apart would stand %.0f beside this %g m road with its %.0f other models "
                "and signs, more than the %u a square kilometre stands: they stand %g m apart.",
                double(spacing) * 0.01, std::ceil(double(road.length) * 100.0 / double(spacing)), double(road.length),
                others, MAP_AREA_BODIES, roomy * 0.01);
        spacing = int16_t(roomy);
    }
    return spacing;
}

// Whether the look has a centre part; false for a look the store lacks.
bool look_has_centre(uint32_t look)
{
    const resource_server_u* store = dialog_store();
    // An unknown look and a look without a centre part both end up false, so a caller that has to
    // tell them apart looks the record up itself, as `store` does.
    const road_look_t* record = store ? store->get_road_look(look) : nullptr;
    return record && record->reals[2] > 0.0f;
}

template <class T>
std::string model_label(const resource_tie_t<T>& tie)
{
    return dialog_file_label(tie);
}

}  // namespace

void road_edge_dialog_t::fill_lists()
{
    const resource_server_u* store = dialog_store();
    if (!store)
        return;
    // The datum of an entry is its index in the store's list, which is the number `store` later
    // writes into the road.
    for (unsigned i = 0; i < store->road_looks.count(); ++i)
        combo_add(ID_LOOK, store->road_looks[i].name.c_str(), i);
    dialog_fill_materials(*this, ID_MATERIAL, store->road_materials);
    // The centre part and the terrain of both sides choose from the terrain materials, while the
    // road's own surface chooses from the road materials.
    for (int id : {ID_CENTRE, 1024, 1025})
        dialog_fill_materials(*this, id, store->terrain_materials);
    combo_fill_distance(ID_DISTANCE);
    for (bool left : {true, false}) {
        const int side = left ? 0 : 1;
        for (unsigned i = 0; i < store->terrain_profiles.count(); ++i)
            combo_add(side_combos[3].ids[side], store->terrain_profiles[i].name.c_str(), i);
        dialog_fill_materials(*this, side_combos[5].ids[side], store->sidewalk_materials);
        for (unsigned i = 0; i < store->railings.count(); ++i)
            combo_add(side_combos[1].ids[side], model_label(store->railings[i].model).c_str(), i);
        for (unsigned i = 0; i < store->signs.count(); ++i)
            combo_add(side_combos[0].ids[side], model_label(store->signs[i].model).c_str(), i);
        for (unsigned i = 0; i < store->vegetation_schemes.count(); ++i)
            combo_add(side_combos[4].ids[side], store->vegetation_schemes[i].name.c_str(), i);
    }
}

// Needs `fill_lists` to have run, because a selection can only match an entry that is already in
// its list.
void road_edge_dialog_t::show_values()
{
    road_item_u& road = *m_road;
    combo_select(ID_LOOK, road.look);
    combo_select(ID_MATERIAL, road.material);
    // A road without a centre material asks for entry 0, as the "none" value is not an index into
    // the list.
    combo_select(ID_CENTRE, road.centre_material == ROAD_NONE16 ? 0 : road.centre_material);
    combo_select(ID_DISTANCE, road.view_class);
    for (bool left : {true, false}) {
        const int side = left ? 0 : 1;
        for (const auto& combo : side_combos)
            combo_select(combo.ids[side], read_side(road, left, combo.field));
        for (const auto& length : side_centimetres)
            set_float(length.ids[side], float(read_side(road, left, length.field)) * 0.01f);
        set_float(side_heights.ids[side], float(read_side(road, left, side_heights.field)) * 0.01f);
        set_int(side_quads.ids[side], read_side(road, left, side_quads.field));
        set_float(side_coefs.ids[side], read_side(road, left, side_coefs.field));
    }
    for (const auto& group : radio_groups) {
        // Flags of 0x80 under mask 0xC0 give 2, which checks the third radio of that row.
        uint32_t value = (road.flags & group.mask) >> group.shift;
        if (group.odd_shows_middle && (value & 1))
            value = 1;
        for (unsigned v = 0; v < 4; ++v)
            if (group.ids[v])
                set_check(group.ids[v], v == value);
    }
    // Terrain is tested first, so a road with both bits shows as terrain; `store` ranks the radios
    // in the same order.
    const int kind = road.flags & ROAD_TERRAIN ? ID_TERRAIN : road.flags & ROAD_CITY ? ID_CITY_ROAD : ID_ROAD;
    for (int id : {ID_ROAD, ID_CITY_ROAD, ID_TERRAIN})
        set_check(id, id == kind);
    // For an inverted row a set bit gives true != true, so a road hidden on the map shows "Show in
    // ui map" unchecked.
    for (const auto& check : checks)
        set_check(check.id, ((road.flags & check.bit) != 0) != check.inverted);
}

void road_edge_dialog_t::on_init()
{
    if (!m_road)
        return;
    fill_lists();
    if (m_road->state & PARTIAL) {
        // A partial template: nothing shown, so only what the user fills in is taken.
        for (int id : {EDITOR_ID_SECOND, ID_RESET_STAMPS, EDITOR_ID_DEFAULTS})
            enable(id, false);
        return;
    }
    // The kind rule has to follow, since it reads the kind radios and the look that are set here.
    show_values();
    apply_road_kind();
}

void road_edge_dialog_t::apply_centre_rule()
{
    uint32_t look = 0;
    if (combo_get(ID_LOOK, &look) && look_has_centre(look)) {
        enable(ID_CENTRE, true);
        return;
    }
    // Clearing the choice as well as disabling the list makes `store` skip the field, so the road
    // keeps the centre material it had.
    enable(ID_CENTRE, false);
    clear_selection(ID_CENTRE);
}

void road_edge_dialog_t::apply_road_kind()
{
    if (get_check(ID_TERRAIN)) {
        // `group_c` contains the ids of `group_b`, so it has to be disabled before that group is
        // enabled. The other way round the right-hand size radios would end up disabled.
        enable_group(*this, group_c, false);
        enable_group(*this, group_a, false);
        enable_group(*this, group_b, true);
        set_text(ID_SIZE_LABEL, "Quad size");
        // Just the texts change, not the stored values: radio 1109 stores 0 whether it reads "4m"
        // or "8m".
        set_text(1108, "12m");
        set_text(1109, "4m");
        set_text(1110, "16m");
        return;
    }
    enable_group(*this, group_a, true);
    enable_group(*this, group_c, get_check(ID_CITY_ROAD));
    // `group_a` includes the centre list, so this has to run after that group is enabled, or the
    // list would stay open for a look without a centre part.
    apply_centre_rule();
    set_text(ID_SIZE_LABEL, "Sidewalk size");
    set_text(1108, "2m");
    set_text(1109, "8m");
    set_text(1110, "12m");
}

void road_edge_dialog_t::on_radio(int id)
{
    if (id == ID_ROAD || id == ID_CITY_ROAD || id == ID_TERRAIN)
        apply_road_kind();
}

void road_edge_dialog_t::on_select_end(int id)
{
    if (id == ID_LOOK)
        apply_centre_rule();
}

void road_edge_dialog_t::on_button(int id)
{
    if (id != ID_RESET_STAMPS || !m_road)
        return;
    // Clearing an empty list changes nothing, so the modified mark is set only when there were
    // stamps.
    if (m_road->stamps.count()) {
        m_road->stamps.clear();
        dialog_mark_modified();
    }
}

void road_edge_dialog_t::store()
{
    if (!m_road)
        return;
    road_item_u& road = *m_road;
    // Starts with the partial bit so that a template written back at the end is still partial; a
    // field that is taken adds its own bit.
    uint32_t mask = PARTIAL;
    // Rebuilt from zero on each call, so it covers just the flag groups that have a radio checked
    // now.
    road.copy_flags = 0;

    uint32_t look = 0, material = 0;
    uint16_t centre = 0;
    uint8_t distance = 0;
    if (combo_get(ID_LOOK, &look)) {
        road.look = look;
        mask |= 0x1;
    }
    if (combo_get(ID_MATERIAL, &material)) {
        road.material = material;
        mask |= 0x2;
    }
    if (combo_get(ID_CENTRE, &centre)) {
        road.centre_material = centre;
        mask |= 0x4000000;
    }
    if (combo_get(ID_DISTANCE, &distance)) {
        road.view_class = distance;
        mask |= 0x8000000;
    }
    for (bool left : {true, false}) {
        const int side = left ? 0 : 1;
        for (const auto& combo : side_combos) {
            uint16_t value = 0;
            if (combo_get(combo.ids[side], &value)) {
                write_side(road, left, combo.field, value);
                mask |= combo.bits[side];
            }
        }
        int64_t centimetres = 0;
        // Text that gives no length leaves both the height and its mask bit untouched.
        if (dialog_centimetres(control_text(side_heights.ids[side]), &centimetres)) {
            write_side(road, left, side_heights.field,
                       int32_t(clamp(centimetres, -ROAD_HEIGHT_OFFSET_MAX, ROAD_HEIGHT_OFFSET_MAX)));
            mask |= side_heights.bits[side];
        }
        for (const auto& length : side_centimetres)
            if (dialog_centimetres(control_text(length.ids[side]), &centimetres)) {
                int16_t value = int16_t(clamp(centimetres, INT16_MIN, INT16_MAX));
                // Comparing member pointers applies the minimum to the model spacing alone; the
                // two offsets that share this table may be zero or negative.
                if (length.field == &road_side_t::model_distance && value < MIN_MODEL_DISTANCE)
                    value = SHORT_MODEL_DISTANCE;
                write_side(road, left, length.field, value);
                mask |= length.bits[side];
            }
        // A side that stands roadside models spaces them as the map keeps them.
        road_side_t& models = left ? road.left : road.right;
        // Has to follow the writes of model and spacing. It runs even if the spacing field was
        // empty, because choosing a model for a side that had none is enough to need a valid
        // spacing.
        if (models.model != ROAD_NONE16)
            models.model_distance = row_spacing(road, models, models.model_distance);
        int32_t quads = 0;
        if (get_int(side_quads.ids[side], &quads)) {
            // -3 is stored as 0 and 100 as 64.
            write_side(road, left, side_quads.field, uint16_t(clamp(quads, 0, MAX_QUADS)));
            mask |= side_quads.bits[side];
        }
        float coef = read_side(road, left, side_coefs.field);
        if (get_float(side_coefs.ids[side], &coef, -MAP_SCALE_MAX, MAP_SCALE_MAX)) {
            write_side(road, left, side_coefs.field, coef);
            mask |= side_coefs.bits[side];
        }
    }
    // A look without a centre part has no raised halves.
    if (!look_has_centre(road.look) && dialog_store() && dialog_store()->get_road_look(road.look)) {
        // The condition also asks for the look's record, so heights are kept when the store
        // doesn't know the look. Coming after the side loop, this overrides heights that were just
        // typed.
        road.left.height_offset = 0;
        road.right.height_offset = 0;
    }
    for (const auto& group : radio_groups)
        for (unsigned v = 0; v < 4; ++v)
            if (group.ids[v] && get_check(group.ids[v])) {
                // The old pair is cleared before the new value goes in; an OR alone could not turn
                // 3 into 1.
                road.flags = (road.flags & ~group.mask) | (v << group.shift);
                // Marks the whole pair as chosen. A group with no radio checked keeps its old bits
                // and stays out of `copy_flags`.
                road.copy_flags |= group.mask;
                break;
            }
    // With no kind checked, as on a partial template just opened, the road keeps its kind bits.
    if (get_check(ID_ROAD) || get_check(ID_CITY_ROAD) || get_check(ID_TERRAIN)) {
        const uint32_t kind = get_check(ID_TERRAIN) ? uint32_t(ROAD_TERRAIN) : get_check(ID_CITY_ROAD) ? uint32_t(ROAD_CITY) : 0u;
        road.flags = (road.flags & ~KIND_MASK) | kind;
        road.copy_flags |= KIND_MASK;
    }
    for (const auto& check : checks) {
        // The same comparison as in `show_values`, run backwards: a checked "Show in ui map" gives
        // true != true, so the hidden bit is cleared.
        const bool set = get_check(check.id) != check.inverted;
        road.flags = set ? road.flags | check.bit : road.flags & ~check.bit;
    }
    // An ordinary road keeps its `state`. On a partial template the old mask is replaced, so
    // fields not filled in this time drop out of it.
    if (road.state & PARTIAL)
        road.state = mask;
}

}  // namespace morva
