// scene set-up: the default sets, scene lights with masters and blends, cameras and projections, cube faces, painted lights and markers
#include <gtest/gtest.h>

#include <cmath>

#include "game/management/item/registrable_item.h"
#include "game/management/item/services_item.h"
#include "game/scene/scene.h"
#include "mvcore/matrix_c/matrix_functions.h"
#include "mvshared/render/r_matrix.h"
#include "mvshared/render/r_view.h"
#include "tests/game/management/item/map_item_fixture.h"
#include "tests/game/models/model_scene_fixture.h"

using namespace morva;
using namespace morva::modelc;

namespace {

// Every test here starts with the scene set up on top of the model fixture, so the shared packets
// and sets can be used from its first line. A test that tears the scene down or makes it fail has
// to begin from that state.
class scene_test_t : public model_scene_fixture_t {
protected:
    void SetUp() override
    {
        model_scene_fixture_t::SetUp();
        // A fatal failure in SetUp makes the test framework skip the test body, so no test runs on
        // shared packets that are null.
        ASSERT_TRUE(scene_setup()) << messages.all();
    }

    static void expect_vec(const vec4& a, const vec4& b, const char* what)
    {
        // Compared with a tolerance because the expected values come from float products; the
        // label tells which of several colours in a test was off.
        for (unsigned i = 0; i < 4; ++i)
            EXPECT_NEAR(a[i], b[i], 1e-5f) << what << " component " << i;
    }
    static void expect_matrix(const mat4& a, const mat4& b, const char* what)
    {
        for (unsigned i = 0; i < 16; ++i)
            EXPECT_NEAR(a[i], b[i], 1e-5f) << what << " element " << i;
    }

    // A scene light made like any other, owned by the test.
    owner_ptr_t<pp_scene_light_u> light()
    {
        // The check that follows is an EXPECT because the ASSERT macros return without a value and
        // cannot stand in a function that returns one.
        owner_ptr_t<pp_scene_light_u> made(scene_create_scene_light(usystem));
        EXPECT_TRUE(made.get());
        return made;
    }
};

}  // namespace

// Checks which shared object sits in which slot. A scene_pp_array_t holds the seven default
// packets as soon as it is constructed; the other sets are looked at mainly where they swap a
// packet for their own.
TEST_F(scene_test_t, the_set_up_makes_every_shared_packet_and_set)
{
    EXPECT_TRUE(scene_is_set_up());
    scene_pp_array_t set;
    ASSERT_EQ(set.count(), 7u);
    EXPECT_EQ(set.get(0), scene_camera_packet());
    EXPECT_EQ(set.get(1), scene_model_packet());
    EXPECT_EQ(set.get(2), scene_fog_packet());
    EXPECT_EQ(set.get(3), scene_sun_light());
    EXPECT_EQ(set.get(4), scene_truck_light());
    EXPECT_EQ(set.get(5), scene_paint_packet());
    EXPECT_EQ(set.get(6), scene_texcoord_packet());
    // The sun is its own master, which marks a light that copies from nobody and accepts a
    // direction of its own.
    EXPECT_EQ(scene_sun_light()->get_master(), scene_sun_light());

    // Slot 4 swaps the truck light for one with a black diffuse colour, while slot 3 still holds
    // the same sun, so daylight changes reach unlit objects too.
    EXPECT_EQ(scene_unlit_set()->get(4), scene_unlit_truck_light());
    EXPECT_EQ(scene_unlit_set()->get(3), scene_sun_light());
    expect_vec(scene_unlit_truck_light()->diffuse, vec4(0, 0, 0, 0), "unlit");
    EXPECT_EQ(scene_sprite_set()->get(0), scene_sprite_camera_packet());
    EXPECT_EQ(scene_sprite_set()->get(4), scene_unlit_truck_light());
    EXPECT_EQ(scene_editor_set()->get(2), scene_editor_fog_packet());
    EXPECT_EQ(scene_editor_set()->get(3), scene_editor_light());
    EXPECT_EQ(scene_editor_set()->get(4), scene_editor_truck_light());
    ASSERT_EQ(scene_preview_set()->count(), 2u);
    EXPECT_EQ(scene_preview_set()->get(0), scene_preview_camera_packet());
    EXPECT_EQ(scene_preview_set()->get(1), scene_model_packet());
    // Each tunnel set has its own light in the sun's slot. Being its own master, it does not take
    // over the sun's colours, and with a zero diffuse it lights by ambient alone.
    for (unsigned i = 0; i < SCENE_TUNNEL_LIGHTS; ++i) {
        pp_scene_light_u* tunnel = scene_tunnel_light(i);
        EXPECT_EQ(scene_tunnel_set(i)->get(3), tunnel);
        EXPECT_EQ(tunnel->get_master(), tunnel);
        expect_vec(tunnel->ambient, vec4(0.9f, 0.62f, 0.11f, 1), "tunnel ambient");
        expect_vec(tunnel->diffuse, vec4(0, 0, 0, 0), "tunnel diffuse");
    }
    EXPECT_NE(scene_tunnel_light(0), scene_tunnel_light(1));

    // A set with its own light shows the sun's colours.
    scene_sun_light()->ambient = vec4(0.1f, 0.2f, 0.3f, 1.0f);
    scene_pp_array_t own;
    // Attaching makes a new light, puts it in slot 3 in place of the sun and slaves it to the sun.
    // The sun's ambient was changed just before, so the match shows a copy of current values and
    // not of defaults.
    owner_ptr_t<pp_scene_light_u> attached(pp_array_attach_scene_light(&own));
    ASSERT_TRUE(attached.get());
    EXPECT_EQ(own.get(3), attached.get());
    EXPECT_EQ(attached->get_master(), scene_sun_light());
    expect_vec(attached->ambient, vec4(0.1f, 0.2f, 0.3f, 1.0f), "slaved ambient");
    owner_ptr_t<kivqpp_model_u> model(pp_array_attach_model_packet(&own));
    owner_ptr_t<kivqpp_paint_u> paint(pp_array_attach_paint_packet(&own));
    EXPECT_EQ(own.get(1), model.get());
    EXPECT_EQ(own.get(5), paint.get());

    // The light attached above is still alive and still has the sun as its master, so the teardown
    // has to cope with a slave that outlives the shared sun.
    scene_teardown();
    EXPECT_FALSE(scene_is_set_up());
    EXPECT_EQ(scene_sun_light(), nullptr);
    EXPECT_EQ(scene_plain_set(), nullptr);
    EXPECT_EQ(scene_tunnel_light(1), nullptr);
    unit_system_t::clean_garbage();
}

// Covers the path from a master to its slaves: set_direction on the master hands on the direction
// and the colours, scaled by each slave's factor.
TEST_F(scene_test_t, a_sun_direction_change_reaches_its_slaves_in_the_same_call)
{
    owner_ptr_t<pp_scene_light_u> slave = light();
    slave->set_master(scene_sun_light());
    slave->set_factor(0.5f);
    // This is a plain field write. The set_direction after it is the call whose result the slave
    // is checked for, so colours are to be changed before the direction.
    scene_sun_light()->diffuse = vec4(0.8f, 0.6f, 0.4f, 1.0f);
    scene_sun_light()->set_direction(vec3(1, 0, 0));
    EXPECT_EQ(slave->get_direction(), vec3(1, 0, 0));
    expect_vec(slave->es_direction, vec4(1, 0, 0, 0), "view direction with an identity camera");
    // With factor 0.5 the diffuse 0.8, 0.6, 0.4, 1 becomes 0.4, 0.3, 0.2, 0.5; the fourth
    // component is scaled like the rest.
    expect_vec(slave->diffuse, vec4(0.4f, 0.3f, 0.2f, 0.5f), "colours times the factor");

    // A slave refuses a direction of its own, said once per process.
    message_capture_t local;
    // Two refused calls must give one message. As it is said once per process, this count relies
    // on no earlier test in the same run having caused the refusal.
    slave->set_direction(vec3(0, 0, 1));
    slave->set_direction(vec3(0, 0, 1));
    EXPECT_EQ(slave->get_direction(), vec3(1, 0, 0));
    EXPECT_EQ(local.count_of("Someone tried to update direction of slave light... Ignoring the request."), 1u);

    // A light slaved to itself never copies and takes a direction.
    owner_ptr_t<pp_scene_light_u> alone = light();
    alone->set_master(alone.get());
    alone->ambient = vec4(0.25f, 0.25f, 0.25f, 1);
    // If the light copied from itself, this factor would turn the 0.25 into 0.025; the unchanged
    // ambient below shows that it does not.
    alone->set_factor(0.1f);
    alone->set_direction(vec3(0, 0, -1));
    expect_vec(alone->ambient, vec4(0.25f, 0.25f, 0.25f, 1), "its own colours");
    expect_vec(alone->es_direction, vec4(0, 0, -1, 0), "its direction");
    EXPECT_EQ(local.count_of("Someone tried"), 1u);
}

TEST_F(scene_test_t, a_blend_runs_for_0_8_seconds_and_leaves_the_light_slaved_to_the_target)
{
    owner_ptr_t<pp_scene_light_u> slave = light();
    scene_sun_light()->ambient = vec4(0.2f, 0.2f, 0.2f, 1);
    slave->set_master(scene_sun_light());
    pp_scene_light_u* tunnel = scene_tunnel_light(0);
    slave->blend_to(tunnel, 0.5f);
    EXPECT_TRUE(slave->is_blending());
    // 0.4 s of 0.8 s gives a weight of one half. For red that is 0.5 * 0.2 from the sun plus 0.5 *
    // 0.5 * 0.9 from the tunnel, 0.325 in total; the fourth component is 0.5 + 0.25 = 0.75.
    slave->update_blend(0.4f);
    // Half way: half the sun at factor 1 and half the tunnel at factor 0.5.
    expect_vec(slave->ambient, vec4(0.1f + 0.225f, 0.1f + 0.155f, 0.1f + 0.0275f, 0.75f), "half way");
    scene_sun_light()->set_direction(vec3(0, -1, 0));  // no copy while blending
    EXPECT_TRUE(slave->is_blending());
    // The second step brings the time to the full 0.8 s, and reaching the end counts as finished:
    // the tunnel becomes the master and its factor of 0.5 stays in force.
    slave->update_blend(0.4f);
    EXPECT_FALSE(slave->is_blending());
    EXPECT_EQ(slave->get_master(), tunnel);
    EXPECT_FLOAT_EQ(slave->get_factor(), 0.5f);
    expect_vec(slave->ambient, vec4(0.45f, 0.31f, 0.055f, 0.5f), "slaved to the tunnel at 0.5");
}

TEST_F(scene_test_t, cameras_load_the_scene_and_sky_views_and_origin_only_ignores_the_position)
{
    // The quaternion is given as w, x, y, z and holds half the angle, so this is a turn of 0.6
    // radians about the y axis.
    const quat_t turned(std::cos(0.3f), 0, std::sin(0.3f), 0);
    const placement_t far_away(vec3(1000, 50, -2000), turned);
    const placement_t at_origin(vec3(0, 0, 0), turned);
    // The three flags are, in order, origin only, mirrored in x and mirrored in y, as the calls
    // further down show one at a time.
    scene_apply_camera(far_away, &rc, true, false, false);
    // Both matrices are kept as copies, because the next scene_apply_camera writes over the packet
    // and the loaded camera matrix.
    const mat4 sky_far = scene_sky_camera_packet()->matrix;
    const mat4 front_end_far = *gfx_camera_matrix();
    mat4 expected;
    far_away.compute_inverse_matrix(&expected);
    expect_matrix(scene_camera_packet()->matrix, expected, "scene view");
    far_away.compute_matrix(&expected);
    expect_matrix(scene_camera_packet()->matrix_inv, expected, "scene inverse view");
    // Same orientation but 1000 m and more away from the first placement: with origin only set,
    // neither the sky view nor the loaded camera may differ.
    scene_apply_camera(at_origin, &rc, true, false, false);
    expect_matrix(scene_sky_camera_packet()->matrix, sky_far, "the sky sees the same");
    expect_matrix(*gfx_camera_matrix(), front_end_far, "origin only loads the same camera");
    EXPECT_GT(rc.count_of("set_matrix"), 0u);

    // Lights follow the camera: the sun's view direction turns with it.
    scene_sun_light()->set_direction(vec3(0, 0, -1));
    // Half of 90 degrees is 0.7853982 radians, so the camera turns 90 degrees left and looks along
    // -x. A light shining along -z then points along +x in view space.
    scene_apply_camera(placement_t(vec3(0, 0, 0), quat_t(std::cos(0.7853982f), 0, std::sin(0.7853982f), 0)), &rc,
                       false, false, false);
    // No set_direction comes between the camera call and this check, so applying the camera must
    // itself refresh the light's view direction.
    EXPECT_NEAR(scene_sun_light()->es_direction.x, 1.0f, 1e-5f) << "a camera turned left sees the light go right";
    // A truck light's view values follow too.
    scene_truck_light()->set_position_direction(vec3(0, 0, -5), vec3(0, 0, -1));
    // The position is given in world space: 5 m along world -z lies 5 m to the right of a camera
    // that looks along -x.
    EXPECT_NEAR(scene_truck_light()->position.x, 5.0f, 1e-4f);
    EXPECT_NEAR(scene_truck_light()->spot_direction.x, 1.0f, 1e-5f);

    // Mirrored in y, a point above the camera comes out below.
    scene_apply_camera(placement_t(vec3(0, 0, 0), quat_t(1, 0, 0, 0)), &rc, false, false, true);
    vec3 above(0, 1, -5), seen;
    fptr_mult_point_matrix_fast(&seen, &above, &scene_camera_packet()->matrix, 1, 12, 12);
    EXPECT_NEAR(seen.y, -1.0f, 1e-5f);
    mat4 both;
    // The mirror has to go into both matrices. If it were put into the view alone, the product
    // would hold a -1 on its diagonal instead of being the identity.
    mult_matrix_matrix(&both, scene_camera_packet()->matrix, scene_camera_packet()->matrix_inv);
    expect_matrix(both, mat4(1.0f), "the inverse stays the inverse");

    // Mirrored in x (a rear-view mirror), a camera far from the origin still sees the
    // world in front of it, only left and right swapped in its picture: the point 5 m
    // ahead and 1 m to its right comes out 1 m to the left, 5 m ahead.
    const placement_t rear(vec3(120, 2, 50), quat_t(1, 0, 0, 0));
    // The position away from the origin matters. The point is 1 m right of the camera, so
    // mirroring after the view transform gives x = -1, while mirroring the world first would give
    // -121 - 120 = -241. At the origin with no rotation both orders agree.
    scene_apply_camera(rear, &rc, false, true, false);
    const vec3 ahead_right(121, 2, 45);
    fptr_mult_point_matrix_fast(&seen, &ahead_right, &scene_camera_packet()->matrix, 1, 12, 12);
    EXPECT_NEAR(seen.x, -1.0f, 1e-4f) << "left and right swapped in the picture";
    EXPECT_NEAR(seen.y, 0.0f, 1e-4f);
    EXPECT_NEAR(seen.z, -5.0f, 1e-4f) << "still in front of the camera";
    mult_matrix_matrix(&both, scene_camera_packet()->matrix, scene_camera_packet()->matrix_inv);
    expect_matrix(both, mat4(1.0f), "the mirrored inverse stays the inverse");

    // The projection of a view goes to the four cameras and the view to the context.
    viewport_t view;
    view.rect = rect_t{0, 64, 64, 0};
    view.near_plane = 0.5f;
    view.far_plane = 100.0f;
    view.fov = 90.0f;
    scene_set_projection(&view, &rc);
    mat4 projection;
    // The expected matrix comes from the view itself, so this checks that it is handed to the four
    // cameras, not how a projection is computed.
    view.get_matrix(&projection);
    for (pp_camera_u* camera : {scene_camera_packet(), scene_sky_camera_packet(), scene_preview_camera_packet(),
                                scene_sprite_camera_packet()})
        expect_matrix(camera->projection, projection, "projection");
    // Four cameras take the projection but the context is told once. The count covers the whole
    // test, so none of the scene_apply_camera calls may have set a viewport either.
    EXPECT_EQ(rc.count_of("viewport"), 1u);
}

TEST_F(scene_test_t, a_creation_that_fails_fails_the_set_up_and_leaves_nothing)
{
    // The fixture has already set the scene up, so it is taken down first; the creation can then
    // be made to fail by withdrawing the class of one packet.
    scene_teardown();
    unit_system_t::clean_garbage();
    ASSERT_TRUE(usystem->get_bank().unregister_class(kivqpp_paint_u::unit_descriptor));
    message_capture_t local;
    EXPECT_FALSE(scene_setup());
    EXPECT_TRUE(local.has("[scene] Unable to create the scene paint packet.")) << local.all();
    // A set-up that fails half way must let go of what it made, so that callers see either a
    // complete scene or null from the accessors.
    EXPECT_FALSE(scene_is_set_up());
    EXPECT_EQ(scene_camera_packet(), nullptr);
    EXPECT_EQ(scene_sun_light(), nullptr);
    // The class goes back for whatever runs later, and the second set-up shows that a failed one
    // does not stand in the way of another try.
    usystem->get_bank().register_class(kivqpp_paint_u::unit_descriptor);
    EXPECT_TRUE(scene_setup());
}

TEST_F(scene_test_t, cube_faces_turn_the_camera_as_the_table_gives)
{
    const float pi = 3.14159265f;
    auto axis_angle = [](vec3 axis, float angle) {
        quat_t q;
        q.set_axis_angle(axis, angle);
        return q;
    };
    const vec3 x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
    // In a product the right-hand turn acts first. For face 0, a camera looking along -z turns 90
    // degrees about y to -x, and the half turn about z then takes it to +x, which is what the
    // check of face 0 expects.
    const quat_t expected[] = {axis_angle(z, pi) * axis_angle(y, pi / 2), axis_angle(z, pi) * axis_angle(y, -pi / 2),
                               axis_angle(x, pi / 2), axis_angle(x, -pi / 2), axis_angle(x, pi), axis_angle(z, pi)};
    for (int face = 0; face < 6; ++face) {
        quat_t q;
        cube_face_orientation(&q, face);
        // The four components are compared one by one, which is stricter than comparing rotations:
        // q and -q turn alike but would not both pass.
        EXPECT_NEAR(q.w, expected[face].w, 1e-6f) << face;
        EXPECT_NEAR(q.x, expected[face].x, 1e-6f) << face;
        EXPECT_NEAR(q.y, expected[face].y, 1e-6f) << face;
        EXPECT_NEAR(q.z, expected[face].z, 1e-6f) << face;
    }
    // Face 0 looks along +x, face 1 along -x, face 2 up.
    quat_t q;
    cube_face_orientation(&q, 0);
    EXPECT_NEAR(q.get_cartes().x, 1.0f, 1e-5f);
    cube_face_orientation(&q, 1);
    EXPECT_NEAR(q.get_cartes().x, -1.0f, 1e-5f);
    cube_face_orientation(&q, 2);
    EXPECT_NEAR(q.get_cartes().y, 1.0f, 1e-5f);
    quat_t other;
    // The result goes into a second variable so that it can be compared with a fresh face 0 rather
    // than with what q held before.
    cube_face_orientation(&other, 17);
    cube_face_orientation(&q, 0);
    EXPECT_EQ(other, q) << "any other value is face 0";
}

TEST_F(scene_test_t, a_painted_light_leaves_its_master_and_halves_the_colour_bytes)
{
    owner_ptr_t<pp_scene_light_u> painted = light();
    // The sun is made the master first so that painting has something to undo. A light still
    // slaved would have its painted colours replaced at the next copy from the sun.
    painted->set_master(scene_sun_light());
    color_to_parameters(painted.get(), 0xFFFFFFFFu);
    EXPECT_EQ(painted->get_master(), nullptr);
    expect_vec(painted->ambient, vec4(0.5f, 0.5f, 0.5f, 0.5f), "first colour");
    // Here equality is exact: a full byte gives 255 / 510, which is one half with no rounding.
    EXPECT_EQ(painted->ambient[0], 0.5f);
    expect_vec(painted->diffuse, vec4(0, 0, 0, 0), "second colour");
    expect_vec(painted->specular, vec4(0.5f, 0.5f, 0.5f, 1), "third colour");
    expect_vec(painted->environment, vec4(1, 1, 1, 1), "fourth colour");
    EXPECT_EQ(painted->get_direction(), vec3(0, -1, 0));
    color_to_parameters(painted.get(), 0x80402010u);
    // The lowest byte, 0x10, goes to red: 16 / 510 is about 0.031. The highest, 0x80, goes to the
    // fourth component: 128 / 510 is about 0.251.
    expect_vec(painted->ambient, vec4(0x10 / 510.0f, 0x20 / 510.0f, 0x40 / 510.0f, 0x80 / 510.0f), "lowest byte first");
}

TEST_F(scene_test_t, a_marker_loops_its_animation_and_takes_its_light_from_the_paint_colour)
{
    model_t model = skinned_model();
    // Five keys 0.5 s apart span four intervals, a loop of 2 s. The last key repeats the first, so
    // the marker turns on without a jump.
    model.anims = {turn_anim("spin", {0, 90, 180, 270, 0}, 0.5f)};
    load("marker", model);
    owner_ptr_t<test_logic_item_u> item(
        owner_ptr_ret_t<test_logic_item_u>(static_cast<test_logic_item_u*>(usystem->create_unit(test_logic_item_u::unit_descriptor))));
    item->create_marker(string("/model/marker/marker.zmd"), string("/model/marker/spin.zma"), 0xFF2040C0u);
    model_object_u* marker = item->marker.get();
    ASSERT_TRUE(marker) << messages.all();
    pp_scene_light_u* light = item->marker_light.get();
    ASSERT_TRUE(light);
    pp_array_t* packets = marker->get_parameter_packets();
    ASSERT_TRUE(packets);
    EXPECT_EQ(packets->get(1), marker->get_model_packet());
    // Slot 3 holds the marker's own light, while slot 4 is the shared truck light, so headlights
    // still light a marker whose colour is fixed.
    EXPECT_EQ(packets->get(3), light);
    EXPECT_EQ(packets->get(4), scene_truck_light());
    EXPECT_EQ(light->get_master(), nullptr);
    // The paint has red in its third byte, while color_to_parameters reads red from the lowest.
    // The marker therefore needs its red and blue exchanged on the way, and 0x20 ends up in red.
    expect_vec(light->ambient, vec4(0x20 / 510.0f, 0x40 / 510.0f, 0xC0 / 510.0f, 0.5f),
               "the paint colour 0xAARRGGBB, halved");
    // The proto points to the very same array, not to a copy, so a packet exchanged in the array
    // is the one the marker is drawn with.
    EXPECT_EQ(marker->get_proto(0)->params, packets);

    ASSERT_EQ(marker->get_channel_count(), 1u);
    // A reference, so the checks after the loop read the channel as the animation has moved it.
    const model_channel_t& channel = marker->get_channel(0);
    EXPECT_EQ(channel.flags, uint32_t(ANIM_CH_PLAY));
    EXPECT_EQ(channel.blend, 1.0f);
    EXPECT_EQ(channel.target_frame, ANIM_NO_TARGET);
    for (int step = 0; step < 5; ++step)
        marker->advance_animations(0.5f);
    EXPECT_FALSE(marker->is_channel_paused(0));
    // 2.5 s less one loop of 2 s leaves 0.5 s, which is key 1. The frame below is 6 and thus not
    // wrapped to the five keys.
    EXPECT_EQ(channel.key, 1u) << "2.5 s of 0.5 s keys: once round and one on";
    EXPECT_EQ(channel.frame, 6u);

    // A marker made again replaces the first; a model that cannot be had leaves none.
    item->create_marker(string("/model/marker/marker.zmd"), string("/model/marker/spin.zma"), 0xFFFFFFFFu);
    // The marker, light, packets and channel taken above belong to the replaced marker and are not
    // used past this point.
    EXPECT_NE(item->marker.get(), nullptr);
    item->create_marker(string("/model/marker/none.zmd"), string("/model/marker/spin.zma"), 0xFFFFFFFFu);
    // A failed load does not keep the previous marker, so callers have to expect null here.
    EXPECT_EQ(item->marker.get(), nullptr);
    item.clear();
    unit_system_t::clean_garbage();
}

TEST_F(scene_test_t, service_markers_and_the_unload_marker_are_lit_in_the_colours_they_name)
{
    model_t model = skinned_model();
    model.anims = {turn_anim("spin", {0, 90}, 0.5f)};
    load("marker", model);
    owner_ptr_t<test_logic_item_u> item(
        owner_ptr_ret_t<test_logic_item_u>(static_cast<test_logic_item_u*>(usystem->create_unit(test_logic_item_u::unit_descriptor))));
    // Service kinds paint 0xAARRGGBB: the gas station (0xFF4080FF) blue, the hotel
    // (0xFFB02020) red, the truck dealer (0xFF102080) dark blue; each byte halved over 255.
    const struct {
        uint32_t kind;
        vec4 ambient;
        const char* what;
    } kinds[] = {
        {0, vec4(0x40, 0x80, 0xFF, 0xFF) * (1.0f / 510.0f), "gas station: blue"},
        {4, vec4(0x10, 0x20, 0x80, 0xFF) * (1.0f / 510.0f), "truck dealer: dark blue"},
        {5, vec4(0xB0, 0x20, 0x20, 0xFF) * (1.0f / 510.0f), "hotel: red"},
    };
    // One item is reused, and each pass replaces its marker and light, which is why the light is
    // read through the item every time.
    for (const auto& k : kinds) {
        item->create_marker(string("/model/marker/marker.zmd"), string("/model/marker/spin.zma"),
                            service_kind_look(k.kind).paint);
        ASSERT_TRUE(item->marker_light.get()) << k.what;
        expect_vec(item->marker_light->ambient, k.ambient, k.what);
    }
    // The unload marker names its colour as the engine packs it, red in the low byte: red.
    owner_ptr_t<model_object_u> unload;
    owner_ptr_t<pp_scene_light_u> unload_light;
    // This colour is passed on without exchanging red and blue. 0xFF0000FF has 0xFF in its low
    // byte and gives red; read as 0xAARRGGBB it would come out blue.
    create_marker_object(&unload, &unload_light, string("/model/marker/marker.zmd"), string("/model/marker/spin.zma"),
                         0xFF0000FFu);
    ASSERT_TRUE(unload_light.get());
    expect_vec(unload_light->ambient, vec4(0.5f, 0.0f, 0.0f, 0.5f), "unload marker: red");
    // The marker and its light are let go before the collection below, so that they are no longer
    // held when it runs.
    unload.clear();
    unload_light.clear();
    item.clear();
    unit_system_t::clean_garbage();
}
