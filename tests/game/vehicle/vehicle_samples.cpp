// test support: the sample truck and police car definitions with their chassis, tyres and accessory templates, owned vehicles made from them, and flat ground
#include "tests/game/vehicle/vehicle_samples.h"

#include <vector>

#include "game/physics/physics_scene.h"
#include "game/physics/physics_shape.h"
#include "game/scene/actor_cameras.h"
#include "game/vehicle/interior_data.h"
#include "game/vehicle/physics_vehicle.h"
#include "game/vehicle/sound_data.h"
#include "game/vehicle/vehicle_accessory.h"
#include "mvcore/strings/token.h"
#include "mvcore/units/unit_system.h"
#include "mvshared/bindery/bindery.h"
#include "tests/game/vehicle/owned_vehicle_classes.h"

using namespace morva;

namespace morva_test {

// Unit names that make_owned() looks up, one accessory per entry. The array behind a
// namespace-scope initializer_list lives as long as the list, so it can be passed around freely.
const std::initializer_list<const char*> SAMPLE_TRUCK_PARTS = {
    "accessory.engine_300", "accessory.gearbox_8", "accessory.brakes_disc", "accessory.tyres_road",
    "accessory.hood_plain"};

namespace {

token_t token(const char* text)
{
    token_t t = 0;
    string_to_token(&t, string(text));
    return t;
}

}  // namespace

// One function serves both directions, so the classes taken out with false are the same ones put
// in with true. A class added to OWNED_VEHICLE_CLASSES is covered both ways without a change here.
void vehicle_samples_t::register_classes(bool on)
{
    unit_bank_t& bank = unit_system_t::get_default()->get_bank();
    for (const unit_descriptor_t* type : OWNED_VEHICLE_CLASSES) {
        if (on)
            bank.register_class(*type);
        else
            bank.unregister_class(*type);
    }
    // The mode given to the bindery decides whether the two calls below add or remove their units.
    bindery_t bindery(on ? BINDERY_REGISTER : BINDERY_UNREGISTER);
    register_vehicle_units(bindery);
    register_camera_units(bindery);
}

// Stops at the first failure and writes the reason to why, which stays untouched on success.
// Arrays filled before the failure stay filled until clear().
bool vehicle_samples_t::load(std::string* why)
{
    // Rows load from top to bottom, so their order matters. The folder flag picks the loader: true
    // reads a directory of units, false a single file.
    struct {
        unit_owner_array_t* array;
        const char* path;
        const unit_descriptor_t* type;
        bool folder;
    } const files[] = {
        // The cameras and interiors first: the truck definitions name them.
        {&m_cameras, "/def/camera/camera_storage.vkt", &base_camera::unit_descriptor, false},
        {&m_interiors, "/vehicle/interior/interior_storage.vkt", &interior_data_u::unit_descriptor, false},
        {&m_chassis, "/def/vehicle/chasis", &chasis_data_u::unit_descriptor, true},
        {&m_sounds, "/def/vehicle/sound", &sound_group_data_u::unit_descriptor, true},
        {&m_tyres, "/def/vehicle/pacejka/pacejka.vkt", nullptr, false},
        {&m_gears, "/def/economy/transmission_visual.vkt", &transmission_visual_data_u::unit_descriptor, false},
        {&m_templates, "/def/economy/template_accessories.vkt", &vehicle_accessory_u::unit_descriptor, false},
    };
    for (const auto& f : files) {
        const bool loaded = f.folder ? load_unit_directory(*f.array, f.type, string(f.path))
                                     : load_filtered_unit_array(*f.array, string(f.path), f.type);
        if (!loaded) {
            *why = std::string("cannot load ") + f.path;
            return false;
        }
    }
    unit_system_t* system = unit_system_t::get_default();
    // Both storages start empty and are filled by the appends below. The truck file must add at
    // least one unit, the police file exactly one, because truck() and police() hand out index 0.
    m_trucks.set(system->create_unit(vehicle_storage_u::unit_descriptor));
    m_police.set(system->create_unit(vehicle_storage_u::unit_descriptor));
    // The box truck comes first, the menu's further sample trucks after it.
    if (unit_array_append_setup(m_trucks.get(), &driveable_vehicle_data_u::unit_descriptor,
                                string("/vehicle/truck/truck_storage.vkt")) < 1 ||
        unit_array_append_setup(m_police.get(), &driveable_vehicle_data_u::unit_descriptor,
                                string("/unit/police/police_vehicle.vkt")) != 1) {
        *why = "the truck or police storage does not load";
        return false;
    }
    return true;
}

// Users go before what they use: owned vehicles point at truck or police definitions, and the
// trucks name cameras and interiors. Pointers obtained from truck(), police() or make_owned() must
// not be used afterwards.
void vehicle_samples_t::clear()
{
    m_owned.clear();
    m_trucks.clear();
    m_police.clear();
    m_templates.clear();
    m_cameras.clear();
    m_interiors.clear();
    m_gears.clear();
    m_tyres.clear();
    m_sounds.clear();
    m_chassis.clear();
}

// Null until load() has created the storage. The cast relies on the append in load() asking for
// driveable_vehicle_data_u units.
driveable_vehicle_data_u* vehicle_samples_t::truck() const
{
    return m_trucks ? static_cast<driveable_vehicle_data_u*>(m_trucks->get(0)) : nullptr;
}

driveable_vehicle_data_u* vehicle_samples_t::police() const
{
    return m_police ? static_cast<driveable_vehicle_data_u*>(m_police->get(0)) : nullptr;
}

// The vehicle stays owned by m_owned and the caller only borrows it. Returns null if the unit
// cannot be created. A part name that finds no unit is skipped silently, so a misspelt name shows
// up only as a missing accessory.
vehicle_u* vehicle_samples_t::make_owned(base_vehicle_data_u* definition, std::initializer_list<const char*> parts,
                                         uint32_t color)
{
    unit_system_t* system = unit_system_t::get_default();
    m_owned.emplace_back();
    m_owned.back().set(system->create_unit(vehicle_u::unit_descriptor));
    vehicle_u* owned = m_owned.back().get();
    if (!owned)
        return nullptr;
    owned->permanent_vehicle_data.set(definition);
    owned->look = token("default");
    owned->variant = token("default");
    owned->color = color;
    owned->fuel = 1.0f;
    for (const char* name : parts) {
        unit_t* source = unit_system_t::find_unit(string(name));
        if (!source)
            continue;
        // Each vehicle gets its own clone, so one template can equip several vehicles and remains
        // in place for the next.
        auto* copy = static_cast<vehicle_accessory_u*>(source->clone());
        // A refused copy has no owner, so it is destroyed here.
        if (copy && !owned->add_accessory(copy))
            unit_base_t::destroy_unowned(copy);
    }
    return owned;
}

// Builds a square at height 0, centred on the origin, from 8 by 8 cells: 81 vertices and 128
// triangles. Returns null if the scene gives no shape.
physics_shape_t* make_flat_ground(physics_scene_t* scene, uint32_t group, float half_size)
{
    constexpr int GRID = 8;
    std::vector<vec3> vertices;
    std::vector<uint32_t> indices;
    // With half_size 40 a cell is 10 wide, and the vertices run from -40 to 40 on x and z.
    const float cell = 2.0f * half_size / GRID;
    for (int z = 0; z <= GRID; ++z)
        for (int x = 0; x <= GRID; ++x)
            vertices.emplace_back(-half_size + float(x) * cell, 0.0f, -half_size + float(z) * cell);
    for (int z = 0; z < GRID; ++z)
        for (int x = 0; x < GRID; ++x) {
            // Vertices lie in rows of 9, so x = 2, z = 1 gives a = 11, b = 12, c = 20, d = 21. The
            // triangles 11, 20, 21 and 11, 21, 12 share the diagonal a-d, and both wind so that
            // their right-hand normal points up to +y; swapping two indices would turn a face
            // downwards.
            const uint32_t a = uint32_t(z * (GRID + 1) + x), b = a + 1, c = a + GRID + 1, d = c + 1;
            for (uint32_t i : {a, c, d, a, d, b})
                indices.push_back(i);
        }
    physics_shape_t* ground = scene->create_shape();
    if (!ground)
        return nullptr;
    ground->set_triangles(nullptr, vertices.data(), uint32_t(vertices.size()), indices.data(),
                          uint32_t(indices.size()), nullptr);
    // The caller chooses the group, while the material index is the same for every ground made
    // here.
    ground->set_group(group);
    ground->set_material(1);
    return ground;
}

}  // namespace morva_test
