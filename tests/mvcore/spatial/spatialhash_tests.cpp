// spatial hash: levels, queries in pointer order, bounds, moves and a check against brute force
#include "mvcore/checksum/checksum.h"
#include "mvcore/spatial/spatialhash.h"
#include "../image/message_capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

using namespace morva;

namespace {

using vec3 = spatialhash_vec3_t;

// Makes a pointer out of a plain number. The tests don't follow these pointers; they serve as
// keys, and choosing the numbers decides which object sorts first.
void* obj(uintptr_t v) { return reinterpret_cast<void*>(v); }

// Walks the linked list that the query returns and collects the pointers in list order. Nothing is
// sorted here, so comparing with a vector checks order as well as contents, and an object listed
// twice would show.
std::vector<uintptr_t> result(spatialhash_t& hash, vec3 a, vec3 b)
{
    std::vector<uintptr_t> out;
    for (vptrlist_node_t* n = hash.query(a, b).get_first(); n; n = n->next)
        out.push_back(reinterpret_cast<uintptr_t>(n->ptr));
    return out;
}

class spatialhash_test : public ::testing::Test {
protected:
    static void SetUpTestSuite() { static crc_initializer_t tables; }
};

}  // namespace

// The largest extent over the three axes picks the level; a higher number is a finer level. With
// the default sizes an extent of 600 still fits level 3, while 601 on y alone moves the box to
// level 2.
TEST_F(spatialhash_test, levels_by_extent)
{
    spatialhash_t hash;
    ASSERT_EQ(hash.get_level_count(), 4u);
    EXPECT_EQ(hash.level_of(vec3(0, 0, 0), vec3(600, 10, 10)), 3);
    EXPECT_EQ(hash.level_of(vec3(0, 0, 0), vec3(10, 601, 10)), 2);
    EXPECT_EQ(hash.level_of(vec3(0, 0, 0), vec3(10, 10, 4000)), 2);
    EXPECT_EQ(hash.level_of(vec3(0, 0, 0), vec3(30000, 0, 0)), 1);
    EXPECT_EQ(hash.level_of(vec3(0, 0, 0), vec3(38401, 0, 0)), 0);
    EXPECT_EQ(hash.level_of(vec3(0, 0, 0), vec3(1e7f, 0, 0)), 0);

    // Sizes run from coarse to fine and a 0 ends the list, so three entries make two levels.
    float const sizes[] = {100, 10, 0};
    spatialhash_t two(sizes, 1.0f);
    EXPECT_EQ(two.get_level_count(), 2u);
    EXPECT_EQ(two.level_of(vec3(0, 0, 0), vec3(10, 10, 10)), 1);
    EXPECT_EQ(two.level_of(vec3(0, 0, 0), vec3(11, 10, 10)), 0);

    // Captures the error that the next constructor reports; that hash still ends up with one
    // level.
    message_capture_t log;
    spatialhash_t none(50.0f, 2.0f, 5, 3.0f);  // five levels modulo 5 leave none
    EXPECT_EQ(none.get_level_count(), 1u);
    EXPECT_EQ(log.errors.size(), 1u);
    spatialhash_t tiny(0.2f, 2.0f, 1, 3.0f);  // a cell of less than half a unit
    tiny.insert(vec3(0, 0, 0), vec3(0.1f, 0.1f, 0.1f), obj(16));
    EXPECT_EQ(result(tiny, vec3(0, 0, 0), vec3(1, 1, 1)), std::vector<uintptr_t>{16});
}

TEST_F(spatialhash_test, queries_in_pointer_order_faces_included)
{
    spatialhash_t hash;
    EXPECT_TRUE(result(hash, vec3(-1e6f, -1e6f, -1e6f), vec3(1e6f, 1e6f, 1e6f)).empty());
    // pointers that differ above 32 bits order by their whole value
    uintptr_t const high = uintptr_t(2) << 32 | 0x10, low = uintptr_t(1) << 32 | 0xFFFFFF00;
    ASSERT_TRUE(hash.insert(vec3(10, 10, 10), vec3(0, 0, 0), obj(high)));
    ASSERT_TRUE(hash.insert(vec3(0, 0, 0), vec3(10, 10, 10), obj(low)));
    ASSERT_TRUE(hash.insert(vec3(-5000, -1, -1), vec3(5000, 0.5f, 0.5f), obj(0x20)));  // a coarse level
    // low is 0x1FFFFFF00 and high is 0x200000010: comparing the lower 32 bits alone would swap
    // them. The box of 0x20 stops at 0.5 on y and z, so it is missed.
    EXPECT_EQ(result(hash, vec3(1, 1, 1), vec3(2, 2, 2)), (std::vector<uintptr_t>{low, high}));
    // Both boxes meet the query only at the point (10, 10, 10), and touching counts as overlap.
    EXPECT_EQ(result(hash, vec3(10, 10, 10), vec3(20, 20, 20)), (std::vector<uintptr_t>{low, high}));
    // 0x20 comes first although it was inserted last and lies on another level: one order spans
    // all levels.
    EXPECT_EQ(result(hash, vec3(0, 0, 0), vec3(10, 10, 10)), (std::vector<uintptr_t>{0x20, low, high}));
    EXPECT_EQ(result(hash, vec3(-4000, 0, 0), vec3(-3000, 1, 1)), (std::vector<uintptr_t>{0x20}));
    EXPECT_TRUE(result(hash, vec3(10.5f, 10.5f, 10.5f), vec3(20, 20, 20)).empty());

    EXPECT_TRUE(hash.remove(obj(high)));
    EXPECT_EQ(result(hash, vec3(1, 1, 1), vec3(2, 2, 2)), (std::vector<uintptr_t>{low}));
    EXPECT_FALSE(hash.remove(obj(high)));
}

TEST_F(spatialhash_test, nothing_outside_the_overall_bounds)
{
    spatialhash_t hash;
    ASSERT_TRUE(hash.insert(vec3(0, 0, 0), vec3(10, 10, 10), obj(0x40)));
    // the same cells on every level, but outside the bounds of all objects
    EXPECT_TRUE(result(hash, vec3(20, 20, 20), vec3(30, 30, 30)).empty());
    EXPECT_EQ(result(hash, vec3(-50, -50, -50), vec3(50, 50, 50)), std::vector<uintptr_t>{0x40});
    // negative coordinates: the cells next to 0 share index 0
    ASSERT_TRUE(hash.insert(vec3(-50, -50, -50), vec3(-40, -40, -40), obj(0x30)));
    EXPECT_EQ(result(hash, vec3(-45, -45, -45), vec3(-44, -44, -44)), std::vector<uintptr_t>{0x30});
}

TEST_F(spatialhash_test, update_and_remove)
{
    spatialhash_t hash;
    // Updating an unknown object fails and doesn't add it, as the failing remove after it shows.
    EXPECT_FALSE(hash.update(obj(0x50), vec3(0, 0, 0), vec3(1, 1, 1)));
    EXPECT_FALSE(hash.remove(obj(0x50)));
    ASSERT_TRUE(hash.insert(vec3(0, 0, 0), vec3(10, 10, 10), obj(0x50)));
    EXPECT_TRUE(hash.update(obj(0x50), vec3(10, 10, 10), vec3(0, 0, 0)));
    EXPECT_EQ(result(hash, vec3(5, 5, 5), vec3(6, 6, 6)), std::vector<uintptr_t>{0x50});

    // moved far away: found there, no longer at the old place
    ASSERT_TRUE(hash.update(obj(0x50), vec3(3000, 0, 0), vec3(3010, 10, 10)));
    EXPECT_TRUE(result(hash, vec3(5, 5, 5), vec3(6, 6, 6)).empty());
    EXPECT_EQ(result(hash, vec3(3005, 5, 5), vec3(3006, 6, 6)), std::vector<uintptr_t>{0x50});

    // removing every object keeps the bounds until recompute
    EXPECT_TRUE(hash.remove(obj(0x50)));
    // The minimum still stems from the object's first place and the maximum from its last.
    EXPECT_EQ(hash.get_minimum(), vec3(0, 0, 0));
    EXPECT_EQ(hash.get_maximum(), vec3(3010, 10, 10));
    EXPECT_TRUE(result(hash, vec3(0, 0, 0), vec3(3010, 10, 10)).empty());
    hash.recompute();
    // With no objects the minimum lies above the maximum, so the first box inserted replaces both.
    EXPECT_EQ(hash.get_minimum(), vec3(3.37e38f, 3.37e38f, 3.37e38f));
    EXPECT_EQ(hash.get_maximum(), vec3(-3.37e38f, -3.37e38f, -3.37e38f));

    ASSERT_TRUE(hash.insert(vec3(0, 0, 0), vec3(1, 1, 1), obj(0x60)));
    hash.clear();
    EXPECT_TRUE(result(hash, vec3(0, 0, 0), vec3(1, 1, 1)).empty());
    EXPECT_FALSE(hash.remove(obj(0x60)));
    EXPECT_EQ(hash.get_maximum(), vec3(1, 1, 1));
}

// An object can leave one cell and enter another that shares its bucket. An update that clears the
// old cell's bucket without regard to the new cells would lose the object there.
TEST_F(spatialhash_test, a_move_keeps_buckets_shared_with_the_new_cells)
{
    // One level of unit cells: cells (1, 0, 0) and (0, 16, 0) hash to the same bucket.
    float const sizes[] = {1, 0};
    spatialhash_t hash(sizes, 1000.0f);
    ASSERT_TRUE(hash.insert(vec3(0.1f, 0.1f, 0.1f), vec3(1.9f, 0.9f, 0.9f), obj(0x70)));
    // from cells x 0..1 to cells y 0..16: cell (1, 0, 0) leaves, (0, 16, 0) enters
    ASSERT_TRUE(hash.update(obj(0x70), vec3(0.1f, 0.1f, 0.1f), vec3(0.9f, 16.9f, 0.9f)));
    // Lies wholly in cell (0, 16, 0), so the object is found only if its entry in the shared
    // bucket survived the move.
    EXPECT_EQ(result(hash, vec3(0.2f, 16.2f, 0.2f), vec3(0.8f, 16.8f, 0.8f)), std::vector<uintptr_t>{0x70});
    EXPECT_TRUE(hash.remove(obj(0x70)));
    EXPECT_TRUE(result(hash, vec3(0, 0, 0), vec3(1, 17, 1)).empty());
}

TEST_F(spatialhash_test, agrees_with_brute_force)
{
    float const sizes[] = {64, 16, 4, 0};
    spatialhash_t hash(sizes, 2.0f);
    // The fixed seed makes a failing round repeatable.
    std::mt19937 rng(12345);
    std::uniform_real_distribution<float> pos(-100, 100), ext(0, 40);
    struct box_t {
        vec3 lo, hi;
        bool live;
    };
    std::vector<box_t> boxes(300);
    // Multiplying two random lengths favours small boxes: e stays below 40 but is mostly much
    // less, so boxes spread over the levels.
    auto random_box = [&] {
        vec3 lo(pos(rng), pos(rng), pos(rng));
        float const e = ext(rng) * ext(rng) / 40;
        return box_t{lo, lo + vec3(e, ext(rng) / 4, e), true};
    };
    // 7919 shares no factor with 1000, so the 300 keys are distinct. They don't rise with i: 1
    // gives 919 and 2 gives 838, which keeps insertion order apart from pointer order.
    auto key = [](size_t i) { return uintptr_t(0x1000 + 0x10 * (i * 7919 % 1000)); };
    for (size_t i = 0; i < boxes.size(); ++i) {
        boxes[i] = random_box();
        ASSERT_TRUE(hash.insert(boxes[i].hi, boxes[i].lo, obj(key(i))));
    }
    for (int round = 0; round < 400; ++round) {
        size_t const i = rng() % boxes.size();
        // Each third round removes the box it picks if that is still live; a removed box doesn't
        // come back, and picking it again leaves only the query of that round.
        if (round % 3 == 0 && boxes[i].live) {
            EXPECT_TRUE(hash.remove(obj(key(i))));
            boxes[i].live = false;
        } else if (boxes[i].live) {
            box_t moved = random_box();
            // Odd rounds shift the box slightly, so old and new cells often overlap; even rounds
            // jump to a random place.
            if (round % 2) moved = box_t{boxes[i].lo + vec3(3, 0, -2), boxes[i].hi + vec3(3, 0, -2), true};
            EXPECT_TRUE(hash.update(obj(key(i)), moved.lo, moved.hi));
            boxes[i].lo = moved.lo;
            boxes[i].hi = moved.hi;
        }
        box_t const q = random_box();
        std::vector<uintptr_t> expected;
        for (size_t j = 0; j < boxes.size(); ++j) {
            box_t const& b = boxes[j];
            if (b.live && b.lo.x <= q.hi.x && q.lo.x <= b.hi.x && b.lo.y <= q.hi.y && q.lo.y <= b.hi.y &&
                b.lo.z <= q.hi.z && q.lo.z <= b.hi.z)
                expected.push_back(key(j));
        }
        // Expected keys were gathered by box index, so they are sorted to match the pointer order
        // of the query.
        std::sort(expected.begin(), expected.end());
        ASSERT_EQ(result(hash, q.lo, q.hi), expected) << "round " << round;
    }
}
