// test support: AI vehicles of the sample truck and trailer, a traffic with every slot free and painted, and a road that counts as built
#include "tests/game/traffic/traffic_samples.h"

#include "game/vehicle/trailer.h"
#include "game/vehicle/vehicle.h"

using namespace morva;

namespace morva {
MV_UNIT_DEFINE(test_active_road_u)
}

namespace morva_test {

traffic_vehicle_data_u* make_sample_ai_truck(unit_system_t* system, const driveable_vehicle_data_u* truck)
{
    // The system makes the unit from its descriptor, hence the cast; truck is read without a
    // check, so it must not be null.
    auto* definition = static_cast<traffic_vehicle_data_u*>(system->create_unit(traffic_vehicle_data_u::unit_descriptor));
    if (!definition)
        return nullptr;
    definition->name.copy(string("ai.test"));
    definition->model = truck->model;
    definition->fwheel_model = truck->fwheel_model;
    definition->rwheel_model = truck->rwheel_model;
    definition->collision = truck->collision;
    return definition;
}

void free_traffic_slots(traffic_u* traffic, traffic_vehicle_data_u* truck, trailer_vehicle_data_u* trailer)
{
    // Slot i holds id i, and activate_vehicle hands these out from the end of the list: with 150
    // slots the first vehicle is 149, then 148.
    for (uint32_t i = 0; i < TRAFFIC_SLOTS; ++i) {
        traffic->vehicles[i].id = i;
        traffic->free_ids[i] = i;
    }
    traffic->free_count = TRAFFIC_SLOTS;
    // All three choices name the same definition, so whichever index is picked gives the same
    // vehicle. Without a trailer the trailer choices keep what they held.
    for (unsigned k = 0; k < 3; ++k) {
        traffic->truck_choices[k] = truck;
        if (trailer)
            traffic->trailer_choices[k] = trailer;
    }
}

bool paint_traffic_slots(traffic_u* traffic, std::initializer_list<vec4> colours)
{
    for (const vec4& colour : colours)
        if (!traffic->colours.append(colour))
            return false;
    if (!traffic->plan.resize(TRAFFIC_SLOTS))
        return false;
    // Indices count from 0 in the colours given, so the list must not be empty and the traffic
    // should hold no colours beforehand. With 3 colours, slot 4 wears colour 1.
    for (uint32_t i = 0; i < TRAFFIC_SLOTS; ++i)
        if (!traffic->plan[i].colours.append(i % uint32_t(colours.size())))
            return false;
    return true;
}

bool make_traffic_trailer(unit_system_t* system, physics_scene_t* scene, trailer_vehicle_data_u* definition,
                          traffic_vehicle_t* r)
{
    r->trailer_vehicle = static_cast<vehicle_u*>(system->create_unit(vehicle_u::unit_descriptor));
    r->trailer = static_cast<trailer_traffic_u*>(system->create_unit(trailer_traffic_u::unit_descriptor));
    if (!r->trailer_vehicle || !r->trailer)
        return false;
    // The vehicle gets its variant, look and data before setup receives it; the definition needs
    // at least one skin.
    r->trailer_vehicle->variant = definition->empty_variant;
    r->trailer_vehicle->look = definition->skins[0];
    r->trailer_vehicle->permanent_vehicle_data.set(definition);
    return r->trailer->setup(scene, r->trailer_vehicle, nullptr);
}

}  // namespace morva_test
