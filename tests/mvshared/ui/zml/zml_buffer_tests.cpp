// marked-up text buffers: items, copies, the scissor stack and compiling texts into batches
#include <gtest/gtest.h>

#include <string>

#include "mvshared/render/r_packet.h"
#include "mvshared/render/r_proto.h"
#include "mvshared/render/r_queue.h"
#include "mvshared/ui/font/font.h"
#include "mvshared/ui/zml/zml.h"
#include "mvshared/ui/zml/zml_bin_buffer.h"
#include "tests/mvshared/ui/ui_text_fixture.h"

using namespace morva;

namespace {

using zml_buffer_test_t = zml_fixture_t;

uint32_t vertex_count(r_proto_t* proto)
{
    r_packet_t* packet = proto->vpacket[0];
    return packet->vertex_layout->count(packet);
}

TEST_F(zml_buffer_test_t, items_step_both_ways_and_only_a_change_of_resource_is_named)
{
    zml_render("AB");
    zml_buffer_t buffer(0);
    zml_buffer_get(&buffer, false);
    EXPECT_EQ(zml_shared_buffer()->get_count(), 0);
    ASSERT_EQ(buffer.get_count(), 2);
    buffer.set_position(0);
    EXPECT_EQ(buffer.unget(), nullptr);
    zml_item_t* a = buffer.get();
    zml_item_t* b = buffer.get();
    ASSERT_TRUE(a && b);
    EXPECT_STREQ(a->name(), "/system/font/default.font");
    EXPECT_EQ(b->name(), nullptr);
    EXPECT_EQ(buffer.get(), nullptr);
    EXPECT_EQ(buffer.unget(), b);
    buffer.set_position(1);
    EXPECT_EQ(buffer.get(), nullptr);

    // Appending keeps both runs; offset and bounds treat named and plain items alike.
    zml_set_bounds(1024, 768, {0, 1024, 768, 0}, false);
    zml_render("C");
    zml_buffer_get(&buffer, true);
    EXPECT_EQ(buffer.get_count(), 3);
    buffer.set_position(0);
    buffer.offset(5, -1);
    ui_rect_t rect;
    buffer.get_bounds(&rect);
    EXPECT_EQ(rect.left, 5.f);
    EXPECT_EQ(rect.right, 23.f);
    EXPECT_EQ(rect.top, 765.f);
    zml_buffer_t copy(buffer);
    EXPECT_EQ(copy.get_count(), 3);
    EXPECT_EQ(copy.get_capacity(), int(buffer.get_used()));
}

TEST_F(zml_buffer_test_t, seventeen_scissor_pushes_and_pops_end_where_they_began)
{
    const zml_scissor_t before = zml_get_scissor();
    zml_scissor({0, 1024, 768, 0}, false);
    EXPECT_FALSE(zml_get_scissor().active);  // the whole screen without force
    for (int i = 1; i < 16; ++i)
        zml_scissor({float(i), 1000, 700, 0}, false);
    EXPECT_TRUE(zml_get_scissor().active);
    EXPECT_EQ(zml_get_scissor().rect.left, 15.f);
    zml_scissor({2000, 3000, 700, 0}, true);  // the 17th: disjoint, empty, not saved
    EXPECT_FALSE(zml_get_scissor().not_empty);
    for (int i = 0; i < 17; ++i)
        zml_scissor_pop();
    EXPECT_EQ(zml_get_scissor().active, before.active);
    EXPECT_EQ(zml_get_scissor().rect.left, before.rect.left);
    EXPECT_EQ(zml_get_scissor().rect.right, before.rect.right);
}

TEST_F(zml_buffer_test_t, a_layer_of_501_glyphs_compiles_into_protos_of_3000_and_6_vertices)
{
    zml_render(std::string(501, 'A').c_str());
    zml_buffer_t buffer(0);
    zml_buffer_get(&buffer, false);
    ASSERT_EQ(buffer.get_count(), 501);
    zml_bin_buffer_t bin;
    bin.precache(&buffer, 0, 0);
    ASSERT_TRUE(bin.build({0, 1024, 768, 0})) << messages.all();
    ASSERT_EQ(bin.get_batch_count(), 1u);
    array_dyn_t<r_proto_t*>& protos = bin.get_queue()->get_array();
    ASSERT_EQ(protos.count(), 2u);
    EXPECT_EQ(vertex_count(protos[0]), 3000u);
    EXPECT_EQ(vertex_count(protos[1]), 6u);
    c_item_ptr_t font_item = obtain_font("/system/font/default.font");
    EXPECT_EQ(protos[0]->material, font_of(font_item.get())->materials[0]);

    // The first glyph's six vertices: (x0, y1), (x0, y0), (x1, y0), (x0, y1), (x1, y0), (x1, y1).
    const zml_batch_t* batch = bin.get_batch(0);
    const float expected[12] = {0, 754, 0, 766, 8, 766, 0, 754, 8, 766, 8, 754};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(batch->positions[i], expected[i]) << i;
    EXPECT_EQ(batch->colors[0], 0xFFFFFFFFu);

    // Copies go into another queue; a clip rectangle leaves out what lies outside it.
    r_queue_t target;
    bin.copy(&target);
    EXPECT_EQ(target.get_array().count(), 2u);
    target.flush();
    bin.clear();
    bin.precache(&buffer, 0, 0);
    ASSERT_TRUE(bin.build({0, 1024, 768, 760}));
    ASSERT_EQ(bin.get_queue()->get_array().count(), 1u);
    EXPECT_LT(vertex_count(bin.get_queue()->get_array()[0]), 3000u);
    EXPECT_EQ(bin.get_batch(0)->positions[1], 760.f);  // cut at the clip's bottom
}

TEST_F(zml_buffer_test_t, output_draws_images_as_bitmaps_and_glyphs_through_the_font_batch_inside_the_scissor)
{
    zml_render("AB<img src=/ui/pic.mat width=16 height=16>");
    zml_buffer_t buffer(0);
    zml_buffer_get(&buffer, false);
    r_queue_t queue;
    zml_buffer_flush(&buffer, &queue, 0, 0);
    array_dyn_t<r_proto_t*>& protos = queue.get_array();
    ASSERT_EQ(protos.count(), 2u) << messages.all();
    EXPECT_EQ(vertex_count(protos[0]), 4u);   // the image's bitmap, inserted as it is met
    EXPECT_EQ(vertex_count(protos[1]), 12u);  // both glyphs in one batch at the end
    queue.flush();

    // A scissor around the first glyph only keeps it, clipped to the scissor's top.
    zml_scissor({0, 9, 760, 0}, false);
    zml_flush_buff(&buffer, &queue, 0, 0);
    zml_scissor_pop();
    ASSERT_EQ(protos.count(), 1u);
    EXPECT_EQ(vertex_count(protos[0]), 6u);
    queue.flush();
    // An empty scissor draws nothing.
    zml_scissor({2000, 3000, 700, 0}, true);
    zml_flush_buff(&buffer, &queue, 0, 0);
    zml_scissor_pop();
    EXPECT_EQ(protos.count(), 0u);
}

}  // namespace
