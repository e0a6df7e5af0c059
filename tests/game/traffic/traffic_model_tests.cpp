// traffic model tests: AI vehicles' models after their delay, drawing by detail level, the shadow and headlight quads, wheels, paint, the scene light and the sample AI vehicles' lamps, on the sample models and a recording context
#include <gtest/gtest.h>

#include <cmath>

#include <map>

#include "game/management/item/road_item.h"
#include "game/management/unit_loading.h"
#include "game/models/model_resource.h"
#include "game/models/model_template.h"
#include "game/scene/flare_hookups.h"
#include "game/management/resource_server.h"
#include "game/models/model_object.h"
#include "game/physics/physics_actor.h"
#include "game/scene/effect_packets.h"
#include "game/scene/scene.h"
#include "game/scene/scene_lights.h"
#include "game/scene/shaderlib.h"
#include "game/traffic/traffic.h"
#include "game/vehicle/trailer.h"
#include "game/vehicle/vehicle.h"
#include "mvshared/render/r_matrix.h"
#include "mvshared/render/r_proto.h"
#include "mvshared/render/r_queue.h"
#include "mvshared/render/r_view.h"
#include "tests/game/traffic/traffic_samples.h"
#include "tests/game/vehicle/trailer_samples.h"
#include "tests/game/vehicle/vehicle_sim_fixture.h"

using namespace morva;

namespace {

// Spawns AI vehicles in a traffic manager, runs its model update and drawing pass by hand, and
// checks what they leave behind: model pointers, queue flags, decal counts and vertices, and
// messages. The fixture supplies the definitions, a road, a view and a camera. A test changes the
// definition before it spawns, because spawning already runs the updates that make the models.
// After a drawing pass it reads the queue flags and counts, then flushes the queues so the next
// pass starts with no model marked.
const quat_t IDENTITY(1.0f, 0.0f, 0.0f, 0.0f);

// Holds one traffic manager whose slots share a truck definition and a trailer definition. Changes
// to the definition in a test reach vehicles spawned afterwards.
class traffic_model_test_t : public vehicle_sim_fixture_t {
protected:
    void SetUp() override
    {
        vehicle_sim_fixture_t::SetUp();
        // A fatal assertion in the base SetUp returns from that function alone, so it has to be
        // asked for here before its units are used.
        if (HasFatalFailure())
            return;
        // True only if the type was missing and this call registered it; TearDown unregisters it
        // only in that case, leaving a registration made elsewhere in place.
        registered = !usystem->find_unit_type(string("traffic")) &&
                     usystem->get_bank().register_class(traffic_u::unit_descriptor);
        ASSERT_TRUE(usystem->get_bank().register_class(test_active_road_u::unit_descriptor));
        trailer_definition = morva_test::load_sample_trailer(usystem, &trailers, messages.all());
        ASSERT_TRUE(trailer_definition);
        definition.set(morva_test::make_sample_ai_truck(usystem, samples.truck()));
        ASSERT_TRUE(definition);
        definition->speed = 20.0f;
        traffic.set(usystem->create_unit(traffic_u::unit_descriptor));
        ASSERT_TRUE(traffic);
        morva_test::free_traffic_slots(traffic.get(), definition.get(), trailer_definition);
        // Slot colours: slot i wears colour i % 3.
        ASSERT_TRUE(morva_test::paint_traffic_slots(
            traffic.get(), {vec4(1.0f, 0.0f, 0.0f, 1.0f), vec4(0.0f, 1.0f, 0.0f, 1.0f), vec4(0.0f, 0.0f, 1.0f, 1.0f)}));
        road.set(usystem->create_unit(test_active_road_u::unit_descriptor));
        ASSERT_TRUE(road);

        view.rect = {0.0f, 640.0f, 480.0f, 0.0f};
        view.near_plane = 1.0f;
        view.far_plane = 1600.0f;
        view.fov = 90.0f;
        gfx_view_push(&view);
        // The camera 30 m behind the origin (+z), looking along -z.
        const placement_t camera(vec3(0.0f, 3.0f, 30.0f), IDENTITY);
        // The camera needs both directions: m takes world space to camera space, inverse takes
        // camera space back to the world.
        mat4 m, inverse;
        camera.compute_inverse_matrix(&m);
        camera.compute_matrix(&inverse);
        gfx_camera_load(m, inverse);
    }
    void TearDown() override
    {
        // The order matters: the view pushed in SetUp is popped and the queues emptied while the
        // models still exist, then the owners are cleared and garbage is cleaned, and the classes
        // are unregistered last, so that no unit outlives the registration of its class.
        gfx_view_pop();
        flush();
        traffic.clear();
        road.clear();
        definition.clear();
        trailers.clear();
        unit_system_t::clean_garbage();
        usystem->get_bank().unregister_class(test_active_road_u::unit_descriptor);
        if (registered)
            usystem->get_bank().unregister_class(traffic_u::unit_descriptor);
        vehicle_sim_fixture_t::TearDown();
    }
    // Empties each shader queue, skipping indices without one. The tests count on this to clear
    // the queued flag of the models drawn before.
    static void flush()
    {
        for (unsigned i = 0; i < shaderlib_queue_count(); ++i)
            if (r_queue_t* queue = shaderlib_queue(i))
                gfx_queue_flush(queue);
    }
    // True if at least one part of the model has been queued since the last flush. A missing model
    // gives false as well, so a test expecting false must first assert that the model exists.
    static bool queued(model_object_u* model)
    {
        if (!model)
            return false;
        for (unsigned i = 0; i < model->get_proto_count(); ++i)
            if (model->get_proto(i) && (model->get_proto(i)->flags & R_PROTO_QUEUED))
                return true;
        return false;
    }
    // A spawned vehicle on the road at the position, heading -z, at the detail level, its models
    // made (the delay run out).
    traffic_vehicle_t* spawn(const vec3& at, uint32_t level = 3)
    {
        traffic_vehicle_t* r = traffic->vehicle(traffic->spawn_vehicle(true));
        // EXPECT with a plain return, because the ASSERT macros work only in functions returning
        // void. Callers get null on failure and must check it.
        EXPECT_NE(r, nullptr) << messages.all();
        if (!r)
            return nullptr;
        r->current_item = road.get();
        // All three placements start equal, so the vehicle shows no movement from an earlier
        // place.
        r->placement = r->render_placement = r->previous_placement = placement_t(at, IDENTITY);
        r->direction = vec3(0.0f, 0.0f, -1.0f);
        r->detail_level = level;
        // 0.6 s outlasts the delay of 0.5 s, but models are not made in the call where it runs
        // out; the second call, with no time passing, makes them.
        traffic->update_vehicle_models(0.6f);
        traffic->update_vehicle_models(0.0f);
        return r;
    }

    // A traffic trailer of the sample trailer behind the vehicle, as a spawn makes it.
    void tow(traffic_vehicle_t* r)
    {
        ASSERT_TRUE(morva_test::make_traffic_trailer(usystem, scene(), trailer_definition, r)) << messages.all();
    }

    bool registered = false;
    owner_ptr_t<vehicle_storage_u> trailers;
    // A plain pointer filled together with trailers; use it only while that storage is held.
    trailer_vehicle_data_u* trailer_definition = nullptr;
    owner_ptr_t<traffic_vehicle_data_u> definition;
    owner_ptr_t<traffic_u> traffic;
    owner_ptr_t<road_item_u> road;
    viewport_t view;
};

// Steps the delay down from 0.5 s: 0.2 s is left after the first update, 0.05 s after the second,
// and the third passes zero without making models. The fourth, of only 0.01 s, makes them.
TEST_F(traffic_model_test_t, models_come_after_half_a_second_with_the_slots_paint)
{
    traffic_vehicle_t* r = traffic->vehicle(traffic->spawn_vehicle(true));
    ASSERT_NE(r, nullptr) << messages.all();
    r->current_item = road.get();
    EXPECT_EQ(r->model_delay, 0.5f);
    traffic->update(0.3f);
    EXPECT_FALSE(r->body_model);
    traffic->update(0.15f);
    EXPECT_FALSE(r->body_model) << "0.45 s";
    traffic->update(0.1f);
    EXPECT_FALSE(r->body_model) << "not in the frame the delay runs out";
    traffic->update(0.01f);
    ASSERT_TRUE(r->body_model) << messages.all();
    ASSERT_TRUE(r->paint);
    EXPECT_TRUE(r->paint->use_color);
    // The same rule as in the fixture: a vehicle with id 4 wears colour 4 % 3 = 1, green.
    const vec4 expected = traffic->colours[r->id % 3];
    for (unsigned k = 0; k < 4; ++k)
        EXPECT_EQ(r->paint->color[k], expected[k]);
    EXPECT_TRUE(r->scene_light);
    EXPECT_EQ(r->body_model->get_parameter_packets()->get(PP_SLOT_PAINT), r->paint.get());
    for (uint32_t i = 0; i < r->wheel_count; ++i) {
        ASSERT_TRUE(r->wheel_models[i]) << i;
        EXPECT_EQ(r->wheel_models[i]->get_parameter_packets()->get(PP_SLOT_SCENE_LIGHT), r->scene_light.get());
    }
    // Checked both ways: a driver appears exactly when the vehicle has a hitch and the traffic has
    // a driver model.
    EXPECT_EQ(bool(r->driver_model), r->has_hitch && traffic->driver_model);
}

TEST_F(traffic_model_test_t, detail_levels_decide_what_is_drawn_and_the_mirror_pass_draws_only_the_nearest)
{
    // A low model of its own (the trailer's) tells level 1 apart.
    definition->lod = trailer_definition->model;
    traffic_vehicle_t* r = spawn(vec3(0.0f, 0.0f, 0.0f));
    ASSERT_TRUE(r && r->body_model && r->low_model);
    ASSERT_GE(r->wheel_count, 1u);
    struct case_t {
        uint32_t level;
        bool mirror, body, low, wheels, decals;
    };
    // Level 0 draws nothing, level 1 the low model, levels 2 and 3 the full body with wheels. In
    // the mirror pass level 2 draws nothing and level 3 swaps the body for the low model but keeps
    // its wheels. Decals go with whichever body is drawn.
    for (const case_t& c : {case_t{0, false, false, false, false, false}, case_t{1, false, false, true, false, true},
                            case_t{2, false, true, false, true, true}, case_t{3, false, true, false, true, true},
                            case_t{2, true, false, false, false, false}, case_t{3, true, false, true, true, true}}) {
        r->detail_level = c.level;
        traffic->update_models(c.mirror);
        EXPECT_EQ(queued(r->body_model.get()), c.body) << c.level << c.mirror;
        EXPECT_EQ(queued(r->low_model.get()), c.low) << c.level << c.mirror;
        EXPECT_EQ(queued(r->wheel_models[0].get()), c.wheels) << c.level << c.mirror;
        // One vehicle gives one shadow quad, which is two triangles or 6 indices.
        EXPECT_EQ(traffic->shadow_index_count, c.decals ? 6u : 0u) << c.level << c.mirror;
        flush();
    }
    // An item that is not built hides a driving vehicle.
    owner_ptr_t<road_item_u> plain;
    plain.set(usystem->create_unit(road_item_u::unit_descriptor));
    ASSERT_TRUE(plain);
    r->current_item = plain.get();
    // Level 3 was drawn in the normal pass above, so the missing shadow below comes from the item
    // alone.
    r->detail_level = 3;
    traffic->update_models(false);
    EXPECT_FALSE(r->visible);
    EXPECT_EQ(traffic->shadow_index_count, 0u);
    // The vehicle goes back to the fixture's road before plain is released at the end of the test.
    r->current_item = road.get();
    flush();
}

TEST_F(traffic_model_test_t, a_crashed_car_on_its_side_has_no_decals_and_one_dropped_keeps_only_its_shadow)
{
    traffic_vehicle_t* r = spawn(vec3(0.0f, 0.0f, 0.0f));
    ASSERT_TRUE(r && r->body_actor);
    r->light_flags = TRAFFIC_LIGHT_HEAD;
    traffic->update_models(false);
    EXPECT_EQ(traffic->shadow_index_count, 6u);
    EXPECT_EQ(traffic->headlight_index_count, 6u);
    // The shadow lies 5 cm over the placement, 1.4 box lengths long and 1.5 box widths wide.
    const vec3 a = traffic->shadow_vertices[0].position, d = traffic->shadow_vertices[3].position;
    // Vertices 0 and 3 are opposite corners and the vehicle is not turned, so their differences in
    // z and x are the full length and width. A box 2 m wide and 5 m long would give 3 m and 7 m.
    EXPECT_NEAR(a.y, 0.05f, 1e-5f);
    EXPECT_NEAR(std::fabs(a.z - d.z), 1.4f * r->box_size.z, 1e-3f);
    EXPECT_NEAR(std::fabs(a.x - d.x), 1.5f * r->box_size.x, 1e-3f);
    flush();

    r->state = TRAFFIC_CRASHED;
    quat_t side;
    // A quarter turn about z, the axis of travel, carries the up direction (0, 1, 0) to (-1, 0,
    // 0).
    side.set_axis_angle(vec3(0.0f, 0.0f, 1.0f), 3.14159265f / 2.0f);
    r->body_actor->set_world_placement(placement_t(vec3(0.0f, 0.0f, 0.0f), side));
    steps(1);
    traffic->update_models(false);
    EXPECT_EQ(traffic->shadow_index_count, 0u);
    EXPECT_EQ(traffic->headlight_index_count, 0u);
    flush();

    r->body_actor->set_world_placement(placement_t(vec3(0.0f, -0.3f, 0.0f), IDENTITY));
    // The step before may have left the body falling; without this, that speed would carry it away
    // from the height just set.
    r->body_actor->body_set_linear_velocity(vec3(0.0f, 0.0f, 0.0f));
    steps(1);
    traffic->update_models(false);
    EXPECT_EQ(traffic->shadow_index_count, 6u);
    EXPECT_EQ(traffic->headlight_index_count, 0u);
    flush();
}

TEST_F(traffic_model_test_t, full_buffers_headlights_exactly_and_shadows_drop_the_rest_with_one_message)
{
    for (uint32_t i = 0; i < TRAFFIC_SLOTS; ++i) {
        // Rows of 15, 6 m apart across and 12 m apart in depth: vehicle 17 stands at x = 2 * 6 -
        // 45 = -33, z = -12. Level 1 is enough to get the decals.
        traffic_vehicle_t* r = spawn(vec3(float(i % 15) * 6.0f - 45.0f, 0.0f, -float(i / 15) * 12.0f), 1);
        ASSERT_TRUE(r && r->body_model);
        r->light_flags = TRAFFIC_LIGHT_HEAD;
    }
    traffic->update_models(false);
    // 150 vehicles with one headlight quad each: 150 * 4 = 600 vertices and 150 * 6 = 900 indices.
    EXPECT_EQ(traffic->headlight_vertex_count, 600u);
    EXPECT_EQ(traffic->headlight_index_count, 900u);
    EXPECT_EQ(traffic->shadow_index_count, 900u);
    // Quad q uses 4q, 4q+1, 4q+2, 4q+2, 4q+1, 4q+3; the texture corners never change.
    for (uint32_t q : {0u, 1u, 157u}) {
        // Quad 157 is the last of the 158 shadow places and uses vertices 628 to 631. Its indices
        // must be there although this pass drew only 150 shadows.
        const uint32_t expected[6] = {4 * q, 4 * q + 1, 4 * q + 2, 4 * q + 2, 4 * q + 1, 4 * q + 3};
        for (unsigned k = 0; k < 6; ++k)
            EXPECT_EQ(traffic->decal_indices[6 * q + k], expected[k]) << q;
    }
    // Corner 1 has u and v the other way round in the two kinds of quad, so their texture corners
    // can't be shared.
    EXPECT_EQ(traffic->shadow_vertices[1].u, 0.0f);
    EXPECT_EQ(traffic->shadow_vertices[1].v, 1.0f);
    EXPECT_EQ(traffic->headlight_vertices[1].u, 1.0f);
    EXPECT_EQ(traffic->headlight_vertices[1].v, 0.0f);
    EXPECT_EQ(traffic->headlight_vertices[5].colour, 0xFFFFFFFFu);
    flush();

    // Twenty of them tow trailers: 170 shadows for 158 places, said once in the pass.
    unsigned towing = 0;
    for (uint32_t i = 0; i < traffic->active_count && towing < 20; ++i) {
        traffic_vehicle_t& r = traffic->vehicles[traffic->active_ids[i]];
        tow(&r);
        // An assertion failing inside tow returns from tow alone, so the trailer is checked here
        // before it is placed.
        if (r.trailer) {
            traffic->place_trailer(&r);
            ++towing;
        }
    }
    ASSERT_EQ(towing, 20u) << messages.all();
    // Counted beforehand so that only messages from the next pass are judged.
    const size_t before = messages.count_of("More shadows than the shadow buffer holds");
    traffic->update_models(false);
    // The counts start afresh in each pass. Of the 170 shadows 158 fit, giving 632 vertices and
    // 948 indices; the 12 left over share one message.
    EXPECT_EQ(traffic->shadow_vertex_count, 4u * 158u);
    EXPECT_EQ(traffic->shadow_index_count, 6u * 158u);
    EXPECT_EQ(messages.count_of("More shadows than the shadow buffer holds"), before + 1);
    flush();
}

TEST_F(traffic_model_test_t, even_wheels_turn_by_pi_and_sit_at_their_locators)
{
    traffic_vehicle_t* r = spawn(vec3(0.0f, 0.0f, 0.0f));
    ASSERT_TRUE(r && r->body_model);
    ASSERT_GE(r->wheel_count, 2u);
    r->wheel_angle = 0.0f;
    traffic->update_models(false);
    for (unsigned i = 0; i < 2; ++i) {
        const placement_t& p = r->wheel_models[i]->get_placement_node()->get_relative();
        morva_test::expect_near_vec(p.position, r->wheel_offsets[i], 1e-4f);
        // A half turn sends the x axis to (-1, 0, 0) for even wheels, while odd wheels keep (1, 0,
        // 0).
        const vec3 axis = p.orientation.rotate(vec3(1.0f, 0.0f, 0.0f));
        EXPECT_NEAR(axis.x, i % 2 == 0 ? -1.0f : 1.0f, 1e-4f) << i;
    }
    flush();
}

TEST_F(traffic_model_test_t, wheel_locators_without_a_rear_wheel_model_give_no_wheels_said_once)
{
    definition->rwheel_model = nullptr;
    for (int i = 0; i < 2; ++i) {
        traffic_vehicle_t* r = spawn(vec3(float(i) * 8.0f, 0.0f, 0.0f));
        ASSERT_TRUE(r && r->body_model);
        ASSERT_GT(r->wheel_count, 0u);
        // Goes through the whole array, not just the first wheel_count entries: without the rear
        // model, front wheels are not made either.
        for (const owner_ptr_t<model_object_u>& wheel : r->wheel_models)
            EXPECT_FALSE(wheel);
    }
    traffic->update_models(false);
    // Two vehicles of one definition and a drawing pass together give a single message.
    EXPECT_EQ(messages.count_of("has wheel locators but no front or rear wheel model"), 1u) << messages.all();
    flush();
}

// The sample AI cars' and lorry's lamps, with the sample flares: two lamps each for the head
// lights, brake lights and left and right indicators (bits 1, 2, 4 and 8), all bound to the
// vehicle record's light word.
TEST_F(traffic_model_test_t, the_sample_ai_vehicles_lamps_follow_the_records_light_word)
{
    // Remembers the types registered by this test, so that the end unregisters those and leaves
    // types that were already known.
    std::vector<const unit_descriptor_t*> added;
    for (const unit_descriptor_t* type : {&model_template_u::unit_descriptor, &flare_lamp_u::unit_descriptor,
                                          &flare_blink_u::unit_descriptor, &flare_vehicle_u::unit_descriptor,
                                          &flare_traffic_u::unit_descriptor})
        if (!usystem->find_unit_type(*type->class_name) && usystem->get_bank().register_class(*type))
            added.push_back(type);
    // Follows the registration above, since the units in the file can be created only once their
    // types are known.
    unit_owner_array_t flares;
    ASSERT_TRUE(load_filtered_unit_array(flares, string("/unit/hookup/flares.vkt"), nullptr)) << messages.all();
    for (const char* path : {"/vehicle/ai/van/van.zmd", "/vehicle/ai/sedan/sedan.zmd",
                             "/vehicle/ai/hatchback/hatchback.zmd", "/vehicle/ai/lorry/lorry.zmd"}) {
        SCOPED_TRACE(path);
        resource_tie_t<model_desc_u> model = obtain_model_desc(string(path));
        ASSERT_TRUE(model.get()) << messages.all();
        definition->model = model.get();
        traffic_vehicle_t* r = spawn(vec3(0.0f, 0.0f, 0.0f));
        ASSERT_TRUE(r && r->body_model);
        std::map<uint32_t, unsigned> lamps;
        for (unsigned i = 0; i < r->body_model->get_hookup_count(); ++i) {
            model_hookup_u* hookup = r->body_model->get_hookup(i);
            // Skips empty hookups and other kinds; the static_cast below relies on this check.
            if (!hookup || !unit_system_t::inherits_from(hookup->get_descriptor(), &flare_vehicle_u::unit_descriptor))
                continue;
            const flare_vehicle_u* lamp = static_cast<const flare_vehicle_u*>(hookup);
            // Compares addresses, not values: a lamp tied to the record itself sees later changes
            // of the light word.
            EXPECT_EQ(lamp->lights, &r->light_flags);
            ++lamps[lamp->active_flag];
        }
        EXPECT_EQ(lamps, (std::map<uint32_t, unsigned>{{1u, 2u}, {2u, 2u}, {4u, 2u}, {8u, 2u}}));
        // The vehicle is removed and the definition gets its old model back within the same round,
        // before the local tie to this model ends.
        traffic->deactivate_all();
        traffic->removal_pass();
        definition->model = samples.truck()->model;
    }
    flush();
    flares.clear();
    unit_system_t::clean_garbage();
    for (const unit_descriptor_t* type : added)
        usystem->get_bank().unregister_class(*type);
}

TEST_F(traffic_model_test_t, a_road_in_light_zone_two_blends_to_the_second_tunnel_light_at_factor_one)
{
    // Without this, a missing light would compare equal to a missing master below and the test
    // could pass for nothing.
    ASSERT_NE(scene_tunnel_light(1), nullptr);
    world->resource_server.set(usystem->create_unit(resource_server_u::unit_descriptor));
    ASSERT_TRUE(world->resource_server);
    ASSERT_TRUE(world->resource_server->railings.resize(1));
    // The road's left railing is index 0, and that entry's value 2 is the zone the road reports.
    // Zones count from one here and lights from zero, so zone 2 means scene_tunnel_light(1).
    world->resource_server->railings[0].value = 2;
    road->left.railing = 0;
    ASSERT_EQ(road->get_light_zone(), 2u);
    traffic_vehicle_t* r = spawn(vec3(0.0f, 0.0f, 0.0f), 2);
    ASSERT_TRUE(r && r->scene_light);
    // Waits for both conditions, because a blend that has not begun also reports no blending. The
    // limit of 200 rounds of 0.1 s, 20 s in all, keeps a blend that never ends from hanging the
    // test; the checks after the loop catch that case.
    for (int i = 0; i < 200 && (r->scene_light->is_blending() || r->scene_light->get_master() != scene_tunnel_light(1));
         ++i)
        traffic->update_scene_light(r, 0.1f);
    EXPECT_EQ(r->scene_light->get_master(), scene_tunnel_light(1));
    EXPECT_FALSE(r->scene_light->is_blending());
    EXPECT_FLOAT_EQ(r->scene_light->get_factor(), 1.0f);
    world->resource_server.clear();
}

}  // namespace
