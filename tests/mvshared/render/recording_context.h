// test support: a render context that records every operation called on it
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "mvshared/render/r_context.h"
#include "mvshared/render/r_view.h"

namespace morva {

// Records the name of every operation called on it, with the arguments that matter.
class recording_context_t : public r_context_t {
public:
    // Entries have the form name:number and stand in call order. The recorder itself never empties
    // the list, so a test interested in a later stretch of calls has to clear it first.
    std::vector<std::string> calls;
    // Operations without a telling argument leave the number at 0. Flags arrive as 0 or 1.
    void rec(const char* name, long a = 0) { calls.push_back(std::string(name) + ":" + std::to_string(a)); }

    ~recording_context_t() override {}
    void init_state() override { rec("init_state"); }
    void blend_func(uint32_t s, uint32_t d) override { rec("blend_func", s * 100 + d); }
    // The cast cuts the fraction off, so a component of 0.5 would be logged as 0.
    void blend_color(const vec_t<float, 4>& c) override { rec("blend_color", long(c.w)); }
    void alpha_func(uint32_t f, float) override { rec("alpha_func", f); }
    void polygon_mode(uint32_t m) override { rec("polygon_mode", m); }
    void cull_mode(uint32_t f) override { rec("cull_mode", f); }
    void front_face(uint32_t w) override { rec("front_face", w); }
    // Green and blue are dropped: a call that differs only in those two leaves the same entry.
    bool color_mask(bool r, bool, bool, bool a) override { rec("color_mask", r * 10 + a); return true; }
    void depth_func(uint32_t f) override { rec("depth_func", f); }
    void depth_mask(bool w) override { rec("depth_mask", w); }
    // Only the far bound is kept, cut to a whole number. The true result reports success to the
    // caller.
    bool depth_range(float, float f) override { rec("depth_range", long(f)); return true; }
    bool polygon_offset(float, float) override { rec("polygon_offset"); return true; }
    void enable(uint32_t c) override { rec("enable", c); }
    void disable(uint32_t c) override { rec("disable", c); }
    // Logs whether there is a state, 1 or 0, and not which one, so two different items look alike
    // in the list.
    void gfx_render_state(c_item_t* s) override { rec("gfx_render_state", s != nullptr); }
    void fog(const r_fog_t* f) override { rec("fog", f != nullptr); }
    void set_light(uint32_t i, const r_light_t*) override { rec("set_light", i); }
    bool set_material(const r_material_t*) override { rec("set_material"); return true; }
    void color_material(uint32_t c) override { rec("color_material", c); }
    void separate_specular(bool on) override { rec("separate_specular", on); }
    void local_viewer(bool on) override { rec("local_viewer", on); }
    // Answers false and leaves the output untouched, so callers must not read a value from it.
    bool get_attribute(uint32_t c, void*) override { rec("get_attribute", c); return false; }
    void clear_color(const vec_t<float, 4>&) override { rec("clear_color"); }
    void clear_depth(float) override { rec("clear_depth"); }
    void clear(bool c, bool d, bool s) override { rec("clear", c * 100 + d * 10 + s); }
    // The unit takes the tens and the mode the ones, so the two can be told apart only while the
    // mode is below 10: unit 1 with mode 12 and unit 2 with mode 2 both give 22.
    void texgen_mode(uint32_t u, uint32_t, uint32_t m) override { rec("texgen_mode", u * 10 + m); }
    void texgen_plane(uint32_t u, uint32_t, uint32_t k, const vec_t<float, 4>&) override { rec("texgen_plane", u * 10 + k); }
    void set_texture_matrix(uint32_t u, const mat_sq_t<float, 4>&) override { rec("set_texture_matrix", u); }
    void prepare_state() override { rec("prepare_state"); }
    void commit_state() override { rec("commit_state"); }
    void texture_object(uint32_t u, c_item_t*) override { rec("texture_object", u); }
    // The answer is 1 whatever the items and location are.
    int32_t sampler_texture(c_item_t*, c_item_t*, int32_t l) override { rec("sampler_texture", l); return 1; }
    void vertex_shader(c_item_t* s) override { rec("vertex_shader", s != nullptr); }
    void fragment_shader(c_item_t* s) override { rec("fragment_shader", s != nullptr); }
    // No program is ever made, so code driven by this recorder has to cope with a null result.
    c_item_t* link_program(c_item_t*, c_item_t*) override { rec("link_program"); return nullptr; }
    void use_program(c_item_t* p) override { rec("use_program", p != nullptr); }
    // Names the shaders know: a name's location is its index here; -1 for any other.
    std::vector<std::string> known_names;
    int32_t get_uniform_address(c_item_t*, const char* n) override
    {
        // The query is logged before the lookup, so unknown names show up too. Only the length is
        // kept, and names of equal length give equal entries. The name must not be null.
        rec("get_uniform_address", long(strlen(n)));
        // The comparison is by content, not by address. If a name is listed twice, the lower index
        // wins.
        for (size_t i = 0; i < known_names.size(); ++i)
            if (known_names[i] == n)
                return int32_t(i);
        return -1;
    }
    // A location of -1 lowers the number by one: kind 6 gives 60 - 1 = 59, the same as kind 5 with
    // location 9.
    void set_uniform(c_item_t*, uint32_t k, int32_t l, const void*) override { rec("set_uniform", k * 10 + l); }
    // The streams are read only when present. Null is logged as -1 because 0 is a possible vertex
    // count.
    void vertex_stream(const r_vertex_streams_t* s) override { rec("vertex_stream", s ? long(s->vertex_count) : -1); }
    void index_stream(const r_index_stream_t* s) override { rec("index_stream", s ? long(s->count) : -1); }
    void draw(uint32_t p) override { rec("draw", p); }
    void flush() override { rec("flush"); }
    // Unlike the stream calls, this reads through the pointer at once, so a viewport must be
    // given.
    void viewport(const viewport_t* v) override { rec("viewport", long(v->far_plane)); }
    void set_matrix(uint32_t i, const mat_sq_t<float, 4>&) override { rec("set_matrix", i); }
    void identity_matrix(uint32_t i) override { rec("identity_matrix", i); }
    // Both outputs are written without a test, so both pointers must be valid. The size is always
    // 640 by 480.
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
    // Only the second argument is logged, so the entry does not tell which item the update
    // belonged to.
    void end_update(c_item_t*, uint32_t a) override { rec("end_update", a); }
};

}  // namespace morva
