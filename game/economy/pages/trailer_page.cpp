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
#include "game/ui/views/ui_vehicle.h"
#include "game/ui/widgets/list.h"
#include "game/ui/widgets/widget_common.h"
#include "game/vehicle/vehicle.h"
#include "game/vehicle/vehicle_data.h"
#include "mvcore/messages.h"
#include "mvshared/lcl/localize.h"
#include "mvshared/ui/zml/zml_escape.h"

namespace morva {
namespace ui {

MV_UNIT_DEFINE(trailer_hdl_u)

namespace {

enum : uint32_t {
    VIEW_MAP = 100,
    VIEW_ORIGIN_PIN = 110,
    VIEW_ORIGIN_MARKER = 112,
    VIEW_DESTINATION_PIN = 120,
    VIEW_DESTINATION_MARKER = 122,
    VIEW_SPOT_PIN = 130,
    VIEW_SPOT_MARKER = 135,
    VIEW_ORIGIN_LABEL = 140,
    VIEW_DESTINATION_LABEL = 150,
    VIEW_NO_POSITION = 160,
    VIEW_TRAILERS = 200,
    VIEW_CARGOS = 300,
    BUTTON_SELL = 301,
    VIEW_PREVIEW = 400,
    VIEW_MODEL = 401,
    VIEW_STATE = 500,
    VIEW_CONTRACT = 510,
    VIEW_EMPTY = 520,
    BUTTON_PICK = 600,
};
constexpr uint32_t CONTEXT_PICK = 3;
constexpr uint32_t SELL_QUESTION = 1;
constexpr uint32_t TICKS_PER_MINUTE = 30;

}  // namespace

trailer_hdl_u::trailer_hdl_u(unit_system_t* system) : notebook_base_hdl_u(system)
{
    if (unit_system_t* own = system ? system : unit_system_t::get_default())
        pins.set(own->create_unit(map_pins_u::unit_descriptor));
}

trailer_hdl_u::~trailer_hdl_u()
{
    pins.clear();
}

void trailer_hdl_u::destroy()
{
    pins.clear();
    _destroy_attributes(unit_descriptor);
    notebook_base_hdl_u::destroy();
}

void trailer_hdl_u::on_wcreate()
{
    notebook_base_hdl_u::on_wcreate();
    if (map_pins_u* map = pins.get())
        map->setup(window_link.get(), VIEW_MAP, VIEW_ORIGIN_PIN, VIEW_DESTINATION_PIN, VIEW_ORIGIN_LABEL,
                   VIEW_DESTINATION_LABEL, VIEW_ORIGIN_MARKER, VIEW_DESTINATION_MARKER, VIEW_SPOT_PIN,
                   VIEW_SPOT_MARKER);
}

bool trailer_hdl_u::fill_list()
{
    economy_u* economy = get_economy();
    player_u* player = economy ? economy->player.get() : nullptr;
    list_u* list = page_list(VIEW_TRAILERS);
    if (!player || !list)
        return false;
    list->clear();
    for (uint32_t i = 0; i < player->trailers.count(); ++i) {
        const vehicle_u* trailer = player->trailers.get(i);
        if (!trailer)
            continue;
        string_dyn_t<> name;
        zml_escape(&name, string(vehicle_definition_name(trailer)));
        list_item_t item;
        item.zml.printf("%s<align hstyle=right right=-10>%s</align>", name.c_str(), trailer->busy_ticks ? "<>" : " ");
        item.data = i;
        list->add_item(item, unsigned(-1));
    }
    return list->count() > 0;
}

void trailer_hdl_u::nothing_to_manage()
{
    show_details(-1);
    show_warning("@@ui_no_trailer_to_manage@@");
    if (notebook_hdl_u* notebook = get_notebook_handler())
        notebook->close_page();
}

void trailer_hdl_u::on_wshow()
{
    notebook_base_hdl_u::on_wshow();
    if (fill_list()) {
        page_list(VIEW_TRAILERS)->select(0, true);
    } else {
        nothing_to_manage();
        return;
    }
    show_view(BUTTON_PICK, false);
    notebook_hdl_u* notebook = get_notebook_handler();
    if (notebook && notebook->caller_page_name()[0] != '\0')
        show_view(BUTTON_PICK, true);
}

void trailer_hdl_u::on_whide()
{
    notebook_base_hdl_u::on_whide();
    show_preview(nullptr);
}

void trailer_hdl_u::show_preview(vehicle_u* trailer)
{
    ui_vehicle_u* preview = page_view_as<ui_vehicle_u>(this, VIEW_PREVIEW);
    model_name.copy(preview ? preview->show_vehicle(trailer) : string());
    set_view_text(VIEW_MODEL, model_name.c_str());
}

vehicle_u* trailer_hdl_u::chosen_trailer()
{
    economy_u* economy = get_economy();
    player_u* player = economy ? economy->player.get() : nullptr;
    list_u* list = page_list(VIEW_TRAILERS);
    list_item_t item;
    if (!player || !list || list->selected < 0 || !list->get_item(unsigned(list->selected), &item))
        return nullptr;
    return item.data < player->trailers.count() ? player->trailers.get(item.data) : nullptr;
}

void trailer_hdl_u::show_details(int32_t index)
{
    economy_u* economy = get_economy();
    player_u* player = economy ? economy->player.get() : nullptr;
    vehicle_u* trailer = player && index >= 0 && uint32_t(index) < player->trailers.count()
                             ? player->trailers.get(uint32_t(index))
                             : nullptr;
    list_u* cargos = page_list(VIEW_CARGOS);
    if (cargos)
        cargos->clear();
    const bool own = trailer && player->assigned_trailer.get() == trailer;
    show_vehicle_on_map(this, pins.get(), trailer, own, VIEW_NO_POSITION);
    set_view_text(VIEW_CONTRACT, "");
    set_view_text(VIEW_EMPTY, "");
    show_preview(trailer);
    if (!trailer) {
        set_view_text(VIEW_STATE, "");
        return;
    }
    const unit_base_t* definition = trailer->permanent_vehicle_data.get();
    if (definition && unit_system_t::inherits_from(definition->get_descriptor(), &trailer_vehicle_data_u::unit_descriptor))
        fill_cargo_names(cargos, static_cast<const trailer_vehicle_data_u*>(definition));
    if (trailer->busy_ticks) {
        string_dyn_t<> time, text;
        format_time_of_day(&time, "", trailer->busy_ticks / TICKS_PER_MINUTE);
        translate_all(&text, "@@ui_trl_moving@@", {{"$TIME$", time.c_str()}});
        set_view_text(VIEW_STATE, text.c_str());
        return;
    }
    string_dyn_t<> state;
    const contract_u* contract = economy->find_contract_by_vehicle(trailer);
    const driver_u* driver = contract ? contract->driver.get() : nullptr;
    if (const vehicle_pound_u* storage = economy->find_storage_by_vehicle(trailer)) {
        string_dyn_t<> city, escaped;
        storage->city_display_name(&city);
        zml_escape(&escaped, city);
        const bool garage = unit_system_t::inherits_from(storage->get_descriptor(), &vehicle_garage_u::unit_descriptor);
        translate_all(&state, garage ? "@@ui_trl_parked_garage@@" : "@@ui_trl_parked_parking@@",
                      {{"$CITY$", escaped.c_str()}});
    } else if (own) {
        string_dyn_t<> you;
        you.copy(string(lcl_translate("@@ui_you@@")));
        translate_all(&state, "@@ui_hauled_by@@", {{"$NAME$", you.c_str()}});
    } else if (driver) {
        string_dyn_t<> name;
        zml_escape(&name, driver->name);
        translate_all(&state, "@@ui_hauled_by@@", {{"$NAME$", name.c_str()}});
    } else {
        // Neither stored, nor the player's, nor hauled: there is nobody to name.
        state.copy(string(lcl_translate("@@ui_trl_not_in_use@@")));
    }
    set_view_text(VIEW_STATE, state.c_str());
    string_dyn_t<> text;
    if (const company_u* company = economy->find_company_by_vehicle(trailer)) {
        string_dyn_t<> name;
        zml_escape(&name, string(company_display_name(company)));
        translate_all(&text, "@@ui_trl_contract@@", {{"$COMPANY$", name.c_str()}});
    } else {
        text.copy(string(lcl_translate("@@ui_trl_no_contract@@")));
    }
    set_view_text(VIEW_CONTRACT, text.c_str());
}

void trailer_hdl_u::pick()
{
    economy_u* economy = get_economy();
    vehicle_u* trailer = chosen_trailer();
    if (!economy || !trailer)
        return;
    player_u* player = economy->player.get();
    notebook_hdl_u* notebook = get_notebook_handler();
    string_dyn_t<> text;
    if (notebook && notebook->has_context() && notebook->top_context().kind == CONTEXT_PICK)
        pick_fleet_vehicle(notebook->top_context(), &text, trailer, player && player->assigned_trailer.get() == trailer,
                           "@@ui_err_trl_transported@@", "@@ui_err_trailer_assigned@@");
    if (text.length())
        show_warning(text.c_str());
    else if (notebook)
        notebook->close_page();
}

void trailer_hdl_u::ask_sell()
{
    economy_u* economy = get_economy();
    vehicle_u* trailer = chosen_trailer();
    if (!economy || !trailer)
        return;
    if (!economy->find_storage_by_vehicle(trailer) || trailer->busy_ticks) {
        show_warning("@@ui_sel_only_parked_trl@@");
        return;
    }
    string_dyn_t<> price, model, question;
    money_text(&price, vehicle_sell_price(trailer));
    zml_escape(&model, model_name);
    translate_all(&question, "@@ui_sell_trailer_msg@@", {{"$PRICE$", price.c_str()}, {"$TRAILER$", model.c_str()}});
    ask_confirmation(question, SELL_QUESTION);
}

void trailer_hdl_u::on_confirm_yes(uint32_t id)
{
    if (id == SELL_QUESTION)
        sell();
}

void trailer_hdl_u::sell()
{
    economy_u* economy = get_economy();
    vehicle_u* trailer = chosen_trailer();
    player_u* player = economy ? economy->player.get() : nullptr;
    bank_u* bank = economy ? economy->bank.get() : nullptr;
    if (!trailer || !player || !bank)
        return;
    // The trailer leaves the career only when the bank took the money in.
    if (!bank->deposit(vehicle_sell_price(trailer))) {
        error("[trailer page] The bank refused the sale's deposit; the trailer is kept.");
        return;
    }
    if (notebook_hdl_u* notebook = get_notebook_handler())
        notebook->update_header();
    trailer->remove_from_economy(*economy);
    player->remove_trailer(trailer);
    if (fill_list())
        page_list(VIEW_TRAILERS)->select(0, true);
    else
        nothing_to_manage();
}

bool trailer_hdl_u::handle(view_u* view, action_type_t code, act_param_t* param)
{
    if (code == act_key_down && param && arrow_moves_list(this, int(param->value & 0xFFFF), VIEW_TRAILERS))
        return notebook_base_hdl_u::handle(view, code, param) || true;
    if (view && code == act_activated) {
        switch (view->id) {
        case BUTTON_SELL: ask_sell(); return true;
        case BUTTON_PICK: pick(); return true;
        default: break;
        }
    }
    if (view && view->id == VIEW_TRAILERS && code == act_item_selected && param) {
        show_details(int32_t(param->value));
        return true;
    }
    return notebook_base_hdl_u::handle(view, code, param);
}

}  // namespace ui
}  // namespace morva
