// byte-key hash tables: bucket walk, insertion with growth, removal, both value kinds
#include "mvcore/collections/hash/vhash.h"

#include "mvcore/messages.h"

#include <cstring>
#include <new>

namespace morva {

// Each size is about twice the one before, and all are odd primes. The hash doubles with each
// byte, so with 16 buckets only the last 4 bytes of a key could affect its bucket.
const unsigned vhash_base_t::sizes[vhash_base_t::size_count] = {17,   31,   61,   127,   257,   509,  1021,
                                                                2053, 4093, 8191, 16381, 32771, 65537};

namespace {

// All hash tables share one entry pool, and all pointer tables one value pool.
bmem_manager_t& entry_pool()
{
    static bmem_manager_t pool;
    return pool;
}

bmem_manager_t& value_pool()
{
    static bmem_manager_t pool;
    return pool;
}

const unsigned entries_per_page = 4;
const unsigned values_per_page = 4;
const unsigned bucket_limit = 4;

}  // namespace

vhash_base_t::vhash_base_t()
{
    m_entries.init_mm(sizeof(entry_t), entries_per_page, &entry_pool());
}

vhash_base_t::~vhash_base_t()
{
    delete[] m_buckets;
    m_buckets = nullptr;
    // Derived destructors have cleared the entries; the key store goes with its member.
}

unsigned vhash_base_t::get_bucket_count() const
{
    // The index stays at -1 until the first bucket array exists.
    return m_size_index < 0 ? 0 : sizes[m_size_index];
}

unsigned vhash_base_t::bucket_of(const void* key, unsigned length) const
{
    // Needs a bucket array, since the index is -1 without one. Each step doubles the sum and adds
    // the byte as a signed value, wrapping at 32 bits. For "ab" this gives 97, then 98 + 194 =
    // 292, and 292 % 17 is bucket 3.
    const signed char* p = static_cast<const signed char*>(key);
    uint32_t h = 0;
    for (unsigned i = 0; i < length; ++i)
        h = static_cast<uint32_t>(static_cast<int32_t>(p[i])) + 2u * h;
    return h % sizes[m_size_index];
}

bool vhash_base_t::grow()
{
    // Starting from -1, the first call creates 17 buckets. At the last size, or without memory,
    // the table keeps its current array and stays usable.
    if (m_size_index + 1 >= static_cast<int>(size_count))
        return false;
    const unsigned next = sizes[m_size_index + 1];
    vdatalist_node_t** buckets = new (std::nothrow) vdatalist_node_t*[next];
    if (!buckets)
        return false;
    delete[] m_buckets;
    m_buckets = buckets;
    ++m_size_index;
    for (unsigned i = 0; i < next; ++i)
        m_buckets[i] = nullptr;

    // Each entry moves in front of its bucket's first entry and becomes the first; the
    // entries of one bucket end up consecutive.
    for (vdatalist_node_t* node = m_entries.get_first(); node;) {
        // The successor is read first because relinking the node changes its next. With A, B, C in
        // the list and A and C sharing a bucket, C moves before A and the result is C, A, B.
        vdatalist_node_t* following = node->next;
        entry_t* e = entry(node);
        // The bucket is computed again from the stored key bytes, as the full hash is not kept in
        // the entry.
        e->bucket = bucket_of(m_keys.address(e->key), e->length);
        if (m_buckets[e->bucket] && m_buckets[e->bucket] != node) {
            m_entries.tremove_pos(node);
            m_entries.tinsert(m_buckets[e->bucket], node);
        }
        m_buckets[e->bucket] = node;
        node = following;
    }
    return true;
}

bool vhash_base_t::ensure_buckets()
{
    if (m_buckets)
        return true;
    return grow();
}

vdatalist_node_t* vhash_base_t::lookup(const void* key, unsigned length) const
{
    if (!m_buckets)
        return nullptr;
    const unsigned b = bucket_of(key, length);
    // A bucket has no end marker; its run ends at the first entry that carries another bucket
    // number.
    for (vdatalist_node_t* node = m_buckets[b]; node && entry(node)->bucket == b; node = node->next) {
        const entry_t* e = entry(node);
        // The exact length comes from the entry, because the chunk's size is rounded up to 4. Keys
        // that differ only by trailing zero bytes thus stay distinct.
        if (e->length == length && (length == 0 || std::memcmp(m_keys.address(e->key), key, length) == 0))
            return node;
    }
    return nullptr;
}

vdatalist_node_t* vhash_base_t::insert_key(const void* key, unsigned length)
{
    // The caller must have made the bucket array and found the key missing; duplicates are not
    // checked here.
    unsigned b = bucket_of(key, length);
    unsigned in_bucket = 0;
    for (vdatalist_node_t* node = m_buckets[b]; node && entry(node)->bucket == b; node = node->next)
        ++in_bucket;
    // The fifth key of a bucket triggers one growth step, and the bucket must then be computed
    // again for the new size. If the table cannot grow, the run simply gets longer than 4.
    if (in_bucket >= bucket_limit && grow())
        b = bucket_of(key, length);

    // The key is stored first: a key that cannot be stored adds no entry.
    vdatalist_node_t* chunk = m_keys.insert(key, length);
    if (!chunk)
        return nullptr;
    // A new entry goes in front of its bucket's run, or starts a run at the back of the list.
    // Either way the entries of a bucket stay consecutive, which lookup relies on.
    vdatalist_node_t* node = m_buckets[b] ? m_entries.insert(m_buckets[b]) : m_entries.append();
    m_buckets[b] = node;
    entry_t* e = entry(node);
    e->key = chunk;
    e->length = length;
    e->bucket = b;
    e->value = nullptr;
    return node;
}

void vhash_base_t::remove_entry(vdatalist_node_t* node)
{
    entry_t* e = entry(node);
    // If the first entry of the run goes, the bucket passes to its successor, or becomes empty
    // when that belongs to another bucket. This must happen while the node is still linked.
    if (m_buckets[e->bucket] == node) {
        vdatalist_node_t* following = node->next;
        m_buckets[e->bucket] = following && entry(following)->bucket == e->bucket ? following : nullptr;
    }
    // The value and the key chunk are reached through the entry, so its node is given back last.
    release_value(node);
    m_keys.remove(e->key);
    m_entries.remove_pos(node);
}

void vhash_base_t::clear()
{
    // The bucket pointers are reset because they would otherwise refer to nodes returned to the
    // pool.
    if (m_buckets)
        for (unsigned i = 0, n = get_bucket_count(); i < n; ++i)
            m_buckets[i] = nullptr;
    while (vdatalist_node_t* node = m_entries.get_first()) {
        release_value(node);
        m_keys.remove(entry(node)->key);
        m_entries.remove_pos(node);
    }
}

bool vhash_base_t::entry2key(const vdatalist_node_t* node, void* buffer, unsigned* length)
{
    const entry_t* e = entry(node);
    // On failure *length is left unchanged, so it does not tell the caller the size needed.
    if (*length < e->length)
        return false;
    if (e->length)
        std::memcpy(buffer, chunk_space_t::address(e->key), e->length);
    *length = e->length;
    return true;
}

// ---- pointer tables

vptrhash_t::vptrhash_t()
{
    m_values.init_mm(values_per_page, &value_pool());
}

vptrhash_t::~vptrhash_t()
{
    // This has to run here: clear calls release_value, which needs this class's override and
    // m_values, and both are gone by the time the base destructor runs.
    clear();
}

void vptrhash_t::release_value(vdatalist_node_t* node)
{
    if (entry(node)->value)
        m_values.remove_pos(static_cast<vptrlist_node_t*>(entry(node)->value));
    entry(node)->value = nullptr;
}

bool vptrhash_t::put(const void* key, unsigned length, void* value)
{
    if (!ensure_buckets())
        return false;
    if (vdatalist_node_t* node = lookup(key, length)) {
        static_cast<vptrlist_node_t*>(entry(node)->value)->ptr = value;
        return true;
    }
    vdatalist_node_t* node = insert_key(key, length);
    if (!node)
        return false;
    entry(node)->value = m_values.append(value);
    return true;
}

void* vptrhash_t::find(const void* key, unsigned length) const
{
    const vdatalist_node_t* node = lookup(key, length);
    return node ? entry2ptr(node) : nullptr;
}

void* vptrhash_t::remove_key(const void* key, unsigned length)
{
    vdatalist_node_t* node = lookup(key, length);
    if (!node)
        return nullptr;
    // The pointer is read first, because remove_entry gives back the value node that holds it.
    void* value = entry2ptr(node);
    remove_entry(node);
    return value;
}

bool vptrhash_t::remove_ptr(void* value)
{
    // Values have no index, so this walks the whole entry list. "First" means list order, which
    // follows the bucket runs and can change when the table grows.
    for (vdatalist_node_t* node = entries().get_first(); node; node = node->next)
        if (entry2ptr(node) == value) {
            remove_entry(node);
            return true;
        }
    return false;
}

bool vptrhash_t::ptr2key(void* value, void* buffer, unsigned* length) const
{
    for (const vdatalist_node_t* node = entries().get_first(); node; node = node->next)
        if (entry2ptr(node) == value) {
            const entry_t* e = entry(node);
            // Unlike entry2key, a short buffer is not a failure: a 10-byte key with *length 4
            // copies 4 bytes, sets 4 and returns true.
            const unsigned n = *length < e->length ? *length : e->length;
            if (n)
                std::memcpy(buffer, chunk_space_t::address(e->key), n);
            *length = n;
            return true;
        }
    return false;
}

void* vptrhash_t::entry2ptr(const vdatalist_node_t* node)
{
    const void* value = entry(node)->value;
    return value ? static_cast<const vptrlist_node_t*>(value)->ptr : nullptr;
}

// ---- record tables

vdatahash_t::vdatahash_t() {}

vdatahash_t::~vdatahash_t()
{
    // Cleared here for the same reason as in the pointer table: the records go back through this
    // class's release_value while m_data still exists.
    clear();
}

void vdatahash_t::release_value(vdatalist_node_t* node)
{
    // The record's node leaves the list here, so pointers obtained from put or find for this key
    // end with it.
    if (entry(node)->value)
        m_data.remove_pos(static_cast<vdatalist_node_t*>(entry(node)->value));
    entry(node)->value = nullptr;
}

void* vdatahash_t::put(const void* key, unsigned length)
{
    if (!ensure_buckets())
        return nullptr;
    // An existing record comes back with its content intact, and the result does not show whether
    // it is new. Growth relinks entries only, so records keep their addresses.
    if (vdatalist_node_t* node = lookup(key, length))
        return entry2data(node);
    vdatalist_node_t* node = insert_key(key, length);
    if (!node)
        return nullptr;
    entry(node)->value = m_data.append();
    return entry2data(node);
}

void* vdatahash_t::find(const void* key, unsigned length) const
{
    const vdatalist_node_t* node = lookup(key, length);
    return node ? entry2data(node) : nullptr;
}

bool vdatahash_t::remove_key(const void* key, unsigned length)
{
    vdatalist_node_t* node = lookup(key, length);
    if (!node)
        return false;
    remove_entry(node);
    return true;
}

void* vdatahash_t::entry2data(const vdatalist_node_t* node)
{
    void* value = entry(node)->value;
    return value ? static_cast<vdatalist_node_t*>(value)->data() : nullptr;
}

}  // namespace morva
