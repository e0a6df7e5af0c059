// byte-key hash tables: keys of any length mapped to pointers or to records in the table
#pragma once
#include <cstdint>

#include "mvcore/collections/hash/chunk_space.h"
#include "mvcore/collections/list.h"

namespace morva {

// Entries live in one list in which the entries of a bucket are consecutive; the bucket
// array points at each bucket's first entry. Key bytes live in a chunk space. The table
// grows (17, 31, 61 ... 65537 buckets) only when a bucket already holds 4 entries.
class vhash_base_t {
public:
    struct entry_t {
        vdatalist_node_t* key;  // chunk of the key bytes
        uint32_t length;        // key length in bytes
        uint32_t bucket;
        void* value;  // value node of the derived table
    };

    vhash_base_t();
    virtual ~vhash_base_t();
    vhash_base_t(const vhash_base_t&) = delete;
    vhash_base_t& operator=(const vhash_base_t&) = delete;

    // Removes every entry; the bucket array and its size stay.
    void clear();
    // Copies the entry's whole key; false when *length is below the key's length.
    static bool entry2key(const vdatalist_node_t* entry, void* buffer, unsigned* length);

    // The entry list, for walking every entry in order.
    const vdatalist_t& entries() const { return m_entries; }
    unsigned get_bucket_count() const;
    unsigned get_count() const { return m_entries.get_count(); }

    static const unsigned size_count = 13;
    static const unsigned sizes[size_count];

protected:
    static entry_t* entry(vdatalist_node_t* node) { return static_cast<entry_t*>(node->data()); }
    static const entry_t* entry(const vdatalist_node_t* node) { return static_cast<const entry_t*>(node->data()); }

    // Releases the value of an entry that is being removed.
    virtual void release_value(vdatalist_node_t* entry) = 0;

    vdatalist_node_t* lookup(const void* key, unsigned length) const;
    // Adds an entry for a key not in the table; none when the key could not be stored.
    vdatalist_node_t* insert_key(const void* key, unsigned length);
    void remove_entry(vdatalist_node_t* node);
    // Creates the first bucket array when there is none; false when it cannot be made.
    bool ensure_buckets();

private:
    unsigned bucket_of(const void* key, unsigned length) const;
    bool grow();

    vdatalist_t m_entries;
    int m_size_index = -1;
    chunk_space_t m_keys;
    vdatalist_node_t** m_buckets = nullptr;
};

// Keys mapped to pointers. A stored null pointer cannot be told from a missing key.
class vptrhash_t : public vhash_base_t {
public:
    vptrhash_t();
    ~vptrhash_t() override;

    // Stores or replaces the pointer of a key; false (no entry added) when the key
    // could not be stored.
    bool put(const void* key, unsigned length, void* value);
    void* find(const void* key, unsigned length) const;
    // Removes the key's entry and returns its pointer (none when missing).
    void* remove_key(const void* key, unsigned length);
    // Removes the first entry holding the pointer.
    bool remove_ptr(void* value);
    // Copies at most *length bytes of the key of the first entry holding the pointer and
    // sets *length to the number copied.
    bool ptr2key(void* value, void* buffer, unsigned* length) const;
    static void* entry2ptr(const vdatalist_node_t* entry);
    // The stored pointers in the order their keys were first put.
    const vptrlist_t& values() const { return m_values; }

protected:
    void release_value(vdatalist_node_t* entry) override;

private:
    vptrlist_t m_values;
};

// Keys mapped to records stored in the table. Before the first put the owner sets the
// data list's pool to one configured for the record (data_list().init_mm(...)).
class vdatahash_t : public vhash_base_t {
public:
    vdatahash_t();
    ~vdatahash_t() override;

    // The existing record of the key, or a new record (content unset); none when the key
    // could not be stored.
    void* put(const void* key, unsigned length);
    void* find(const void* key, unsigned length) const;
    bool remove_key(const void* key, unsigned length);
    static void* entry2data(const vdatalist_node_t* entry);

    vdatalist_t& data_list() { return m_data; }

protected:
    void release_value(vdatalist_node_t* entry) override;

private:
    vdatalist_t m_data;
};

}  // namespace morva
