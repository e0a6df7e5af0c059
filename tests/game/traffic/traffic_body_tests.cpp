// traffic body tests: a spawned AI vehicle's locators from its models, and the traffic trailer behind an attachable one
#include <gtest/gtest.h>

#include "game/models/model_desc.h"
#include "game/models/model_resource.h"
#include "game/physics/physics_actor.h"
#include "game/traffic/traffic.h"
#include "game/vehicle/trailer.h"
#include "tests/game/traffic/traffic_samples.h"
#include "tests/game/vehicle/trailer_samples.h"
#include "tests/game/vehicle/vehicle_sim_fixture.h"

using namespace morva;

namespace {

// The sample truck's models as an AI truck, the sample trailer as the traffic trailer, and a
// traffic manager of the world with every slot free.
class traffic_body_test_t : public vehicle_sim_fixture_t {
protected:
    void SetUp() override
    {
        vehicle_sim_fixture_t::SetUp();
        if (HasFatalFailure())
            return;
        registered = !usystem->find_unit_type(string("traffic")) &&
                     usystem->get_bank().register_class(traffic_u::unit_descriptor);
        trailer_definition = morva_test::load_sample_trailer(usystem, &trailers, messages.all());
        ASSERT_TRUE(trailer_definition);
        ai_truck = make_definition(samples.truck()->model, samples.truck()->fwheel_model);
        traffic.set(usystem->create_unit(traffic_u::unit_descriptor));
        ASSERT_TRUE(traffic);
        morva_test::free_traffic_slots(traffic.get(), ai_truck.get(), trailer_definition);
    }
    void TearDown() override
    {
        traffic.clear();
        ai_truck.clear();
        trailers.clear();
        unit_system_t::clean_garbage();
        if (registered)
            usystem->get_bank().unregister_class(traffic_u::unit_descriptor);
        vehicle_sim_fixture_t::TearDown();
    }
    // An attachable AI truck definition of the sample truck's collision with these models.
    owner_ptr_ret_t<traffic_vehicle_data_u> make_definition(unit_base_t* model, unit_base_t* front_wheel)
    {
        owner_ptr_t<traffic_vehicle_data_u> data;
        data.set(usystem->create_unit(traffic_vehicle_data_u::unit_descriptor));
        data->name.copy(string("ai.truck"));
        data->model = model;
        data->fwheel_model = front_wheel;
        data->collision = samples.truck()->collision;
        data->attachable = true;
        data->speed = 20.0f;
        return owner_ptr_ret_t<traffic_vehicle_data_u>(data.release());
    }
    // Spawns trucks until one comes with a trailer (true) or without (false); null after 8.
    traffic_vehicle_t* spawn_until(bool with_trailer)
    {
        for (int i = 0; i < 8; ++i) {
            traffic_vehicle_t* r = traffic->vehicle(traffic->spawn_vehicle(true));
            if (r && (r->trailer != nullptr) == with_trailer)
                return r;
            if (r)
                traffic->deactivate_vehicle(r->id);
        }
        return nullptr;
    }

    bool registered = false;
    owner_ptr_t<vehicle_storage_u> trailers;
    trailer_vehicle_data_u* trailer_definition = nullptr;
    owner_ptr_t<traffic_vehicle_data_u> ai_truck;
    owner_ptr_t<traffic_u> traffic;
};

TEST_F(traffic_body_test_t, the_body_model_gives_wheels_hitch_and_driver_and_the_front_wheel_its_radius)
{
    traffic_vehicle_t* r = traffic->vehicle(traffic->spawn_vehicle(true));
    ASSERT_NE(r, nullptr) << messages.all();
    // The player's truck definition read the same model's locators on its own.
    const driveable_vehicle_data_u* truck = samples.truck();
    ASSERT_GE(truck->fwheel_positions.count(), 2u);
    ASSERT_GE(truck->rwheel_positions.count(), 2u);
    const unsigned rear = std::min(4u, truck->rwheel_positions.count());
    EXPECT_EQ(r->wheel_count, 2u + rear);
    for (unsigned k = 0; k < 2; ++k)
        morva_test::expect_near_vec(r->wheel_offsets[k], truck->fwheel_positions[k], 1e-5f);
    for (unsigned k = 0; k < 4; ++k)
        morva_test::expect_near_vec(r->wheel_offsets[2 + k],
                                    k < rear ? truck->rwheel_positions[k] : vec3(0.0f, -1.0f, 0.0f), 1e-5f);
    EXPECT_TRUE(r->has_hitch);
    morva_test::expect_near_vec(r->hitch_offset, truck->thook_position, 1e-5f);
    morva_test::expect_near_vec(r->driver_offset, truck->driver_pos, 1e-5f);
    EXPECT_GT(r->wheel_radius, 0.1f);
    EXPECT_LT(r->wheel_radius, 1.0f);
    EXPECT_FALSE(messages.has("Unable to find wheel bb locator.")) << messages.all();
}

TEST_F(traffic_body_test_t, a_body_without_locators_falls_back_and_a_wheel_without_bb_is_reported_once)
{
    // The trailer's model: rear wheels, no front ones, no "hook_t", no "driver"; the trailer
    // again as the "front wheel", which has no "bb".
    owner_ptr_t<traffic_vehicle_data_u> plain(make_definition(trailer_definition->model, trailer_definition->model));
    plain->attachable = false;
    for (unsigned k = 0; k < 3; ++k)
        traffic->truck_choices[k] = plain.get();
    for (int i = 0; i < 2; ++i) {
        traffic_vehicle_t* r = traffic->vehicle(traffic->spawn_vehicle(true));
        ASSERT_NE(r, nullptr) << messages.all();
        morva_test::expect_near_vec(r->wheel_offsets[0], vec3(0.0f, -1.0f, 0.0f), 0.0f);
        morva_test::expect_near_vec(r->wheel_offsets[1], vec3(0.0f, -1.0f, 0.0f), 0.0f);
        EXPECT_EQ(r->wheel_count, std::min(4u, trailer_definition->rwheel_positions.count()));
        EXPECT_FALSE(r->has_hitch);
        morva_test::expect_near_vec(r->hitch_offset, vec3(0.0f, 0.0f, 0.0f), 0.0f);
        morva_test::expect_near_vec(r->driver_offset, vec3(0.0f, 0.0f, 0.0f), 0.0f);
        EXPECT_EQ(r->wheel_radius, 1.0f);
        EXPECT_EQ(r->trailer, nullptr) << "not attachable";
    }
    EXPECT_EQ(messages.count_of("Unable to find wheel bb locator."), 1u) << messages.all();
}

TEST_F(traffic_body_test_t, a_wheel_whose_bb_has_no_height_turns_by_one_metre_said_once)
{
    // The radius divides the distance the wheels turn by: 0 would give no number.
    modelc::model_t flat = wheel_model(true);
    flat.parts[0].locators.back().position[2] = 0.0f;
    write_model("model/flatbb", flat);
    resource_tie_t<model_desc_u> wheel = obtain_model_desc(string("/model/flatbb.zmd"));
    ASSERT_TRUE(wheel) << messages.all();
    owner_ptr_t<traffic_vehicle_data_u> flat_truck(make_definition(samples.truck()->model, wheel.get()));
    for (unsigned k = 0; k < 3; ++k)
        traffic->truck_choices[k] = flat_truck.get();
    for (int i = 0; i < 2; ++i) {
        traffic_vehicle_t* r = traffic->vehicle(traffic->spawn_vehicle(true));
        ASSERT_NE(r, nullptr) << messages.all();
        EXPECT_EQ(r->wheel_radius, 1.0f);
        traffic->deactivate_vehicle(r->id);
    }
    EXPECT_EQ(messages.count_of("The wheel model of the AI vehicle 'ai.truck' has the radius 0 at its bb locator: 1 m "
                                "is used."),
              1u)
        << messages.all();
}

TEST_F(traffic_body_test_t, an_attachable_truck_most_often_pulls_a_hitched_traffic_trailer_of_a_chosen_definition)
{
    traffic_vehicle_t* r = spawn_until(true);
    ASSERT_NE(r, nullptr) << messages.all();
    ASSERT_NE(r->trailer_vehicle, nullptr);
    EXPECT_EQ(r->trailer_vehicle->permanent_vehicle_data.get(), trailer_definition);
    EXPECT_EQ(r->trailer_vehicle->variant, trailer_definition->empty_variant);
    EXPECT_EQ(r->trailer_vehicle->look, trailer_definition->skins[0]);
    ASSERT_TRUE(r->trailer->is_set_up());

    // Spawning puts it 10 m behind the body and hitches it; the vehicle counts longer.
    r->placement = placement_t(vec3(30.0f, 2.0f, 40.0f), quat_t(1.0f, 0.0f, 0.0f, 0.0f));
    r->body_actor->set_world_placement(r->placement);
    const float length = r->length_value;
    traffic->place_trailer(r);
    EXPECT_TRUE(r->trailer->is_attached());
    EXPECT_FLOAT_EQ(r->length_value, length * 1.44f);
    const vec3 behind = r->trailer->get_world_hook() - traffic_u::hitch_point(*r);
    EXPECT_LT(behind.length(), 0.5f) << "its hook at the truck's hitch point";

    // A fixed step takes it along after the hitch point.
    r->placement.position.z -= 0.5f;
    traffic->update(traffic->step_length * 1.01f);
    EXPECT_TRUE(r->trailer->is_attached());

    // Leaving lets the trailer go with the record.
    const uint32_t attached = traffic->attachable_count;
    traffic->deactivate_vehicle(r->id);
    EXPECT_EQ(r->trailer, nullptr);
    EXPECT_EQ(r->trailer_vehicle, nullptr);
    EXPECT_EQ(traffic->attachable_count, attached - 1);

    // Some spawns (one in five) come without a trailer.
    EXPECT_NE(spawn_until(false), nullptr);
}

TEST_F(traffic_body_test_t, a_trailer_definition_without_skins_gives_no_trailer_and_is_reported_once)
{
    trailer_definition->skins.clear();
    for (int i = 0; i < 4; ++i) {
        traffic_vehicle_t* r = traffic->vehicle(traffic->spawn_vehicle(true));
        ASSERT_NE(r, nullptr) << messages.all();
        EXPECT_EQ(r->trailer, nullptr);
        EXPECT_EQ(r->trailer_vehicle, nullptr);
    }
    EXPECT_EQ(messages.count_of("has no skins: no AI truck pulls it"), 1u) << messages.all();
}

}  // namespace
