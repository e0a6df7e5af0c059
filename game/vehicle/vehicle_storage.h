// vehicle storages: the loaded definitions of one kind of vehicle, their loading with set-up, and the registration of the definition classes
#pragma once
#include <cstdint>

#include "game/management/unit_loading.h"
#include "mvcore/units/unit_declare.h"

namespace morva {

class bindery_t;

// A named unit holding the definitions loaded from one file; releasing it releases them.
// It has no file attributes.
class vehicle_storage_u : public unit_t {
    MV_UNIT_CLASS_CORE(vehicle_storage_u, unit_t)
public:
    // Releases every definition, then the unit.
    void destroy() override;

    unsigned count() const { return units.count(); }
    // The unit at index i, or null (an index past the list or a unit no longer alive).
    unit_base_t* get(unsigned i) const { return i < units.count() ? units[i].get() : nullptr; }

    unit_owner_array_t units;
};

// Appends to the storage the units of the class (or a derived one) that the unit file at
// path defines, then sets up each newly appended vehicle definition in order. Returns the
// storage's unit count afterwards. A file that cannot be opened or read appends nothing
// (the loader reports it) and sets nothing up.
uint32_t unit_array_append_setup(vehicle_storage_u* storage, const unit_descriptor_t* descriptor, const string& path);

// Registers (or, in the unregister phase, unregisters) the vehicle definition classes: the
// three vehicle kinds, the gear texts, the chassis, the three sound classes and the storage.
// Always true.
bool register_vehicle_data_units(bindery_t& bindery);

}  // namespace morva
