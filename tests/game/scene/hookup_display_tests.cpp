// hookup display tests: the sample tree's leaf sprites around its crown and the lamp posts' lamps glowing at night, drawn through the OpenGL driver plug-in, read back
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "game/management/item/model_item.h"
#include "game/management/item/sign_item.h"
#include "game/scene/flare_hookups.h"
#include "game/scene/projected_texture.h"
#include "game/scene/projection_draw.h"
#include "mvcore/matrix_c/matrix_functions.h"
#include "tests/game/scene/glow_check.h"
#include "tests/game/segments/world_objects_display.h"

using namespace morva;

namespace {

class hookup_display_test_t : public morva_display::world_objects_display_test_t {
protected:
    hookup_display_test_t() : world_objects_display_test_t("hookup display tests") {}

    // The hookup units the trees' and signs' locators name, as the game reads them, before
    // the items build their segments and hookups.
    void load_more_definitions() override
    {
        ASSERT_TRUE(load_unit_directory(units, nullptr, string("/unit/tree"))) << m_messages.all();
        world_objects_display_test_t::load_more_definitions();
    }
    void SetUp() override
    {
        world_objects_display_test_t::SetUp();
        if (HasFatalFailure())
            return;
        build_the_rest();
    }
    // A frame of every segment (or only the one given) with its hookups, the leaves written
    // or left out.
    std::vector<uint8_t> draw_with_hookups(const placement_t& camera, bool leaves, const segment_t* only = nullptr)
    {
        begin_camera_frame(camera);
        for (segment_t* segment : world->segment_pool)
            if (!only || segment == only)
                segment->draw(true);
        if (!leaves)
            world->facing_records.clear();
        world->flush_facing_batches();
        world->flush_instance_batches(false);
        return end_camera_frame();
    }
    // A frame of the segments from the camera, then, with a projector, the projector drawn
    // at the centre as the game draws the truck's shadow: its box gathered from the world,
    // the rectangle its corners cover in the view as the scissor, its texture matrix.
    std::vector<uint8_t> draw_projected(const placement_t& camera, projected_texture* projector, const vec3& centre)
    {
        begin_camera_frame(camera);
        for (segment_t* segment : world->segment_pool)
            segment->draw(true);
        shaderlib_queue_render_and_flush(context);
        if (projector) {
            const quat_t straight(1.0f, 0.0f, 0.0f, 0.0f);
            vec3 corners[8];
            projection_gather(corners, projector, centre, straight, 0.0f);
            vec3 images[8];
            for (unsigned i = 0; i < 8; ++i) {
                const vec4 clip = projection_clip(view_projection(camera), corners[i]);
                images[i] = vec3(clip.x / clip.w, clip.y / clip.w, 0.0f);
            }
            rect_t rect;
            EXPECT_TRUE(projection_screen_rect(&rect, view, images, 8));
            mat4 texture;
            projection_texture_matrix(&texture, projector, centre, straight);
            projection_draw(context, view, projector, rect, texture);
        }
        gfx_view_pop();
        return read_back_frame();
    }
    // World to clip space for the camera and the fixture's view.
    mat4 view_projection(const placement_t& camera) const
    {
        mat4 inverse_eye, projection, both;
        camera.compute_inverse_matrix(&inverse_eye);
        view.get_matrix(&projection);
        mult_matrix_matrix(&both, inverse_eye, projection);
        return both;
    }
    // The column of the frame's pixels where the point lands.
    int column_of(const placement_t& camera, const vec3& point) const
    {
        const vec4 clip = projection_clip(view_projection(camera), point);
        return int((clip.x / clip.w + 1.0f) * 0.5f * SIZE);
    }
    // The row, counted from the top as the frame's rows are read back.
    int row_of(const placement_t& camera, const vec3& point) const
    {
        const vec4 clip = projection_clip(view_projection(camera), point);
        return int((1.0f - clip.y / clip.w) * 0.5f * SIZE);
    }
    static unsigned green_pixels(const std::vector<uint8_t>& pixels)
    {
        unsigned n = 0;
        for (int y = 0; y < SIZE; ++y)
            for (int x = 0; x < SIZE; ++x) {
                const colour_t c = at(pixels, x, y);
                n += !is_clear(c) && c.g > c.r + 10 && c.g > c.b + 10;
            }
        return n;
    }
};

TEST_F(hookup_display_test_t, leaves_cover_the_tree_top_beyond_its_crown)
{
    ASSERT_TRUE(use_path(5));
    const model_item_u* tree = as_model_item(world->items.get(morva_display::ROADS + 2));
    ASSERT_NE(tree, nullptr);
    ASSERT_GT(tree->hookups.count(), 0u) << "the tree's leaf locators made hookups";
    const placement_t camera = above(tree->node->position, vec3(1, 0, 0), 20.0f);
    // The tree alone: the grass of the roadside's terrain below it is green too.
    ASSERT_NE(tree->segment, nullptr);
    const unsigned crown = green_pixels(draw_with_hookups(camera, false, tree->segment));
    const std::vector<uint8_t> pixels = draw_with_hookups(camera, true, tree->segment);
    const unsigned leafy = green_pixels(pixels);
    EXPECT_GT(crown, 0u);
    // The leaves reach out past the cone of the crown: a wider green top.
    EXPECT_GT(leafy, crown + crown / 4) << crown << " " << leafy;
    const colour_t middle = mean(pixels, SIZE / 2, SIZE / 2);
    EXPECT_GT(middle.g, middle.r) << text(middle);
    EXPECT_EQ(m_messages.count_of("whose mesh no render batch can take"), 0u) << m_messages.all();
}

// Each lamp post's lamp seen level with it from 4 m across the road: at 23:00 a warm glow
// bright at the lamp that falls off to nothing 0.7 m out, with no edge, also in fog; at
// 13:00 none.
TEST_F(hookup_display_test_t, each_lamp_post_glows_at_23_00_falling_off_from_its_lamp_and_not_at_13_00)
{
    ASSERT_TRUE(use_path(5));
    const road_item_u* main = road(0);
    ASSERT_NE(main, nullptr);
    unsigned posts = 0;
    for (unsigned i = 0; i < main->signs.count(); ++i) {
        sign_item_u* sign = as_sign(main->signs.get(i));
        if (!sign || sign->model != 1)
            continue;
        ++posts;
        SCOPED_TRACE(::testing::Message() << "lamp post at " << sign->position);
        ASSERT_NE(sign->model_object.get(), nullptr) << m_messages.all();
        flare_lamp_u* flare = nullptr;
        for (unsigned h = 0; h < sign->model_object->get_hookup_count() && !flare; ++h) {
            model_hookup_u* hookup = sign->model_object->get_hookup(h);
            if (hookup && hookup->get_descriptor() == &flare_lamp_u::unit_descriptor)
                flare = static_cast<flare_lamp_u*>(hookup);
        }
        ASSERT_NE(flare, nullptr) << "the lamp's flare";
        // The lamp hangs out over the road from the arm; the camera stands across the road
        // from it at its height, looking at it.
        const placement_t post = sign->model_object->get_placement_node()->get_absolute();
        const vec3 lamp = flare->node.get_absolute().position;
        vec3 across = post.orientation.rotate(vec3(1.0f, 0.0f, 0.0f));
        across.y = 0.0f;
        ASSERT_TRUE(across.normalize());
        const float distance = 4.0f;
        const placement_t camera = looking(lamp - across * distance, across);
        const int x = column_of(camera, lamp), y = row_of(camera, lamp);
        // The lamps' switch as 23:00 and 13:00 set it.
        const std::vector<uint8_t> night = draw_world_objects(camera, true);
        const std::vector<uint8_t> day = draw_world_objects(camera, false);
        const auto added = [&](int px, int py) { return morva_test::added_light(night, day, SIZE, px, py); };

        // The light's warm white at the lamp, over the night sky (the clear colour here,
        // which the glow's blue fills up).
        const colour_t centre = added(x, y);
        EXPECT_GE(centre.r, 200) << text(centre);
        EXPECT_GE(centre.g, 170) << text(centre);
        EXPECT_LT(centre.b, centre.g) << "warm: " << text(centre);
        // Out from the lamp to the left, the right and down (up is the lamp's head): a glow
        // that still shows 0.15 m out and is gone 0.7 m out. The sprite stands 0.5 m in
        // front of the lamp.
        const float per_metre = 0.5f * SIZE / ((distance - 0.5f) * std::tan(60.0f * morva_display::PI / 360.0f));
        const int near = int(0.15f * per_metre + 0.5f), reach = int(0.7f * per_metre + 0.5f);
        ASSERT_LT(reach, std::min({x, SIZE - 1 - x, SIZE - 1 - y}));
        morva_test::expect_glow_falls_off(added, x, y, near, reach, {{-1, 0}, {1, 0}, {0, 1}});
        // By day nothing bright around the lamp, below its head.
        unsigned bright = 0;
        for (int py = y + 1; py <= y + reach; ++py)
            for (int px = x - reach; px <= x + reach; ++px)
                bright += morva_test::brightness_of(at(day, px, py)) > 400;
        EXPECT_EQ(bright, 0u) << "no glow by day";

        // In a grey fog the glow fades with the distance as the world does, and the
        // sprite's corners, 0.5 m out below the lamp to either side, add nothing: the fog's
        // colour added there would show the sprite's square.
        const vec4 clear_air = scene_fog_packet()->fog_data;
        scene_fog_packet()->fog_data = vec4(0.7f, 0.7f, 0.7f, 0.15f);
        const std::vector<uint8_t> foggy_night = draw_world_objects(camera, true);
        const std::vector<uint8_t> foggy_day = draw_world_objects(camera, false);
        scene_fog_packet()->fog_data = clear_air;
        const auto in_fog = [&](int px, int py) {
            return morva_test::brightness_of(morva_test::added_light(foggy_night, foggy_day, SIZE, px, py));
        };
        EXPECT_GT(in_fog(x, y), 3 * 120) << "the glow through the fog";
        const int corner = int(0.5f * per_metre + 0.5f);
        for (int side : {-1, 1})
            EXPECT_LE(in_fog(x + side * corner, y + corner), 9) << "the sprite's corner towards " << side;
    }
    EXPECT_EQ(posts, 2u) << "two lamp posts beside Testville's main road";
    EXPECT_FALSE(m_messages.has("[model]")) << m_messages.all();
}

TEST_F(hookup_display_test_t, a_projector_tints_the_road_inside_its_footprint_only)
{
    ASSERT_TRUE(use_path(5));
    vec3 along;
    const vec3 centre = road_point(0, 0.5f, 0.0f, &along);
    along.y = 0.0f;
    ASSERT_TRUE(along.normalize());
    const placement_t camera = above(centre, along, 20.0f);

    // The truck's shadow material on a 6 m square around the road's middle: a soft dark
    // patch whose white edges leave the ground as it is.
    owner_ptr_t<projected_texture> projector;
    projector.set(unit_system_t::get_default()->create_unit(projected_texture::unit_descriptor));
    ASSERT_TRUE(projector);
    projector->set_material(string("/material/decal/proj_shadow.mat"));
    projector->box_min = vec3(-3.0f, -10.0f, -3.0f);
    projector->box_max = vec3(3.0f, 10.0f, 3.0f);
    projector->texture_scale = vec3(1.0f / 6.0f, 1.0f, 1.0f / 6.0f);

    const std::vector<uint8_t> plain = draw_projected(camera, nullptr, centre);
    const std::vector<uint8_t> tinted = draw_projected(camera, projector.get(), centre);
    EXPECT_GT(projector->get_receiver_count(), 0u) << "the road under the box received the projection";

    const colour_t before = mean(plain, SIZE / 2, SIZE / 2), after = mean(tinted, SIZE / 2, SIZE / 2);
    EXPECT_LT(brightness(after), brightness(before) * 3 / 4) << text(before) << " -> " << text(after);
    // 10 m along the road, outside the box: the road as it was.
    const int x = column_of(camera, centre + along * 10.0f);
    ASSERT_GT(x, 2);
    ASSERT_LT(x, SIZE - 3);
    const colour_t outside_before = mean(plain, x, SIZE / 2), outside_after = mean(tinted, x, SIZE / 2);
    EXPECT_NEAR(brightness(outside_after), brightness(outside_before), 6)
        << text(outside_before) << " -> " << text(outside_after);
    EXPECT_FALSE(m_messages.has("/material/decal/")) << m_messages.all();
    projector.clear();
}

}  // namespace
