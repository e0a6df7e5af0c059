// test support: a render context that knows every shader name it is asked for and records the state the game's passes set
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "mvshared/render/r_context.h"
#include "mvshared/render/r_proto.h"
#include "mvshared/render/r_view.h"

namespace morva_test {

using namespace morva;

// Every name a shader is asked for exists: its location is its index in the list of
// names asked so far. Calls are recorded by name; lights, material, fog and uniforms
// keep their last values.
class game_recording_context_t : public r_context_t {
public:
    // Entries are plain strings in call order, some with arguments after colons: a null light in
    // slot 1 is kept as "set_light:1:off".
    std::vector<std::string> calls;
    // Names are appended and never removed here, so a location once handed out keeps standing for
    // the same name.
    std::vector<std::string> names;
    r_light_t lights[2];
    bool light_on[2] = {false, false};
    r_material_t material{};
    bool fog_on = false;
    r_fog_t fog_record{};
    bool constant_blend = true;
    vec_t<float, 4> blend{0, 0, 0, 0};
    // Uniform values by location, as floats.
    std::vector<std::vector<float>> uniforms;
    // Off: nothing is recorded (names are still answered), for timing the callers.
    bool recording = true;

    // The switch gates the call list alone: blend, fog, lights and material are assigned outside
    // rec and still take their values when recording is off.
    void rec(const std::string& call)
    {
        if (recording)
            calls.push_back(call);
    }
    // Compares whole strings, so asking for "set_light:0" does not count an entry
    // "set_light:0:off".
    size_t count_of(const std::string& call) const
    {
        size_t n = 0;
        for (const std::string& c : calls)
            n += c == call;
        return n;
    }
    // Answers an empty vector both for a name never asked for and for one that has a location but
    // no value yet. The reference may point into uniforms, which a later set_uniform can
    // reallocate, so read it before the next call.
    const std::vector<float>& uniform(const std::string& name)
    {
        // Static because a reference to it is returned, which a local vector would not outlive.
        static const std::vector<float> none;
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == name)
                return i < uniforms.size() ? uniforms[i] : none;
        return none;
    }

    void init_state() override { rec("init_state"); }
    void blend_func(uint32_t, uint32_t) override { rec("blend_func"); }
    void blend_color(const vec_t<float, 4>& c) override
    {
        rec("blend_color");
        blend = c;
    }
    void alpha_func(uint32_t, float) override {}
    void polygon_mode(uint32_t) override {}
    void cull_mode(uint32_t) override {}
    void front_face(uint32_t) override {}
    bool color_mask(bool, bool, bool, bool) override { return true; }
    void depth_func(uint32_t) override {}
    void depth_mask(bool) override {}
    bool depth_range(float, float) override { return true; }
    bool polygon_offset(float, float) override { return true; }
    void enable(uint32_t) override {}
    void disable(uint32_t) override {}
    void gfx_render_state(c_item_t*) override { rec("gfx_render_state"); }
    void fog(const r_fog_t* f) override
    {
        rec(f ? "fog" : "fog_off");
        // Null turns the fog off but leaves fog_record with the last fog given, so look at fog_on
        // before reading the record.
        fog_on = f != nullptr;
        if (f)
            fog_record = *f;
    }
    void set_light(uint32_t i, const r_light_t* light) override
    {
        rec("set_light:" + std::to_string(i) + (light ? "" : ":off"));
        // Values are kept for two slots; a higher index appears in the call list and must not
        // reach the arrays.
        if (i < 2) {
            light_on[i] = light != nullptr;
            if (light)
                lights[i] = *light;
        }
    }
    bool set_material(const r_material_t* m) override
    {
        rec("set_material");
        // Copied, so the caller may reuse its material afterwards. The pointer is read unchecked
        // and must not be null.
        material = *m;
        return true;
    }
    void color_material(uint32_t c) override { rec("color_material:" + std::to_string(c)); }
    void separate_specular(bool on) override { rec(on ? "separate_specular:on" : "separate_specular:off"); }
    void local_viewer(bool) override {}
    // Code 3 is answered with constant_blend, and out must then point to a bool. For other codes
    // the result is false and out stays untouched.
    bool get_attribute(uint32_t code, void* out) override
    {
        if (code != 3)
            return false;
        *static_cast<bool*>(out) = constant_blend;
        return true;
    }
    void clear_color(const vec_t<float, 4>&) override {}
    void clear_depth(float) override {}
    void clear(bool, bool, bool) override {}
    void texgen_mode(uint32_t u, uint32_t c, uint32_t m) override
    {
        rec("texgen_mode:" + std::to_string(u) + ":" + std::to_string(c) + ":" + std::to_string(m));
    }
    void texgen_plane(uint32_t, uint32_t, uint32_t, const vec_t<float, 4>&) override {}
    void set_texture_matrix(uint32_t, const mat_sq_t<float, 4>&) override {}
    void prepare_state() override {}
    void commit_state() override {}
    void texture_object(uint32_t, c_item_t*) override {}
    int32_t sampler_texture(c_item_t*, c_item_t*, int32_t) override { return 1; }
    void vertex_shader(c_item_t*) override {}
    void fragment_shader(c_item_t*) override {}
    c_item_t* link_program(c_item_t*, c_item_t*) override { return nullptr; }
    void use_program(c_item_t*) override {}
    // The program argument is ignored, so programs share one list of locations. Asking for "a",
    // "b" and "a" again gives 0, 1 and 0; the answer is never negative.
    int32_t get_uniform_address(c_item_t*, const char* name) override
    {
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == name)
                return int32_t(i);
        names.push_back(name);
        return int32_t(names.size() - 1);
    }
    void set_uniform(c_item_t*, uint32_t kind, int32_t location, const void* values) override
    {
        // Leaving here, rather than in rec, also saves building the string and copying the floats,
        // which would otherwise count in a timing.
        if (!recording)
            return;
        // A location that was never handed out is recorded as "?" instead of indexing past the
        // names.
        rec("set_uniform:" + (location >= 0 && size_t(location) < names.size() ? names[size_t(location)] : "?"));
        if (location < 0)
            return;
        // Grows just far enough for this location. Slots skipped on the way stay empty vectors,
        // which uniform() hands back as having no value.
        if (uniforms.size() <= size_t(location))
            uniforms.resize(size_t(location) + 1);
        // Number of floats by kind: 0 to 3 give 1 to 4, 5 gives 9, 6 gives 16, and the remaining
        // kinds give 4.
        const unsigned count = kind <= 3 ? kind + 1 : kind == 6 ? 16 : kind == 5 ? 9 : 4;
        const float* f = static_cast<const float*>(values);
        // Replaces the earlier value and its length. The caller must supply at least count floats,
        // whatever the kind.
        uniforms[size_t(location)].assign(f, f + count);
    }
    // A null stream gets a name of its own, so a test can tell from the call list that the streams
    // were cleared after drawing.
    void vertex_stream(const r_vertex_streams_t* s) override { rec(s ? "vertex_stream" : "vertex_stream:null"); }
    void index_stream(const r_index_stream_t* s) override { rec(s ? "index_stream" : "index_stream:null"); }
    void draw(uint32_t) override { rec("draw"); }
    void flush() override {}
    void viewport(const viewport_t*) override { rec("viewport"); }
    void set_matrix(uint32_t, const mat_sq_t<float, 4>&) override { rec("set_matrix"); }
    void identity_matrix(uint32_t) override {}
    void get_size(int32_t* w, int32_t* h) override
    {
        *w = 640;
        *h = 480;
    }
    void begin_scene(gfx_path_t) override {}
    void end_scene() override {}
    void copy_to_texture(c_item_t*) override {}
    c_item_t* get_target_texture() override { return nullptr; }
    bool make_current() override { return true; }
    void reset_state() override {}
    void shutdown() override {}
    bool texture_load(c_item_t*) override { return true; }
    void texture_upload(c_item_t*) override {}
    void texture_update(c_item_t*) override {}
    void texture_free(c_item_t*) override {}
    bool hw_load(c_item_t*) override { return true; }
    bool hw_free(c_item_t*) override { return true; }
    void begin_update(c_item_t*, uint32_t) override {}
    void end_update(c_item_t*, uint32_t) override {}
};

}  // namespace morva_test
