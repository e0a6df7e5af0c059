// byte-key hash tables and chunk space: growth, replacement, removal, key copies, rebuilds
#include "mvcore/alloc_hooks.h"
#include "mvcore/collections/hash/chunk_space.h"
#include "mvcore/collections/hash/vhash.h"

#include "message_capture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using namespace morva;

// Exercises tables that map byte strings to pointers or pooled records, and the chunk space that
// reports the error when a key cannot be stored. The put and find helpers only unpack a
// std::string into pointer and length; tests that need a certain bucket pass one-byte keys
// straight to the table, since such a key hashes to its own value. The chunk space tests then work
// out buffer sizes by hand, so they depend on the exact rounding and growth rule.
bool put(vptrhash_t& h, const std::string& key, void* value) { return h.put(key.data(), key.size(), value); }
void* find(const vptrhash_t& h, const std::string& key) { return h.find(key.data(), key.size()); }

// Only the addresses matter: the tests compare stored pointers and never read the ints.
int values[8];

TEST(hash_tests, first_put_makes_17_buckets_and_spread_keys_never_grow)
{
    vptrhash_t h;
    EXPECT_EQ(h.get_bucket_count(), 0u);
    // The table has no buckets before the first put, so a lookup must return nullptr without
    // picking a bucket.
    EXPECT_EQ(find(h, "a"), nullptr);
    // One-byte keys hash to their own value: 17 consecutive bytes fill 17 distinct buckets.
    for (char c = 'a'; c < 'a' + 17; ++c)
        ASSERT_TRUE(put(h, std::string(1, c), &values[c % 8]));
    EXPECT_EQ(h.get_bucket_count(), 17u);
    for (char c = 'a'; c < 'a' + 17; ++c)
        EXPECT_EQ(find(h, std::string(1, c)), &values[c % 8]);
}

TEST(hash_tests, fifth_key_of_one_bucket_grows_to_31_first)
{
    vptrhash_t h;
    // Modulo 31 the same keys give 1, 18, 4, 21 and 7, so the growth separates all five.
    const char keys[] = {1, 18, 35, 52, 69};  // all in bucket 1 of 17
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(h.put(&keys[i], 1, &values[i]));
    // Four entries in one bucket are still accepted; it is the fifth that triggers the growth.
    EXPECT_EQ(h.get_bucket_count(), 17u);
    ASSERT_TRUE(h.put(&keys[4], 1, &values[4]));
    EXPECT_EQ(h.get_bucket_count(), 31u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(h.find(&keys[i], 1), &values[i]);
    // After the growth every bucket's entries are still consecutive in the entry list.
    unsigned last_bucket = ~0u, runs = 0;
    for (const vdatalist_node_t* n = h.entries().get_first(); n; n = n->next) {
        const unsigned b = static_cast<const vhash_base_t::entry_t*>(n->data())->bucket;
        if (b != last_bucket)
            ++runs;
        last_bucket = b;
    }
    EXPECT_LE(runs, 5u);
}

TEST(hash_tests, put_replaces_and_remove_keeps_the_bucket_neighbour)
{
    vptrhash_t h;
    ASSERT_TRUE(put(h, "truck", &values[0]));
    ASSERT_TRUE(put(h, "truck", &values[1]));
    // The second put overwrites the pointer of the existing entry, so the count stays at 1.
    EXPECT_EQ(h.get_count(), 1u);
    EXPECT_EQ(find(h, "truck"), &values[1]);

    // Two keys of one bucket: removing the bucket's first entry leaves the second.
    const char a[] = {2}, b[] = {19};
    ASSERT_TRUE(h.put(a, 1, &values[2]));
    ASSERT_TRUE(h.put(b, 1, &values[3]));
    EXPECT_EQ(h.remove_key(b, 1), &values[3]);  // the later insertion is the bucket's first
    EXPECT_EQ(h.find(a, 1), &values[2]);
    EXPECT_EQ(h.remove_key(b, 1), nullptr);
    // remove_ptr looks an entry up by its stored pointer instead of its key, and reports false
    // once no entry holds that pointer.
    EXPECT_TRUE(h.remove_ptr(&values[2]));
    EXPECT_EQ(h.find(a, 1), nullptr);
    EXPECT_FALSE(h.remove_ptr(&values[2]));

    h.clear();
    EXPECT_EQ(h.get_count(), 0u);
    // Clearing drops the entries but keeps the bucket array, so the count stays at 17 and does not
    // return to 0.
    EXPECT_EQ(h.get_bucket_count(), 17u);
    EXPECT_EQ(find(h, "truck"), nullptr);
}

TEST(hash_tests, key_copies_bounded_by_the_buffer)
{
    vptrhash_t h;
    ASSERT_TRUE(put(h, "hello", &values[0]));
    char buffer[8] = {};
    // The length is both input and output: buffer capacity going in, bytes copied coming out.
    // ptr2key cuts the key to fit and still succeeds.
    unsigned length = 3;
    EXPECT_TRUE(h.ptr2key(&values[0], buffer, &length));
    EXPECT_EQ(length, 3u);
    EXPECT_EQ(std::string(buffer, 3), "hel");

    const vdatalist_node_t* entry = h.entries().get_first();
    length = 3;
    // Unlike ptr2key, entry2key refuses a buffer shorter than the five-byte key instead of cutting
    // it.
    EXPECT_FALSE(vhash_base_t::entry2key(entry, buffer, &length));
    length = 8;
    EXPECT_TRUE(vhash_base_t::entry2key(entry, buffer, &length));
    EXPECT_EQ(length, 5u);
    EXPECT_EQ(std::string(buffer, 5), "hello");
    EXPECT_EQ(vptrhash_t::entry2ptr(entry), &values[0]);
}

TEST(hash_tests, data_table_keeps_records)
{
    // Static, so the pool is still alive when the table that draws its records from it is
    // destroyed.
    static bmem_manager_t pool;
    vdatahash_t h;
    h.data_list().init_mm(sizeof(double), 4, &pool);
    double* r = static_cast<double*>(h.put("x", 1));
    ASSERT_NE(r, nullptr);
    *r = 2.5;
    // A repeated put hands back the same record with its contents untouched, so the 2.5 written
    // above survives.
    EXPECT_EQ(h.put("x", 1), r);
    EXPECT_EQ(*static_cast<double*>(h.find("x", 1)), 2.5);
    EXPECT_TRUE(h.remove_key("x", 1));
    EXPECT_FALSE(h.remove_key("x", 1));
    EXPECT_EQ(h.find("x", 1), nullptr);
}

// The limit lets small allocations through while the copy of a 4000-byte key fails.
void* refuse_large(size_t size) { return size >= 1000 ? nullptr : malloc(size); }

TEST(hash_tests, key_that_cannot_be_stored_adds_no_entry)
{
    vptrhash_t h;
    ASSERT_TRUE(put(h, "small", &values[0]));
    message_capture_t log;
    const std::string big(4000, 'k');
    mvcore_system_new_vector = refuse_large;
    mvcore_system_delete_vector = free;
    // The result is kept in a variable so that both hooks are reset before any check runs.
    const bool stored = put(h, big, &values[1]);
    mvcore_system_new_vector = nullptr;
    mvcore_system_delete_vector = nullptr;
    EXPECT_FALSE(stored);
    EXPECT_EQ(h.get_count(), 1u);
    EXPECT_EQ(find(h, big), nullptr);
    EXPECT_EQ(find(h, "small"), &values[0]);
    EXPECT_TRUE(log.has("[chunk_space] cannot allocate enough memory"));
}

TEST(chunk_space_tests, rebuild_size_grows_by_a_quarter)
{
    chunk_space_t space(40);
    char bytes[40] = {};
    ASSERT_NE(space.insert(bytes, 40), nullptr);
    EXPECT_EQ(space.get_size(), 40u);
    EXPECT_EQ(space.get_free(), 0u);
    // Nine bytes take a 12-byte chunk, and the space is already full, so this insert forces a
    // rebuild.
    vdatalist_node_t* n = space.insert("123456789", 9);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(space.get_size(), 68u);  // round((40 + 12) * 1.25) = 65, rounded up to 68
    // 68 bytes less the used 40 + 12 leaves 16.
    EXPECT_EQ(space.get_free(), 16u);
    EXPECT_EQ(chunk_space_t::size(n), 12u);
    EXPECT_EQ(std::memcmp(chunk_space_t::address(n), "123456789", 9), 0);
}

TEST(chunk_space_tests, neighbouring_free_chunks_merge_and_data_survive_rebuilds)
{
    chunk_space_t space(48);
    vdatalist_node_t* a = space.insert("aaaaaaaaaaaa", 12);
    vdatalist_node_t* b = space.insert("bbbbbbbbbbbb", 12);
    vdatalist_node_t* c = space.insert("cccccccccccc", 12);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(space.get_free(), 12u);
    space.remove(a);
    space.remove(b);
    // The 36 free bytes lie in two pieces: 24 from a and b, and 12 behind c, which keeps them
    // apart.
    EXPECT_EQ(space.get_free(), 36u);
    // 24 bytes fit only in the merged chunk of a and b: no rebuild.
    vdatalist_node_t* d = space.insert("dddddddddddddddddddddddd", 24);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(space.get_size(), 48u);

    // A duplicate that does not fit rebuilds the buffer; every chunk keeps its bytes.
    vdatalist_node_t* e = space.dup(d);
    ASSERT_NE(e, nullptr);
    EXPECT_GT(space.get_size(), 48u);
    // Addresses are asked for again through the nodes, because a rebuild may move the bytes while
    // the nodes stay valid.
    EXPECT_EQ(std::memcmp(chunk_space_t::address(c), "cccccccccccc", 12), 0);
    EXPECT_EQ(std::memcmp(chunk_space_t::address(d), "dddddddddddddddddddddddd", 24), 0);
    EXPECT_EQ(std::memcmp(chunk_space_t::address(e), "dddddddddddddddddddddddd", 24), 0);
    EXPECT_TRUE(space.compact());
    // The live chunks c, d and e need 12 + 24 + 24 = 60 bytes, and compacting leaves no slack.
    EXPECT_EQ(space.get_size(), 60u);
    EXPECT_EQ(space.get_free(), 0u);
    EXPECT_EQ(std::memcmp(chunk_space_t::address(c), "cccccccccccc", 12), 0);
    EXPECT_EQ(std::memcmp(chunk_space_t::address(e), "dddddddddddddddddddddddd", 24), 0);
}

}  // namespace
