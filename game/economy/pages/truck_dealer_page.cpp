// truck dealer page: the model list, the part drop lists priced live, the paints with the colour picker, and buying
#include "game/economy/pages/truck_dealer_page.h"

#include <algorithm>

#include "game/economy/economy.h"
#include "game/economy/economy_services.h"
#include "game/economy/pages/truck_shop.h"
#include "game/ui/menus/notebook.h"
#include "game/ui/views/ui_color_picker.h"
#include "game/ui/views/ui_vehicle.h"
#include "game/ui/widgets/droplist.h"
#include "game/ui/widgets/list.h"
#include "game/ui/widgets/widget_common.h"
#include "game/vehicle/vehicle.h"
#include "game/vehicle/vehicle_accessory.h"
#include "game/vehicle/vehicle_data.h"
#include "mvcore/units/unit_system.h"
#include "mvshared/ui/zml/zml_escape.h"

namespace morva {
namespace ui {

// Configures and sells trucks. A chosen model becomes a complete vehicle with default parts, and
// its value is the starting price. The part lists then add and remove accessories on that same
// vehicle, each step moving the price by the part's own price, so the total follows the choices
// without valuing the truck anew. Parts are passed around by name and looked up again among the
// suitable templates. Actions this page does not handle go on to paint_shop_hdl_u.
MV_UNIT_DEFINE(truck_dealer_hdl_u)

namespace {

enum : uint32_t {
    VIEW_PREVIEW = 100,
    VIEW_MODEL_NAME = 101,
    VIEW_MODELS = 110,
    VIEW_PRICE = 120,
    VIEW_MORE = 240,
    BUTTON_BUY = 300,
};

// Compares instead of subtracting, because an unsigned difference does not fit an int: 3000000000
// less 0 would turn into -1294967296 and sort the dearer part first.
int by_price(list_u* list, unsigned a, unsigned b)
{
    const uint32_t x = list->item_data[a], y = list->item_data[b];
    return x < y ? -1 : x > y ? 1 : 0;
}

}  // namespace

truck_dealer_hdl_u::truck_dealer_hdl_u(unit_system_t* system) : paint_shop_hdl_u(system) {}

truck_dealer_hdl_u::~truck_dealer_hdl_u()
{
    vehicle.clear();
}

void truck_dealer_hdl_u::destroy()
{
    // The truck is let go before the attributes and the base, while the rest of the page still
    // exists.
    vehicle.clear();
    _destroy_attributes(unit_descriptor);
    paint_shop_hdl_u::destroy();
}

void truck_dealer_hdl_u::on_wcreate()
{
    // The base is created first; only then is its colour picker looked up, and a page without one
    // is accepted.
    paint_shop_hdl_u::on_wcreate();
    unit_system_t* system = get_system() ? get_system() : unit_system_t::get_default();
    vehicle.set(system ? system->create_unit(vehicle_u::unit_descriptor) : nullptr);
    // The custom paint starts as the trucks' usual colour rather than the picker's black.
    if (ui_color_picker_u* colours = picker())
        colours->set_color(PREVIEW_DEFAULT_PAINT);
}

void truck_dealer_hdl_u::on_wshow()
{
    paint_shop_hdl_u::on_wshow();
    list_u* models = page_list(VIEW_MODELS);
    if (!models)
        return;
    models->clear();
    const uint32_t count = world_truck_count();
    for (uint32_t i = 0; i < count; ++i) {
        const driveable_vehicle_data_u* definition = world_truck(i);
        if (!definition)
            continue;
        list_item_t item;
        item.fields = LIST_ZML | LIST_DATA;
        zml_escape(&item.zml, string(definition->name.c_str()));
        // Appended after the name was escaped, so this markup is still read as markup while
        // special characters in the name are not.
        if (definition->sleeper)
            item.zml.append(string("<ret><align hstyle=right right=-10>@@trk_sleeper@@</align>"));
        // The index in the truck storage, which can run ahead of the row number when empty entries
        // were skipped.
        item.data = i;
        models->add_item(item, unsigned(-1));
    }
    if (models->count() > 0)
        models->select(0, true);
}

void truck_dealer_hdl_u::on_whide()
{
    paint_shop_hdl_u::on_whide();
    preview_vehicle(this, VIEW_PREVIEW, VIEW_MODEL_NAME, nullptr);
}

void truck_dealer_hdl_u::show_price()
{
    string_fixed_t<32> text;
    money_text(&text, price);
    set_view_text(VIEW_PRICE, text.c_str());
}

// Rebuilds the page around one truck, in an order that matters: the vehicle first, then the sorted
// part lists, then the fitted defaults selected in them, and the price last. A negative or unknown
// index empties the page instead.
void truck_dealer_hdl_u::choose_model(int32_t index)
{
    list_u* paints = page_list(VIEW_PAINTS);
    if (paints)
        paints->clear();
    price = 0;
    driveable_vehicle_data_u* definition = index >= 0 ? world_truck(uint32_t(index)) : nullptr;
    if (!definition) {
        show_price();
        preview_vehicle(this, VIEW_PREVIEW, VIEW_MODEL_NAME, nullptr);
        // The part lists are emptied too, so that no part of the previous model can still be
        // picked.
        for (unsigned k = 0; k < PART_KINDS; ++k)
            if (droplist_u* drop = page_view_as<droplist_u>(this, part_kinds()[k].list_id))
                if (list_u* inner = drop->inner_list.get())
                    inner->clear();
        return;
    }
    // Collected once and used twice, for the default parts of the new vehicle and for every drop
    // list below.
    ref_array_t<vehicle_accessory_u> templates;
    world_accessory_templates(&templates);
    vehicle.set(create_new_vehicle(definition, templates));
    refresh_preview();

    // The drop lists: every suitable template of the kind, cheapest first.
    const token_t token = definition->get_name_suffix();
    for (unsigned k = 0; k < PART_KINDS; ++k) {
        list_u* inner = cleared_part_list(this, k);
        if (!inner)
            continue;
        ref_array_t<vehicle_accessory_u> suitable;
        collect_suitable_accessories(&suitable, templates, token, *part_kinds()[k].type, false);
        for (unsigned i = 0; i < suitable.count(); ++i) {
            const vehicle_accessory_u* accessory = suitable.get(i);
            if (!accessory)
                continue;
            string_dyn_t<> name;
            string_fixed_t<32> money;
            zml_escape(&name, string(accessory->name.c_str()));
            money_text(&money, accessory->price);
            list_item_t item;
            item.fields = LIST_ZML | LIST_TEXT | LIST_DATA;
            item.zml.printf("%s<ret><align hstyle=right right=-23>%s</align>", name.c_str(), money.c_str());
            // The plain name goes in the text field because fit_accessory() and remove_accessory()
            // search by it; the escaped one is for display only.
            item.text.copy(accessory->name);
            // The data field holds the price, which is what by_price() sorts on.
            item.data = accessory->price;
            inner->add_item(item, unsigned(-1));
        }
        // Sorting moves the rows, so it must be done before the defaults are looked up by row
        // below.
        inner->sort_items(by_price);
    }

    // The fitted defaults chosen in their lists without a report, their descriptions shown.
    if (vehicle_u* truck = vehicle.get()) {
        for (unsigned a = 0; a < truck->accessories.count(); ++a) {
            const vehicle_accessory_u* fitted = truck->accessories.get(a);
            const part_kind_t* kind = nullptr;
            // The first kind that fits ends the search. A null accessory never enters the loop,
            // leaves kind null and is skipped.
            for (unsigned k = 0; k < PART_KINDS && !kind && fitted; ++k)
                if (unit_system_t::inherits_from(fitted->get_descriptor(), part_kinds()[k].type))
                    kind = &part_kinds()[k];
            if (!kind)
                continue;
            droplist_u* drop = page_view_as<droplist_u>(this, kind->list_id);
            list_u* inner = drop ? drop->inner_list.get() : nullptr;
            if (inner) {
                list_find_t key;
                key.text = fitted->name.c_str();
                const int32_t found = inner->find_item(key, 0);
                // Were this reported, handle() would fit the part a second time, on top of the
                // default the truck already has.
                if (found >= 0)
                    drop->select(unsigned(found));
            }
            show_vehicle_description(fitted, kind->description_id);
        }
    }

    ui_color_picker_u* colours = picker();
    fill_paint_list(paints, definition_model(definition), colours ? colours->get_color() : 0xFFFFFFFFu);
    // The value of the whole truck, default parts included. From here on only the differences are
    // added or subtracted.
    price = vehicle ? vehicle->get_value() : 0;
    show_price();
}

void truck_dealer_hdl_u::show_accessory_description(const char* name, uint32_t first_id)
{
    show_vehicle_description(find_suitable_template(vehicle.get(), vehicle_accessory_u::unit_descriptor, name), first_id);
}

void truck_dealer_hdl_u::fit_accessory(const char* name)
{
    vehicle_u* truck = vehicle.get();
    vehicle_accessory_u* found = find_suitable_template(truck, vehicle_accessory_u::unit_descriptor, name);
    if (truck && found) {
        // A copy is fitted, so the template stays available for other trucks. The clone is owned
        // here until add_accessory() accepts it; take() then gives it up, and a refused one is
        // released at the end of the block.
        owner_ptr_ret_t<unit_base_t> clone(found->clone());
        vehicle_accessory_u* part = static_cast<vehicle_accessory_u*>(clone.get());
        if (part && truck->add_accessory(part)) {
            clone.take();
            // Added in 64 bits and capped, so the price cannot wrap round to a small one:
            // 4294967000 plus 500 becomes 4294967295.
            price = uint32_t(std::min<uint64_t>(uint64_t(price) + part->price, 0xFFFFFFFFu));
            refresh_preview();
        }
    }
    show_price();
}

void truck_dealer_hdl_u::remove_accessory(const char* name)
{
    vehicle_u* truck = vehicle.get();
    // A missing truck or name ends the loop before its first pass, and only the price is shown
    // again.
    for (unsigned i = 0; truck && name && i < truck->accessories.count(); ++i) {
        vehicle_accessory_u* fitted = truck->accessories.get(i);
        if (fitted && string(fitted->name.c_str()) == string(name)) {
            // The price is read before the removal, after which fitted may no longer exist. It
            // stops at 0: taking 500 from 300 gives 0, not a huge unsigned number.
            price = price > fitted->price ? price - fitted->price : 0;
            truck->remove_accessory(fitted);
            // Only the first part of that name goes. Leaving at once also avoids walking on
            // through an array that has just changed.
            break;
        }
    }
    show_price();
}

void truck_dealer_hdl_u::buy()
{
    if (!get_economy() || !get_notebook_handler())
        return;
    // When the purchase does not go through, no blank unit is made and the price stays as it was.
    if (!buy_truck(&vehicle, price))
        return;
    unit_system_t* system = get_system() ? get_system() : unit_system_t::get_default();
    vehicle.set(system->create_unit(vehicle_u::unit_descriptor));
}

bool truck_dealer_hdl_u::handle(view_u* view, action_type_t code, act_param_t* param)
{
    // The arrow key has moved the model list by now, so the key counts as handled even if the base
    // returns false.
    if (code == act_key_down && param && arrow_moves_list(this, int(param->value & 0xFFFF), VIEW_MODELS))
        return paint_shop_hdl_u::handle(view, code, param) || true;
    if (!view)
        return paint_shop_hdl_u::handle(view, code, param);
    const uint32_t id = view->id;
    if (code == act_activated) {
        if (id == BUTTON_BUY) {
            buy();
            return true;
        }
    }
    const list_item_param_t* item = static_cast<const list_item_param_t*>(param);
    // Null for a view that is not one of the part lists, which is how the branches below tell
    // parts from models and paints.
    const part_kind_t* kind = kind_of_list(id);
    // Focus only describes the part; the truck and the price change on selection.
    if (code == act_item_focused && kind && item) {
        show_accessory_description(item->text, kind->description_id);
        return true;
    }
    if (code == act_item_selected && item) {
        if (id == VIEW_MODELS) {
            choose_model(int32_t(item->value));
            return true;
        }
        if (kind) {
            show_accessory_description(item->text, kind->description_id);
            fit_accessory(item->text);
            return true;
        }
        if (id == VIEW_MORE) {
            fit_accessory(item->text);
            return true;
        }
    }
    // The counterpart of the selection above: with a price of 90000, selecting a part of 1500
    // gives 91500, and deselecting it returns to 90000.
    if (code == act_item_deselected && item && (kind || id == VIEW_MORE)) {
        remove_accessory(item->text);
        return true;
    }
    return paint_shop_hdl_u::handle(view, code, param);
}

}  // namespace ui
}  // namespace morva
