// career item tests: records and links of cities, companies, headquarters, parkings and service points, their registration, hints, parked vehicles, prices and checks
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "game/economy/bank.h"
#include "game/economy/player.h"
#include "game/economy/police.h"
#include "game/economy/vehicle_pound.h"
#include "game/management/controller_unit.h"
#include "game/management/item/career_access.h"
#include "game/management/item/city_item.h"
#include "game/management/item/items.h"
#include "game/management/item/company_item.h"
#include "game/management/item/kdop_link.h"
#include "game/management/item/parking_item.h"
#include "game/management/item/services_item.h"
#include "game/vehicle/physics_vehicle_4wheel.h"
#include "game/vehicle/trailer.h"
#include "game/vehicle/vehicle.h"
#include "game/vehicle/vehicle_accessory.h"
#include "game/vehicle/vehicle_storage.h"
#include "mvcore/random/random.h"
#include "mvcore/units/unit_system.h"
#include "tests/game/management/item/career_item_fixture.h"
#include "tests/game/vehicle/trailer_samples.h"
#include "tests/mvcore/ufs/mem_file.h"

using namespace morva;

namespace {

// A text that string_to_token() rejects fails the test without stopping it and prints the text, so
// the caller goes on with whatever out holds, 0 at the start.
token_t name_token(const char* text)
{
    token_t out = 0;
    EXPECT_TRUE(string_to_token(&out, string(text))) << text;
    return out;
}

// Little-endian record bytes as a test spells them out.
struct bytes_t {
    // Every writer appends here and returns the object, so a chain of calls reads in the order the
    // fields stand in the record.
    std::string data;
    bytes_t& u8(uint8_t v)
    {
        data.push_back(char(v));
        return *this;
    }
    bytes_t& u32(uint32_t v)
    {
        // Low byte first: u32(3) appends 03 00 00 00, whatever the byte order of the machine
        // running the test.
        for (int i = 0; i < 4; ++i)
            data.push_back(char(uint8_t(v >> (8 * i))));
        return *this;
    }
    // The cast keeps the two's complement bits, so i32(-1) appends four ff bytes.
    bytes_t& i32(int32_t v) { return u32(uint32_t(v)); }
    // The low half goes first, which keeps all eight bytes of a token in little-endian order.
    bytes_t& u64(uint64_t v) { return u32(uint32_t(v)).u32(uint32_t(v >> 32)); }
    bytes_t& f32(float v)
    {
        // Copies the bits of the float, as a cast would convert the value: 1.0f is 0x3F800000 and
        // is appended as 00 00 80 3f.
        uint32_t bits;
        memcpy(&bits, &v, 4);
        return u32(bits);
    }
    // The type id and the base record of an item with empty-looking bounds 1 … 2, flags 7
    // and view class 2.
    bytes_t& head(uint32_t type)
    {
        // The head comes to 49 bytes: 4 for the type id, 40 for the ten floats, 4 for the flags
        // and 1 for the view class. Callers of load() cut off the first 4.
        u32(type);
        for (int i = 0; i < 5; ++i)
            f32(1.0f);
        for (int i = 0; i < 5; ++i)
            f32(2.0f);
        return u32(7).u8(2);
    }
};

// Adds to the fixture what the item tests share: comparing records byte by byte, stepping the
// items by one frame, and setting up service points and a hitched trailer. Items come to life in
// two stages here: update_visibility() gives the marker and queues an update, and item_frame()
// then runs the update and the tick.
class career_item_test_t : public career_item_fixture_t {
protected:
    // Saves the item, compares its bytes with the expected ones, loads them (after the type
    // id) into a fresh item of the class and saves that again.
    template <class T>
    T* round_trip(T* item, const bytes_t& expected)
    {
        fs_test::mem_file_t out("");
        EXPECT_TRUE(item->save(out));
        EXPECT_EQ(out.data, expected.data);
        // The copy joins the world beside the original, so after a round trip the world holds two
        // items of the class and a link made by load() names the copy.
        T* copy = add_item<T>();
        fs_test::mem_file_t in(expected.data.substr(4));
        EXPECT_TRUE(copy->load(in, 0)) << messages.all();
        fs_test::mem_file_t again("");
        // The second save catches a field that load() reads wrongly or drops, even where the
        // calling test does not look at that field.
        EXPECT_TRUE(copy->save(again));
        EXPECT_EQ(again.data, expected.data);
        return copy;
    }
    template <class T>
    void base_fields(T* item)
    {
        // These values have to match what bytes_t::head() writes. Change one without the other and
        // every round trip fails.
        for (unsigned i = 0; i < 5; ++i) {
            item->bounds.minimum[i] = 1.0f;
            item->bounds.maximum[i] = 2.0f;
        }
        item->flags = 7;
        item->view_class = 2;
    }
    // Gives null both when no unit has the name and when the unit found is not a link. The
    // descriptor is checked first because static_cast itself checks nothing.
    static kdop_link_u* link_named(const char* name)
    {
        unit_t* unit = unit_system_t::find_unit(string(name));
        return unit && unit_system_t::inherits_from(unit->get_descriptor(), &kdop_link_u::unit_descriptor)
                   ? static_cast<kdop_link_u*>(unit)
                   : nullptr;
    }
    // One controller frame of the items: the queued updates, then the registered ticks.
    void item_frame()
    {
        // The count is read again on each pass, so an item queued by another's update() still gets
        // its turn in this frame. Empty entries are skipped.
        for (unsigned i = 0; i < world->active_items.count(); ++i)
            if (kdop_item_u* item = world->active_items.get(i))
                item->update();
        // The queue is emptied before the ticks. An item that registered in its update() is ticked
        // in the same frame, so with frames of one second a check of three seconds has two left
        // after one item_frame().
        world->clear_active_items();
        world->tick_registered_items();
    }
    // A services item of the kind at the offset from the truck.
    services_item_u* point(uint32_t kind, const vec3& offset)
    {
        services_item_u* item = add_item<services_item_u>();
        // Kind and node are set before update_visibility(), because whether a marker comes depends
        // on the kind and the place on the node.
        item->service_kind = kind;
        item->node = add_node(from_truck(offset));
        item->update_visibility(false);
        return item;
    }
    // The actor pulls the sample trailer, hitched.
    void give_trailer()
    {
        // An ASSERT in here ends only this helper and not the test that called it; the test runs
        // on without a trailer.
        trailer_vehicle_data_u* definition = morva_test::load_sample_trailer(usystem, &trailer_storage, messages.all());
        ASSERT_NE(definition, nullptr);
        vehicle_u* owned = samples.make_owned(definition, {});
        // The trailer starts 12 m from the truck along z, unrotated, and attach_trailer() then
        // hitches it.
        actor->create_trailer(owned, nullptr, placement_t(from_truck(vec3(0.0f, 0.0f, 12.0f)), quat_t(1, 0, 0, 0)));
        ASSERT_NE(actor->trailer.get(), nullptr) << messages.all();
        actor->attach_trailer(false);
        // The player's assigned trailer is the same unit the actor pulls, so a test that sets
        // overweighted on it changes the trailer the scales judge.
        career->player->assigned_trailer.set(owned);
    }
    // Takes things down from user to used: the trailer, the registered list, the items, the
    // economy, then the garbage, and only then the storage of the trailer definition and the
    // fixture's own state. Both guards matter, as some tests clear the actor themselves.
    void TearDown() override
    {
        if (actor)
            actor->remove_trailer();
        if (world) {
            world->registered_items.clear();
            world->items.clear();
            ctrl()->economy.clear();
        }
        unit_system_t::clean_garbage();
        trailer_storage.clear();
        career_item_fixture_t::TearDown();
    }

    owner_ptr_t<vehicle_storage_u> trailer_storage;
};

// --- records and links ----------------------------------------------------------

TEST_F(career_item_test_t, city_records_read_back_and_name_their_city_unit)
{
    // The unit is named "city.testville" while the record holds only the token "testville"; load()
    // puts the prefix in front when it looks for the unit.
    owner_ptr_t<city_data_u> testville;
    testville.set(usystem->create_unit(city_data_u::unit_descriptor));
    ASSERT_TRUE(testville->set_name(string("city.testville")));
    // Takes index 0, so that the centre gets index 1 and a node index left at zero would show up
    // in the comparison.
    add_node(vec3(0, 0, 0));
    node_item_u* centre = add_node(vec3(1, 2, 3));
    city_item_u* city = add_item<city_item_u>();
    base_fields(city);
    city->city = testville.get();
    city->width = 300.0f;
    city->height = 40.0f;
    city->node = centre;
    const bytes_t expected = bytes_t().head(KIT_city).u64(name_token("testville")).f32(300.0f).f32(40.0f).i32(1);
    // 49 bytes of head and 20 of city (8 for the token, 4 each for width, height and node index)
    // make 69.
    ASSERT_EQ(expected.data.size(), ITEM_BASE_RECORD_SIZE + CITY_ITEM_RECORD_SIZE);
    city_item_u* copy = round_trip(city, expected);
    EXPECT_EQ(copy->city.get(), testville.get());
    EXPECT_EQ(copy->node.get(), centre);

    // A city no unit holds loads without a city, reported.
    messages.entries.clear();
    fs_test::mem_file_t nowhere(bytes_t().head(KIT_city).u64(name_token("nowhere")).f32(1).f32(1).i32(0).data.substr(4));
    city_item_u* lost = add_item<city_item_u>();
    // An unknown city is only reported and the load still succeeds, unlike a node index past the
    // map's nodes, which fails it.
    EXPECT_TRUE(lost->load(nowhere, 0));
    EXPECT_EQ(lost->city.get(), nullptr);
    EXPECT_TRUE(messages.has("Unable to find unit: city.nowhere"));
}

TEST_F(career_item_test_t, company_headquarters_and_parking_records_name_their_links)
{
    // The nodes are the first in the world, so their indices are 0, 1 and 2, the numbers the
    // records below spell out.
    node_item_u* nodes[3] = {add_node(vec3(0, 0, 0)), add_node(vec3(10, 0, 0)), add_node(vec3(20, 0, 0))};

    company_item_u* company = add_item<company_item_u>();
    base_fields(company);
    company->company = name_token("acme");
    company->city_token = name_token("testville");
    for (node_item_u* node : nodes)
        company->nodes.append(ref_ptr_t<>(node));
    // After the head come the company token, the city token, the node count and one index per
    // node.
    company_item_u* company_copy = round_trip(
        company, bytes_t().head(KIT_company).u64(name_token("acme")).u64(name_token("testville")).u32(3).i32(0).i32(1).i32(2));
    ASSERT_EQ(company_copy->nodes.count(), 3u);
    EXPECT_EQ(company_copy->nodes.get(2), nodes[2]);
    // The link's name is built from the company token and then the city token. The original had
    // its fields set by hand and was never loaded, so the link belongs to the copy.
    kdop_link_u* link = link_named("kdop_link.acme.testville");
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->item.get(), company_copy);

    hq_item_u* hq = add_item<hq_item_u>();
    base_fields(hq);
    hq->city_token = name_token("riverton");
    hq->node = nodes[1];
    // A headquarters stores one node index without a count, and "hq" takes the place of the
    // company in the link's name.
    hq_item_u* hq_copy = round_trip(hq, bytes_t().head(KIT_hq).u64(name_token("riverton")).i32(1));
    ASSERT_NE(link_named("kdop_link.hq.riverton"), nullptr);
    EXPECT_EQ(link_named("kdop_link.hq.riverton")->item.get(), hq_copy);
    vec3 at, heading;
    ASSERT_TRUE(hq_copy->get_placement(0, &at, &heading));
    EXPECT_EQ(at, nodes[1]->position);

    parking_item_u* parking = add_item<parking_item_u>();
    base_fields(parking);
    parking->token = name_token("hillcrest");
    // Nodes 0 and 2 are used and 1 is left out, so the record must carry the world's indices and
    // not positions in the parking's own list.
    parking->nodes.append(ref_ptr_t<>(nodes[0]));
    parking->nodes.append(ref_ptr_t<>(nodes[2]));
    parking_item_u* parking_copy =
        round_trip(parking, bytes_t().head(KIT_parking).u64(name_token("hillcrest")).u32(2).i32(0).i32(2));
    ASSERT_NE(link_named("kdop_link.parking.hillcrest"), nullptr);
    EXPECT_EQ(link_named("kdop_link.parking.hillcrest")->item.get(), parking_copy);

    services_item_u* services = add_item<services_item_u>();
    base_fields(services);
    services->service_kind = SERVICE_SCALES;
    services->node = nodes[2];
    // The kind is written as a 32-bit number, 3 for the scales, followed by the index of the
    // single node.
    services_item_u* services_copy = round_trip(services, bytes_t().head(KIT_services).u32(3).i32(2));
    EXPECT_EQ(services_copy->service_kind, uint32_t(SERVICE_SCALES));
    EXPECT_EQ(services_copy->node.get(), nodes[2]);
}

TEST_F(career_item_test_t, a_zero_token_makes_no_link_and_the_nodes_still_load)
{
    add_node(vec3(0, 0, 0));
    add_node(vec3(5, 0, 0));
    struct {
        uint32_t type;
        bytes_t record;
    } cases[] = {
        {KIT_company, bytes_t().head(KIT_company).u64(name_token("acme")).u64(0).u32(2).i32(0).i32(1)},
        {KIT_company, bytes_t().head(KIT_company).u64(0).u64(name_token("testville")).u32(2).i32(0).i32(1)},
        {KIT_hq, bytes_t().head(KIT_hq).u64(0).i32(1)},
        {KIT_parking, bytes_t().head(KIT_parking).u64(0).u32(3).i32(0).i32(-1).i32(1)},
    };
    for (auto& c : cases) {
        owner_ptr_ret_t<kdop_item_u> made = create_item_by_type(c.type);
        ASSERT_TRUE(made) << c.type;
        // The plain pointer is taken before the result is moved into held, which then keeps the
        // item alive to the end of the pass.
        kdop_item_u* item = made.get();
        owner_ptr_t<kdop_item_u> held;
        held.set(std::move(made));
        fs_test::mem_file_t in(c.record.data.substr(4));
        // A zero token is no error: load() succeeds and goes on to the nodes behind it, so the
        // last node of every case is world node 1.
        EXPECT_TRUE(item->load(in, 0)) << c.type << messages.all();
        // A negative node index adds no node.
        EXPECT_EQ(item->get_node(item->get_node_count() - 1), world->nodes.get(1)) << c.type;
        // A headquarters has just the one node, so the count of two is checked for the lists
        // alone. The parking record announces three entries, of which the -1 is skipped.
        if (c.type != KIT_hq) {
            EXPECT_EQ(item->get_node_count(), 2u) << c.type;
        }
    }
    // The names a link would have if a zero token were written into it as empty text.
    EXPECT_EQ(link_named("kdop_link.acme."), nullptr);
    EXPECT_EQ(link_named("kdop_link.hq."), nullptr);
    EXPECT_EQ(link_named("kdop_link.parking."), nullptr);
}

TEST_F(career_item_test_t, node_lists_past_the_file_or_the_map_fail_the_load)
{
    // With a single node in the world, index 1 is the first invalid one. The count 0x40000000
    // times 4 bytes per index is exactly 2 to the 32nd, which wraps to 0 in 32 bits, so a size
    // check that multiplied in 32 bits would let it through.
    add_node(vec3(0, 0, 0));
    // A count the record cannot hold, and an index past the map's nodes.
    for (const bytes_t& record : {bytes_t().head(KIT_company).u64(0).u64(0).u32(0x40000000u).i32(0),
                                  bytes_t().head(KIT_parking).u64(0).u32(2).i32(0).i32(1)}) {
        messages.entries.clear();
        owner_ptr_t<kdop_item_u> held;
        // The low byte stands for the whole type id, which holds as long as the ids used here stay
        // below 128.
        held.set(create_item_by_type(record.data[0]));
        fs_test::mem_file_t in(record.data.substr(4));
        EXPECT_FALSE(held->load(in, 0));
        // A failed load must also say why, so a silent false is not enough.
        EXPECT_FALSE(messages.entries.empty());
    }
}

TEST_F(career_item_test_t, a_city_of_100_by_40_has_its_box_around_the_node)
{
    city_item_u* city = add_item<city_item_u>();
    city->node = add_node(vec3(0, 0, 0));
    city->width = 100.0f;
    city->height = 40.0f;
    city->update_bounds();
    // Half the width, 50, bounds the first slot and half the height, 20, the third; the second is
    // a fixed 100 either way. The last two slots are the diagonals, (50 + 20) / 2 = 35. With the
    // node at the origin these are the bounds themselves.
    const float minimum[5] = {-50.0f, -100.0f, -20.0f, -35.0f, -35.0f};
    const float maximum[5] = {50.0f, 100.0f, 20.0f, 35.0f, 35.0f};
    for (unsigned i = 0; i < 5; ++i) {
        EXPECT_FLOAT_EQ(city->bounds.minimum[i], minimum[i]) << i;
        EXPECT_FLOAT_EQ(city->bounds.maximum[i], maximum[i]) << i;
    }
}

TEST_F(career_item_test_t, removing_nodes_keeps_two_and_appending_steps_ten_metres_along_x)
{
    company_item_u* company = add_item<company_item_u>();
    // With no second node given, link_nodes() makes one itself, 10 m further along x: from (3, 1,
    // 2) to (13, 1, 2).
    company->link_nodes(add_node(vec3(3, 1, 2)), nullptr);
    ASSERT_EQ(company->nodes.count(), 2u);
    EXPECT_EQ(company->nodes.get(1)->position, vec3(13, 1, 2));
    // The node made along the way has to point back to the company, just as if it had been given.
    EXPECT_EQ(company->nodes.get(1)->forward_item.get(), company);
    // Two nodes are the least a company keeps, so this call changes nothing. Below, append_node()
    // makes three and the next removal takes it back to two.
    company->remove_last_node();
    EXPECT_EQ(company->nodes.count(), 2u);
    company->append_node();
    company->remove_last_node();
    EXPECT_EQ(company->nodes.count(), 2u);
}

// --- companies and headquarters ----------------------------------------------------

TEST_F(career_item_test_t, a_truck_registers_at_a_company_only_within_six_metres_below_one_and_a_half)
{
    struct {
        float distance, speed;
        bool registers;
    } cases[] = {{6.0f, 0.0f, false}, {5.9f, 1.4f, true}, {5.9f, 1.5f, false}, {0.0f, 0.0f, true}};
    for (auto& c : cases) {
        display.calls.clear();
        company_item_u* company = add_item<company_item_u>();
        company->nodes.append(ref_ptr_t<>(add_node(from_truck(vec3(c.distance, 0, 0)))));
        set_speed(c.speed);
        company->update_visibility(false);
        // The marker does not depend on distance or speed; it is there in the cases that do not
        // register too.
        EXPECT_NE(company->marker.get(), nullptr) << messages.all();
        // Calls this company's update() directly, so the companies of earlier cases, still in the
        // world, take no part.
        company->update();
        EXPECT_EQ(company->registered != 0, c.registers) << c.distance << " " << c.speed;
        EXPECT_EQ(company->truck_here != 0, c.registers);
        EXPECT_EQ(display.called("hint 2"), c.registers);
        // Empties the list and resets the flag together, so that the two agree when the next case
        // starts.
        world->registered_items.clear();
        company->registered = 0;
    }
}

TEST_F(career_item_test_t, the_headquarters_lets_go_when_the_truck_leaves_six_metres)
{
    hq_item_u* hq = add_item<hq_item_u>();
    hq->node = add_node(from_truck(vec3(0, 0, 3)));
    hq->update_visibility(false);
    item_frame();
    ASSERT_EQ(world->registered_items.count(), 1u);
    EXPECT_TRUE(display.called("hint 5"));
    // A second frame at 3 m must neither let go nor register the headquarters twice.
    item_frame();
    EXPECT_EQ(world->registered_items.count(), 1u);
    // Leaving has the same limit as arriving: exactly 6 m already counts as gone. Only the tick
    // runs here, so letting go is the tick's work and needs no queued update.
    hq->node->position = from_truck(vec3(0, 0, 6));
    world->tick_registered_items();
    EXPECT_EQ(world->registered_items.count(), 0u);
    EXPECT_EQ(display.calls.back(), "hide");
    EXPECT_EQ(hq->registered, 0u);

    // A tick without the truck hides the hint and lets go as well.
    hq->node->position = from_truck(vec3(0, 0, 1));
    // Queues the item again, since the earlier frames emptied the queue and a tick alone does not
    // register.
    hq->update_visibility(false);
    item_frame();
    ASSERT_EQ(hq->registered, 1u);
    display.calls.clear();
    // From here on there is no truck; TearDown() allows for the missing actor.
    actor.clear();
    world->tick_registered_items();
    EXPECT_EQ(hq->registered, 0u);
    EXPECT_TRUE(display.called("hide"));
}

TEST_F(career_item_test_t, a_single_delivery_shows_no_company_marker_but_a_bare_world_always_does)
{
    make_career(0);
    company_item_u* company = add_item<company_item_u>();
    company->nodes.append(ref_ptr_t<>(add_node(from_truck(vec3(1, 0, 0)))));
    hq_item_u* hq = add_item<hq_item_u>();
    hq->node = add_node(from_truck(vec3(2, 0, 0)));
    for (registrable_item_u* item : {static_cast<registrable_item_u*>(company), static_cast<registrable_item_u*>(hq)}) {
        item->update_bounds();
        item->update_visibility(false);
        EXPECT_EQ(item->marker.get(), nullptr);
        // With no update queued, the frame below registers nothing, though the truck stands 1 m
        // and 2 m from the nodes and so within the 6 m limit.
        EXPECT_EQ(item->state & KIS_UPDATE_QUEUED, 0u);
    }
    item_frame();
    EXPECT_EQ(world->registered_items.count(), 0u);

    // In a world container that is no game controller the marker always comes.
    controller_u* game = current_controller;
    {
        owner_ptr_t<base_ctrl_u> bare;
        bare.set(usystem->create_unit(base_ctrl_u::unit_descriptor));
        ASSERT_EQ(base_ctrl_current(), bare.get());
        company->update_visibility(false);
        EXPECT_NE(company->marker.get(), nullptr);
        // The company queued itself in the bare container, so that queue is emptied before the
        // container goes at the end of the block.
        bare->clear_active_items();
    }
    // Puts the game controller back before teardown, which works on the career's world again.
    current_controller = game;
}

// --- parkings ----------------------------------------------------------------------

class parking_test_t : public career_item_test_t {
protected:
    // A parking "testville" at the offset from the truck with its places 20 m apart along
    // +z, and the career's rented lot there holding the vehicles.
    parking_item_u* lot(unsigned places, const vec3& offset = vec3(100, 0, 0))
    {
        // One node more than there are places: node 0 is the parking's own point, from which the
        // distance for the hint is measured, and nodes 1 to places take the vehicles.
        bytes_t record = bytes_t().head(KIT_parking).u64(name_token("testville")).u32(places + 1);
        // The world may already hold nodes, so the record's indices count from the first one added
        // here.
        const unsigned first = world->nodes.count();
        for (unsigned i = 0; i <= places; ++i) {
            // Node i lies 20 m times i along z, so in a lot of three the nodes stand at 0, 20, 40
            // and 60 m.
            node_item_u* node = add_node(from_truck(offset + vec3(0, 0, 20.0f * i)));
            node->direction = vec3(1, 0, 0);
            record.i32(int32_t(first + i));
        }
        parking_item_u* item = add_item<parking_item_u>();
        fs_test::mem_file_t in(record.data.substr(4));
        EXPECT_TRUE(item->load(in, 0)) << messages.all();
        item->post_load();
        storage = static_cast<vehicle_parking_u*>(usystem->create_unit(vehicle_parking_u::unit_descriptor));
        // The storage and the parking belong together by this name, which matches the token in the
        // record.
        storage->city_name = "testville";
        storage->open = true;
        career->vehicle_pounds.resize(career->vehicle_pounds.count() + 1);
        career->vehicle_pounds.last().set(storage);
        // Runs after the item has been loaded and the storage put into the career, because the
        // storage then takes its capacity from the lot's places: 3 for lot(3).
        EXPECT_TRUE(storage->_call_post_load());
        return item;
    }
    vehicle_u* stored_truck(uint32_t busy)
    {
        vehicle_u* vehicle = samples.make_owned(samples.truck());
        // A vehicle with busy ticks left counts as away and is not shown in the lot; 0 means it is
        // there to be parked.
        vehicle->busy_ticks = busy;
        storage->stored_vehicles.append(ref_ptr_t<>(vehicle));
        return vehicle;
    }

    // A plain pointer for the tests' convenience; the career's list of vehicle pounds holds the
    // unit. It stays null until lot() has run.
    vehicle_parking_u* storage = nullptr;
};

TEST_F(parking_test_t, of_two_stored_vehicles_the_busy_first_stays_away_and_the_second_stands_on_node_two)
{
    parking_item_u* parking = lot(3);
    EXPECT_EQ(storage->capacity, 3u);
    stored_truck(10);
    stored_truck(0);
    parking->update_parked_vehicles();
    // The busy vehicle keeps its place, which stays empty: stored vehicle 0 belongs to node 1 and
    // stored vehicle 1 to node 2, so the idle one does not move up.
    ASSERT_EQ(parking->parked_trucks.count(), 1u) << messages.all();
    EXPECT_EQ(parking->parked_trailers.count(), 0u);
    const vec3 at = parking->parked_trucks.get(0)->get_placement().position;
    const vec3 place = parking->get_node(2)->position;
    // 100 is 10 m squared. With places 20 m apart, a vehicle within 10 m of one place cannot be at
    // its neighbour, and the slack allows for how it is set down.
    EXPECT_LT(distance_sq(at, place), 100.0f) << at.x << " " << at.y << " " << at.z;
    EXPECT_GT(distance_sq(at, parking->get_node(1)->position), 100.0f);

    // The storage check leaves the lot alone while the idle count matches.
    physics_vehicle_4wheel_u* parked = parking->parked_trucks.get(0);
    // Long enough for a single update() to run the periodic look at the storage.
    set_frame_time(5.5f);
    parking->update();
    // The same pointer shows that the truck was left standing and not replaced by an equal one:
    // one idle vehicle, one parked.
    EXPECT_EQ(parking->parked_trucks.get(0), parked);
    // Now two stored vehicles are idle against one parked, so the next check sets the lot up anew
    // and fills nodes 1 and 2.
    storage->stored_vehicles.get(0)->busy_ticks = 0;
    parking->update();
    EXPECT_EQ(parking->parked_trucks.count(), 2u);
}

TEST_F(parking_test_t, vehicles_past_the_last_place_stay_unplaced_reported_once)
{
    parking_item_u* parking = lot(1);
    stored_truck(0);
    stored_truck(0);
    // Set after lot(), whose post-load step gives the storage its capacity.
    storage->capacity = 2;  // a file may hold more than the lot has places
    messages.entries.clear();
    parking->update_parked_vehicles();
    // The second run shows that the report is made once per lot and not on each pass, and that the
    // truck is not parked twice.
    parking->update_parked_vehicles();
    EXPECT_EQ(parking->parked_trucks.count(), 1u);
    EXPECT_EQ(messages.count_of("the rest are not shown"), 1u) << messages.all();
}

TEST_F(parking_test_t, the_hint_shows_below_one_and_a_half_within_six_metres_and_goes_at_six)
{
    parking_item_u* parking = lot(1, vec3(0, 0, 0));
    parking->update_visibility(false);
    ASSERT_NE(parking->marker.get(), nullptr);
    // Too fast for the hint, yet the parking registers, because registering depends on the view
    // being within 250 m and not on the speed.
    set_speed(1.5f);
    item_frame();
    ASSERT_EQ(parking->registered, 1u) << "the view is within 250 m";
    EXPECT_TRUE(parking->state & KIS_ALWAYS_EXTRAS);
    parking->update();
    EXPECT_FALSE(parking->hint_shown);
    set_speed(1.4f);
    parking->update();
    EXPECT_TRUE(parking->hint_shown);
    EXPECT_TRUE(display.called("hint 3"));
    EXPECT_EQ(world->registered_items.count(), 1u);
    // 5.9 m keeps it; 6 m hides it.
    parking->get_node(0)->position = from_truck(vec3(5.9f, 0, 0));
    world->tick_registered_items();
    EXPECT_TRUE(parking->hint_shown);
    parking->get_node(0)->position = from_truck(vec3(6.0f, 0, 0));
    world->tick_registered_items();
    EXPECT_FALSE(parking->hint_shown);
    EXPECT_EQ(display.calls.back(), "hide");
    // Hint and registration have separate ranges, so losing the hint at 6 m does not end the
    // registration.
    EXPECT_EQ(world->registered_items.count(), 1u) << "still within 250 m of the view";
    // Past 250 m of the view the parking lets go.
    parking->get_node(0)->position = from_truck(vec3(250.5f, 0, 0));
    world->tick_registered_items();
    EXPECT_EQ(world->registered_items.count(), 0u);
    // The flag lasts as long as the registration: set when the parking registers, cleared when it
    // lets go.
    EXPECT_FALSE(parking->state & KIS_ALWAYS_EXTRAS);
}

TEST_F(parking_test_t, a_single_delivery_parks_nothing_and_shows_no_marker)
{
    // Comes before lot(), which puts the storage into the career that is current at that moment.
    make_career(0);
    parking_item_u* parking = lot(2);
    // An idle vehicle is in the lot, so the missing parked truck is due to the kind of career and
    // not to an empty storage.
    stored_truck(0);
    parking->update_visibility(false);
    EXPECT_EQ(parking->marker.get(), nullptr);
    EXPECT_EQ(parking->parked_trucks.count(), 0u);
}

// --- service points ------------------------------------------------------------------

TEST_F(career_item_test_t, gas_stations_ask_the_price_of_their_item_index)
{
    const float prices[] = {2.79f, 2.81f, 2.84f, 2.86f};
    float asked[4];
    for (uint32_t i = 0; i < 4; ++i) {
        // Keeps the values themselves, so that the second round can compare exactly, while the
        // comparison with the listed prices allows for float rounding.
        asked[i] = service_fuel_price(i);
        EXPECT_NEAR(asked[i], prices[i], 1e-4f) << i;
    }
    // A station asks the same price every time: the game's shared generator drawing in
    // between, and other stations asked first, change nothing.
    for (uint32_t i = 4; i-- > 0;) {
        // Asks in reverse order with the shared generator reseeded each time, so a price depending
        // on either would differ from the first round.
        v_seed(1000 + i);
        for (int k = 0; k < 5; ++k)
            v_rand();
        EXPECT_EQ(service_fuel_price(i), asked[i]) << i;
    }
    // Every station's price is whole cents from 2.60 to 3.49.
    for (uint32_t i = 0; i < randomizer_t::modulus; ++i) {
        // A price such as 2.79 has no exact float form, so its hundredfold is only near 279.
        // Nearness shows that it is whole cents, and the rounded number is what gets compared with
        // the limits.
        const float cents = service_fuel_price(i) * 100.0f;
        ASSERT_NEAR(cents, std::round(cents), 1e-2f) << i;
        ASSERT_GE(std::lround(cents), 260) << i;
        ASSERT_LE(std::lround(cents), 349) << i;
    }
    services_item_u* gas = point(SERVICE_GAS, vec3(0, 0, 1));
    // It is the first item in the world, hence index 0 and the first price of the list, 2.79.
    ASSERT_EQ(gas->get_item_index(), 0u);
    item_frame();
    EXPECT_TRUE(display.called("gas 2.79"));
    // Once the truck has arrived, the marker gives way to the display.
    EXPECT_TRUE(gas->marker_hidden);
}

TEST_F(career_item_test_t, a_truck_arrives_at_a_service_point_within_five_metres)
{
    struct {
        uint32_t kind;
        float distance;
        const char* call;
        bool registers;
    } cases[] = {
        {SERVICE_GAS, 4.9f, "gas 2.79", true},       {SERVICE_GAS, 5.0f, "gas 2.79", false},
        {SERVICE_STATION, 4.9f, "hint 1", true},     {SERVICE_STATION, 5.0f, "hint 1", false},
        {SERVICE_DEALER, 4.9f, "hint 6", true},      {SERVICE_HOTEL, 4.9f, "hint 4", true},
        {SERVICE_UNUSED, 299.0f, nullptr, true},     {SERVICE_PHOTO, 301.0f, nullptr, false},
        {9, 10.0f, nullptr, true},
    };
    for (auto& c : cases) {
        // Emptying the world gives each new point index 0 again, which is why both gas cases
        // expect the price 2.79.
        world->items.clear();
        world->registered_items.clear();
        display.calls.clear();
        services_item_u* item = point(c.kind, vec3(c.distance, 0, 0));
        item_frame();
        EXPECT_EQ(item->registered != 0, c.registers) << c.kind << " at " << c.distance;
        if (c.call) {
            EXPECT_EQ(display.called(c.call), c.registers) << c.kind;
        }
        item->registered = 0;
    }
    // Driving off lets go: refuelling ends, the hint goes.
    world->items.clear();
    world->registered_items.clear();
    services_item_u* gas = point(SERVICE_GAS, vec3(1, 0, 0));
    services_item_u* hotel = point(SERVICE_HOTEL, vec3(0, 0, 1));
    item_frame();
    ASSERT_EQ(world->registered_items.count(), 2u);
    // Exactly 5 m, the same limit as for arriving, is already too far.
    gas->node->position = from_truck(vec3(5, 0, 0));
    hotel->node->position = from_truck(vec3(0, 0, 5));
    display.calls.clear();
    world->tick_registered_items();
    EXPECT_EQ(world->registered_items.count(), 0u);
    EXPECT_TRUE(display.called("end refuelling"));
    EXPECT_TRUE(display.called("hide"));

    // A point still registered when the truck has gone hides the hint and lets go.
    services_item_u* service = point(SERVICE_STATION, vec3(1, 0, 0));
    item_frame();
    ASSERT_EQ(service->registered, 1u);
    display.calls.clear();
    actor.clear();
    world->tick_registered_items();
    EXPECT_EQ(service->registered, 0u);
    // Compares the whole list, so apart from the one "hide" nothing may reach the display, a
    // repeated hint included.
    EXPECT_EQ(display.calls, std::vector<std::string>{"hide"});
}

TEST_F(career_item_test_t, a_truck_dealer_does_nothing_in_a_single_delivery)
{
    make_career(0);
    // At 1 m the dealer would register in a full career, so distance cannot be the reason that
    // nothing happens.
    services_item_u* dealer = point(SERVICE_DEALER, vec3(1, 0, 0));
    EXPECT_EQ(dealer->marker.get(), nullptr);
    item_frame();
    EXPECT_EQ(dealer->registered, 0u);
}

TEST_F(career_item_test_t, scales_ignore_a_truck_without_a_trailer)
{
    services_item_u* scales = point(SERVICE_SCALES, vec3(100, 0, 0));
    item_frame();
    EXPECT_EQ(scales->registered, 0u);
    give_trailer();
    // A leftover from an earlier check, set by hand to show that registering clears it.
    scales->check_done = true;
    // Called directly because the frame above has already emptied the queue.
    scales->update();
    EXPECT_EQ(scales->registered, 1u);
    EXPECT_FALSE(scales->check_done) << "a check starts afresh when the point registers";
}

TEST_F(career_item_test_t, a_truck_that_let_go_of_its_trailer_leaves_the_scales_without_an_offence)
{
    // A job's trailer unloaded within the scales' 300 m (Riverworks' yard lies 90 m from
    // Riverton's): the truck that drives away alone was fined for avoiding the check.
    give_trailer();
    ASSERT_TRUE(actor->is_trailer_attached());
    services_item_u* scales = point(SERVICE_SCALES, vec3(0, 0, 100));
    item_frame();
    ASSERT_EQ(scales->registered, 1u);
    actor->detach_trailer();
    ASSERT_FALSE(actor->is_trailer_attached());
    // One tick without a hitched trailer is enough for the scales to let go, and it must not count
    // as a missed check.
    world->tick_registered_items();
    EXPECT_EQ(scales->registered, 0u);
    // 400 m is past the 350 m at which a registered, unfinished check becomes an offence; the
    // frames that follow give a late one the chance to show.
    scales->node->position = from_truck(vec3(0, 0, 400));
    for (int i = 0; i < 3; ++i)
        item_frame();
    EXPECT_EQ(ctrl()->police->get_meter(OFFENCE_AVOID_CHECK), 0.0f);
}

TEST_F(career_item_test_t, a_standing_check_takes_three_seconds_and_an_overweight_job_of_10_costs_2)
{
    give_trailer();
    career->player->assigned_trailer->overweighted = true;
    career->player->current_job.set(usystem->create_unit(player_job_u::unit_descriptor));
    career->player->current_job->reward = 10;
    services_item_u* scales = point(SERVICE_SCALES, vec3(0, 0, 2));
    // One second per frame makes every tick take exactly one second off the timer: 3, 2, 1, 0.
    set_frame_time(1.0f);
    item_frame();
    ASSERT_EQ(scales->registered, 1u);
    EXPECT_TRUE(display.called("prompt 1 @@ui_weight_check_started@@"));
    // The scales are recorded as the prompt's owner, so that on leaving they take down their own
    // prompt.
    EXPECT_EQ(display.owner, scales);
    // The check starts and runs its first second in the same tick.
    EXPECT_FLOAT_EQ(scales->check_timer, 2.0f);
    world->tick_registered_items();
    EXPECT_FLOAT_EQ(scales->check_timer, 1.0f);
    // Nothing is charged while the check runs; the money goes in the tick that finishes it, 1000 -
    // 2 = 998.
    EXPECT_EQ(career->bank->money_account, 1000u);
    world->tick_registered_items();
    EXPECT_TRUE(scales->check_done);
    EXPECT_EQ(career->bank->money_account, 998u);
    EXPECT_EQ(scales->check_timer, 0.0f);
    // Guards the index below, where count() - 1 would wrap around for an empty log.
    ASSERT_FALSE(career->game_log->messages.count() == 0);
    EXPECT_NE(std::string(career->game_log->messages[career->game_log->messages.count() - 1].c_str()).find("$2"),
              std::string::npos);
    // Leaving 5 m hides the prompt it owns.
    scales->node->position = from_truck(vec3(0, 0, 10));
    world->tick_registered_items();
    EXPECT_EQ(display.owner, nullptr);
    EXPECT_EQ(display.calls.back(), "prompt 0 ");
}

TEST_F(career_item_test_t, an_overweight_trailer_without_a_job_is_charged_nothing)
{
    give_trailer();
    career->player->assigned_trailer->overweighted = true;
    services_item_u* scales = point(SERVICE_SCALES, vec3(0, 0, 2));
    // A single frame covers the whole check; the further tick shows that a finished one charges
    // nothing either.
    set_frame_time(3.0f);
    item_frame();
    world->tick_registered_items();
    EXPECT_TRUE(scales->check_done);
    EXPECT_EQ(career->bank->money_account, 1000u);
}

TEST_F(career_item_test_t, an_add_on_weighs_within_160_metres_in_motion_and_never_gives_an_offence)
{
    give_trailer();
    vehicle_u* truck_unit = samples.make_owned(samples.truck());
    vehicle_addon_accessory_u* addon =
        static_cast<vehicle_addon_accessory_u*>(usystem->create_unit(vehicle_addon_accessory_u::unit_descriptor));
    addon->addon_type = 0;
    // The add-on has to be on the truck assigned to the player, so it is fitted first and the
    // truck assigned next.
    ASSERT_TRUE(truck_unit->add_accessory(addon));
    career->player->assigned_truck.set(truck_unit);
    // Far too fast for a standing check, so a finished check below can only come from the add-on.
    set_speed(20.0f);
    services_item_u* scales = point(SERVICE_SCALES, vec3(200, 0, 0));
    item_frame();
    ASSERT_EQ(scales->registered, 1u);
    // 200 m is near enough to register but still outside the 160 m of the add-on.
    EXPECT_FALSE(scales->check_done);
    scales->node->position = from_truck(vec3(159, 0, 0));
    world->tick_registered_items();
    EXPECT_TRUE(scales->check_done);
    EXPECT_TRUE(display.called("prompt 1 @@ui_avi_weight_check_finished@@"));
    // Past 350 m the scales let go, and as the check is done the police meter stays at 0.
    scales->node->position = from_truck(vec3(351, 0, 0));
    world->tick_registered_items();
    EXPECT_EQ(scales->registered, 0u);
    EXPECT_EQ(ctrl()->police->get_meter(OFFENCE_AVOID_CHECK), 0.0f);

    // At a customs check the add-on makes no difference.
    services_item_u* customs = point(SERVICE_CUSTOMS, vec3(100, 0, 0));
    item_frame();
    // The same distance that was harmless at the scales now costs 100, since nothing has completed
    // the customs check.
    customs->node->position = from_truck(vec3(351, 0, 0));
    world->tick_registered_items();
    EXPECT_EQ(ctrl()->police->get_meter(OFFENCE_AVOID_CHECK), 100.0f);
}

TEST_F(career_item_test_t, passing_customs_at_speed_and_going_350_metres_off_adds_100_to_offence_6_once)
{
    // Keeps the standing check from starting, so the customs check stays open although the truck
    // is only 2 m away. No trailer is given: customs register without one, unlike the scales.
    set_speed(25.0f);
    services_item_u* customs = point(SERVICE_CUSTOMS, vec3(0, 0, 2));
    services_item_u* other = point(SERVICE_CUSTOMS, vec3(0, 0, 200));
    item_frame();
    ASSERT_EQ(world->registered_items.count(), 2u);
    // 349 m still belongs to the point and 350 m is gone. The offence is added in the tick that
    // lets go.
    customs->node->position = from_truck(vec3(0, 0, 349));
    world->tick_registered_items();
    EXPECT_EQ(ctrl()->police->get_meter(OFFENCE_AVOID_CHECK), 0.0f);
    customs->node->position = from_truck(vec3(0, 0, 350));
    world->tick_registered_items();
    EXPECT_EQ(ctrl()->police->get_meter(OFFENCE_AVOID_CHECK), 100.0f);
    EXPECT_EQ(customs->registered, 0u);
    EXPECT_TRUE(other->check_done) << "a missed check ends the others";
    // Neither point can add to the meter again: the first has let go and the second counts as
    // done.
    for (int i = 0; i < 3; ++i)
        item_frame();
    EXPECT_EQ(ctrl()->police->get_meter(OFFENCE_AVOID_CHECK), 100.0f);
}

TEST_F(career_item_test_t, the_controller_saves_and_restores_the_registered_check_points)
{
    set_speed(25.0f);
    // Becomes item 0 and makes the customs point item 1, the numbers used with the controller
    // below.
    point(SERVICE_GAS, vec3(100, 0, 0));
    services_item_u* customs = point(SERVICE_CUSTOMS, vec3(0, 0, 100));
    item_frame();
    customs->check_done = true;
    array_dyn_t<uint32_t> indices;
    array_dyn_t<bool> states;
    ctrl()->collect_check_points(&indices, &states);
    // Only the customs point is collected, under its index among the world's items and with its
    // done state.
    ASSERT_EQ(indices.count(), 1u);
    EXPECT_EQ(indices[0], 1u);
    EXPECT_TRUE(states[0]);

    // Stands in for a freshly loaded game: the items exist but none is registered.
    world->registered_items.clear();
    customs->registered = 0;
    ctrl()->set_check_state(0, true);  // a gas station is no check point
    ctrl()->set_check_state(7, true);  // past the items
    // Restoring registers the point and also sets its state, here overwriting the true left from
    // before.
    ctrl()->set_check_state(1, false);
    ASSERT_EQ(world->registered_items.count(), 1u);
    EXPECT_FALSE(customs->check_done);
    ctrl()->set_check_state(1, true);
    // Restoring a point that is already registered must not add it to the list a second time.
    EXPECT_EQ(world->registered_items.count(), 1u);
}

TEST_F(career_item_test_t, the_controller_answers_a_city_position_from_its_city_item)
{
    owner_ptr_t<city_data_u> riverton;
    riverton.set(usystem->create_unit(city_data_u::unit_descriptor));
    ASSERT_TRUE(riverton->set_name(string("city.riverton")));
    city_item_u* city = add_item<city_item_u>();
    city->city = riverton.get();
    city->node = add_node(vec3(400, 0, -30));
    vec3 at;
    // The token is the city's name without the "city." prefix, and the answer is the position of
    // the city item's node.
    ASSERT_TRUE(ctrl()->get_city_position(name_token("riverton"), &at));
    EXPECT_EQ(at, vec3(400, 0, -30));
    // No city item belongs to this token, so the call reports failure and the test does not look
    // at the position.
    EXPECT_FALSE(ctrl()->get_city_position(name_token("hillcrest"), &at));
}

}  // namespace
