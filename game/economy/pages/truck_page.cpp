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
#include "game/ui/widgets/list.h"
#include "game/vehicle/vehicle.h"
#include "game/vehicle/vehicle_data.h"
#include "mvshared/lcl/localize.h"
#include "mvshared/ui/zml/zml_escape.h"

namespace morva {
namespace ui {

// Shows the player's trucks in a list and describes the selected one: place, driver, contract,
// job, wear and a map position. Showing the page fills the list first and then looks for a truck
// handed over on the notebook's context stack, which replaces the default choice of row 0. The
// details always start from an index into the player's trucks, clear what the previous truck left,
// and fill in the rest only as far as the truck's state allows. The service button pushes the
// chosen truck as such a context record before it opens the service page.
MV_UNIT_DEFINE(truck_hdl_u)

namespace {

// The wear rows lie ROW_STEP ids apart: row r has its percentage at 310 + 5·r and its part name at
// 312 + 5·r, so row 2 uses 320 and 322.
enum : uint32_t {
    VIEW_NO_POSITION = 160,
    BUTTON_SERVICE = 300,
    FIRST_WEAR = 310,
    FIRST_PART_NAME = 312,
    ROW_STEP = 5,
    VIEW_JOB = 510,
    VIEW_CONTRACT = 520,
};
// Kind of the context record that names a truck to select; open_service writes it and on_wshow
// reads it.
constexpr uint32_t CONTEXT_SHOW = 1;
// The name of the part rows' last row, the whole truck's wear.
const char* const OVERALL_WEAR_NAME = "@@ui_all_parts@@";

// The initialisers are positional, so their order must follow the fields of owned_vehicle_kind_t.
// The constructor hands this record to the shared base page.
const owned_vehicle_kind_t TRUCKS = {
    true,
    2,
    "@@ui_err_trk_transported@@",
    "@@ui_err_truck_assigned@@",
    "@@ui_sel_only_parked_trk@@",
    "@@ui_sell_truck_msg@@",
    "$TRUCK$",
    "[truck page] The bank refused the sale's deposit; the truck is kept.",
    "@@ui_trk_moving@@",
    "@@ui_trk_parked_garage@@",
    "@@ui_trk_parked_parking@@",
    "@@ui_driven_by@@",
    "@@ui_trk_contract@@",
    "@@ui_trk_no_contract@@",
};

}  // namespace

truck_hdl_u::truck_hdl_u(unit_system_t* system) : owned_vehicle_hdl_u(system, TRUCKS) {}

// Selecting row 0 leaves the details to the selection's notification. An empty list has no row to
// report, so the details are emptied directly; a negative count changes nothing.
void truck_hdl_u::fill_list()
{
    const int32_t count = fill_owned_list();
    if (count > 0)
        page_list(VIEW_LIST)->select(0, true);
    else if (count == 0)
        show_details(-1);
}

// Being out of order wins over being on the way: a damaged truck with busy_ticks left gets "!" and
// not "<>".
const char* truck_hdl_u::list_mark(const vehicle_u* truck) const
{
    return !truck->is_usable() ? "!" : truck->busy_ticks ? "<>" : " ";
}

void truck_hdl_u::finish_item(const vehicle_u* truck, list_item_t* item) const
{
    if (truck->get_driveable_data_flag())
        item->zml.append(string("<ret><align hstyle=right right=-50>@@trk_sleeper_abbr@@</align>"));
}

// The list must be filled before the context record is looked at, because the wanted truck is
// searched among the filled rows.
void truck_hdl_u::on_wshow()
{
    owned_vehicle_hdl_u::on_wshow();
    fill_list();
    show_view(BUTTON_PICK, false);
    notebook_hdl_u* notebook = get_notebook_handler();
    if (!notebook)
        return;
    // A caller's name means that another page opened this one to have a truck picked; otherwise
    // the button stays hidden.
    if (notebook->caller_page_name()[0] != '\0')
        show_view(BUTTON_PICK, true);
    // A record of another kind is left on the stack untouched.
    if (!notebook->has_context() || notebook->top_context().kind != CONTEXT_SHOW)
        return;
    const unit_base_t* wanted = notebook->top_context().first.get();
    list_u* list = page_list(VIEW_LIST);
    economy_u* economy = get_economy();
    player_u* player = economy ? economy->player.get() : nullptr;
    // Rows are matched through their item data, the index in the player's trucks, and not through
    // their position in the list. The index is checked against the count before it is used. A null
    // record or a truck no longer owned leaves row 0 selected.
    for (unsigned i = 0; list && player && wanted && i < list->count(); ++i) {
        list_item_t item;
        if (list->get_item(i, &item) && item.data < player->trucks.count() && player->trucks.get(item.data) == wanted) {
            list->select(i, true);
            break;
        }
    }
    // The record goes even when its truck was not found; left on the stack, it would force the
    // same selection again at the next showing.
    notebook->pop_context();
}

// Without a player no truck is passed on. The flag tells the map whether this is the truck
// assigned to the player.
void truck_hdl_u::show_on_map(vehicle_u* truck)
{
    economy_u* economy = get_economy();
    player_u* player = economy ? economy->player.get() : nullptr;
    show_vehicle_on_map(this, pins.get(), player ? truck : nullptr,
                        player && player->assigned_truck.get() == truck, VIEW_NO_POSITION);
}

// Collects the route from one of two sources: the driver of the truck's contract first, else the
// player's own job when this is the assigned truck. It relies on show_details having checked the
// economy and the truck.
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
        // The player's job counts for this truck only while the trailer is attached; before that
        // the text stays "no job".
        if (actor && actor->is_trailer_attached() && job) {
            source.copy(job->source_city);
            target.copy(job->target_city);
            company.copy(string(company_display_name(job->target_company.get())));
            cargo.copy(job->cargo);
        }
    }
    // The "no job" text is the default and stays unless source, target and company are all known.
    // Cargo alone is optional: without it the shorter "@@ui_cross_over@@" sentence is used, which
    // has no cargo placeholder.
    string_dyn_t<> text;
    text.copy(string(lcl_translate("@@ui_no_job@@")));
    if (source.length() && target.length() && company.length()) {
        string_dyn_t<> s, t, c, g;
        // The names go into ZML text, so characters with a meaning in the markup have to be
        // escaped before they replace the placeholders.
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
    // An index of -1 or one past the end gives no truck, and the page then shows its empty state
    // instead of returning early.
    vehicle_u* truck = index >= 0 && uint32_t(index) < player->trucks.count() ? player->trucks.get(uint32_t(index)) : nullptr;
    show_on_map(truck);
    // Job and contract are cleared up front because the paths for no truck and for a moving truck
    // return before writing them; otherwise the previous truck's texts would remain.
    set_view_text(VIEW_JOB, "");
    set_view_text(VIEW_CONTRACT, "");
    show_preview(truck);
    float wears[SERVICE_ROWS] = {};
    string_dyn_t<> names[SERVICE_ROWS];
    repair_breakdown(truck, wears, nullptr, names);
    for (uint32_t r = 0; r < SERVICE_ROWS; ++r) {
        string_fixed_t<32> wear;
        // Adding 0.5 before the cut to a whole number rounds to the nearest percent: a wear of
        // 0.126 gives 13.1 and shows 13, and 0.004 gives 0.9 and shows 0. Values of 100 or more
        // are capped at 100.
        const float shown = wears[r] * 100.0f + 0.5f;
        wear.printf("%u %%", !truck ? 0u : shown >= 100.0f ? 100u : uint32_t(shown));
        set_view_text(FIRST_WEAR + ROW_STEP * r, wear.c_str());
        // The last row is the truck's overall wear, named as the service page names it.
        string_dyn_t<> name;
        if (r + 1 == SERVICE_ROWS) {
            if (truck)
                name.copy(string(OVERALL_WEAR_NAME));
        } else if (names[r].length()) {
            zml_escape(&name, names[r]);
        }
        set_view_text(FIRST_PART_NAME + ROW_STEP * r, name.c_str());
    }
    if (!truck) {
        set_view_text(VIEW_STATE, "");
        show_view(BUTTON_SERVICE, false);
        show_view(BUTTON_SELL, false);
        return;
    }
    const bool own = player->assigned_truck.get() == truck;
    // The player's assigned truck and a truck that is still busy can be neither serviced nor sold
    // from here.
    show_view(BUTTON_SERVICE, !own && !truck->busy_ticks);
    show_view(BUTTON_SELL, !own && !truck->busy_ticks);
    // For a truck on its way show_moving answers true and the page stops here, with contract and
    // job still blank.
    if (show_moving(truck))
        return;
    string_dyn_t<> state;
    place_text(&state, truck, own, economy->find_driver_by_vehicle(truck), "@@ui_no_truck_driver@@");
    // An unusable truck says so on the line above its place, so both stay visible.
    if (!truck->is_usable()) {
        string_dyn_t<> both;
        both.printf("%s<ret>%s", lcl_translate("@@ui_trk_not_oper@@"), state.c_str());
        state.copy(both);
    }
    set_view_text(VIEW_STATE, state.c_str());
    show_contract(VIEW_CONTRACT, truck);
    show_job(truck);
}

// The record has to be on the stack before the page opens. If it is still there when this page is
// shown again, on_wshow selects the same truck once more.
void truck_hdl_u::open_service()
{
    notebook_hdl_u* notebook = get_notebook_handler();
    vehicle_u* truck = chosen_vehicle();
    if (!notebook || !truck)
        return;
    page_context_t record;
    record.kind = CONTEXT_SHOW;
    record.first.set(truck);
    notebook->push_context(record);
    notebook->open_page("service", "");
}

// Only the service button is taken here; the list, sell and pick actions fall through to the base.
bool truck_hdl_u::handle(view_u* view, action_type_t code, act_param_t* param)
{
    if (view && code == act_activated && view->id == BUTTON_SERVICE) {
        open_service();
        return true;
    }
    return owned_vehicle_hdl_u::handle(view, code, param);
}

}  // namespace ui
}  // namespace morva
