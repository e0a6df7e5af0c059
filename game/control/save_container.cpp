// save container: the small record of a save folder that names its map and economy and lists the save
#include "game/control/save_container.h"

namespace morva {

MV_UNIT_DEFINE(save_container_u,
               MV_ATTR(name, UA_TEXT, nullptr),
               MV_ATTR(map_path, UA_TEXT, nullptr),
               MV_ATTR(economy_path, UA_TEXT, nullptr),
               MV_ATTR(time, UA_UINT, nullptr),
               MV_ATTR(file_time, UA_INT64, nullptr))

}  // namespace morva
