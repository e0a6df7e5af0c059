// prefab descriptors: loading and checking the .zdd resource, and its bounded accessors
#include "game/management/item/prefab_desc.h"

#include <cinttypes>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "game/management/stored_rotation.h"
#include "host_api/host_api_binder.h"
#include "mvcore/messages.h"

namespace morva {

// Loads a prefab descriptor, refuses one whose tables, indices, lengths or rotations do not hold,
// and then answers reads straight from the file's bytes. Loading reads the file, compares the
// version word and runs prefab_desc_check; a refused file is unloaded again. Accessors find a
// record's byte offset from the header's table words and answer a fallback value when the record
// does not exist. They take the bytes from file(), so a prefab_desc_use_t held around many reads
// lets them share one use of the data, counted in m_holds.
MV_UNIT_DEFINE(prefab_desc_u)

using namespace prefab_format;

namespace {

// "[model] Prefab descriptor '<path>' is malformed: <what> at byte <offset>."; false.
bool malformed(const char* path, uint64_t offset, const char* format, ...) __attribute__((format(printf, 3, 4)));
bool malformed(const char* path, uint64_t offset, const char* format, ...)
{
    // The detail is formatted on its own first, so that the path and offset can be put around it;
    // vsnprintf cuts it at 199 characters.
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
    // With count 0 the second test does not apply, so an empty table may give offset 0. For a
    // table with records the lowest offset is 68, the header's size; record() relies on this when
    // it answers 0 for a missing record. The fault is reported at the header word that holds the
    // offset, not at the table.
    if (!f.holds(at, count, size) || (count && at < HEADER_SIZE))
        return malformed(path, 4 * word, "the %s table of %" PRIu64 " records lies outside the file", name, count);
    return true;
}

// A locator's rotation (w, x, y, z at the offset) turns the sign or traffic light it places,
// and the light's physics body: it must be a rotation (stored_rotation.h).
bool rotation_ok(const model_bytes_t& f, const char* path, uint64_t at, const char* kind, uint32_t index)
{
    const quat_t q(f.f32(at), f.f32(at + 4), f.f32(at + 8), f.f32(at + 12));
    if (is_stored_rotation(q))
        return true;
    return malformed(path, at, "%s locator %u turns by (%g; %g, %g, %g), which is no rotation", kind, index, double(q.w),
                     double(q.x), double(q.y), double(q.z));
}

// An index in a table of count entries, or NONE.
bool index_ok(uint32_t index, uint32_t count)
{
    // NONE marks an empty slot, so it passes even when the table has no records.
    return index == NONE || index < count;
}

}  // namespace

bool prefab_desc_check(const model_bytes_t& f, const char* path)
{
    // The reads below go up to header word 16, so the whole header must be there first.
    if (f.size() < HEADER_SIZE)
        return malformed(path, f.size(), "the header of %u bytes is cut short", HEADER_SIZE);
    const uint32_t nodes = f.u32(4 * W_NODES);
    const uint32_t curves = f.u32(4 * W_CURVES);
    const uint32_t signs = f.u32(4 * W_SIGNS);
    const uint32_t lights = f.u32(4 * W_LIGHTS);
    // Only the node count has a fixed limit; the other counts are bounded by their tables having
    // to fit in the file.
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
        // Added in 64 bits so that the sum cannot wrap: first 0xFFFFFFFF with count 2 gives
        // 0x100000001, not 1. The end then serves as a record count from the table's start: first
        // 10 and count 5 need records 0 to 14 in both edge tables.
        const uint64_t end = uint64_t(f.u32(at + NODE_TERRAIN_FIRST)) + f.u32(at + NODE_TERRAIN_COUNT);
        if (!table_inside(f, path, W_EDGE_POINTS, end, EDGE_SIZE, "terrain edge point") ||
            !table_inside(f, path, W_EDGE_NORMALS, end, EDGE_SIZE, "terrain edge normal"))
            return malformed(path, at, "the terrain edge of node %u is not inside the file", k);
        // One loop covers both directions, because the output lanes follow the input lanes: 1312 +
        // 8 * 4 = 1344. Lanes 8 to 15 here are the output lanes 0 to 7.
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
        // Traffic drives a curve by its length: it must be a length.
        const float length = f.f32(at + CURVE_LENGTH);
        // Refuses zero, negative, infinite and NaN lengths alike.
        if (!(std::isfinite(length) && length > 0.0f))
            return malformed(path, at + CURVE_LENGTH, "curve %u has the length %g", c, double(length));
        const uint32_t successors = f.u32(at + CURVE_SUCCESSOR_COUNT);
        const uint32_t predecessors = f.u32(at + CURVE_PREDECESSOR_COUNT);
        if (successors > MAX_LINKS || predecessors > MAX_LINKS)
            return malformed(path, at + CURVE_SUCCESSOR_COUNT, "curve %u has %u successors and %u predecessors (at most %u)",
                             c, successors, predecessors, MAX_LINKS);
        // All eight slots are checked, not just those the counts cover, because curve_successor
        // and curve_predecessor answer any slot below MAX_LINKS. The predecessors follow directly:
        // 72 + 4 * 4 = 88.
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
        // The node is a single byte with no value for "none", so a file with lights but no nodes
        // is refused.
        if (f.u8(field) >= nodes)
            return malformed(path, field, "traffic-light locator %u names node %u of %u", l, f.u8(field), nodes);
        if (!rotation_ok(f, path, light_table + uint64_t(l) * LIGHT_SIZE + LIGHT_ROTATION, "traffic-light", l))
            return false;
    }
    const uint64_t sign_table = f.u32(4 * W_SIGN_TABLE);
    for (uint32_t s = 0; s < signs; ++s)
        if (!rotation_ok(f, path, sign_table + uint64_t(s) * SIGN_SIZE + SIGN_ROTATION, "sign", s))
            return false;
    return true;
}

bool prefab_desc_u::load_memory()
{
    if (!read_file())
        return false;
    const uint32_t version = read_version();
    // The record sizes and field offsets hold for this version alone, so it is compared before
    // anything else is interpreted.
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

namespace {

const vec3 ZERO_VECTOR(0.0f, 0.0f, 0.0f);
// The fallback for a missing locator. Its zero quaternion is no rotation, which tells it apart
// from a real placement at the origin.
const placement_t NO_PLACEMENT(ZERO_VECTOR, quat_t::zero);
// A locator's rotation follows its position.
static_assert(SIGN_ROTATION == SIGN_POSITION + 12 && LIGHT_ROTATION == LIGHT_POSITION + 12);

// One little-endian value at the offset; bytes past the file read as zeros.
void read_value(const model_bytes_t& f, uint64_t at, uint8_t* out)
{
    *out = f.u8(at);
}
void read_value(const model_bytes_t& f, uint64_t at, uint32_t* out)
{
    *out = f.u32(at);
}
void read_value(const model_bytes_t& f, uint64_t at, float* out)
{
    *out = f.f32(at);
}
void read_value(const model_bytes_t& f, uint64_t at, vec3* out)
{
    *out = vec3(f.f32(at), f.f32(at + 4), f.f32(at + 8));
}
// A position, then the rotation as w, x, y, z, made a unit one (the check let only rotations
// in).
void read_value(const model_bytes_t& f, uint64_t at, placement_t* out)
{
    // The position takes bytes 0 to 11 and the rotation starts at 12; the static_assert above
    // keeps this true for signs and lights.
    read_value(f, at, &out->position);
    const quat_t q(f.f32(at + 12), f.f32(at + 16), f.f32(at + 20), f.f32(at + 24));
    out->orientation = is_stored_rotation(q) ? unit_rotation(q) : quat_t::zero;
}

}  // namespace

// Computed in 64 bits. With the curve table at byte 500, curve 3 lies at 500 + 3 * 116 = 848.
uint64_t prefab_desc_u::record(const table_t& table, uint32_t i) const
{
    if (i >= word(table.count_word))
        return 0;
    return uint64_t(word(table.offset_word)) + uint64_t(i) * table.record_size;
}

// The type of none picks the read_value overload and with it the number of bytes read, so a
// caller's fallback must have the stored type: 0u for a word, uint8_t(0) for a byte. The parameter
// doubles as the result and is overwritten only when the record exists.
template <class T>
T prefab_desc_u::field(const table_t& table, uint32_t i, uint32_t offset, T none) const
{
    const uint64_t at = record(table, i);
    if (at)
        read_value(file(), at + offset, &none);
    return none;
}

// The header gives no count for the edge tables, so the only bound here is the file's end. Indices
// should come from a node's terrain first and count, which the check has tested.
vec3 prefab_desc_u::edge_vector(uint32_t table_word, uint32_t i, const vec3& none) const
{
    const model_bytes_t f = file();
    const uint64_t at = uint64_t(word(table_word)) + uint64_t(i) * EDGE_SIZE;
    vec3 value = none;
    if (f.holds(at, EDGE_SIZE))
        read_value(f, at, &value);
    return value;
}

uint32_t prefab_desc_u::node_terrain_first(uint32_t k) const
{
    return field(NODE_RECORDS, k, NODE_TERRAIN_FIRST, 0u);
}

uint32_t prefab_desc_u::node_terrain_count(uint32_t k) const
{
    return field(NODE_RECORDS, k, NODE_TERRAIN_COUNT, 0u);
}

vec3 prefab_desc_u::node_position(uint32_t k) const
{
    return field(NODE_RECORDS, k, NODE_POSITION, ZERO_VECTOR);
}

vec3 prefab_desc_u::node_direction(uint32_t k) const
{
    return field(NODE_RECORDS, k, NODE_DIRECTION, ZERO_VECTOR);
}

uint32_t prefab_desc_u::node_input_lane(uint32_t k, uint32_t lane) const
{
    // Without the limit, input lane 8 would read output lane 0.
    return lane < LANES ? field(NODE_RECORDS, k, NODE_INPUT_LANES + 4 * lane, NONE) : NONE;
}

uint32_t prefab_desc_u::node_output_lane(uint32_t k, uint32_t lane) const
{
    // Output lane 8 would lie at byte 1376, in the next node's record.
    return lane < LANES ? field(NODE_RECORDS, k, NODE_OUTPUT_LANES + 4 * lane, NONE) : NONE;
}

uint32_t prefab_desc_u::node_input_lane_count(uint32_t k) const
{
    // Empty lanes may lie between used ones: with curves on lanes 0 and 3 the count is 2, so it is
    // no upper bound for lane numbers.
    uint32_t count = 0;
    for (uint32_t lane = 0; lane < LANES; ++lane)
        count += node_input_lane(k, lane) != NONE;
    return count;
}

const uint8_t* prefab_desc_u::get_curve(uint32_t c) const
{
    const uint64_t at = record(CURVE_RECORDS, c);
    return at ? file().at(at, CURVE_SIZE) : nullptr;
}

uint8_t prefab_desc_u::curve_flags(uint32_t c) const
{
    // The flags are stored as a 32-bit word, of which the low byte is kept; the
    // prefab_curve_flag_t values fit in it.
    return uint8_t(field(CURVE_RECORDS, c, CURVE_FLAGS, 0u));
}

uint32_t prefab_desc_u::curve_exit_mask(uint32_t c) const
{
    return field(CURVE_RECORDS, c, CURVE_EXIT_MASK, 0u);
}

vec3 prefab_desc_u::curve_start(uint32_t c) const
{
    return field(CURVE_RECORDS, c, CURVE_START, ZERO_VECTOR);
}

vec3 prefab_desc_u::curve_end(uint32_t c) const
{
    return field(CURVE_RECORDS, c, CURVE_END, ZERO_VECTOR);
}

vec3 prefab_desc_u::curve_start_direction(uint32_t c) const
{
    return field(CURVE_RECORDS, c, CURVE_START_DIRECTION, ZERO_VECTOR);
}

vec3 prefab_desc_u::curve_end_direction(uint32_t c) const
{
    return field(CURVE_RECORDS, c, CURVE_END_DIRECTION, ZERO_VECTOR);
}

float prefab_desc_u::curve_length(uint32_t c) const
{
    return field(CURVE_RECORDS, c, CURVE_LENGTH, 0.0f);
}

uint32_t prefab_desc_u::curve_successor_count(uint32_t c) const
{
    return field(CURVE_RECORDS, c, CURVE_SUCCESSOR_COUNT, 0u);
}

uint32_t prefab_desc_u::curve_predecessor_count(uint32_t c) const
{
    return field(CURVE_RECORDS, c, CURVE_PREDECESSOR_COUNT, 0u);
}

uint32_t prefab_desc_u::curve_successor(uint32_t c, uint32_t k) const
{
    // Slot 4 would already be the first predecessor. A slot below 4 is answered as stored,
    // whatever the successor count says.
    return k < MAX_LINKS ? field(CURVE_RECORDS, c, CURVE_SUCCESSORS + 4 * k, NONE) : NONE;
}

uint32_t prefab_desc_u::curve_predecessor(uint32_t c, uint32_t k) const
{
    return k < MAX_LINKS ? field(CURVE_RECORDS, c, CURVE_PREDECESSORS + 4 * k, NONE) : NONE;
}

uint32_t prefab_desc_u::curve_phase(uint32_t c) const
{
    return field(CURVE_RECORDS, c, CURVE_PHASE, 0u);
}

placement_t prefab_desc_u::sign_placement(uint32_t s) const
{
    return field(SIGN_RECORDS, s, SIGN_POSITION, NO_PLACEMENT);
}

uint32_t prefab_desc_u::sign_definition(uint32_t s) const
{
    return field(SIGN_RECORDS, s, SIGN_DEFINITION, 0u);
}

placement_t prefab_desc_u::light_placement(uint32_t l) const
{
    return field(LIGHT_RECORDS, l, LIGHT_POSITION, NO_PLACEMENT);
}

uint32_t prefab_desc_u::light_node(uint32_t l) const
{
    // The fallback 0 is also a real node number, so compare l with light_count() first.
    return field(LIGHT_RECORDS, l, LIGHT_NODE, uint8_t(0));
}

vec3 prefab_desc_u::edge_point(uint32_t i) const
{
    return edge_vector(W_EDGE_POINTS, i, ZERO_VECTOR);
}

vec3 prefab_desc_u::edge_normal(uint32_t i) const
{
    // The fallback points straight up instead of being zero, so the caller still gets a vector of
    // length 1.
    return edge_vector(W_EDGE_NORMALS, i, vec3(0.0f, 1.0f, 0.0f));
}

// The first hold takes the use of the data and later ones only raise the count. With no descriptor
// or no data m_desc stays null, the destructor then does nothing, and reads go on taking a use
// each.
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
    // From here on file() answers from these bytes.
    desc->m_held = data;
    desc->m_held_size = item->data_size;
    desc->m_holds = 1;
    m_desc = desc;
}

prefab_desc_use_t::~prefab_desc_use_t()
{
    // Only the last hold goes on to drop the use.
    if (!m_desc || --m_desc->m_holds)
        return;
    // Cleared before the drop, so that file() never hands out bytes whose use has ended.
    m_desc->m_held = nullptr;
    m_desc->m_held_size = 0;
    item_drop_data(m_desc->get_item());
}

resource_tie_t<prefab_desc_u> obtain_prefab_desc(const string& path)
{
    c_item_ptr_t item;
    // The item outlives the making of the return value, so the resource is still referenced while
    // from_item ties it.
    item.attach(mm_obtain(MM_LOAD | MM_KEEP_REF, path, &prefab_desc_u::unit_descriptor, 0));
    return resource_tie_t<prefab_desc_u>::from_item(item.get());
}

}  // namespace morva
