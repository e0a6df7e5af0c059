// vehicle storages: the storage unit, loading with set-up, and the registration of the definition classes
#include "game/vehicle/vehicle_storage.h"

#include "game/vehicle/interior_data.h"
#include "game/vehicle/sound_data.h"
#include "game/vehicle/vehicle_data.h"
#include "mvshared/bindery/bindery.h"

namespace morva {

MV_UNIT_DEFINE(vehicle_storage_u)

void vehicle_storage_u::destroy()
{
    // The definitions are released while the storage is still intact; the base class then ends the
    // unit itself.
    units.clear();
    unit_t::destroy();
}

uint32_t unit_array_append_setup(vehicle_storage_u* storage, const unit_descriptor_t* descriptor, const string& path)
{
    if (!storage)
        return 0;
    // Units from this index on are the ones this call appends. Starting the loop here keeps
    // definitions from earlier loads from being set up a second time.
    const unsigned before = storage->units.count();
    if (!load_filtered_unit_array(storage->units, path, descriptor))
        return storage->units.count();
    for (unsigned i = before; i < storage->units.count(); ++i) {
        unit_base_t* unit = storage->units[i].get();
        // A file may also define units that are not vehicle definitions, and a slot may hold no
        // living unit. The class check has to come before the cast, since only base_vehicle_data_u
        // is known here to have setup().
        if (unit && unit_system_t::inherits_from(unit->get_descriptor(), &base_vehicle_data_u::unit_descriptor))
            static_cast<base_vehicle_data_u*>(unit)->setup();
    }
    return storage->units.count();
}

bool register_vehicle_data_units(bindery_t& bindery)
{
    // Each class in this list is handed to the bindery in this order, so a new definition class
    // needs its own entry here.
    static const unit_descriptor_t* const classes[] = {
        &driveable_vehicle_data_u::unit_descriptor,
        &trailer_vehicle_data_u::unit_descriptor,
        &traffic_vehicle_data_u::unit_descriptor,
        &transmission_visual_data_u::unit_descriptor,
        &chasis_data_u::unit_descriptor,
        &sound_data_u::unit_descriptor,
        &sound_engine_data_u::unit_descriptor,
        &sound_group_data_u::unit_descriptor,
        &interior_data_u::unit_descriptor,
        &vehicle_storage_u::unit_descriptor,
    };
    for (const unit_descriptor_t* descriptor : classes)
        bindery.update_unit(*descriptor, nullptr);
    return true;
}

}  // namespace morva
