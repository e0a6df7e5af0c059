// test support: a minimal city item (its node and its city's name) registered under the city item's type name, and its map source kind
#pragma once
#include "game/management/item/kdop_item.h"
#include "game/management/item/node_item.h"
#include "mvcore/strings/string.h"
#include "mvcore/units/unit_ptr.h"
#include "tools/mapgen/map_source.h"

namespace morva {

// What the road checks read of a city item: type 11, one node and the city's name (none
// while the name is empty).
class test_city_item_u : public kdop_item_u {
    MV_UNIT_CLASS(test_city_item_u, kdop_item_u)
public:
    uint32_t get_type() const override { return morva::KIT_city; }
    morva::string get_type_name() const override { return "City"; }
    uint32_t get_tree_index() const override { return 1; }
    uint32_t get_node_count() const override { return 1; }
    morva::node_item_u* get_node(uint32_t index) const override { return index == 0 ? node.get() : nullptr; }
    void set_node(uint32_t index, morva::node_item_u* n) override
    {
        if (index == 0)
            node = n;
    }
    const char* get_city_name() const override { return name.length() ? name.c_str() : nullptr; }

    morva::ref_ptr_t<morva::node_item_u> node;
    morva::string_dyn_t<> name;
};

// The map source kind "city_item" on one node, key name.
morva::mapgen::map_kind_t test_city_kind();

}  // namespace morva
