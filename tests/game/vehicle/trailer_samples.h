// test support: the sample trailer storage read for a test, and vectors compared within a tolerance
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "game/vehicle/vehicle_data.h"
#include "game/vehicle/vehicle_storage.h"

namespace morva_test {

inline void expect_near_vec(const morva::vec3& a, const morva::vec3& b, float tolerance)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// Reads the sample trailer storage (three trailers, the box trailer first) into a new
// storage held by the caller and answers the box trailer, or null with the test failed and
// the log shown.
inline morva::trailer_vehicle_data_u* load_sample_trailer(morva::unit_system_t* system,
                                                          morva::owner_ptr_t<morva::vehicle_storage_u>* storage,
                                                          const std::string& log)
{
    storage->set(system->create_unit(morva::vehicle_storage_u::unit_descriptor));
    if (morva::unit_array_append_setup(storage->get(), &morva::trailer_vehicle_data_u::unit_descriptor,
                                       "/vehicle/trailer/trailer_storage.vkt") != 3u) {
        ADD_FAILURE() << "the sample trailer storage did not load\n" << log;
        return nullptr;
    }
    return static_cast<morva::trailer_vehicle_data_u*>((*storage)->get(0));
}

}  // namespace morva_test
