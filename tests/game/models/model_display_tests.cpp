// models on a display: the sample truck, trailer and marker drawn as model objects through the OpenGL driver plug-in and read back
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "drivers/gfxcommon/r_device.h"
#include "game/management/item/registrable_item.h"
#include "game/models/model_object.h"
#include "game/scene/scene.h"
#include "host_api/host_api_exports.h"
#include "morvane/gfx_frontend.h"
#include "mvshared/render/r_view.h"
#include "tests/game/models/model_display_fixture.h"

using namespace morva;

namespace {

// A registrable item that only shows a marker.
class marker_item_u : public registrable_item_u {
    MV_UNIT_CLASS(marker_item_u, registrable_item_u)
public:
    uint32_t get_type() const override { return KIT_company; }
    string get_type_name() const override { return "Marker"; }
    uint32_t get_tree_index() const override { return 1; }
    // With a count of 0 there is no valid index, so get_node has nothing but null to give.
    uint32_t get_node_count() const override { return 0; }
    node_item_u* get_node(uint32_t) const override { return nullptr; }
};

}  // namespace

MV_UNIT_DEFINE(marker_item_u)

namespace {

// The shared display host with the model loaders and the scene.
class model_display_test_t : public model_scene_display_test_t {
protected:
    model_display_test_t() : model_scene_display_test_t("model display tests") {}

    void SetUp() override
    {
        model_scene_display_test_t::SetUp();
        // A failed ASSERT in the base returns from the base's SetUp alone, so without this check
        // the lights below would be touched with no scene behind them.
        if (HasFatalFailure())
            return;
        // The sun from the right, above and in front of the camera; no head-light.
        scene_sun_light()->ambient = vec4(0.1f, 0.1f, 0.1f, 0.0f);
        // Equal red, green and blue, so a white surface must read back as grey; the truck test
        // relies on that.
        scene_sun_light()->diffuse = vec4(0.7f, 0.7f, 0.7f, 0.0f);
        scene_sun_light()->specular = vec4(0.0f, 0.0f, 0.0f, 0.0f);
        // The light travels mostly towards -x and so strikes the +x side, the side that side_view
        // looks at.
        scene_sun_light()->set_direction(vec3(-1.0f, -0.5f, -0.3f));
        scene_truck_light()->diffuse = vec4(0.0f, 0.0f, 0.0f, 0.0f);
        scene_truck_light()->specular = vec4(0.0f, 0.0f, 0.0f, 0.0f);
        view.near_plane = 0.5f;
        view.far_plane = 200.0f;
        view.fov = 60.0f;
    }

    void drop_drawn() override
    {
        objects.clear();
        item.clear();
        // Cleans up what was just released while the scene and the loaders still stand. The base
        // tears the scene down next and then cleans once more.
        unit_system_t::clean_garbage();
        model_scene_display_test_t::drop_drawn();
    }

    // An object of the sample model with the scene's packets (and its own model packet).
    model_object_u* object(const char* model_path, const char* variant = "default")
    {
        resource_tie_t<model_desc_u> desc = obtain_model_desc(string(model_path));
        EXPECT_TRUE(desc) << m_messages.all();
        if (!desc)
            return nullptr;
        // The fixture keeps the ownership and the caller gets a borrowed pointer, good until
        // drop_drawn clears the list.
        objects.emplace_back(desc->create_object("default", variant, nullptr, false));
        model_object_u* made = objects.back().get();
        // A failure here is recorded but does not stop the test; callers check the returned
        // pointer for null themselves.
        EXPECT_TRUE(made && model_object_use_scene_packets(made)) << m_messages.all();
        return made;
    }

    // One frame from the camera: the objects over a blue background, read back.
    std::vector<uint8_t> draw_frame(const placement_t& camera, std::initializer_list<model_object_u*> drawn)
    {
        begin_camera_frame(camera);
        for (model_object_u* o : drawn) {
            // Drawing goes on even if this fails, so the pixel checks still report what was seen.
            EXPECT_TRUE(o->is_visible());
            o->draw();
        }
        return end_camera_frame();
    }

    static colour_t centre(const std::vector<uint8_t>& pixels) { return at(pixels, SIZE / 2, SIZE / 2); }

    // 10 m to the truck's right, looking at its side (the camera looks along -x).
    static placement_t side_view(float height, float along)
    {
        quat_t turn;
        // A yaw of 90 degrees turns the view from -z to -x.
        turn.set(ypr_t(90.0f, 0.0f, 0.0f));
        return placement_t(vec3(10.0f, height, along), turn);
    }

    // The list may grow and move its owners, but the model objects stay where they are, so
    // pointers handed out earlier remain valid.
    std::vector<owner_ptr_t<model_object_u>> objects;
    owner_ptr_t<marker_item_u> item;
};

TEST_F(model_display_test_t, the_box_truck_shows_its_body_and_takes_the_paint)
{
    model_object_u* truck = object("/vehicle/truck/boxtruck/boxtruck.zmd");
    ASSERT_TRUE(truck);
    // The whole check runs once per drawing path, and the trace names the path in which a check
    // failed.
    for (gfx_path_t wanted : {5, 1}) {
        SCOPED_TRACE(wanted);
        ASSERT_TRUE(use_path(wanted));
        // The paint packet is shared and the first round leaves the colour switched on, so the
        // second round needs this before its plain frame.
        scene_paint_packet()->use_color = false;
        const std::vector<uint8_t> plain = draw_frame(side_view(2.55f, 1.2f), {truck});
        const colour_t body = centre(plain);
        // The white cargo box, lit: bright and grey.
        EXPECT_GT(body.r, 120) << text(body);
        EXPECT_NEAR(body.r, body.g, 4) << text(body);
        EXPECT_NEAR(body.g, body.b, 4) << text(body);
        // Two opposite corners must show background, which proves that the truck does not simply
        // fill the picture.
        EXPECT_TRUE(is_background(at(plain, 1, 1))) << text(at(plain, 1, 1));
        EXPECT_TRUE(is_background(at(plain, SIZE - 2, SIZE - 2))) << text(at(plain, SIZE - 2, SIZE - 2));

        scene_paint_packet()->color = vec4(1.0f, 0.0f, 0.0f, 1.0f);
        scene_paint_packet()->use_color = true;
        const colour_t red = centre(draw_frame(side_view(2.55f, 1.2f), {truck}));
        // Red paint keeps the red of the white body and takes away green and blue. With a body of
        // 180 in all three, red must stay within 176 to 184 and the other two below 90.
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
    // The same file as the loaded trailer; the variant is the one difference between the two
    // objects.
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
        // The camera is the one of the loaded frame, so background at the centre can come from the
        // missing cargo alone.
        const colour_t none = centre(draw_frame(side_view(2.5f, 0.5f), {empty}));
        EXPECT_TRUE(is_background(none)) << text(none);
    }
    EXPECT_FALSE(m_messages.has("[r_effect")) << m_messages.all();
}

TEST_F(model_display_test_t, the_marker_draws_differently_at_two_keys_of_its_loop)
{
    // create_unit returns the general unit type, hence the cast; the item owns the result until
    // drop_drawn releases it.
    item.set(owner_ptr_ret_t<marker_item_u>(static_cast<marker_item_u*>(
        unit_system_t::get_default()->create_unit(marker_item_u::unit_descriptor))));
    item->create_marker(string("/model/point/generic.zmd"), string("/model/point/generic.zma"), 0xFFFFFFFFu);
    model_object_u* marker = item->marker.get();
    ASSERT_TRUE(marker) << m_messages.all();
    // The calls below address channel 0, so it must exist and be the only one.
    ASSERT_EQ(marker->get_channel_count(), 1u);
    // In front of the marker, 1 m away, looking along -z at its flag.
    const placement_t camera(vec3(0.0f, 0.4f, 1.0f), quat_t(1.0f, 0.0f, 0.0f, 0.0f));
    for (gfx_path_t wanted : {5, 1}) {
        SCOPED_TRACE(wanted);
        ASSERT_TRUE(use_path(wanted));
        // The first round leaves the channel on key 1, so the second has to put it back to the
        // start.
        marker->set_channel_frame(0, 0);
        // Setting the frame also makes that frame the channel's target. Without clearing it the
        // channel would already stand at its end and not move on.
        marker->clear_track_end(0);
        const std::vector<uint8_t> first = draw_frame(camera, {marker});
        marker->advance_animations(0.5f);
        EXPECT_EQ(marker->get_channel(0).key, 1u);
        const std::vector<uint8_t> second = draw_frame(camera, {marker});
        unsigned drawn = 0, differing = 0;
        for (int y = 0; y < SIZE; ++y)
            for (int x = 0; x < SIZE; ++x) {
                const colour_t a = at(first, x, y), b = at(second, x, y);
                drawn += !is_background(a);
                // Adds 1 when the three channel differences sum to more than 30: differences of
                // 15, 10 and 6 count, 10 in each do not.
                differing += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 30;
            }
        // The marker must cover more than a twentieth of the picture, and more than a hundredth
        // must change between the keys, so a few stray pixels cannot pass the test.
        EXPECT_GT(drawn, unsigned(SIZE * SIZE / 20)) << "the marker is seen";
        EXPECT_GT(differing, unsigned(SIZE * SIZE / 100)) << "the flag turned away";
    }
    EXPECT_FALSE(m_messages.has("[r_effect")) << m_messages.all();
    EXPECT_FALSE(m_messages.has("[model]")) << m_messages.all();
}

}  // namespace
