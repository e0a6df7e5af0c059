// city items: the rectangle of a city around one node, naming the city's data unit
#pragma once
#include <cstdint>

#include "game/management/item/item_data.h"
#include "game/management/item/kdop_item.h"
#include "mvcore/units/unit_ptr.h"

namespace morva {

// The record of a city item after the type id and the base record: the city token, the
// width, the height and the node index.
constexpr uint32_t CITY_ITEM_RECORD_SIZE = 20;
// Half the height of a city's bounds, in metres.
constexpr float CITY_HALF_HEIGHT = 100.0f;

// The area of a city: a rectangle of width (along x) and height (along z) centred on its
// node, naming the city's data unit. The editor marks the nodes inside it; the economy
// takes the city's position from its node.
class city_item_u : public kdop_item_u {
    MV_UNIT_CLASS_CORE(city_item_u, kdop_item_u)
public:
    void destroy() override;

    bool save(file_t& file) override;
    // The base record, the city token (resolved to "city." + its text; a name no unit
    // holds is reported and leaves no city), width, height and the node.
    bool load(file_t& file, uint32_t node_base) override;
    uint32_t get_type() const override { return KIT_city; }
    // The name of the city while the item names a live city, else null.
    const char* get_city_name() const override
    {
        return city && city->is_alive() ? city->city_name.c_str() : nullptr;
    }
    string get_type_name() const override { return "City"; }
    uint32_t get_tree_index() const override { return 1; }
    // Always far: cities are seen from every distance.
    uint32_t get_view_distance() const override { return 2; }
    uint32_t get_node_count() const override { return 1; }
    node_item_u* get_node(uint32_t index) const override;
    void set_node(uint32_t index, node_item_u* node) override;
    void link_nodes(node_item_u* a, node_item_u* b) override;
    // -1 with a non-zero mode; else the editor's "City Item Properties" dialog and its answer
    // (0 where no item dialogs are offered).
    int32_t edit_properties(uint32_t mode) override;
    // The box of width x 200 m x height around the node, the diagonal axes from its corners.
    void update_bounds() override;
    // The rectangle at the node's height.
    void debug_draw() override;
    // From another city item: the city, the sizes and the flags.
    void copy_settings_from(kdop_item_u* item) override;

    ref_ptr_t<city_data_u> city;
    float width = 100.0f;
    float height = 100.0f;
    ref_ptr_t<node_item_u> node;
};

// The item as a live city item, or null.
city_item_u* as_city_item(kdop_item_u* item);

}  // namespace morva
