// test support: the sample map's definitions and map in a world on the display host, its roads built into active segments, drawn through the OpenGL driver plug-in and read back
#pragma once
#include <cmath>
#include <cstdlib>
#include <vector>

#include "drivers/gfxcommon/r_device.h"
#include "game/management/base_ctrl.h"
#include "game/management/item/items.h"
#include "game/management/item/node_item.h"
#include "game/management/item/road_item.h"
#include "game/management/resource_server.h"
#include "game/management/scatter_pattern.h"
#include "game/scene/scene.h"
#include "game/scene/shaderlib.h"
#include "game/segments/segment.h"
#include "game/segments/segment_cache.h"
#include "mvcore/auto_ptr.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvshared/render/r_view.h"
#include "tests/game/scene/scene_display_fixture.h"

namespace morva_display {

using namespace morva;

constexpr float PI = 3.14159265f;
// The sample map's roads come first: Testville's main road, the country road to Riverton
// in five pieces (the last one curving into the city), the depot spur, Riverton's avenue,
// the road to Hillcrest in four pieces, its climb, Riverworks' yard road and the road north
// of the depot in two pieces. RIVER_ROAD is the piece before the avenue.
constexpr unsigned ROADS = 16;
constexpr unsigned RIVER_ROAD = 5;
constexpr unsigned AVENUE = 7;

// The display host with the scene, the map item and segment classes, and a world holding
// the sample definitions of roads and terrain and the sample map, every road built into
// an active segment of the pool.
class map_display_test_t : public scene_display_test_t {
protected:
    explicit map_display_test_t(const char* title) : scene_display_test_t(title) {}

    void SetUp() override
    {
        scene_display_test_t::SetUp();
        if (HasFatalFailure())
            return;
        scene_sun_light()->specular = vec4(0.0f, 0.0f, 0.0f, 0.0f);
        scene_truck_light()->diffuse = vec4(0.0f, 0.0f, 0.0f, 0.0f);
        scene_truck_light()->specular = vec4(0.0f, 0.0f, 0.0f, 0.0f);

        world.set(unit_system_t::get_default()->create_unit(base_ctrl_u::unit_descriptor));
        ASSERT_TRUE(world);
        world->resource_server.set(unit_system_t::get_default()->create_unit(resource_server_u::unit_descriptor));
        load_sample_definitions(*world->resource_server.get());
        load_more_definitions();
        if (HasFatalFailure())
            return;
        world->segment_pool.request_capacity(64);
        // The pattern the vegetation beside roads is scattered by, as the world's start makes it.
        ASSERT_TRUE(scatter_tree_build());
        ASSERT_TRUE(read_map_file(world.get(), "/map/sample.mbd")) << m_messages.all();
        ASSERT_EQ(world->items.count(), ROADS + 35)
            << "the roads, two prefabs, two trees, a mover, an animated model, the career's places, three building "
               "rows, the terrain-only field, then the eight garden walls that close the map";
        for (unsigned i = 0; i < ROADS; ++i) {
            road_item_u* road = as_road(world->items.get(i));
            ASSERT_NE(road, nullptr);
            road->update_visibility(false);
            ASSERT_NE(road->segment, nullptr) << i << m_messages.all();
            ASSERT_TRUE(road->is_active());
        }
    }

    // What the test's world reads besides the sample definitions, before the map loads.
    virtual void load_more_definitions() {}

    // Builds the static items after the roads (prefabs and models) into active pool segments.
    void build_the_rest()
    {
        for (unsigned i = ROADS; i < world->items.count(); ++i) {
            kdop_item_u* item = world->items.get(i);
            ASSERT_NE(item, nullptr);
            // Places and movers build no segment.
            if (item->get_tree_index() != 0)
                continue;
            item->update_visibility(false);
            ASSERT_NE(item->get_segment(), nullptr) << i << m_messages.all();
            ASSERT_TRUE(item->get_segment()->flags & SEG_ACTIVE) << i;
        }
    }

    void drop_world() override
    {
        world.clear();
        scatter_tree_free();
    }

    road_item_u* road(unsigned index) const { return as_road(world->items.get(index)); }

    // One frame from the camera: every road's segment, each drawing its own pieces
    // (through_cache false) or the world's segment cache drawing the merged pieces; with
    // vegetation also the shown segments' plants through the world's sprite batches.
    std::vector<uint8_t> draw_frame(const placement_t& camera, bool through_cache, bool vegetation = false)
    {
        begin_camera_frame(camera);
        if (through_cache)
            world->segment_cache->update_and_queue();
        for (segment_t* segment : world->segment_pool)
            segment->draw(!through_cache);
        if (vegetation)
            world->render_segment_batches();
        return end_camera_frame();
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


}  // namespace morva_display
