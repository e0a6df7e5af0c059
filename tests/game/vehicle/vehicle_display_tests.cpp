// vehicles on a display: the sample truck set up in a scene and drawn with its visual models through the OpenGL driver plug-in, read back
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "drivers/gfxcommon/r_device.h"
#include "game/management/base_ctrl.h"
#include "game/models/model_object.h"
#include "game/physics/physics_actor.h"
#include "game/scene/scene.h"
#include "game/scene/shaderlib.h"
#include "game/vehicle/physics_vehicle_4wheel.h"
#include "host_api/host_api_exports.h"
#include "host_api/oswindow.h"
#include "morvane/gfx_frontend.h"
#include "mvcore/matrix_c/matrix_kernels.h"
#include "mvcore/mvutils/ufs/dir_device.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvshared/app/common_usystem.h"
#include "mvshared/bindery/bindery.h"
#include "mvshared/mvshared_init.h"
#include "mvshared/render/effect_manager.h"
#include "mvshared/render/r_queue.h"
#include "mvshared/render/r_view.h"
#include "platform/dl/dl.h"
#include "tests/game/module/game_host_binding.h"
#include "tests/game/vehicle/vehicle_samples.h"
#include "tests/gfxcommon/gfx_test_support.h"
#include "tests/test_paths.h"

using namespace morva;

namespace {

constexpr int SIZE = 64;
constexpr float FOV = 60.0f;

struct colour_t {
    int r = 0, g = 0, b = 0;
};

// The real host with the OpenGL driver and image loader plug-ins, the sample data mounted,
// a 64 x 64 window with a render context, the shader library and model loaders started as
// the game module starts them, the scene set up, the sample vehicles loaded and a world
// container with its physics world.
class vehicle_display_test_t : public gfx_host_test_t {
protected:
    void SetUp() override
    {
        gfx_host_test_t::SetUp();
        matrix_kernels_set_generic();
        setenv("SDL_VIDEODRIVER", "x11", 0);
        data = std::make_unique<dir_device_t>(test_path("MORVA_DATA_DIR"), false);
        ASSERT_TRUE(ufs_mount_device(data.get(), "", 50));
        generated = std::make_unique<dir_device_t>(test_path("MORVA_GEN_DIR"), false);
        ASSERT_TRUE(ufs_mount_device(generated.get(), "", 51));
        mvshared_startup();
        gfx_startup();
        ASSERT_TRUE(oswindow_init(string("vehicle display tests"), "", 0));
        ASSERT_NE(dll_register(string("../run/lib/ogldrv")), nullptr) << m_messages.all();
        ASSERT_NE(dll_register(string("../run/lib/loaders")), nullptr) << m_messages.all();
        gfx_init_devices();
        window = oswindow_create(OSWINDOW_MAIN, string(""), 0, SIZE, SIZE, false);
        ASSERT_NE(window, nullptr);
        r_driver_t* driver = gfx_driver_enum(string("ogldrv"));
        ASSERT_NE(driver, nullptr);
        device = gfx_device_get(driver, 0);
        ASSERT_TRUE(device && gfx_device_init(device)) << m_messages.all();
        gfx_set_rendering_device(device);
        r_pixelformat_request_t request{};
        request.color_bits = 32;
        request.depth_bits = 24;
        request.draw_to_window = true;
        request.double_buffer = true;
        int32_t format = 0;
        ASSERT_TRUE(gfx_pixelformat_choose(device, &request, &format));
        context = gfx_fbuffer_create(device, window, format);
        ASSERT_NE(context, nullptr);

        game_bind_host(plat::dl_program());
        ASSERT_TRUE(common_create_usystem());
        ASSERT_TRUE(shaderlib_alloc_queues());
        ASSERT_TRUE(shaderlib_init());
        ASSERT_TRUE(shaderlib_register_units());
        ASSERT_TRUE(register_model_units());
        ASSERT_TRUE(model_register_loaders());
        ASSERT_TRUE(scene_setup()) << m_messages.all();
        scene_sun_light()->ambient = vec4(0.2f, 0.2f, 0.2f, 0.0f);
        scene_sun_light()->diffuse = vec4(0.7f, 0.7f, 0.7f, 0.0f);
        scene_sun_light()->specular = vec4(0.0f, 0.0f, 0.0f, 0.0f);
        scene_sun_light()->set_direction(vec3(-1.0f, -0.5f, -0.3f));
        view.rect = rect_t{0.0f, float(SIZE), float(SIZE), 0.0f};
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

    void TearDown() override
    {
        truck.clear();
        samples.clear();
        world.clear();
        unit_system_t::clean_garbage();
        morva_test::vehicle_samples_t::register_classes(false);
        {
            bindery_t bindery(BINDERY_UNREGISTER);
            register_vehicle_data_units(bindery);
        }
        for (unsigned i = 0; i < shaderlib_queue_count(); ++i)
            if (r_queue_t* queue = shaderlib_queue(i))
                gfx_queue_flush(queue);
        scene_teardown();
        unit_system_t::clean_garbage();
        model_free_unreferenced();
        model_unregister_loaders();
        r_effect_shutdown();
        shaderlib_unregister_units();
        shaderlib_free_queues();
        if (context)
            gfx_fbuffer_destroy(context);
        if (device) {
            gfx_set_rendering_device(nullptr);
            gfx_device_shutdown(device);
        }
        gfx_shutdown_devices();
        process_terminate_all();
        run_until_empty();
        mvshared_shutdown();
        oswindow_shutdown();
        gfx_teardown();
        common_destroy_usystem();
        if (generated)
            ufs_unmount_device(generated.get());
        if (data)
            ufs_unmount_device(data.get());
        gfx_host_test_t::TearDown();
    }

    bool use_path(gfx_path_t wanted)
    {
        if (!gfx_is_path_available(device, wanted))
            return false;
        r_effect_shutdown();
        r_effect_init(context, wanted);
        path = wanted;
        return true;
    }

    // One frame from the camera: the vehicle's update_visual over the clear colour, read
    // back (rows from the bottom up).
    std::vector<uint8_t> draw_frame(const placement_t& camera)
    {
        std::vector<uint8_t> pixels(SIZE * SIZE * 3);
        context->make_current();
        gfx_begin_frame(device);
        context->begin_scene(path);
        scene_set_projection(&view, context);
        gfx_view_push(&view);
        scene_apply_camera(camera, context, false, false, false);
        context->clear_color(vec_t<float, 4>(0.1f, 0.2f, 0.6f, 1.0f));
        context->clear(true, true, false);
        truck->update_model();
        truck->update_visual();
        shaderlib_queue_render_and_flush(context);
        gfx_view_pop();
        context->end_scene();
        rect_t all{0.0f, float(SIZE), float(SIZE), 0.0f};
        EXPECT_TRUE(gfx_get_image(device, &all, pixels.data()));
        gfx_end_frame(device);
        gfx_swapbuffers(context);
        return pixels;
    }

    // The pixel a world point lands on (camera looking along its own -z, horizontal field
    // of view FOV over a square view).
    static bool project(const placement_t& camera, const vec3& point, int* x, int* y)
    {
        quat_t inverse = camera.orientation;
        inverse.invert();
        const vec3 local = inverse.rotate(point - camera.position);
        if (local.z >= -0.1f)
            return false;
        const float t = std::tan(FOV * 3.14159265f / 360.0f);
        const float nx = local.x / -local.z / t, ny = local.y / -local.z / t;
        *x = int((nx + 1.0f) * 0.5f * SIZE);
        *y = int((ny + 1.0f) * 0.5f * SIZE);
        return *x >= 0 && *x < SIZE && *y >= 0 && *y < SIZE;
    }
    static colour_t at(const std::vector<uint8_t>& pixels, int x, int y)
    {
        const size_t i = (size_t(y) * SIZE + size_t(x)) * 3;
        return colour_t{pixels[i], pixels[i + 1], pixels[i + 2]};
    }
    static bool is_background(const colour_t& c)
    {
        return std::abs(c.r - 26) <= 3 && std::abs(c.g - 51) <= 3 && std::abs(c.b - 153) <= 3;
    }

    std::unique_ptr<dir_device_t> data;
    std::unique_ptr<dir_device_t> generated;
    oswindow_t* window = nullptr;
    r_device_t* device = nullptr;
    r_context_t* context = nullptr;
    gfx_path_t path = 0;
    viewport_t view;
    morva_test::vehicle_samples_t samples;
    owner_ptr_t<base_ctrl_u> world;
    owner_ptr_t<physics_vehicle_4wheel_u> truck;
};

TEST_F(vehicle_display_test_t, the_sample_truck_shows_its_body_and_its_four_wheels)
{
    truck.set(unit_system_t::get_default()->create_unit(physics_vehicle_4wheel_u::unit_descriptor));
    ASSERT_TRUE(truck);
    ASSERT_TRUE(truck->setup(world->physics_scene, samples.make_owned(samples.truck()))) << m_messages.all();
    quat_t turn;
    turn.set(ypr_t(20.0f, 0.0f, 0.0f));
    truck->set_placement(placement_t(vec3(0.0f, 0.0f, 0.0f), turn));
    truck->set_steering(0.6f);

    // From the truck's right and above it, looking down at it.
    quat_t look;
    look.set(ypr_t(90.0f, -20.0f, 0.0f));
    const placement_t camera(vec3(11.0f, 5.0f, 0.0f), look);
    std::vector<vec3> centres;
    const placement_t body = truck->body->get_world_placement2();
    centres.push_back(body.position + body.orientation.rotate(truck->body->get_centre_offset()));
    for (unsigned i = 0; i < VEHICLE_WHEELS; ++i)
        centres.push_back(truck->get_wheel_visual_placement(i).position);

    for (gfx_path_t wanted : {5, 1}) {
        SCOPED_TRACE(wanted);
        ASSERT_TRUE(use_path(wanted));
        const std::vector<uint8_t> pixels = draw_frame(camera);
        for (size_t n = 0; n < centres.size(); ++n) {
            SCOPED_TRACE(n);
            int x = 0, y = 0;
            ASSERT_TRUE(project(camera, centres[n], &x, &y));
            const colour_t c = at(pixels, x, y);
            EXPECT_FALSE(is_background(c)) << x << ", " << y << ": " << c.r << " " << c.g << " " << c.b;
        }
        EXPECT_TRUE(is_background(at(pixels, 0, SIZE - 1))) << "the clear colour around it";
    }
    EXPECT_FALSE(m_messages.has("[r_effect")) << m_messages.all();
    EXPECT_FALSE(m_messages.has("[model]")) << m_messages.all();
    EXPECT_FALSE(m_messages.has("[phys]")) << m_messages.all();
}

}  // namespace
