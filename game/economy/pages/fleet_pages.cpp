// fleet pages: placeholder texts, the map of a vehicle and the cargo names the fleet pages share
#include "game/economy/pages/fleet_pages.h"

#include "game/economy/company.h"
#include "game/economy/driver.h"
#include "game/economy/economy.h"
#include "game/economy/economy_services.h"
#include "game/economy/vehicle_pound.h"
#include "game/management/base_ctrl.h"
#include "game/management/item/item_data.h"
#include "game/ui/menus/notebook_base.h"
#include "game/ui/views/map_pins.h"
#include "game/ui/widgets/list.h"
#include "game/vehicle/vehicle.h"
#include "game/vehicle/vehicle_data.h"
#include "game/vehicle/vehicle_storage.h"
#include "mvcore/units/unit_system.h"
#include "mvshared/lcl/localize.h"
#include "mvshared/ui/zml/zml_escape.h"

namespace morva {
namespace ui {

namespace {

// Index of the trailers' storage within the world's vehicle_storages.
constexpr unsigned TRAILER_STORAGE = 1;

// Null while no world is running or when the world has no such storage, so the callers below test
// the result before they use it.
vehicle_storage_u* trailer_storage()
{
    base_ctrl_u* world = base_ctrl_current();
    return world ? world->vehicle_storages[TRAILER_STORAGE].get() : nullptr;
}

}  // namespace

// The replacements run one after another on the same text, so a value put in by an earlier pair is
// searched again for the placeholders of later pairs. With no pairs the plain translation comes
// out.
void translate_all(mstring_t* out, const char* key, std::initializer_list<std::pair<const char*, const char*>> pairs)
{
    string_dyn_t<> text, next;
    text.copy(string(lcl_translate(key)));
    for (const auto& pair : pairs) {
        // The result goes into a second string and is copied back, so the next pair works on the
        // text with all earlier replacements in it.
        text.replace(&next, string(pair.first), string(pair.second));
        text.copy(next);
    }
    out->copy(text);
}

// The pointer leads into the city unit's own name, so copy the text if it has to outlive that
// unit. A zero token skips the lookup and gives "".
const char* city_display_name_of(token_t token)
{
    const city_data_u* city = token ? find_city_by_token(token) : nullptr;
    return city ? city->city_name.c_str() : "";
}

// The cases are tried in order: no vehicle, the player's own, the route of a contract driver, the
// storage's city. The no-position view is set from `own` first and switched on again by the later
// branches that find no place.
void show_vehicle_on_map(notebook_base_hdl_u* page, map_pins_u* pins, vehicle_u* vehicle, bool own,
                         uint32_t no_position_id)
{
    if (!pins)
        return;
    economy_u* economy = notebook_base_hdl_u::get_economy();
    // Without a vehicle or an economy only the three texts are emptied; the no-position view keeps
    // its state.
    if (!vehicle || !economy) {
        pins->set_origin_text("");
        pins->set_destination_text("");
        pins->set_parked_text("");
        return;
    }
    page->show_view(no_position_id, own);
    pins->set_origin_text("");
    pins->set_destination_text("");
    if (own) {
        pins->set_parked_text("");
        return;
    }
    const contract_u* contract = economy->find_contract_by_vehicle(vehicle);
    const driver_u* driver = contract ? contract->driver.get() : nullptr;
    if (driver) {
        if (driver->source_city && driver->target_city) {
            pins->show_route(driver->source_city, driver->target_city, driver_route_fraction(*driver));
        } else {
            page->show_view(no_position_id, true);
            pins->set_parked_text("");
        }
    }
    if (const vehicle_pound_u* storage = economy->find_storage_by_vehicle(vehicle)) {
        pins->set_parked_text(storage->city_name.c_str());
        return;
    }
    // With neither a driver nor a storage there is nothing left to show a place from. A vehicle
    // with a driver was already dealt with above.
    if (!driver) {
        page->show_view(no_position_id, true);
        pins->set_parked_text("");
    }
}

// Rows are added to what the list already holds, so the caller has to clear it first or the names
// appear twice.
void fill_cargo_names(list_u* list, const trailer_vehicle_data_u* definition)
{
    if (!list || !definition)
        return;
    for (unsigned i = 0; i < definition->suitable_cargos.count(); ++i) {
        string_dyn_t<> text, name;
        token_to_string(&text, definition->suitable_cargos[i]);
        string_dyn_t<> unit_name;
        unit_name.printf("cargo.permanent.%s", text.c_str());
        unit_t* unit = unit_system_t::find_unit(unit_name);
        // The class is checked before the cast below, because the lookup goes by name alone and
        // returns a plain unit.
        if (!unit || !unit_system_t::inherits_from(unit->get_descriptor(), &cargo_permanent_u::unit_descriptor))
            continue;
        // The name goes into a markup field, so it is escaped to be shown as text and not read as
        // tags.
        zml_escape(&name, static_cast<cargo_permanent_u*>(unit)->name);
        list_item_t item;
        item.fields = LIST_ZML;
        item.zml.copy(name);
        list->add_item(item, unsigned(-1));
    }
    list->sort_items(nullptr);
}

uint32_t world_trailer_count()
{
    vehicle_storage_u* trailers = trailer_storage();
    return trailers ? trailers->count() : 0;
}

// The index is compared with the count before the storage is asked, so an index equal to the count
// already gives null.
trailer_vehicle_data_u* world_trailer(uint32_t index)
{
    vehicle_storage_u* trailers = trailer_storage();
    unit_base_t* unit = trailers && index < trailers->count() ? trailers->get(index) : nullptr;
    if (!unit || !unit->is_alive() || !unit_system_t::inherits_from(unit->get_descriptor(), &trailer_vehicle_data_u::unit_descriptor))
        return nullptr;
    return static_cast<trailer_vehicle_data_u*>(unit);
}

// On success nothing is written to `refusal`, so the caller must pass it in empty to tell the
// outcomes apart.
void pick_fleet_vehicle(page_context_t& record, mstring_t* refusal, vehicle_u* vehicle, bool own,
                        const char* transported_key, const char* company_assigned_key)
{
    economy_u* economy = notebook_base_hdl_u::get_economy();
    if (!economy || !vehicle)
        return;
    // A vehicle on its way is refused before the record is touched, so an earlier pick stays in
    // it. The two refusals below clear the record instead.
    if (vehicle->busy_ticks) {
        refusal->copy(string(transported_key));
        return;
    }
    record.first.set(vehicle);
    if (own) {
        refusal->copy(string("@@ui_err_assigned_to_you@@"));
        record.first.clear();
    } else if (const company_u* company = economy->find_company_by_vehicle(vehicle)) {
        string_dyn_t<> name;
        zml_escape(&name, string(notebook_base_hdl_u::company_display_name(company)));
        translate_all(refusal, company_assigned_key, {{"$NAME$", name.c_str()}});
        record.first.clear();
    }
    // The record still holds the vehicle only if no refusal cleared it, so a refused vehicle stays
    // in its storage.
    if (record.first.get() == vehicle)
        if (vehicle_pound_u* storage = economy->find_storage_by_vehicle(vehicle))
            storage->remove_vehicle(vehicle);
}

}  // namespace ui
}  // namespace morva
