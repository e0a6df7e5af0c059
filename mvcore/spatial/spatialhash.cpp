// spatial hash: registering boxes in hashed grid cells and answering box queries
#include "mvcore/spatial/spatialhash.h"
#include "mvcore/checksum/checksum.h"
#include "mvcore/messages.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace morva {

namespace {

using vec3 = spatialhash_vec3_t;
using record_t = spatialhash_t::record_t;
using level_t = spatialhash_t::level_t;

// Bucket counts by prime index; the finest level always takes the first.
constexpr uint32_t PRIMES[5] = {65537, 16381, 4093, 1021, 257};
constexpr float EMPTY = 3.37e38f;
constexpr unsigned NODES_PER_PAGE = 16;
// Bucket lists of a new range kept on the stack while an update runs.
constexpr unsigned UPDATE_BUCKETS_MAX = 64;

// Pools shared by every spatial hash: cell-list and result nodes, object records.
bmem_manager_t& cell_pool()
{
    static bmem_manager_t pool;
    return pool;
}

bmem_manager_t& record_pool()
{
    static bmem_manager_t pool;
    return pool;
}

record_t* record_of(vdatalist_node_t* node) { return static_cast<record_t*>(node->data()); }
uintptr_t key_of(void const* object) { return reinterpret_cast<uintptr_t>(object); }

// floor(v) as a 32-bit integer, held inside the integer range.
int32_t floor_to_int(float v)
{
    double const f = std::floor(double(v));
    if (!(f > -2147483648.0)) return v != v ? 0 : INT32_MIN;
    if (f > 2147483647.0) return INT32_MAX;
    return int32_t(f);
}

struct cell_range_t {
    int64_t lo[3], hi[3];

    bool contains(int64_t x, int64_t y, int64_t z) const
    {
        return x >= lo[0] && x <= hi[0] && y >= lo[1] && y <= hi[1] && z >= lo[2] && z <= hi[2];
    }
    bool operator==(cell_range_t const& o) const
    {
        return std::equal(lo, lo + 3, o.lo) && std::equal(hi, hi + 3, o.hi);
    }
    uint64_t cells() const
    {
        return uint64_t(hi[0] - lo[0] + 1) * uint64_t(hi[1] - lo[1] + 1) * uint64_t(hi[2] - lo[2] + 1);
    }
};

// Signed integer division truncates toward zero, so the cells next to 0 on both sides
// share index 0.
cell_range_t range_of(level_t const& level, vec3 const& minimum, vec3 const& maximum)
{
    cell_range_t r;
    for (int i = 0; i < 3; ++i) {
        r.lo[i] = floor_to_int(minimum[i]) / level.cell_size[i];
        r.hi[i] = floor_to_int(maximum[i]) / level.cell_size[i];
    }
    return r;
}

uint32_t bucket_of(level_t const& level, int64_t x, int64_t y, int64_t z)
{
    int32_t const cell[3] = {int32_t(x), int32_t(y), int32_t(z)};
    uint32_t h = 0;
    for (int32_t c : cell) {
        for (int b = 0; b < 4; ++b) h = 2 * h + uint32_t(int32_t(int8_t(uint8_t(uint32_t(c) >> (8 * b)))));
    }
    return h % level.bucket_count;
}

bool overlaps(vec3 const& min1, vec3 const& max1, vec3 const& min2, vec3 const& max2)
{
    for (int i = 0; i < 3; ++i)
        if (!(min1[i] <= max2[i] && min2[i] <= max1[i])) return false;
    return true;
}

// Puts the record into a bucket's run at its place by pointer value; nothing when it is
// there already. False without memory.
bool register_in_bucket(level_t& level, record_t* record, uint32_t bucket)
{
    vptrlist_node_t* head = level.heads[bucket];
    if (!head) {
        vptrlist_node_t* node = level.cells.append(record);
        if (!node) return false;
        if (!level.cells.append(nullptr)) {
            level.cells.remove_pos(node);
            return false;
        }
        level.heads[bucket] = node;
        return true;
    }
    vptrlist_node_t* n = head;
    for (; n->ptr; n = n->next) {
        record_t const* r = static_cast<record_t const*>(n->ptr);
        if (r == record) return true;
        if (key_of(r->object) > key_of(record->object)) break;
    }
    vptrlist_node_t* node = level.cells.insert(n, record);
    if (!node) return false;
    if (n == head) level.heads[bucket] = node;
    return true;
}

void unregister_from_bucket(level_t& level, record_t* record, uint32_t bucket)
{
    vptrlist_node_t* const head = level.heads[bucket];
    if (!head) return;
    for (vptrlist_node_t* n = head; n->ptr; n = n->next) {
        if (n->ptr != record) continue;
        vptrlist_node_t* const next = n->next;
        level.cells.remove_pos(n);
        if (n == head) {
            if (next->ptr) {
                level.heads[bucket] = next;
            } else {
                level.cells.remove_pos(next);
                level.heads[bucket] = nullptr;
            }
        }
        return;
    }
}

template <class F>
void for_each_cell(cell_range_t const& r, F f)
{
    for (int64_t x = r.lo[0]; x <= r.hi[0]; ++x)
        for (int64_t y = r.lo[1]; y <= r.hi[1]; ++y)
            for (int64_t z = r.lo[2]; z <= r.hi[2]; ++z) f(x, y, z);
}

// Registers the record in the cells of `to` outside `from` (every cell of `to` when
// from is null); without memory, takes those registrations back and returns false.
bool register_cells(level_t& level, record_t* record, cell_range_t const& to, cell_range_t const* from);

// Unregisters the record from the cells of `from` outside `keep` (every cell when keep
// is null). A bucket that a cell of `keep` also hashes to keeps the record: the record's
// run in that bucket serves that cell too.
void unregister_cells(level_t& level, record_t* record, cell_range_t const& from, cell_range_t const* keep)
{
    uint32_t kept[UPDATE_BUCKETS_MAX];
    unsigned kept_count = 0;
    bool const small_keep = keep && keep->cells() <= UPDATE_BUCKETS_MAX;
    if (small_keep) {
        for_each_cell(*keep, [&](int64_t x, int64_t y, int64_t z) { kept[kept_count++] = bucket_of(level, x, y, z); });
        std::sort(kept, kept + kept_count);
    }
    for_each_cell(from, [&](int64_t x, int64_t y, int64_t z) {
        if (keep && keep->contains(x, y, z)) return;
        uint32_t const bucket = bucket_of(level, x, y, z);
        if (small_keep) {
            if (std::binary_search(kept, kept + kept_count, bucket)) return;
        } else if (keep) {
            bool shared = false;
            for_each_cell(*keep, [&](int64_t kx, int64_t ky, int64_t kz) {
                shared = shared || bucket_of(level, kx, ky, kz) == bucket;
            });
            if (shared) return;
        }
        unregister_from_bucket(level, record, bucket);
    });
}

bool register_cells(level_t& level, record_t* record, cell_range_t const& to, cell_range_t const* from)
{
    bool ok = true;
    for_each_cell(to, [&](int64_t x, int64_t y, int64_t z) {
        if (ok && !(from && from->contains(x, y, z))) ok = register_in_bucket(level, record, bucket_of(level, x, y, z));
    });
    if (!ok) {
        if (from) unregister_cells(level, record, to, from);
        else unregister_cells(level, record, to, nullptr);
    }
    return ok;
}

// Moves the record's cells on one level from one range to another.
bool move_cells(level_t& level, record_t* record, cell_range_t const& from, cell_range_t const& to)
{
    if (!register_cells(level, record, to, &from)) return false;
    unregister_cells(level, record, from, &to);
    return true;
}

}  // namespace

spatialhash_t::spatialhash_t(float finest_size, float factor, unsigned count, float threshold)
{
    float sizes[LEVELS_MAX];
    unsigned levels = count % 5;
    if (levels == 0) {
        error("[spatialhash] %u levels leave no level; one level of %g units is used.", count, double(finest_size));
        levels = 1;
    }
    float size = finest_size;
    for (unsigned i = levels; i-- > 0; size *= factor) sizes[i] = size;
    init(sizes, levels, threshold);
}

spatialhash_t::spatialhash_t(const float* sizes, float threshold)
{
    unsigned count = 0;
    while (sizes[count] > 0.0f) ++count;
    unsigned levels = count % 5;
    if (levels == 0) {
        error("[spatialhash] %u level sizes leave no level; one level of 200 units is used.", count);
        float const fallback = 200.0f;
        init(&fallback, 1, threshold);
        return;
    }
    init(sizes, levels, threshold);
}

void spatialhash_t::init(const float* sizes, unsigned count, float threshold)
{
    m_level_count = count;
    m_levels = new level_t[count];
    for (unsigned i = 0; i < count; ++i) {
        level_t& level = m_levels[i];
        level.threshold = threshold;
        // cells of at least one unit, so that a tiny size never divides by 0
        int32_t const cell = std::max<int32_t>(1, floor_to_int(sizes[i] + 0.5f));
        level.cell_size[0] = level.cell_size[1] = level.cell_size[2] = cell;
        level.reciprocal = 1.0f / sizes[i];
        level.cells.init_mm(NODES_PER_PAGE, &cell_pool());
        level.level_index = i;
        level.prime_index = count - 1 - i;
        level.bucket_count = PRIMES[level.prime_index];
        level.heads = new vptrlist_node_t*[level.bucket_count]();
    }
    m_objects.init_mm(sizeof(record_t), NODES_PER_PAGE, &record_pool());
    m_result.init_mm(NODES_PER_PAGE, &cell_pool());
    recompute();
}

spatialhash_t::~spatialhash_t()
{
    clear();
    m_result.remove_all();
    for (unsigned i = 0; i < m_level_count; ++i) delete[] m_levels[i].heads;
    delete[] m_levels;
}

int spatialhash_t::level_of(const vec3& minimum, const vec3& maximum) const
{
    vec3 const e = maximum - minimum;
    float const extent = std::max(e.x, std::max(e.y, e.z));
    for (unsigned level = m_level_count - 1; level >= 1; --level)
        if (extent * m_levels[level].reciprocal <= m_levels[level].threshold) return int(level);
    return 0;
}

vdatalist_node_t* spatialhash_t::find(void* object) const
{
    uint32_t const crc = crc12(&object, sizeof object);
    for (vdatalist_node_t* n = m_object_table[crc]; n && record_of(n)->crc == crc; n = n->next)
        if (record_of(n)->object == object) return n;
    return nullptr;
}

void spatialhash_t::grow_bounds(const vec3& minimum, const vec3& maximum)
{
    m_minimum = m_minimum.min(minimum);
    m_maximum = m_maximum.max(maximum);
}

bool spatialhash_t::insert(const vec3& a, const vec3& b, void* object)
{
    uint32_t const crc = crc12(&object, sizeof object);
    vdatalist_node_t* const entry = m_object_table[crc];
    vdatalist_node_t* node = entry ? m_objects.insert(entry) : m_objects.append();
    if (!node) {
        error("[spatialhash] out of memory for an object record.");
        return false;
    }
    record_t* r = record_of(node);
    *r = record_t{object, a.min(b), a.max(b), 0, crc};
    r->level = level_of(r->minimum, r->maximum);
    for (int level = r->level; level >= 0; --level) {
        level_t& l = m_levels[level];
        if (register_cells(l, r, range_of(l, r->minimum, r->maximum), nullptr)) continue;
        for (int done = r->level; done > level; --done)
            unregister_cells(m_levels[done], r, range_of(m_levels[done], r->minimum, r->maximum), nullptr);
        m_objects.remove_pos(node);
        error("[spatialhash] out of memory for the cells of an object.");
        return false;
    }
    m_object_table[crc] = node;
    grow_bounds(r->minimum, r->maximum);
    return true;
}

bool spatialhash_t::remove(void* object)
{
    vdatalist_node_t* node = find(object);
    if (!node) return false;
    record_t* r = record_of(node);
    for (int level = r->level; level >= 0; --level)
        unregister_cells(m_levels[level], r, range_of(m_levels[level], r->minimum, r->maximum), nullptr);
    if (m_object_table[r->crc] == node) {
        vdatalist_node_t* next = node->next;
        m_object_table[r->crc] = next && record_of(next)->crc == r->crc ? next : nullptr;
    }
    m_objects.remove_pos(node);
    return true;
}

bool spatialhash_t::update(void* object, const vec3& a, const vec3& b)
{
    vdatalist_node_t* node = find(object);
    if (!node) return false;
    record_t* r = record_of(node);
    vec3 const minimum = a.min(b), maximum = a.max(b);
    if ((r->minimum - minimum).length_squared() + (r->maximum - maximum).length_squared() == 0.0f) return true;
    for (int level = r->level; level >= 0; --level) {
        level_t& l = m_levels[level];
        cell_range_t const from = range_of(l, r->minimum, r->maximum), to = range_of(l, minimum, maximum);
        if (from == to || move_cells(l, r, from, to)) continue;
        // out of memory: the levels already moved go back to the old box
        for (int done = r->level; done > level; --done) {
            level_t& d = m_levels[done];
            move_cells(d, r, range_of(d, minimum, maximum), range_of(d, r->minimum, r->maximum));
        }
        error("[spatialhash] out of memory for the cells of a moved object.");
        return false;
    }
    r->minimum = minimum;
    r->maximum = maximum;
    grow_bounds(minimum, maximum);
    return true;
}

const vptrlist_t& spatialhash_t::query(const vec3& a, const vec3& b)
{
    m_result.remove_all();
    vec3 qmin = a.min(b), qmax = a.max(b);
    if (!overlaps(qmin, qmax, m_minimum, m_maximum)) return m_result;
    qmin = qmin.max(m_minimum);
    qmax = qmax.min(m_maximum);
    int const finest = level_of(qmin, qmax);
    for (int level = finest; level >= 0; --level) {
        level_t const& l = m_levels[level];
        for_each_cell(range_of(l, qmin, qmax), [&](int64_t x, int64_t y, int64_t z) {
            for (vptrlist_node_t* n = l.heads[bucket_of(l, x, y, z)]; n && n->ptr; n = n->next) {
                record_t const* r = static_cast<record_t const*>(n->ptr);
                if (level < finest && r->level != level) continue;
                if (!overlaps(r->minimum, r->maximum, qmin, qmax)) continue;
                add_result(r->object);
            }
        });
    }
    return m_result;
}

// Keeps the result list ascending by pointer value, each pointer once.
void spatialhash_t::add_result(void* object)
{
    vptrlist_node_t* last = m_result.get_last();
    if (!last || key_of(last->ptr) < key_of(object)) {
        m_result.append(object);
        return;
    }
    vptrlist_node_t* n = m_result.get_first();
    while (key_of(n->ptr) < key_of(object)) n = n->next;
    if (n->ptr != object) m_result.insert(n, object);
}

void spatialhash_t::clear()
{
    m_objects.remove_all();
    for (unsigned i = 0; i < m_level_count; ++i) {
        m_levels[i].cells.remove_all();
        std::fill(m_levels[i].heads, m_levels[i].heads + m_levels[i].bucket_count, nullptr);
    }
    std::fill(m_object_table, m_object_table + OBJECT_TABLE_SIZE, nullptr);
}

void spatialhash_t::recompute()
{
    m_minimum = vec3(EMPTY, EMPTY, EMPTY);
    m_maximum = vec3(-EMPTY, -EMPTY, -EMPTY);
    for (vdatalist_node_t* n = m_objects.get_first(); n; n = n->next) grow_bounds(record_of(n)->minimum, record_of(n)->maximum);
}

}  // namespace morva
