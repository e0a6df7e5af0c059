// trailer coupling tests: the player's trailer on the actor in a game controller: hook and hitch tests, creation, restoring, the attach key, safe placements, the emergency service, the hold on a slope, the teleport, wear and the controller's trailer answers and rig boxes
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include "game/actors/game_actor.h"
#include "game/commands/cheat_words.h"
#include "game/commands/game_cvars.h"
#include "game/economy/company.h"
#include "game/economy/economy.h"
#include "game/economy/economy_world.h"
#include "game/economy/player.h"
#include "game/management/item/company_item.h"
#include "game/management/item/kdop_bounds.h"
#include "game/management/item/kdop_link.h"
#include "game/management/item/node_item.h"
#include "game/management/item/road_item.h"
#include "game/physics/physics_actor.h"
#include "game/physics/physics_shape.h"
#include "game/scene/actor_cameras.h"
#include "game/scene/environment.h"
#include "game/traffic/traffic.h"
#include "game/vehicle/trailer.h"
#include "game/vehicle/vehicle.h"
#include "game/vehicle/vehicle_data.h"
#include "mvshared/cmd/cmd.h"
#include "tests/game/actors/actor_fixture.h"
#include "tests/game/vehicle/trailer_samples.h"
#include "tests/game/vehicle/vehicle_link_doubles.h"

using namespace morva;

namespace {

const quat_t NO_TURN(1.0f, 0.0f, 0.0f, 0.0f);

quat_t turn_about(const vec3& axis, float degrees)
{
    quat_t q;
    q.set_axis_angle(axis, degrees * 0.017453292f);
    return q;
}

using morva_test::expect_near_vec;

class trailer_coupling_test_t : public actor_fixture_t {
protected:
    void SetUp() override
    {
        actor_fixture_t::SetUp();
        if (HasFatalFailure())
            return;
        definition = morva_test::load_sample_trailer(usystem, &storage, messages.all());
        ASSERT_TRUE(definition);
    }
    void TearDown() override
    {
        if (actor)
            actor->remove_trailer();
        if (world)
            game_world()->economy.clear();
        storage.clear();
        actor_fixture_t::TearDown();
    }

    vehicle_u* owned_trailer() { return samples.make_owned(definition, {}); }
    // The actor's new single trailer at the placement.
    trailer_actor_u* trailer_at(const placement_t& at, vehicle_u* second = nullptr)
    {
        actor->create_trailer(owned_trailer(), second, at);
        return actor->trailer.get();
    }
    // An economy with a player, a bank of the money and a game log, held by the world.
    economy_u* make_economy(uint32_t money = 10000)
    {
        economy_u* e = static_cast<economy_u*>(usystem->create_unit(economy_u::unit_descriptor));
        game_world()->economy.set(e);
        e->player.set(usystem->create_unit(player_u::unit_descriptor));
        e->bank.set(usystem->create_unit(bank_u::unit_descriptor));
        e->game_log.set(usystem->create_unit(game_log_u::unit_descriptor));
        e->bank->money_account = money;
        return e;
    }
    vec3 truck_hook()
    {
        vec3 hook;
        EXPECT_TRUE(actor->get_hook_position(&hook));
        return hook;
    }

    owner_ptr_t<vehicle_storage_u> storage;
    trailer_vehicle_data_u* definition = nullptr;
};

TEST_F(trailer_coupling_test_t, the_hooks_are_near_within_one_point_two_and_the_hitch_holds_within_its_angles)
{
    struct {
        float apart;
        bool near;
    } const distances[] = {{1.2f, true}, {1.21f, false}, {0.0f, true}};
    for (const auto& d : distances) {
        trailer_actor_u* trailer =
            trailer_at(placement_t(truck_hook() - definition->hook + vec3(d.apart, 0.0f, 0.0f), NO_TURN));
        ASSERT_NE(trailer, nullptr) << messages.all();
        EXPECT_EQ(trailer->is_hook_near(), d.near) << d.apart;
    }
    struct {
        vec3 axis;
        float degrees;
        bool holds;
    } const turns[] = {
        {vec3(0.0f, 1.0f, 0.0f), 107.0f, true},
        {vec3(0.0f, 1.0f, 0.0f), 109.0f, false},
        {vec3(0.0f, 0.0f, 1.0f), 49.0f, true},
        {vec3(0.0f, 0.0f, 1.0f), 51.0f, false},
    };
    for (const auto& t : turns) {
        trailer_actor_u* trailer = trailer_at(placement_t(vec3(0.0f, 0.0f, 20.0f), turn_about(t.axis, t.degrees)));
        ASSERT_NE(trailer, nullptr);
        EXPECT_EQ(trailer->check_hitch(), t.holds) << t.degrees;
    }
}

TEST_F(trailer_coupling_test_t, a_trailer_at_a_spot_stands_half_its_length_behind_and_the_controller_answers_for_it)
{
    const placement_t spot(vec3(10.0f, 0.0f, 30.0f), NO_TURN);
    game_world()->create_trailer_at_spot(owned_trailer(), nullptr, spot);
    trailer_actor_u* single = actor->trailer.get();
    ASSERT_NE(single, nullptr) << messages.all();
    const float length = single->get_size().z;
    ASSERT_GT(length, 0.0f);
    expect_near_vec(single->get_placement().position, spot.position + vec3(0.0f, 0.0f, -0.5f * length), 1e-4f);
    placement_t seen;
    EXPECT_TRUE(game_world()->get_trailer_placement(false, &seen));
    EXPECT_FALSE(game_world()->get_trailer_placement(true, &seen)) << "a single trailer has no rear trailer";
    EXPECT_FALSE(game_world()->is_trailer_attached());

    game_world()->create_trailer_at_spot(owned_trailer(), owned_trailer(), spot);
    trailer_actor_u* combination = actor->trailer.get();
    ASSERT_NE(combination, nullptr);
    EXPECT_TRUE(combination->double_flag);
    expect_near_vec(combination->get_placement().position, spot.position + vec3(0.0f, 0.0f, -length), 1e-4f);
    EXPECT_TRUE(game_world()->get_trailer_center(true, &seen));

    game_world()->remove_trailer();
    EXPECT_EQ(actor->trailer.get(), nullptr);
    EXPECT_FALSE(game_world()->get_trailer_placement(false, &seen));
}

TEST_F(trailer_coupling_test_t, restoring_keeps_the_default_for_an_origin_placement_and_hitches_a_connected_trailer)
{
    economy_u* e = make_economy();
    player_u* player = e->player.get();
    struct {
        vec3 saved;
        bool connected;
        vec3 expected;
    } const cases[] = {
        {vec3(0.5f, 0.0f, 0.5f), false, vec3(0.0f, 0.0f, 0.0f)},
        {vec3(0.0f, 0.0f, 30.0f), false, vec3(0.0f, 0.0f, 30.0f)},
    };
    for (const auto& c : cases) {
        player->trailer_placement = placement_t(c.saved, NO_TURN);
        player->assigned_trailer_connected = c.connected;
        actor->restore_trailer(owned_trailer(), nullptr);
        ASSERT_NE(actor->trailer.get(), nullptr) << messages.all();
        expect_near_vec(actor->trailer->get_placement().position, c.expected, 1e-4f);
        expect_near_vec(actor->safe_trailer_placement.position, c.expected, 1e-4f);
        EXPECT_FALSE(actor->is_trailer_attached());
    }
    player->assigned_trailer_connected = true;
    actor->restore_trailer(owned_trailer(), nullptr);
    EXPECT_TRUE(actor->is_trailer_attached());
    EXPECT_TRUE(game_world()->is_trailer_attached());
    expect_near_vec(actor->trailer->get_world_hook(), truck_hook(), 1e-4f);
}

// The heading (degrees about the vertical) of a placement's forward axis.
float heading_of(const placement_t& at)
{
    const vec3 forward = at.orientation.rotate(vec3(0.0f, 0.0f, -1.0f));
    return std::atan2(forward.x, -forward.z) * 57.29578f;
}

float heading_apart(float a, float b)
{
    const float d = std::fmod(std::fabs(a - b), 360.0f);
    return d > 180.0f ? 360.0f - d : d;
}

// The world boxes of the shapes.
std::vector<economy_rig_box_t> shape_boxes(const physics_shape_array_t& shapes)
{
    std::vector<economy_rig_box_t> boxes;
    for (unsigned i = 0; i < shapes.count(); ++i) {
        economy_rig_box_t box;
        if (shapes[i] && shapes[i]->get_world_box(&box.centre, &box.half_size))
            boxes.push_back(box);
    }
    return boxes;
}

// Whether every corner of the box lies within the other box (by a millimetre).
bool box_inside(const economy_rig_box_t& box, const economy_rig_box_t& within)
{
    quat_t back = within.centre.orientation;
    back.invert();
    for (unsigned corner = 0; corner < 8; ++corner) {
        const vec3 offset((corner & 1) ? box.half_size.x : -box.half_size.x,
                          (corner & 2) ? box.half_size.y : -box.half_size.y,
                          (corner & 4) ? box.half_size.z : -box.half_size.z);
        const vec3 local = back.rotate(box.centre.position + box.centre.orientation.rotate(offset) -
                                       within.centre.position);
        if (std::fabs(local.x) > within.half_size.x + 1e-3f || std::fabs(local.y) > within.half_size.y + 1e-3f ||
            std::fabs(local.z) > within.half_size.z + 1e-3f)
            return false;
    }
    return true;
}

bool same_box(const economy_rig_box_t& a, const economy_rig_box_t& b)
{
    return box_inside(a, b) && box_inside(b, a);
}

// A patrol car brakes for the boxes of the player's rig that the controller gives it. With
// the trailer hitched behind the sample truck, each shape of both has its own box; behind
// a truck of as many shapes as the room holds, the trailer's boxes are there all the same
// (the truck's shapes took all the room, and the patrol car ran into the trailer), and
// however little room is asked for, every shape of truck and trailer lies within a box.
TEST_F(trailer_coupling_test_t, the_controllers_rig_boxes_hold_the_hitched_trailer_behind_any_truck)
{
    trailer_actor_u* trailer = trailer_at(placement_t(truck_hook() - definition->hook, NO_TURN));
    ASSERT_NE(trailer, nullptr) << messages.all();
    actor->attach_trailer(false);
    ASSERT_TRUE(game_world()->is_trailer_attached());
    const std::vector<economy_rig_box_t> trailer_boxes = shape_boxes(trailer->body_shapes);
    ASSERT_FALSE(trailer_boxes.empty());
    economy_rig_box_t rig[ECONOMY_RIG_BOXES];
    unsigned count = 0;
    const auto has_own_box = [&](const economy_rig_box_t& box) {
        return std::any_of(rig, rig + count, [&](const economy_rig_box_t& r) { return same_box(box, r); });
    };
    const auto within_a_box = [&](const economy_rig_box_t& box) {
        return std::any_of(rig, rig + count, [&](const economy_rig_box_t& r) { return box_inside(box, r); });
    };

    std::vector<economy_rig_box_t> truck_boxes = shape_boxes(truck()->body_shapes);
    count = game_world()->get_rig_boxes(rig, ECONOMY_RIG_BOXES);
    ASSERT_EQ(count, truck_boxes.size() + trailer_boxes.size());
    for (const economy_rig_box_t& box : truck_boxes)
        EXPECT_TRUE(has_own_box(box)) << "a shape of the truck";
    for (const economy_rig_box_t& box : trailer_boxes)
        EXPECT_TRUE(has_own_box(box)) << "a shape of the trailer";

    // The truck's body given small boxes along its length and up to its roof until its
    // shapes alone fill the room.
    const float inverse = scene()->get_inverse_scale();
    for (unsigned i = unsigned(truck_boxes.size()); i < ECONOMY_RIG_BOXES; ++i) {
        physics_shape_t* shape = scene()->create_shape();
        ASSERT_NE(shape, nullptr);
        const vec3 at(i % 2 ? 1.0f : -1.0f, 0.5f + 0.25f * float(i), -3.0f + 0.4f * float(i));
        const placement_t local(at * inverse, NO_TURN);
        ASSERT_TRUE(shape->make_box(truck()->body, vec3(0.5f, 0.5f, 0.5f) * inverse, &local));
        ASSERT_TRUE(truck()->body_shapes.resize(truck()->body_shapes.count() + 1));
        truck()->body_shapes.last().reset(shape);
    }
    truck_boxes = shape_boxes(truck()->body_shapes);
    ASSERT_EQ(truck_boxes.size(), ECONOMY_RIG_BOXES);
    count = game_world()->get_rig_boxes(rig, ECONOMY_RIG_BOXES);
    ASSERT_LE(count, ECONOMY_RIG_BOXES);
    for (const economy_rig_box_t& box : trailer_boxes)
        EXPECT_TRUE(has_own_box(box)) << "the trailer's box left out behind a truck of 16 shapes";

    for (const unsigned room : {ECONOMY_RIG_BOXES, 3u, 2u, 1u}) {
        count = game_world()->get_rig_boxes(rig, room);
        EXPECT_GE(count, 1u) << room;
        EXPECT_LE(count, room);
        for (const economy_rig_box_t& box : truck_boxes)
            EXPECT_TRUE(within_a_box(box)) << "a shape of the truck outside the " << count << " boxes of " << room;
        for (const economy_rig_box_t& box : trailer_boxes)
            EXPECT_TRUE(within_a_box(box)) << "a shape of the trailer outside the " << count << " boxes of " << room;
    }
}

// A template career names its trailer connected but saves no placement for it: the trailer
// must come hitched in line behind the truck however the truck is turned at the start, and
// stay hitched while the world runs.
TEST_F(trailer_coupling_test_t, a_connected_trailer_without_a_saved_placement_is_hitched_in_line_behind_a_turned_truck)
{
    economy_u* e = make_economy();
    player_u* player = e->player.get();
    player->assigned_trailer_connected = true;
    for (float degrees : {0.0f, 90.0f, 180.0f, -135.0f}) {
        const placement_t start(vec3(0.0f, 0.0f, 0.0f), turn_about(vec3(0.0f, 1.0f, 0.0f), degrees));
        ASSERT_NE(restart_actor(start), nullptr) << messages.all();
        actor->restore_trailer(owned_trailer(), nullptr);
        trailer_actor_u* trailer = actor->trailer.get();
        ASSERT_NE(trailer, nullptr) << messages.all();
        ASSERT_TRUE(trailer->is_attached()) << degrees;
        expect_near_vec(trailer->get_world_hook(), truck_hook(), 1e-3f);
        EXPECT_LT(heading_apart(heading_of(trailer->get_placement()), heading_of(truck()->get_placement())), 0.5f)
            << degrees;
        EXPECT_TRUE(trailer->check_hitch()) << degrees;

        // Two seconds of the world: the trailer watch keeps it, and it stays behind the truck.
        frames(120, 1.0f / 60.0f, true);
        EXPECT_TRUE(actor->is_trailer_attached()) << degrees;
        const placement_t truck_at = truck()->get_placement();
        const placement_t trailer_at = trailer->get_placement();
        EXPECT_LT(heading_apart(heading_of(trailer_at), heading_of(truck_at)), 3.0f) << degrees;
        const vec3 back = truck_at.orientation.rotate(vec3(0.0f, 0.0f, 1.0f));
        EXPECT_GT((trailer_at.position - truck_at.position).dot(back), 4.0f) << degrees;
    }
}

TEST_F(trailer_coupling_test_t, the_attach_key_hitches_a_near_trailer_and_lets_go_only_below_five_kmh)
{
    trailer_actor_u* trailer = trailer_at(placement_t(truck_hook() - definition->hook, NO_TURN));
    ASSERT_NE(trailer, nullptr) << messages.all();
    press(IMPULSE_ATTACH);
    frames(1, 1.0f / 60.0f);
    ASSERT_TRUE(trailer->is_attached());

    truck()->speed = 5.0f / 3.6f;
    press(IMPULSE_ATTACH);
    frames(1, 1.0f / 60.0f);
    EXPECT_TRUE(trailer->is_attached()) << "5 km/h is too fast to let go";
    truck()->speed = 4.9f / 3.6f;
    press(IMPULSE_ATTACH);
    frames(1, 1.0f / 60.0f);
    EXPECT_FALSE(trailer->is_attached());
}

TEST_F(trailer_coupling_test_t, the_emergency_service_charges_logs_refuels_and_returns_truck_and_trailer)
{
    economy_u* e = make_economy(10000);
    trailer_actor_u* trailer = trailer_at(placement_t(vec3(0.0f, 0.0f, 15.0f), NO_TURN));
    ASSERT_NE(trailer, nullptr) << messages.all();
    const placement_t safe_truck(vec3(100.0f, 0.0f, 0.0f), NO_TURN);
    const placement_t safe_trailer(vec3(100.0f, 0.0f, 15.0f), NO_TURN);
    actor->safe_truck_placement = safe_truck;
    actor->safe_trailer_placement = safe_trailer;
    struct {
        float fuel;
        float after;
    } const fuels[] = {{0.8f, 0.8f}, {0.1f, 0.6f}};
    // AI traffic around the truck is cleared: every active vehicle goes at its next step.
    game_world()->traffic.set(unit_system_t::get_default()->create_unit(traffic_u::unit_descriptor));
    traffic_u* traffic = game_world()->traffic.get();
    ASSERT_TRUE(traffic);
    traffic->load_definitions();
    traffic->free_ids[0] = 0;
    traffic->free_count = 1;
    traffic_vehicle_t* car = traffic->activate_vehicle();
    ASSERT_TRUE(car);
    ASSERT_FALSE(car->removal);
    for (const auto& f : fuels) {
        truck()->vehicle->fuel = f.fuel;
        actor->call_emergency_service(1500);
        EXPECT_FLOAT_EQ(truck()->vehicle->fuel, f.after);
    }
    EXPECT_TRUE(car->removal) << "the emergency service clears the traffic";
    EXPECT_EQ(e->bank->money_account, 7000u);
    ASSERT_GT(e->game_log->messages.count(), 0u);
    EXPECT_STREQ(e->game_log->messages[e->game_log->messages.count() - 1].c_str(),
                 "<color value=ff727272>@@ui_call_911@@ $1,500.");
    expect_near_vec(truck()->get_placement().position, safe_truck.position, 1e-4f);
    expect_near_vec(trailer->get_placement().position, safe_trailer.position, 1e-4f);
}

// A rescue or a teleport puts the rig down at rest: a truck called back in its fall, or
// flung off by the developer's key, keeps no speed, turn or wheel spin, and its trailer none.
TEST_F(trailer_coupling_test_t, the_emergency_service_and_the_teleport_leave_truck_and_trailer_at_rest)
{
    make_economy();
    trailer_actor_u* trailer = trailer_at(placement_t(vec3(0.0f, 0.0f, 15.0f), NO_TURN));
    ASSERT_NE(trailer, nullptr) << messages.all();
    actor->safe_truck_placement = placement_t(vec3(100.0f, 0.0f, 0.0f), NO_TURN);
    actor->safe_trailer_placement = placement_t(vec3(100.0f, 0.0f, 15.0f), NO_TURN);
    std::vector<physics_actor_dynamic_t*> bodies = {truck()->body, trailer->body, trailer->wheels[0],
                                                    trailer->wheels[1]};
    bodies.insert(bodies.end(), std::begin(truck()->wheel_actors), std::end(truck()->wheel_actors));
    auto fling = [&] {
        for (physics_actor_dynamic_t* b : bodies) {
            b->set_linear_velocity(vec3(3.0f, -25.0f, 10.0f));
            b->body_set_angular_velocity(vec3(1.0f, 2.0f, 0.5f));
        }
        for (float& spin : truck()->wheel_spin)
            spin = 40.0f;
        truck()->speed = 25.0f;
    };
    auto expect_at_rest = [&](const char* after) {
        SCOPED_TRACE(after);
        for (physics_actor_dynamic_t* b : bodies) {
            ASSERT_NE(b, nullptr);
            expect_near_vec(b->body_get_linear_velocity(), vec3(0.0f, 0.0f, 0.0f), 1e-5f);
            expect_near_vec(b->body_get_angular_velocity(), vec3(0.0f, 0.0f, 0.0f), 1e-5f);
        }
        for (float spin : truck()->wheel_spin)
            EXPECT_EQ(spin, 0.0f);
        EXPECT_EQ(truck()->speed, 0.0f);
    };

    fling();
    actor->call_emergency_service(100);
    expect_at_rest("the emergency call");
    expect_near_vec(truck()->get_placement().position, vec3(100.0f, 0.0f, 0.0f), 1e-4f);

    fling();
    // The truck stood on the road before the teleport; put in the air, it is no safe place
    // until its wheels find the ground there.
    truck()->surface_group = 13;
    truck()->all_wheels_on_ground = true;
    actor->set_camera_mode(0);
    actor->free_camera->position = vec3(200.0f, 30.0f, 0.0f);
    actor->free_camera->reset();
    actor->move_vehicle_to_camera();
    expect_at_rest("the teleport");
    expect_near_vec(truck()->get_placement().position, vec3(200.0f, 30.0f, 0.0f), 1e-4f);
    expect_near_vec(trailer->get_placement().position, vec3(200.0f, 30.0f, 15.0f), 1e-4f);
    actor->record_safe_placement();
    expect_near_vec(actor->safe_truck_placement.position, vec3(100.0f, 0.0f, 0.0f), 1e-4f);
}

// A road of the world along x from x0 to x1 at height 0, without a look: its lane is its
// curve. Its bounds reach 5 m to each side, and the world's item trees take it in, as a
// loaded map's roads.
road_item_u* add_road(base_ctrl_u* world, float x0, float x1)
{
    node_item_u* from = world->find_or_create_node(vec3(x0, 0.0f, 0.0f)).get();
    node_item_u* to = world->find_or_create_node(vec3(x1, 0.0f, 0.0f)).get();
    if (!from || !to)
        return nullptr;
    from->direction = to->direction = vec3(x1 > x0 ? 1.0f : -1.0f, 0.0f, 0.0f);
    auto* road = static_cast<road_item_u*>(unit_system_t::get_default()->create_unit(road_item_u::unit_descriptor));
    const unsigned index = world->items.count();
    if (!road || !world->items.resize(index + 1))
        return nullptr;
    world->items.last().set(road);
    road->set_item_index(index);
    road->link_nodes(from, to);
    kdop_set_empty(&road->bounds);
    for (const float x : {x0, x1})
        for (const float side : {-5.0f, 5.0f})
            for (const float height : {-1.0f, 1.0f})
                kdop_add_point(&road->bounds, vec3(x, height, side));
    world->rebuild_item_trees();
    return road;
}

// Wedged against its own unhitched trailer, the truck stood on the road there: that place
// counts as safe, yet the rescue sets the truck down along the road, clear of the trailer,
// which stays where it stood.
TEST_F(trailer_coupling_test_t, a_rescue_beside_the_unhitched_trailer_sets_the_truck_down_free_of_it)
{
    make_economy();
    ASSERT_NE(add_road(game_world(), -150.0f, 150.0f), nullptr) << messages.all();
    const placement_t wedged(vec3(0.0f, 0.0f, 0.0f), turn_about(vec3(0.0f, 1.0f, 0.0f), -90.0f));
    actor->truck->set_placement(wedged);
    // The trailer turned across the truck where it stands.
    trailer_actor_u* trailer = trailer_at(placement_t(vec3(0.0f, 0.0f, 0.0f), NO_TURN));
    ASSERT_NE(trailer, nullptr) << messages.all();
    ASSERT_FALSE(trailer->is_attached());
    ASSERT_FALSE(actor->truck_spot_free(wedged)) << "the fixture's truck and trailer do not touch";
    truck()->surface_group = 13;
    truck()->all_wheels_on_ground = true;
    actor->record_safe_placement();
    const placement_t trailer_safe = trailer->get_placement();

    actor->call_emergency_service(100);
    const placement_t set = truck()->get_placement();
    EXPECT_TRUE(actor->truck_spot_free(set)) << set.position.x << " " << set.position.z;
    EXPECT_NEAR(set.position.z, 0.0f, 0.5f) << "on the road";
    EXPECT_LT(std::fabs(set.position.x), 40.0f) << "near where it stood";
    EXPECT_GT(set.orientation.rotate(vec3(0.0f, 1.0f, 0.0f)).y, 0.99f) << "upright";
    EXPECT_GT(std::fabs(set.orientation.rotate(vec3(0.0f, 0.0f, -1.0f)).x), 0.99f) << "along the road";
    expect_near_vec(trailer->get_placement().position, trailer_safe.position, 1e-3f);
}

// A truck that never stood safely (it fell from a start off every road) is rescued onto
// the road nearest to it; with no road in the world its start placement is all there is.
TEST_F(trailer_coupling_test_t, a_truck_that_never_stood_safely_is_rescued_onto_the_nearest_road)
{
    make_economy();
    ASSERT_TRUE(restart_actor(placement_t(vec3(30.0f, 0.0f, 60.0f), NO_TURN)));
    truck()->set_placement(placement_t(vec3(30.0f, -80.0f, 60.0f), turn_about(vec3(1.0f, 0.0f, 0.0f), 40.0f)));
    actor->call_emergency_service(100);
    expect_near_vec(truck()->get_placement().position, vec3(30.0f, 0.0f, 60.0f), 1e-3f);

    ASSERT_NE(add_road(game_world(), -100.0f, 100.0f), nullptr) << messages.all();
    truck()->set_placement(placement_t(vec3(30.0f, -80.0f, 60.0f), turn_about(vec3(1.0f, 0.0f, 0.0f), 40.0f)));
    actor->call_emergency_service(100);
    const placement_t set = truck()->get_placement();
    EXPECT_NEAR(set.position.x, 30.0f, 2.0f);
    EXPECT_NEAR(set.position.z, 0.0f, 0.5f);
    EXPECT_GT(set.position.y, -1.5f) << "on the ground, not below it";
    EXPECT_LT(set.position.y, 1.5f);
    EXPECT_GT(set.orientation.rotate(vec3(0.0f, 1.0f, 0.0f)).y, 0.99f) << "upright";
}

// How far the box shapes reach along x, where they stand.
void reach_along_x(const array_dyn_t<auto_ptr_t<physics_shape_t>>& shapes, float scale, float* low, float* high)
{
    for (unsigned i = 0; i < shapes.count(); ++i) {
        physics_shape_t* shape = shapes[i].get();
        ASSERT_EQ(shape->get_kind(), uint32_t(physics_shape_t::KIND_BOX));
        const float* size = shape->get_dimensions();
        const quat_t turn = shape->get_world_orientation();
        float reach = 0.0f;
        for (unsigned axis = 0; axis < 3; ++axis) {
            vec3 along(0.0f, 0.0f, 0.0f);
            along[axis] = 1.0f;
            reach += 0.5f * size[axis] * scale * std::fabs(turn.rotate(along).x);
        }
        const float x = shape->get_world_position().x;
        *low = std::min(*low, x - reach);
        *high = std::max(*high, x + reach);
    }
}

// A static triangle strip of ground of the group from x0 to x1, 40 m wide across the road.
physics_shape_t* ground_strip(physics_scene_t* scene, float x0, float x1)
{
    const vec3 corners[4] = {vec3(x0, 0.0f, -20.0f), vec3(x1, 0.0f, -20.0f), vec3(x0, 0.0f, 20.0f),
                             vec3(x1, 0.0f, 20.0f)};
    const uint32_t triangles[6] = {0, 2, 3, 0, 3, 1};
    physics_shape_t* strip = scene->create_shape();
    if (strip && strip->set_triangles(nullptr, corners, 4, triangles, 6, nullptr))
        strip->set_group(13);
    return strip;
}

// A truck that fell beside a road, its trailer hitched, is rescued onto the road where the
// whole rig has room: the truck's own place would do at the lane spot nearest to it, but
// there the trailer, in line behind it, would stand in a parked body, across a wall or over
// the end of the ground; or a double's second trailer would stand in a parked body.
TEST_F(trailer_coupling_test_t, a_rescue_onto_the_road_finds_room_for_the_truck_and_its_hitched_trailer_behind_it)
{
    make_economy();
    ASSERT_NE(add_road(game_world(), -150.0f, 150.0f), nullptr) << messages.all();
    // Facing along the road (+x); its nearest lane spot at x 0 puts the trailer behind it,
    // over x -4 to -14 or so, and a second trailer behind that to x -25 or so.
    const quat_t east = turn_about(vec3(0.0f, 1.0f, 0.0f), -90.0f);
    enum obstacle_t { BODY, WALL, GROUND_END };
    const struct {
        const char* what;
        obstacle_t obstacle;
        float at;     // x of the obstacle (where the ground ends)
        bool two;     // a double trailer
    } cases[] = {{"a body parked on the road", BODY, -10.0f, false},
                 {"a wall across the road", WALL, -10.0f, false},
                 {"the ground ends behind the spot", GROUND_END, -10.0f, false},
                 {"a body parked behind the double's first trailer", BODY, -20.0f, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(restart_actor(placement_t(vec3(0.0f, 0.0f, 30.0f), east)));
        trailer_actor_u* trailer =
            trailer_at(placement_t(vec3(-12.0f, 0.0f, 30.0f), east), c.two ? owned_trailer() : nullptr);
        ASSERT_NE(trailer, nullptr) << messages.all();
        actor->attach_trailer(false);
        ASSERT_TRUE(trailer->is_attached());
        const trailer_actor_u* second =
            c.two ? static_cast<trailer_double_actor_u*>(trailer)->second_trailer.get() : nullptr;
        ASSERT_EQ(second != nullptr, c.two);

        float low = c.at - 0.5f, high = c.at + 0.5f;
        physics_actor_dynamic_t* parked = nullptr;
        physics_shape_t* added = scene()->create_shape();
        ASSERT_NE(added, nullptr);
        if (c.obstacle == BODY) {
            parked = scene()->create_dynamic_actor();
            ASSERT_TRUE(added->make_box(parked, vec3(1.0f, 1.5f, 2.0f), nullptr));
            parked->set_world_position(vec3(c.at, 0.75f, 0.0f));
        } else if (c.obstacle == WALL) {
            const placement_t across(vec3(c.at, 1.5f, 0.0f), NO_TURN);
            ASSERT_TRUE(added->make_box(nullptr, vec3(1.0f, 3.0f, 30.0f), &across));
            added->set_group(9);
        } else {
            delete added;
            added = ground_strip(scene(), c.at, 190.0f);
            ASSERT_NE(added, nullptr);
            ground->disable();
            low = -200.0f;
        }

        truck()->set_placement(placement_t(vec3(0.0f, -60.0f, 30.0f), east));
        actor->call_emergency_service(100);
        const placement_t set = truck()->get_placement();
        EXPECT_NEAR(set.position.z, 0.0f, 0.5f) << "on the road";
        EXPECT_TRUE(trailer->is_attached());
        EXPECT_LT((trailer->get_world_hook() - truck_hook()).length(), 0.1f) << "hitched behind the truck";
        float rig_low = 1e9f, rig_high = -1e9f;
        reach_along_x(truck()->body_shapes, scene()->get_scale(), &rig_low, &rig_high);
        reach_along_x(trailer->body_shapes, scene()->get_scale(), &rig_low, &rig_high);
        if (second) {
            EXPECT_TRUE(second->is_attached());
            reach_along_x(second->body_shapes, scene()->get_scale(), &rig_low, &rig_high);
        }
        EXPECT_TRUE(rig_high < low || rig_low > high)
            << "the rig over x " << rig_low << " to " << rig_high << " meets the obstacle over " << low << " to "
            << high;
        EXPECT_LT(std::fabs(set.position.x), 40.0f) << "near where it fell";

        delete added;
        delete parked;
        ground->enable();
        actor->remove_trailer();
    }
}

// The rescued truck stands held where it is set: the parking brake on, no gear, no
// throttle, on a slope too (gravity tilted by 8 degrees, a climb of 14 %). The player's
// first throttle lets go of the hold and of the brake the rescue set, and chooses first gear.
TEST_F(trailer_coupling_test_t, a_rescued_truck_stands_held_in_neutral_with_the_parking_brake_until_the_player_drives)
{
    make_economy();
    run_engine();
    truck()->set_gear(-1);
    actor->parking_brake_on = false;
    actor->hold_truck = false;
    actor->safe_truck_placement = placement_t(vec3(10.0f, 0.0f, 0.0f), NO_TURN);
    actor->call_emergency_service(100);
    EXPECT_EQ(truck()->get_gear(), 0);
    EXPECT_TRUE(actor->parking_brake_on);
    EXPECT_GT(truck()->parking_brake, 0.1f);
    EXPECT_TRUE(actor->hold_truck);
    truck()->put_on_ground();
    const vec3 set = truck()->get_placement().position;

    const float slope = 8.0f * 0.017453292f;
    scene()->set_gravity(vec3(0.0f, -9.81f * std::cos(slope), 9.81f * std::sin(slope)));
    frames(600, 1.0f / 60.0f, true);
    EXPECT_LT((truck()->get_placement().position - set).length(), 1.0f) << "held for 10 s on the slope";
    EXPECT_EQ(truck()->get_gear(), 0);
    EXPECT_TRUE(actor->parking_brake_on);

    hold(IMPULSE_FORWARD, true);
    frames(3, 1.0f / 60.0f, true);
    hold(IMPULSE_FORWARD, false);
    EXPECT_FALSE(actor->hold_truck);
    EXPECT_FALSE(actor->parking_brake_on) << "the rescue's brake goes when the player drives";
    EXPECT_EQ(truck()->get_gear(), 1);
    scene()->set_gravity(vec3(0.0f, -9.81f, 0.0f));
}

TEST_F(trailer_coupling_test_t, safe_placements_wait_for_every_wheel_and_the_teleport_wants_the_free_camera)
{
    trailer_actor_u* trailer = trailer_at(placement_t(vec3(0.0f, 0.0f, 15.0f), NO_TURN));
    ASSERT_NE(trailer, nullptr) << messages.all();
    const placement_t before = actor->safe_truck_placement;
    truck()->set_placement(placement_t(vec3(40.0f, 0.0f, 0.0f), NO_TURN));
    truck()->surface_group = 13;
    truck()->all_wheels_on_ground = false;
    actor->record_safe_placement();
    expect_near_vec(actor->safe_truck_placement.position, before.position, 1e-4f);
    truck()->all_wheels_on_ground = true;
    actor->record_safe_placement();
    expect_near_vec(actor->safe_truck_placement.position, vec3(40.0f, 0.0f, 0.0f), 1e-4f);
    expect_near_vec(actor->safe_trailer_placement.position, vec3(0.0f, 0.0f, 15.0f), 1e-4f);

    actor->camera_mode = 1;
    actor->move_vehicle_to_camera();
    expect_near_vec(truck()->get_placement().position, vec3(40.0f, 0.0f, 0.0f), 1e-4f);
}

// "cheat company <company> <branch>": a company with a depot in "testville" on the map and
// one in "riverton" missing from it; the hitched trailer follows the truck to the depot.
TEST_F(trailer_coupling_test_t, cheat_company_takes_truck_and_trailer_to_the_branch_depot_only)
{
    economy_u* e = make_economy();
    e->companies.resize(1);
    company_u* company = static_cast<company_u*>(usystem->create_unit(company_u::unit_descriptor));
    e->companies.last().set(company);
    owner_ptr_t<company_permanent_u> permanent;
    permanent.set(usystem->create_unit(company_permanent_u::unit_descriptor));
    permanent->name = "Acme";
    company->permanent_data.set(permanent.get());
    for (const char* city : {"testville", "riverton"}) {
        token_t token = 0;
        ASSERT_TRUE(string_to_token(&token, string(city)));
        company->city_names.append(token);
    }
    const vec3 depot(200.0f, 0.0f, -50.0f);
    owner_ptr_t<node_item_u> node;
    node.set(usystem->create_unit(node_item_u::unit_descriptor));
    node->position = depot;
    node->direction = vec3(0.0f, 0.0f, -1.0f);
    owner_ptr_t<company_item_u> item;
    item.set(usystem->create_unit(company_item_u::unit_descriptor));
    item->nodes.append(ref_ptr_t<>(node.get()));
    owner_ptr_t<kdop_link_u> link;
    link.set(usystem->create_unit(kdop_link_u::unit_descriptor));
    link->item.set(item.get());
    company->depot_links.resize(2);
    company->depot_links[0].set(link.get());

    trailer_actor_u* trailer = trailer_at(placement_t(truck_hook() - definition->hook, NO_TURN));
    ASSERT_NE(trailer, nullptr) << messages.all();
    actor->attach_trailer(false);
    ASSERT_TRUE(actor->is_trailer_attached());
    const vec3 start = truck()->get_placement().position;
    const vec3 behind = trailer->get_placement().position - start;
    auto cheat = [&](std::vector<const char*> words) {
        cmd_fn_param_t param{};
        for (const char* w : words)
            param.args.append(string(w));
        return run_cheat_words(param, e, nullptr, actor.get());
    };
    game_vars::g_developer.set("1");
    struct {
        std::vector<const char*> words;
        const char* report;
    } const refused[] = {
        {{"cheat", "company", "1", "0"}, "Unknown company 1."},
        {{"cheat", "company", "acme", "0"}, "Unknown company acme."},
        {{"cheat", "company", "0", "2"}, "Unknown branch 2 of company Acme."},
        {{"cheat", "company", "0", "-1"}, "Unknown branch -1 of company Acme."},
        {{"cheat", "company", "0", "1"}, "Unable to find branch riverton of company Acme on the map."},
    };
    for (const auto& c : refused) {
        messages.entries.clear();
        EXPECT_EQ(cheat(c.words), CMD_DONE);
        EXPECT_TRUE(messages.has(c.report, message_t::ERROR)) << c.report << "\n" << messages.all();
        EXPECT_FALSE(messages.has("Teleporting to company Acme, branch riverton.", message_t::MESSAGE));
        expect_near_vec(truck()->get_placement().position, start, 1e-4f);
        expect_near_vec(trailer->get_placement().position, start + behind, 1e-4f);
        EXPECT_NE(actor->camera_mode, 0) << c.report;
    }

    messages.entries.clear();
    EXPECT_EQ(cheat({"cheat", "company", "0", "0"}), CMD_DONE);
    game_vars::g_developer.set("0");
    EXPECT_TRUE(messages.has("Teleporting to company Acme, branch testville.", message_t::MESSAGE)) << messages.all();
    EXPECT_EQ(actor->camera_mode, 0);
    expect_near_vec(truck()->get_placement().position, depot, 1e-4f);
    expect_near_vec(trailer->get_placement().position, depot + behind, 1e-4f);
    EXPECT_TRUE(actor->is_trailer_attached());
    company->depot_links.clear();
}

TEST_F(trailer_coupling_test_t, a_jackknifed_double_loses_the_second_trailer_then_the_first)
{
    trailer_actor_u* front = trailer_at(placement_t(truck_hook() - definition->hook, NO_TURN), owned_trailer());
    ASSERT_NE(front, nullptr) << messages.all();
    auto* combination = static_cast<trailer_double_actor_u*>(front);
    ASSERT_NE(combination->second_trailer.get(), nullptr);
    actor->attach_trailer(false);
    ASSERT_TRUE(front->is_attached());
    trailer_actor_u* rear = combination->second_trailer.get();
    rear->set_world_placement(placement_t(rear->get_placement().position, turn_about(vec3(0.0f, 1.0f, 0.0f), 120.0f)));
    actor->update_trailer(1.0f / 60.0f);
    EXPECT_TRUE(combination->lost);
    EXPECT_FALSE(rear->is_attached());
    EXPECT_FALSE(front->is_attached()) << "the truck drops the first trailer too";
}

TEST_F(trailer_coupling_test_t, impacts_wear_the_assigned_trailer_only_on_a_job)
{
    economy_u* e = make_economy();
    player_u* player = e->player.get();
    vehicle_u* assigned = owned_trailer();
    player->assigned_trailer = assigned;
    trailer_actor_u* trailer = trailer_at(placement_t(vec3(0.0f, 0.0f, 15.0f), NO_TURN));
    ASSERT_NE(trailer, nullptr) << messages.all();
    physics_actor_dynamic_t* hitting = scene()->create_dynamic_actor();
    physics_shape_t* other = scene()->create_shape();
    other->make_sphere(hitting, 0.5f, nullptr);
    hitting->set_world_position(vec3(50.0f, 0.0f, 0.0f));
    hitting->set_linear_velocity(vec3(10.0f, 0.0f, 0.0f));
    physics_shape_t* own = trailer->body_shapes[0].get();
    const vec3 at(0.0f, 0.0f, 0.0f);

    trailer->on_body_contact(own, other, at, at);
    EXPECT_FLOAT_EQ(assigned->trailer_wear, 0.0f) << "no job, no wear";

    player->current_job.set(usystem->create_unit(player_job_u::unit_descriptor));
    player->current_job->fragility = 0.5f;
    trailer->on_body_contact(own, other, at, at);
    EXPECT_NEAR(assigned->trailer_wear, 1.5f * 10.0f * 0.0001f, 1e-6f);
    assigned->trailer_wear = 0.9999f;
    trailer->on_body_contact(own, other, at, at);
    EXPECT_FLOAT_EQ(assigned->trailer_wear, 1.0f);
    delete other;
    delete hitting;
}

TEST_F(trailer_coupling_test_t, the_behind_camera_stays_further_back_while_a_trailer_is_hitched)
{
    owner_ptr_t<actor_behind_rotation_camera_u> camera;
    camera.set(usystem->create_unit(actor_behind_rotation_camera_u::unit_descriptor));
    camera->laziness_speed = 2.0f;
    camera->rear_z_dist = 12.0f;
    camera->rear_trailer_z_dist = 20.0f;
    camera->front_z_dist = 10.0f;
    camera->side_dist = 8.0f;
    camera->behind_rel_speed = 100.0f;
    camera->behind_dist_coef = 1.0f;
    camera->set_target(truck());
    trailer_actor_u* trailer = trailer_at(placement_t(truck_hook() - definition->hook, NO_TURN));
    ASSERT_NE(trailer, nullptr) << messages.all();
    const auto distance = [&] {
        camera->reset();
        camera->update(0.0f);
        const vec3 d = camera->placement_position - truck()->get_placement().position;
        return std::sqrt(d.x * d.x + d.z * d.z);
    };
    const float loose = distance();
    actor->attach_trailer(false);
    ASSERT_TRUE(actor->is_trailer_attached());
    EXPECT_NEAR(distance() - loose, 8.0f, 1e-3f);
    actor->detach_trailer();
    EXPECT_NEAR(distance(), loose, 1e-3f);
    camera->set_target(nullptr);
}

TEST_F(trailer_coupling_test_t, driving_without_lights_before_six_in_the_morning_is_an_offence)
{
    morva_test::police_link_double_t police;
    world->environment.set(usystem->create_unit(environment_u::unit_descriptor));
    ASSERT_NE(world->environment.get(), nullptr);
    struct {
        uint32_t minutes;
        bool lights;
        bool offence;
    } const cases[] = {{359, false, true}, {360, false, false}, {359, true, false}, {1141, false, true}};
    for (const auto& c : cases) {
        police.offences.clear();
        world->environment->set_time_of_day(c.minutes, 0.0f);
        actor->lights_on = c.lights;
        actor->update_lights(0.25f);
        ASSERT_EQ(police.offences.size(), c.offence ? 1u : 0u) << c.minutes;
        if (c.offence) {
            EXPECT_EQ(police.offences[0], std::make_pair(4u, 0.25f));
        }
    }
    world->environment.clear();
}

TEST_F(trailer_coupling_test_t, changing_the_truck_records_its_placement_and_keeps_the_trailer_hitched)
{
    economy_u* e = make_economy();
    player_u* player = e->player.get();
    truck()->set_placement(placement_t(vec3(0.0f, 0.0f, 5.0f), NO_TURN));
    trailer_actor_u* trailer = trailer_at(placement_t(truck_hook() - definition->hook, NO_TURN));
    ASSERT_NE(trailer, nullptr);
    actor->attach_trailer(false);
    vehicle_u* other = samples.make_owned(samples.truck());
    actor->change_vehicle(other);
    expect_near_vec(player->truck_placement.position, vec3(0.0f, 0.0f, 5.0f), 1e-4f);
    EXPECT_EQ(player->assigned_truck.get(), other);
    EXPECT_EQ(truck()->vehicle.get(), other);
    EXPECT_TRUE(actor->is_trailer_attached()) << "the trailer is hitched to the new truck";
}

// A truck set down and held (at a start, a load or a rescue) stands where it was set with
// its trailer hitched behind it, also on a slope (gravity tilted by 8 degrees, a climb of
// 14 %) and in frames of three physics steps, as a busy machine draws them: after a minute
// within 0.2 m of where it was set, the trailer too. The first throttle lets the rig go.
TEST_F(trailer_coupling_test_t, a_held_rig_stands_a_minute_on_a_slope_where_it_was_set_until_the_throttle)
{
    make_economy();
    run_engine();
    trailer_actor_u* trailer = trailer_at(placement_t(truck_hook() - definition->hook, NO_TURN));
    ASSERT_NE(trailer, nullptr) << messages.all();
    actor->attach_trailer(false);
    ASSERT_TRUE(actor->is_trailer_attached());
    truck()->put_on_ground();
    actor->set_down_held();
    const vec3 set = truck()->get_placement().position, trailer_set = trailer->get_placement().position;

    const float slope = 8.0f * 0.017453292f;
    scene()->set_gravity(vec3(0.0f, -9.81f * std::cos(slope), 9.81f * std::sin(slope)));
    frames(1200, 1.0f / 20.0f, true);
    const vec3 later = truck()->get_placement().position;
    EXPECT_LT((later - set).length(), 0.2f) << "the truck moved from (" << set.x << ", " << set.y << ", " << set.z
                                            << ") to (" << later.x << ", " << later.y << ", " << later.z << ")";
    EXPECT_LT((trailer->get_placement().position - trailer_set).length(), 0.2f) << "the trailer moved";
    EXPECT_TRUE(actor->is_trailer_attached());
    EXPECT_TRUE(actor->hold_truck);
    EXPECT_TRUE(truck()->is_held());

    hold(IMPULSE_FORWARD, true);
    frames(40, 1.0f / 20.0f, true);
    hold(IMPULSE_FORWARD, false);
    EXPECT_FALSE(actor->hold_truck);
    EXPECT_FALSE(truck()->is_held());
    EXPECT_FALSE(actor->parking_brake_on);
    EXPECT_GT(set.z - truck()->get_placement().position.z, 1.0f) << "the rig drove off up the slope";
    scene()->set_gravity(vec3(0.0f, -9.81f, 0.0f));
}

}  // namespace
