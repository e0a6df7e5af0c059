// AI vehicles on a display: a sample car drawn by the traffic's model pass through the OpenGL driver plug-in, its paint and its headlight pool read back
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
#include "game/management/item/road_item.h"
#include "game/traffic/traffic.h"
#include "game/vehicle/physics_vehicle_4wheel.h"
#include "game/vehicle/vehicle_data.h"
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

namespace morva {

// A road that counts as built (its segment active) without a segment.
class test_active_road_u : public road_item_u {
    MV_UNIT_CLASS(test_active_road_u, road_item_u)
public:
    bool is_active() const override { return true; }
};

MV_UNIT_DEFINE(test_active_road_u)

}  // namespace morva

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
class traffic_display_test_t : public gfx_host_test_t {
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
        ASSERT_TRUE(oswindow_init(string("traffic display tests"), "", 0));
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
        ASSERT_TRUE(unit_system_t::get_default()->get_bank().register_class(traffic_u::unit_descriptor));
        ASSERT_TRUE(unit_system_t::get_default()->get_bank().register_class(test_active_road_u::unit_descriptor));
        make_traffic();
    }

    void TearDown() override
    {
        traffic.clear();
        road.clear();
        definition.clear();
        truck.clear();
        samples.clear();
        world.clear();
        unit_system_t::clean_garbage();
        morva_test::vehicle_samples_t::register_classes(false);
        {
            bindery_t bindery(BINDERY_UNREGISTER);
            register_vehicle_data_units(bindery);
        }
        unit_system_t::get_default()->get_bank().unregister_class(test_active_road_u::unit_descriptor);
        unit_system_t::get_default()->get_bank().unregister_class(traffic_u::unit_descriptor);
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
        traffic->update_models(false);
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
    owner_ptr_t<traffic_vehicle_data_u> definition;
    owner_ptr_t<traffic_u> traffic;
    owner_ptr_t<road_item_u> road;

    // The sample truck as the AI vehicle of a traffic with every slot free, wearing one colour.
    void make_traffic()
    {
        unit_system_t* system = unit_system_t::get_default();
        definition.set(system->create_unit(traffic_vehicle_data_u::unit_descriptor));
        ASSERT_TRUE(definition);
        definition->name.copy(string("ai.test"));
        definition->model = samples.truck()->model;
        definition->fwheel_model = samples.truck()->fwheel_model;
        definition->rwheel_model = samples.truck()->rwheel_model;
        definition->collision = samples.truck()->collision;
        traffic.set(system->create_unit(traffic_u::unit_descriptor));
        ASSERT_TRUE(traffic);
        for (uint32_t i = 0; i < TRAFFIC_SLOTS; ++i) {
            traffic->vehicles[i].id = i;
            traffic->free_ids[i] = i;
        }
        traffic->free_count = TRAFFIC_SLOTS;
        for (unsigned k = 0; k < 3; ++k)
            traffic->truck_choices[k] = definition.get();
        ASSERT_TRUE(traffic->colours.append(vec4(1.0f, 0.0f, 0.0f, 1.0f)));
        ASSERT_TRUE(traffic->plan.resize(TRAFFIC_SLOTS));
        for (uint32_t i = 0; i < TRAFFIC_SLOTS; ++i)
            ASSERT_TRUE(traffic->plan[i].colours.append(0));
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
