// driver names: the list of names the economy gives the drivers it hires
#pragma once

#include "mvcore/collections/arrays/arrays_dyn.h"
#include "mvcore/strings/string.h"
#include "mvcore/units/unit_declare.h"

namespace morva {

// The root unit of "/def/economy/driver/driver.vkt": the names a randomly hired driver
// takes, in file order. The world container keeps it while its world lives.
class driver_data_u : public unit_t {
    MV_UNIT_CLASS(driver_data_u, unit_t)
public:
    array_dyn_t<string_dyn_t<>> name;
};

}  // namespace morva
