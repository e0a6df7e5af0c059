// test support: roads in a world with its segment caches and a resource server of test looks and materials, and doubles of the sign factory
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "game/management/item/prefab_item.h"
#include "game/management/item/road_item.h"
#include "game/management/item/road_signs.h"
#include "game/management/resource_server.h"
#include "game/segments/road_build.h"
#include "game/traffic/traffic.h"
#include "tests/game/segments/segment_fixture.h"

namespace morva {

// A world that counts what its roads and prefabs tell it about their segments and, when a
// test gives it a traffic manager, registers them with it as the game controller does.
class test_road_world_u : public base_ctrl_u {
    MV_UNIT_CLASS(test_road_world_u, base_ctrl_u)
public:
    void add_traffic_item(kdop_item_u* item) override
    {
        built.push_back(item);
        if (road_item_u* road = open_road(item); traffic && road)
            traffic->add_road_item(road);
    }
    void remove_traffic_item(kdop_item_u* item) override
    {
        released.push_back(item);
        if (road_item_u* road = open_road(item); traffic && road)
            traffic->remove_road_item(road);
    }
    void add_traffic_source(unit_base_t* item) override
    {
        sources.push_back(item);
        if (prefab_item_u* prefab = prefab_of(item); traffic && prefab)
            traffic->add_prefab_queues(prefab);
    }
    bool remove_traffic_source(unit_base_t* item) override
    {
        withdrawn.push_back(item);
        if (prefab_item_u* prefab = prefab_of(item); traffic && prefab)
            traffic->remove_prefab_queues(prefab);
        return true;
    }
    traffic_u* get_traffic() const override { return traffic; }

    std::vector<kdop_item_u*> built;
    std::vector<kdop_item_u*> released;
    // Items that feed traffic (prefabs) announced with their segments, and withdrawn.
    std::vector<unit_base_t*> sources;
    std::vector<unit_base_t*> withdrawn;
    // The traffic the world's roads and prefabs register with (not owned), null for none.
    traffic_u* traffic = nullptr;

private:
    static road_item_u* open_road(kdop_item_u* item)
    {
        road_item_u* road = as_road(item);
        return road && !(road->flags & ROAD_NO_TRAFFIC) ? road : nullptr;
    }
    static prefab_item_u* prefab_of(unit_base_t* item)
    {
        return item && unit_system_t::inherits_from(item->get_descriptor(), &prefab_item_u::unit_descriptor)
                   ? static_cast<prefab_item_u*>(item)
                   : nullptr;
    }
};

}  // namespace morva

// The triangles the meshes of the heap hold (none for a null heap).
unsigned heap_triangles(const morva::triangle_heap_t* heap);

// A sign factory that records every request and makes a node unit as the sign.
struct recording_sign_factory_t : morva::road_sign_factory_t {
    struct placed_t {
        morva::road_sign_request_t request;
        uint32_t light_zone;
        bool triangles;
        // The triangles the light pools may fall on.
        unsigned triangle_count;
    };
    morva::unit_base_t* place_sign(morva::road_item_u& road, const morva::road_sign_request_t& request,
                                   uint32_t light_zone, morva::triangle_heap_t* triangles) override;
    void update_sign(morva::unit_base_t*) override { ++updates; }
    void draw_sign(morva::unit_base_t*) override { ++draws; }
    void release_sign(morva::unit_base_t*) override { ++releases; }

    std::vector<placed_t> placed;
    unsigned updates = 0, draws = 0, releases = 0;
};

// The segment fixture's scene, materials and caches with a world of the test class
// holding a resource server made here:
// - road looks: 0 a country road (4.5 m each way, U 0 / 0.5 / 0.5 / 1), 1 a city avenue
//   with a median (7 m each way, centre offset 2, U 0 / 1 / 1 / 2), 2 a road with a
//   narrow median (4 m, centre offset 1.5, two lanes);
// - road materials 0 to 8: "asphalt" (substance asphalt) except 1, "asphalt2"; every kerb
//   "kerb"; sidewalk 0 "sidewalk"; terrain 0 "grass" (substance grass); the default
//   material "a" in every list's slot 0; markings "b";
// - railings 0, 1, 2 with light zones 0, 1, 2; random signs 5, 6, 7; three transition
//   masks (items "mask0" to "mask2").
// The specular effect and its mask blend are there as the road materials name them, and
// the substances asphalt and grass have the collision groups of the sample definitions.
class road_fixture_t : public segment_fixture_t {
protected:
    void SetUp() override;
    void TearDown() override;

    // A node of the world at the position, looking along the direction.
    morva::node_item_u* node(const morva::vec3& position, const morva::vec3& direction = {1, 0, 0});
    // A road between two nodes appended to the world's items (its index its position),
    // placed with link_nodes, without terrain strips.
    morva::road_item_u* add_road(morva::node_item_u* a, morva::node_item_u* b, uint32_t look = 0, uint32_t flags = 0,
                                 uint32_t material = 0);
    // A straight road along +x from x0, its length exactly the given one.
    morva::road_item_u* straight(float x0, float length, uint32_t look = 0, uint32_t flags = 0,
                                 uint32_t material = 0);
    // The road built into a segment of the fixture's own (bounds only, or not).
    morva::segment_t* built(morva::road_item_u* road, bool bounds_only = false);
    morva::test_road_world_u* road_world() const { return static_cast<morva::test_road_world_u*>(world.get()); }

    morva::resource_server_u* server = nullptr;
    static int32_t asphalt_group;
    static int32_t grass_group;
};
