// the render context interface: a recording context driven through every operation, and the fixed slot order
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "mvshared/render/r_context.h"
#include "mvshared/render/r_proto.h"
#include "mvshared/render/r_view.h"
#include "tests/mvshared/render/recording_context.h"

using namespace morva;

namespace {

// The byte offset of a virtual operation in the virtual table: a pointer to a virtual
// member holds 1 + that offset in its first word.
template <typename F>
long vtable_offset(F f)
{
    // Mirrors the two words that the Itanium C++ ABI uses for a pointer to a member function: the
    // function word and the adjustment of the object pointer. AArch64 keeps the virtual flag in
    // the adjustment word instead, so this way of decoding would not hold there.
    struct rep_t {
        uintptr_t ptr;
        ptrdiff_t adj;
    } rep;
    // The copy below takes sizeof rep bytes from f, so a smaller member pointer would be read past
    // its end.
    static_assert(sizeof(F) == sizeof(rep_t));
    memcpy(&rep, &f, sizeof rep);
    // The low bit marks a virtual member. An operation that stopped being virtual would hold a
    // plain code address here, normally even, and fail this check before its offset is compared.
    EXPECT_EQ(rep.ptr & 1, 1u);
    return long(rep.ptr - 1);
}

// Each operation is listed in the order it must have in the table, and its decoded offset is
// compared with the one its position demands. Inserting, removing or swapping a virtual operation
// in the interface shifts the offsets behind it, and the failure message names the first slot that
// moved.
TEST(render_context, operations_keep_their_slot_order)
{
    // The destructor fills slot 0 (two entries of the virtual table under this ABI: the
    // complete and the deleting destructor), so operation k sits at entry k + 1.
    const long offsets[] = {
        vtable_offset(&r_context_t::init_state),          vtable_offset(&r_context_t::blend_func),
        vtable_offset(&r_context_t::blend_color),         vtable_offset(&r_context_t::alpha_func),
        vtable_offset(&r_context_t::polygon_mode),        vtable_offset(&r_context_t::cull_mode),
        vtable_offset(&r_context_t::front_face),          vtable_offset(&r_context_t::color_mask),
        vtable_offset(&r_context_t::depth_func),          vtable_offset(&r_context_t::depth_mask),
        vtable_offset(&r_context_t::depth_range),         vtable_offset(&r_context_t::polygon_offset),
        vtable_offset(&r_context_t::enable),              vtable_offset(&r_context_t::disable),
        vtable_offset(&r_context_t::gfx_render_state),    vtable_offset(&r_context_t::fog),
        vtable_offset(&r_context_t::set_light),           vtable_offset(&r_context_t::set_material),
        vtable_offset(&r_context_t::color_material),      vtable_offset(&r_context_t::separate_specular),
        vtable_offset(&r_context_t::local_viewer),        vtable_offset(&r_context_t::get_attribute),
        vtable_offset(&r_context_t::clear_color),         vtable_offset(&r_context_t::clear_depth),
        vtable_offset(&r_context_t::clear),               vtable_offset(&r_context_t::texgen_mode),
        vtable_offset(&r_context_t::texgen_plane),        vtable_offset(&r_context_t::set_texture_matrix),
        vtable_offset(&r_context_t::prepare_state),       vtable_offset(&r_context_t::commit_state),
        vtable_offset(&r_context_t::texture_object),      vtable_offset(&r_context_t::sampler_texture),
        vtable_offset(&r_context_t::vertex_shader),       vtable_offset(&r_context_t::fragment_shader),
        vtable_offset(&r_context_t::link_program),        vtable_offset(&r_context_t::use_program),
        vtable_offset(&r_context_t::get_uniform_address), vtable_offset(&r_context_t::set_uniform),
        vtable_offset(&r_context_t::vertex_stream),       vtable_offset(&r_context_t::index_stream),
        vtable_offset(&r_context_t::draw),                vtable_offset(&r_context_t::flush),
        vtable_offset(&r_context_t::viewport),            vtable_offset(&r_context_t::set_matrix),
        vtable_offset(&r_context_t::identity_matrix),     vtable_offset(&r_context_t::get_size),
        vtable_offset(&r_context_t::begin_scene),         vtable_offset(&r_context_t::end_scene),
        vtable_offset(&r_context_t::copy_to_texture),     vtable_offset(&r_context_t::get_target_texture),
        vtable_offset(&r_context_t::make_current),        vtable_offset(&r_context_t::reset_state),
        vtable_offset(&r_context_t::shutdown),            vtable_offset(&r_context_t::texture_load),
        vtable_offset(&r_context_t::texture_upload),      vtable_offset(&r_context_t::texture_update),
        vtable_offset(&r_context_t::texture_free),        vtable_offset(&r_context_t::hw_load),
        vtable_offset(&r_context_t::hw_free),             vtable_offset(&r_context_t::begin_update),
        vtable_offset(&r_context_t::end_update),
    };
    // This has to stop the test, because the loop below indexes 61 entries whatever the length of
    // the list.
    ASSERT_EQ(std::size(offsets), 61u);  // slots 1 to 61
    // With 8-byte pointers, init_state in slot 1 must lie at 2 * 8 = 16 and end_update in slot 61
    // at 62 * 8 = 496. The list starts at index 0, hence slot - 1.
    for (unsigned slot = 1; slot <= 61; ++slot)
        EXPECT_EQ(offsets[slot - 1], long((slot + 1) * sizeof(void*))) << "slot " << slot;
}

// The calls go through a base class pointer, so each one is dispatched by the virtual table to the
// recorder. The arguments are chosen so that the number logged for a call can be told by hand, and
// the order of the calls must match the expected list below.
TEST(render_context, recording_context_receives_every_operation_in_order)
{
    recording_context_t rc;
    r_context_t* c = &rc;
    // Only the last component reaches the log, so blend_color is expected as 1.
    vec_t<float, 4> v4(0.0f, 0.0f, 0.0f, 1.0f);
    mat_sq_t<float, 4> m(1.0f);
    r_light_t light;
    r_material_t material = {};
    r_fog_t fog = {};
    r_vertex_streams_t streams = {};
    streams.vertex_count = 3;
    // The stream count is a marker and not a number of entries. The recorder logs the vertex count
    // instead, here 3.
    streams.stream_count = R_STREAMS_BY_FIBRE;
    streams.streams[0] = {0x1000, packet_float3, nullptr, 0};
    r_index_stream_t indices = {0, packet_ushort1, nullptr, 0, 6};
    viewport_t view;
    // The far plane is the one viewport value that is logged, giving viewport:500.
    view.far_plane = 500.0f;
    int32_t w = 0, h = 0;
    // Any non-null address serves, as the recorder at most compares items with null:
    // fragment_shader(item) logs 1 and vertex_shader(nullptr) logs 0.
    c_item_t* item = reinterpret_cast<c_item_t*>(&rc);  // never dereferenced

    c->init_state();
    // Logged as source * 100 + destination, which the expected list gives as 307.
    c->blend_func(R_BLEND_SRC_ALPHA, R_BLEND_ONE_MINUS_SRC_ALPHA);
    c->blend_color(v4);
    c->alpha_func(R_CMP_GEQUAL, 0.5f);
    c->polygon_mode(2);
    c->cull_mode(1);
    c->front_face(0);
    // Red and alpha form the two digits: 1 * 10 + 0 = 10.
    EXPECT_TRUE(c->color_mask(true, true, true, false));
    c->depth_func(R_CMP_LEQUAL);
    c->depth_mask(true);
    EXPECT_TRUE(c->depth_range(0.0f, 1.0f));
    EXPECT_TRUE(c->polygon_offset(1.0f, 2.0f));
    c->enable(0);
    c->disable(0);
    c->gfx_render_state(nullptr);
    c->fog(&fog);
    c->set_light(2, &light);
    EXPECT_TRUE(c->set_material(&material));
    c->color_material(1);
    c->separate_specular(true);
    c->local_viewer(false);
    EXPECT_FALSE(c->get_attribute(30, nullptr));
    c->clear_color(v4);
    c->clear_depth(1.0f);
    // The three flags become decimal digits, so true, true, false is logged as 110.
    c->clear(true, true, false);
    // Unit 1 and mode 3 give 1 * 10 + 3 = 13. The middle argument is not logged, here or in the
    // plane call below, which gives 1 * 10 + 1 = 11.
    c->texgen_mode(1, 0, 3);
    c->texgen_plane(1, 0, 1, v4);
    c->set_texture_matrix(3, m);
    c->prepare_state();
    c->commit_state();
    c->texture_object(0, item);
    EXPECT_EQ(c->sampler_texture(item, item, 4), 1);
    c->vertex_shader(nullptr);
    c->fragment_shader(item);
    EXPECT_EQ(c->link_program(item, item), nullptr);
    c->use_program(nullptr);
    // The log holds the length of the name, 6 for "matrix". The answer is -1 because known_names
    // is left empty in this test.
    EXPECT_EQ(c->get_uniform_address(item, "matrix"), -1);
    // Kind 6 and location 2 give 6 * 10 + 2 = 62.
    c->set_uniform(item, 6, 2, &m);
    c->vertex_stream(&streams);
    c->index_stream(&indices);
    c->draw(R_PRIM_TRIANGLES);
    c->flush();
    c->viewport(&view);
    c->set_matrix(1, m);
    c->identity_matrix(0);
    c->get_size(&w, &h);
    c->begin_scene(7);
    c->end_scene();
    c->copy_to_texture(item);
    EXPECT_EQ(c->get_target_texture(), nullptr);
    EXPECT_TRUE(c->make_current());
    c->reset_state();
    c->shutdown();
    EXPECT_TRUE(c->texture_load(item));
    c->texture_upload(item);
    c->texture_update(item);
    c->texture_free(item);
    EXPECT_TRUE(c->hw_load(item));
    EXPECT_TRUE(c->hw_free(item));
    c->begin_update(item, 2);
    c->end_update(item, 7);
    // These repeated calls cover the null arguments. Missing streams are logged as -1, which keeps
    // them apart from a stream with a count of 0, while missing fog is logged as 0.
    c->vertex_stream(nullptr);
    c->index_stream(nullptr);
    c->fog(nullptr);

    // The list holds 64 entries: one for each of the 61 operations in slot order, then the three
    // repeated calls with null.
    const std::vector<std::string> expected = {
        "init_state:0", "blend_func:307", "blend_color:1", "alpha_func:5", "polygon_mode:2",
        "cull_mode:1", "front_face:0", "color_mask:10", "depth_func:2", "depth_mask:1",
        "depth_range:1", "polygon_offset:0", "enable:0", "disable:0", "gfx_render_state:0",
        "fog:1", "set_light:2", "set_material:0", "color_material:1", "separate_specular:1",
        "local_viewer:0", "get_attribute:30", "clear_color:0", "clear_depth:0", "clear:110",
        "texgen_mode:13", "texgen_plane:11", "set_texture_matrix:3", "prepare_state:0",
        "commit_state:0", "texture_object:0", "sampler_texture:4", "vertex_shader:0",
        "fragment_shader:1", "link_program:0", "use_program:0", "get_uniform_address:6",
        "set_uniform:62", "vertex_stream:3", "index_stream:6", "draw:0", "flush:0",
        "viewport:500", "set_matrix:1", "identity_matrix:0", "get_size:0", "begin_scene:7",
        "end_scene:0", "copy_to_texture:0", "get_target_texture:0", "make_current:0",
        "reset_state:0", "shutdown:0", "texture_load:0", "texture_upload:0", "texture_update:0",
        "texture_free:0", "hw_load:0", "hw_free:0", "begin_update:2", "end_update:7",
        "vertex_stream:-1", "index_stream:-1", "fog:0",
    };
    // Comparing the whole vector catches a missing, extra or misplaced call as well as a wrong
    // number.
    EXPECT_EQ(rc.calls, expected);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
}

TEST(render_context, stream_records_hold_addresses)
{
    // Streams into the default buffer carry plain addresses, so the data word is as wide
    // as a pointer.
    static_assert(sizeof(r_vertex_stream_t::data) == sizeof(void*));
    static_assert(sizeof(r_index_stream_t::data) == sizeof(void*));
    r_vertex_streams_t s = {};
    s.stream_count = R_STREAMS_BY_FIBRE;
    // All 32 bits are set, so the marker cannot be mistaken for a real number of entries.
    EXPECT_EQ(s.stream_count, 0xFFFFFFFFu);
    // Reading index 15 relies on at least sixteen entries, and the empty initialiser must have
    // zeroed them that far.
    EXPECT_EQ(s.streams[15].location, 0u);
}

}  // namespace
