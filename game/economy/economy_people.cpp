// economy's people and drawing: random drivers, the police link and the unload marker's drawing
#include "game/economy/driver.h"
#include "game/economy/economy.h"
#include "game/economy/police.h"
#include "game/management/driver_data.h"
#include "game/management/item/item_data.h"
#include "game/economy/economy_units.h"
#include "mvcore/random/random.h"

namespace morva {

namespace {

// Builds drivers with random traits, and keeps the economy's link to its police controller and the
// player's marker drawing. The constants are bases and spreads: a trait is its base plus a random
// whole number below the spread. A driver's origin comes from the world's cities and the name from
// its name list, so without a world both stay as the new unit has them.
constexpr uint32_t SALARY_BASE = 300;
constexpr float SALARY_QUALITY = 500.0f;
constexpr uint32_t SALARY_SPREAD = 200;
constexpr uint32_t AGE_BASE = 21;
constexpr uint32_t AGE_SPREAD = 30;
constexpr uint32_t FEET_BASE = 5;
constexpr uint32_t FEET_SPREAD = 2;
constexpr uint32_t WEIGHT_BASE = 160;
constexpr uint32_t WEIGHT_SPREAD = 80;
constexpr uint32_t ID_BASE = 123587;
constexpr uint32_t ID_SPREAD = 235878;

}  // namespace

owner_ptr_ret_t<driver_u> economy_u::create_random_driver()
{
    driver_u* driver = static_cast<driver_u*>(get_system()->create_unit(driver_u::unit_descriptor));
    if (!driver)
        return owner_ptr_ret_t<driver_u>(nullptr);
    driver->quality = v_rand();
    // Better drivers cost more: quality 0.5 gives 300 + 250, plus 0 to 199, so 550 to 749.
    driver->salary = SALARY_BASE + uint32_t(SALARY_QUALITY * driver->quality) + v_rand_u(SALARY_SPREAD);
    driver->age = AGE_BASE + v_rand_u(AGE_SPREAD);
    // Random picks over empty lists give nothing: v_rand_u(0) is 0 and would index past them.
    if (m_world) {
        if (const unsigned cities = m_world->city_count())
            if (const city_data_u* city = economy_unit_as<city_data_u>(m_world->city_at(v_rand_u(cities))))
                driver->origin = city->city_name;
    }
    const uint32_t feet = FEET_BASE + v_rand_u(FEET_SPREAD);
    // Five feet takes 0.2 to 11.8 inches, so the one-decimal text can't read 12.0; six feet stops
    // at 4.0.
    const float inches = feet == FEET_BASE ? v_rand() * 11.6f + 0.2f : v_rand() * 4.0f;
    driver->height.printf("%u' %0.1f\"", feet, double(inches));
    driver->weight.printf("%u lb", WEIGHT_BASE + v_rand_u(WEIGHT_SPREAD));
    driver->id = ID_BASE + v_rand_u(ID_SPREAD);
    const driver_data_u* names = m_world ? economy_unit_as<driver_data_u>(m_world->driver_names()) : nullptr;
    if (names && names->name.count())
        driver->name = names->name[v_rand_u(names->name.count())];
    return owner_ptr_ret_t<driver_u>(driver);
}

void economy_u::set_police(police_ctrl_u* police)
{
    m_police.set(police);
}

police_ctrl_u* economy_u::get_police() const
{
    return m_police.get();
}

void economy_u::draw()
{
    if (player_u* owner = player.get())
        owner->draw_unload_marker();
}

}  // namespace morva
