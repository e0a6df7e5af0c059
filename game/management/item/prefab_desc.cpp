// prefab descriptors: loading and checking the .zdd resource, and its bounded accessors
#include "game/management/item/prefab_desc.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>

#include "host_api/host_api_binder.h"
#include "mvcore/messages.h"

namespace morva {

MV_UNIT_DEFINE(prefab_desc_u)

using namespace prefab_format;

namespace {

// "[model] Prefab descriptor '<path>' is malformed: <what> at byte <offset>."; false.
bool malformed(const char* path, uint64_t offset, const char* format, ...) __attribute__((format(printf, 3, 4)));
bool malformed(const char* path, uint64_t offset, const char* format, ...)
{
    char what[200];
    va_list args;
    va_start(args, format);
    vsnprintf(what, sizeof what, format, args);
    va_end(args);
    error("[model] Prefab descriptor '%s' is malformed: %s at byte %" PRIu64 ".", path, what, offset);
    return false;
}

bool table_inside(const model_bytes_t& f, const char* path, uint32_t word, uint64_t count, uint64_t size,
                  const char* name)
{
    // A table with records never starts inside the header, where record offset 0 would be.
    const uint32_t at = f.u32(4 * word);
    if (!f.holds(at, count, size) || (count && at < HEADER_SIZE))
        return malformed(path, 4 * word, "the %s table of %" PRIu64 " records lies outside the file", name, count);
    return true;
}

// An index in a table of count entries, or NONE.
bool index_ok(uint32_t index, uint32_t count)
{
    return index == NONE || index < count;
}

}  // namespace

bool prefab_desc_check(const model_bytes_t& f, const char* path)
{
    if (f.size() < HEADER_SIZE)
        return malformed(path, f.size(), "the header of %u bytes is cut short", HEADER_SIZE);
    const uint32_t nodes = f.u32(4 * W_NODES);
    const uint32_t curves = f.u32(4 * W_CURVES);
    const uint32_t signs = f.u32(4 * W_SIGNS);
    const uint32_t lights = f.u32(4 * W_LIGHTS);
    if (nodes > MAX_NODES)
        return malformed(path, 4 * W_NODES, "%u nodes are more than a prefab holds (%u)", nodes, MAX_NODES);
    if (!table_inside(f, path, W_NODE_TABLE, nodes, NODE_SIZE, "node") ||
        !table_inside(f, path, W_CURVE_TABLE, curves, CURVE_SIZE, "curve") ||
        !table_inside(f, path, W_SIGN_TABLE, signs, SIGN_SIZE, "sign locator") ||
        !table_inside(f, path, W_LIGHT_TABLE, lights, LIGHT_SIZE, "traffic-light locator"))
        return false;

    const uint64_t node_table = f.u32(4 * W_NODE_TABLE);
    for (uint32_t k = 0; k < nodes; ++k) {
        const uint64_t at = node_table + uint64_t(k) * NODE_SIZE;
        const uint64_t end = uint64_t(f.u32(at + NODE_TERRAIN_FIRST)) + f.u32(at + NODE_TERRAIN_COUNT);
        if (!table_inside(f, path, W_EDGE_POINTS, end, EDGE_SIZE, "terrain edge point") ||
            !table_inside(f, path, W_EDGE_NORMALS, end, EDGE_SIZE, "terrain edge normal"))
            return malformed(path, at, "the terrain edge of node %u is not inside the file", k);
        for (uint32_t lane = 0; lane < 2 * LANES; ++lane) {
            const uint64_t field = at + NODE_INPUT_LANES + 4 * uint64_t(lane);
            const uint32_t curve = f.u32(field);
            if (!index_ok(curve, curves))
                return malformed(path, field, "the lane table of node %u names curve %u of %u", k, curve, curves);
        }
    }

    const uint64_t curve_table = f.u32(4 * W_CURVE_TABLE);
    for (uint32_t c = 0; c < curves; ++c) {
        const uint64_t at = curve_table + uint64_t(c) * CURVE_SIZE;
        const uint32_t successors = f.u32(at + CURVE_SUCCESSOR_COUNT);
        const uint32_t predecessors = f.u32(at + CURVE_PREDECESSOR_COUNT);
        if (successors > MAX_LINKS || predecessors > MAX_LINKS)
            return malformed(path, at + CURVE_SUCCESSOR_COUNT, "curve %u has %u successors and %u predecessors (at most %u)",
                             c, successors, predecessors, MAX_LINKS);
        for (uint32_t k = 0; k < 2 * MAX_LINKS; ++k) {
            const uint64_t field = at + CURVE_SUCCESSORS + 4 * uint64_t(k);
            const uint32_t other = f.u32(field);
            if (!index_ok(other, curves))
                return malformed(path, field, "curve %u links to curve %u of %u", c, other, curves);
        }
    }

    const uint64_t light_table = f.u32(4 * W_LIGHT_TABLE);
    for (uint32_t l = 0; l < lights; ++l) {
        const uint64_t field = light_table + uint64_t(l) * LIGHT_SIZE + LIGHT_NODE;
        if (f.u8(field) >= nodes)
            return malformed(path, field, "traffic-light locator %u names node %u of %u", l, f.u8(field), nodes);
    }
    return true;
}

bool prefab_desc_u::load_memory()
{
    if (!read_file())
        return false;
    const uint32_t version = read_version();
    if (version != VERSION) {
        error("[model] Prefab descriptor '%s' has incorrect file version %u - expected version %u", path(), version,
              VERSION);
        unload_memory();
        return false;
    }
    if (!prefab_desc_check(model_bytes_t(m_item->data, m_item->data_size), path())) {
        unload_memory();
        return false;
    }
    return true;
}

uint64_t prefab_desc_u::record(uint32_t table_word, uint32_t count, uint32_t size, uint32_t i) const
{
    if (i >= count)
        return 0;
    return uint64_t(word(table_word)) + uint64_t(i) * size;
}

vec3 prefab_desc_u::read_vec3(uint64_t offset) const
{
    if (!offset)
        return vec3(0.0f, 0.0f, 0.0f);
    const model_bytes_t f = file();
    return vec3(f.f32(offset), f.f32(offset + 4), f.f32(offset + 8));
}

quat_t prefab_desc_u::read_quat(uint64_t offset) const
{
    if (!offset)
        return quat_t::zero;
    const model_bytes_t f = file();
    return quat_t(f.f32(offset), f.f32(offset + 4), f.f32(offset + 8), f.f32(offset + 12));
}

uint32_t prefab_desc_u::node_u32(uint32_t k, uint32_t field) const
{
    const uint64_t at = record(W_NODE_TABLE, node_count(), NODE_SIZE, k);
    return at ? file().u32(at + field) : 0;
}

uint32_t prefab_desc_u::curve_u32(uint32_t c, uint32_t field) const
{
    const uint64_t at = record(W_CURVE_TABLE, curve_count(), CURVE_SIZE, c);
    return at ? file().u32(at + field) : 0;
}

uint32_t prefab_desc_u::node_terrain_first(uint32_t k) const
{
    return node_u32(k, NODE_TERRAIN_FIRST);
}

uint32_t prefab_desc_u::node_terrain_count(uint32_t k) const
{
    return node_u32(k, NODE_TERRAIN_COUNT);
}

vec3 prefab_desc_u::node_position(uint32_t k) const
{
    const uint64_t at = record(W_NODE_TABLE, node_count(), NODE_SIZE, k);
    return read_vec3(at ? at + NODE_POSITION : 0);
}

vec3 prefab_desc_u::node_direction(uint32_t k) const
{
    const uint64_t at = record(W_NODE_TABLE, node_count(), NODE_SIZE, k);
    return read_vec3(at ? at + NODE_DIRECTION : 0);
}

uint32_t prefab_desc_u::node_input_lane(uint32_t k, uint32_t lane) const
{
    return lane < LANES && k < node_count() ? node_u32(k, NODE_INPUT_LANES + 4 * lane) : NONE;
}

uint32_t prefab_desc_u::node_output_lane(uint32_t k, uint32_t lane) const
{
    return lane < LANES && k < node_count() ? node_u32(k, NODE_OUTPUT_LANES + 4 * lane) : NONE;
}

uint32_t prefab_desc_u::node_input_lane_count(uint32_t k) const
{
    uint32_t count = 0;
    for (uint32_t lane = 0; lane < LANES; ++lane)
        count += node_input_lane(k, lane) != NONE;
    return count;
}

const uint8_t* prefab_desc_u::get_curve(uint32_t c) const
{
    const uint64_t at = record(W_CURVE_TABLE, curve_count(), CURVE_SIZE, c);
    return at ? file().at(at, CURVE_SIZE) : nullptr;
}

uint8_t prefab_desc_u::curve_flags(uint32_t c) const
{
    return uint8_t(curve_u32(c, CURVE_FLAGS));
}

uint32_t prefab_desc_u::curve_exit_mask(uint32_t c) const
{
    return curve_u32(c, CURVE_EXIT_MASK);
}

vec3 prefab_desc_u::curve_start(uint32_t c) const
{
    const uint64_t at = record(W_CURVE_TABLE, curve_count(), CURVE_SIZE, c);
    return read_vec3(at ? at + CURVE_START : 0);
}

vec3 prefab_desc_u::curve_end(uint32_t c) const
{
    const uint64_t at = record(W_CURVE_TABLE, curve_count(), CURVE_SIZE, c);
    return read_vec3(at ? at + CURVE_END : 0);
}

vec3 prefab_desc_u::curve_start_direction(uint32_t c) const
{
    const uint64_t at = record(W_CURVE_TABLE, curve_count(), CURVE_SIZE, c);
    return read_vec3(at ? at + CURVE_START_DIRECTION : 0);
}

vec3 prefab_desc_u::curve_end_direction(uint32_t c) const
{
    const uint64_t at = record(W_CURVE_TABLE, curve_count(), CURVE_SIZE, c);
    return read_vec3(at ? at + CURVE_END_DIRECTION : 0);
}

float prefab_desc_u::curve_length(uint32_t c) const
{
    const uint64_t at = record(W_CURVE_TABLE, curve_count(), CURVE_SIZE, c);
    return at ? file().f32(at + CURVE_LENGTH) : 0.0f;
}

uint32_t prefab_desc_u::curve_successor_count(uint32_t c) const
{
    return curve_u32(c, CURVE_SUCCESSOR_COUNT);
}

uint32_t prefab_desc_u::curve_predecessor_count(uint32_t c) const
{
    return curve_u32(c, CURVE_PREDECESSOR_COUNT);
}

uint32_t prefab_desc_u::curve_successor(uint32_t c, uint32_t k) const
{
    return k < MAX_LINKS && c < curve_count() ? curve_u32(c, CURVE_SUCCESSORS + 4 * k) : NONE;
}

uint32_t prefab_desc_u::curve_predecessor(uint32_t c, uint32_t k) const
{
    return k < MAX_LINKS && c < curve_count() ? curve_u32(c, CURVE_PREDECESSORS + 4 * k) : NONE;
}

uint32_t prefab_desc_u::curve_phase(uint32_t c) const
{
    return curve_u32(c, CURVE_PHASE);
}

vec3 prefab_desc_u::sign_position(uint32_t s) const
{
    const uint64_t at = record(W_SIGN_TABLE, sign_count(), SIGN_SIZE, s);
    return read_vec3(at ? at + SIGN_POSITION : 0);
}

quat_t prefab_desc_u::sign_rotation(uint32_t s) const
{
    const uint64_t at = record(W_SIGN_TABLE, sign_count(), SIGN_SIZE, s);
    return read_quat(at ? at + SIGN_ROTATION : 0);
}

uint32_t prefab_desc_u::sign_definition(uint32_t s) const
{
    const uint64_t at = record(W_SIGN_TABLE, sign_count(), SIGN_SIZE, s);
    return at ? file().u32(at + SIGN_DEFINITION) : 0;
}

vec3 prefab_desc_u::light_position(uint32_t l) const
{
    const uint64_t at = record(W_LIGHT_TABLE, light_count(), LIGHT_SIZE, l);
    return read_vec3(at ? at + LIGHT_POSITION : 0);
}

quat_t prefab_desc_u::light_rotation(uint32_t l) const
{
    const uint64_t at = record(W_LIGHT_TABLE, light_count(), LIGHT_SIZE, l);
    return read_quat(at ? at + LIGHT_ROTATION : 0);
}

uint32_t prefab_desc_u::light_node(uint32_t l) const
{
    const uint64_t at = record(W_LIGHT_TABLE, light_count(), LIGHT_SIZE, l);
    return at ? file().u8(at + LIGHT_NODE) : 0;
}

vec3 prefab_desc_u::edge_point(uint32_t i) const
{
    const model_bytes_t f = file();
    const uint64_t at = uint64_t(word(W_EDGE_POINTS)) + uint64_t(i) * EDGE_SIZE;
    return f.holds(at, EDGE_SIZE) ? vec3(f.f32(at), f.f32(at + 4), f.f32(at + 8)) : vec3(0.0f, 0.0f, 0.0f);
}

vec3 prefab_desc_u::edge_normal(uint32_t i) const
{
    const model_bytes_t f = file();
    const uint64_t at = uint64_t(word(W_EDGE_NORMALS)) + uint64_t(i) * EDGE_SIZE;
    return f.holds(at, EDGE_SIZE) ? vec3(f.f32(at), f.f32(at + 4), f.f32(at + 8)) : vec3(0.0f, 1.0f, 0.0f);
}

prefab_desc_use_t::prefab_desc_use_t(const prefab_desc_u* desc)
{
    if (!desc)
        return;
    if (desc->m_holds) {
        ++desc->m_holds;
        m_desc = desc;
        return;
    }
    c_item_t* item = desc->get_item();
    const void* data = item ? item_use_data(item) : nullptr;
    if (!data)
        return;
    desc->m_held = data;
    desc->m_held_size = item->data_size;
    desc->m_holds = 1;
    m_desc = desc;
}

prefab_desc_use_t::~prefab_desc_use_t()
{
    if (!m_desc || --m_desc->m_holds)
        return;
    m_desc->m_held = nullptr;
    m_desc->m_held_size = 0;
    item_drop_data(m_desc->get_item());
}

resource_tie_t<prefab_desc_u> obtain_prefab_desc(const string& path)
{
    c_item_ptr_t item;
    item.attach(mm_obtain(MM_LOAD | MM_KEEP_REF, path, &prefab_desc_u::unit_descriptor, 0));
    return resource_tie_t<prefab_desc_u>::from_item(item.get());
}

}  // namespace morva
