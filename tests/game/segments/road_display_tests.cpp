// road display tests: the sample map's roads built into segments and drawn through the OpenGL driver plug-in, read back
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "drivers/gfxcommon/r_device.h"
#include "game/management/base_ctrl.h"
#include "game/management/item/items.h"
#include "game/management/item/node_item.h"
#include "game/management/item/road_item.h"
#include "game/management/resource_server.h"
#include "game/scene/scene.h"
#include "game/scene/shaderlib.h"
#include "game/segments/segment.h"
#include "game/segments/segment_cache.h"
#include "mvcore/auto_ptr.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvcore/substance/substance_db.h"
#include "mvshared/bindery/bindery.h"
#include "mvshared/render/r_view.h"
#include "tests/game/gl_display_fixture.h"

using namespace morva;

namespace {

constexpr float PI = 3.14159265f;

// The display host with the scene, the map item and segment classes, and a world holding
// the sample definitions of roads and terrain and the sample map, every road built into
// an active segment of the pool.
class road_display_test_t : public gl_display_test_t {
protected:
    road_display_test_t() : gl_display_test_t("road display tests") {}

    void SetUp() override
    {
        gl_display_test_t::SetUp();
        if (HasFatalFailure())
            return;
        set_substance_file(string("/material/material.db"));
        substance_db_request();
        ASSERT_TRUE(scene_setup()) << m_messages.all();
        bindery_t bindery(BINDERY_REGISTER);
        ASSERT_TRUE(register_map_item_units(bindery));
        ASSERT_TRUE(register_segment_units(bindery));
        scene_sun_light()->ambient = vec4(0.3f, 0.3f, 0.3f, 0.0f);
        scene_sun_light()->diffuse = vec4(0.7f, 0.7f, 0.7f, 0.0f);
        scene_sun_light()->specular = vec4(0.0f, 0.0f, 0.0f, 0.0f);
        scene_sun_light()->set_direction(vec3(0.0f, -1.0f, 0.0f));
        scene_truck_light()->diffuse = vec4(0.0f, 0.0f, 0.0f, 0.0f);
        scene_truck_light()->specular = vec4(0.0f, 0.0f, 0.0f, 0.0f);
        view.near_plane = 0.5f;
        view.far_plane = 1000.0f;
        view.fov = 60.0f;

        world.set(unit_system_t::get_default()->create_unit(base_ctrl_u::unit_descriptor));
        ASSERT_TRUE(world);
        world->resource_server.set(unit_system_t::get_default()->create_unit(resource_server_u::unit_descriptor));
        world->resource_server->load_roads();
        world->resource_server->load_terrains();
        world->segment_pool.request_capacity(64);
        {
            auto_ptr_t<file_t> map = fs_open(string("/map/sample.mbd"), FS_REALM_UFS);
            ASSERT_TRUE(map);
            ASSERT_TRUE(world->load_map(*map)) << m_messages.all();
        }
        ASSERT_EQ(world->items.count(), 5u);
        for (unsigned i = 0; i < world->items.count(); ++i) {
            road_item_u* road = as_road(world->items.get(i));
            ASSERT_NE(road, nullptr);
            road->update_visibility(false);
            ASSERT_NE(road->segment, nullptr) << i << m_messages.all();
            ASSERT_TRUE(road->is_active());
        }
    }

    void drop_drawn() override
    {
        world.clear();
        unit_system_t::clean_garbage();
        scene_teardown();
        bindery_t bindery(BINDERY_UNREGISTER);
        register_segment_units(bindery);
        register_map_item_units(bindery);
        unit_system_t::clean_garbage();
        substance_db_release();
    }

    road_item_u* road(unsigned index) const { return as_road(world->items.get(index)); }

    // One frame from the camera: every road's segment, each drawing its own pieces
    // (through_cache false) or the world's segment cache drawing the merged pieces.
    std::vector<uint8_t> draw_frame(const placement_t& camera, bool through_cache)
    {
        begin_frame();
        scene_set_projection(&view, context);
        gfx_view_push(&view);
        scene_apply_camera(camera, context, false, false, false);
        context->clear_color(vec_t<float, 4>(0.1f, 0.2f, 0.6f, 1.0f));
        context->clear(true, true, false);
        if (through_cache)
            world->segment_cache->update_and_queue();
        for (segment_t* segment : world->segment_pool)
            segment->draw(!through_cache);
        shaderlib_queue_render_and_flush(context);
        gfx_view_pop();
        return read_back_frame();
    }

    static bool is_clear(const colour_t& c)
    {
        return std::abs(c.r - 26) <= 3 && std::abs(c.g - 51) <= 3 && std::abs(c.b - 153) <= 3;
    }
    static int brightness(const colour_t& c) { return c.r + c.g + c.b; }
    // The mean colour of the 5 x 5 pixels around (x, y).
    static colour_t mean(const std::vector<uint8_t>& pixels, int x, int y)
    {
        colour_t sum;
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                const colour_t c = at(pixels, x + dx, y + dy);
                sum.r += c.r;
                sum.g += c.g;
                sum.b += c.b;
            }
        return colour_t{sum.r / 25, sum.g / 25, sum.b / 25};
    }

    // A camera height metres above the point, looking straight down with the road's
    // direction d to the image's right (the road's left side to the image's top).
    static placement_t above(const vec3& point, const vec3& d, float height)
    {
        quat_t q;
        q.set(ypr_t(std::atan2(-d.z, d.x) * 180.0f / PI, -90.0f, 0.0f));
        return placement_t(point + vec3(0.0f, height, 0.0f), q);
    }

    // The point of a road at curve parameter t, sideways metres to its right, and the
    // road's direction there.
    vec3 road_point(unsigned index, float t, float sideways, vec3* direction) const
    {
        vec3 p, d;
        road(index)->curve_point(t, &p, &d);
        vec3 s(-d.z, 0.0f, d.x);
        s.normalize();
        if (direction)
            *direction = d;
        return p + s * sideways;
    }

    owner_ptr_t<base_ctrl_u> world;
};

TEST_F(road_display_test_t, the_straight_road_shows_grey_asphalt_below_the_horizon_and_the_same_through_the_cache)
{
    // 5 m above the first road, 30 m along it, looking along it.
    quat_t along;
    along.set(ypr_t(-90.0f, 0.0f, 0.0f));
    const placement_t camera(vec3(30.0f, 5.0f, 0.0f), along);
    for (gfx_path_t wanted : {5, 1}) {
        SCOPED_TRACE(wanted);
        ASSERT_TRUE(use_path(wanted));
        const std::vector<uint8_t> pieces = draw_frame(camera, false);
        const colour_t below = mean(pieces, SIZE / 2, SIZE * 3 / 4);
        EXPECT_FALSE(is_clear(below)) << text(below);
        EXPECT_NEAR(below.r, below.g, 8) << text(below);
        EXPECT_NEAR(below.g, below.b, 8) << text(below);
        EXPECT_LT(brightness(below), 3 * 160) << "asphalt is dark: " << text(below);
        EXPECT_GT(brightness(below), 3 * 15) << text(below);
        EXPECT_TRUE(is_clear(at(pieces, 1, 1))) << text(at(pieces, 1, 1));
        EXPECT_TRUE(is_clear(at(pieces, SIZE - 2, 1))) << text(at(pieces, SIZE - 2, 1));

        // The cache merges the same pieces: the same picture.
        world->segment_cache->flush();
        const std::vector<uint8_t> cached = draw_frame(camera, true);
        int differing = 0;
        for (size_t i = 0; i < cached.size(); ++i)
            differing += std::abs(int(cached[i]) - int(pieces[i])) > 2;
        EXPECT_EQ(differing, 0);
        EXPECT_GT(world->segment_cache->get_entry_count(), 0u);
    }
    EXPECT_FALSE(m_messages.has("[r_effect")) << m_messages.all();
    EXPECT_FALSE(m_messages.has("not found")) << m_messages.all();
}

TEST_F(road_display_test_t, the_city_avenue_shows_its_kerb_band_between_the_asphalt_and_the_sidewalk)
{
    ASSERT_TRUE(use_path(5));
    // Straight above the right curb's face, the road's left towards the image's top.
    vec3 d;
    const vec3 face = road_point(2, 0.5f, 7.0f + 2.0f + 0.5f, &d);
    const std::vector<uint8_t> pixels = draw_frame(above(face, d, 4.0f), false);
    // Along the middle column: the avenue's asphalt at the top, the sidewalk at the
    // bottom, and between them the dark gutter by the curb, darker than both.
    const colour_t asphalt = mean(pixels, SIZE / 2, 4);
    const colour_t sidewalk = mean(pixels, SIZE / 2, SIZE - 5);
    int darkest = 3 * 255, darkest_at = -1;
    for (int y = 4; y < SIZE - 4; ++y) {
        const int b = brightness(at(pixels, SIZE / 2, y));
        if (b < darkest) {
            darkest = b;
            darkest_at = y;
        }
    }
    EXPECT_FALSE(is_clear(asphalt)) << text(asphalt);
    EXPECT_FALSE(is_clear(sidewalk)) << text(sidewalk);
    EXPECT_GT(brightness(sidewalk), brightness(asphalt)) << text(sidewalk) << " / " << text(asphalt);
    EXPECT_LT(darkest * 10, brightness(asphalt) * 7) << "gutter " << darkest << " at " << darkest_at;
    EXPECT_LT(darkest_at, SIZE / 2) << "the gutter lies on the road's side of the curb";
    // The curb's top, just beyond the face, is lighter than the asphalt.
    const colour_t top = mean(pixels, SIZE / 2, SIZE / 2 + 4);
    EXPECT_GT(brightness(top), brightness(asphalt)) << text(top);
}

TEST_F(road_display_test_t, the_city_avenue_blends_in_from_the_country_asphalt_before_it)
{
    ASSERT_TRUE(use_path(5));
    // The avenue's first step is the transition patch: at its start the country road's
    // dark asphalt, at its end the avenue's own lighter one.
    const float step = 1.0f / float(road(2)->get_road_step_count());
    auto lane = [&](unsigned index, float t) {
        vec3 d;
        const vec3 p = road_point(index, t, index == 2 ? 5.5f : 2.25f, &d);
        const std::vector<uint8_t> pixels = draw_frame(above(p, d, 2.0f), false);
        return brightness(mean(pixels, SIZE / 2, SIZE / 2));
    };
    const int country = lane(1, 0.98f);
    const int start = lane(2, step * 0.05f);
    const int end = lane(2, step * 0.95f);
    const int avenue = lane(2, step * 3.0f);
    EXPECT_LT(std::abs(start - country), (avenue - country) / 3) << start << " against " << country;
    EXPECT_LT(std::abs(end - avenue), (avenue - country) / 3) << end << " against " << avenue;
    EXPECT_GT(avenue, country + 30) << "the avenue's asphalt is lighter";
    EXPECT_NE(road(2)->segment->extra_proto, nullptr);
    EXPECT_FALSE(m_messages.has("[r_effect")) << m_messages.all();
    EXPECT_FALSE(m_messages.has("unsupported effects")) << m_messages.all();
}

}  // namespace
