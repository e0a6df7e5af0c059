// the render context interface: a recording context driven through every operation, and the fixed slot order
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "mvshared/render/r_context.h"
#include "mvshared/render/r_proto.h"
#include "mvshared/render/r_view.h"

using namespace morva;

namespace {

// Records the name of every operation called on it, with the arguments that matter.
class recording_context_t : public r_context_t {
public:
    std::vector<std::string> calls;
    void rec(const char* name, long a = 0) { calls.push_back(std::string(name) + ":" + std::to_string(a)); }

    ~recording_context_t() override {}
    void init_state() override { rec("init_state"); }
    void blend_func(uint32_t s, uint32_t d) override { rec("blend_func", s * 100 + d); }
    void blend_color(const vec_t<float, 4>& c) override { rec("blend_color", long(c.w)); }
    void alpha_func(uint32_t f, float) override { rec("alpha_func", f); }
    void polygon_mode(uint32_t m) override { rec("polygon_mode", m); }
    void cull_mode(uint32_t f) override { rec("cull_mode", f); }
    void front_face(uint32_t w) override { rec("front_face", w); }
    bool color_mask(bool r, bool, bool, bool a) override { rec("color_mask", r * 10 + a); return true; }
    void depth_func(uint32_t f) override { rec("depth_func", f); }
    void depth_mask(bool w) override { rec("depth_mask", w); }
    bool depth_range(float, float f) override { rec("depth_range", long(f)); return true; }
    bool polygon_offset(float, float) override { rec("polygon_offset"); return true; }
    void enable(uint32_t c) override { rec("enable", c); }
    void disable(uint32_t c) override { rec("disable", c); }
    void gfx_render_state(c_item_t* s) override { rec("gfx_render_state", s != nullptr); }
    void fog(const r_fog_t* f) override { rec("fog", f != nullptr); }
    void set_light(uint32_t i, const r_light_t*) override { rec("set_light", i); }
    bool set_material(const r_material_t*) override { rec("set_material"); return true; }
    void color_material(uint32_t c) override { rec("color_material", c); }
    void separate_specular(bool on) override { rec("separate_specular", on); }
    void local_viewer(bool on) override { rec("local_viewer", on); }
    bool get_attribute(uint32_t c, void*) override { rec("get_attribute", c); return false; }
    void clear_color(const vec_t<float, 4>&) override { rec("clear_color"); }
    void clear_depth(float) override { rec("clear_depth"); }
    void clear(bool c, bool d, bool s) override { rec("clear", c * 100 + d * 10 + s); }
    void texgen_mode(uint32_t u, uint32_t, uint32_t m) override { rec("texgen_mode", u * 10 + m); }
    void texgen_plane(uint32_t u, uint32_t, uint32_t k, const vec_t<float, 4>&) override { rec("texgen_plane", u * 10 + k); }
    void set_texture_matrix(uint32_t u, const mat_sq_t<float, 4>&) override { rec("set_texture_matrix", u); }
    void prepare_state() override { rec("prepare_state"); }
    void commit_state() override { rec("commit_state"); }
    void texture_object(uint32_t u, c_item_t*) override { rec("texture_object", u); }
    int32_t sampler_texture(c_item_t*, c_item_t*, int32_t l) override { rec("sampler_texture", l); return 1; }
    void vertex_shader(c_item_t* s) override { rec("vertex_shader", s != nullptr); }
    void fragment_shader(c_item_t* s) override { rec("fragment_shader", s != nullptr); }
    c_item_t* link_program(c_item_t*, c_item_t*) override { rec("link_program"); return nullptr; }
    void use_program(c_item_t* p) override { rec("use_program", p != nullptr); }
    int32_t get_uniform_address(c_item_t*, const char* n) override { rec("get_uniform_address", long(strlen(n))); return -1; }
    void set_uniform(c_item_t*, uint32_t k, int32_t l, const void*) override { rec("set_uniform", k * 10 + l); }
    void vertex_stream(const r_vertex_streams_t* s) override { rec("vertex_stream", s ? long(s->vertex_count) : -1); }
    void index_stream(const r_index_stream_t* s) override { rec("index_stream", s ? long(s->count) : -1); }
    void draw(uint32_t p) override { rec("draw", p); }
    void flush() override { rec("flush"); }
    void viewport(const viewport_t* v) override { rec("viewport", long(v->far_plane)); }
    void set_matrix(uint32_t i, const mat_sq_t<float, 4>&) override { rec("set_matrix", i); }
    void identity_matrix(uint32_t i) override { rec("identity_matrix", i); }
    void get_size(int32_t* w, int32_t* h) override { rec("get_size"); *w = 640; *h = 480; }
    void begin_scene(gfx_path_t p) override { rec("begin_scene", p); }
    void end_scene() override { rec("end_scene"); }
    void copy_to_texture(c_item_t*) override { rec("copy_to_texture"); }
    c_item_t* get_target_texture() override { rec("get_target_texture"); return nullptr; }
    bool make_current() override { rec("make_current"); return true; }
    void reset_state() override { rec("reset_state"); }
    void shutdown() override { rec("shutdown"); }
    bool texture_load(c_item_t*) override { rec("texture_load"); return true; }
    void texture_upload(c_item_t*) override { rec("texture_upload"); }
    void texture_update(c_item_t*) override { rec("texture_update"); }
    void texture_free(c_item_t*) override { rec("texture_free"); }
    bool hw_load(c_item_t*) override { rec("hw_load"); return true; }
    bool hw_free(c_item_t*) override { rec("hw_free"); return true; }
    void begin_update(c_item_t*, uint32_t a) override { rec("begin_update", a); }
    void end_update(c_item_t*, uint32_t a) override { rec("end_update", a); }
};

// The byte offset of a virtual operation in the virtual table: a pointer to a virtual
// member holds 1 + that offset in its first word.
template <typename F>
long vtable_offset(F f)
{
    struct rep_t {
        uintptr_t ptr;
        ptrdiff_t adj;
    } rep;
    static_assert(sizeof(F) == sizeof(rep_t));
    memcpy(&rep, &f, sizeof rep);
    EXPECT_EQ(rep.ptr & 1, 1u);
    return long(rep.ptr - 1);
}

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
    ASSERT_EQ(std::size(offsets), 61u);  // slots 1 to 61
    for (unsigned slot = 1; slot <= 61; ++slot)
        EXPECT_EQ(offsets[slot - 1], long((slot + 1) * sizeof(void*))) << "slot " << slot;
}

TEST(render_context, recording_context_receives_every_operation_in_order)
{
    recording_context_t rc;
    r_context_t* c = &rc;
    vec_t<float, 4> v4(0.0f, 0.0f, 0.0f, 1.0f);
    mat_sq_t<float, 4> m(1.0f);
    r_light_t light;
    r_material_t material = {};
    r_fog_t fog = {};
    r_vertex_streams_t streams = {};
    streams.vertex_count = 3;
    streams.stream_count = R_STREAMS_BY_FIBRE;
    streams.streams[0] = {0x1000, packet_float3, nullptr, 0};
    r_index_stream_t indices = {0, packet_ushort1, nullptr, 0, 6};
    viewport_t view;
    view.far_plane = 500.0f;
    int32_t w = 0, h = 0;
    c_item_t* item = reinterpret_cast<c_item_t*>(&rc);  // never dereferenced

    c->init_state();
    c->blend_func(R_BLEND_SRC_ALPHA, R_BLEND_ONE_MINUS_SRC_ALPHA);
    c->blend_color(v4);
    c->alpha_func(R_CMP_GEQUAL, 0.5f);
    c->polygon_mode(2);
    c->cull_mode(1);
    c->front_face(0);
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
    c->clear(true, true, false);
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
    EXPECT_EQ(c->get_uniform_address(item, "matrix"), -1);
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
    c->vertex_stream(nullptr);
    c->index_stream(nullptr);
    c->fog(nullptr);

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
    EXPECT_EQ(s.stream_count, 0xFFFFFFFFu);
    EXPECT_EQ(s.streams[15].location, 0u);
}

}  // namespace
