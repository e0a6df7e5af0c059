// test support: a world container with a stand-in for the buildings item, whose record spells a tree class and two nodes
#pragma once
#include <cstdint>
#include <string>

#include "tests/game/management/item/map_item_fixture.h"

namespace morva {

// Stands in for the buildings item (type 1) until that class lands. Its record is the base
// record, the tree class byte and two i32 node indices (-1 for none); the editor places it
// with set_node. It counts the calls the world makes on it.
class test_buildings_item_u : public kdop_item_u {
    MV_UNIT_CLASS_CORE(test_buildings_item_u, kdop_item_u)
public:
    void destroy() override;
    bool save(file_t& file) override;
    bool load(file_t& file, uint32_t node_base) override;
    uint32_t get_type() const override { return KIT_buildings; }
    string get_type_name() const override { return "Buildings"; }
    uint32_t get_tree_index() const override { return tree; }
    uint32_t get_node_count() const override { return 2; }
    node_item_u* get_node(uint32_t index) const override { return index < 2 ? ends[index].get() : nullptr; }
    void set_node(uint32_t index, node_item_u* node) override;
    void update() override { ++updates; }
    void update_visibility(bool over_budget) override;
    void create_segment() override { ++segment_requests; }
    void post_load() override { ++post_loads; }

    // Bounds of the box between two corners along all five axes.
    void set_box(const vec3& low, const vec3& high);

    uint8_t tree = 0;
    ref_ptr_t<node_item_u> ends[2];
    unsigned updates = 0;
    unsigned visibility_updates = 0;
    unsigned over_budget_updates = 0;
    unsigned segment_requests = 0;
    unsigned post_loads = 0;
};

}  // namespace morva

// The map item fixture with the buildings stand-in registered.
class world_fixture_t : public map_item_fixture_t {
protected:
    void SetUp() override;
    void TearDown() override;

    // A new buildings stand-in appended to the world's items, numbered by its position.
    morva::test_buildings_item_u* add_building(uint8_t tree, const morva::vec3& low, const morva::vec3& high);
};
