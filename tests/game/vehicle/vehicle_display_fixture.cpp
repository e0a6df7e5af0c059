// test support: the display host with the model loaders, the scene under a plain sun, the sample vehicles and a world with its physics, for drawing vehicles
#include "tests/game/vehicle/vehicle_display_fixture.h"

#include <cmath>
#include <string>

#include "game/scene/scene.h"
#include "game/vehicle/vehicle_storage.h"
#include "mvshared/bindery/bindery.h"

using namespace morva;

// Builds the drawing scene in layers: the display host, the services, the light and view, the
// vehicle classes, then the samples and the physics world. drop_drawn releases them again, ending
// with the host. draw_frame puts the test's vehicles between the start and end of a camera frame,
// and project works out the pixel a world point should land on, so a test can look it up in the
// frame read back.
void sample_vehicles_display_test_t::SetUp()
{
    model_scene_display_test_t::SetUp();
    if (HasFatalFailure())
        return;
    start_services();
    scene_sun_light()->ambient = vec4(0.2f, 0.2f, 0.2f, 0.0f);
    scene_sun_light()->diffuse = vec4(0.7f, 0.7f, 0.7f, 0.0f);
    scene_sun_light()->specular = vec4(0.0f, 0.0f, 0.0f, 0.0f);
    scene_sun_light()->set_direction(vec3(-1.0f, -0.5f, -0.3f));
    view.near_plane = 0.5f;
    view.far_plane = 200.0f;
    view.fov = FOV;

    bindery_t bindery(BINDERY_REGISTER);
    register_vehicle_data_units(bindery);
    morva_test::vehicle_samples_t::register_classes(true);
    std::string why;
    ASSERT_TRUE(samples.load(&why)) << why << m_messages.all();
    world.set(unit_system_t::get_default()->create_unit(base_ctrl_u::unit_descriptor));
    ASSERT_TRUE(world);
    world->setup_physics_world();
    ASSERT_NE(world->physics_scene, nullptr);
}

void sample_vehicles_display_test_t::drop_drawn()
{
    samples.clear();
    world.clear();
    // Runs while the vehicle classes are still registered; the unregistering comes after it.
    unit_system_t::clean_garbage();
    morva_test::vehicle_samples_t::register_classes(false);
    {
        bindery_t bindery(BINDERY_UNREGISTER);
        register_vehicle_data_units(bindery);
    }
    stop_services();
    model_scene_display_test_t::drop_drawn();
}

std::vector<uint8_t> sample_vehicles_display_test_t::draw_frame(const placement_t& camera)
{
    begin_camera_frame(camera);
    queue_vehicles();
    return end_camera_frame();
}

bool sample_vehicles_display_test_t::project(const placement_t& camera, const vec3& point, int* x, int* y)
{
    quat_t inverse = camera.orientation;
    inverse.invert();
    const vec3 local = inverse.rotate(point - camera.position);
    // Keeps the divisor below at 0.1 or more; a refused point leaves x and y unwritten.
    if (local.z >= -0.1f)
        return false;
    // Tangent of half the view angle: 30 degrees gives 0.577, so local (1, 0, -2) has nx = 0.5 /
    // 0.577 = 0.866.
    const float t = std::tan(FOV * 3.14159265f / 360.0f);
    const float nx = local.x / -local.z / t, ny = local.y / -local.z / t;
    *x = int((nx + 1.0f) * 0.5f * SIZE);
    *y = int((ny + 1.0f) * 0.5f * SIZE);
    return *x >= 0 && *x < SIZE && *y >= 0 && *y < SIZE;
}
