// AI vehicles on a display: a sample car drawn by the traffic's model pass through the OpenGL driver plug-in, its paint and its headlight pool read back
#include <gtest/gtest.h>

#include <vector>

#include "game/models/model_object.h"
#include "game/physics/physics_actor.h"
#include "game/scene/effect_packets.h"
#include "tests/game/traffic/traffic_samples.h"
#include "tests/game/vehicle/vehicle_display_fixture.h"

using namespace morva;

namespace {

// The shared vehicle display host with the traffic and test road classes registered and a
// traffic whose AI vehicles are the sample truck.
class traffic_display_test_t : public sample_vehicles_display_test_t {
protected:
    traffic_display_test_t() : sample_vehicles_display_test_t("traffic display tests") {}

    void SetUp() override
    {
        sample_vehicles_display_test_t::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(unit_system_t::get_default()->get_bank().register_class(traffic_u::unit_descriptor));
        ASSERT_TRUE(unit_system_t::get_default()->get_bank().register_class(test_active_road_u::unit_descriptor));
        make_traffic();
    }

    void drop_drawn() override
    {
        traffic.clear();
        road.clear();
        definition.clear();
        sample_vehicles_display_test_t::drop_drawn();
        unit_system_t::get_default()->get_bank().unregister_class(test_active_road_u::unit_descriptor);
        unit_system_t::get_default()->get_bank().unregister_class(traffic_u::unit_descriptor);
    }

    // The traffic's models.
    void queue_vehicles() override { traffic->update_models(false); }

    owner_ptr_t<traffic_vehicle_data_u> definition;
    owner_ptr_t<traffic_u> traffic;
    owner_ptr_t<road_item_u> road;

    // The sample truck as the AI vehicle of a traffic with every slot free, wearing one colour.
    void make_traffic()
    {
        unit_system_t* system = unit_system_t::get_default();
        definition.set(morva_test::make_sample_ai_truck(system, samples.truck()));
        ASSERT_TRUE(definition);
        traffic.set(system->create_unit(traffic_u::unit_descriptor));
        ASSERT_TRUE(traffic);
        morva_test::free_traffic_slots(traffic.get(), definition.get());
        ASSERT_TRUE(morva_test::paint_traffic_slots(traffic.get(), {vec4(1.0f, 0.0f, 0.0f, 1.0f)}));
        road.set(system->create_unit(test_active_road_u::unit_descriptor));
        ASSERT_TRUE(road);
    }
    // A vehicle at the origin heading -z, drawn at full detail, its models made.
    traffic_vehicle_t* spawn()
    {
        traffic_vehicle_t* r = traffic->vehicle(traffic->spawn_vehicle(true));
        EXPECT_NE(r, nullptr) << m_messages.all();
        if (!r)
            return nullptr;
        r->current_item = road.get();
        r->placement = r->render_placement = placement_t(vec3(0.0f, 0.0f, 0.0f), quat_t(1.0f, 0.0f, 0.0f, 0.0f));
        r->direction = vec3(0.0f, 0.0f, -1.0f);
        r->detail_level = 3;
        traffic->update_vehicle_models(0.6f);
        traffic->update_vehicle_models(0.0f);
        EXPECT_TRUE(r->body_model) << m_messages.all();
        return r;
    }
    static int brightness(const std::vector<uint8_t>& pixels, int y0, int y1)
    {
        int sum = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < SIZE; ++x) {
                const colour_t c = at(pixels, x, y);
                sum += c.r + c.g + c.b;
            }
        return sum;
    }
};

TEST_F(traffic_display_test_t, a_sample_car_shows_its_paint_at_its_centre)
{
    traffic_vehicle_t* r = spawn();
    ASSERT_TRUE(r && r->paint);
    // From behind it and above, looking along -z.
    quat_t look;
    look.set(ypr_t(0.0f, -15.0f, 0.0f));
    const placement_t camera(vec3(0.0f, 4.0f, 14.0f), look);
    int x = 0, y = 0;
    ASSERT_TRUE(project(camera, r->render_placement.position + r->body_actor->get_centre_offset(), &x, &y));
    for (gfx_path_t wanted : {5, 1}) {
        SCOPED_TRACE(wanted);
        ASSERT_TRUE(use_path(wanted));
        r->paint->color = vec4(1.0f, 0.0f, 0.0f, 1.0f);
        const std::vector<uint8_t> red = draw_frame(camera);
        r->paint->color = vec4(0.0f, 0.0f, 1.0f, 1.0f);
        const std::vector<uint8_t> blue = draw_frame(camera);
        // The pixels the paint turns: redder in the red frame, bluer in the blue one.
        int painted = 0, sx = 0, sy = 0;
        for (int py = 0; py < SIZE; ++py)
            for (int px = 0; px < SIZE; ++px) {
                const colour_t a = at(red, px, py), b = at(blue, px, py);
                if (a.r > b.r + 20 && b.b > a.b + 20) {
                    ++painted;
                    sx += px;
                    sy += py;
                }
            }
        ASSERT_GT(painted, 20);
        // On the body's centre line, below its centre's height (the painted cab and sides).
        EXPECT_NEAR(float(sx) / float(painted), float(x), 3.0f);
        EXPECT_LT(float(sy) / float(painted), float(y));
        EXPECT_GT(float(sy) / float(painted), float(y) - 16.0f);
        const colour_t c = at(red, sx / painted, sy / painted);
        EXPECT_GT(c.r, c.b) << c.r << " " << c.g << " " << c.b;
    }
    EXPECT_FALSE(m_messages.has("[r_effect")) << m_messages.all();
}

TEST_F(traffic_display_test_t, at_night_its_headlight_pool_makes_the_road_ahead_brighter)
{
    traffic_vehicle_t* r = spawn();
    ASSERT_TRUE(r);
    // Above and behind the car, looking down the road ahead of it.
    quat_t look;
    look.set(ypr_t(0.0f, -30.0f, 0.0f));
    const placement_t camera(vec3(0.0f, 12.0f, 6.0f), look);
    for (gfx_path_t wanted : {5, 1}) {
        SCOPED_TRACE(wanted);
        ASSERT_TRUE(use_path(wanted));
        r->light_flags = 0;
        const std::vector<uint8_t> dark = draw_frame(camera);
        r->light_flags = TRAFFIC_LIGHT_HEAD;
        const std::vector<uint8_t> lit = draw_frame(camera);
        EXPECT_EQ(traffic->headlight_index_count, 6u);
        // The upper half of the picture shows the road ahead of the car.
        EXPECT_GT(brightness(lit, SIZE / 2, SIZE), brightness(dark, SIZE / 2, SIZE) + 500);
    }
    EXPECT_FALSE(m_messages.has("[Traffic]")) << m_messages.all();
}

}  // namespace
