// test support: sign items on roads of the road fixture, with sign models, overlay models and named board units written by the tests
#pragma once
#include <string>

#include "game/management/item/sign_item.h"
#include "tests/game/segments/road_fixture.h"

// The road fixture with the sign classes registered, a physics scene in the world, and:
// - sign definitions 0 to 41: 0 a static board sign (model "board" with collision, locators
//   for the text 1, text 2, road, direction and arrow overlays of boards 0 and 2, a light
//   pool of 4 x 2 x 6 m 3 m ahead in material "a"), 1 a dynamic post (model "post" with
//   collision), 2 a post without collision in three looks, the others like 2;
// - the overlay models with the looks "testville" and "riverton" (city), "route1" (road),
//   the four directions and the three arrows;
// - the units "city.testville", "city.riverton", "city.hillcrest" and "road.route1".
class sign_fixture_t : public road_fixture_t {
protected:
    void SetUp() override;
    void TearDown() override;

    // A new sign of the definition, owned by the test.
    morva::owner_ptr_ret_t<morva::sign_item_u> new_sign(uint32_t definition);
    morva::unit_t* named(const char* name) const;
    // The overlays of the sign's model object, by their locator's board and type.
    morva::sign_overlay_u* overlay(morva::sign_item_u& sign, uint32_t board, uint32_t type) const;

    morva::owner_array_t<morva::unit_t> board_units;
    morva::owner_array_t<morva::sign_overlay_u> overlay_units;
};
