// driver names: the list of names the economy gives the drivers it hires
#include "game/management/driver_data.h"

namespace morva {

MV_UNIT_DEFINE(driver_data_u, MV_ATTR(name, UA_TEXT_ARRAY, nullptr))

}  // namespace morva
