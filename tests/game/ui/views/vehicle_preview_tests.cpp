// vehicle preview view: throws, spins, the automatic turn, button mode, master views and previews made from the world's truck definitions
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/game_proc.h"
#include "game/ui/views/ui_vehicle.h"
#include "game/ui/widgets/widget_common.h"
#include "game/vehicle/trailer.h"
#include "game/vehicle/vehicle_accessory.h"
#include "game/vehicle/vehicle_storage.h"
#include "host_api/host_api_exports.h"
#include "tests/game/vehicle/vehicle_sim_fixture.h"

using namespace morva;

namespace {

// Drives a preview view through mouse actions, its frame handler and its show calls, then reads
// the fields and preview units these leave behind. No test waits for real time: the fixture's game
// process supplies a fixed frame time, and a throw moves the press time back by hand. Tests that
// show truck definitions first swap the sample trucks into the world's first storage, and the
// teardown swaps them back. Views must be released before the storages and the process they work
// with.
constexpr double FRAME = 0.05;

// The sample vehicles in a world container, a game process without start-up giving fixed
// frame times, and one preview view made by its class.
class vehicle_preview_test_t : public vehicle_sim_fixture_t {
protected:
    void SetUp() override
    {
        vehicle_sim_fixture_t::SetUp();
        // A fatal assertion in the base setup returns only from that function, so without this
        // check the code below would run on a half-built world.
        if (HasFatalFailure())
            return;
        proc = std::make_unique<game_proc_t>();
        proc->last_delta = FRAME;
        proc->time_scale = 1.0f;
        view = make_view();
        ASSERT_NE(view, nullptr);
        // Blinking stays off unless a test asks for it, so handler calls in the spin tests deal
        // with the turn alone.
        view->blink = false;
    }
    void TearDown() override
    {
        // The order matters: the views and their previews go first, then the trucks return to the
        // samples, and the process and the base fixture go last.
        views.clear();
        if (lent && world)
            samples.swap_trucks(world->vehicle_storages[0]);
        proc.reset();
        unit_system_t::clean_garbage();
        vehicle_sim_fixture_t::TearDown();
    }

    // The vector owns the view; the returned pointer is borrowed and ends with views.clear().
    ui_vehicle_u* make_view()
    {
        views.emplace_back();
        views.back().set(usystem->create_unit(ui_vehicle_u::unit_descriptor));
        return views.back().get();
    }
    // Returns the view's own answer, true when it took the action and false when it left it to
    // others.
    static bool mouse(ui_vehicle_u* v, ui::action_type_t code, float x, int buttons = 1)
    {
        ui::act_param_t p;
        p.value = buttons;
        p.x = x;
        return v->action(v, code, &p);
    }
    // Press at x, move to x + dx, release after the seconds held.
    void throw_by(float dx, double held)
    {
        mouse(view, ui::act_mouse_down, 500.0f);
        // Moving the press time back makes the release see the wanted duration. The few real
        // microseconds on top are why the speeds are compared with a tolerance.
        view->press_time = sys_get_time() - held;
        mouse(view, ui::act_mouse_move, 500.0f + dx);
        mouse(view, ui::act_mouse_up, 500.0f + dx);
    }

    std::unique_ptr<game_proc_t> proc;
    // Set by a test right after it swaps the sample trucks into the world, so that TearDown swaps
    // them back exactly then.
    bool lent = false;
    std::vector<owner_ptr_t<ui_vehicle_u>> views;
    ui_vehicle_u* view = nullptr;
};

TEST_F(vehicle_preview_test_t, a_quick_throw_spins_and_slows_to_a_stop_without_turning_back)
{
    view->angle = 300.0f;
    throw_by(90.0f, 0.25);
    EXPECT_FALSE(view->dragging);
    EXPECT_FLOAT_EQ(view->angle, 390.0f) << "a drag does not wrap";
    // One pixel is one degree: 90 pixels in 0.25 s give 90 / 0.25 = 360 degrees a second.
    EXPECT_NEAR(view->spin_velocity, 360.0f, 0.5f);
    float last = view->spin_velocity;
    int frames = 0;
    // The frame limit turns a spin that never ends into a failed check instead of a hanging test.
    while (view->spin_velocity != 0.0f && frames < 10000) {
        view->handler();
        ++frames;
        // Unlike the drag, which left 390, the handler brings the angle back into 0 to 360 on its
        // first frame.
        EXPECT_GE(view->angle, 0.0f);
        EXPECT_LT(view->angle, 360.0f);
        EXPECT_GE(view->spin_velocity, 0.0f);
        EXPECT_LE(view->spin_velocity, last);
        last = view->spin_velocity;
    }
    EXPECT_EQ(view->spin_velocity, 0.0f);
    EXPECT_GE(view->spin_braking, 30.0f);
}

TEST_F(vehicle_preview_test_t, a_slow_throw_or_a_turning_table_leaves_no_spin)
{
    // The same 90 pixels over 0.6 s come to only 150 degrees a second, and the release leaves no
    // spin.
    throw_by(90.0f, 0.6);
    EXPECT_EQ(view->spin_velocity, 0.0f);
    throw_by(-90.0f, 0.25);
    EXPECT_NEAR(view->spin_velocity, -360.0f, 0.5f) << "a throw to the left spins the other way";
    view->handler();
    // Braking works towards zero from either side, so one frame must leave a leftward spin
    // negative.
    EXPECT_LT(view->spin_velocity, 0.0f);

    view->auto_rotate = true;
    // The leftward spin is still running here; clearing it makes the next check speak for the new
    // throw alone.
    view->spin_velocity = 0.0f;
    throw_by(90.0f, 0.25);
    EXPECT_EQ(view->spin_velocity, 0.0f);
    // One frame of 0.05 s turns by 10 * 0.05 = 0.5 degrees: 0.2 - 0.5 = -0.3, which wraps to
    // 359.7.
    view->angle = 0.2f;
    view->handler();
    EXPECT_FLOAT_EQ(view->angle, 359.7f) << "10 degrees a second backwards, wrapped";
}

TEST_F(vehicle_preview_test_t, in_button_mode_the_frame_does_nothing)
{
    // Blink, automatic turn and spin are all switched on, so any part of the handler that still
    // ran would change one of the values checked below.
    view->button_mode = true;
    view->blink = true;
    view->auto_rotate = true;
    view->spin_velocity = 100.0f;
    view->angle = 20.0f;
    view->handler();
    EXPECT_EQ(view->angle, 20.0f);
    EXPECT_EQ(view->spin_velocity, 100.0f);
    EXPECT_EQ(view->blink_timer, 0.0f);
    mouse(view, ui::act_mouse_down, 10.0f);
    EXPECT_FALSE(view->dragging) << "no dragging in a button";
}

TEST_F(vehicle_preview_test_t, a_view_with_a_master_passes_the_mouse_on)
{
    // With a master id set, the view answers false and starts no drag of its own.
    view->master_id = 300;
    EXPECT_FALSE(mouse(view, ui::act_mouse_down, 10.0f));
    EXPECT_FALSE(view->dragging);
    EXPECT_FALSE(mouse(view, ui::act_wheel_up, 10.0f));
    view->master_id = 0;
    EXPECT_TRUE(mouse(view, ui::act_wheel_up, 10.0f)) << "an own view takes the wheel";
    EXPECT_TRUE(mouse(view, ui::act_mouse_down, 10.0f));
    EXPECT_TRUE(view->dragging);
    view->notify(ui::NOTE_CAPTURE_ENDED);
    EXPECT_FALSE(view->dragging) << "a lost capture ends the drag";
}

TEST_F(vehicle_preview_test_t, a_definition_shown_again_only_answers_its_name)
{
    // show_definition takes an index into this world storage, so the trucks have to be there
    // first.
    samples.swap_trucks(world->vehicle_storages[0]);
    lent = true;
    ASSERT_GT(world->vehicle_storages[0]->count(), 0u) << messages.all();
    const string name = view->show_definition(0);
    EXPECT_FALSE(name.is_empty());
    physics_vehicle_4wheel_u* truck = view->truck_preview();
    ASSERT_NE(truck, nullptr) << messages.all();
    EXPECT_EQ(truck->get_light_flags() & PREVIEW_LIGHT_FLAGS, PREVIEW_LIGHT_FLAGS);
    EXPECT_EQ(view->preview_vehicle()->color, PREVIEW_DEFAULT_PAINT);
    EXPECT_EQ(view->show_definition(0), name);
    // The same pointer shows that the unit was kept; a rebuilt preview would also lose its state.
    EXPECT_EQ(view->truck_preview(), truck) << "nothing made anew";

    view->set_paint(0xFF00FF00u);
    EXPECT_EQ(view->preview_vehicle()->color, 0xFF00FF00u);
    // Neither an index past the end, such as 99, nor the first one may fail; no result is checked
    // here.
    view->apply_truck_look(99);
    view->apply_truck_look(0);

    view->blink = true;
    view->blink_timer = 0.0f;
    view->handler();
    // Showing null answers an empty name and releases the preview, as the next check shows.
    EXPECT_EQ(view->show_vehicle(nullptr), string(""));
    EXPECT_EQ(view->truck_preview(), nullptr);
    EXPECT_EQ(view->show_definition(999), string(""));
    EXPECT_TRUE(messages.has("[ui] There is no truck definition 999 to preview.")) << messages.all();
}

TEST_F(vehicle_preview_test_t, a_trailer_shows_with_the_trailer_camera_blinks_and_gives_way_to_a_truck)
{
    view->apply_trailer_look(0);  // no trailer preview yet: nothing happens
    owner_ptr_t<vehicle_storage_u> trailers;
    trailers.set(usystem->create_unit(vehicle_storage_u::unit_descriptor));
    ASSERT_EQ(unit_array_append_setup(trailers.get(), &trailer_vehicle_data_u::unit_descriptor,
                                      "/vehicle/trailer/trailer_storage.vkt"),
              3u)
        << messages.all();
    auto* definition = static_cast<trailer_vehicle_data_u*>(trailers->get(0));
    vehicle_u* owned = samples.make_owned(definition, {});

    struct {
        bool button;
        vec3 camera;
        uint32_t flags;
    } const modes[] = {
        {false, vec3(0.0f, 3.3f, 27.6f), PREVIEW_LIGHT_FLAGS},
        {true, vec3(0.0f, 2.8f, 30.0f), 0u},
    };
    // The same vehicle is shown in both modes, so the camera and the lights must follow
    // button_mode on every show and not only when the vehicle changes.
    for (const auto& m : modes) {
        view->button_mode = m.button;
        EXPECT_EQ(view->show_vehicle(owned), definition->name);
        EXPECT_EQ(view->camera_offset, m.camera);
        ASSERT_NE(view->trailer_preview(), nullptr) << messages.all();
        EXPECT_EQ(view->trailer_preview()->get_light_flags(), m.flags);
        EXPECT_EQ(view->truck_preview(), nullptr);
    }
    view->button_mode = false;
    // The loop ended in button mode, where the handler does nothing; showing the trailer again
    // outside it restores the lights the blinking works on.
    view->show_vehicle(owned);
    view->apply_trailer_look(0);
    view->apply_trailer_look(99);
    view->blink = true;
    struct {
        float timer;
        bool lit;
    } const blinks[] = {{0.0f, true}, {0.6f, false}};
    // The mask 12 covers bits 4 and 8: both are lit with the timer at 0 and both dark at 0.6.
    for (const auto& b : blinks) {
        view->blink_timer = b.timer;
        view->handler();
        EXPECT_EQ(view->trailer_preview()->get_light_flags() & 12u, b.lit ? 12u : 0u) << b.timer;
    }

    vehicle_u* truck = samples.make_owned(samples.truck());
    EXPECT_FALSE(view->show_vehicle(truck).is_empty());
    EXPECT_EQ(view->trailer_preview(), nullptr) << "a truck shown next releases the trailer";
    EXPECT_NE(view->truck_preview(), nullptr);
    view->apply_trailer_look(0);
    // The local trailer storage dies with the test body, before TearDown runs, so the views are
    // released here while its definitions still exist.
    views.clear();
}

}  // namespace

// A definition is previewed as the dealer sells it: the world's first suitable template of
// each kind fitted, so none of the sample trucks is set up with a part missing.
TEST_F(vehicle_preview_test_t, a_definition_is_previewed_as_a_new_truck_with_the_first_suitable_parts)
{
    samples.swap_trucks(world->vehicle_storages[0]);
    lent = true;
    // The world's templates: clones of the samples' (their names are the samples').
    for (unsigned i = 0; i < samples.templates().count(); ++i) {
        ASSERT_TRUE(world->accessory_storage.resize(world->accessory_storage.count() + 1));
        // Clones leave the samples' own templates in place, so TearDown has nothing to give back
        // here, unlike the trucks.
        world->accessory_storage.last().set(samples.templates()[i].get()->clone());
    }
    ASSERT_GE(world->accessory_storage.count(), 5u) << messages.all();
    const uint32_t trucks = world->vehicle_storages[0]->count();
    ASSERT_EQ(trucks, 3u) << messages.all();
    // The comparison is by name and by order, so a part fitted twice, left out or fitted in
    // another order fails too.
    const std::vector<std::string> parts = {"Diesel 300", "Eight-speed gearbox", "Drum brakes", "Road tyres",
                                            "Plain hood"};
    for (uint32_t i = 0; i < trucks; ++i) {
        const string name = view->show_definition(i);
        ASSERT_NE(view->truck_preview(), nullptr) << name.c_str() << messages.all();
        std::vector<std::string> fitted;
        const vehicle_u* vehicle = view->preview_vehicle();
        for (unsigned k = 0; k < vehicle->accessories.count(); ++k)
            fitted.push_back(vehicle->accessories.get(k)->name.c_str());
        EXPECT_EQ(fitted, parts) << name.c_str();
        EXPECT_EQ(view->preview_vehicle()->color, PREVIEW_DEFAULT_PAINT);
        EXPECT_EQ(view->preview_vehicle()->fuel, 1.0f);
    }
    // Checked once after the loop, this covers the messages of all three previews.
    EXPECT_EQ(messages.count_of("has no"), 0u) << messages.all();
}
