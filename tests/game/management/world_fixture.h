// test support: a world container holding real map items of each tree class, two of which count the world's calls on them
#pragma once
#include <cstdint>
#include <string>

#include "game/management/item/buildings_item.h"
#include "game/management/item/cut_plane_item.h"
#include "game/management/item/no_weather_item.h"
#include "tests/game/management/item/map_item_fixture.h"

namespace morva {

// The calls the world's update and walks make on an item.
struct item_calls_t {
    unsigned updates = 0;
    unsigned visibility_updates = 0;
    unsigned over_budget_updates = 0;
    unsigned segment_requests = 0;
};

// A real buildings row (tree 0) that counts the world's calls before doing its own work.
class counted_row_u : public buildings_item_u {
    MV_UNIT_CLASS(counted_row_u, buildings_item_u)
public:
    void update() override;
    void update_visibility(bool over_budget) override;
    void create_segment() override;

    item_calls_t calls;
};

// A real no-weather area (tree 1) that counts the world's calls before doing its own work.
class counted_area_u : public no_weather_item_u {
    MV_UNIT_CLASS(counted_area_u, no_weather_item_u)
public:
    void update() override;
    void update_visibility(bool over_budget) override;
    void create_segment() override;

    item_calls_t calls;
};

}  // namespace morva

// The map item fixture with the counting items registered.
class world_fixture_t : public map_item_fixture_t {
protected:
    void SetUp() override;
    void TearDown() override;

    // A new item of the tree class (0 a counted buildings row, 1 a counted no-weather
    // area, 2 a cut plane) appended to the world's items, numbered by its position, with
    // the bounds of the box between two corners.
    morva::kdop_item_u* add_item(uint8_t tree, const morva::vec3& low, const morva::vec3& high);
    // add_item for tree 0.
    morva::counted_row_u* add_row_box(const morva::vec3& low, const morva::vec3& high);
    // The counted calls of an item made by add_item for tree 0 or 1; null for another.
    static morva::item_calls_t* calls_of(morva::kdop_item_u* item);
};
