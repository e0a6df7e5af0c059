// truck page: the player's trucks with their place, driver, contract, job and wear, selling, servicing and picking one for a contract
#include "game/economy/pages/truck_page.h"

#include "game/actors/game_actor.h"
#include "game/economy/driver.h"
#include "game/economy/economy.h"
#include "game/economy/economy_services.h"
#include "game/economy/pages/fleet_pages.h"
#include "game/economy/pages/service_page.h"
#include "game/economy/pages/truck_shop.h"
#include "game/economy/vehicle_pound.h"
#include "game/management/item/item_data.h"
#include "game/screens/game_texts.h"
#include "game/ui/menus/notebook.h"
#include "game/ui/views/map_pins.h"
#include "game/ui/widgets/widget_common.h"
#include "game/ui/views/ui_vehicle.h"
#include "game/ui/widgets/list.h"
#include "game/vehicle/vehicle.h"
#include "game/vehicle/vehicle_data.h"
#include "mvshared/lcl/localize.h"
#include "mvshared/ui/zml/zml_escape.h"

namespace morva {
namespace ui {

MV_UNIT_DEFINE(truck_hdl_u)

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
    VIEW_TRUCKS = 200,
    BUTTON_SERVICE = 300,
    BUTTON_SELL = 301,
    FIRST_WEAR = 310,
    FIRST_PART_NAME = 312,
    ROW_STEP = 5,
    VIEW_PREVIEW = 400,
    VIEW_MODEL = 401,
    VIEW_STATE = 500,
    VIEW_JOB = 510,
    VIEW_CONTRACT = 520,
    BUTTON_PICK = 600,
};
constexpr uint32_t CONTEXT_SHOW = 1;
constexpr uint32_t CONTEXT_PICK = 2;
constexpr uint32_t SELL_QUESTION = 1;
constexpr uint32_t TICKS_PER_MINUTE = 30;

}  // namespace

truck_hdl_u::truck_hdl_u(unit_system_t* system) : notebook_base_hdl_u(system)
{
    if (unit_system_t* own = system ? system : unit_system_t::get_default())
        pins.set(own->create_unit(map_pins_u::unit_descriptor));
}

truck_hdl_u::~truck_hdl_u()
{
    pins.clear();
}

void truck_hdl_u::destroy()
{
    pins.clear();
    _destroy_attributes(unit_descriptor);
    notebook_base_hdl_u::destroy();
}

void truck_hdl_u::on_wcreate()
{
    notebook_base_hdl_u::on_wcreate();
    if (map_pins_u* map = pins.get())
        map->setup(window_link.get(), VIEW_MAP, VIEW_ORIGIN_PIN, VIEW_DESTINATION_PIN, VIEW_ORIGIN_LABEL,
                   VIEW_DESTINATION_LABEL, VIEW_ORIGIN_MARKER, VIEW_DESTINATION_MARKER, VIEW_SPOT_PIN,
                   VIEW_SPOT_MARKER);
}

void truck_hdl_u::fill_list()
{
    economy_u* economy = get_economy();
    player_u* player = economy ? economy->player.get() : nullptr;
    list_u* list = page_list(VIEW_TRUCKS);
    if (!player || !list)
        return;
    list->clear();
    for (uint32_t i = 0; i < player->trucks.count(); ++i) {
        const vehicle_u* truck = player->trucks.get(i);
        if (!truck)
            continue;
        string_dyn_t<> name;
        zml_escape(&name, string(vehicle_definition_name(truck)));
        const char* mark = !truck->is_usable() ? "!" : truck->busy_ticks ? "<>" : " ";
        list_item_t item;
        item.zml.printf("%s<align hstyle=right right=-10>%s</align>", name.c_str(), mark);
        if (truck->get_driveable_data_flag())
            item.zml.append(string("<ret><align hstyle=right right=-50>@@trk_sleeper_abbr@@</align>"));
        item.data = i;
        list->add_item(item, unsigned(-1));
    }
    if (list->count() > 0)
        list->select(0, true);
    else
        show_details(-1);
}

void truck_hdl_u::on_wshow()
{
    notebook_base_hdl_u::on_wshow();
    fill_list();
    show_view(BUTTON_PICK, false);
    notebook_hdl_u* notebook = get_notebook_handler();
    if (!notebook)
        return;
    if (notebook->caller_page_name()[0] != '\0')
        show_view(BUTTON_PICK, true);
    if (!notebook->has_context() || notebook->top_context().kind != CONTEXT_SHOW)
        return;
    const unit_base_t* wanted = notebook->top_context().first.get();
    list_u* list = page_list(VIEW_TRUCKS);
    economy_u* economy = get_economy();
    player_u* player = economy ? economy->player.get() : nullptr;
    for (unsigned i = 0; list && player && wanted && i < list->count(); ++i) {
        list_item_t item;
        if (list->get_item(i, &item) && item.data < player->trucks.count() && player->trucks.get(item.data) == wanted) {
            list->select(i, true);
            break;
        }
    }
    notebook->pop_context();
}

void truck_hdl_u::on_whide()
{
    notebook_base_hdl_u::on_whide();
    show_preview(nullptr);
}

void truck_hdl_u::show_preview(vehicle_u* truck)
{
    ui_vehicle_u* preview = page_view_as<ui_vehicle_u>(this, VIEW_PREVIEW);
    model_name.copy(preview ? preview->show_vehicle(truck) : string());
    set_view_text(VIEW_MODEL, model_name.c_str());
}

vehicle_u* truck_hdl_u::chosen_truck()
{
    economy_u* economy = get_economy();
    player_u* player = economy ? economy->player.get() : nullptr;
    list_u* list = page_list(VIEW_TRUCKS);
    list_item_t item;
    if (!player || !list || list->selected < 0 || !list->get_item(unsigned(list->selected), &item))
        return nullptr;
    return item.data < player->trucks.count() ? player->trucks.get(item.data) : nullptr;
}

void truck_hdl_u::show_on_map(vehicle_u* truck)
{
    economy_u* economy = get_economy();
    player_u* player = economy ? economy->player.get() : nullptr;
    show_vehicle_on_map(this, pins.get(), player ? truck : nullptr,
                        player && player->assigned_truck.get() == truck, VIEW_NO_POSITION);
}

void truck_hdl_u::show_job(vehicle_u* truck)
{
    economy_u* economy = get_economy();
    player_u* player = economy->player.get();
    string_dyn_t<> source, target, company, cargo;
    const contract_u* contract = economy->find_contract_by_vehicle(truck);
    const driver_u* driver = contract ? contract->driver.get() : nullptr;
    if (driver) {
        source.copy(string(city_display_name_of(driver->source_city)));
        target.copy(string(city_display_name_of(driver->target_city)));
        company.copy(string(company_display_name(driver->target_company.get())));
        if (const cargo_permanent_u* hauled = driver->hauled_cargo.get())
            cargo.copy(hauled->name);
    } else if (player && player->assigned_truck.get() == truck) {
        const game_actor_u* actor = get_player_actor();
        const player_job_u* job = player->current_job.get();
        if (actor && actor->is_trailer_attached() && job) {
            source.copy(job->source_city);
            target.copy(job->target_city);
            company.copy(string(company_display_name(job->target_company.get())));
            cargo.copy(job->cargo);
        }
    }
    string_dyn_t<> text;
    text.copy(string(lcl_translate("@@ui_no_job@@")));
    if (source.length() && target.length() && company.length()) {
        string_dyn_t<> s, t, c, g;
        zml_escape(&s, source);
        zml_escape(&t, target);
        zml_escape(&c, company);
        zml_escape(&g, cargo);
        if (cargo.length())
            translate_all(&text, "@@ui_job@@",
                          {{"$SRC_CITY$", s.c_str()}, {"$TARGET_CITY$", t.c_str()}, {"$COMPANY$", c.c_str()},
                           {"$CARGO$", g.c_str()}});
        else
            translate_all(&text, "@@ui_cross_over@@",
                          {{"$SRC_CITY$", s.c_str()}, {"$TARGET_CITY$", t.c_str()}, {"$COMPANY$", c.c_str()}});
    }
    set_view_text(VIEW_JOB, text.c_str());
}

void truck_hdl_u::show_details(int32_t index)
{
    economy_u* economy = get_economy();
    player_u* player = economy ? economy->player.get() : nullptr;
    if (!player)
        return;
    vehicle_u* truck = index >= 0 && uint32_t(index) < player->trucks.count() ? player->trucks.get(uint32_t(index)) : nullptr;
    show_on_map(truck);
    set_view_text(VIEW_JOB, "");
    set_view_text(VIEW_CONTRACT, "");
    show_preview(truck);
    float wears[SERVICE_ROWS] = {};
    string_dyn_t<> names[SERVICE_ROWS];
    repair_breakdown(truck, wears, nullptr, names);
    for (uint32_t r = 0; r < SERVICE_ROWS; ++r) {
        string_fixed_t<32> wear;
        const float shown = wears[r] * 100.0f + 0.5f;
        wear.printf("%u %%", !truck ? 0u : shown >= 100.0f ? 100u : uint32_t(shown));
        set_view_text(FIRST_WEAR + ROW_STEP * r, wear.c_str());
        // The overall row has no name.
        string_dyn_t<> name;
        if (r + 1 < SERVICE_ROWS && names[r].length())
            zml_escape(&name, names[r]);
        set_view_text(FIRST_PART_NAME + ROW_STEP * r, name.c_str());
    }
    if (!truck) {
        set_view_text(VIEW_STATE, "");
        show_view(BUTTON_SERVICE, false);
        show_view(BUTTON_SELL, false);
        return;
    }
    const bool own = player->assigned_truck.get() == truck;
    show_view(BUTTON_SERVICE, !own && !truck->busy_ticks);
    show_view(BUTTON_SELL, !own && !truck->busy_ticks);
    if (truck->busy_ticks) {
        const uint32_t minutes = truck->busy_ticks / TICKS_PER_MINUTE;
        string_dyn_t<> time, text;
        format_time_of_day(&time, "", minutes);
        translate_all(&text, "@@ui_trk_moving@@", {{"$TIME$", time.c_str()}});
        set_view_text(VIEW_STATE, text.c_str());
        return;
    }
    string_dyn_t<> state;
    if (const vehicle_pound_u* storage = economy->find_storage_by_vehicle(truck)) {
        string_dyn_t<> city, escaped;
        storage->city_display_name(&city);
        zml_escape(&escaped, city);
        const bool garage = unit_system_t::inherits_from(storage->get_descriptor(), &vehicle_garage_u::unit_descriptor);
        translate_all(&state, garage ? "@@ui_trk_parked_garage@@" : "@@ui_trk_parked_parking@@",
                      {{"$CITY$", escaped.c_str()}});
    } else if (own) {
        string_dyn_t<> you;
        you.copy(string(lcl_translate("@@ui_you@@")));
        translate_all(&state, "@@ui_driven_by@@", {{"$NAME$", you.c_str()}});
    } else if (const driver_u* driver = economy->find_driver_by_vehicle(truck)) {
        string_dyn_t<> name;
        zml_escape(&name, driver->name);
        translate_all(&state, "@@ui_driven_by@@", {{"$NAME$", name.c_str()}});
    } else {
        state.copy(string(lcl_translate("@@ui_no_truck_driver@@")));
    }
    // An unusable truck says so on the line above its place, so both stay visible.
    if (!truck->is_usable()) {
        string_dyn_t<> both;
        both.printf("%s<ret>%s", lcl_translate("@@ui_trk_not_oper@@"), state.c_str());
        state.copy(both);
    }
    set_view_text(VIEW_STATE, state.c_str());
    string_dyn_t<> contract;
    if (const company_u* company = economy->find_company_by_vehicle(truck)) {
        string_dyn_t<> name;
        zml_escape(&name, string(company_display_name(company)));
        translate_all(&contract, "@@ui_trk_contract@@", {{"$COMPANY$", name.c_str()}});
    } else {
        contract.copy(string(lcl_translate("@@ui_trk_no_contract@@")));
    }
    set_view_text(VIEW_CONTRACT, contract.c_str());
    show_job(truck);
}

void truck_hdl_u::open_service()
{
    notebook_hdl_u* notebook = get_notebook_handler();
    vehicle_u* truck = chosen_truck();
    if (!notebook || !truck)
        return;
    page_context_t record;
    record.kind = CONTEXT_SHOW;
    record.first.set(truck);
    notebook->push_context(record);
    notebook->open_page("service", "");
}

void truck_hdl_u::pick()
{
    economy_u* economy = get_economy();
    vehicle_u* truck = chosen_truck();
    if (!economy || !truck)
        return;
    player_u* player = economy->player.get();
    notebook_hdl_u* notebook = get_notebook_handler();
    string_dyn_t<> text;
    if (notebook && notebook->has_context() && notebook->top_context().kind == CONTEXT_PICK)
        pick_fleet_vehicle(notebook->top_context(), &text, truck, player && player->assigned_truck.get() == truck,
                           "@@ui_err_trk_transported@@", "@@ui_err_truck_assigned@@");
    if (text.length())
        show_warning(text.c_str());
    else if (notebook)
        notebook->close_page();
}

void truck_hdl_u::ask_sell()
{
    economy_u* economy = get_economy();
    vehicle_u* truck = chosen_truck();
    if (!economy || !truck)
        return;
    if (!economy->find_storage_by_vehicle(truck) || truck->busy_ticks) {
        show_warning("@@ui_sel_only_parked_trk@@");
        return;
    }
    string_dyn_t<> price, model, question;
    money_text(&price, vehicle_sell_price(truck));
    zml_escape(&model, model_name);
    translate_all(&question, "@@ui_sell_truck_msg@@", {{"$PRICE$", price.c_str()}, {"$TRUCK$", model.c_str()}});
    ask_confirmation(question, SELL_QUESTION);
}

void truck_hdl_u::on_confirm_yes(uint32_t id)
{
    if (id == SELL_QUESTION)
        sell();
}

void truck_hdl_u::sell()
{
    economy_u* economy = get_economy();
    vehicle_u* truck = chosen_truck();
    player_u* player = economy ? economy->player.get() : nullptr;
    bank_u* bank = economy ? economy->bank.get() : nullptr;
    if (!truck || !player || !bank)
        return;
    // The truck leaves the career only when the bank took the money in.
    if (!bank->deposit(vehicle_sell_price(truck))) {
        error("[truck page] The bank refused the sale's deposit; the truck is kept.");
        return;
    }
    if (notebook_hdl_u* notebook = get_notebook_handler())
        notebook->update_header();
    truck->remove_from_economy(*economy);
    player->remove_truck(truck);
    fill_list();
}

bool truck_hdl_u::handle(view_u* view, action_type_t code, act_param_t* param)
{
    if (code == act_key_down && param && arrow_moves_list(this, int(param->value & 0xFFFF), VIEW_TRUCKS))
        return notebook_base_hdl_u::handle(view, code, param) || true;
    if (view && code == act_activated) {
        switch (view->id) {
        case BUTTON_SERVICE: open_service(); return true;
        case BUTTON_SELL: ask_sell(); return true;
        case BUTTON_PICK: pick(); return true;
        default: break;
        }
    }
    if (view && view->id == VIEW_TRUCKS && code == act_item_selected && param) {
        show_details(int32_t(param->value));
        return true;
    }
    return notebook_base_hdl_u::handle(view, code, param);
}

}  // namespace ui
}  // namespace morva
