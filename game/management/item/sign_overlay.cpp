// sign overlays: a board's destination, road, direction or arrow shown as a look of a small overlay model on a sign
#include "game/management/item/items.h"
#include "game/management/item/sign_item.h"
#include "game/models/model_desc.h"
#include "game/models/model_object.h"
#include "game/models/model_resource.h"
#include "game/scene/scene.h"
#include "mvcore/messages.h"
#include "mvcore/strings/token.h"

namespace morva {

// Shows one element of a sign board by hanging a small model at a locator of the sign's model.
// attach does the work: it finds the sign in the state map, turns the board's unit or code into a
// look token, and creates the overlay model in the look with that token. The choice is made once,
// since set_state and update do nothing, so a changed board shows only after the overlay is
// attached again. Wherever a step finds nothing, the overlay stays empty and draw skips it.
MV_UNIT_DEFINE(sign_overlay_u, MV_ATTR(model_type, UA_UINT, nullptr), MV_ATTR(board_index, UA_UINT, nullptr))

namespace {

constexpr const char* CITY_OVERLAY = "/model/sign/overlay/city.zmd";
constexpr const char* ROAD_OVERLAY = "/model/sign/overlay/road.zmd";
constexpr const char* DIRECTION_OVERLAY = "/model/sign/overlay/dir.zmd";
constexpr const char* ARROW_OVERLAY = "/model/sign/overlay/arrow.zmd";
// The looks of the direction codes 1..4 and the arrow codes 1..3.
constexpr const char* DIRECTION_LOOKS[] = {"north", "east", "south", "west"};
constexpr const char* ARROW_LOOKS[] = {"left", "right", "straight"};

// The index of the descriptor's look with the token, or -1 (no message: a board whose
// destination has no look shows nothing).
int look_with_token(model_desc_u& descriptor, token_t token)
{
    // Token 0 stands for no name, so it must not be matched against the looks.
    if (token == 0)
        return -1;
    const uint32_t looks = descriptor.get_look_count();
    for (uint32_t i = 0; i < looks; ++i)
        if (descriptor.get_look_token(int(i)) == token)
            return int(i);
    return -1;
}

}  // namespace

void sign_overlay_u::destroy()
{
    overlay.clear();
    _destroy_attributes(unit_descriptor);
    model_hookup_u::destroy();
}

void sign_overlay_u::attach(model_hookup_u* parent, const placement_t& placement, ptr_map_t* state_source)
{
    // The node is set up before the early returns, so it has its place at the locator even when
    // the board shows nothing.
    node.set_parent(parent ? parent->get_placement_node() : nullptr);
    node.set_relative(placement);
    const sign_item_u* sign =
        state_source ? static_cast<const sign_item_u*>(state_source->find(&sign_overlay_u::unit_descriptor)) : nullptr;
    // board_index comes from an attribute and may hold any number, so it is checked before it
    // indexes the boards.
    if (!sign || board_index >= SIGN_BOARDS)
        return;
    const sign_board_t& board = sign->boards[board_index];
    const char* path = nullptr;
    token_t look = 0;
    switch (model_type) {
    case TEXT_1:
    case TEXT_2:
    case ROAD: {
        // TEXT_1 and TEXT_2 are 0 and 1, so the type itself indexes the two texts. The unit's own
        // token then serves as the look's name.
        const ref_ptr_t<>& unit = model_type == ROAD ? board.road : board.text[model_type];
        if (!unit.get() || !unit_to_token(&look, unit.get()))
            return;
        path = model_type == ROAD ? ROAD_OVERLAY : CITY_OVERLAY;
        break;
    }
    case DIRECTION: {
        const uint32_t code = sign->board_direction(board_index);
        // The direction field has four bits and can hold up to 15, hence the upper limit. Code 2
        // picks entry 1, "east".
        if (code == 0 || code > 4 || !string_to_token(&look, string(DIRECTION_LOOKS[code - 1])))
            return;
        path = DIRECTION_OVERLAY;
        break;
    }
    case ARROW: {
        const uint32_t code = sign->board_arrow(board_index);
        // Two bits hold at most 3, which matches the three arrow looks, so no upper limit is
        // needed.
        if (code == 0 || !string_to_token(&look, string(ARROW_LOOKS[code - 1])))
            return;
        path = ARROW_OVERLAY;
        break;
    }
    default:
        return;
    }
    resource_tie_t<model_desc_u> descriptor = obtain_model_desc(string(path));
    model_desc_u* desc = descriptor.get();
    const int index = desc ? look_with_token(*desc, look) : -1;
    // Also reached when the overlay model itself could not be obtained.
    if (index < 0)
        return;
    overlay.clear();
    overlay = desc->create_object(index, 0, nullptr, false);
    model_object_u* object = overlay.get();
    if (!object)
        return;
    if (!model_object_use_scene_packets(object))
        error("[game] A sign overlay gets no packets of its own.");
    // No state is passed on, so hookups inside the overlay model get none from the sign.
    object->attach(parent, placement, nullptr);
}

void sign_overlay_u::draw()
{
    model_object_u* object = overlay.get();
    if (object && object->is_visible())
        object->draw();
}

}  // namespace morva
