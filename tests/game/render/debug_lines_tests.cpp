// debug line buffer: strips transformed when added, drawn in order at the flush, and dropped once the cache is full
#include <gtest/gtest.h>

#include <vector>

#include "game/render/debug_lines.h"
#include "mvcore/matrix_c/matrix_functions.h"
#include "mvshared/render/r_matrix.h"
#include "tests/game/module/game_host_binding.h"
#include "tests/mvshared/render/recording_context.h"

using namespace morva;

namespace {

// Keeps the points and the colour of every strip drawn through it.
struct strip_context_t : recording_context_t {
    // The points are copied, because the streams belong to the caller and the tests look at a
    // strip only after the flush has returned.
    struct strip_t {
        std::vector<vec3> points;
        uint32_t colour;
    };
    std::vector<strip_t> strips;
    void vertex_stream(const r_vertex_streams_t* s) override
    {
        // The base class comes first, so a call with null streams is passed to it as well,
        // although it adds no strip below.
        recording_context_t::vertex_stream(s);
        if (!s)
            return;
        // Stream 0 is read as tightly packed vec3 positions and stream 3 as a single colour for
        // the whole strip; a buffer that laid its streams out differently would need this reader
        // changed with it.
        const vec3* points = reinterpret_cast<const vec3*>(s->streams[0].data);
        strips.push_back({std::vector<vec3>(points, points + s->vertex_count),
                          *reinterpret_cast<const uint32_t*>(s->streams[3].data)});
    }
};

class debug_lines_test_t : public ::testing::Test {
protected:
    void SetUp() override
    {
        game_test_bind();
        // The matrix stack outlives the fixture. Lines added with a null matrix take the world
        // matrix, so the tests that expect their points back unchanged need the stack to start
        // clean.
        gfx_clear_stack();
    }
    debug_line_buffer_t buffer;
    strip_context_t context;
};

TEST_F(debug_lines_test_t, a_flush_with_nothing_added_draws_nothing_and_leaves_the_cache)
{
    buffer.flush(&context);
    // Stricter than counting strips: an empty flush may not touch the context at all.
    EXPECT_TRUE(context.calls.empty());
    EXPECT_EQ(buffer.get_used(), 0u);
    EXPECT_EQ(buffer.get_first(), nullptr);
}

TEST_F(debug_lines_test_t, strips_are_drawn_in_order_with_their_colours_and_the_cache_empties)
{
    const vec3 strip[3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
    buffer.add_strip(strip, 3, 0xFF00FF00u, nullptr);
    buffer.add_line(vec3(0, 0, 0), vec3(0, 0, 1), 0xFF0000FFu, nullptr);
    // One block per strip, sized by its point count, with nothing extra between the two blocks.
    EXPECT_EQ(buffer.get_used(), debug_line_block_size(3) + debug_line_block_size(2));
    buffer.flush(&context);
    ASSERT_EQ(context.strips.size(), 2u);
    EXPECT_EQ(context.strips[0].points.size(), 3u);
    EXPECT_EQ(context.strips[0].points[2], vec3(1, 1, 0));
    EXPECT_EQ(context.strips[0].colour, 0xFF00FF00u);
    EXPECT_EQ(context.strips[1].colour, 0xFF0000FFu);
    EXPECT_EQ(buffer.get_used(), 0u);
    EXPECT_EQ(buffer.get_first(), nullptr);
    // Nothing is drawn twice.
    buffer.flush(&context);
    // The context keeps strips across flushes, so a total that is still 2 means the second flush
    // added none.
    EXPECT_EQ(context.strips.size(), 2u);
}

TEST_F(debug_lines_test_t, a_line_without_a_matrix_takes_the_world_matrix_of_the_moment_it_is_added)
{
    gfx_push();
    gfx_translate(vec3(1.0f, 2.0f, 3.0f));
    buffer.add_line(vec3(0, 0, 0), vec3(1, 0, 0), 0xFFFFFFFFu, nullptr);
    gfx_pop();
    gfx_push();
    // A decoy for the flush: if the matrix were applied there instead of at the add, the first
    // point would come out as (50, 50, 50) and not (1, 2, 3).
    gfx_translate(vec3(50.0f, 50.0f, 50.0f));
    buffer.flush(&context);
    gfx_pop();
    ASSERT_EQ(context.strips.size(), 1u);
    EXPECT_EQ(context.strips[0].points[0], vec3(1, 2, 3));
    EXPECT_EQ(context.strips[0].points[1], vec3(2, 2, 3));
}

TEST_F(debug_lines_test_t, a_line_with_a_matrix_takes_that_matrix)
{
    mat4 matrix, inverse;
    matrix_pair_set_scale(&matrix, &inverse, vec3(2.0f, 2.0f, 2.0f));
    // The given matrix must replace the world matrix, not combine with it. Scaling (1, 1, 1) by 2
    // and then moving it by this translation would give (3, 4, 5) instead of the expected (2, 2,
    // 2).
    gfx_push();
    gfx_translate(vec3(1.0f, 2.0f, 3.0f));
    buffer.add_line(vec3(1, 1, 1), vec3(0, 0, 1), 0xFFFFFFFFu, &matrix);
    gfx_pop();
    buffer.flush(&context);
    ASSERT_EQ(context.strips.size(), 1u);
    EXPECT_EQ(context.strips[0].points[0], vec3(2, 2, 2));
    EXPECT_EQ(context.strips[0].points[1], vec3(0, 0, 2));
}

TEST_F(debug_lines_test_t, strips_that_no_longer_fit_are_dropped_until_the_next_flush)
{
    const uint32_t line = debug_line_block_size(2);
    // Header plus points, rounded up to the header's alignment so that a header placed right
    // behind is aligned too. With an alignment of 8, for example, 41 bytes would round up to 48.
    EXPECT_EQ(line, (sizeof(debug_line_block_t) + 2 * sizeof(vec3) + alignof(debug_line_block_t) - 1) /
                        alignof(debug_line_block_t) * alignof(debug_line_block_t));
    // The division rounds down, so this many lines fit and the remainder is smaller than one more
    // line.
    const uint32_t fitting = debug_line_buffer_t::CACHE_SIZE / line;
    for (uint32_t i = 0; i < fitting; ++i)
        buffer.add_line(vec3(0, 0, 0), vec3(float(i), 0, 0), 0xFFFFFFFFu, nullptr);
    EXPECT_EQ(buffer.get_used(), fitting * line);
    buffer.add_line(vec3(0, 0, 0), vec3(1, 1, 1), 0xFFFFFFFFu, nullptr);
    // An unchanged count shows that the extra line was dropped whole, with no part of it written.
    EXPECT_EQ(buffer.get_used(), fitting * line);
    // What is left still takes a strip small enough for it.
    const uint32_t left = debug_line_buffer_t::CACHE_SIZE - fitting * line;
    const vec3 point(7, 7, 7);
    // Whether one point still fits depends on the cache size and the size of the block header, so
    // the step is conditional, and the strip count expected below repeats the same condition.
    if (debug_line_block_size(1) <= left) {
        buffer.add_strip(&point, 1, 0xFFFFFFFFu, nullptr);
        EXPECT_EQ(buffer.get_used(), fitting * line + debug_line_block_size(1));
    }
    buffer.flush(&context);
    EXPECT_EQ(context.strips.size(), fitting + (debug_line_block_size(1) <= left ? 1u : 0u));
    // Each line carries its own number as the x of its second point, so this finds the last line
    // that fitted in its place, not overwritten by the dropped one.
    EXPECT_EQ(context.strips[fitting - 1].points[1], vec3(float(fitting - 1), 0, 0));
    buffer.add_line(vec3(0, 0, 0), vec3(1, 1, 1), 0xFFFFFFFFu, nullptr);
    EXPECT_EQ(buffer.get_used(), line);
}

TEST_F(debug_lines_test_t, a_strip_larger_than_the_cache_is_dropped)
{
    // The points alone leave fewer than sizeof(vec3) bytes of the cache, too few for the block
    // header, so even an empty buffer can't take the strip.
    const uint32_t count = debug_line_buffer_t::CACHE_SIZE / sizeof(vec3);
    std::vector<vec3> points(count, vec3(0, 0, 0));
    buffer.add_strip(points.data(), count, 0xFFFFFFFFu, nullptr);
    EXPECT_EQ(buffer.get_used(), 0u);
}

TEST(debug_lines, the_module_buffer_exists_between_create_and_destroy)
{
    game_test_bind();
    EXPECT_EQ(debug_lines_get(), nullptr);
    // Adding without a buffer must be harmless, and the line is not kept for later: the buffer
    // created next starts with nothing used.
    debug_lines_add_line(vec3(0, 0, 0), vec3(1, 0, 0), 0xFFFFFFFFu, nullptr);
    ASSERT_TRUE(debug_lines_create());
    ASSERT_NE(debug_lines_get(), nullptr);
    EXPECT_EQ(debug_lines_get()->get_used(), 0u);
    debug_lines_add_line(vec3(0, 0, 0), vec3(1, 0, 0), 0xFFFFFFFFu, nullptr);
    EXPECT_EQ(debug_lines_get()->get_used(), debug_line_block_size(2));
    strip_context_t context;
    debug_lines_flush(&context);
    EXPECT_EQ(context.strips.size(), 1u);
    debug_lines_destroy();
    EXPECT_EQ(debug_lines_get(), nullptr);
    // After the destroy a flush is still allowed and draws nothing, so the count stays at the one
    // strip from before.
    debug_lines_flush(&context);
    EXPECT_EQ(context.strips.size(), 1u);
}

}  // namespace
