// trailer tests: the sample trailer's wheels, brace and hitch, wheel friction, the ground probe, the double's size, the traffic trailer's proxy and offences, and the faults
#include <gtest/gtest.h>

#include "game/models/model_geom.h"
#include "game/models/model_object.h"
#include "game/physics/physics_actor.h"
#include "game/physics/physics_shape.h"
#include "game/scene/scene.h"
#include "game/vehicle/trailer.h"
#include "mvcore/strings/token.h"
#include "tests/game/vehicle/trailer_samples.h"
#include "tests/game/vehicle/vehicle_link_doubles.h"
#include "tests/game/vehicle/vehicle_sim_fixture.h"

using namespace morva;

namespace {

const quat_t NO_TURN(1.0f, 0.0f, 0.0f, 0.0f);
const placement_t AT_ORIGIN(vec3(0.0f, 0.0f, 0.0f), NO_TURN);

using morva_test::expect_near_vec;

// Holds one loaded sample definition, which a test may change before making trailers from it, and
// the trailers, puller and ground the test creates. SetUp makes no trailer, because the tests
// differ in class and in wheel positions.
class trailer_test_t : public vehicle_sim_fixture_t {
protected:
    void SetUp() override
    {
        vehicle_sim_fixture_t::SetUp();
        if (HasFatalFailure())
            return;
        definition = morva_test::load_sample_trailer(usystem, &storage, messages.all());
        ASSERT_TRUE(definition);
    }
    void TearDown() override
    {
        // Trailers go first: they may still be hitched to the puller, and their vehicles refer to
        // the definition kept in the storage.
        trailers.clear();
        delete puller;
        delete ground;
        storage.clear();
        vehicle_sim_fixture_t::TearDown();
    }

    // A new trailer of the class set up with an owned sample trailer, placed at the origin.
    template <class T>
    T* make_trailer(vehicle_u* second = nullptr)
    {
        // The unit is owned from the start, so a failed set-up frees it on return and the caller
        // just sees null.
        owner_ptr_t<trailer_u> made;
        made.set(usystem->create_unit(T::unit_descriptor));
        T* trailer = static_cast<T*>(made.get());
        if (!trailer || !trailer->setup(scene(), owned(), second))
            return nullptr;
        trailer->set_world_placement(AT_ORIGIN);
        // Ownership moves into the list while the unit stays where it is, so the raw pointer
        // returned is good until TearDown clears the list.
        trailers.emplace_back(std::move(made));
        return trailer;
    }
    // Each call makes a new vehicle around the shared definition, so a change to the definition
    // shows in trailers made afterwards.
    vehicle_u* owned() { return samples.make_owned(definition, {}); }
    // A free body ahead of the trailer's hook to hitch to.
    physics_actor_dynamic_t* make_puller()
    {
        // Call it once per test: the member holds one actor, and TearDown deletes that one.
        puller = scene()->create_dynamic_actor();
        puller->body_set_mass_sphere(1000.0f, 1.0f);
        // Forward is -z, so this is one metre in front of the hook of a trailer standing at the
        // origin.
        puller->set_world_position(definition->hook + vec3(0.0f, 0.0f, -1.0f));
        return puller;
    }
    static bool part_shown(trailer_u* trailer, const char* name)
    {
        // A name the model lacks gives a negative index and counts as hidden. The hitch test
        // therefore expects both brace parts shown at some time, not just hidden.
        const int part = trailer->body_model->get_geom()->find_part_by_name(name);
        return part >= 0 && trailer->body_model->is_part_visible(unsigned(part));
    }

    owner_ptr_t<vehicle_storage_u> storage;
    trailer_vehicle_data_u* definition = nullptr;
    std::vector<owner_ptr_t<trailer_u>> trailers;
    physics_actor_dynamic_t* puller = nullptr;
    physics_shape_t* ground = nullptr;
};

TEST_F(trailer_test_t, six_rear_positions_give_six_wheel_models_and_two_simulated_wheels_on_the_last_two)
{
    // The sample has four rear positions; these make six. They must be added before make_trailer,
    // as the set-up reads the list.
    ASSERT_TRUE(definition->rwheel_positions.append(vec3(-1.05f, 0.5f, 5.8f)));
    ASSERT_TRUE(definition->rwheel_positions.append(vec3(1.05f, 0.5f, 5.8f)));
    trailer_u* trailer = make_trailer<trailer_u>();
    ASSERT_NE(trailer, nullptr) << messages.all();
    EXPECT_EQ(trailer->wheel_models.count(), 6u);
    // With six positions the simulated wheels 0 and 1 stand on positions 4 and 5, the pair just
    // added.
    for (unsigned i = 0; i < 2; ++i)
        expect_near_vec(trailer->wheels[i]->placement_to_world(trailer->wheels[i]->get_current_placement()).position,
                        definition->rwheel_positions[4 + i], 1e-4f);
    // The centre lies midway between the last two wheels: x is (-1.05 + 1.05) / 2 = 0, and y and z
    // are the ones they share.
    expect_near_vec(trailer->get_center_placement().position, vec3(0.0f, 0.5f, 5.8f), 1e-3f);
    trailer->draw(true);  // the four extra wheels are drawn beside the simulated ones
}

TEST_F(trailer_test_t, hitching_puts_the_hook_on_the_point_swaps_the_brace_parts_and_unhitching_restores_them)
{
    trailer_u* trailer = make_trailer<trailer_u>();
    ASSERT_NE(trailer, nullptr) << messages.all();
    EXPECT_FALSE(trailer->is_attached());
    EXPECT_TRUE(part_shown(trailer, "brace_on"));
    EXPECT_FALSE(part_shown(trailer, "brace_off"));
    EXPECT_TRUE(trailer->brace->is_enabled());

    // The point is away from where the hook stands, so the check below passes only if hitching
    // moves the whole trailer.
    const vec3 point(0.3f, 1.4f, -6.0f);
    trailer->hitch(make_puller(), point);
    const placement_t body = trailer->body->placement_to_world(trailer->body->get_current_placement());
    expect_near_vec(body.position + body.orientation.rotate(trailer->hook_point), point, 1e-4f);
    EXPECT_TRUE(trailer->is_attached());
    EXPECT_TRUE(part_shown(trailer, "brace_off"));
    EXPECT_FALSE(part_shown(trailer, "brace_on"));
    // While hitched the truck carries the front, so the brace must stop touching the ground as
    // well as change its look.
    EXPECT_FALSE(trailer->brace->is_enabled());

    trailer->unhitch();
    EXPECT_FALSE(trailer->is_attached());
    EXPECT_TRUE(part_shown(trailer, "brace_on"));
    EXPECT_TRUE(trailer->brace->is_enabled());
}

// Calls the wheel's step callback directly and reads the force it leaves, so no simulation step
// mixes gravity or contacts into the result.
TEST_F(trailer_test_t, wheels_resist_sideways_sliding_and_only_unhitched_along_the_length)
{
    trailer_u* trailer = make_trailer<trailer_u>();
    ASSERT_NE(trailer, nullptr) << messages.all();
    const float n = float(scene()->get_step_count());
    // The largest force along one axis. Below it the force is speed * 30 * n, so the limit is
    // reached at a speed of slide_limit * grip_factor. At 60 steps per second 0.1 m/s gives 0.1 *
    // 30 * 60 = 180, which is still under it; the cases with 5 m/s are cut to it. The last case is
    // cut on both axes separately, and each force points against its velocity.
    const float most = trailer->slide_limit * trailer->grip_factor * 30.0f * n;
    struct {
        bool hitched;
        vec3 velocity;
        vec3 force;
    } const cases[] = {
        {true, vec3(5.0f, 0.0f, 0.0f), vec3(-most, 0.0f, 0.0f)},
        {true, vec3(0.0f, 0.0f, -5.0f), vec3(0.0f, 0.0f, 0.0f)},
        {true, vec3(0.1f, 0.0f, 0.0f), vec3(-0.1f * 30.0f * n, 0.0f, 0.0f)},
        {false, vec3(-5.0f, 0.0f, 5.0f), vec3(most, 0.0f, -most)},
    };
    physics_actor_dynamic_t* pull = make_puller();
    for (const auto& c : cases) {
        // Hitching at the trailer's present hook leaves it where it stands, so just the hitched
        // state changes between cases.
        if (c.hitched)
            trailer->hitch(pull, trailer->get_world_hook());
        else
            trailer->unhitch();
        physics_actor_dynamic_t* wheel = trailer->wheels[0];
        // Keeps the wheel's position but clears its turn, so that its sideways and lengthwise axes
        // are the world's x and z used in the table.
        wheel->set_world_placement(placement_t(wheel->placement_to_world(wheel->get_current_placement()).position,
                                               NO_TURN));
        // Clears the force left by the case before; what is read afterwards comes from this call
        // alone.
        wheel->body_set_force(vec3(0.0f, 0.0f, 0.0f));
        wheel->set_linear_velocity(c.velocity);
        trailer->on_wheel_step(wheel);
        expect_near_vec(wheel->body_get_force() * scene()->get_scale(), c.force, 1e-2f);
        EXPECT_EQ(wheel->body_get_angular_velocity(), vec3(0.0f, 0.0f, 0.0f));
    }
}

// The order of the cases matters: the miss comes last, so the grip of 0.5 and group 15 it expects
// are those left by the case before it.
TEST_F(trailer_test_t, the_ground_probe_takes_grip_and_ground_item_from_the_group_under_it)
{
    trailer_u* trailer = make_trailer<trailer_u>();
    ASSERT_NE(trailer, nullptr) << messages.all();
    struct {
        uint32_t group;  // 0: no ground
        float grip;
        uint32_t ground_group;
        bool item_taken;
    } const cases[] = {
        {17, 0.25f, 17, true},
        {20, 1.0f, 20, false},
        {15, 0.5f, 15, true},
        {0, 0.5f, 15, false},  // a miss leaves what the last probe found
    };
    for (const auto& c : cases) {
        // The old ground must be gone before the next probe, or the probe could hit it instead of
        // the new one.
        delete ground;
        ground = nullptr;
        // Emptied before each probe, so a filled item can only come from this one. In the miss it
        // also shows that the item is not found again, though grip and group stay.
        trailer->ground_item.clear();
        if (c.group) {
            ground = morva_test::make_flat_ground(scene(), c.group);
            // The owner is what the probe can take as ground item. Group 20 has the same owner and
            // still gives none, so the group decides.
            ground->set_owner(world.get());
        }
        trailer->probe_ground();
        EXPECT_FLOAT_EQ(trailer->grip_factor, c.grip) << c.group;
        EXPECT_EQ(trailer->ground_group, c.ground_group) << c.group;
        EXPECT_EQ(trailer->ground_item.get() == world.get(), c.item_taken) << c.group;
        // The timer is set again after a miss too, so a trailer without ground under it keeps the
        // same wait between probes.
        EXPECT_FLOAT_EQ(trailer->probe_timer, 0.3f);
    }
}

TEST_F(trailer_test_t, reversing_turns_the_wheels_below_zero_and_the_double_is_twice_as_long)
{
    trailer_u* trailer = make_trailer<trailer_u>();
    ASSERT_NE(trailer, nullptr) << messages.all();
    // Forward is -z, so +2 along z is reversing.
    trailer->body->set_linear_velocity(vec3(0.0f, 0.0f, 2.0f));
    steps(1);
    trailer->update(0.1f);
    EXPECT_LT(trailer->wheel_angle, 0.0f);

    const vec3 single = trailer->get_size();
    EXPECT_GT(single.z, 0.0f);
    // The second vehicle becomes the rear trailer; the set-up itself makes it and hitches it,
    // without a call from here.
    trailer_double_actor_u* combination = make_trailer<trailer_double_actor_u>(owned());
    ASSERT_NE(combination, nullptr) << messages.all();
    EXPECT_TRUE(combination->double_flag);
    // Both halves use the same definition, so width and height stay and the length doubles.
    expect_near_vec(combination->get_size(), vec3(single.x, single.y, 2.0f * single.z), 1e-4f);
    ASSERT_NE(combination->second_trailer.get(), nullptr);
    EXPECT_TRUE(combination->second_trailer->is_attached());
}

TEST_F(trailer_test_t, off_any_road_the_trailers_light_blends_over_to_the_sun)
{
    trailer_u* trailer = make_trailer<trailer_u>();
    ASSERT_NE(trailer, nullptr) << messages.all();
    ASSERT_NE(trailer->scene_light.get(), nullptr);
    ASSERT_NE(scene_sun_light(), nullptr);
    // Allows 200 updates of 0.1 s, 20 s in all, for the blend, and stops as soon as the sun is the
    // master. The limit keeps a light that never changes over from hanging the test.
    for (unsigned i = 0; i < 200 && trailer->scene_light->get_master() != scene_sun_light(); ++i)
        trailer->update(0.1f);
    EXPECT_EQ(trailer->scene_light->get_master(), scene_sun_light());
    EXPECT_FALSE(trailer->scene_light->is_blending());
    EXPECT_FLOAT_EQ(trailer->scene_light->get_factor(), 1.0f) << "no ground item: full sun";
}

TEST_F(trailer_test_t, a_traffic_trailer_rides_its_proxy_until_unhitched_and_a_lagging_proxy_unhitches_it)
{
    trailer_traffic_u* trailer = make_trailer<trailer_traffic_u>();
    ASSERT_NE(trailer, nullptr) << messages.all();
    EXPECT_FLOAT_EQ(trailer->wheel_drop, 0.0f);
    EXPECT_FLOAT_EQ(trailer->slide_limit, 8.0f);
    EXPECT_FLOAT_EQ(trailer->suspension_softness, 0.0006f);
    ASSERT_GT(trailer->body_shapes.count(), 0u);
    // Group 10 while it rides the proxy; unhitching below changes the same shape to group 4.
    EXPECT_EQ(trailer->body_shapes[0]->get_group(), 10u);
    ASSERT_NE(trailer->proxy, nullptr);

    const vec3 point = trailer->get_world_hook();
    // No pulling body is given: a traffic trailer hangs on its own proxy, which is then moved by
    // follow_hitch_point.
    trailer->hitch(nullptr, point);
    EXPECT_TRUE(trailer->is_attached());
    trailer->follow_hitch_point(point + vec3(0.0f, 0.0f, -0.1f));
    EXPECT_TRUE(trailer->is_attached()) << "a proxy on its point follows";

    // The proxy is put 3 behind the old point and the new point lies 0.2 ahead of it, so the proxy
    // lags by 3.2, beyond the 2 allowed.
    trailer->proxy->set_world_position(point + vec3(0.0f, 0.0f, 3.0f));
    trailer->follow_hitch_point(point + vec3(0.0f, 0.0f, -0.2f));
    EXPECT_FALSE(trailer->is_attached()) << "a proxy more than 2 behind lets go";
    // Letting go also gives up the proxy, so this trailer cannot be hitched again, as the calls
    // below check.
    EXPECT_EQ(trailer->proxy, nullptr);
    EXPECT_EQ(trailer->body_shapes[0]->get_group(), 4u);

    // Without a proxy hitching and following do nothing.
    trailer->hitch(nullptr, point);
    trailer->follow_hitch_point(point);
    EXPECT_FALSE(trailer->is_attached());
}

TEST_F(trailer_test_t, the_players_truck_touching_a_traffic_trailer_twice_in_five_seconds_is_one_offence)
{
    morva_test::police_link_double_t police;
    trailer_traffic_u* trailer = make_trailer<trailer_traffic_u>();
    ASSERT_NE(trailer, nullptr) << messages.all();
    physics_shape_t* own = trailer->body_shapes[0].get();
    physics_shape_t* truck_shape = scene()->create_shape();
    // Group 1 stands for the player's truck here. The shape of group 3 touches first and must
    // neither report an offence nor start the five seconds.
    truck_shape->set_group(1);
    physics_shape_t* other_shape = scene()->create_shape();
    other_shape->set_group(3);
    const vec3 at(0.0f, 0.0f, 0.0f);
    trailer->on_body_contact(own, other_shape, at, at);
    trailer->on_body_contact(own, truck_shape, at, at);
    // Time passes for the trailer through update. The first truck contact is at 0 s and reported,
    // the second at 4.9 s is swallowed, and the third at 5.1 s is reported again. The swallowed
    // contact does not start the wait anew, or the third would be lost too.
    trailer->update(4.9f);
    trailer->on_body_contact(own, truck_shape, at, at);
    ASSERT_EQ(police.offences.size(), 1u);
    EXPECT_EQ(police.offences[0], std::make_pair(0u, 20.0f));
    trailer->update(0.2f);
    trailer->on_body_contact(own, truck_shape, at, at);
    EXPECT_EQ(police.offences.size(), 2u);
    // These shapes were made by the test and belong to no trailer, so the test deletes them.
    delete truck_shape;
    delete other_shape;
}

TEST_F(trailer_test_t, a_look_the_model_lacks_is_reported_and_leaves_a_harmless_trailer)
{
    vehicle_u* vehicle = owned();
    ASSERT_TRUE(string_to_token(&vehicle->look, "nolook"));
    // Made by hand because make_trailer frees a trailer whose set-up fails, and this test goes on
    // to use one.
    owner_ptr_t<trailer_actor_u> trailer;
    trailer.set(usystem->create_unit(trailer_actor_u::unit_descriptor));
    EXPECT_FALSE(trailer->setup(scene(), vehicle, nullptr));
    EXPECT_TRUE(messages.has("Wrong trailer model!")) << messages.all();
    EXPECT_FALSE(trailer->is_set_up());
    // From here the calls run on a trailer without a usable model. They must return without
    // touching the parts the failed set-up did not make, and the hitch must not take.
    trailer->set_world_placement(AT_ORIGIN);
    trailer->hitch(nullptr, vec3(0.0f, 0.0f, 0.0f));
    trailer->update(0.1f);
    trailer->draw(true);
    EXPECT_FALSE(trailer->is_attached());
    // With nothing hitched there is nothing to break, so the hitch check passes.
    EXPECT_TRUE(trailer->check_hitch());
    EXPECT_FALSE(trailer->is_hook_near());
}

}  // namespace
