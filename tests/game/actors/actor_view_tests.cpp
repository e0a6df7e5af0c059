// actor views: the free camera's turning and flight, the developer's teleport, the projectors and the projected decals of the player's truck
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <utility>

#include "game/actors/game_actor.h"
#include "game/actors/visual_interior.h"
#include "game/models/model_object.h"
#include "game/scene/environment.h"
#include "game/economy/player.h"
#include "game/scene/camera.h"
#include "game/vehicle/trailer.h"
#include "game/vehicle/vehicle_data.h"
#include "game/vehicle/vehicle_storage.h"
#include "host_api/host_api_exports.h"
#include "morvane/sound_unit.h"
#include "mvshared/bindery/bindery.h"
#include "mvshared/cvar/cvar.h"
#include "tests/game/actors/actor_fixture.h"
#include "tests/game/vehicle/trailer_samples.h"

using namespace morva;

namespace {

// Tests what the player's actor shows by setting its state directly, running one of its steps and
// comparing the result with figures worked out beforehand. The camera and teleport tests feed
// impulses and read positions back. The drawing tests fill a projector's matrix with zeros, run a
// drawing pass and take a changed matrix as the sign that the projector was drawn. Loops that
// change the actor set up again what their cases depend on, and trailers and the environment are
// removed before the things they were made from.
constexpr float PI = std::numbers::pi_v<float>;

float radians(float degrees) { return degrees * PI / 180.0f; }

class actor_view_test_t : public actor_fixture_t {
protected:
    void TearDown() override
    {
        // Impulse records and cvars are reached through global lookups, not through the actor, so
        // a value left here could turn or move the camera of a later test.
        for (int32_t impulse : {IMPULSE_MLEFT, IMPULSE_MRIGHT, IMPULSE_MLOOKUP, IMPULSE_MLOOKDOWN})
            _inp_get_impulse_code(impulse)->value = 0.0f;
        for (int32_t impulse : {IMPULSE_FORWARD, IMPULSE_BACKWARD, IMPULSE_LEFT, IMPULSE_RIGHT})
            hold(impulse, false);
        for (const char* name : {"g_developer", "g_flyspeed"})
            if (cvar_t* cvar = cvar_get(name))
                cvar->set_default();
        // The active camera can be the actor's own free camera, so the world lets go of it before
        // the base class clears the actor. The world is null if the set-up failed early.
        if (world)
            world->active_camera.clear();
        actor_fixture_t::TearDown();
    }
    debug_camera_u* free_camera() const { return actor->free_camera.get(); }
    vec3 truck_position() const { return truck()->get_placement().position; }
};

TEST_F(actor_view_test_t, the_free_camera_turns_wrapped_and_flies_only_with_a_fly_speed)
{
    actor->set_camera_mode(0);
    ASSERT_EQ(world->active_camera.get(), free_camera());
    // With the default speed of 0 the camera only turns; heading 350 degrees plus a mouse
    // step of 20 wraps to 10 degrees, and the pitch wraps below 0 likewise.
    free_camera()->position = vec3(1.0f, 2.0f, 3.0f);
    free_camera()->attitude = attitude_t(radians(350.0f), radians(5.0f), 0.0f);
    // The step is in degrees and is not scaled by the frame time: with 0.5 s set below, a scaled
    // step would end at 0 degrees instead of 10.
    _inp_get_impulse_code(IMPULSE_MLEFT)->value = 20.0f;
    // Looking down lowers the pitch: 5 - 10 = -5, which is kept as 355.
    _inp_get_impulse_code(IMPULSE_MLOOKDOWN)->value = 10.0f;
    // Forward is held during the turn as well, so the unchanged position below shows that a speed
    // of 0 stops the flight, not a lack of input.
    hold(IMPULSE_FORWARD, true);
    process->last_delta = 0.5f;
    actor->update_free_camera();
    EXPECT_NEAR(free_camera()->attitude.yaw, radians(10.0f), 1e-4f);
    EXPECT_NEAR(free_camera()->attitude.pitch, radians(355.0f), 1e-4f);
    EXPECT_NEAR((free_camera()->position - vec3(1.0f, 2.0f, 3.0f)).length(), 0.0f, 1e-6f);

    // g_flyspeed 10 with forward held for 0.5 s: 5 m along the camera's forward (its -z).
    _inp_get_impulse_code(IMPULSE_MLEFT)->value = 0.0f;
    // Impulse values stay until they are overwritten; without these zeros the next update would
    // turn the camera away from the heading of 90 degrees set below.
    _inp_get_impulse_code(IMPULSE_MLOOKDOWN)->value = 0.0f;
    cvar_get("g_flyspeed")->set("10");
    free_camera()->attitude = attitude_t(radians(90.0f), 0.0f, 0.0f);
    actor->update_free_camera();
    const vec3 forward = free_camera()->attitude.rotate(vec3(0.0f, 0.0f, -1.0f));
    EXPECT_NEAR((free_camera()->position - (vec3(1.0f, 2.0f, 3.0f) + forward * 5.0f)).length(), 0.0f, 1e-4f);
    // Heading 90 degrees looks along -x.
    EXPECT_NEAR(forward.x, -1.0f, 1e-4f);
    // Sideways: right held alone moves along the camera's +x.
    hold(IMPULSE_FORWARD, false);
    hold(IMPULSE_RIGHT, true);
    const vec3 before = free_camera()->position;
    actor->update_free_camera();
    // Speed 10 for 0.5 s gives the 5 m. At heading 90 degrees the camera's +x points along the
    // world's -z, so the move is (0, 0, -5).
    const vec3 side = free_camera()->attitude.rotate(vec3(5.0f, 0.0f, 0.0f));
    EXPECT_NEAR((free_camera()->position - (before + side)).length(), 0.0f, 1e-4f);
}

TEST_F(actor_view_test_t, the_teleport_key_moves_the_truck_to_the_free_camera_only_for_a_developer)
{
    // The first two rows each lack one of the two conditions, the developer cvar or the free
    // camera's mode 0; only the last row has both.
    struct {
        const char* developer;
        int32_t mode;
        bool moves;
    } const cases[] = {
        {"0", 0, false},
        {"1", 1, false},
        {"1", 0, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << "g_developer " << k.developer << " mode " << k.mode);
        // A new actor at the origin for each case keeps an earlier teleport from counting as the
        // start of the next one.
        restart_actor(IDENTITY_PLACEMENT);
        actor->set_camera_mode(k.mode);
        free_camera()->position = vec3(40.0f, 3.0f, -25.0f);
        free_camera()->reset();
        cvar_get("g_developer")->set(k.developer);
        const vec3 start = truck_position();
        press(IMPULSE_TELEPORT);
        frames(1, 0.01f);
        // The target is about 47 m from the origin, so the tolerance of 5 cm leaves room for a
        // small settling of the truck but cannot hide a teleport that did or did not happen.
        const vec3 expected = k.moves ? vec3(40.0f, 3.0f, -25.0f) : start;
        EXPECT_NEAR((truck_position() - expected).length(), 0.0f, 0.05f);
    }
}

// The texture coordinates (u, v) of the world point under the texture matrix.
std::pair<float, float> texture_uv(const mat4& m, const vec3& p)
{
    // The matrix is read row by row with the translation in the fourth element. There is no
    // division by w, so this holds only for a matrix without perspective.
    const auto row = [&](unsigned r) { return m[4 * r] * p.x + m[4 * r + 1] * p.y + m[4 * r + 2] * p.z + m[4 * r + 3]; };
    return {row(0), row(1)};
}

TEST_F(actor_view_test_t, the_projectors_take_the_table_boxes_scales_and_offsets_for_the_truck_size)
{
    const vec3 s = truck()->get_size();
    // The expected scales below divide by the truck's width and length, so a size of zero has to
    // stop the test here.
    ASSERT_GT(s.x, 0.0f);
    ASSERT_GT(s.z, 0.0f);
    // The beam scales are one over the box's width and length, so the texture spans the box
    // exactly once. The beam offset puts the box ahead of the truck along -z: with a length of 6 m
    // the low beam gets 1 - 18 = -17, so its 30 m box runs from -32 to -2, starting 1 m behind a
    // front end at -3. The high beam gets -37 and runs from -72 to -2.
    struct {
        projected_texture* projector;
        const char* material;
        vec3 min, max, scale, offset;
    } const cases[] = {
        {actor->shadow_projector.get(), "/material/decal/proj_shadow.mat", vec3(-0.7f * s.x, -30.0f, -s.z),
         vec3(0.7f * s.x, s.y, s.z), vec3(1.0f / (1.5f * s.x), 1.0f, 1.0f / (1.33f * s.z)), vec3(0.0f, 0.0f, 0.0f)},
        {actor->low_beam_projector.get(), "/material/decal/beam_lo.mat", vec3(-12.5f, -30.0f, -15.0f),
         vec3(12.5f, 30.0f, 15.0f), vec3(1.0f / 25.0f, 1.0f, 1.0f / 30.0f), vec3(0.0f, 0.0f, 1.0f - 0.5f * (s.z + 30.0f))},
        {actor->high_beam_projector.get(), "/material/decal/beam_hi.mat", vec3(-30.0f, -30.0f, -35.0f),
         vec3(30.0f, 30.0f, 35.0f), vec3(1.0f / 60.0f, 1.0f, 1.0f / 70.0f), vec3(0.0f, 0.0f, 1.0f - 0.5f * (s.z + 70.0f))},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.material);
        ASSERT_NE(k.projector, nullptr);
        EXPECT_STREQ(k.projector->get_material().c_str(), k.material);
        for (const auto& [got, want] : {std::pair{k.projector->box_min, k.min}, std::pair{k.projector->box_max, k.max},
                                        std::pair{k.projector->texture_scale, k.scale},
                                        std::pair{k.projector->offset, k.offset}})
            EXPECT_NEAR((got - want).length(), 0.0f, 1e-4f);
    }
}

TEST_F(actor_view_test_t, the_texture_matrix_maps_ground_x_and_z_to_u_and_v_around_the_projector)
{
    push_view();
    actor->set_camera_mode(0);
    projected_texture* shadow = actor->shadow_projector.get();
    const vec3 s = truck()->get_size();
    // A point 20 m away from the truck shows that the matrix is centred on the position passed in,
    // not on the truck's own.
    const vec3 at = truck_position() + vec3(0.0f, 0.0f, -20.0f);
    rect_t rect;
    mat4 texture;
    actor->prepare_projection(&rect, &texture, view, shadow, at);
    // The shadow's texture spans 1.5 widths and 1.33 lengths, with its middle at 0.5. So 0.75
    // widths to the side adds 0.5 and reaches the edge at 1, and 0.665 lengths along z does the
    // same for v. The heights of 3 and -2 must make no difference, as the projection runs straight
    // down.
    struct {
        vec3 point;
        float u, v;
    } const cases[] = {
        {at, 0.5f, 0.5f},
        {at + vec3(0.75f * s.x, 0.0f, 0.0f), 1.0f, 0.5f},
        {at + vec3(-0.75f * s.x, 3.0f, 0.0f), 0.0f, 0.5f},
        {at + vec3(0.0f, -2.0f, 0.665f * s.z), 0.5f, 1.0f},
    };
    for (const auto& k : cases) {
        const auto [u, v] = texture_uv(texture, k.point);
        EXPECT_NEAR(u, k.u, 1e-4f);
        EXPECT_NEAR(v, k.v, 1e-4f);
    }
    pop_view();
}

TEST_F(actor_view_test_t, the_screen_rectangle_clips_the_box_at_the_near_plane)
{
    // The free camera at the truck looking along -z; a box of 25 x 60 x 30 m.
    push_view();
    actor->set_camera_mode(0);
    free_camera()->position = vec3(0.0f, 0.0f, 0.0f);
    free_camera()->attitude = attitude_t(0.0f, 0.0f, 0.0f);
    free_camera()->reset();
    projected_texture* beam = actor->low_beam_projector.get();
    rect_t rect;
    mat4 texture;
    // Wholly behind the camera: nothing to draw.
    EXPECT_FALSE(actor->prepare_projection(&rect, &texture, view, beam, vec3(0.0f, 0.0f, 40.0f)));
    // A box with nothing to draw also leaves an empty rectangle, with left not below right,
    // besides the false result.
    EXPECT_FALSE(rect.left < rect.right);
    // Straddling the near plane around the camera: the crossing points lie far outside the
    // view at that distance, so their clamped images cover the whole view.
    ASSERT_TRUE(actor->prepare_projection(&rect, &texture, view, beam, vec3(0.0f, 0.0f, 0.0f)));
    EXPECT_FLOAT_EQ(rect.left, 0.0f);
    EXPECT_FLOAT_EQ(rect.right, 64.0f);
    EXPECT_FLOAT_EQ(rect.top, 64.0f);
    EXPECT_FLOAT_EQ(rect.bottom, 0.0f);
    // Straddling, but wholly right of the camera: the right half of the view only, from
    // the corner (12.5 - 12.5 + 0.5 = 0.5 m right) crossing the near plane at 0.5 m, which
    // the 60-degree view puts at x = (0.5 / (0.5 tan 30 deg) + 1) / 2 of the width.
    ASSERT_TRUE(actor->prepare_projection(&rect, &texture, view, beam, vec3(13.0f, 0.0f, 0.0f)));
    // The nearest corner alone would land beyond the right edge; the left limit comes from the far
    // end of the box, 15 m ahead. There 0.5 m to the right is 0.5 / (15 tan 30 deg) = 0.058, which
    // gives (1 + 0.058) / 2 x 64, or about 33.8 pixels.
    EXPECT_GT(rect.left, 32.0f);
    EXPECT_FLOAT_EQ(rect.right, 64.0f);
    pop_view();
}

TEST_F(actor_view_test_t, a_double_trailer_casts_both_shadows_and_none_while_it_lies_on_its_side)
{
    owner_ptr_t<vehicle_storage_u> storage;
    trailer_vehicle_data_u* definition = morva_test::load_sample_trailer(usystem, &storage, messages.all());
    ASSERT_TRUE(definition);
    push_view();
    process->view = view;
    // The free camera 40 m above the truck looking straight down.
    actor->set_camera_mode(0);
    // At z = 5 the camera hangs between the truck at the origin and the front trailer at z = 8, so
    // it looks down on both.
    free_camera()->position = vec3(0.0f, 40.0f, 5.0f);
    free_camera()->attitude = attitude_t(0.0f, -PI / 2.0f, 0.0f);
    free_camera()->reset();
    actor->create_trailer(samples.make_owned(definition, {}), samples.make_owned(definition, {}),
                          placement_t(vec3(0.0f, 1.5f, 8.0f), quat_t(1.0f, 0.0f, 0.0f, 0.0f)));
    // Two vehicles passed to create_trailer make a double trailer, whose front part owns the link
    // to the rear one. The cast keeps a null pointer null, so the check after it still catches a
    // failed creation.
    auto* front = static_cast<trailer_double_actor_u*>(actor->trailer.get());
    ASSERT_NE(front, nullptr) << messages.all();
    trailer_actor_u* rear = front->second_trailer.get();
    ASSERT_NE(rear, nullptr);
    ASSERT_TRUE(front->shadow && rear->shadow);
    EXPECT_STREQ(front->shadow->get_material().c_str(), "/material/decal/proj_shadow.mat");
    EXPECT_FLOAT_EQ(front->shadow->box_min.y, -30.0f);
    EXPECT_FLOAT_EQ(front->shadow->box_max.y, 1.5f);
    // A matrix of zeros serves as the marker: a pass that draws a shadow writes a real projection
    // over it, so a matrix that still equals the marker means that nothing was drawn.
    const mat4 untouched(0.0f);
    quat_t on_side;
    // A quarter turn about z, the trailer's long axis, lays it on its side.
    on_side.set_axis_angle(vec3(0.0f, 0.0f, 1.0f), PI / 2.0f);
    struct {
        bool front_on_side;
        bool front_drawn, rear_drawn;
    } const cases[] = {{false, true, true}, {true, false, true}};
    // The upright case has to come first, because the tipped placement is not undone afterwards.
    for (const auto& k : cases) {
        SCOPED_TRACE(k.front_on_side);
        // The call names trailer_u's own version, which bypasses virtual dispatch. Only the front
        // trailer is tipped, so the rear one must go on casting its shadow.
        if (k.front_on_side)
            front->trailer_u::set_world_placement(placement_t(front->get_placement().position, on_side));
        for (trailer_actor_u* t : {static_cast<trailer_actor_u*>(front), rear})
            t->shadow->get_projection()->set_projection(untouched);
        actor->render_shadow_projection(nullptr);
        EXPECT_EQ(front->shadow->get_projection()->get_projection() != untouched, k.front_drawn);
        EXPECT_EQ(rear->shadow->get_projection()->get_projection() != untouched, k.rear_drawn);
    }
    // The trailers go while storage, a local of this test, is still alive; it would otherwise be
    // destroyed before them.
    actor->remove_trailer();
    pop_view();
}

// The trailer's shadow has its own projector: the frame draws it whether or not the truck's
// three projection materials are in the game's files, and the truck's own shadow and beams
// only when they are.
TEST_F(actor_view_test_t, the_frame_draws_the_trailers_shadow_without_the_trucks_projection_materials)
{
    owner_ptr_t<vehicle_storage_u> storage;
    trailer_vehicle_data_u* definition = morva_test::load_sample_trailer(usystem, &storage, messages.all());
    ASSERT_TRUE(definition);
    push_view();
    process->view = view;
    actor->set_camera_mode(0);
    // The render call below draws the whole scene through the world's active camera, so the test
    // makes sure that the mode change has put the free camera there.
    ASSERT_EQ(world->active_camera.get(), free_camera());
    free_camera()->position = vec3(0.0f, 40.0f, 5.0f);
    free_camera()->attitude = attitude_t(0.0f, -PI / 2.0f, 0.0f);
    free_camera()->reset();
    // With null as the second vehicle this makes a single trailer.
    actor->create_trailer(samples.make_owned(definition, {}), nullptr,
                          placement_t(vec3(0.0f, 1.5f, 8.0f), quat_t(1.0f, 0.0f, 0.0f, 0.0f)));
    trailer_actor_u* trailer = actor->trailer.get();
    ASSERT_NE(trailer, nullptr) << messages.all();
    ASSERT_TRUE(trailer->shadow);
    const mat4 untouched(0.0f);
    for (bool found : {false, true}) {
        SCOPED_TRACE(found);
        // The flag is written by hand, so both outcomes can be tested with the same set of files.
        actor->projection_materials_found = found;
        // With the lights off the beams would stay undrawn in both passes, and the flag's effect
        // on them could not be seen.
        actor->lights_on = true;
        for (projected_texture* p : {trailer->shadow.get(), actor->shadow_projector.get(), actor->low_beam_projector.get(),
                                     actor->high_beam_projector.get()})
            p->get_projection()->set_projection(untouched);
        // This goes through the controller's whole frame instead of calling the actor's projection
        // methods, since the choice between the truck's and the trailer's projectors is what is
        // tested.
        game_world()->render();
        EXPECT_NE(trailer->shadow->get_projection()->get_projection(), untouched) << "the trailer's shadow";
        EXPECT_EQ(actor->shadow_projector->get_projection()->get_projection() != untouched, found);
        // Only one of the two beams is drawn at a time, so the check follows the switch as the
        // actor has it.
        const projected_texture* beam = actor->low_beam ? actor->low_beam_projector.get() : actor->high_beam_projector.get();
        EXPECT_EQ(beam->get_projection()->get_projection() != untouched, found);
        // Empties the queues so that the second pass does not start with what the first one
        // queued.
        flush();
    }
    actor->lights_on = false;
    actor->remove_trailer();
    pop_view();
}

TEST_F(actor_view_test_t, the_shadow_draws_outside_the_cab_views_and_the_beams_only_with_the_lights_on)
{
    push_view();
    process->view = view;
    const mat4 untouched(0.0f);
    // The shadow depends on the mode alone: mode 1 draws it, the cab modes 2 and 3 do not. The
    // beams depend on the switches alone: lights picks whether one is drawn and low picks which,
    // never both.
    struct {
        int32_t mode;
        bool lights, low;
        bool shadow, low_beam, high_beam;
    } const cases[] = {
        {1, false, true, true, false, false},
        {2, false, true, false, false, false},
        {3, false, true, false, false, false},
        {3, true, true, false, true, false},
        {1, true, false, true, false, true},
        {2, true, false, false, false, true},
    };
    // The sample files hold the three projection materials, so the frame draws them.
    EXPECT_TRUE(actor->projection_materials_found);
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << k.mode << " lights " << k.lights << " low " << k.low);
        actor->set_camera_mode(k.mode);
        actor->lights_on = k.lights;
        actor->low_beam = k.low;
        for (projected_texture* p : {actor->shadow_projector.get(), actor->low_beam_projector.get(),
                                     actor->high_beam_projector.get()})
            p->get_projection()->set_projection(untouched);
        // Both passes run in every case, so a matrix left at zero is due to the pass's own
        // conditions and not to a call that was left out.
        actor->render_shadow_projection(nullptr);
        actor->render_headlight_projection(nullptr);
        EXPECT_EQ(actor->shadow_projector->get_projection()->get_projection() != untouched, k.shadow);
        EXPECT_EQ(actor->low_beam_projector->get_projection()->get_projection() != untouched, k.low_beam);
        EXPECT_EQ(actor->high_beam_projector->get_projection()->get_projection() != untouched, k.high_beam);
    }
    pop_view();
}

TEST_F(actor_view_test_t, the_interior_view_feeds_the_dashboard_and_the_cabin_wipers_sweep_both_drop_actors)
{
    visual_interior_u* cabin = actor->interior.get();
    ASSERT_NE(cabin, nullptr) << messages.all();
    model_object_u* animated = cabin->get_animated_model();
    ASSERT_NE(animated, nullptr);
    // The cycle is the position in the gauge's animation in seconds; as that lasts 1 s, it is also
    // the needle's share of the full scale.
    const auto needle = [&](unsigned gauge) { return animated->get_channel(unsigned(cabin->gauges[gauge].channel)).cycle; };
    const auto lit = [&](unsigned lamp) { return animated->get_channel(unsigned(cabin->lamps[lamp])).key == 1; };
    {
        // The environment's classes must be registered before create_unit can make one; the end of
        // the test unregisters them again.
        bindery_t bindery(BINDERY_REGISTER);
        register_environment_units(bindery);
    }
    world->environment.set(usystem->create_unit(environment_u::unit_descriptor));
    ASSERT_TRUE(world->environment);
    world->environment->set_time_of_day(14 * 60 + 30, 0.0f);

    // Mode 2: the speedometer in miles an hour (0 to 80 over its animation of 1 s), the
    // minute hand (0 to 60) and the hour hand (0 to 12) at 14:30.
    actor->set_camera_mode(2);
    // 20 m/s is 72 km/h or 44.7 miles an hour, which puts the needle at 0.559 of the scale. The
    // hour hand sees 14:30 as 2.5 hours of 12, or 0.208.
    truck()->speed = 20.0f;
    actor->update_dashboard(0.01f);
    EXPECT_NEAR(needle(GAUGE_SPEEDOMETER), 72.0f * 0.6213712f / 80.0f, 1e-4f);
    EXPECT_NEAR(needle(GAUGE_CLOCK_BIG), 30.0f / 60.0f, 1e-4f);
    EXPECT_NEAR(needle(GAUGE_CLOCK_SMALL), 2.5f / 12.0f, 1e-4f);
    // The indicator buttons follow the switches in the lit phase, and go dark after it.
    actor->left_indicator = true;
    // With the timer started at zero, 0.1 s falls in the lit phase and the further 0.5 s, 0.6 s in
    // all, falls after it.
    actor->indicator_timer = 0.0f;
    actor->update_lights(0.1f);
    EXPECT_TRUE(lit(0));
    EXPECT_FALSE(lit(1));
    actor->update_lights(0.5f);
    EXPECT_FALSE(lit(0));
    // Outside mode 2 the dashboard is left alone.
    actor->set_camera_mode(1);
    // A speed of 0 would send the needle back to 0 if the dashboard were still updated, so the old
    // reading proves that it was not.
    truck()->speed = 0.0f;
    actor->update_dashboard(0.01f);
    EXPECT_NEAR(needle(GAUGE_SPEEDOMETER), 72.0f * 0.6213712f / 80.0f, 1e-4f);

    // The sweep: 2 x (80 - 0) / 1 s = 160 degrees a second, reflected at the maximum and the
    // rest angle; both drop actors get the angle in radians.
    const struct {
        int32_t mode;
        bool on;
        // In 0.1 s the blade moves 16 degrees. From 75 upwards that is 91, which is 11 past the
        // maximum of 80 and comes back to 69, now moving down. From 5 downwards it is -11,
        // reflected to 11 and moving up. With the wipers off the blade stops at the rest angle 0
        // instead, with its direction already turned for the next start.
        float from, direction, to, turned;
        // The sound belonging to the end where the blade turns: one for the maximum, the other for
        // the rest angle. The pointer may be null, in which case the loop skips the sound checks.
        sound_u* sound;
    } cases[] = {
        {2, true, 75.0f, 1.0f, 69.0f, -1.0f, actor->wiper_sound_left_to_right.get()},
        {2, true, 5.0f, -1.0f, 11.0f, 1.0f, actor->wiper_sound_right_to_left.get()},
        {2, false, 5.0f, -1.0f, 0.0f, 1.0f, actor->wiper_sound_right_to_left.get()},
        {1, true, 75.0f, 1.0f, 69.0f, -1.0f, actor->wiper_sound_left_to_right.get()},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << k.mode << " from " << k.from);
        actor->set_camera_mode(k.mode);
        actor->wipers_on = k.on;
        actor->wiper_angle = k.from;
        actor->wiper_direction = k.direction;
        // The first and last cases share a sound. Without the stop, the request from the first
        // would still be set in the last, where none is expected.
        if (k.sound)
            k.sound->stop();
        actor->step_wipers(0.1f);
        EXPECT_NEAR(actor->wiper_angle, k.to, 1e-3f);
        EXPECT_EQ(actor->wiper_direction, k.turned);
        if (k.sound) {
            // Outside the cab view the blades keep sweeping, but the turn makes no sound.
            EXPECT_EQ((k.sound->flags & SOUND_REQUESTED) != 0, k.mode == 2);
        }
        // Each blade end follows an ellipse with the glass's width and height as half axes, so at
        // angle 0 it lies at (width, 0).
        for (game_actor_glass_u* drops : {cabin->left_drops.get(), cabin->right_drops.get()}) {
            ASSERT_NE(drops, nullptr);
            EXPECT_NEAR(drops->blade.x, drops->width * std::cos(radians(k.to)), 1e-4f);
            EXPECT_NEAR(drops->blade.y, drops->height * std::sin(radians(k.to)), 1e-4f);
        }
    }
    // The environment is dropped and collected while its classes are still registered; the
    // fixture's own clean-up comes only after they are gone.
    world->environment.clear();
    unit_system_t::clean_garbage();
    bindery_t bindery(BINDERY_UNREGISTER);
    register_environment_units(bindery);
}

}  // namespace
