// upgrade truck page: the part lists priced against the resale of the fitted parts, add-ons, the repaint, and money before change
#include "game/economy/pages/upgrade_truck_page.h"

#include <algorithm>
#include <cstdlib>

#include "game/actors/game_actor.h"
#include "game/economy/economy.h"
#include "game/economy/economy_services.h"
#include "game/economy/pages/truck_shop.h"
#include "game/models/model_desc.h"
#include "game/screens/game_texts.h"
#include "game/ui/menus/notebook.h"
#include "game/ui/views/ui_color_picker.h"
#include "game/ui/views/ui_vehicle.h"
#include "game/ui/widgets/droplist.h"
#include "game/ui/widgets/list.h"
#include "game/ui/widgets/widget_common.h"
#include "game/vehicle/vehicle.h"
#include "game/vehicle/vehicle_accessory.h"
#include "game/vehicle/vehicle_data.h"
#include "mvcore/messages.h"
#include "mvcore/units/unit_system.h"
#include "mvshared/ui/zml/zml_escape.h"

namespace morva {
namespace ui {

// Changes the parts, add-ons and paint of one truck, either the player's assigned truck or one
// handed over by another page. Choosing in a part list only adds up price differences, whereas a
// selected add-on is put on the truck at once as an unpaid preview. The buy, sell and repaint
// actions settle with the bank before they make a change lasting, and then let apply_change pass
// it on to the player's actor or add workshop time. Unpaid paint and the previewed add-on are
// undone when the page hides, so the paid look, the paid colour and the preview's name must stay
// in step with what was paid.
MV_UNIT_DEFINE(upgrade_truck_hdl_u)

namespace {

// HIGHLIGHT_OFFSET leads from a part's description view to its twin for the item in focus: 500 for
// the fitted engine, 1500 for the one being looked at.
enum : uint32_t {
    VIEW_PREVIEW = 100,
    VIEW_MODEL_NAME = 101,
    VIEW_FITTED_ADDONS = 110,
    BUTTON_SELL_ADDON = 111,
    VIEW_MORE_ADDONS = 115,
    BUTTON_BUY_ADDON = 116,
    VIEW_PRICE_CHANGE = 120,
    VIEW_MORE = 240,
    BUTTON_REPAINT = 265,
    VIEW_REPAINT_PRICE = 267,
    BUTTON_BUY = 300,
    HIGHLIGHT_OFFSET = 1000,
};
// Kind of the context record that brings a truck from another page, in place of the player's
// assigned one.
constexpr uint32_t CONTEXT_TRUCK = 1;

// Item data words hold signed price differences.
int by_signed_data(list_u* list, unsigned a, unsigned b)
{
    // The cast back to signed puts credits ahead of charges: -500 is stored as 4294966796 and
    // would otherwise sort last. The values are compared and not subtracted, as a difference of
    // two large numbers could overflow.
    const int32_t x = int32_t(list->item_data[a]), y = int32_t(list->item_data[b]);
    return x < y ? -1 : x > y ? 1 : 0;
}

bool is_addon(const unit_base_t* unit)
{
    return unit && unit_system_t::inherits_from(unit->get_descriptor(), &vehicle_addon_accessory_u::unit_descriptor);
}

// A list item "name, then the money right-aligned at the margin".
void priced_item(list_item_t* item, const char* name, int64_t amount, int margin, uint32_t data)
{
    string_dyn_t<> escaped;
    string_fixed_t<32> money;
    zml_escape(&escaped, string(name));
    signed_money_text(&money, amount);
    item->fields = LIST_ZML | LIST_TEXT | LIST_DATA;
    item->zml.printf("%s<ret><align hstyle=right right=%d>%s</align>", escaped.c_str(), margin, money.c_str());
    // The plain text keeps the unescaped name, because the buying and selling code finds templates
    // and fitted accessories by it. Only the displayed markup uses the escaped form.
    item->text.copy(string(name));
    item->data = data;
}

bool selected_item(list_u* list, list_item_t* item)
{
    if (!list || list->selected < 0)
        return false;
    // All fields are requested because the callers read both the text and the data.
    item->fields = LIST_ALL;
    return list->get_item(unsigned(list->selected), item);
}

}  // namespace

void signed_money_text(mstring_t* out, int64_t amount)
{
    // The sign is taken off in 64 bits, so the lowest 32-bit value can be negated too. An amount
    // of -1500 gives the prefix "-$" with 1500, and sizes beyond 32 bits are capped.
    const uint64_t size = uint64_t(amount < 0 ? -amount : amount);
    format_money(out, amount < 0 ? "-$" : "$", uint32_t(std::min<uint64_t>(size, 0xFFFFFFFFu)));
}

upgrade_truck_hdl_u::~upgrade_truck_hdl_u()
{
    vehicle.clear();
}

// The page's own references are dropped before its attributes and the base are taken down.
void upgrade_truck_hdl_u::destroy()
{
    vehicle.clear();
    preview_addon.copy(string(""));
    _destroy_attributes(unit_descriptor);
    paint_shop_hdl_u::destroy();
}

// A positive difference is what the player pays; a negative one, shown with "-$", is what the
// player gets back.
void upgrade_truck_hdl_u::show_price_change()
{
    string_fixed_t<32> text;
    signed_money_text(&text, price_change);
    set_view_text(VIEW_PRICE_CHANGE, text.c_str());
}

// The repaint price is a constant, so its text is written once at creation and not at each
// showing.
void upgrade_truck_hdl_u::on_wcreate()
{
    paint_shop_hdl_u::on_wcreate();
    string_fixed_t<32> money;
    string_dyn_t<> text;
    money_text(&money, REPAINT_PRICE);
    translate_with(&text, "@@ui_repaint_price@@", "$PRICE$", money.c_str());
    set_view_text(VIEW_REPAINT_PRICE, text.c_str());
}

// Picks the truck, records its paint as paid, and only then builds the lists, since build takes
// the picker's colour and the selected look from the paid values.
void upgrade_truck_hdl_u::on_wshow()
{
    paint_shop_hdl_u::on_wshow();
    // No preview is fitted yet. A name left from an earlier showing would make drop_preview_addon
    // take off a paid add-on of that name.
    preview_addon.copy(string(""));
    economy_u* economy = get_economy();
    if (!economy)
        return;
    // Workshop time is charged at most once per showing, however many changes are bought, so the
    // mark is reset here.
    workshop_time_added = false;
    own_truck = true;
    player_u* player = economy->player.get();
    vehicle.set(player ? player->assigned_truck.get() : nullptr);
    notebook_hdl_u* notebook = get_notebook_handler();
    // A handed-over truck replaces the assigned one. A record whose unit is no vehicle leaves the
    // page without a truck, and build then does nothing.
    if (notebook && notebook->has_context() && notebook->top_context().kind == CONTEXT_TRUCK) {
        unit_base_t* unit = notebook->top_context().first.get();
        vehicle.set(unit && unit_system_t::inherits_from(unit->get_descriptor(), &vehicle_u::unit_descriptor)
                        ? static_cast<vehicle_u*>(unit)
                        : nullptr);
        own_truck = false;
    }
    if (vehicle_u* truck = vehicle.get()) {
        paid_look = truck->look;
        paid_color = truck->color;
    }
    build();
}

void upgrade_truck_hdl_u::on_whide()
{
    if (vehicle_u* truck = vehicle.get()) {
        // What was not paid goes: the look, the colour and the previewed add-on.
        truck->look = paid_look;
        truck->color = paid_color;
        drop_preview_addon();
    }
    paint_shop_hdl_u::on_whide();
    // The preview is emptied last, because dropping the add-on above refreshes it with the truck
    // again.
    preview_vehicle(this, VIEW_PREVIEW, VIEW_MODEL_NAME, nullptr);
}

void upgrade_truck_hdl_u::drop_preview_addon()
{
    if (preview_addon.is_empty())
        return;
    remove_by_name(preview_addon.c_str());
    refresh_preview();
    // The name is cleared only after the removal, which still reads it; cleared earlier, the
    // search would look for an empty name.
    preview_addon.copy(string(""));
}

// Rebuilds everything from the truck's present state: the lists, their prices and selections, the
// picker and the running difference. The purchases call it again because each fitted part changes
// the resale value the other choices are priced against.
void upgrade_truck_hdl_u::build()
{
    vehicle_u* truck = vehicle.get();
    if (!truck)
        return;
    refresh_preview();
    const unit_base_t* definition = truck->permanent_vehicle_data.get();
    const token_t token = definition ? definition->get_name_suffix() : 0;
    ref_array_t<vehicle_accessory_u> templates;
    // The templates are gathered once and then narrowed separately for each list below.
    world_accessory_templates(&templates);

    // The part lists: each template priced against the resale of the fitted part.
    for (unsigned k = 0; k < PART_KINDS; ++k) {
        list_u* inner = cleared_part_list(this, k);
        if (!inner)
            continue;
        const auto* fitted =
            static_cast<const vehicle_accessory_u*>(find_unit_of_type_after(truck, *part_kinds()[k].type, nullptr));
        const int64_t resale = accessory_sell_price(fitted);
        ref_array_t<vehicle_accessory_u> suitable;
        collect_suitable_accessories(&suitable, templates, token, *part_kinds()[k].type, true);
        for (unsigned i = 0; i < suitable.count(); ++i) {
            const vehicle_accessory_u* choice = suitable.get(i);
            if (!choice)
                continue;
            const bool same = fitted && string(fitted->name.c_str()) == string(choice->name.c_str());
            // With a resale of 3000 for the fitted part, a part at 10000 costs 7000 and one at
            // 1000 gives back 2000. The fitted part itself counts as 0, since keeping it must not
            // cost the loss between its price and its resale.
            const int64_t difference = same ? 0 : std::clamp<int64_t>(int64_t(choice->price) - resale, INT32_MIN, INT32_MAX);
            list_item_t item;
            // The signed difference travels in the unsigned data word: -2000 becomes 4294965296,
            // and the sorting and handle cast it back.
            priced_item(&item, choice->name.c_str(), difference, -23, uint32_t(int32_t(difference)));
            inner->add_item(item, unsigned(-1));
        }
        inner->sort_items(by_signed_data);
    }

    // Add-ons for sale that fit and are not fitted yet, and the fitted ones at resale.
    if (list_u* more = page_list(VIEW_MORE_ADDONS)) {
        more->clear();
        ref_array_t<vehicle_accessory_u> addons;
        collect_suitable_accessories(&addons, templates, token, vehicle_addon_accessory_u::unit_descriptor, true);
        for (unsigned i = 0; i < addons.count(); ++i) {
            const vehicle_accessory_u* addon = addons.get(i);
            if (!addon || !addon_fits(truck, addon))
                continue;
            // An add-on counts as fitted when one of the same name is on the truck, so each can be
            // offered only until it is bought.
            bool fitted = false;
            for (unsigned a = 0; a < truck->accessories.count() && !fitted; ++a)
                fitted = is_addon(truck->accessories.get(a)) &&
                         string(truck->accessories.get(a)->name.c_str()) == string(addon->name.c_str());
            if (fitted)
                continue;
            list_item_t item;
            // Add-ons replace nothing, so the data word is the full price, and buy_addon charges
            // exactly that.
            priced_item(&item, addon->name.c_str(), addon->price, -5, addon->price);
            more->add_item(item, unsigned(-1));
        }
        more->sort_items(by_signed_data);
    }
    if (list_u* fitted_addons = page_list(VIEW_FITTED_ADDONS)) {
        fitted_addons->clear();
        for (unsigned a = 0; a < truck->accessories.count(); ++a) {
            const vehicle_accessory_u* addon = truck->accessories.get(a);
            if (!is_addon(addon))
                continue;
            // The resale value stored here is the amount sell_addon pays out.
            const uint32_t resale = accessory_sell_price(addon);
            list_item_t item;
            priced_item(&item, addon->name.c_str(), resale, -5, resale);
            fitted_addons->add_item(item, unsigned(-1));
        }
        fitted_addons->sort_items(by_signed_data);
    }

    // The fitted parts chosen in their lists without a report, described twice.
    for (unsigned a = 0; a < truck->accessories.count(); ++a) {
        const vehicle_accessory_u* fitted = truck->accessories.get(a);
        const part_kind_t* kind = nullptr;
        for (unsigned k = 0; k < PART_KINDS && !kind && fitted; ++k)
            if (unit_system_t::inherits_from(fitted->get_descriptor(), part_kinds()[k].type))
                kind = &part_kinds()[k];
        droplist_u* drop = kind ? page_view_as<droplist_u>(this, kind->list_id) : nullptr;
        list_u* inner = drop ? drop->inner_list.get() : nullptr;
        if (!inner)
            continue;
        list_find_t key;
        key.text = fitted->name.c_str();
        const int32_t found = inner->find_item(key, 0);
        // A fitted part that is not offered for this truck has no row, so its list gets no
        // selection here.
        if (found < 0)
            continue;
        drop->select(unsigned(found));
        show_vehicle_description(fitted, kind->description_id);
        show_vehicle_description(fitted, kind->description_id + HIGHLIGHT_OFFSET);
    }

    ui_color_picker_u* colours = picker();
    // The picker is set before the paint list is filled, because the list's first swatch is drawn
    // in the colour read back from it.
    if (colours)
        colours->set_color(paid_color);
    fill_paint_list(page_list(VIEW_PAINTS), definition_model(definition), colours ? colours->get_color() : paid_color,
                    paid_look);
    // The difference is relative to the parts fitted now, so it starts again at zero once their
    // rows are selected.
    price_change = 0;
    show_price_change();
}

// Looks through templates of every accessory class that suits the truck and fits a clone of the
// first with the name. The shared template itself never goes onto the truck. False means that no
// template matched, or that the clone or the fitting failed.
bool upgrade_truck_hdl_u::fit_by_name(const char* name)
{
    vehicle_u* truck = vehicle.get();
    const unit_base_t* definition = truck ? truck->permanent_vehicle_data.get() : nullptr;
    if (!definition || !name)
        return false;
    ref_array_t<vehicle_accessory_u> templates, suitable;
    world_accessory_templates(&templates);
    collect_suitable_accessories(&suitable, templates, definition->get_name_suffix(), vehicle_accessory_u::unit_descriptor,
                                 true);
    for (unsigned i = 0; i < suitable.count(); ++i) {
        vehicle_accessory_u* choice = suitable.get(i);
        if (!choice || string(choice->name.c_str()) != string(name))
            continue;
        owner_ptr_ret_t<unit_base_t> clone(choice->clone());
        if (!clone || !truck->add_accessory(static_cast<vehicle_accessory_u*>(clone.get())))
            return false;
        // The truck has taken the clone, so the holder must give it up. On the failing path above
        // the holder still has it and disposes of it.
        clone.take();
        return true;
    }
    return false;
}

// Takes off the first accessory of the name, whatever its class, and passes on the truck's own
// answer.
bool upgrade_truck_hdl_u::remove_by_name(const char* name)
{
    vehicle_u* truck = vehicle.get();
    for (unsigned i = 0; truck && name && i < truck->accessories.count(); ++i) {
        vehicle_accessory_u* fitted = truck->accessories.get(i);
        if (fitted && string(fitted->name.c_str()) == string(name))
            return truck->remove_accessory(fitted);
    }
    return false;
}

// Called after a paid change. The assigned truck is handed to the player's actor anew, while any
// other truck spends time in the workshop instead.
void upgrade_truck_hdl_u::apply_change()
{
    vehicle_u* truck = vehicle.get();
    if (!truck)
        return;
    if (own_truck) {
        if (game_actor_u* actor = get_player_actor())
            actor->change_vehicle(truck);
    } else if (!workshop_time_added) {
        // The sum is made in 64 bits and capped, because a wrapped 32-bit sum would turn a very
        // long wait into a short one.
        truck->busy_ticks = uint32_t(std::min<uint64_t>(uint64_t(truck->busy_ticks) + UPGRADE_WORKSHOP_TICKS, 0xFFFFFFFFu));
        workshop_time_added = true;
    }
}

// Settles the summed difference of the part lists in one payment and then exchanges the parts. A
// credit of -2000 is deposited as 2000, negated in 64 bits so that the lowest 32-bit value has a
// positive counterpart. A difference of 0 ends here without a change.
void upgrade_truck_hdl_u::buy_choices()
{
    economy_u* economy = get_economy();
    bank_u* bank = economy ? economy->bank.get() : nullptr;
    vehicle_u* truck = vehicle.get();
    notebook_hdl_u* notebook = get_notebook_handler();
    if (!bank || !truck || !notebook || price_change == 0)
        return;
    if (price_change > 0 && !check_money_or_warn(uint32_t(price_change)))
        return;
    // The money first: the truck changes only once the bank took or gave the difference.
    if (price_change > 0) {
        const uint32_t taken = bank->withdraw(uint32_t(price_change));
        if (taken != uint32_t(price_change)) {
            error("[upgrade] The bank took %u of %d; the truck stays as it was.", taken, price_change);
            return;
        }
    } else if (!bank->deposit(uint32_t(-int64_t(price_change)))) {
        // The bank refused the credit, so the truck keeps its parts.
        return;
    }
    for (unsigned k = 0; k < PART_KINDS; ++k) {
        droplist_u* drop = page_view_as<droplist_u>(this, part_kinds()[k].list_id);
        list_item_t item;
        // A list that is absent or has no selection leaves its kind of part as it is.
        if (!drop || !selected_item(drop->inner_list.get(), &item))
            continue;
        // The old part goes before the new one is fitted; afterwards a search by type could find
        // the new part and remove that instead.
        if (unit_base_t* old = find_unit_of_type_after(truck, *part_kinds()[k].type, nullptr))
            truck->remove_accessory(static_cast<vehicle_accessory_u*>(old));
        fit_by_name(item.text.c_str());
    }
    notebook->update_header();
    // The rebuild sets the difference back to zero, so pressing the button again does not charge a
    // second time.
    build();
    apply_change();
}

// The selected row is copied at the start, so its name and price remain usable while the preview
// is dropped and the lists are rebuilt. A row priced 0 is not sold.
void upgrade_truck_hdl_u::buy_addon()
{
    economy_u* economy = get_economy();
    bank_u* bank = economy ? economy->bank.get() : nullptr;
    notebook_hdl_u* notebook = get_notebook_handler();
    list_item_t item;
    if (!bank || !vehicle.get() || !notebook || !selected_item(page_list(VIEW_MORE_ADDONS), &item) || item.data == 0)
        return;
    if (!check_money_or_warn(item.data))
        return;
    // The selected add-on is usually on the truck already as a preview. It comes off first so that
    // it is not fitted twice, and with its name forgotten, hiding the page cannot remove the copy
    // that was paid for.
    drop_preview_addon();
    const uint32_t taken = bank->withdraw(item.data);
    if (taken != item.data) {
        error("[upgrade] The bank took %u of the add-on's %u; nothing is fitted.", taken, item.data);
        return;
    }
    if (!fit_by_name(item.text.c_str())) {
        // No template could be fitted, so the amount taken goes back to the bank.
        bank->deposit(taken);
        return;
    }
    notebook->update_header();
    // After the rebuild the add-on is missing from the list for sale and stands among the fitted
    // ones at its resale price.
    build();
    apply_change();
}

void upgrade_truck_hdl_u::sell_addon()
{
    economy_u* economy = get_economy();
    bank_u* bank = economy ? economy->bank.get() : nullptr;
    vehicle_u* truck = vehicle.get();
    notebook_hdl_u* notebook = get_notebook_handler();
    list_item_t item;
    if (!bank || !truck || !notebook || !selected_item(page_list(VIEW_FITTED_ADDONS), &item) || item.data == 0)
        return;
    // The preview has to go before the search below; otherwise an add-on that was never paid for
    // could be found and paid out.
    drop_preview_addon();
    // Paid only for an add-on of that name that is fitted, before it is taken off.
    vehicle_accessory_u* fitted = nullptr;
    for (unsigned i = 0; i < truck->accessories.count() && !fitted; ++i)
        if (is_addon(truck->accessories.get(i)) && string(truck->accessories.get(i)->name.c_str()) == string(item.text.c_str()))
            fitted = truck->accessories.get(i);
    // The accessory is found but not yet removed, so a refused deposit leaves it on the truck.
    if (!fitted || !bank->deposit(item.data))
        return;
    truck->remove_accessory(fitted);
    notebook->update_header();
    build();
    apply_change();
}

// Charges for the paint already applied to the truck and makes it the paid one. The parts lists
// are not rebuilt, as no price depends on the paint.
void upgrade_truck_hdl_u::repaint()
{
    economy_u* economy = get_economy();
    bank_u* bank = economy ? economy->bank.get() : nullptr;
    vehicle_u* truck = vehicle.get();
    if (!bank || !truck)
        return;
    if (truck->look == paid_look) {
        string_dyn_t<> look;
        token_to_string(&look, paid_look);
        // With an unchanged look only "default" makes a new colour worth paying for; under any
        // other look a change of colour alone is not charged.
        const bool plain_default = strcmp(look.c_str(), "default") == 0;
        if (!plain_default || truck->color == paid_color)
            return;
    }
    if (!check_money_or_warn(REPAINT_PRICE))
        return;
    if (bank->withdraw(REPAINT_PRICE) != REPAINT_PRICE)
        return;
    // From here on hiding the page restores the new paint, and pressing the button again finds
    // nothing changed.
    paid_look = truck->look;
    paid_color = truck->color;
    if (notebook_hdl_u* notebook = get_notebook_handler())
        notebook->update_header();
    apply_change();
}

// Sorts the actions by code and view: buttons first, then focus and selection in the part lists,
// then the add-on preview. Whatever is left, such as an action without a view, goes to the base.
bool upgrade_truck_hdl_u::handle(view_u* view, action_type_t code, act_param_t* param)
{
    if (!view)
        return paint_shop_hdl_u::handle(view, code, param);
    const uint32_t id = view->id;
    if (code == act_activated) {
        switch (id) {
        case BUTTON_SELL_ADDON: sell_addon(); return true;
        case BUTTON_BUY_ADDON: buy_addon(); return true;
        case BUTTON_REPAINT: repaint(); return true;
        case BUTTON_BUY: buy_choices(); return true;
        default: break;
        }
    }
    // The parameter has this type only for the item actions, so it is read only under their codes.
    const list_item_param_t* item = static_cast<const list_item_param_t*>(param);
    const part_kind_t* kind = kind_of_list(id);
    if (code == act_item_focused && kind && item) {
        // The focused item is described in the highlight view, which leaves the fitted part's
        // description standing beside it for comparison.
        show_vehicle_description(find_suitable_template(vehicle.get(), *kind->type, item->text),
                                 kind->description_id + HIGHLIGHT_OFFSET);
        return true;
    }
    if ((code == act_item_selected || code == act_item_deselected) && item && (kind || id == VIEW_MORE)) {
        const int64_t difference = int32_t(uint32_t(item->value));
        // Each selection adds its difference and each deselection takes it back. Going from the
        // fitted part to one at 7000 gives 0 + 7000; going on to one at -2000 gives 7000 - 7000 -
        // 2000 = -2000.
        const int64_t sum = code == act_item_selected ? price_change + difference : price_change - difference;
        price_change = int32_t(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
        show_price_change();
        return true;
    }
    if (code == act_item_selected && item && id == VIEW_MORE_ADDONS) {
        // The preview really fits the add-on, though unpaid. Only one name is remembered, so the
        // previous preview has to be dropped by its own deselection before the next one is fitted.
        if (fit_by_name(item->text)) {
            refresh_preview();
            preview_addon.copy(string(item->text));
        }
        return true;
    }
    if (code == act_item_deselected && item && id == VIEW_MORE_ADDONS) {
        // The name must match, so deselecting a row whose add-on could not be fitted removes
        // nothing. After a purchase the remembered name is empty, and the paid add-on stays on as
        // well.
        if (!preview_addon.is_empty() && string(preview_addon.c_str()) == string(item->text))
            drop_preview_addon();
        return true;
    }
    return paint_shop_hdl_u::handle(view, code, param);
}

}  // namespace ui
}  // namespace morva
