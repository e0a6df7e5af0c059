// economy storage tests: storing and removing, places of a lot, evacuation, stored time, map links, names and the look-ups
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/economy/driver.h"
#include "morvane/sound_unit.h"
#include "tests/game/economy/economy_fixture.h"

using namespace morva;

namespace {

// Checks how storages take, refuse, credit and give up vehicles, and how the economy's look-ups,
// event log and prices answer around them. Storages refer to vehicles without owning them, so a
// test needs something else that keeps each vehicle alive; held_vehicle supplies that. Map links
// and cities have to be added before the storage's post-load step or name look-up that searches
// for them. Most tests set counters and lists directly to reach a limit, then check both the
// returned answer and the lists left behind.
class economy_storage_test_t : public economy_fixture_t {
protected:
    // A vehicle held by the test.
    vehicle_u* held_vehicle(uint32_t price = 1000)
    {
        vehicle_u* vehicle = new_vehicle(price);
        // Each vehicle gets its own holder on the heap, so the vector can grow without moving a
        // holder; the plain pointer handed back is good for as long as m_held keeps it.
        m_held.emplace_back(new owner_ptr_t<>);
        m_held.back()->set(vehicle);
        return vehicle;
    }
};

}  // namespace

TEST_F(economy_storage_test_t, a_lot_of_six_nodes_takes_five_a_pound_none_and_a_garage_no_vehicle_twice)
{
    make_economy();
    // The post-load step finds the item by a name made of the kind of storage and the city, so the
    // link has to exist before _call_post_load runs.
    add_link("kdop_link.parking.testville", 6);
    vehicle_parking_u* lot = add_storage<vehicle_parking_u>("testville");
    EXPECT_EQ(lot->capacity, PARKING_DEFAULT_CAPACITY);
    ASSERT_TRUE(lot->_call_post_load());
    // Places are the item's nodes less one, 6 - 1 = 5, and replace the default set at creation.
    EXPECT_EQ(lot->capacity, 5u);
    EXPECT_NE(lot->get_link(), nullptr);
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(lot->store_vehicle(held_vehicle())) << i;
    EXPECT_FALSE(lot->has_free_space());
    EXPECT_FALSE(lot->store_vehicle(held_vehicle())) << "the sixth";
    EXPECT_EQ(lot->stored_vehicles.count(), 5u);

    vehicle_pound_u* pound = add_storage<vehicle_pound_u>("testville");
    // The pound is empty and still refuses: it takes nothing through store_vehicle, whatever room
    // it has.
    EXPECT_FALSE(pound->store_vehicle(held_vehicle()));

    vehicle_garage_u* garage = add_storage<vehicle_garage_u>("testville");
    vehicle_u* truck = held_vehicle();
    EXPECT_TRUE(garage->store_vehicle(truck));
    // A second entry for the same truck would outlive one removal and leave the look-up by vehicle
    // pointing here, so storing it again fails and the count stays at 1.
    EXPECT_FALSE(garage->store_vehicle(truck));
    EXPECT_FALSE(garage->store_vehicle(nullptr));
    EXPECT_EQ(garage->stored_vehicles.count(), 1u);
    EXPECT_EQ(economy->find_storage_by_vehicle(truck), garage);

    // Any value but 0 will do: it shows that removal wipes the time gathered in this storage, so
    // that the next one starts afresh.
    truck->stored_ticks = 77;
    EXPECT_TRUE(garage->remove_vehicle(truck));
    EXPECT_EQ(truck->stored_ticks, 0u);
    EXPECT_FALSE(garage->remove_vehicle(truck));
    EXPECT_EQ(economy->find_storage_by_vehicle(truck), nullptr);
}

TEST_F(economy_storage_test_t, a_lot_whose_item_has_no_nodes_has_no_places_and_more_vehicles_than_places_take_no_more)
{
    make_economy();
    add_link("kdop_link.parking.riverton", 0);
    vehicle_parking_u* lot = add_storage<vehicle_parking_u>("riverton");
    ASSERT_TRUE(lot->_call_post_load());
    // Less one has to stop at 0 here: an unsigned 0 - 1 would wrap and give the lot billions of
    // places.
    EXPECT_EQ(lot->capacity, 0u);
    EXPECT_FALSE(lot->store_vehicle(held_vehicle()));
    // A file may list more vehicles than the lot has places: still no room.
    lot->capacity = 1;
    // Appended straight to the list, because store_vehicle would refuse the second. With 2
    // vehicles on 1 place, a check by unsigned subtraction would wrap and report room, and a check
    // for equality would miss it.
    lot->stored_vehicles.append(ref_ptr_t<>(held_vehicle()));
    lot->stored_vehicles.append(ref_ptr_t<>(held_vehicle()));
    EXPECT_FALSE(lot->has_free_space());
    EXPECT_FALSE(lot->store_vehicle(held_vehicle()));
}

TEST_F(economy_storage_test_t, closing_a_garage_moves_its_trucks_to_the_headquarters_busy_for_two_days)
{
    make_economy();
    vehicle_garage_u* hq = add_storage<vehicle_garage_u>("testville");
    // The headquarters is an ordinary garage; this reference alone marks it, and the evacuation
    // needs it as its target.
    economy->base_hq_pound.set(hq);
    vehicle_garage_u* garage = add_storage<vehicle_garage_u>("riverton");
    vehicle_u* a = held_vehicle();
    vehicle_u* b = held_vehicle();
    ASSERT_TRUE(garage->store_vehicle(a));
    ASSERT_TRUE(garage->store_vehicle(b));
    // Every truck has to change lists although the list shrinks during the move; the checks below
    // want both, in their old order, and none left behind.
    garage->close_and_evacuate(*economy.get());
    EXPECT_FALSE(garage->open);
    EXPECT_EQ(garage->stored_vehicles.count(), 0u);
    ASSERT_EQ(hq->stored_vehicles.count(), 2u);
    EXPECT_EQ(hq->stored_vehicles.get(0), a);
    EXPECT_EQ(hq->stored_vehicles.get(1), b);
    EXPECT_EQ(a->busy_ticks, EVACUATED_BUSY_TICKS);
    // One truck is checked against the constant and the other against its number, so a changed
    // constant shows up here.
    EXPECT_EQ(b->busy_ticks, 86400u);
    EXPECT_EQ(economy->find_storage_by_vehicle(b), hq);
}

TEST_F(economy_storage_test_t, a_storage_credits_one_vehicle_per_turn_and_takes_1000_off_past_1000)
{
    make_economy();
    vehicle_garage_u* garage = add_storage<vehicle_garage_u>("testville");
    // Picking whose turn it is must cope with a count of 0.
    garage->tick(50);  // nothing stored: nothing happens
    vehicle_u* a = held_vehicle();
    vehicle_u* b = held_vehicle();
    garage->store_vehicle(a);
    garage->store_vehicle(b);
    // Set after storing, so the counts start from these numbers whatever storing does to them.
    a->stored_ticks = 990;
    b->stored_ticks = 100;
    // A single vehicle is credited per call, with the elapsed ticks times 2 while two are stored,
    // which makes up for the turn it misses. The limit itself is still allowed: 1000 stays.
    garage->tick(5);  // a: 990 + 2 × 5 = 1000, not past it
    EXPECT_EQ(a->stored_ticks, 1000u);
    garage->tick(10);  // b: 100 + 20
    EXPECT_EQ(b->stored_ticks, 120u);
    // The turn comes back to the first vehicle: 1000 + 2 × 1 = 1002, less 1000 leaves 2. The
    // remainder is kept rather than dropped to 0, and the other vehicle stays at 120.
    garage->tick(1);  // a again: 1002, past 1000
    EXPECT_EQ(a->stored_ticks, 2u);
    EXPECT_EQ(b->stored_ticks, 120u);
}

TEST_F(economy_storage_test_t, storages_link_their_map_places_and_a_missing_link_is_reported_by_name)
{
    make_economy();
    add_link("kdop_link.hq.testville", 4);
    vehicle_garage_u* garage = add_storage<vehicle_garage_u>("testville");
    EXPECT_TRUE(garage->_call_post_load());
    EXPECT_NE(garage->get_link(), nullptr);
    // Garages report under the same tag as lots, so the text has to be matched exactly as spelled.
    // The check comes before the storage without a link is loaded, since messages pile up.
    EXPECT_FALSE(messages.has("[vehcile_parking_u]")) << messages.all();

    vehicle_garage_u* lost = add_storage<vehicle_garage_u>("nowhere");
    // A missing link is reported but does not fail the load; the storage goes on with a null link,
    // which callers of get_link have to expect.
    EXPECT_TRUE(lost->_call_post_load()) << "loading goes on";
    EXPECT_TRUE(messages.has("[vehcile_parking_u] Unable to find the kdop_link (kdop_link.hq.nowhere)"));
    EXPECT_EQ(lost->get_link(), nullptr);

    vehicle_parking_u* lot = add_storage<vehicle_parking_u>("nowhere");
    // A number unlike the default, to show that without an item to count nodes on, the capacity
    // from the file is left alone.
    lot->capacity = 3;
    EXPECT_TRUE(lot->_call_post_load());
    EXPECT_TRUE(messages.has("[vehcile_parking_u] Unable to find the kdop_link (kdop_link.parking.nowhere)"));
    EXPECT_EQ(lot->capacity, 3u) << "the lot keeps its places";
}

TEST_F(economy_storage_test_t, storages_are_named_after_their_city)
{
    make_economy();
    add_city("testville", "Testville");
    vehicle_garage_u* hq = add_storage<vehicle_garage_u>("testville");
    economy->base_hq_pound.set(hq);
    // Same class and same city as the headquarters, so only base_hq_pound can make the two names
    // differ.
    vehicle_garage_u* garage = add_storage<vehicle_garage_u>("testville");
    vehicle_parking_u* lot = add_storage<vehicle_parking_u>("testville");
    vehicle_pound_u* pound = add_storage<vehicle_pound_u>("testville");
    vehicle_garage_u* elsewhere = add_storage<vehicle_garage_u>("far away");
    string_dyn_t<> name;
    hq->display_name(&name, economy.get());
    EXPECT_STREQ(name.c_str(), "@@ui_headquarters@@, Testville");
    garage->display_name(&name, economy.get());
    EXPECT_STREQ(name.c_str(), "@@ui_garage@@, Testville");
    lot->display_name(&name, economy.get());
    EXPECT_STREQ(name.c_str(), "@@ui_parking_lot@@, Testville");
    // The pound writes no name at all, so the caller's string keeps its old content; a caller that
    // reuses a string has to clear it first.
    name = "unchanged";
    pound->display_name(&name, economy.get());
    EXPECT_STREQ(name.c_str(), "unchanged");
    elsewhere->city_display_name(&name);
    EXPECT_STREQ(name.c_str(), "far away") << "no city unit: the city token text";
    lot->storage_fee = 250;
    // Only the lot charges its storage_fee; the garage and the pound answer 0.
    EXPECT_EQ(lot->get_storage_fee(), 250u);
    EXPECT_EQ(garage->get_storage_fee(), 0u);
    EXPECT_EQ(pound->get_storage_fee(), 0u);
}

TEST_F(economy_storage_test_t, the_event_log_keeps_501_lines_counts_500_unread_and_pages_only_in_a_career)
{
    economy_u* e = make_economy();
    game_log_u* log = e->game_log.get();
    ASSERT_NE(log->get_pager(), nullptr);
    e->game_time = 4321;
    log->add_message("@@ui_loan_taken@@", LOG_GREY);
    ASSERT_EQ(log->messages.count(), 1u);
    EXPECT_STREQ(log->messages[0].c_str(), "<color value=ff727272>@@ui_loan_taken@@");
    // Texts and times are two parallel lists: entry i of one belongs to entry i of the other, so
    // both must grow and drop together.
    EXPECT_EQ(log->event_time[0], 4321u);
    EXPECT_EQ(log->unread_msg_count, 1u);
    EXPECT_TRUE(log->get_pager()->is_playing());

    // 500 more lines make 501 with the first, exactly full, while the unread count has already
    // stopped at 500.
    for (int i = 1; i < 501; ++i) {
        e->game_time = 5000 + i;
        log->add_message(("line " + std::to_string(i)).c_str(), 0x0000FFu);
    }
    EXPECT_EQ(log->messages.count(), 501u);
    EXPECT_EQ(log->unread_msg_count, 500u);
    e->game_time = 9999;
    log->add_message("one more", LOG_ALERT);
    EXPECT_EQ(log->messages.count(), 501u);
    EXPECT_EQ(log->event_time.count(), 501u);
    EXPECT_STREQ(log->messages[0].c_str(), "<color value=ff>line 1");
    EXPECT_EQ(log->event_time[0], 5001u);
    EXPECT_STREQ(log->messages[500].c_str(), "<color value=ff2020ff>one more");
    EXPECT_EQ(log->event_time[500], 9999u);
    EXPECT_EQ(log->unread_msg_count, 500u);

    // The single delivery stores its lines silently.
    log->get_pager()->stop();
    // Difficulty 0 is the single delivery. The pager was stopped just before, since it was still
    // playing from the career lines and would hide the difference.
    e->difficulty_level = 0;
    log->add_message("quiet", LOG_GREY);
    EXPECT_FALSE(log->get_pager()->is_playing());
    EXPECT_STREQ(log->messages[500].c_str(), "<color value=ff727272>quiet");
}

TEST_F(economy_storage_test_t, contracts_are_found_by_vehicle_and_driver_and_a_sold_vehicle_leaves_storages_and_contracts)
{
    economy_u* e = make_economy();
    vehicle_u* truck = give_truck(1000);
    vehicle_u* trailer = give_trailer(500);
    vehicle_u* other = give_truck(800);
    driver_u* driver = make<driver_u>();
    driver_u* idle = make<driver_u>();
    company_u* companies[2];
    // The loop variable is a reference to the array's pointer, so assigning it fills companies.
    // The first company gets no contracts, so the look-ups have to pass an empty one before they
    // reach the second.
    for (company_u*& company : companies) {
        e->companies.resize(e->companies.count() + 1);
        e->companies.last().set(usystem->create_unit(company_u::unit_descriptor));
        company = e->companies.get(e->companies.count() - 1);
    }
    contract_u* contract = static_cast<contract_u*>(usystem->create_unit(contract_u::unit_descriptor));
    contract->driver.set(driver);
    contract->truck.set(truck);
    contract->trailer.set(trailer);
    companies[1]->contracts.resize(1);
    // From here the company's list owns the contract; the contract itself only refers to its
    // driver, truck and trailer.
    companies[1]->contracts.last().set(contract);

    EXPECT_EQ(e->find_contract_by_vehicle(truck), contract);
    EXPECT_EQ(e->find_contract_by_vehicle(trailer), contract);
    EXPECT_EQ(e->find_company_by_vehicle(trailer), companies[1]);
    EXPECT_EQ(e->find_driver_by_vehicle(truck), driver);
    EXPECT_EQ(e->find_contract_by_driver(driver), contract);
    EXPECT_EQ(e->find_company_by_driver(driver), companies[1]);
    EXPECT_EQ(e->find_contract_by_vehicle(other), nullptr);
    EXPECT_EQ(e->find_driver_by_vehicle(other), nullptr);
    EXPECT_EQ(e->find_company_by_driver(idle), nullptr);
    EXPECT_EQ(e->find_company_by_vehicle(nullptr), nullptr);

    // Listed twice in one storage and once in another: every entry goes.
    vehicle_garage_u* garage = add_storage<vehicle_garage_u>("testville");
    vehicle_garage_u* second = add_storage<vehicle_garage_u>("riverton");
    // The list is filled directly, because store_vehicle refuses duplicates. With the trailer at
    // both ends, a removal that stops at the first match would leave one behind.
    garage->stored_vehicles.append(ref_ptr_t<>(trailer));
    garage->stored_vehicles.append(ref_ptr_t<>(other));
    garage->stored_vehicles.append(ref_ptr_t<>(trailer));
    second->stored_vehicles.append(ref_ptr_t<>(trailer));
    trailer->remove_from_economy(*e);
    ASSERT_EQ(garage->stored_vehicles.count(), 1u);
    EXPECT_EQ(garage->stored_vehicles.get(0), other);
    EXPECT_EQ(second->stored_vehicles.count(), 0u);
    // Only the slot of the sold vehicle is emptied: the contract stays with its truck and, once
    // that goes too, with its driver.
    EXPECT_EQ(contract->trailer.get(), nullptr);
    EXPECT_EQ(contract->truck.get(), truck);
    truck->remove_from_economy(*e);
    EXPECT_EQ(contract->truck.get(), nullptr);
    EXPECT_EQ(contract->driver.get(), driver);
}

TEST_F(economy_storage_test_t, the_player_owns_each_vehicle_once_and_the_roadside_help_costs_by_wear_and_fuel)
{
    economy_u* e = make_economy();
    player_u* player = e->player.get();
    EXPECT_EQ(e->emergency_call_price(), 1500u) << "no truck assigned";
    vehicle_u* truck = give_truck(1000);
    // give_truck has already put the truck on the player's list, so adding it again is refused and
    // the count stays at 1.
    EXPECT_FALSE(player->add_truck(truck));
    EXPECT_FALSE(player->add_trailer(nullptr));
    EXPECT_EQ(player->trucks.count(), 1u);
    vehicle_u* trailer = give_trailer(100);
    EXPECT_TRUE(player->remove_trailer(trailer));
    EXPECT_FALSE(player->remove_trailer(trailer));
    EXPECT_FALSE(player->remove_truck(nullptr));
    EXPECT_EQ(player->trailers.count(), 0u);

    player->assigned_truck.set(truck);
    // The wear counted is the truck's own trailer_wear field; no trailer is attached or owned at
    // this point.
    truck->trailer_wear = 0.5f;
    truck->fuel = 0.25f;
    EXPECT_EQ(e->emergency_call_price(), 3075u);  // 1500 + 75 + 1500
    // The price passes the range of 32 bits by far. Converting such a float to an unsigned integer
    // is undefined in C++, so it has to be capped first, at 4,294,967,295.
    truck->trailer_wear = 1e30f;
    EXPECT_EQ(e->emergency_call_price(), UINT32_MAX);
}
