// visual interior tests: the sample cabin bound to the player's truck, gauge ranges and needles, loops, lamps, the glass file check and the drop actors' pivots
#include <gtest/gtest.h>

#include <string>

#include "game/actors/visual_interior.h"
#include "game/economy/player.h"
#include "game/models/model_object.h"
#include "game/vehicle/cabin_glass.h"
#include "game/vehicle/interior_data.h"
#include "game/vehicle/vehicle.h"
#include "game/vehicle/vehicle_accessory.h"
#include "mvcore/units/unit_load.h"
#include "mvshared/bindery/bindery.h"
#include "tests/game/actors/actor_fixture.h"

using namespace morva;

namespace {

// A glass file of one pane and one wiper whose keyframes end at the time.
std::string glass_file(const char* end)
{
    // The time is pasted as text into the last keyframe, so "1.02" gives (1.02, 0). The pane names
    // the same wiper unit as the glass does, so the file holds one wiper referred to from two
    // places.
    return std::string("interior_glass : glass.t {\n glass_panes: 1\n glass_panes[0]: glass.t.p\n wipers: 1\n"
                       " wipers[0]: glass.t.w\n}\n"
                       "glass_wiper : glass.t.w {\n keyframes: 3\n keyframes[0]: (0, 0)\n keyframes[1]: (0.5, 80)\n"
                       " keyframes[2]: (") +
           end +
           ", 0)\n}\n"
           "glass_pane : glass.t.p {\n vertices: 3\n vertices[0]: (0, 0, 0)\n vertices[1]: (1, 0, 0)\n"
           " vertices[2]: (0, 1, 0)\n wipers: 1\n wipers[0]: glass.t.w\n}\n";
}

// A test works either on the actor's own cabin, reached through cabin(), or on a separate interior
// that make() builds from a changed sample_copy(). Both the copy and the built interior belong to
// the fixture, so a test must not free them.
class visual_interior_test_t : public actor_fixture_t {
protected:
    // The glass classes as the game registers them with the actor's; the actor made again
    // so that its cabin reads the sample glass file with them.
    void SetUp() override
    {
        actor_fixture_t::SetUp();
        // A fatal assertion in the base's SetUp only leaves that function, so it has to be asked
        // for here. Without this the lines below would work on a half-made fixture.
        if (HasFatalFailure())
            return;
        bindery_t bindery(BINDERY_REGISTER);
        register_glass_units(bindery);
        // What the first actor reported is dropped, so a later check that some message is absent
        // speaks only of the actor restarted on the next line.
        messages.entries.clear();
        ASSERT_NE(restart_actor(IDENTITY_PLACEMENT), nullptr) << messages.all();
    }
    void TearDown() override
    {
        // The units go before their classes are unregistered below, and before the base takes down
        // what they were made from.
        made.clear();
        copy.clear();
        {
            // The same registering function takes the classes out again when its bindery is in the
            // unregister mode. The block ends the bindery's life before the base's TearDown runs.
            bindery_t bindery(BINDERY_UNREGISTER);
            register_glass_units(bindery);
        }
        actor_fixture_t::TearDown();
    }
    visual_interior_u* cabin() const { return actor->interior.get(); }
    interior_data_u* sample() const
    {
        // Null when the samples hold no interior; sample_copy() passes that null on, so its
        // callers assert on it before changing anything.
        return samples.interiors().count() ? static_cast<interior_data_u*>(samples.interiors()[0].get()) : nullptr;
    }
    // A copy of the sample interior definition to change.
    interior_data_u* sample_copy()
    {
        // The fixture owns the clone and a second call replaces it, so the pointer returned
        // earlier must not be used after that.
        copy.set(sample() ? sample()->clone() : nullptr);
        return static_cast<interior_data_u*>(copy.get());
    }
    // A new visual interior set up (with its drops) from the definition.
    visual_interior_u* make(const interior_data_u* data)
    {
        // Each call replaces the interior made before, which ends the use of the pointer the
        // earlier call returned. Null comes back only when the unit could not be created.
        made.set(usystem->create_unit(visual_interior_u::unit_descriptor));
        if (!made)
            return nullptr;
        made->setup(data);
        made->create_glass_drops(data);
        return made.get();
    }
    // Where a channel of the animated model has got to in its animation.
    float cycle(visual_interior_u* interior, int32_t channel) const
    {
        // The value is a fraction of the animation and not a time: a speedometer at 40 of 80 reads
        // 0.5 here.
        return interior->get_animated_model()->get_channel(unsigned(channel)).cycle;
    }

    owner_ptr_t<visual_interior_u> made;
    owner_ptr_t<> copy;
};

TEST_F(visual_interior_test_t, the_sample_cabin_binds_every_gauge_loop_and_lamp_and_its_drops_sit_at_the_wiper_bones)
{
    ASSERT_NE(cabin(), nullptr) << messages.all();
    EXPECT_NE(cabin()->get_static_model(), nullptr);
    model_object_u* animated = cabin()->get_animated_model();
    ASSERT_NE(animated, nullptr);
    for (unsigned k = 0; k < INTERIOR_GAUGES; ++k) {
        // An unbound gauge has channel -1, so a check for 0 or more tells that the animation was
        // found.
        EXPECT_GE(cabin()->gauges[k].channel, 0) << k;
        EXPECT_FLOAT_EQ(cabin()->gauges[k].length, 1.0f) << k;
    }
    EXPECT_FLOAT_EQ(cabin()->gauges[GAUGE_SPEEDOMETER].range, 80.0f);
    EXPECT_GE(cabin()->loops[LOOP_WIPER], 0);
    EXPECT_EQ(cabin()->loops[LOOP_UNUSED], -1);
    EXPECT_GE(cabin()->loops[LOOP_BLINKER], 0);
    // The wiper loop is bound but stands still until set_loop() switches it on.
    EXPECT_TRUE(animated->is_channel_paused(unsigned(cabin()->loops[LOOP_WIPER])));
    EXPECT_FLOAT_EQ(cabin()->wiper_length, 1.0f);
    for (unsigned k = 0; k < INTERIOR_LAMPS; ++k) {
        // This has to be fatal: the next line turns the index into an unsigned one, and -1 would
        // become a huge channel number.
        ASSERT_GE(cabin()->lamps[k], 0) << k;
        // Key 0 is the lamp off and key 1 the lamp lit, as the addon lamp test reads them.
        EXPECT_EQ(animated->get_channel(unsigned(cabin()->lamps[k])).key, 0u) << k;
    }
    // The glass file passed its check and was let go.
    EXPECT_FALSE(cabin()->glass);
    // An empty glass pointer alone doesn't tell a good file from a bad one, as it is empty after a
    // mismatch too. The absence of these three messages is what shows that the check passed.
    EXPECT_FALSE(messages.has("[glass]")) << messages.all();
    EXPECT_FALSE(messages.has("cabin_glass.vkt")) << messages.all();
    EXPECT_FALSE(messages.has("does not match")) << messages.all();
    ASSERT_NE(cabin()->left_drops.get(), nullptr);
    ASSERT_NE(cabin()->right_drops.get(), nullptr);
    EXPECT_NEAR((cabin()->left_drops->pane.position - vec3(-0.2f, -0.3f, -1.74f)).length(), 0.0f, 1e-4f);
    EXPECT_NEAR((cabin()->right_drops->pane.position - vec3(0.9f, -0.3f, -1.74f)).length(), 0.0f, 1e-4f);
    EXPECT_FLOAT_EQ(cabin()->left_drops->width, 0.7f);
    EXPECT_FLOAT_EQ(cabin()->wiper_rest_angle, 0.0f);
    EXPECT_FLOAT_EQ(cabin()->wiper_max_angle, 80.0f);
    EXPECT_FLOAT_EQ(actor->wiper_angle, 0.0f);
}

TEST_F(visual_interior_test_t, ranges_are_max_minus_min_after_loading)
{
    // The small clock gives both ends, so its range is 12 - 3 = 9. The big one gives only its min
    // of 0 and gets 60, so the max it leaves out counts as 60. The oil gauge names neither end and
    // gets 1.
    write_units("interior", "interior_data : interior.t {\n clock_small_anim_min: 3\n clock_small_anim_max: 12\n"
                            " clock_big_anim_min: 0\n}\n");
    owner_ptr_t<> loaded;
    loaded.set(load_unit_tree(string("/interior.vkt"), &interior_data_u::unit_descriptor));
    ASSERT_TRUE(loaded) << messages.all();
    const auto* data = static_cast<const interior_data_u*>(loaded.get());
    EXPECT_FLOAT_EQ(data->ranges[INTERIOR_RANGE_CLOCK_SMALL], 9.0f);
    EXPECT_FLOAT_EQ(data->ranges[INTERIOR_RANGE_CLOCK_BIG], 60.0f);
    EXPECT_FLOAT_EQ(data->ranges[INTERIOR_RANGE_OIL_PSI], 1.0f);
}

TEST_F(visual_interior_test_t, a_needle_rests_at_its_start_below_min_and_stops_before_its_end_at_max)
{
    ASSERT_NE(cabin(), nullptr);
    const int32_t channel = cabin()->gauges[GAUGE_SPEEDOMETER].channel;
    const struct {
        float value;
        // The speedometer's range is 80, so 40 gives 40 / 80 = 0.5. At 80 the quotient would be 1,
        // but the needle is held at 0.999, and 500 ends at the same place; -5 is held at 0.
        float at;
    } cases[] = {{-5.0f, 0.0f}, {0.0f, 0.0f}, {40.0f, 0.5f}, {80.0f, 0.999f}, {500.0f, 0.999f}};
    for (const auto& k : cases) {
        cabin()->set_gauge(GAUGE_SPEEDOMETER, k.value);
        EXPECT_NEAR(cycle(cabin(), channel), k.at, 1e-5f) << k.value;
    }
    // A range of 0 would divide by zero: the needle rests at the start.
    cabin()->gauges[GAUGE_SPEEDOMETER].range = 0.0f;
    cabin()->set_gauge(GAUGE_SPEEDOMETER, 50.0f);
    EXPECT_EQ(cycle(cabin(), channel), 0.0f);
}

TEST_F(visual_interior_test_t, without_an_animated_model_nothing_is_bound_and_every_set_call_does_nothing)
{
    interior_data_u* data = sample_copy();
    ASSERT_NE(data, nullptr);
    // The definition keeps its model's resource, given back when it goes.
    unit_base_t* const animated = data->animated_model;
    data->animated_model = nullptr;
    visual_interior_u* interior = make(data);
    // The pointer is put back before the assertion below, which could leave the test early and let
    // the copy go without the resource it has to give back.
    data->animated_model = animated;
    ASSERT_NE(interior, nullptr);
    EXPECT_NE(interior->get_static_model(), nullptr);
    EXPECT_EQ(interior->get_animated_model(), nullptr);
    for (const interior_gauge_t& gauge : interior->gauges)
        EXPECT_EQ(gauge.channel, -1);
    // All channels are -1 here, so these loops pass when each call returns without using its index
    // on a model that isn't there. There is nothing to compare afterwards.
    for (unsigned k = 0; k < INTERIOR_GAUGES; ++k)
        interior->set_gauge(k, 1.0f);
    for (unsigned k = 0; k < INTERIOR_LOOPS; ++k)
        interior->set_loop(k, true);
    for (unsigned k = 0; k < INTERIOR_LAMPS; ++k)
        interior->set_lamp(k, true);
    interior->update(0.1f);
    EXPECT_FLOAT_EQ(interior->wiper_length, 0.0f);
    // No bones either: both drop actors sit at the origin.
    EXPECT_EQ(interior->left_drops->pane.position, vec3(0.0f, 0.0f, 0.0f));
}

TEST_F(visual_interior_test_t, wipers_switched_off_mid_sweep_finish_their_cycle)
{
    ASSERT_NE(cabin(), nullptr);
    model_object_u* animated = cabin()->get_animated_model();
    const unsigned channel = unsigned(cabin()->loops[LOOP_WIPER]);
    cabin()->set_loop(LOOP_WIPER, true);
    cabin()->update(0.3f);
    EXPECT_FALSE(animated->is_channel_paused(channel));
    // Switching off does not pause the channel at once. The animation lasts 1 s, so 0.3 + 0.5 =
    // 0.8 is still inside the cycle and runs on; the next 0.5 s would reach 1.3, and the channel
    // pauses at the end of the cycle instead.
    cabin()->set_loop(LOOP_WIPER, false);
    cabin()->update(0.5f);
    EXPECT_FALSE(animated->is_channel_paused(channel));
    EXPECT_NEAR(cycle(cabin(), channel), 0.8f, 1e-5f);
    cabin()->update(0.5f);
    EXPECT_TRUE(animated->is_channel_paused(channel));
    // Switched on again it runs on past the end of a cycle.
    cabin()->set_loop(LOOP_WIPER, true);
    // One step of 1.5 s passes the end of a 1 s cycle, the very place where the switched-off wiper
    // stopped above.
    cabin()->update(1.5f);
    EXPECT_FALSE(animated->is_channel_paused(channel));
}

TEST_F(visual_interior_test_t, a_glass_wiper_must_last_as_long_as_the_wiper_animation)
{
    interior_data_u* data = sample_copy();
    ASSERT_NE(data, nullptr);
    data->glass.copy(string("/glass.vkt"));
    const struct {
        const char* end;
        const char* shown;
        bool mismatch;
    } cases[] = {{"1.02", "1.020", true}, {"1.005", "1.005", false}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.end);
        write_units("glass", glass_file(k.end));
        messages.entries.clear();
        visual_interior_u* interior = make(data);
        ASSERT_NE(interior, nullptr);
        EXPECT_FALSE(interior->glass);
        const std::string text = std::string("The length of animation of the wiper 'glass.t.w' (") + k.shown +
                                 ") does not match the duration of visual animation (1.000).";
        EXPECT_EQ(messages.has(text), k.mismatch) << messages.all();
        // This keeps the case without a mismatch honest: a file that failed to load would give no
        // mismatch message either.
        EXPECT_FALSE(messages.has("load_unit_tree()")) << messages.all();
    }
    // A glass file that is not there.
    data->glass.copy(string("/no/such/glass.vkt"));
    messages.entries.clear();
    make(data);
    EXPECT_TRUE(messages.has("load_unit_tree() - Failed to open file (/no/such/glass.vkt)")) << messages.all();
}

TEST_F(visual_interior_test_t, addon_lamps_follow_the_addons_the_truck_carries)
{
    ASSERT_NE(cabin(), nullptr);
    vehicle_u* owned = samples.make_owned(samples.truck());
    ASSERT_NE(owned, nullptr);
    model_object_u* animated = cabin()->get_animated_model();
    // The lambda reads the lamp's channel through the cabin at each call, so it can be used again
    // after every update.
    const auto lit = [&](unsigned lamp) { return animated->get_channel(unsigned(cabin()->lamps[lamp])).key == 1; };
    cabin()->update_addon_lamps(owned);
    EXPECT_FALSE(lit(10));
    EXPECT_FALSE(lit(11));
    EXPECT_FALSE(lit(12));
    // An addon of type n lights lamp 10 + n: types 2 and 0 light lamps 12 and 10, and lamp 11
    // stays dark for want of a type 1. The order in which they are added is not the order of the
    // lamps.
    for (uint32_t type : {2u, 0u}) {
        auto* addon = static_cast<vehicle_addon_accessory_u*>(usystem->create_unit(vehicle_addon_accessory_u::unit_descriptor));
        ASSERT_NE(addon, nullptr);
        addon->addon_type = type;
        ASSERT_TRUE(owned->add_accessory(addon));
    }
    cabin()->update_addon_lamps(owned);
    EXPECT_TRUE(lit(10));
    EXPECT_FALSE(lit(11));
    EXPECT_TRUE(lit(12));
    // Without a truck the lamps go out; they do not keep their last state.
    cabin()->update_addon_lamps(nullptr);
    EXPECT_FALSE(lit(10));
}

TEST_F(visual_interior_test_t, a_missing_wiper_bone_puts_the_drops_pivot_at_the_origin)
{
    interior_data_u* data = sample_copy();
    ASSERT_NE(data, nullptr);
    data->left_wiper_bone.copy(string("no_such_bone"));
    visual_interior_u* interior = make(data);
    ASSERT_NE(interior, nullptr);
    EXPECT_EQ(interior->left_drops->pane.position, vec3(0.0f, 0.0f, 0.0f));
    // Only the left bone's name was changed, so the right pivot staying in place shows that each
    // side looks up its own bone.
    EXPECT_NEAR((interior->right_drops->pane.position - vec3(0.9f, -0.3f, -1.74f)).length(), 0.0f, 1e-4f);
}

}  // namespace
