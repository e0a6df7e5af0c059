// test support: the sample truck and police car definitions with their chassis, tyres and accessory templates, owned vehicles made from them, and flat ground
#pragma once
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "game/management/unit_loading.h"
#include "game/vehicle/vehicle.h"
#include "game/vehicle/vehicle_data.h"
#include "game/vehicle/vehicle_storage.h"

namespace morva {
class physics_scene_t;
class physics_shape_t;
}  // namespace morva

namespace morva_test {

// The accessories of the sample truck, by template name.
extern const std::initializer_list<const char*> SAMPLE_TRUCK_PARTS;

// Loads, from the mounted sample data, what the sample vehicles name: cameras, the cabin
// interiors, chassis, sound sets, tyre sets, gear texts, accessory templates, the truck
// storage and the police storage.
// Releases them (and the owned vehicles it made) when it goes.
class vehicle_samples_t {
public:
    ~vehicle_samples_t() { clear(); }
    // Registers (or unregisters) the owned vehicle classes, which the economy registers
    // in the game, and the vehicle classes, in the default unit system's bank.
    static void register_classes(bool on);
    // False with the reason when a file does not load.
    bool load(std::string* why);
    void clear();

    morva::driveable_vehicle_data_u* truck() const;
    // The sample cabin interiors, in file order.
    const morva::unit_owner_array_t& interiors() const { return m_interiors; }
    // Exchanges the truck storage with the slot (a world's truck storage); exchanged back
    // before the world goes.
    void swap_trucks(morva::owner_ptr_t<morva::vehicle_storage_u>& slot) { std::swap(m_trucks, slot); }
    // The accessory templates of the sample data, in file order.
    const morva::unit_owner_array_t& templates() const { return m_templates; }
    morva::driveable_vehicle_data_u* police() const;
    // A new owned vehicle of the definition (look and variant "default", the colour,
    // a full tank) fitted with clones of the named templates; it lives as long as this.
    morva::vehicle_u* make_owned(morva::base_vehicle_data_u* definition,
                                 std::initializer_list<const char*> parts = SAMPLE_TRUCK_PARTS,
                                 uint32_t color = 0xFF0B0B8Bu);
    // The fitted accessory of the class, or null.
    template <class T>
    static T* part(morva::vehicle_u* owned)
    {
        for (unsigned i = 0; i < owned->accessories.count(); ++i) {
            morva::unit_base_t* unit = owned->accessories.get(i);
            if (unit && unit->get_descriptor() == &T::unit_descriptor)
                return static_cast<T*>(unit);
        }
        return nullptr;
    }

private:
    morva::unit_owner_array_t m_cameras, m_interiors, m_chassis, m_sounds, m_tyres, m_gears, m_templates;
    morva::owner_ptr_t<morva::vehicle_storage_u> m_trucks, m_police;
    std::vector<morva::owner_ptr_t<morva::vehicle_u>> m_owned;
};

// A flat square of ground of the half-size at height 0 as free static triangles of the
// group (material 1); the caller deletes it before the scene.
morva::physics_shape_t* make_flat_ground(morva::physics_scene_t* scene, uint32_t group, float half_size = 200.0f);

}  // namespace morva_test
