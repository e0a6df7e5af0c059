// models on a display: the sample truck, trailer and marker drawn as model objects through the OpenGL driver plug-in and read back
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "drivers/gfxcommon/r_device.h"
#include "game/management/item/registrable_item.h"
#include "game/models/model_object.h"
#include "game/scene/scene.h"
#include "game/scene/shaderlib.h"
#include "host_api/host_api_exports.h"
#include "host_api/oswindow.h"
#include "morvane/gfx_frontend.h"
#include "mvcore/matrix_c/matrix_kernels.h"
#include "mvcore/mvutils/ufs/dir_device.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvshared/app/common_usystem.h"
#include "mvshared/mvshared_init.h"
#include "mvshared/render/effect_manager.h"
#include "mvshared/render/r_queue.h"
#include "mvshared/render/r_view.h"
#include "platform/dl/dl.h"
#include "tests/game/game_host_binding.h"
#include "tests/gfxcommon/gfx_test_support.h"
#include "tests/test_paths.h"

using namespace morva;

namespace {

// Draws sample models through the OpenGL driver into a small window and judges the pixels read
// back. SetUp brings up files, window, device, game units and scene in the order they need each
// other, and TearDown releases the drawn objects and the scene before the device. A test gets a
// model from object, picks a render path with use_path, and then calls draw_frame, which draws
// with the path last picked. Colours are compared with tolerances or with each other, since exact
// shades can differ between drivers.
constexpr int SIZE = 64;

// A registrable item that only shows a marker.
class marker_item_u : public registrable_item_u {
    MV_UNIT_CLASS(marker_item_u, registrable_item_u)
public:
    uint32_t get_type() const override { return KIT_company; }
    string get_type_name() const override { return "Marker"; }
    uint32_t get_tree_index() const override { return 1; }
    // With a node count of 0 no index is valid, so get_node answers null whatever it is asked for.
    uint32_t get_node_count() const override { return 0; }
    node_item_u* get_node(uint32_t) const override { return nullptr; }
};

}  // namespace

MV_UNIT_DEFINE(marker_item_u)

namespace {

struct colour_t {
    int r = 0, g = 0, b = 0;
};

std::string text(const colour_t& c)
{
    return std::to_string(c.r) + " " + std::to_string(c.g) + " " + std::to_string(c.b);
}

// The real host with the OpenGL driver and image loader plug-ins, the sample data mounted
// under a scratch folder, a 64 x 64 window with a render context, the shader library and
// the model loaders started as the game module starts them, and the scene set up.
class model_display_test_t : public gfx_host_test_t {
protected:
    void SetUp() override
    {
        gfx_host_test_t::SetUp();
        matrix_kernels_set_generic();
        // The final 0 leaves a value that is already set alone, so the environment can still
        // choose another video driver.
        setenv("SDL_VIDEODRIVER", "x11", 0);
        // The file system is given a plain pointer to each device, so the fixture keeps both alive
        // and TearDown unmounts them before its members are destroyed.
        data = std::make_unique<dir_device_t>(test_path("MORVA_DATA_DIR"), false);
        ASSERT_TRUE(ufs_mount_device(data.get(), "", 50));
        generated = std::make_unique<dir_device_t>(test_path("MORVA_GEN_DIR"), false);
        ASSERT_TRUE(ufs_mount_device(generated.get(), "", 51));
        mvshared_startup();
        gfx_startup();
        ASSERT_TRUE(oswindow_init(string("model display tests"), "", 0));
        // Both plug-ins are registered before gfx_init_devices, and the driver is looked up by
        // name only after it.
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
        // The unit system must exist before the shader library and the models can register their
        // units in it. The scene is set up last, when the context, the shaders and the loaders are
        // all in place.
        ASSERT_TRUE(common_create_usystem());
        ASSERT_TRUE(shaderlib_alloc_queues());
        ASSERT_TRUE(shaderlib_init());
        ASSERT_TRUE(shaderlib_register_units());
        ASSERT_TRUE(register_model_units());
        ASSERT_TRUE(model_register_loaders());
        ASSERT_TRUE(scene_setup()) << m_messages.all();

        // The sun from the right, above and in front of the camera; no head-light.
        scene_sun_light()->ambient = vec4(0.1f, 0.1f, 0.1f, 0.0f);
        scene_sun_light()->diffuse = vec4(0.7f, 0.7f, 0.7f, 0.0f);
        scene_sun_light()->specular = vec4(0.0f, 0.0f, 0.0f, 0.0f);
        // The vector is the way the light travels. It runs mostly towards -x, so it falls on the
        // side of the models that side_view looks at.
        scene_sun_light()->set_direction(vec3(-1.0f, -0.5f, -0.3f));
        // Black diffuse and specular colours keep this light from adding to the shades the tests
        // measure.
        scene_truck_light()->diffuse = vec4(0.0f, 0.0f, 0.0f, 0.0f);
        scene_truck_light()->specular = vec4(0.0f, 0.0f, 0.0f, 0.0f);
        view.rect = rect_t{0.0f, float(SIZE), float(SIZE), 0.0f};
        view.near_plane = 0.5f;
        view.far_plane = 200.0f;
        view.fov = 60.0f;
    }

    void TearDown() override
    {
        // The queues are emptied while the objects whose drawing they may still hold are alive.
        for (unsigned i = 0; i < shaderlib_queue_count(); ++i)
            if (r_queue_t* queue = shaderlib_queue(i))
                gfx_queue_flush(queue);
        objects.clear();
        item.clear();
        // Garbage is collected twice: here for the test's own objects, and again after
        // scene_teardown for the units the scene let go. Only then can model_free_unreferenced
        // find the models without users.
        unit_system_t::clean_garbage();
        scene_teardown();
        unit_system_t::clean_garbage();
        model_free_unreferenced();
        model_unregister_loaders();
        r_effect_shutdown();
        shaderlib_unregister_units();
        shaderlib_free_queues();
        // A failed ASSERT ends SetUp early but TearDown still runs, so context and device can be
        // null here, and so can the two file devices further down.
        if (context)
            gfx_fbuffer_destroy(context);
        if (device) {
            // The device is unset as the rendering device first, so that no shut-down device stays
            // current.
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
        // An unavailable path leaves both the current path and the effects as they were.
        if (!gfx_is_path_available(device, wanted))
            return false;
        path = wanted;
        // Effects are initialised for one context and path, so a change of path shuts them down
        // and starts them again.
        r_effect_shutdown();
        r_effect_init(context, path);
        return true;
    }

    // An object of the sample model with the scene's packets (and its own model packet).
    model_object_u* object(const char* model_path, const char* variant = "default")
    {
        // The checks here are EXPECT with an explicit return, because a gtest ASSERT can only be
        // used in a function that returns void.
        resource_tie_t<model_desc_u> desc = obtain_model_desc(string(model_path));
        EXPECT_TRUE(desc) << m_messages.all();
        if (!desc)
            return nullptr;
        objects.emplace_back(desc->create_object("default", variant, nullptr, false));
        // The vector keeps the ownership, so the plain pointer returned is good until TearDown
        // clears the vector, also when more objects are added.
        model_object_u* made = objects.back().get();
        EXPECT_TRUE(made && model_object_use_scene_packets(made)) << m_messages.all();
        return made;
    }

    // One frame from the camera: the objects over a blue background, read back.
    std::vector<uint8_t> draw_frame(const placement_t& camera, std::initializer_list<model_object_u*> drawn)
    {
        // Three bytes per pixel with no gap between rows: a row is 64 * 3 = 192 bytes and the
        // whole image 12288.
        std::vector<uint8_t> pixels(SIZE * SIZE * 3);
        context->make_current();
        gfx_begin_frame(device);
        context->begin_scene(path);
        scene_set_projection(&view, context);
        gfx_view_push(&view);
        scene_apply_camera(camera, context, false, false, false);
        context->clear_color(vec_t<float, 4>(0.1f, 0.2f, 0.6f, 1.0f));
        context->clear(true, true, false);
        for (model_object_u* o : drawn) {
            EXPECT_TRUE(o->is_visible());
            o->draw();
        }
        // The queued drawing is rendered here, so this has to come before the view is popped, the
        // scene ended and the image read.
        shaderlib_queue_render_and_flush(context);
        gfx_view_pop();
        context->end_scene();
        rect_t all{0.0f, float(SIZE), float(SIZE), 0.0f};
        // The image is read before the swap, because the contents of the back buffer are undefined
        // after it.
        EXPECT_TRUE(gfx_get_image(device, &all, pixels.data()));
        gfx_end_frame(device);
        gfx_swapbuffers(context);
        return pixels;
    }

    static colour_t at(const std::vector<uint8_t>& pixels, int x, int y)
    {
        // Row y begins after y * 64 pixels, so (1, 1) starts at byte (64 + 1) * 3 = 195. Both
        // coordinates must be within 0 .. 63; they are not checked.
        const size_t i = (size_t(y) * SIZE + size_t(x)) * 3;
        return colour_t{pixels[i], pixels[i + 1], pixels[i + 2]};
    }
    static colour_t centre(const std::vector<uint8_t>& pixels) { return at(pixels, SIZE / 2, SIZE / 2); }
    static bool is_background(const colour_t& c)
    {
        // This is the clear colour of draw_frame as bytes: 0.1 * 255 = 25.5, 0.2 * 255 = 51 and
        // 0.6 * 255 = 153, with 3 either way for rounding. The two have to be changed together.
        return std::abs(c.r - 26) <= 3 && std::abs(c.g - 51) <= 3 && std::abs(c.b - 153) <= 3;
    }

    // 10 m to the truck's right, looking at its side (the camera looks along -x).
    static placement_t side_view(float height, float along)
    {
        quat_t turn;
        turn.set(ypr_t(90.0f, 0.0f, 0.0f));
        return placement_t(vec3(10.0f, height, along), turn);
    }

    std::unique_ptr<dir_device_t> data;
    std::unique_ptr<dir_device_t> generated;
    oswindow_t* window = nullptr;
    r_device_t* device = nullptr;
    r_context_t* context = nullptr;
    // Stays 0 until use_path succeeds, so a test calls that before its first draw_frame.
    gfx_path_t path = 0;
    viewport_t view;
    std::vector<owner_ptr_t<model_object_u>> objects;
    owner_ptr_t<marker_item_u> item;
};

TEST_F(model_display_test_t, the_box_truck_shows_its_body_and_takes_the_paint)
{
    model_object_u* truck = object("/vehicle/truck/boxtruck/boxtruck.zmd");
    ASSERT_TRUE(truck);
    for (gfx_path_t wanted : {5, 1}) {
        SCOPED_TRACE(wanted);
        // A missing path fails the test rather than skipping it.
        ASSERT_TRUE(use_path(wanted));
        // The paint packet belongs to the scene and outlives a change of path. The first pass
        // leaves the paint switched on, so it must be off again before the second pass draws its
        // plain frame.
        scene_paint_packet()->use_color = false;
        const std::vector<uint8_t> plain = draw_frame(side_view(2.55f, 1.2f), {truck});
        const colour_t body = centre(plain);
        // The white cargo box, lit: bright and grey.
        EXPECT_GT(body.r, 120) << text(body);
        EXPECT_NEAR(body.r, body.g, 4) << text(body);
        EXPECT_NEAR(body.g, body.b, 4) << text(body);
        EXPECT_TRUE(is_background(at(plain, 1, 1))) << text(at(plain, 1, 1));
        EXPECT_TRUE(is_background(at(plain, SIZE - 2, SIZE - 2))) << text(at(plain, SIZE - 2, SIZE - 2));

        scene_paint_packet()->color = vec4(1.0f, 0.0f, 0.0f, 1.0f);
        scene_paint_packet()->use_color = true;
        const colour_t red = centre(draw_frame(side_view(2.55f, 1.2f), {truck}));
        // Red paint should keep the red channel of the lit white body and take away most of the
        // other two: a body of 180 180 180 must stay within 4 of 180 in red and fall below 90 in
        // green and blue.
        EXPECT_NEAR(red.r, body.r, 4) << text(red);
        EXPECT_LT(red.g, body.g / 2) << text(red);
        EXPECT_LT(red.b, body.b / 2) << text(red);
    }
    EXPECT_FALSE(m_messages.has("[r_effect")) << m_messages.all();
    EXPECT_FALSE(m_messages.has("[gfx]")) << m_messages.all();
    EXPECT_FALSE(m_messages.has("[model]")) << m_messages.all();
}

TEST_F(model_display_test_t, the_empty_trailer_shows_the_background_where_the_cargo_was)
{
    model_object_u* loaded = object("/vehicle/trailer/boxtrailer/boxtrailer.zmd");
    // Both objects come from the same model file and are drawn from the same camera, so a
    // different centre pixel can only come from the variant.
    model_object_u* empty = object("/vehicle/trailer/boxtrailer/boxtrailer.zmd", "empty");
    ASSERT_TRUE(loaded && empty);
    for (gfx_path_t wanted : {5, 1}) {
        SCOPED_TRACE(wanted);
        ASSERT_TRUE(use_path(wanted));
        const colour_t cargo = centre(draw_frame(side_view(2.5f, 0.5f), {loaded}));
        EXPECT_FALSE(is_background(cargo)) << text(cargo);
        // Vertex colours light the surface except on the fixed-function path, which draws
        // without colour material.
        if (wanted != 1) {
            EXPECT_GT(cargo.r, cargo.b + 20) << "the brown cargo: " << text(cargo);
        }
        const colour_t none = centre(draw_frame(side_view(2.5f, 0.5f), {empty}));
        // With the cargo gone, nothing else of the trailer may cover the centre of the picture.
        EXPECT_TRUE(is_background(none)) << text(none);
    }
    EXPECT_FALSE(m_messages.has("[r_effect")) << m_messages.all();
}

TEST_F(model_display_test_t, the_marker_draws_differently_at_two_keys_of_its_loop)
{
    // create_unit returns a pointer of a general type. It is cast to the class just asked for and
    // wrapped so that item takes over the ownership.
    item.set(owner_ptr_ret_t<marker_item_u>(static_cast<marker_item_u*>(
        unit_system_t::get_default()->create_unit(marker_item_u::unit_descriptor))));
    item->create_marker(string("/model/point/generic.zmd"), string("/model/point/generic.zma"), 0xFFFFFFFFu);
    model_object_u* marker = item->marker.get();
    ASSERT_TRUE(marker) << m_messages.all();
    ASSERT_EQ(marker->get_channel_count(), 1u);
    // In front of the marker, 1 m away, looking along -z at its flag.
    const placement_t camera(vec3(0.0f, 0.4f, 1.0f), quat_t(1.0f, 0.0f, 0.0f, 0.0f));
    for (gfx_path_t wanted : {5, 1}) {
        SCOPED_TRACE(wanted);
        ASSERT_TRUE(use_path(wanted));
        // The first pass leaves the animation advanced by 0.5, so the channel goes back to frame 0
        // and its end mark is cleared. Both paths then compare the same two poses.
        marker->set_channel_frame(0, 0);
        marker->clear_track_end(0);
        const std::vector<uint8_t> first = draw_frame(camera, {marker});
        marker->advance_animations(0.5f);
        EXPECT_EQ(marker->get_channel(0).key, 1u);
        const std::vector<uint8_t> second = draw_frame(camera, {marker});
        unsigned drawn = 0, differing = 0;
        for (int y = 0; y < SIZE; ++y)
            for (int x = 0; x < SIZE; ++x) {
                const colour_t a = at(first, x, y), b = at(second, x, y);
                // A comparison adds 0 or 1, so both counters count pixels. The difference is
                // summed over the three channels: a change of 11 in each gives 33 and counts,
                // while 10 in each gives 30 and does not.
                drawn += !is_background(a);
                differing += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 30;
            }
        // Whole-number division makes the limits 204 and 40 of the 4096 pixels. The first check
        // rules out a comparison of two empty pictures.
        EXPECT_GT(drawn, unsigned(SIZE * SIZE / 20)) << "the marker is seen";
        EXPECT_GT(differing, unsigned(SIZE * SIZE / 100)) << "the flag turned away";
    }
    EXPECT_FALSE(m_messages.has("[r_effect")) << m_messages.all();
    EXPECT_FALSE(m_messages.has("[model]")) << m_messages.all();
}

}  // namespace
