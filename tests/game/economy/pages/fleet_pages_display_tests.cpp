// fleet pages on a display: the truck page's small map with a contract truck halfway along its route
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "game/economy/driver.h"
#include "game/vehicle/vehicle.h"
#include "game/vehicle/vehicle_data.h"
#include "mvshared/ui/ui_manager.h"
#include "tests/game/economy/pages/career_display_fixture.h"

using namespace morva;
using display_test::rgb_t;

namespace {

// The sample truck page's pins as marked-up text reads their colour words (0xAABBGGRR):
// the origin ff20c020 green, the destination ff2020e0 red, the spot ffe0e020 yellow-blue.
const rgb_t ORIGIN{0x20, 0xc0, 0x20};
const rgb_t DESTINATION{0xe0, 0x20, 0x20};
const rgb_t SPOT{0x20, 0xe0, 0xe0};

struct centre_t {
    int count = 0;
    float x = 0.0f;
    float y = 0.0f;
};

// A career with acme holding a contract: Ann drives the player's truck from testville to
// riverton, halfway.
class fleet_pages_display_test_t : public morva_test::career_display_fixture_t {
protected:
    void fill_career() override
    {
        unit_system_t* system = unit_system_t::get_default();

        add_city("testville", "Testville", 600, 700);
        add_city("riverton", "Riverton", 1400, 1100);
        company_u* acme = add_company("Acme", {"testville"});
        acme->rating_per_contract = 0.25f;
        acme->rating = 0.75f;

        auto* truck_definition = hold<driveable_vehicle_data_u>();
        truck_definition->name = "Hauler";
        auto* truck = static_cast<vehicle_u*>(system->create_unit(vehicle_u::unit_descriptor));
        truck->permanent_vehicle_data.set(truck_definition);
        ASSERT_TRUE(economy->player->add_truck(truck));

        auto* ann = static_cast<driver_u*>(system->create_unit(driver_u::unit_descriptor));
        ann->name = "Ann";
        ann->source_city = morva_test::career_token("testville");
        ann->target_city = morva_test::career_token("riverton");
        ann->initial_driving_ticks = 1000;
        ann->driving_ticks = 500;
        ASSERT_TRUE(economy->player->hire_driver(ann));
        ASSERT_TRUE(acme->add_contract());
        contract_u* contract = acme->contracts.get(acme->contracts.count() - 1);
        contract->driver.set(ann);
        contract->truck.set(truck);
    }
    // The centre of the pixels near the colour inside the rectangle.
    centre_t centre_of(const rgb_t& colour, int left, int right, int top, int bottom) const
    {
        centre_t c;
        for (int y = bottom; y < top; ++y)
            for (int x = left; x < right; ++x)
                if (display_test::near(at(x, y), colour, 40)) {
                    ++c.count;
                    c.x += float(x);
                    c.y += float(y);
                }
        if (c.count) {
            c.x /= float(c.count);
            c.y /= float(c.count);
        }
        return c;
    }
};

}  // namespace

TEST_F(fleet_pages_display_test_t, a_contract_truck_halfway_shows_its_marker_midway_between_the_city_pins)
{
    notebook->open_page("truck", "");
    ui::window_u* page = ui::wget("notebook", "truck", true);
    ASSERT_NE(page, nullptr) << m_messages.all();
    ui::view_u* map = page->get(100, false);
    ASSERT_NE(map, nullptr);
    const int left = int(map->coords_l), right = int(map->coords_r), top = int(map->coords_t), bottom = int(map->coords_b);
    frames_until_drawn((left + right) / 2, (top + bottom) / 2);
    frame();
    // The pins inside the map: the markers beside it carry the same colours.
    const centre_t origin = centre_of(ORIGIN, left, right, top, bottom);
    const centre_t destination = centre_of(DESTINATION, left, right, top, bottom);
    const centre_t spot = centre_of(SPOT, left, right, top, bottom);
    ASSERT_GT(origin.count, 20) << m_messages.all();
    ASSERT_GT(destination.count, 20);
    ASSERT_GT(spot.count, 20);
    const float mid_x = (origin.x + destination.x) / 2.0f, mid_y = (origin.y + destination.y) / 2.0f;
    EXPECT_GT(std::fabs(destination.x - origin.x) + std::fabs(destination.y - origin.y), 20.0f)
        << "the two cities lie apart on the map";
    EXPECT_NEAR(spot.x, mid_x, 2.0f) << origin.x << " " << destination.x;
    EXPECT_NEAR(spot.y, mid_y, 2.0f) << origin.y << " " << destination.y;
}
