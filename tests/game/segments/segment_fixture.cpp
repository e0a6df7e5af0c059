// test support: segments of a stand-in item in a world with its segment caches, drawn into the game's queues on a memory render device
#include "tests/game/segments/segment_fixture.h"

#include <cstring>

#include "game/management/item/items.h"
#include "game/scene/scene.h"
#include "host_api/host_api_exports.h"
#include "mvshared/bindery/bindery.h"
#include "mvshared/render/effect_manager.h"
#include "mvshared/render/material.h"
#include "mvshared/render/r_matrix.h"
#include "mvshared/render/r_view.h"

using namespace morva;

namespace morva {

// SetUp registers this unit's descriptor before add_item creates items from it, and TearDown
// unregisters it after the world that holds them is gone.
MV_UNIT_DEFINE_NAMED(test_segment_item_u, "test_segment_item_u")

void test_segment_item_u::destroy()
{
    node.clear();
    kdop_item_u::destroy();
}

}  // namespace morva

namespace morva_test {

// Copies bytes.size() bytes, the buffer's size when this object was made, so data must point to at
// least that many.
void memory_buffer_t::fill(const void* data)
{
    memcpy(bytes.data(), data, bytes.size());
    ++fills;
}

void memory_buffer_t::refill()
{
    // Cleared before the refill runs, so a request raised during the refill is not wiped out
    // afterwards.
    buffer->flags &= ~uint32_t(R_BUFFER_REFILL);
    buffer->standard_refill();
}

// The new object is not kept here: driver_bytes and buffer_destroy reach it through buffer->base.
// Default buffers get no memory copy and still count as created.
bool memory_device_t::buffer_create(r_buffer_t* buffer)
{
    if (!buffer->is_default())
        new memory_buffer_t(buffer);
    return true;
}

void memory_device_t::buffer_destroy(r_buffer_t* buffer)
{
    delete buffer->base;
}

}  // namespace morva_test

namespace {

// Effects beside the scene fixture's "kiv.test": one flagged see-through, and the four
// building effects of day and night (each carrying the flag of the effect that replaces
// it when the day or the night comes).
struct test_effect_t {
    // Serves twice, as the effect's name inside the text and as the stem of its .rfx file.
    const char* name;
    // Goes into the text in decimal: 0x10 becomes 16, and 0x80000000 becomes 2147483648, which
    // stays positive because the type is unsigned.
    uint32_t flags;
};
const test_effect_t effects[] = {
    {"kiv.glass", 0x10},
    {"kiv.building.day", 0x10000000},
    {"kiv.building.night", 0x20000000},
    {"kiv.building.add.env.day", 0x40000000},
    {"kiv.building.add.env.night", 0x80000000},
};

std::string effect_text(const test_effect_t& effect)
{
    return "effect \"" + std::string(effect.name) + "\" { render { class : \"kivq_untextured\" flags : " +
           std::to_string(effect.flags) +
           " technique_count : 1\n technique { predicate { path : arb2 } pass_count : 1\n"
           "  pass { class : \"default\" state_setup : \"\" texture_setup : \"\" vertex_setup : \"/fx/v.vp\" "
           "fragment_setup : \"/fx/f.fp\" } }\n} }\n";
}

}  // namespace

void segment_fixture_t::SetUp()
{
    model_scene_fixture_t::SetUp();
    ASSERT_TRUE(scene_setup()) << messages.all();
    for (const test_effect_t& effect : effects)
        write_file(std::string("effect/kivq/test/") + effect.name + ".rfx", effect_text(effect));
    // The effect files must be on disk before the rescan, and the rescan must precede the
    // materials below, which name these effects.
    r_effect_rescan();
    const char* const material_effects[][2] = {
        {"a", "kiv.test"}, {"b", "kiv.test"}, {"glass", "kiv.glass"}, {"night", "kiv.building.night"}};
    for (const auto& pair : material_effects) {
        const std::string path = std::string("mat/") + pair[0] + ".mat";
        write_file(path, std::string("material : \"") + pair[1] + "\" { }\n");
        // write_file takes mat/a.mat, while the loader is given the same path with a leading
        // slash, /mat/a.mat.
        materials[pair[0]] = get_material(string(("/" + path).c_str()));
        ASSERT_TRUE(materials[pair[0]]) << messages.all();
    }
    bindery_t bindery(BINDERY_REGISTER);
    ASSERT_TRUE(register_map_item_units(bindery));
    ASSERT_TRUE(register_segment_units(bindery));
    ASSERT_TRUE(usystem->get_bank().register_class(test_segment_item_u::unit_descriptor));
    world.set(usystem->create_unit(base_ctrl_u::unit_descriptor));
    ASSERT_TRUE(world);
    ASSERT_TRUE(world->segment_cache);
    ASSERT_TRUE(world->cube_segment_cache);
    viewport_t view;
    view.rect = {0.0f, 640.0f, 480.0f, 0.0f};
    view.orthographic = 1;
    view.ortho_rect = {-100.0f, 100.0f, 100.0f, -100.0f};
    view.near_plane = 0.1f;
    view.far_plane = 1000.0f;
    gfx_view_push(&view);
    gfx_camera_identity();
}

// Undoes SetUp backwards. The queues are emptied first because protos in them belong to segments
// about to be deleted. The fixture's own segments go next, then the world with its pool, and the
// classes are unregistered only after the garbage has been collected.
void segment_fixture_t::TearDown()
{
    flush();
    own_segments.clear();
    world.clear();
    unit_system_t::clean_garbage();
    EXPECT_EQ(segment_lru_count(), 0u);
    gfx_view_pop();
    // The device is a member of this fixture, so the renderer must stop using it before the
    // fixture is destroyed.
    if (device_in_use)
        ::gfx_set_rendering_device(nullptr);
    materials.clear();
    usystem->get_bank().unregister_class(test_segment_item_u::unit_descriptor);
    bindery_t bindery(BINDERY_UNREGISTER);
    register_segment_units(bindery);
    register_map_item_units(bindery);
    model_scene_fixture_t::TearDown();
}

test_segment_item_u* segment_fixture_t::add_item(uint32_t type)
{
    // Taken before the array grows, so it is the new item's position: with four items present the
    // next one gets index 4.
    const unsigned index = world->items.count();
    EXPECT_TRUE(world->items.resize(index + 1));
    world->items.last().set(usystem->create_unit(test_segment_item_u::unit_descriptor));
    test_segment_item_u* item = static_cast<test_segment_item_u*>(world->items.get(index));
    item->set_item_index(index);
    item->type = type;
    return item;
}

material_u* segment_fixture_t::material(const std::string& name)
{
    // Looks the name up with count first, because operator[] alone would add an empty entry for an
    // unknown name. Such a name gives null.
    return materials.count(name) ? materials[name].get() : nullptr;
}

void segment_fixture_t::build(segment_t* segment, const std::vector<piece_desc_t>& pieces, uint32_t outline)
{
    const uint32_t n = uint32_t(pieces.size());
    size_t size = segment_t::piece_arrays_size(n, outline);
    for (const piece_desc_t& piece : pieces)
        size += piece.vertices * sizeof(segment_vertex_t) + piece.indices * sizeof(uint16_t);
    // One block holds the piece arrays, the vertices and the indices; a default piece adds 3 * 36
    // + 3 * 2 = 114 bytes to the arrays. layout_pieces hands the block to the segment, so nothing
    // here frees it.
    void* block = ::mem_sys_alloc(size);
    ASSERT_NE(block, nullptr);
    // Every piece's vertices first, then every piece's indices, so each run stays aligned.
    uint8_t* at = static_cast<uint8_t*>(block) + segment->layout_pieces(block, n, outline);
    uint8_t* index_at = at;
    for (const piece_desc_t& piece : pieces)
        index_at += piece.vertices * sizeof(segment_vertex_t);
    for (uint32_t p = 0; p < n; ++p) {
        const piece_desc_t& desc = pieces[p];
        segment_vertex_t* vertices = reinterpret_cast<segment_vertex_t*>(at);
        at += desc.vertices * sizeof(segment_vertex_t);
        uint16_t* indices = reinterpret_cast<uint16_t*>(index_at);
        index_at += desc.indices * sizeof(uint16_t);
        for (uint32_t v = 0; v < desc.vertices; ++v) {
            vertices[v].position = desc.centre + vec3(float(v % 10), float(v / 10), float(p)) * 0.01f;
            vertices[v].normal = vec3(0.0f, 1.0f, 0.0f);
            vertices[v].colour = v;
            vertices[v].uv = vec2(float(v), float(p));
        }
        // Indices cycle through the vertices: six indices over three vertices give 0 1 2 0 1 2. A
        // piece without vertices gets zeros, which avoids a division by zero.
        for (uint32_t k = 0; k < desc.indices; ++k)
            indices[k] = uint16_t(desc.vertices ? k % desc.vertices : 0);
        segment->vertex_counts[p] = desc.vertices;
        segment->index_counts[p] = desc.indices;
        segment->vertex_data[p] = vertices;
        segment->index_data[p] = indices;
        segment->sphere_centres[p] = desc.centre;
        segment->sphere_radii[p] = desc.radius;
        if (desc.material)
            segment->protos[p] = segment_make_proto(segment, p, material(desc.material), desc.kind);
    }
}

segment_t* segment_fixture_t::pool_segment(test_segment_item_u* item, const std::vector<piece_desc_t>& pieces,
                                           bool active)
{
    segment_t* segment = world->alloc_segment();
    EXPECT_NE(segment, nullptr);
    if (!segment)
        return nullptr;
    // Both links are set before activation, because set_active reports to the owner, which records
    // the change.
    segment->owner = item;
    item->segment = segment;
    build(segment, pieces);
    if (active)
        segment->set_active(true);
    return segment;
}

// The returned pointer stays valid when more segments are added, since the vector moves only its
// unique_ptrs. A registered segment takes part in the global use order.
segment_t* segment_fixture_t::own_segment(bool registered)
{
    own_segments.emplace_back(new segment_t(registered));
    return own_segments.back().get();
}

void segment_fixture_t::use_memory_device()
{
    ::gfx_set_rendering_device(&device);
    device_in_use = true;
}

const std::vector<uint8_t>& segment_fixture_t::driver_bytes(r_buffer_t* buffer)
{
    // Static, so that the returned reference outlives the call. It stands for a null buffer, a
    // null base and a base of another class alike.
    static const std::vector<uint8_t> none;
    const morva_test::memory_buffer_t* memory =
        buffer ? dynamic_cast<const morva_test::memory_buffer_t*>(buffer->base) : nullptr;
    return memory ? memory->bytes : none;
}
