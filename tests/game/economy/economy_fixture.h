// test support: an economy in the real host's unit system with its classes, sounds and the game controller as its world
#pragma once
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "game/control/game_ctrl.h"
#include "game/economy/economy.h"
#include "game/management/item/kdop_item.h"
#include "game/management/item/parking_item.h"
#include "game/vehicle/vehicle.h"
#include "game/vehicle/vehicle_data.h"
#include "tests/game/economy/recording_world.h"
#include "tests/mvshared/render/mm_test_host.h"

namespace morva {

// The game controller as the economy's running world, its environment and actor real.
// What it hands on to classes the game does not have yet is stood in for: the heads-up
// display and the police controller keep what they are given and answer from it (each can
// be absent), and AI traffic counts its resets. Everything else is the controller's own.
class economy_test_ctrl_u : public game_ctrl_u {
    MV_UNIT_CLASS(economy_test_ctrl_u, game_ctrl_u)
public:
    explicit economy_test_ctrl_u(unit_system_t* system) : game_ctrl_u(system) {}
    void deactivate_traffic() override { ++traffic_resets; }
    bool get_hud_state(economy_hud_state_t* out) const override;
    void apply_hud_state(const economy_hud_state_t& state) override;
    void show_money(uint32_t balance) override { money_shown.push_back(balance); }
    bool get_police_state(economy_police_state_t* out) const override;
    bool apply_police_state(const economy_police_state_t& state) override;

    unsigned traffic_resets = 0;
    bool has_hud = true;
    economy_hud_state_t hud;
    unsigned hud_applied = 0;
    std::vector<uint32_t> money_shown;
    bool has_police = true;
    economy_police_state_t police;
    unsigned police_applied = 0;
};

}  // namespace morva

// The host's "mm" process and unit system as the default one, the game's copy of the host
// interface, the host's sound front end without a device, the vehicle, map link, city and
// career classes registered, and the game controller (`world`) with an environment and a
// player's actor.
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

// The same economy with a recording world in the controller's place, for the trade, player
// and police rules that ask the world for what the controller answers absent until
// trailers, cities and traffic come: trailer placements, city positions, check points,
// traffic colours, the message box and the commands it is told to run.
class economy_recording_fixture_t : public economy_fixture_t {
protected:
    morva::economy_u* make_economy(bool with_world = true)
    {
        morva::economy_u* e = economy_fixture_t::make_economy(false);
        if (with_world)
            e->set_world(&world);
        return e;
    }

    recording_world_t world;
};
