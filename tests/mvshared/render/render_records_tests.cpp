// render buffers, packets, protos and lights: counting through the host and release order
#include <gtest/gtest.h>

#include <cstring>
#include <new>

#include "host_api/host_api_exports.h"
#include "mvshared/render/r_proto.h"
#include "tests/mvshared/render/render_test_host.h"

using namespace morva;

namespace {

// Checks that buffers, packets and protos live exactly as long as something counts them, using the
// host's totals of live records. SetUp binds the host and notes the totals and the default
// buffer's count, and TearDown expects the same values again, so a record leaked by a test fails
// that test. Test bodies therefore compare with this baseline plus their own changes and not with
// fixed totals. Packet format words, light construction and the base packet driver are tested
// without the fixture.
class render_records : public testing::Test {
protected:
    void SetUp() override
    {
        render_test_bind();
        host_before = render_test_host;
        default_count = render_test_default_buffer()->ref_count;
    }
    void TearDown() override
    {
        EXPECT_EQ(render_test_host.buffers_alive, host_before.buffers_alive);
        EXPECT_EQ(render_test_host.packets_alive, host_before.packets_alive);
        EXPECT_EQ(render_test_host.protos_alive, host_before.protos_alive);
        EXPECT_EQ(render_test_default_buffer()->ref_count, default_count);
    }
    render_test_host_t host_before;
    int32_t default_count = 0;
};

TEST_F(render_records, new_packet_points_into_default_buffer_which_is_never_freed)
{
    r_packet_t* p = gfx_alloc_packet();
    EXPECT_EQ(p->buffer, render_test_default_buffer());
    EXPECT_EQ(p->ref_count, 1);
    EXPECT_EQ(p->item, nullptr);
    EXPECT_EQ(p->vertex_layout, nullptr);
    EXPECT_EQ(p->index_layout, nullptr);
    // A fresh packet holds a count on the default buffer, which its release below gives back.
    EXPECT_EQ(render_test_default_buffer()->ref_count, default_count + 1);
    int frees = render_test_host.default_buffer_frees;
    p->release();  // the last packet of the default buffer
    EXPECT_EQ(render_test_host.default_buffer_frees, frees);
    EXPECT_EQ(render_test_default_buffer()->ref_count, default_count);
}

TEST_F(render_records, buffer_lives_as_long_as_its_packets)
{
    r_buffer_t* b = gfx_alloc_buffer(256, R_BUFFER_VERTEX);
    r_packet_t* a = gfx_alloc_packet();
    r_packet_t* c = gfx_alloc_packet();
    // Moving a packet to another buffer returns its count on the default buffer. The new buffer
    // has no count for its creator, so two packets make 2 and the test never releases b itself.
    a->set_buffer(b);
    c->set_buffer(b);
    EXPECT_EQ(b->ref_count, 2);
    EXPECT_EQ(render_test_default_buffer()->ref_count, default_count);
    a->release();
    EXPECT_EQ(b->ref_count, 1);
    EXPECT_EQ(render_test_host.buffers_alive, host_before.buffers_alive + 1);
    c->release();  // frees the buffer with its last packet
    EXPECT_EQ(render_test_host.buffers_alive, host_before.buffers_alive);
}

TEST_F(render_records, buffer_replaced_by_itself_keeps_its_count)
{
    r_buffer_t* b = gfx_alloc_buffer(64, R_BUFFER_INDEX);
    r_packet_t* p = gfx_alloc_packet();
    p->set_buffer(b);
    p->set_buffer(b);  // would free b if the old count were dropped first
    EXPECT_EQ(p->buffer, b);
    EXPECT_EQ(b->ref_count, 1);
    EXPECT_EQ(render_test_host.buffers_alive, host_before.buffers_alive + 1);
    p->release();
}

TEST_F(render_records, proto_releases_its_packets_in_order)
{
    r_proto_t* proto = gfx_alloc_proto();
    r_packet_t* v0 = gfx_alloc_packet();
    r_packet_t* v1 = gfx_alloc_packet();
    r_packet_t* ix = gfx_alloc_packet();
    proto->set_vpacket(0, v0);
    proto->set_vpacket(1, v1);
    proto->set_ipacket(ix);
    // One count belongs to the allocation and one to the proto.
    EXPECT_EQ(v0->ref_count, 2);
    ix->release();  // the proto keeps the index packet alive
    EXPECT_EQ(ix->ref_count, 1);
    v1->release();
    // The count goes from 1 to 2 and back to 1, which shows that a release short of zero leaves
    // the proto alive.
    proto->add_ref();
    proto->release();
    EXPECT_EQ(render_test_host.protos_alive, host_before.protos_alive + 1);
    proto->release();  // last count: index and second vertex packet die, v0 stays with its owner
    EXPECT_EQ(render_test_host.protos_alive, host_before.protos_alive);
    // The one packet above the baseline is v0, whose own count has not been released yet.
    EXPECT_EQ(render_test_host.packets_alive, host_before.packets_alive + 1);
    EXPECT_EQ(v0->ref_count, 1);
    v0->release();
}

TEST_F(render_records, proto_without_index_or_material_releases_only_vertex_packets)
{
    r_proto_t* proto = gfx_alloc_proto();
    r_packet_t* v0 = gfx_alloc_packet();
    proto->set_vpacket(0, v0);
    v0->release();
    // Frees what the proto holds but not the proto record: the packet dies and its pointer is
    // cleared, while the count on the proto still has to be released at the end.
    proto->free();
    EXPECT_EQ(proto->vpacket[0], nullptr);
    EXPECT_EQ(proto->ipacket, nullptr);
    EXPECT_EQ(render_test_host.packets_alive, host_before.packets_alive);
    proto->release();
}

TEST_F(render_records, refill_calls_the_callback_with_its_buffer)
{
    // The callback is a plain function pointer, so the lambda cannot capture anything. A static
    // can be used without capture.
    static r_buffer_t* seen = nullptr;
    r_buffer_t b = {};
    b.standard_refill();  // no callback: nothing happens
    b.refill_fn = [](r_buffer_t* buffer) { seen = buffer; };
    struct driver_buffer_t : r_buffer_base_t {
        using r_buffer_base_t::r_buffer_base_t;
        void* open() override { return nullptr; }
        void close() override {}
        void fill(const void*) override {}
        void refill() override { standard_refill(); }
    };
    {
        // Constructing the driver enters it as the buffer's base, and its destruction at the end
        // of this block clears that pointer again.
        driver_buffer_t d(&b);
        EXPECT_EQ(b.base, &d);
        d.refill();
        EXPECT_EQ(seen, &b);
    }
    EXPECT_EQ(b.base, nullptr);
}

TEST(render_formats, packet_format_words)
{
    struct row_t {
        const r_packet_format_t& f;
        uint8_t type, components, flags;
    } rows[] = {
        {packet_float1, 6, 1, 0}, {packet_float2, 6, 2, 0},  {packet_float3, 6, 3, 0},
        {packet_float3_const, 6, 3, 2}, {packet_float4, 6, 4, 0}, {packet_ushort1, 3, 1, 0},
        {packet_ubyte4, 1, 4, 1}, {packet_ubyte4_const, 1, 4, 3},
    };
    for (const row_t& r : rows) {
        uint32_t word;
        memcpy(&word, &r.f, 4);
        // Type lies in the low byte, components in the next and flags in the top one, with the
        // third byte zero. For packet_ubyte4_const this is 1 | 4 << 8 | 3 << 24 = 0x03000401.
        // Reading the bytes as one word this way assumes a little-endian machine.
        EXPECT_EQ(word, r.type | r.components << 8 | uint32_t(r.flags) << 24);
    }
}

TEST(render_light, construction_clears_all_but_attenuation)
{
    alignas(r_light_t) unsigned char raw[sizeof(r_light_t)];
    // Memory that happened to be zero would hide a field the constructor skips. Four bytes of 0x7f
    // form a large non-zero float, so cleared and untouched fields can be told apart.
    memset(raw, 0x7f, sizeof raw);
    r_light_t* l = new (raw) r_light_t();
    EXPECT_EQ(l->ambient[0], 0.0f);
    EXPECT_EQ(l->position[3], 0.0f);
    EXPECT_EQ(l->spot_cutoff, 0.0f);
    EXPECT_NE(l->constant_attenuation, 0.0f);  // left to the owner
}

TEST(render_packet_driver, base_answers_nothing)
{
    r_packet_driver_t d;
    vec_t<float, 3> centre(1.0f, 2.0f, 3.0f);
    float radius = 5.0f;
    d.get_bounds(nullptr, &centre, &radius);
    // The radius is overwritten with 0 while the centre keeps what the caller put in, so a caller
    // cannot take the centre as an answer. The base accepts a null packet in both calls.
    EXPECT_EQ(radius, 0.0f);
    EXPECT_EQ(centre.x, 1.0f);
    EXPECT_EQ(d.get_count(nullptr), 0u);
}

}  // namespace
