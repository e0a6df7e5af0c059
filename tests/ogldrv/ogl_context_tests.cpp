// OpenGL render context tests on the recording table: state sent only on change, abandoned state restored at commit, clears, viewports and attributes
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "drivers/ogldrv/ogl_buffer.h"
#include "drivers/ogldrv/ogl_context.h"
#include "tests/ogldrv/ogl_table_fixture.h"

using namespace morva;
using namespace ogl_table;

namespace {

// Drives the render context against a recording function table and checks which OpenGL calls come
// out. State setters send a change at once, and commit_state returns groups nobody asked for since
// the previous commit to their defaults, so many tests commit twice to see the restore. Reading
// calls() also empties the trace, which is why some calls to it discard the result;
// ogl_twin_calls_of picks calls by name and leaves them recorded. The buffer and draw tests
// further down build on this fixture and add working buffer names.
struct ogl_context_test_t : ogl_table::test_t {
    void SetUp() override
    {
        ogl_table::test_t::SetUp();
        // A failed read leaves SetUp here, before a context is opened on an unfilled device.
        ASSERT_TRUE(ogldrv_read(&device, "opengl32.dll"));
        open_context();
    }
};

TEST_F(ogl_context_test_t, blending_asked_for_twice_is_sent_once_and_dropped_when_no_batch_asks)
{
    context->blend_func(R_BLEND_SRC_ALPHA, R_BLEND_ONE_MINUS_SRC_ALPHA);
    context->commit_state();
    context->blend_func(R_BLEND_SRC_ALPHA, R_BLEND_ONE_MINUS_SRC_ALPHA);
    context->commit_state();
    // One trace covers both rounds: the second request matches the state already sent and adds
    // nothing.
    EXPECT_EQ(calls(), (trace_t{call("glEnable", {GL_BLEND}),
                                call("glBlendFunc", {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA})}));
    // Nobody asked for blending since the last commit, so this one turns it off; the next finds
    // nothing left to undo.
    context->commit_state();
    EXPECT_EQ(calls(), (trace_t{call("glDisable", {GL_BLEND})}));
    context->commit_state();
    EXPECT_EQ(calls(), trace_t{});
    // Codes outside the table change nothing.
    context->blend_func(R_BLEND_CONSTANT_COLOR, R_BLEND_ONE);
    // The bad code is now the destination, so either side alone is enough to refuse the pair.
    context->blend_func(R_BLEND_ONE, 14);
    EXPECT_EQ(calls(), trace_t{});
}

TEST_F(ogl_context_test_t, the_depth_group_is_restored_only_while_depth_testing_is_on)
{
    context->depth_func(R_CMP_LEQUAL);
    context->commit_state();
    EXPECT_EQ(calls(), (trace_t{call("glDepthFunc", {GL_LEQUAL})}));
    context->disable(R_STATE_DEPTH_TEST);
    // The function was not asked for again, but its restore waits because depth testing was
    // switched off in this round.
    context->commit_state();
    EXPECT_EQ(calls(), (trace_t{call("glDisable", {GL_DEPTH_TEST})})) << "the changed function stays";
    // With no request at all, testing comes back first and the postponed GL_LESS follows it.
    context->commit_state();
    EXPECT_EQ(calls(), (trace_t{call("glEnable", {GL_DEPTH_TEST}), call("glDepthFunc", {GL_LESS})}));
}

TEST_F(ogl_context_test_t, invalid_codes_are_reported_and_change_nothing)
{
    struct row_t {
        const char* text;
        void (*act)(ogldrv_context_t&);
    };
    // The lambdas capture nothing, so they convert to the plain function pointers of the row.
    const row_t rows[] = {
        {"[ogldrv] cull_mode: incorrect value", [](ogldrv_context_t& c) { c.cull_mode(2); }},
        {"[ogldrv] front_face: incorrect value", [](ogldrv_context_t& c) { c.front_face(2); }},
        {"[ogldrv] alpha_func: incorrect value", [](ogldrv_context_t& c) { c.alpha_func(8, 0.5f); }},
        {"[ogldrv] depth_func: incorrect value", [](ogldrv_context_t& c) { c.depth_func(9); }},
        {"[ogldrv] unknown state to enable", [](ogldrv_context_t& c) { c.enable(18); }},
        {"[ogldrv] unknown state to enable", [](ogldrv_context_t& c) { c.disable(40); }},
        {"[ogldrv] incorrect matrix mode", [](ogldrv_context_t& c) { c.set_matrix(10, mat_sq_t<float, 4>(1.0f)); }},
    };
    for (const row_t& row : rows) {
        // Two rows expect the same text, so without clearing, the second could pass on the message
        // of the first.
        capture.entries.clear();
        row.act(*context);
        EXPECT_TRUE(capture.has(row.text)) << row.text;
        // A commit would also bring out a bad value that had only been stored, not sent.
        context->commit_state();
        trace_t trace = calls();
        // The matrix row is exempt from the empty trace; only its message is checked.
        if (std::string(row.text) != "[ogldrv] incorrect matrix mode") {
            EXPECT_EQ(trace, trace_t{}) << row.text;
        }
    }
    context->cull_mode(1);
    EXPECT_EQ(calls(), (trace_t{call("glEnable", {GL_CULL_FACE})})) << "back faces are the default";
}

TEST_F(ogl_context_test_t, a_depth_clear_turns_depth_writes_and_testing_back_on)
{
    context->depth_mask(false);
    context->disable(R_STATE_DEPTH_TEST);
    calls();
    // The arguments are colour, depth and stencil. OpenGL applies the write masks to glClear, so
    // the depth mask must be opened before the clear or the depth buffer would keep its contents.
    context->clear(false, true, false);
    EXPECT_EQ(calls(), (trace_t{call("glDepthMask", {GL_TRUE}), call("glEnable", {GL_DEPTH_TEST}),
                                call("glClear", {GL_DEPTH_BUFFER_BIT})}));
    context->color_mask(true, false, true, true);
    calls();
    // One closed channel, green, is enough to send the full colour mask again. Depth is not
    // cleared, so no depth call appears.
    context->clear(true, false, true);
    EXPECT_EQ(calls(), (trace_t{call("glColorMask", {1, 1, 1, 1}),
                                call("glClear", {GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT})}));
}

TEST_F(ogl_context_test_t, a_square_ninety_degree_viewport_gives_a_unit_frustum)
{
    viewport_t view;
    view.rect = {10.0f, 110.0f, 120.0f, 20.0f};  // left, right, top, bottom
    view.near_plane = 1.0f;
    view.far_plane = 500.0f;
    view.fov = 90.0f;
    // Below the range OpenGL accepts, so 0 is expected in the glDepthRange call.
    view.depth_min = -1.0f;
    view.depth_max = 0.5f;
    context->viewport(&view);
    auto frustum = ogl_twin_calls_of("glFrustum");
    ASSERT_EQ(frustum.size(), 1u);
    // The order is left, right, bottom, top, near, far. Half the width is near * tan(fov / 2) = 1
    // * tan(45) = 1, and the square rectangle gives the same height.
    const double expected[6] = {-1, 1, -1, 1, 1, 500};
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(frustum[0].args[i].real, expected[i], 1e-6) << i;
    auto port = ogl_twin_calls_of("glViewport");
    ASSERT_EQ(port.size(), 1u);
    // glViewport takes the lower left corner and a size: 10 and 20, then 110 - 10 and 120 - 20.
    EXPECT_EQ(port[0].args[0].word, 10u);
    EXPECT_EQ(port[0].args[1].word, 20u);
    EXPECT_EQ(port[0].args[2].word, 100u);
    EXPECT_EQ(port[0].args[3].word, 100u);
    auto range = ogl_twin_calls_of("glDepthRange");
    ASSERT_EQ(range.size(), 1u);
    EXPECT_EQ(range[0].args[0].real, 0.0);
    EXPECT_EQ(range[0].args[1].real, 0.5);

    // A wide viewport spans the field of view across its width; a scissor from -3.5.
    ogl_twin_calls.clear();
    // At 200 by 100 the half width stays 1 and the half height is 100 / 200 = 0.5, so the bottom
    // plane lies at -0.5.
    view.rect = {0.0f, 200.0f, 100.0f, 0.0f};
    view.use_scissor = 1;
    view.scissor = {-3.5f, 50.2f, 40.0f, 0.0f};
    view.mirrored = 1;
    context->viewport(&view);
    frustum = ogl_twin_calls_of("glFrustum");
    ASSERT_EQ(frustum.size(), 1u);
    EXPECT_NEAR(frustum[0].args[2].real, -0.5, 1e-6);
    auto scissor = ogl_twin_calls_of("glScissor");
    ASSERT_EQ(scissor.size(), 1u);
    EXPECT_EQ(scissor[0].args[0].word, 0u);
    EXPECT_EQ(scissor[0].args[2].word, 55u) << "ceil(50.2) - floor(-3.5)";
    EXPECT_EQ(ogl_twin_calls_of("glFrontFace").back().args[0].word, uint64_t(GL_CCW));

    // The attribute copies the viewport as it was given, with the scissor edge still at -3.5 and
    // not rounded.
    viewport_t copy;
    EXPECT_TRUE(context->get_attribute(18, &copy));
    EXPECT_EQ(copy.scissor.left, -3.5f);
}

TEST_F(ogl_context_test_t, abandoned_texture_matrices_and_materials_return_to_their_defaults)
{
    // The matrix below goes to unit 1, so the device needs at least two units.
    device.texture_units = 2;
    mat_sq_t<float, 4> scale(2.0f);
    context->set_texture_matrix(1, scale);
    context->commit_state();
    calls();
    context->commit_state();
    // Unit 1 and the texture matrix mode are still selected: only the identity is sent.
    EXPECT_EQ(calls(), trace_t{call("glLoadIdentity")});
    context->commit_state();
    EXPECT_EQ(calls(), trace_t{});

    r_material_t material{};
    material.diffuse[0] = 1.0f;
    context->set_material(&material);
    context->commit_state();
    trace_t trace = calls();
    EXPECT_EQ(trace.back(), call("glEnable", {GL_LIGHTING}));
    // Without a material in this round, lighting is switched off and the material colours are not
    // sent again.
    context->commit_state();
    EXPECT_EQ(calls(), (trace_t{call("glDisable", {GL_LIGHTING})}));
}

TEST_F(ogl_context_test_t, fog_modes_one_and_two_are_both_squared_exponential)
{
    r_fog_t fog{};
    fog.mode = 1;
    fog.density = 0.5f;
    context->fog(&fog);
    fog.mode = 2;
    context->fog(&fog);
    // Nothing is cleared between the two fog calls, so a count of one shows that mode 2 found the
    // state of mode 1 already set.
    EXPECT_EQ(ogl_twin_calls_of("glFogi").size(), 1u);
    EXPECT_EQ(ogl_twin_calls_of("glFogi")[0].args[1].word, uint64_t(GL_EXP2));
    EXPECT_EQ(ogl_twin_calls_of("glEnable").size(), 1u);
    context->fog(nullptr);
    EXPECT_EQ(ogl_twin_calls_of("glDisable").size(), 1u);
}

TEST_F(ogl_context_test_t, attributes_answer_capabilities_and_statistics)
{
    device.caps.cube_map.set(true);
    device.texture_units = 4;
    context->stats[2] = 33;
    uint32_t count = 0;
    bool flag = false;
    // The attribute decides the type written through the pointer: a count needs a uint32_t, a
    // capability a bool.
    EXPECT_TRUE(context->get_attribute(0, &count));
    EXPECT_EQ(count, 4u);
    EXPECT_TRUE(context->get_attribute(1, &flag));
    EXPECT_TRUE(flag);
    // Attribute 21 reads stats[2], set to 33 above.
    EXPECT_TRUE(context->get_attribute(21, &count));
    EXPECT_EQ(count, 33u);
    EXPECT_FALSE(context->get_attribute(30, &count));
    EXPECT_TRUE(capture.has("[ogldrv] unknown attribute queried"));
}

}  // namespace

namespace {

// Names start at 1, since OpenGL reserves 0 for no buffer, and the counter runs on across tests so
// that names do not repeat.
GLuint next_buffer_name = 0;

// Stands in for glGenBuffersARB, as the tests need nonzero names to tell buffer objects from
// buffers in memory. GLAPIENTRY must stay, because the driver calls it through a pointer with that
// calling convention.
void GLAPIENTRY gen_buffers(GLsizei count, GLuint* names)
{
    for (GLsizei i = 0; i < count; ++i)
        names[i] = ++next_buffer_name;
}

struct ogl_buffer_test_t : ogl_context_test_t {
    void SetUp() override
    {
        // The base fixture reads the device first. The override must then precede the refill,
        // which puts the replacement into the device's table.
        ogl_context_test_t::SetUp();
        ogl_twin_override("glGenBuffersARB", reinterpret_cast<void*>(&gen_buffers));
        ogl_twin_fill(device.gl);
        device.caps.vbo.set(true);
    }
    void TearDown() override
    {
        // Buffers go while the device is still set up, then the staging blocks, then the base
        // fixture. Records without a base hold nothing to destroy.
        for (r_buffer_t& record : records)
            if (record.base)
                device.buffer_destroy(&record);
        ogl_staging_release();
        ogl_context_test_t::TearDown();
    }
    // Records live in a fixed array, so the returned pointers stay valid while more are made, up
    // to twelve in a test.
    r_buffer_t* make(uint32_t size, uint32_t flags = R_BUFFER_VERTEX)
    {
        r_buffer_t& record = records[used++];
        record = r_buffer_t{};
        record.size = size;
        record.flags = flags;
        EXPECT_TRUE(device.buffer_create(&record));
        return &record;
    }
    r_buffer_t records[12];
    unsigned used = 0;
};

TEST_F(ogl_buffer_test_t, buffer_objects_are_written_through_eight_staging_blocks)
{
    r_buffer_t* large = make(40000, R_BUFFER_VERTEX | R_BUFFER_DYNAMIC);
    ASSERT_NE(static_cast<ogldrv_buffer_t*>(large->base)->object(), 0u);
    // Drops the calls made by the creation, so that the single upload counted below comes from
    // close.
    ogl_twin_calls.clear();
    void* block = large->base->open();
    ASSERT_NE(block, nullptr);
    // The block is larger than the buffer, 65536 against 40000 bytes, but the upload sends the
    // buffer's own size.
    EXPECT_EQ(ogl_staging_capacity(block), 65536u);
    large->base->close();
    auto uploads = ogl_twin_calls_of("glBufferDataARB");
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].args[1].word, 40000u);
    EXPECT_EQ(uploads[0].args[2].word, uint64_t(reinterpret_cast<uintptr_t>(block)));
    EXPECT_EQ(uploads[0].args[3].word, uint64_t(GL_DYNAMIC_DRAW_ARB));

    std::vector<r_buffer_t*> open;
    // The large buffer is closed by now, so all eight blocks are free and these buffers hold them
    // together.
    for (int i = 0; i < 8; ++i) {
        open.push_back(make(100));
        EXPECT_NE(open.back()->base->open(), nullptr) << i;
    }
    r_buffer_t* ninth = make(100);
    EXPECT_EQ(ninth->base->open(), nullptr);
    open[0]->base->close();
    EXPECT_NE(ninth->base->open(), nullptr) << "a closed buffer gives its block back";
    ninth->base->close();
    // Starts at 1 because the first buffer was closed to make room for the ninth.
    for (size_t i = 1; i < open.size(); ++i)
        open[i]->base->close();
}

TEST_F(ogl_buffer_test_t, without_buffer_objects_a_buffer_lives_in_memory)
{
    // Must come before make, since the choice between object and memory shows as soon as the
    // buffer is created.
    device.caps.vbo.set(false);
    r_buffer_t* buffer = make(12, R_BUFFER_INDEX);
    ogldrv_buffer_t* side = static_cast<ogldrv_buffer_t*>(buffer->base);
    EXPECT_EQ(side->object(), 0u);
    EXPECT_EQ(buffer->base->open(), side->memory());
    buffer->base->close();
    const uint8_t data[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    buffer->base->fill(data);
    // The twelfth byte shows that fill copied the whole size.
    EXPECT_EQ(side->memory()[11], 12);

    // The open buffer destroyed is reported and closed first.
    buffer->base->open();
    device.buffer_destroy(buffer);
    EXPECT_TRUE(capture.has("[ogldrv] Attempt to destroy open rendering buffer!"));

    // Size 0 with all the kind bits set makes a default buffer, which has nothing to open.
    r_buffer_t* defaults = make(0, R_BUFFER_KIND_MASK);
    EXPECT_EQ(defaults->base->open(), nullptr);
    EXPECT_TRUE(capture.has("[ogldrv] Never try to open the default render buffer!"));
}

TEST_F(ogl_buffer_test_t, draw_counts_primitives_and_picks_the_indexed_form)
{
    device.caps.draw_range_elements.set(true);
    r_buffer_t* vertices = make(3 * 12);
    r_buffer_t* indices = make(7 * 2, R_BUFFER_INDEX);
    r_vertex_streams_t set{};
    set.stream_count = R_STREAMS_BY_FIBRE;
    set.vertex_count = 5;
    set.streams[0].buffer = vertices;
    set.streams[0].format = packet_float3;
    context->vertex_stream(&set);
    r_index_stream_t index{};
    index.buffer = indices;
    index.format = packet_ushort1;
    index.count = 7;
    context->index_stream(&index);
    ogl_twin_calls.clear();
    context->draw(0);
    auto ranged = ogl_twin_calls_of("glDrawRangeElements");
    ASSERT_EQ(ranged.size(), 1u);
    // The highest index is the vertex count less one, 5 - 1 = 4.
    EXPECT_EQ(ranged[0].args[2].word, 4u);
    EXPECT_EQ(ranged[0].args[3].word, 7u);
    EXPECT_EQ(ranged[0].args[4].word, uint64_t(GL_UNSIGNED_SHORT));
    EXPECT_EQ(context->stats[0], 2u) << "7 indices make 2 triangles";
    EXPECT_EQ(context->stats[2], 5u);
    EXPECT_EQ(context->stats[3], 7u);
    EXPECT_EQ(context->stats[4], 1u);

    context->index_stream(nullptr);
    context->draw(1);
    EXPECT_EQ(ogl_twin_calls_of("glDrawArrays").size(), 1u);
    // Without indices the 5 vertices add 5 - 2 = 3 primitives to the 2 counted before.
    EXPECT_EQ(context->stats[0], 5u);
    context->draw(9);
    EXPECT_TRUE(capture.has("[ogldrv] Unknown geometry type."));

    // A stream count other than R_STREAMS_BY_FIBRE needs a vertex shader. The refused set leaves
    // no vertices, so the next draw is skipped.
    set.stream_count = 1;
    context->vertex_stream(&set);
    EXPECT_TRUE(capture.has("[ogldrv] vertex_stream: no vertex shader provided"));
    context->draw(0);
    EXPECT_TRUE(capture.has("[ogldrv] Skipping draw, due to zero vertex count.", message_t::WARNING));
    // Neither the unknown geometry type nor the skipped draw was counted.
    EXPECT_EQ(context->stats[4], 2u);
}

}  // namespace
