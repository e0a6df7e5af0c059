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
#include "game/management/item/sign_item.h"
#include "tests/game/segments/map_display_fixture.h"
#include "tests/game/segments/world_objects_display.h"

using namespace morva;

namespace {

// The sample map's display fixture under this program's title.
class road_display_test_t : public morva_display::map_display_test_t {
protected:
    road_display_test_t() : map_display_test_t("road display tests") {}
};

using morva_display::AVENUE;
using morva_display::RIVER_ROAD;
using morva_display::PI;

TEST_F(road_display_test_t, the_straight_road_shows_grey_asphalt_below_the_horizon_and_the_same_through_the_cache)
{
    // 5 m above the first road, 100 m along it, looking back along it to its start (the
    // junction's corners, where its ground and the roads' ground lie on one another, stay
    // out of the picture: which of them shows there depends on the order of drawing).
    quat_t along;
    along.set(ypr_t(90.0f, 0.0f, 0.0f));
    const placement_t camera(vec3(100.0f, 5.0f, 0.0f), along);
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
    const vec3 face = road_point(AVENUE, 0.5f, 7.0f + 2.0f + 0.5f, &d);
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
    const float step = 1.0f / float(road(AVENUE)->get_road_step_count());
    auto lane = [&](unsigned index, float t) {
        vec3 d;
        const vec3 p = road_point(index, t, index == AVENUE ? 5.5f : 2.25f, &d);
        const std::vector<uint8_t> pixels = draw_frame(above(p, d, 2.0f), false);
        return brightness(mean(pixels, SIZE / 2, SIZE / 2));
    };
    const int country = lane(RIVER_ROAD, 0.98f);
    const int start = lane(AVENUE, step * 0.05f);
    const int end = lane(AVENUE, step * 0.95f);
    const int avenue = lane(AVENUE, step * 3.0f);
    EXPECT_LT(std::abs(start - country), (avenue - country) / 3) << start << " against " << country;
    EXPECT_LT(std::abs(end - avenue), (avenue - country) / 3) << end << " against " << avenue;
    EXPECT_GT(avenue, country + 30) << "the avenue's asphalt is lighter";
    EXPECT_NE(road(AVENUE)->segment->extra_proto, nullptr);
    EXPECT_FALSE(m_messages.has("[r_effect")) << m_messages.all();
    EXPECT_FALSE(m_messages.has("unsupported effects")) << m_messages.all();
}

TEST_F(road_display_test_t, testvilles_main_road_has_grass_beside_it_and_the_gravel_crossing_in_its_quads)
{
    ASSERT_TRUE(use_path(5));
    // Testville's main road (item 0): 108 m in 8 steps; the right terrain starts 5.5 m out
    // (4.5 m carriageway and 1 m shoulder), its quads 2 m wide on the flat profile. The
    // crossing covers steps 2 and 3 fully in the first two quads of the right side.
    const unsigned MAIN = 0;
    struct shot_t {
        const char* what;
        float t, sideways;
        bool gravel;
    } const shots[] = {
        {"grass right", 0.75f, 10.5f, false},
        {"grass left", 0.75f, -10.5f, false},
        {"gravel crossing", 3.0f / 8.0f, 7.5f, true},
    };
    for (const shot_t& shot : shots) {
        SCOPED_TRACE(shot.what);
        vec3 d;
        const vec3 p = road_point(MAIN, shot.t, shot.sideways, &d);
        const std::vector<uint8_t> pixels = draw_frame(above(p, d, 3.0f), false);
        const colour_t c = mean(pixels, SIZE / 2, SIZE / 2);
        EXPECT_FALSE(is_clear(c)) << text(c);
        if (shot.gravel) {
            // Grey-brown grit: red above green above blue, no green cast.
            EXPECT_GT(c.r, c.b + 10) << text(c);
            EXPECT_GE(c.r, c.g) << text(c);
        } else {
            EXPECT_GT(c.g, c.r + 10) << "grass is green: " << text(c);
            EXPECT_GT(c.g, c.b + 10) << "grass is green: " << text(c);
        }
    }
    // From 20 m above the joint of the main road and the junction, 10 m to the right: no
    // gap in the ground along the row across the joint.
    build_the_rest();
    vec3 d;
    const vec3 joint = road_point(MAIN, 1.0f, 10.0f, &d);
    const std::vector<uint8_t> pixels = draw_frame(above(joint, d, 20.0f), false);
    for (int x = 0; x < SIZE; ++x)
        EXPECT_FALSE(is_clear(at(pixels, x, SIZE / 2))) << x << ": " << text(at(pixels, x, SIZE / 2));
}

TEST_F(road_display_test_t, the_crossings_border_steps_blend_from_grass_to_gravel_by_the_corner_weights)
{
    // The crossing's first step (row 1 of Testville's main road, its cells covering the
    // corners on row 2) runs from grass at row 1 to gravel at row 2; its last step (row 4)
    // the other way. Fifth-way points of those steps lean towards the nearer ground.
    const unsigned MAIN = 0;
    const float STEPS = 8.0f, SIDEWAYS = 6.5f;
    auto shot = [&](float row) {
        vec3 d;
        const vec3 p = road_point(MAIN, row / STEPS, SIDEWAYS, &d);
        return mean(draw_frame(above(p, d, 3.0f), false), SIZE / 2, SIZE / 2);
    };
    auto distance = [](const colour_t& a, const colour_t& b) {
        return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
    };
    // The programmable path and the texture combiners of the ARB path (GL1X binds the first
    // texture alone and shows the grass).
    for (gfx_path_t path : {5, 3}) {
        SCOPED_TRACE(path);
        ASSERT_TRUE(use_path(path));
        const colour_t grass = shot(0.5f), gravel = shot(2.5f);
        ASSERT_GT(grass.g, grass.r + 10) << text(grass);
        ASSERT_GE(gravel.r, gravel.g) << text(gravel);
        const struct {
            float row;
            bool nearer_gravel;
        } cases[] = {{1.2f, false}, {1.8f, true}, {4.2f, true}, {4.8f, false}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.row);
            const colour_t blend = shot(c.row);
            EXPECT_GT(distance(blend, grass), 6) << "a mix, not the grass alone: " << text(blend);
            EXPECT_GT(distance(blend, gravel), 6) << "a mix, not the gravel alone: " << text(blend);
            if (c.nearer_gravel)
                EXPECT_LT(distance(blend, gravel), distance(blend, grass)) << text(blend);
            else
                EXPECT_LT(distance(blend, grass), distance(blend, gravel)) << text(blend);
        }
    }
}

TEST_F(road_display_test_t, testvilles_main_road_shows_its_white_centre_line_on_grey_asphalt)
{
    ASSERT_TRUE(use_path(5));
    const unsigned MAIN = 0;
    vec3 d;
    // 1.3 m right of the centre, a metre beside the line: the asphalt's dark grey.
    const vec3 beside = road_point(MAIN, 0.5f, 1.3f, &d);
    const colour_t asphalt = mean(draw_frame(above(beside, d, 5.0f), false), SIZE / 2, SIZE / 2);
    EXPECT_NEAR(asphalt.r, asphalt.g, 8) << text(asphalt);
    EXPECT_NEAR(asphalt.g, asphalt.b, 8) << text(asphalt);
    EXPECT_LT(brightness(asphalt), 3 * 100) << "asphalt is dark: " << text(asphalt);
    EXPECT_GT(brightness(asphalt), 3 * 15) << text(asphalt);

    // The country look's right centre line runs 0.1 .. 0.3 m right of the centre. From 5 m
    // above it the line crosses the image's middle from left to right: white paint, lit as
    // the asphalt is, so a neutral grey far brighter than the asphalt beside it.
    const vec3 line = road_point(MAIN, 0.5f, 0.2f, &d);
    const std::vector<uint8_t> pixels = draw_frame(above(line, d, 5.0f), false);
    colour_t paint;
    for (int y = SIZE / 2 - 3; y <= SIZE / 2 + 3; ++y)
        if (brightness(at(pixels, SIZE / 2, y)) > brightness(paint))
            paint = at(pixels, SIZE / 2, y);
    EXPECT_NEAR(paint.r, paint.g, 8) << "white, not coloured: " << text(paint);
    EXPECT_NEAR(paint.g, paint.b, 8) << text(paint);
    EXPECT_GT(paint.r, 2 * asphalt.r) << text(paint) << " on " << text(asphalt);
    EXPECT_GT(brightness(paint), brightness(asphalt) + 3 * 50) << text(paint) << " on " << text(asphalt);
}

TEST_F(road_display_test_t, the_guard_rail_stands_beside_the_road_to_riverton_without_a_cap_at_the_bend)
{
    ASSERT_TRUE(use_path(5));
    // The guard rail stands 5.5 m out on both sides of the last straight piece and of the
    // curve into Riverton: its sections 0.9 m high, its caps 0.5 m. From the right lane,
    // eyes 0.7 m above the road, looking level across to the right, the middle of the
    // picture shows the rail where sections stand, and over a cap what lies behind it (the
    // roadside ground and the sky beyond), not grey.
    const unsigned STRAIGHT = RIVER_ROAD - 1;
    struct shot_t {
        const char* what;
        unsigned road;
        float steps_in;  // half steps from the road's start (negative: from its end)
        bool rail;
    } const shots[] = {
        {"the straight piece's start cap", STRAIGHT, 0.5f, false},
        {"a section of the straight piece", STRAIGHT, 7.0f, true},
        {"the straight piece's last step at the bend", STRAIGHT, -0.5f, true},
        {"the curve's first step at the bend", RIVER_ROAD, 0.5f, true},
        {"a section of the curve", RIVER_ROAD, 3.0f, true},
    };
    for (const shot_t& shot : shots) {
        SCOPED_TRACE(shot.what);
        const float S = float(road(shot.road)->get_road_step_count());
        const float t = shot.steps_in >= 0.0f ? shot.steps_in / S : 1.0f + shot.steps_in / S;
        vec3 d;
        const vec3 p = road_point(shot.road, t, 3.0f, &d);
        vec3 side(-d.z, 0.0f, d.x);
        side.normalize();
        quat_t look;
        look.set(ypr_t(std::atan2(-side.x, -side.z) * 180.0f / PI, 0.0f, 0.0f));
        const std::vector<uint8_t> pixels = draw_frame(placement_t(p + vec3(0.0f, 0.7f, 0.0f), look), false);
        const colour_t c = mean(pixels, SIZE / 2, SIZE / 2);
        if (shot.rail) {
            EXPECT_FALSE(is_clear(c)) << "the rail: " << text(c);
            EXPECT_NEAR(c.r, c.g, 12) << "a grey rail: " << text(c);
            EXPECT_NEAR(c.g, c.b, 12) << text(c);
        } else {
            EXPECT_TRUE(std::abs(c.r - c.g) > 12 || std::abs(c.g - c.b) > 12) << "no rail over the low cap: " << text(c);
        }
    }
}

TEST_F(road_display_test_t, plants_stand_beside_testvilles_main_road_in_their_own_colour)
{
    ASSERT_TRUE(use_path(5));
    const unsigned MAIN = 0;
    const segment_t* segment = road(MAIN)->segment;
    ASSERT_FALSE(segment->vegetation.is_empty()) << "the scheme lines both sides";
    // Eye height, 8 m from a tree on the side towards the road, looking level at it:
    // straight ahead only the plant stands above the ground, so the image's centre shows
    // its leaves, and high above it the sky.
    vec3 p0, p1, d;
    road(MAIN)->curve_point(0.0f, &p0, &d);
    road(MAIN)->curve_point(1.0f, &p1, &d);
    // Model 0 is the tree, 5 m tall; the bush (model 1) stays below eye height.
    std::vector<vec3> trees;
    for (const segment_vegetation_t& v : segment->vegetation)
        if (v.model == 0)
            trees.push_back(v.position);
    ASSERT_FALSE(trees.empty());
    for (const vec3& plant : {trees.front(), trees.back()}) {
        SCOPED_TRACE(::testing::Message() << "plant at " << plant.x << " " << plant.z);
        vec3 along = p1 - p0;
        along.y = 0.0f;
        along.normalize();
        vec3 foot = p0 + along * (plant - p0).dot(along);
        vec3 towards = foot - plant;
        towards.y = 0.0f;
        ASSERT_TRUE(towards.normalize());
        const vec3 eye = plant + towards * 8.0f + vec3(0.0f, 1.5f, 0.0f);
        quat_t look;
        // Yaw 0 looks along -z; the eye looks back along -towards.
        look.set(ypr_t(std::atan2(towards.x, towards.z) * 180.0f / PI, 0.0f, 0.0f));
        const std::vector<uint8_t> bare = draw_frame(placement_t(eye, look), false);
        EXPECT_TRUE(is_clear(mean(bare, SIZE / 2, SIZE / 2 - 4))) << "no plant drawn, only sky ahead";
        const std::vector<uint8_t> pixels = draw_frame(placement_t(eye, look), false, true);
        const colour_t c = mean(pixels, SIZE / 2, SIZE / 2 - 4);
        EXPECT_FALSE(is_clear(c)) << text(c);
        EXPECT_GT(c.g, c.r + 10) << "leaves are green: " << text(c);
        EXPECT_GT(c.g, c.b + 10) << "leaves are green: " << text(c);
        EXPECT_TRUE(is_clear(at(pixels, SIZE / 2, 2))) << "sky high above: " << text(at(pixels, SIZE / 2, 2));
    }
}

// The sample map with its signs: the direction sign and the two lamp posts of Testville's
// main road.
class road_sign_display_test_t : public morva_display::world_objects_display_test_t {
protected:
    road_sign_display_test_t() : world_objects_display_test_t("road display tests") {}

    sign_item_u* main_road_sign(unsigned index) const
    {
        const road_item_u* main = road(0);
        return main && index < main->signs.count() ? as_sign(main->signs.get(index)) : nullptr;
    }
};

TEST_F(road_sign_display_test_t, the_direction_sign_beside_the_main_road_shows_its_boards_and_their_overlays)
{
    ASSERT_TRUE(use_path(5));
    sign_item_u* sign = main_road_sign(0);
    ASSERT_NE(sign, nullptr);
    ASSERT_NE(sign->model_object.get(), nullptr) << m_messages.all();
    const placement_t at = sign->model_object->get_placement_node()->get_absolute();
    // The sign stands on the road's right, facing the traffic coming along the road.
    vec3 d;
    const vec3 right = road_point(0, sign->position, 1.0f, &d) - road_point(0, sign->position, 0.0f, nullptr);
    EXPECT_GT((at.position - road_point(0, sign->position, 0.0f, nullptr)).dot(right), 5.0f);
    const vec3 facing = at.orientation.rotate(vec3(0.0f, 0.0f, 1.0f));
    EXPECT_LT(facing.dot(d), -0.9f) << "the boards face the oncoming driver";
    // The sun shines onto the boards from behind the viewer.
    vec3 sun = at.orientation.rotate(vec3(0.0f, -0.3f, -1.0f));
    sun.normalize();
    scene_sun_light()->set_direction(sun);

    // Each point of the sign (in its model's frame) seen straight on from 2 m in front.
    auto seen = [&](float x, float y) {
        const vec3 point = at.position + at.orientation.rotate(vec3(x, y, 0.16f));
        const std::vector<uint8_t> pixels = draw_world_objects(looking(point + facing * 2.0f, -facing), false);
        return mean(pixels, SIZE / 2, SIZE / 2);
    };
    // Board 0 names Route 1 (its yellow shield), Riverton and Hillcrest (white plates) and
    // east (the blue letter); board 1 names no road, so its board shows through there.
    const colour_t shield = seen(0.5f, 4.4f);
    EXPECT_GT(shield.r, 150) << text(shield);
    EXPECT_GT(shield.g, 110) << text(shield);
    EXPECT_LT(shield.b, shield.g - 60) << text(shield);
    for (float y : {4.55f, 4.25f}) {
        const colour_t plate = seen(-0.8f, y);
        EXPECT_GT(brightness(plate), 3 * 160) << y << " " << text(plate);
        EXPECT_LT(std::abs(plate.r - plate.b), 20) << y << " " << text(plate);
    }
    const colour_t east = seen(1.0f, 4.4f);
    EXPECT_GT(east.b, east.r + 60) << text(east);
    for (const auto& bare : {std::pair<float, float>(1.8f, 4.4f), std::pair<float, float>(0.5f, 3.6f)}) {
        const colour_t board = seen(bare.first, bare.second);
        EXPECT_GT(board.g, board.r + 30) << bare.first << " " << bare.second << " " << text(board);
        EXPECT_GT(board.g, board.b + 20) << bare.first << " " << bare.second << " " << text(board);
    }
    // The boards find their cities and road (the barrier's animated model is no concern here).
    EXPECT_FALSE(m_messages.has("Unable to find unit: city.")) << m_messages.all();
    EXPECT_FALSE(m_messages.has("Unable to find unit: road.")) << m_messages.all();
    EXPECT_FALSE(m_messages.has("Wrong sign model id !")) << m_messages.all();
}

TEST_F(road_sign_display_test_t, at_night_the_lamp_posts_pool_lights_the_asphalt_under_it_and_not_50_m_away)
{
    ASSERT_TRUE(use_path(5));
    sign_item_u* lamp = main_road_sign(1);
    ASSERT_NE(lamp, nullptr);
    ASSERT_NE(lamp->light_pool, nullptr) << "the lamp post throws its pool onto the road";
    // The pool falls 2.1 m from the post towards the road: on the asphalt of the right lane.
    const float t = lamp->position;
    const float beyond = t + 50.0f / road(0)->length;
    ASSERT_LT(beyond, 1.0f);
    vec3 d;
    for (const auto& spot : {std::pair<float, bool>(t, true), std::pair<float, bool>(beyond, false)}) {
        SCOPED_TRACE(spot.second ? "under the lamp" : "50 m on");
        const placement_t camera = above(road_point(0, spot.first, lamp->offset - 2.1f, &d), d, 3.0f);
        // 13:00 and 23:00: the lamps off, then on.
        const colour_t day = mean(draw_world_objects(camera, false), SIZE / 2, SIZE / 2);
        const colour_t night = mean(draw_world_objects(camera, true), SIZE / 2, SIZE / 2);
        EXPECT_FALSE(is_clear(day)) << text(day);
        if (spot.second)
            EXPECT_GT(brightness(night), brightness(day) + 3 * 40) << text(day) << " / " << text(night);
        else
            EXPECT_LE(std::abs(brightness(night) - brightness(day)), 6) << text(day) << " / " << text(night);
    }
}

}  // namespace
