// trailer page: the player's trailers with their place, hauler, contract and cargos, selling and picking one for a contract
#include "game/economy/pages/trailer_page.h"

#include "game/economy/driver.h"
#include "game/economy/economy.h"
#include "game/economy/pages/fleet_pages.h"
#include "game/economy/pages/truck_shop.h"
#include "game/economy/vehicle_pound.h"
#include "game/screens/game_texts.h"
#include "game/ui/menus/notebook.h"
#include "game/ui/views/map_pins.h"
#include "game/ui/widgets/list.h"
#include "game/ui/widgets/widget_common.h"
#include "game/vehicle/vehicle.h"
#include "game/vehicle/vehicle_data.h"
#include "mvcore/messages.h"
#include "mvshared/lcl/localize.h"
#include "mvshared/ui/zml/zml_escape.h"

namespace morva {
namespace ui {

// Shows the player's trailers one at a time and tells where each is and who uses it. The base page
// owned_vehicle_hdl_u is set up with the TRAILERS table, and this class overrides its steps for
// the list mark, the details and the refill after a sale. Showing the page and refilling it take
// the same path: fill the list, select the first row, or close the page when nothing is left.
MV_UNIT_DEFINE(trailer_hdl_u)

namespace {

enum : uint32_t {
    VIEW_NO_POSITION = 160,
    VIEW_CARGOS = 300,
    VIEW_CONTRACT = 510,
    VIEW_EMPTY = 520,
};

// The values are matched to the members of owned_vehicle_kind_t by position. Two swapped texts
// would still compile and show the wrong message.
const owned_vehicle_kind_t TRAILERS = {
    false,
    3,
    "@@ui_err_trl_transported@@",
    "@@ui_err_trailer_assigned@@",
    "@@ui_sel_only_parked_trl@@",
    "@@ui_sell_trailer_msg@@",
    "$TRAILER$",
    "[trailer page] The bank refused the sale's deposit; the trailer is kept.",
    "@@ui_trl_moving@@",
    "@@ui_trl_parked_garage@@",
    "@@ui_trl_parked_parking@@",
    "@@ui_hauled_by@@",
    "@@ui_trl_contract@@",
    "@@ui_trl_no_contract@@",
};

}  // namespace

trailer_hdl_u::trailer_hdl_u(unit_system_t* system) : owned_vehicle_hdl_u(system, TRAILERS) {}

bool trailer_hdl_u::fill_list()
{
    return fill_owned_list() > 0;
}

const char* trailer_hdl_u::list_mark(const vehicle_u* trailer) const
{
    return trailer->busy_ticks ? "<>" : " ";
}

void trailer_hdl_u::nothing_to_manage()
{
    // Index -1 empties the details before the page is closed.
    show_details(-1);
    show_warning("@@ui_no_trailer_to_manage@@");
    if (notebook_hdl_u* notebook = get_notebook_handler())
        notebook->close_page();
}

void trailer_hdl_u::on_wshow()
{
    owned_vehicle_hdl_u::on_wshow();
    if (fill_list()) {
        page_list(VIEW_LIST)->select(0, true);
    } else {
        nothing_to_manage();
        return;
    }
    // Hidden first, so a button shown on an earlier visit does not stay when the page is opened
    // without a caller.
    show_view(BUTTON_PICK, false);
    notebook_hdl_u* notebook = get_notebook_handler();
    if (notebook && notebook->caller_page_name()[0] != '\0')
        show_view(BUTTON_PICK, true);
}

void trailer_hdl_u::show_details(int32_t index)
{
    economy_u* economy = get_economy();
    player_u* player = economy ? economy->player.get() : nullptr;
    // An index outside the array gives null instead of a read past its end: with three trailers, 0
    // to 2 are valid, and -1 or 3 shows nothing.
    vehicle_u* trailer = player && index >= 0 && uint32_t(index) < player->trailers.count()
                             ? player->trailers.get(uint32_t(index))
                             : nullptr;
    list_u* cargos = page_list(VIEW_CARGOS);
    if (cargos)
        cargos->clear();
    const bool own = trailer && player->assigned_trailer.get() == trailer;
    show_vehicle_on_map(this, pins.get(), trailer, own, VIEW_NO_POSITION);
    // Both texts are emptied before the returns below, or those of the previous trailer would
    // remain.
    set_view_text(VIEW_CONTRACT, "");
    set_view_text(VIEW_EMPTY, "");
    show_preview(trailer);
    if (!trailer) {
        set_view_text(VIEW_STATE, "");
        return;
    }
    const unit_base_t* definition = trailer->permanent_vehicle_data.get();
    // The definition is held as a plain unit, so its type is checked before the cast.
    if (definition && unit_system_t::inherits_from(definition->get_descriptor(), &trailer_vehicle_data_u::unit_descriptor))
        fill_cargo_names(cargos, static_cast<const trailer_vehicle_data_u*>(definition));
    if (show_moving(trailer))
        return;
    string_dyn_t<> state;
    // A trailer was found only through the economy's player, so economy cannot be null here. The
    // contract can be, and then no driver is passed on.
    const contract_u* contract = economy->find_contract_by_vehicle(trailer);
    // Neither stored, nor the player's, nor hauled: there is nobody to name.
    place_text(&state, trailer, own, contract ? contract->driver.get() : nullptr, "@@ui_trl_not_in_use@@");
    set_view_text(VIEW_STATE, state.c_str());
    show_contract(VIEW_CONTRACT, trailer);
}

void trailer_hdl_u::refill_after_sale()
{
    // Items refer to trailers by their index in the player's array, which a sale can shift, so the
    // whole list is built again.
    if (fill_list())
        page_list(VIEW_LIST)->select(0, true);
    else
        nothing_to_manage();
}

}  // namespace ui
}  // namespace morva
