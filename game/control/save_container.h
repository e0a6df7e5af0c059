// save container: the small record of a save folder that names its map and economy and lists the save
#pragma once
#include <cstdint>

#include "mvcore/strings/string.h"
#include "mvcore/units/unit_declare.h"

namespace morva {

// The root of a save folder's "info.vkt": the save's name, the map file to load, the
// path of the economy file ("game.vkt" of the same folder), the game minutes of a career
// (nil for a single delivery) and the wall-clock second of saving. A new one has empty
// texts and zero numbers.
class save_container_u : public unit_t {
    MV_UNIT_CLASS(save_container_u, unit_t)
public:
    string_dyn_t<> name;
    string_dyn_t<> map_path;
    string_dyn_t<> economy_path;
    uint32_t time = 0;
    int64_t file_time = 0;
};

}  // namespace morva
