// test support: AI traffic in a game controller with road items of its own, and the sample AI vehicles for spawning
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "game/control/game_ctrl.h"
#include "game/management/item/kdop_bounds.h"
#include "game/management/item/node_item.h"
#include "game/management/item/road_item.h"
#include "game/management/resource_server.h"
#include "game/management/world_defs.h"
#include "game/models/model_resource.h"
#include "game/traffic/traffic.h"
#include "game/vehicle/vehicle_data.h"
#include "game/vehicle/vehicle_storage.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvcore/mvutils/ufs/fs_mount.h"
#include "tests/game/control/control_fixture.h"
#include "tests/test_paths.h"

namespace morva {

// A game controller with a resource server of two road looks (0: two lanes each way, centre
// offset 1 m; 1: one lane, one-way) and its traffic, every slot free; no AI car definitions.
class traffic_manager_test_t : public control_fixture_t {
protected:
    void SetUp() override
    {
        control_fixture_t::SetUp();
        game = make<game_ctrl_u>();
        ASSERT_TRUE(game);
        game->resource_server.set(unit_system_t::get_default()->create_unit(resource_server_u::unit_descriptor));
        ASSERT_TRUE(game->resource_server);
        ASSERT_TRUE(game->resource_server->road_looks.resize(2));
        game->resource_server->road_looks[0].ints[2] = 2;
        game->resource_server->road_looks[0].reals[2] = 1.0f;
        game->resource_server->road_looks[1].ints[2] = 1;
        game->resource_server->road_looks[1].flags = ROAD_LOOK_ONE_WAY;
        make_traffic();
        // No AI car definitions here: every slot is made free by hand.
        for (uint32_t i = 0; i < TRAFFIC_SLOTS; ++i)
            traffic->free_ids[i] = i;
        traffic->free_count = TRAFFIC_SLOTS;
    }
    void TearDown() override
    {
        held.clear();
        unit_system_t::clean_garbage();
        control_fixture_t::TearDown();
    }

    // A new traffic of the controller with its definitions loaded.
    void make_traffic()
    {
        game->traffic.set(unit_system_t::get_default()->create_unit(traffic_u::unit_descriptor));
        traffic = game->traffic.get();
        ASSERT_TRUE(traffic);
        traffic->controller = game;
        traffic->load_definitions();
    }
    node_item_u* add_node(float x, float direction = 1.0f)
    {
        const unsigned at = game->nodes.count();
        EXPECT_TRUE(game->nodes.resize(at + 1));
        game->nodes.last().set(unit_system_t::get_default()->create_unit(node_item_u::unit_descriptor));
        node_item_u* node = game->nodes.get(at);
        node->set_node_index(at);
        node->position = vec3(x, 0.0f, 0.0f);
        node->direction = vec3(direction, 0.0f, 0.0f);
        return node;
    }
    // A road item from (x0, 0, 0) to (x1, 0, 0) in the game's items, on a new chain or, after a
    // road, on its end node and in its chain.
    road_item_u* add_road(float x0, float x1, uint32_t flags = 0, road_item_u* after = nullptr, uint32_t look = 0)
    {
        const unsigned index = game->items.count();
        EXPECT_TRUE(game->items.resize(index + 1));
        game->items.last().set(unit_system_t::get_default()->create_unit(road_item_u::unit_descriptor));
        auto* road = as_road(game->items.get(index));
        EXPECT_NE(road, nullptr);
        road->set_item_index(index);
        road->look = look;
        road->flags = flags;
        const float direction = x1 < x0 ? -1.0f : 1.0f;
        road->link_nodes(after ? after->nodes[1].get() : add_node(x0, direction), add_node(x1, direction));
        road->length = std::fabs(x1 - x0);
        // Bounds as a map's road has them: its surface, 10 m to each side of its line.
        kdop_set_empty(&road->bounds);
        for (const float x : {x0, x1})
            for (const float side : {-10.0f, 10.0f})
                for (const float height : {-1.0f, 1.0f})
                    kdop_add_point(&road->bounds, vec3(x, height, side));
        road->chain = after ? after->chain : index;
        return road;
    }
    // Roads through the x positions in order, one chain, each registered with the traffic.
    std::vector<road_item_u*> add_chain(std::initializer_list<float> xs, uint32_t look = 0)
    {
        std::vector<road_item_u*> chain;
        const float* x = xs.begin();
        for (size_t i = 0; i + 1 < xs.size(); ++i)
            chain.push_back(add_road(x[i], x[i + 1], 0, chain.empty() ? nullptr : chain.back(), look));
        for (road_item_u* road : chain)
            game->add_traffic_item(road);
        return chain;
    }
    // An active driving vehicle at the position (not in a queue).
    traffic_vehicle_t* vehicle_at(const vec3& position, uint32_t state = TRAFFIC_DRIVING)
    {
        traffic_vehicle_t* v = traffic->activate_vehicle();
        v->placement.position = position;
        v->state = state;
        return v;
    }
    bool is_active(uint32_t id) const
    {
        const uint32_t* begin = traffic->active_ids;
        const uint32_t* end = begin + traffic->active_count;
        return std::find(begin, end, id) != end;
    }

    game_ctrl_u* game = nullptr;
    traffic_u* traffic = nullptr;
};

// The manager with the sample AI vehicles: the sample archive mounted, the model loaders and the
// physics world set up, the three traffic storages loaded from the archive and a new traffic on
// them (its slot plan the sample's).
class traffic_spawn_test_t : public traffic_manager_test_t {
protected:
    void SetUp() override
    {
        traffic_manager_test_t::SetUp();
        if (HasFatalFailure())
            return;
        m_archive = ufs_mount(FS_DEVICE_ZIP, string(test_path("MORVA_BASE_ARCHIVE")), string::EMPTY, true, 50);
        ASSERT_NE(m_archive, nullptr);
        ASSERT_TRUE(model_register_loaders());
        game->setup_physics_world();
        ASSERT_TRUE(game->physics_scene);
        struct storage_t {
            unsigned which;
            const unit_descriptor_t* type;
            const char* path;
        } const storages[] = {
            {2, &trailer_vehicle_data_u::unit_descriptor, "/vehicle/trailer/trailer_traffic_storage.vkt"},
            {3, &traffic_vehicle_data_u::unit_descriptor, "/vehicle/ai/traffic_storage.vkt"},
            {4, &traffic_vehicle_data_u::unit_descriptor, "/vehicle/truck/traffic_storage.vkt"},
        };
        for (const storage_t& s : storages) {
            game->vehicle_storages[s.which].set(
                unit_system_t::get_default()->create_unit(vehicle_storage_u::unit_descriptor));
            ASSERT_GT(unit_array_append_setup(game->vehicle_storages[s.which].get(), s.type, string(s.path)), 0u)
                << s.path << "\n"
                << m_messages.all();
        }
        make_traffic();
        ASSERT_EQ(traffic->free_count, TRAFFIC_SLOTS) << m_messages.all();
    }
    void TearDown() override
    {
        if (game) {
            game->traffic.clear();
            for (auto& storage : game->vehicle_storages)
                storage.clear();
        }
        held.clear();
        unit_system_t::clean_garbage();
        model_free_unreferenced();
        model_unregister_loaders();
        if (m_archive)
            ufs_unmount(m_archive);
        traffic_manager_test_t::TearDown();
    }

    // One fixed step.
    void step()
    {
        traffic->accumulator = 0.0f;
        traffic->update(traffic->step_length * 1.5f);
    }

    fs_device_t* m_archive = nullptr;
};

}  // namespace morva
