// service page: the repair breakdown, the ticked rows with their lights and total, and paying for the repair
#include "game/economy/pages/service_page.h"

#include <algorithm>

#include "game/economy/economy.h"
#include "game/ui/menus/notebook.h"
#include "game/ui/widgets/button.h"
#include "game/ui/widgets/widget_common.h"
#include "game/vehicle/vehicle.h"
#include "game/vehicle/vehicle_accessory.h"
#include "game/vehicle/vehicle_data.h"
#include "mvcore/messages.h"
#include "mvcore/units/unit_system.h"

namespace morva {
namespace ui {

// Shows what repairing a truck costs part by part, sums the ticked rows and takes the payment.
// on_wshow() settles which truck the page is for, then refresh() fills the rows through
// repair_breakdown() and clears the ticks. After that handle() sends a clicked box to tick(),
// which keeps the running sum in prices[ROW_ALL], and repair() charges that sum and renews the
// parts flagged in repair_rows. A finished repair calls refresh() again, so the rows start over
// from the truck's new state.
MV_UNIT_DEFINE(service_hdl_u)

namespace {

enum : uint32_t {
    VIEW_TITLE = 10,
    BUTTON_REPAIR = 100,
    BUTTON_UPGRADE = 101,
    // A view's id is its group's first id plus the row: row 3 has its tick at 203, its wear at
    // 213, its price at 223 and its low light at 503.
    FIRST_TICK = 200,
    FIRST_WEAR = 210,
    FIRST_PRICE = 220,
    FIRST_HIDDEN = 230,
    FIRST_MARK = 300,
    FIRST_LIGHT_LOW = 500,
    FIRST_LIGHT_MIDDLE = 510,
    FIRST_LIGHT_HIGH = 520,
    FIRST_LIGHT_MARKED = 530,
};
// The total's row, right after the part rows 0 to 4. Its price slot holds the sum of the ticked
// rows.
constexpr uint32_t ROW_ALL = 5;
constexpr uint32_t CONTEXT_TRUCK = 1;
constexpr float LIGHT_MIDDLE = 0.2f;
constexpr float LIGHT_HIGH = 0.7f;
// Below this wear a ticked row keeps its low light.
constexpr float MARK_WEAR = 0.01f;
constexpr float REPAIR_SHARE = 0.5f;

// The order here fixes which row, and so which view ids, a part gets. The row must be below
// SERVICE_PARTS, as it is not checked.
const unit_descriptor_t* row_type(unsigned row)
{
    static const unit_descriptor_t* const types[SERVICE_PARTS] = {
        &vehicle_engine_accessory_u::unit_descriptor, &vehicle_brakes_accessory_u::unit_descriptor,
        &vehicle_transmission_accessory_u::unit_descriptor, &vehicle_wheel_accessory_u::unit_descriptor,
        &vehicle_hood_accessory_u::unit_descriptor};
    return types[row];
}

const char* model_name(const vehicle_u* vehicle)
{
    const unit_base_t* definition = vehicle ? vehicle->permanent_vehicle_data.get() : nullptr;
    if (!definition || !unit_system_t::inherits_from(definition->get_descriptor(), &base_vehicle_data_u::unit_descriptor))
        return "";
    return static_cast<const base_vehicle_data_u*>(definition)->name.c_str();
}

}  // namespace

// Any of the three outputs may be null. Without a vehicle, or for a part the truck lacks, the
// slots are left as they were, so the caller has to clear them first; names gets no entry for the
// total row.
void repair_breakdown(const vehicle_u* vehicle, float* wears, uint32_t* prices, string_dyn_t<>* names)
{
    if (!vehicle)
        return;
    uint64_t total = 0;
    for (unsigned i = 0; i < vehicle->accessories.count(); ++i) {
        const vehicle_accessory_u* accessory = vehicle->accessories.get(i);
        if (!accessory)
            continue;
        int row = -1;
        for (unsigned r = 0; r < SERVICE_PARTS; ++r)
            if (unit_system_t::inherits_from(accessory->get_descriptor(), row_type(r)))
                row = int(r);
        // An accessory of none of the listed types has no row and adds nothing to the total.
        if (row < 0)
            continue;
        // The cast relies on the types in row_type() deriving from vehicle_complex_accessory_u, so
        // a type added there must do so too.
        const float wear = static_cast<const vehicle_complex_accessory_u*>(accessory)->wear;
        // The wear is single precision and the product is kept exact: 10,000 at 0.35
        // (0.34999999) gives 1,749.9999 and so 1,749.
        const double product = double(accessory->price) * double(wear) * double(REPAIR_SHARE);
        // Limited before the conversion, because converting a double outside the range of uint32_t
        // is undefined.
        const uint32_t price = product <= 0.0 ? 0u : product >= 4294967295.0 ? 0xFFFFFFFFu : uint32_t(product);
        if (wears)
            wears[row] = wear;
        if (prices)
            prices[row] = price;
        if (names)
            names[row].copy(accessory->name);
        total += price;
    }
    if (wears)
        wears[ROW_ALL] = vehicle->get_wear();
    if (prices)
        prices[ROW_ALL] = uint32_t(total > 0xFFFFFFFFu ? 0xFFFFFFFFu : total);
}

// Puts a point before the last three digits and pads them with zeros: 999 stays 999, 1,749 becomes
// 1.749 and 1,005 becomes 1.005.
void repair_price_text(mstring_t* out, uint32_t price)
{
    if (price < 1000)
        out->printf("$<align hstyle=right>%u</align>", price);
    else
        out->printf("$<align hstyle=right>%u.%03u</align>", price / 1000, price % 1000);
}

service_hdl_u::~service_hdl_u()
{
    vehicle.clear();
}

void service_hdl_u::destroy()
{
    vehicle.clear();
    _destroy_attributes(unit_descriptor);
    notebook_base_hdl_u::destroy();
}

void service_hdl_u::on_wshow()
{
    economy_u* economy = get_economy();
    if (!economy)
        return;
    // Cleared once for each showing, so several repairs in one visit add the workshop time a
    // single time.
    workshop_time_added = false;
    player_u* player = economy->player.get();
    // The player's own truck is the default; it stays when the page was opened by another page
    // that left no truck record.
    vehicle.set(player ? player->assigned_truck.get() : nullptr);
    string_dyn_t<> title;
    if (notebook_hdl_u* notebook = get_notebook_handler()) {
        if (notebook->caller_page_name()[0] == '\0') {
            title.copy(string("@@ui_your_truck@@"));
            notebook->set_close_label("@@ui_close@@");
        } else if (notebook->has_context() && notebook->top_context().kind == CONTEXT_TRUCK) {
            // The truck page's record stays on the stack; that page takes it back.
            unit_base_t* unit = notebook->top_context().first.get();
            vehicle_u* truck = unit && unit_system_t::inherits_from(unit->get_descriptor(), &vehicle_u::unit_descriptor)
                                   ? static_cast<vehicle_u*>(unit)
                                   : nullptr;
            title.copy(string(model_name(truck)));
            // A record whose unit is not a vehicle sets null here, and the page then shows zeros
            // under an empty title.
            vehicle.set(truck);
        }
    }
    notebook_base_hdl_u::on_wshow();
    // Has to come after the truck is chosen above, since the rows are read from it.
    refresh();
    set_view_text(VIEW_TITLE, title.c_str());
    show_view(BUTTON_UPGRADE, economy->difficulty_level != 0);
}

void service_hdl_u::on_whide()
{
    vehicle.clear();
    notebook_base_hdl_u::on_whide();
}

void service_hdl_u::set_wear_lights(uint32_t row, float wear, bool marked)
{
    // The lower bound belongs to the higher light: a wear of exactly LIGHT_MIDDLE lights the
    // middle one. A marked row shows its marked light in place of these three.
    show_view(FIRST_LIGHT_LOW + row, !marked && wear < LIGHT_MIDDLE);
    show_view(FIRST_LIGHT_MIDDLE + row, !marked && wear >= LIGHT_MIDDLE && wear < LIGHT_HIGH);
    show_view(FIRST_LIGHT_HIGH + row, !marked && wear >= LIGHT_HIGH);
    show_view(FIRST_LIGHT_MARKED + row, marked);
}

void service_hdl_u::show_total()
{
    string_fixed_t<64> text;
    repair_price_text(&text, prices[ROW_ALL]);
    set_view_text(FIRST_PRICE + ROW_ALL, text.c_str());
}

void service_hdl_u::refresh()
{
    if (!get_economy())
        return;
    // repair_breakdown() writes only the rows it finds parts for, so old values would stay without
    // this.
    for (unsigned r = 0; r < SERVICE_ROWS; ++r) {
        wears[r] = 0.0f;
        prices[r] = 0;
        repair_rows[r] = 0;
    }
    repair_breakdown(vehicle.get(), wears, prices, nullptr);
    for (uint32_t r = 0; r < SERVICE_ROWS; ++r) {
        show_view(FIRST_MARK + r, false);
        view_u* box = page_view(FIRST_TICK + r);
        if (box && unit_system_t::inherits_from(box->get_descriptor(), &button_u::unit_descriptor))
            static_cast<button_u*>(box)->set_state(false);
        if (r < ROW_ALL) {
            set_wear_lights(r, wears[r], false);
        } else {
            // The breakdown has put the price of the whole truck here. No row is ticked yet, so
            // the sum starts at 0 and tick() builds it up.
            wears[r] = 0.0f;
            prices[r] = 0;
        }
        string_fixed_t<64> wear_text, price_text;
        // Adding 0.5 rounds to the nearest percent: a wear of 0.126 gives 13.1 and shows 13.
        // Values from 100 up are shown as 100.
        const float shown = wears[r] * 100.0f + 0.5f;
        wear_text.printf("%u %%", shown >= 100.0f ? 100u : uint32_t(shown));
        set_view_text(FIRST_WEAR + r, wear_text.c_str());
        repair_price_text(&price_text, prices[r]);
        set_view_text(FIRST_PRICE + r, price_text.c_str());
        show_view(FIRST_HIDDEN + r, false);
    }
}

// Keeps the mark, the light, the repair_rows flag and the total of a row in step. The total's row
// has no price of its own to add; it only passes its state on to the part rows.
void service_hdl_u::tick(uint32_t row, bool ticked)
{
    if (row >= SERVICE_ROWS)
        return;
    show_view(FIRST_MARK + row, ticked);
    if (row == ROW_ALL) {
        // Each row passes through its own button's action, as if clicked.
        for (uint32_t r = 0; r < ROW_ALL; ++r) {
            view_u* box = page_view(FIRST_TICK + r);
            if (!box || !unit_system_t::inherits_from(box->get_descriptor(), &button_u::unit_descriptor))
                continue;
            button_u* button = static_cast<button_u*>(box);
            // A box already in the wanted state is passed over, as its row has been counted by its
            // own click.
            if (button->state == ticked)
                continue;
            button->set_state(ticked);
            act_param_t param;
            param.value = ticked ? 1 : 0;
            param.bytes[0] = uint8_t(ticked ? 1 : 0);
            // Leads back into tick() with the part's row, and that inner call changes the total.
            // The state is set beforehand because handle() reads only the parameter, not the
            // button.
            handle(button, act_activated, &param);
        }
    } else if (ticked && !repair_rows[row]) {
        // The flag tested above keeps a repeated tick from adding twice. With 1,749 in the sum, a
        // row of 500 makes 2,249, and unticking it brings back 1,749.
        prices[ROW_ALL] = uint32_t(std::min<uint64_t>(uint64_t(prices[ROW_ALL]) + prices[row], 0xFFFFFFFFu));
        if (wears[row] >= MARK_WEAR)
            set_wear_lights(row, wears[row], true);
        repair_rows[row] = 1;
    } else if (!ticked && repair_rows[row]) {
        // Stops at 0, since the capped addition above can leave the sum smaller than its parts.
        prices[ROW_ALL] = prices[ROW_ALL] > prices[row] ? prices[ROW_ALL] - prices[row] : 0;
        if (wears[row] >= MARK_WEAR)
            set_wear_lights(row, wears[row], false);
        repair_rows[row] = 0;
    }
    show_total();
}

void service_hdl_u::repair()
{
    economy_u* economy = get_economy();
    bank_u* bank = economy ? economy->bank.get() : nullptr;
    if (!bank)
        return;
    const uint32_t total = prices[ROW_ALL];
    if (!check_money_or_warn(total))
        return;
    // The money first: the parts are renewed only for a repair the bank paid in full.
    if (total > 0) {
        const uint32_t taken = bank->withdraw(total);
        if (taken != total) {
            error("[service] The bank took %u of the repair's %u; nothing is repaired.", taken, total);
            return;
        }
    }
    vehicle_u* truck = vehicle.get();
    bool repaired = false;
    // Without a truck or a ticked row the loop changes nothing, and repaired stays false.
    for (unsigned r = 0; truck && r < SERVICE_PARTS; ++r) {
        if (!repair_rows[r])
            continue;
        unit_base_t* part = find_unit_of_type_after(truck, *row_type(r), nullptr);
        if (!part)
            continue;
        static_cast<vehicle_complex_accessory_u*>(part)->wear = 0.0f;
        repaired = true;
    }
    player_u* player = economy->player.get();
    // Workshop time goes only to a truck other than the one the player is assigned; without a
    // player it counts as another truck.
    if (truck && repaired && (!player || player->assigned_truck.get() != truck) && !workshop_time_added) {
        truck->busy_ticks = uint32_t(std::min<uint64_t>(uint64_t(truck->busy_ticks) + SERVICE_WORKSHOP_TICKS, 0xFFFFFFFFu));
        workshop_time_added = true;
    }
    // Reads the wear again and clears ticks and total, so a second press of the button has nothing
    // left to charge.
    refresh();
    if (notebook_hdl_u* notebook = get_notebook_handler())
        notebook->update_header();
}

bool service_hdl_u::handle(view_u* view, action_type_t code, act_param_t* param)
{
    // The base is asked first here, and an action it handles does not reach the page's own
    // buttons.
    if (notebook_base_hdl_u::handle(view, code, param))
        return true;
    if (!view || code != act_activated)
        return false;
    const uint32_t id = view->id;
    if (id == BUTTON_REPAIR) {
        repair();
        return true;
    }
    if (id == BUTTON_UPGRADE) {
        if (notebook_hdl_u* notebook = get_notebook_handler())
            notebook->open_page("upgrade_truck", "");
        return true;
    }
    // Ids 200 to 205, the last being the total's box. The first byte of the parameter is the box's
    // new state; without a parameter the click is reported as not handled.
    if (id >= FIRST_TICK && id <= FIRST_TICK + ROW_ALL && param) {
        tick(id - FIRST_TICK, param->bytes[0] != 0);
        return true;
    }
    return false;
}

}  // namespace ui
}  // namespace morva
