// test support: segments of a stand-in item in a world with its segment caches, drawn into the game's queues on a memory render device
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/management/base_ctrl.h"
#include "game/management/item/node_item.h"
#include "game/segments/segment.h"
#include "game/segments/segment_cache.h"
#include "tests/game/models/model_scene_fixture.h"
#include "tests/gfxcommon/recording_driver.h"

namespace morva {

// A map item that owns one segment and counts what its segment tells it.
class test_segment_item_u : public kdop_item_u {
    MV_UNIT_CLASS_CORE(test_segment_item_u, kdop_item_u)
public:
    void destroy() override;
    uint32_t get_type() const override { return type; }
    string get_type_name() const override { return "Segment test"; }
    uint32_t get_tree_index() const override { return 0; }
    uint32_t get_node_count() const override { return 1; }
    node_item_u* get_node(uint32_t index) const override { return index == 0 ? node.get() : nullptr; }
    segment_t* get_segment() const override { return segment; }
    void release_segment() override
    {
        ++releases;
        segment = nullptr;
    }
    void draw_extras() override { ++extras; }
    void on_segment_active(bool active) override { activations.push_back(active); }

    uint32_t type = KIT_road;
    segment_t* segment = nullptr;
    ref_ptr_t<node_item_u> node;
    unsigned releases = 0;
    unsigned extras = 0;
    std::vector<bool> activations;
};

}  // namespace morva

namespace morva_test {

// Render buffers whose driver side is a copy in memory: filled and refilled as a device
// does.
class memory_buffer_t : public morva::r_buffer_base_t {
public:
    explicit memory_buffer_t(morva::r_buffer_t* buffer) : r_buffer_base_t(buffer), bytes(buffer->size) {}
    void* open() override { return bytes.data(); }
    void close() override {}
    void fill(const void* data) override;
    void refill() override;

    std::vector<uint8_t> bytes;
    unsigned fills = 0;
};

class memory_device_t : public recording_device_t {
public:
    memory_device_t() : recording_device_t("memory", &log) {}
    bool buffer_create(morva::r_buffer_t* buffer) override;
    void buffer_destroy(morva::r_buffer_t* buffer) override;

    call_log_t log;
};

}  // namespace morva_test

// One piece of a test segment: its material (none: no proto), vertex and index counts,
// bounding sphere and packet kind. Vertex v of piece p lies at centre + (v % 10, v / 10,
// p) / 100 with colour v; index k is k modulo the vertex count.
struct piece_desc_t {
    const char* material = "a";
    uint32_t vertices = 3;
    uint32_t indices = 3;
    morva::vec3 centre{0.0f, 0.0f, -5.0f};
    float radius = 1.0f;
    uint32_t kind = 0;
};

// The scene fixture with the scene's packet sets, the map item and segment cache classes
// registered, a world (the current controller, with both caches) and an orthographic view
// of 200 x 200 m looking down -z from the origin, reaching 1000 m. Materials "a", "b"
// (effect kiv.test), "glass" (an effect flagged see-through) and "night" (a building
// effect that turns to day) are written and loaded.
class segment_fixture_t : public model_scene_fixture_t {
protected:
    void SetUp() override;
    void TearDown() override;

    // A stand-in item appended to the world's items, its index its position.
    morva::test_segment_item_u* add_item(uint32_t type = morva::KIT_road);
    // Stand-in items until the world holds count items.
    void pad_items(unsigned count)
    {
        while (world->items.count() < count)
            add_item();
    }
    // Lays the pieces out in a new block of the segment, with protos for the pieces that
    // name a material.
    void build(morva::segment_t* segment, const std::vector<piece_desc_t>& pieces, uint32_t outline = 0);
    // A segment from the world's pool, owned by the item, built, active when asked.
    morva::segment_t* pool_segment(morva::test_segment_item_u* item, const std::vector<piece_desc_t>& pieces,
                                   bool active = true);
    // A segment outside the pool that the fixture deletes at the end of the test.
    morva::segment_t* own_segment(bool registered = false);
    morva::material_u* material(const std::string& name);
    // Protos in the shader library's queues; flush empties them.
    unsigned queued_count() const { return queued(); }
    // Sets the memory device as the rendering device (until the end of the test).
    void use_memory_device();
    // The bytes the driver side of a buffer holds.
    static const std::vector<uint8_t>& driver_bytes(morva::r_buffer_t* buffer);

    morva::owner_ptr_t<morva::base_ctrl_u> world;
    std::map<std::string, morva::resource_tie_t<morva::material_u>> materials;
    std::vector<std::unique_ptr<morva::segment_t>> own_segments;
    morva_test::memory_device_t device;
    bool device_in_use = false;
};
