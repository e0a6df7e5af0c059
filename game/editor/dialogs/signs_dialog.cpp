// signs dialog: "Signs Properties", the signs of one road, each change applied at once
#include "game/editor/dialogs/signs_dialog.h"

#include <cfloat>
#include <cstdio>

#include "game/editor/dialogs/dialog_lists.h"
#include "game/management/item/item_values.h"
#include "game/management/item/road_item.h"
#include "game/management/item/sign_item.h"

namespace morva {

namespace {

// Edits the signs of one road, writing a change into the sign as soon as its control reports it.
// Two indices steer the work, the chosen sign and the chosen board on it, and both become -1 when
// the choice is dropped. Choosing a sign fills its fields and shows its first board; choosing a
// board fills the texts, road, arrow and direction. The change handlers look the sign up by index
// again and mark a modification once a value is taken. Adding or removing a sign rebuilds the
// lists and then selects anew.
constexpr int ID_LIST = 1070, ID_MODEL = 1020, ID_TEXT_1 = 1021, ID_TEXT_2 = 1022, ID_ROAD = 1023;
// These four ids have to stay consecutive and in this order, because `on_text_change` subtracts
// the first one to get an array index.
constexpr int ID_OFFSET = 1000, ID_HEIGHT = 1001, ID_POSITION = 1002, ID_ROTATION = 1003;
constexpr int ID_FOLLOW = 1130, ID_ADD = 1050, ID_REMOVE = 1051;
// First ids of runs that follow one another: boards from 1092, arrows 1095 to 1098, directions
// 1099 to 1103.
constexpr int ID_BOARD = 1092, ID_ARROW = 1095, ID_DIRECTION = 1099;
constexpr int ARROWS = 4, DIRECTIONS = 5;
// Datum of the blank and separator entries, and the value selected when a unit is not found.
constexpr uint32_t NONE = 0xFFFFFFFFu;
// Two bits for each of three boards.
constexpr uint32_t ARROW_BITS = 0x3F;
// The arrows a definition kind sets: kind 1 straight, right, none; kind 2 left,
// straight, right (board 0 in the lowest pair).
constexpr uint32_t KIND_1_ARROWS = 0x0B, KIND_2_ARROWS = 0x2D;
constexpr float NEW_SIGN_POSITION = 0.5f;

}  // namespace

// Looks the sign up by index on each call instead of keeping a pointer, so an index that is out of
// range gives null. The negative test comes before the cast, which would turn -1 into a huge
// number.
sign_item_u* signs_dialog_t::sign() const
{
    if (!m_road || current_sign < 0 || uint32_t(current_sign) >= m_road->signs.count())
        return nullptr;
    return as_sign(m_road->signs.get(uint32_t(current_sign)));
}

// Can run again after the road's signs change, since each list is cleared before it is filled. The
// caller has to select a sign, or none, afterwards.
void signs_dialog_t::fill_lists()
{
    list_clear(ID_LIST);
    for (unsigned i = 0; m_road && i < m_road->signs.count(); ++i) {
        char text[32];
        // Numbering starts at 0, so the first sign reads "Sign #00".
        std::snprintf(text, sizeof text, "Sign #%02u", i);
        list_add(ID_LIST, text, i);
    }
    combo_clear(ID_MODEL);
    if (const resource_server_u* store = dialog_store())
        for (unsigned i = 0; i < store->signs.count(); ++i)
            combo_add(ID_MODEL, dialog_file_label(store->signs[i].model).c_str(), i);
    combo_add(ID_MODEL, "-------", NONE);
    for (int id : {ID_TEXT_1, ID_TEXT_2}) {
        combo_clear(id);
        dialog_fill_cities(*this, id);
        combo_add(id, "", NONE);
        combo_select(id, NONE);
    }
    combo_clear(ID_ROAD);
    dialog_fill_road_names(*this, ID_ROAD);
    combo_add(ID_ROAD, "", NONE);
    combo_select(ID_ROAD, NONE);
}

void signs_dialog_t::enable_sign_controls(bool enabled)
{
    // Relies on the board, arrow and direction ids forming one unbroken run.
    for (int id = ID_BOARD; id < ID_DIRECTION + DIRECTIONS; ++id)
        enable(id, enabled);
    for (int id : {ID_MODEL, ID_TEXT_1, ID_TEXT_2, ID_ROAD, ID_OFFSET, ID_HEIGHT, ID_POSITION, ID_ROTATION, ID_FOLLOW})
        enable(id, enabled);
}

void signs_dialog_t::on_init()
{
    fill_lists();
    enable_sign_controls(false);
    if (!m_road || !user_value)
        return;
    // The value handed in is the address of the sign to open on. It is compared and not followed,
    // so an address that matches no sign of this road leaves nothing chosen.
    const unit_base_t* wanted = reinterpret_cast<const unit_base_t*>(user_value);
    for (unsigned i = 0; i < m_road->signs.count(); ++i)
        if (m_road->signs.get(i) == wanted) {
            list_select(ID_LIST, i);
            select_sign(int32_t(i));
            return;
        }
}

void signs_dialog_t::select_sign(int32_t index)
{
    // Set first because `sign` reads it. An index that finds no sign is turned back into -1, which
    // makes `select_sign(-1)` the way to choose nothing.
    current_sign = index;
    if (!sign()) {
        current_sign = -1;
        current_board = -1;
        enable_sign_controls(false);
        return;
    }
    enable_sign_controls(true);
    show_sign();
}

void signs_dialog_t::show_sign()
{
    const sign_item_u* shown = sign();
    if (!shown)
        return;
    // Without the clearing, a model missing from the list could leave the previous sign's model on
    // display.
    if (!combo_select(ID_MODEL, shown->model))
        clear_selection(ID_MODEL);
    set_float(ID_OFFSET, shown->offset);
    set_float(ID_HEIGHT, shown->height);
    set_float(ID_POSITION, shown->position);
    set_float(ID_ROTATION, shown->rotation);
    set_check(ID_FOLLOW, (shown->flags & SIGN_FOLLOW_SLOPE) != 0);
    show_board(0);
}

void signs_dialog_t::show_board(int32_t board)
{
    const sign_item_u* shown = sign();
    if (!shown || board < 0 || uint32_t(board) >= SIGN_BOARDS)
        return;
    for (int b = 0; b < int(SIGN_BOARDS); ++b)
        set_check(ID_BOARD + b, b == board);
    const resource_server_u* store = dialog_store();
    const sign_board_t& boards = shown->boards[board];
    for (int k = 0; k < 2; ++k) {
        const int32_t city = store ? dialog_unit_position(store->cities, boards.text[k].get()) : -1;
        // A negative position means the unit was not found, and the blank entry is selected.
        combo_select(k == 0 ? ID_TEXT_1 : ID_TEXT_2, city < 0 ? NONE : uint32_t(city));
    }
    const int32_t road = store ? dialog_unit_position(store->roads, boards.road.get()) : -1;
    combo_select(ID_ROAD, road < 0 ? NONE : uint32_t(road));
    const uint32_t arrow = shown->board_arrow(uint32_t(board));
    const uint32_t direction = shown->board_direction(uint32_t(board));
    for (int a = 0; a < ARROWS; ++a)
        set_check(ID_ARROW + a, uint32_t(a) == arrow);
    for (int d = 0; d < DIRECTIONS; ++d)
        set_check(ID_DIRECTION + d, uint32_t(d) == direction);
    // Set after the range test, so a board that can't be shown leaves the current one in force.
    current_board = board;
}

void signs_dialog_t::on_selection_change(int id)
{
    uint32_t datum = 0;
    if (id == ID_LIST && list_get(ID_LIST, &datum))
        select_sign(int32_t(datum));
}

void signs_dialog_t::on_select_end(int id)
{
    sign_item_u* edited = sign();
    const resource_server_u* store = dialog_store();
    uint32_t datum = NONE;
    if (!edited || !store || !combo_get(id, &datum))
        return;
    if (id == ID_MODEL) {
        // The separator line is not a model, so picking it changes nothing.
        if (datum == NONE)
            return;
        edited->model = datum;
        const sign_def_t* definition = store->get_sign_def(datum);
        if (definition && (definition->kind == 1 || definition->kind == 2)) {
            const uint32_t arrows = definition->kind == 1 ? KIND_1_ARROWS : KIND_2_ARROWS;
            // Replaces the arrows of all three boards and leaves the higher bits, the directions
            // among them. 0x2D is 10 11 01 in pairs: board 0 gets 1, board 1 gets 3 and board 2
            // gets 2.
            edited->flags = (edited->flags & ~ARROW_BITS) | arrows;
            // Shows the new arrows, and also goes back to board 0.
            show_sign();
        }
        dialog_mark_modified();
        return;
    }
    if (current_board < 0)
        return;
    sign_board_t& board = edited->boards[current_board];
    if (id == ID_TEXT_1 || id == ID_TEXT_2) {
        // The blank entry leaves the text as it is, whereas in the road list below it clears the
        // link.
        if (datum == NONE || datum >= store->cities.count())
            return;
        board.text[id == ID_TEXT_1 ? 0 : 1].set(store->cities.get(datum));
    } else if (id == ID_ROAD) {
        board.road.set(datum < store->roads.count() ? store->roads.get(datum) : nullptr);
    } else {
        return;
    }
    dialog_mark_modified();
}

void signs_dialog_t::on_text_change(int id)
{
    sign_item_u* edited = sign();
    if (!edited || id < ID_OFFSET || id > ID_ROTATION)
        return;
    // What a map holds of each field: the offset and height within the world's reach, the
    // position up to a road's length before or past the road, any turn.
    float* fields[] = {&edited->offset, &edited->height, &edited->position, &edited->rotation};
    // The limits run parallel to `fields`: id 1002 gives index 2, the position with its own range.
    const float low[] = {-SIGN_REACH, -SIGN_REACH, SIGN_POSITION_MIN, -FLT_MAX};
    const float high[] = {SIGN_REACH, SIGN_REACH, SIGN_POSITION_MAX, FLT_MAX};
    const int field = id - ID_OFFSET;
    if (!get_float(id, fields[field], low[field], high[field]))
        return;
    dialog_mark_modified();
}

void signs_dialog_t::on_check(int id)
{
    sign_item_u* edited = sign();
    if (id != ID_FOLLOW || !edited)
        return;
    edited->flags = get_check(ID_FOLLOW) ? edited->flags | SIGN_FOLLOW_SLOPE : edited->flags & ~SIGN_FOLLOW_SLOPE;
    dialog_mark_modified();
}

void signs_dialog_t::on_radio(int id)
{
    if (id >= ID_BOARD && id < ID_BOARD + int(SIGN_BOARDS)) {
        show_board(id - ID_BOARD);
        return;
    }
    sign_item_u* edited = sign();
    if (!edited || current_board < 0)
        return;
    if (id >= ID_ARROW && id < ID_ARROW + ARROWS) {
        // Two bits for a board, from bit 0: radio 1098 on board 1 writes 3 << 2 = 0xC.
        const unsigned shift = 2 * unsigned(current_board);
        edited->flags = (edited->flags & ~(0x3u << shift)) | uint32_t(id - ID_ARROW) << shift;
    } else if (id >= ID_DIRECTION && id < ID_DIRECTION + DIRECTIONS) {
        // Four bits for a board, starting at bit 8 to stay clear of the arrows: radio 1102 on
        // board 2 writes 3 << 16 = 0x30000.
        const unsigned shift = 8 + 4 * unsigned(current_board);
        edited->flags = (edited->flags & ~(0xFu << shift)) | uint32_t(id - ID_DIRECTION) << shift;
    } else {
        return;
    }
    dialog_mark_modified();
}

void signs_dialog_t::on_button(int id)
{
    if (!m_road)
        return;
    if (id == ID_ADD) {
        sign_item_u* added = static_cast<sign_item_u*>(sign_item_u::create_instance(m_road->get_system()));
        if (!added)
            return;
        // The new sign is in no array yet, so if no slot can be made for it, it has to be
        // destroyed here or it would leak.
        if (!m_road->signs.resize(m_road->signs.count() + 1)) {
            unit_base_t::destroy_unowned(added);
            return;
        }
        added->position = NEW_SIGN_POSITION;
        m_road->signs.last() = added;
        dialog_mark_modified();
        fill_lists();
        // Selected after the lists are refilled, since the new row doesn't exist before that; with
        // five signs on the road it is row 4.
        const uint32_t last = m_road->signs.count() - 1;
        list_select(ID_LIST, last);
        select_sign(int32_t(last));
    } else if (id == ID_REMOVE) {
        if (!sign())
            return;
        m_road->signs.remove(uint32_t(current_sign));
        dialog_mark_modified();
        fill_lists();
        // The old index may now name another sign or none, so the choice is dropped and the
        // controls are disabled.
        select_sign(-1);
    }
}

}  // namespace morva
