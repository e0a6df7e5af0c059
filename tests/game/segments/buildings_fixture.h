// test support: building definitions and schemes of models written by the tests, and rows of buildings in the prefab fixture's world
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "game/management/item/buildings_item.h"
#include "tests/game/segments/prefab_fixture.h"

// Model sources: a house ten metres wide along z (base0, base1, top0, top1, acc0, acc1,
// coll; looks "brick" and "plaster" of materials "a" and "b", its windows "window"); a
// wall of start and end parts 3 m and a centre part 5 m with their collision parts; a
// shed of one level.
extern const char* const HOUSE_MODEL;
extern const char* const WALL_MODEL;
extern const char* const SHED_MODEL;

// The prefab fixture with a window material on the world's day building effect and the
// world's four building effects loaded.
class buildings_fixture_t : public prefab_fixture_t {
protected:
    void SetUp() override;

    // Writes the model "/model/<name>" and makes it building definition index (type 1
    // single level, 2 alternate, else normal).
    void define_building(unsigned index, const std::string& name, const std::string& model_source, int type = 0,
                         float width = 0.0f, float depth = 0.0f);
    // Scheme index with the building definitions.
    void define_scheme(unsigned index, std::vector<uint32_t> buildings);
    // A new row of the scheme appended to the world's items, numbered by its position.
    morva::buildings_item_u* new_row(uint32_t scheme, uint32_t flags = 0);
    // A row of the scheme appended to the world's items, placed with link_nodes.
    morva::buildings_item_u* add_row(morva::node_item_u* a, morva::node_item_u* b, uint32_t scheme,
                                     uint32_t flags = 0);
    // A new row of the scheme with the length set and laid out, not linked to nodes.
    morva::buildings_item_u* loose_row(uint32_t scheme, float length, uint32_t seed = 7, uint32_t flags = 0);
};
