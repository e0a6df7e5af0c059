// test support: an economy in the real host's unit system with its classes, sounds and the game controller as its world
#pragma once
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "game/economy/economy.h"
#include "game/management/item/kdop_item.h"
#include "game/management/item/parking_item.h"
#include "game/vehicle/vehicle.h"
#include "game/vehicle/vehicle_data.h"
#include "tests/game/economy/economy_test_ctrl.h"
#include "tests/mvshared/render/mm_test_host.h"

// The host's "mm" process and unit system as the default one, the game's copy of the host
// interface, the host's sound front end without a device, the vehicle, map item and career
// classes registered, and the game controller (`world`) with an environment, a player's
// actor and a resource server, its map empty until a test places cities.
class economy_fixture_t : public mm_fixture_t {
protected:
    void SetUp() override;
    void TearDown() override;

    // A unit made in the default unit system and held by the test until tear-down.
    template <class T>
    T* make(const char* name = nullptr)
    {
        m_held.emplace_back(new morva::owner_ptr_t<>);
        m_held.back()->set(usystem->create_unit(T::unit_descriptor));
        T* unit = static_cast<T*>(m_held.back()->get());
        if constexpr (std::is_base_of_v<morva::unit_t, T>) {
            if (unit && name) {
                EXPECT_TRUE(unit->set_name(name)) << name;
            }
        }
        return unit;
    }
    // A new economy with a bank, a player and an event log, its links restored; the
    // controller is given to it as its world unless told otherwise. Held in `economy`.
    morva::economy_u* make_economy(bool with_world = true);
    // A truck definition of that price, held by the test.
    morva::driveable_vehicle_data_u* make_definition(uint32_t price, const char* name = nullptr);
    // A vehicle of a new definition of that price, made in the default system and owned by
    // nobody yet.
    morva::vehicle_u* new_vehicle(uint32_t price, const char* definition_name = nullptr);
    // A vehicle of that price handed to the player as a truck or a trailer.
    morva::vehicle_u* give_truck(uint32_t price);
    morva::vehicle_u* give_trailer(uint32_t price, const char* definition_name = nullptr);
    // A storage of the class in the city, appended to the economy's storages.
    template <class T>
    T* add_storage(const char* city, bool open = true)
    {
        T* storage = static_cast<T*>(usystem->create_unit(T::unit_descriptor));
        storage->city_name = city;
        storage->open = open;
        economy->vehicle_pounds.resize(economy->vehicle_pounds.count() + 1);
        economy->vehicle_pounds.last().set(storage);
        return storage;
    }
    // The city unit "city.<token>" with that display name, held by the test.
    void add_city(const char* token, const char* display_name);
    // A city on the map: its token, display name and the position of its city item.
    struct city_place_t {
        const char* token;
        const char* display_name;
        morva::vec3 at;
    };
    // The controller's map made anew by mapgen from a source with a city item for each city
    // and the further source lines; the city units are the resource server's, made when a
    // city is first placed (a city made with add_city cannot be placed). False, reported,
    // when the map does not build.
    bool place_cities(const std::vector<city_place_t>& cities, const std::string& more = "");
    // The three cities of the sample companies: acme's testville at the origin, riverworks'
    // riverton 10.9 km east and hillmart's hillcrest 20.5 km south, or where given.
    bool place_sample_cities(const morva::vec3& riverton = morva::vec3(10900.0f, 0.0f, 0.0f),
                             const morva::vec3& hillcrest = morva::vec3(0.0f, 0.0f, 20500.0f));
    // A parking item of that many (empty) nodes and its link unit of that name, held by the
    // test.
    morva::parking_item_u* add_link(const char* link_name, uint32_t nodes);
    // The event log's lines.
    std::vector<std::string> log_lines() const;
    // A new economy of the default system, owned by nobody yet.
    morva::owner_ptr_ret_t<morva::economy_u> new_economy()
    {
        return morva::owner_ptr_ret_t<morva::economy_u>(
            static_cast<morva::economy_u*>(usystem->create_unit(morva::economy_u::unit_descriptor)));
    }

    morva::owner_ptr_t<morva::economy_u> economy;
    // The controller's weather, or a default one without an environment.
    morva::economy_weather_t weather() const
    {
        morva::economy_weather_t out;
        world->get_weather(&out);
        return out;
    }

    morva::owner_ptr_t<morva::economy_test_ctrl_u> world;
    std::vector<std::unique_ptr<morva::owner_ptr_t<>>> m_held;
};
