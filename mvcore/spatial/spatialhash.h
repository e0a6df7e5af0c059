// spatial hash: object boxes in up to four levels of hashed uniform grids, queried by box
#pragma once
#include <cstdint>

#include "mvcore/collections/list.h"
#include "mvcore/math/vec.h"

namespace morva {

using spatialhash_vec3_t = vec_t<float, 3>;

// Indexes caller-owned objects, identified by their pointers, by axis-aligned boxes. Level 0
// has the largest cells, each further level finer ones. An object is registered on the
// finest level its box fits (largest extent / cell size at most the threshold; level 0 when
// it fits none) and on every coarser level. The hash never dereferences object pointers.
//
// Objects are keyed by every byte of their pointer, and query results are ordered by the
// pointers' values (uintptr_t). Records and list nodes come from two pools shared by every
// spatial hash of the process, so all spatial hashes are used from one thread.
class spatialhash_t {
public:
    static constexpr unsigned LEVELS_MAX = 4;
    static constexpr unsigned OBJECT_TABLE_SIZE = 4096;

    // An object's registration.
    struct record_t {
        void* object;
        spatialhash_vec3_t minimum;
        spatialhash_vec3_t maximum;
        int32_t level;   // the finest level the record is registered on
        uint32_t crc;    // its object-table index
    };

    // `count` levels (modulo 5) of finest_size x factor^(count - 1) down to finest_size.
    // A count that leaves no level gives one level of finest_size, with a message.
    spatialhash_t(float finest_size, float factor, unsigned count, float threshold);
    // Level sizes from the coarsest, ended by the first value not above 0; the number of
    // sizes is taken modulo 5, and none gives one level of 200 units with a message.
    spatialhash_t(const float* sizes, float threshold);
    // Four levels of 102400, 12800, 1600 and 200 units, threshold 3.
    spatialhash_t() : spatialhash_t(200.0f, 8.0f, 4, 3.0f) {}
    ~spatialhash_t();
    spatialhash_t(const spatialhash_t&) = delete;
    spatialhash_t& operator=(const spatialhash_t&) = delete;

    // Registers an object with the box spanned by two corners (in any order). Callers
    // register each pointer once. False, with a message and nothing registered, when memory
    // runs out.
    bool insert(const spatialhash_vec3_t& a, const spatialhash_vec3_t& b, void* object);
    // Moves a registered object to a new box, keeping the level chosen when it was
    // inserted. False when the object is not registered or memory runs out (the object then
    // keeps its old box).
    bool update(void* object, const spatialhash_vec3_t& a, const spatialhash_vec3_t& b);
    // False when the object is not registered.
    bool remove(void* object);
    // The objects whose boxes overlap the box spanned by a and b (faces touching count),
    // ascending by pointer value. Valid until the next query, clear or destruction.
    const vptrlist_t& query(const spatialhash_vec3_t& a, const spatialhash_vec3_t& b);
    // Removes every object; the overall bounds and the last result stay.
    void clear();
    // Sets the overall bounds to the union of the object boxes. They only grow otherwise.
    void recompute();

    unsigned get_level_count() const { return m_level_count; }
    // The level a box of these corners would be registered on.
    int level_of(const spatialhash_vec3_t& minimum, const spatialhash_vec3_t& maximum) const;
    const spatialhash_vec3_t& get_minimum() const { return m_minimum; }
    const spatialhash_vec3_t& get_maximum() const { return m_maximum; }

    struct level_t;

private:
    void init(const float* sizes, unsigned count, float threshold);
    vdatalist_node_t* find(void* object) const;
    void add_result(void* object);
    void grow_bounds(const spatialhash_vec3_t& minimum, const spatialhash_vec3_t& maximum);

    level_t* m_levels = nullptr;
    uint32_t m_level_count = 0;
    vdatalist_t m_objects;
    vdatalist_node_t* m_object_table[OBJECT_TABLE_SIZE] = {};
    vptrlist_t m_result;
    spatialhash_vec3_t m_minimum;
    spatialhash_vec3_t m_maximum;
};

// One grid level: its cells hash into a prime number of buckets; each non-empty bucket
// owns one run of the cell list, sorted by object pointer and closed by a null node.
struct spatialhash_t::level_t {
    float threshold;
    int32_t cell_size[3];
    float reciprocal;
    vptrlist_t cells;
    uint32_t bucket_count;
    vptrlist_node_t** heads;
    uint32_t level_index;
    uint32_t prime_index;
};

}  // namespace morva
