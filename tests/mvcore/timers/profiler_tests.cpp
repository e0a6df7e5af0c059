// profiler: regions by name address, recursion, chains in zones, frames and pausing
#include "mvcore/cpu/cpu_info.h"
#include "mvcore/timers/profiler.h"
#include "tests/mvcore/timers/fake_clock.h"

#include <gtest/gtest.h>

#include <optional>

using namespace morva;
using namespace morva_test;

namespace {

// 1100 cycles are 1 µs at the default speed.
constexpr uint64_t US = 1100;

class profiler : public ::testing::Test {
protected:
    // Puts the cycle counter at 0 before the profiler starts, so times in the tests count from
    // there. The clock has a cycle step of 0: the counter stands still until a test sets it again.
    void SetUp() override
    {
        cpu_init(false);
        clock.set_cycles(0);
        init.emplace();
    }
    void TearDown() override { init.reset(); }

    // Compares the addresses of the names, not their letters, and returns null if no direct child
    // has that name.
    profiler_node_t* child_named(profiler_node_t* parent, const char* name)
    {
        for (profiler_node_t* c = parent->first_child; c; c = c->next_sibling)
            if (c->name == name)
                return c;
        return nullptr;
    }

    fake_clock_t clock{{}, 1000, {}, 0};
    // Declared after the clock and reset in TearDown, so the profiler ends while the fake sources
    // are still installed.
    std::optional<profiler_initializer_t> init;
};

// Named arrays rather than literals: equal literals may share one address, while DRAW and
// DRAW_COPY are distinct objects.
const char DRAW[] = "draw";
const char DRAW_COPY[] = "draw";
const char UPDATE[] = "update";
const char A[] = "a";
const char B[] = "b";
const char ZONE[] = "physics";

}  // namespace

TEST_F(profiler, regions_are_told_apart_by_the_name_address)
{
    ASSERT_NE(DRAW, DRAW_COPY);
    {
        profiler_sample_t s(DRAW, nullptr);
    }
    {
        profiler_sample_t s(DRAW_COPY, nullptr);
    }
    {
        profiler_sample_t s(DRAW, nullptr);
    }
    profiler_node_t* root = profiler_tree();
    EXPECT_STREQ(root->name, "PROFILED_CODE");
    ASSERT_NE(child_named(root, DRAW), nullptr);
    ASSERT_NE(child_named(root, DRAW_COPY), nullptr);
    EXPECT_NE(child_named(root, DRAW), child_named(root, DRAW_COPY));
    EXPECT_EQ(child_named(root, DRAW)->calls[0], 2u);
    // One call of the root itself and three samples below it.
    EXPECT_EQ(root->tree_calls(0), 1u + 3u);
}

// The inner region reuses the open node of the same name instead of adding a child. The outer one
// lasts from 0 to 3 µs; adding the inner 1 µs would wrongly give 4.
TEST_F(profiler, recursion_counts_every_entry_and_times_the_outermost)
{
    {
        profiler_sample_t outer(DRAW, nullptr);
        clock.set_cycles(1 * US);
        {
            profiler_sample_t inner(DRAW, nullptr);
            clock.set_cycles(2 * US);
        }
        clock.set_cycles(3 * US);
    }
    profiler_node_t* draw = child_named(profiler_tree(), DRAW);
    ASSERT_NE(draw, nullptr);
    EXPECT_EQ(draw->first_child, nullptr);
    EXPECT_EQ(draw->calls[0], 2u);
    EXPECT_EQ(draw->total_time[0], 3u);
    EXPECT_EQ(profiler_tree()->child_time[0], 3u);
}

// UPDATE runs from 1 to 3 µs under a, then from 10 to 15 and from 15 to 16 under b. That makes two
// nodes, which the zone joins into one chain with three calls and 8 µs.
TEST_F(profiler, one_name_under_two_parents_forms_a_chain_in_its_zone)
{
    {
        profiler_sample_t a(A, nullptr);
        clock.set_cycles(1 * US);
        {
            profiler_sample_t u(UPDATE, ZONE);
            clock.set_cycles(3 * US);
        }
    }
    clock.set_cycles(10 * US);
    {
        profiler_sample_t b(B, nullptr);
        {
            profiler_sample_t u(UPDATE, ZONE);
            clock.set_cycles(15 * US);
        }
        {
            profiler_sample_t u(UPDATE, ZONE);
            clock.set_cycles(16 * US);
        }
        clock.set_cycles(20 * US);
    }
    profiler_node_t* ua = child_named(child_named(profiler_tree(), A), UPDATE);
    profiler_node_t* ub = child_named(child_named(profiler_tree(), B), UPDATE);
    ASSERT_TRUE(ua && ub);
    EXPECT_NE(ua, ub);

    // The zone comes right after the default zone "?" and holds one chain of both.
    profiler_zone_t* first = profiler_zones();
    EXPECT_STREQ(first->name, "?");
    profiler_zone_t* zone = first->next;
    ASSERT_NE(zone, nullptr);
    EXPECT_EQ(zone->name, ZONE);
    // The node met first heads the chain, and the later one hangs off chain_next.
    ASSERT_EQ(zone->first, ua);
    EXPECT_EQ(ua->chain_next, ub);
    // No second chain follows, as UPDATE is the only name in this zone.
    EXPECT_EQ(ua->next_chain_head, nullptr);
    EXPECT_EQ(ua->chain_calls(0), 3u);
    EXPECT_EQ(ua->chain_total_time(0), 2u + 5u + 1u);
    EXPECT_EQ(zone->subtree_calls(0), 3u);
    EXPECT_EQ(zone->self_time(0), 8u);

    // b: 10 µs in all, 6 of them in its children.
    profiler_node_t* nb = child_named(profiler_tree(), B);
    EXPECT_EQ(nb->total_time[0], 10u);
    EXPECT_EQ(nb->chain_self_time(0), 4u);
    // a and b sit in the default zone as two chains.
    EXPECT_EQ(first->subtree_calls(0), 2u);
}

TEST_F(profiler, frames_advance_through_the_ring_unless_paused)
{
    {
        profiler_sample_t s(DRAW, nullptr);
        profiler_advance_frame();  // waits for the open region
        // profiler_pause also reports the current slot, so the tests use it as a getter and undo
        // it with profiler_unpause. The slot is still 0 because a region is open; closing it
        // carries out the advance.
        EXPECT_EQ(profiler_pause().slot, 0u);
        profiler_unpause();
    }
    profiler_node_t* draw = child_named(profiler_tree(), DRAW);
    EXPECT_EQ(profiler_pause().slot, 1u);
    profiler_unpause();
    EXPECT_EQ(draw->calls[0], 1u);
    EXPECT_EQ(draw->calls[1], 0u);
    // The root counts as entered once in the new frame, even with no region run yet.
    EXPECT_EQ(profiler_tree()->calls[1], 1u);

    // Paused: the same slot is recorded again, cleared at each advance.
    EXPECT_EQ(profiler_pause().slot, 1u);
    // The pause just above stays in force for this loop, so each advance clears slot 1 and remains
    // on it.
    for (int i = 0; i < 3; ++i) {
        {
            profiler_sample_t s(DRAW, nullptr);
        }
        EXPECT_EQ(draw->calls[1], 1u);
        profiler_advance_frame();
        EXPECT_EQ(profiler_pause().slot, 1u);
        EXPECT_EQ(draw->calls[1], 0u);
    }
    profiler_unpause();
    // As many advances as the ring has slots lead back to slot 1.
    for (unsigned i = 0; i < PROFILER_FRAMES; ++i)
        profiler_advance_frame();
    EXPECT_EQ(profiler_pause().slot, 1u);  // round the ring of 64

    clock.set_cycles(1000 * US);
    profiler_advance_frame();
    clock.set_cycles(1005 * US);
    // Time since the last advance: 1005 - 1000 µs.
    EXPECT_EQ(profiler_elapsed_time(), 5u);
}
