// test support: a minimal city item registered under the city item's type name, and its map source kind
#include "tests/game/actors/test_city_item.h"

namespace morva {

MV_UNIT_DEFINE_NAMED(test_city_item_u, "city_item_u")

morva::mapgen::map_kind_t test_city_kind()
{
    morva::mapgen::map_kind_t kind;
    kind.type_name = "city_item";
    kind.keys = {"name"};
    kind.fill = [](morva::kdop_item_u& item, const std::vector<morva::mapgen::map_key_t>& keys, std::string&) {
        auto& city = static_cast<test_city_item_u&>(item);
        for (const morva::mapgen::map_key_t& k : keys)
            city.name.copy(morva::string(k.value.c_str()));
        return true;
    };
    return kind;
}

}  // namespace morva
