// the render context interface: every state change, binding and draw of the render front end goes through it
#pragma once
#include <cstdint>

#include "mvcore/math/mat_sq.h"
#include "mvcore/math/vec.h"
#include "mvshared/render/r_packet.h"

namespace morva {

class c_item_t;
class r_light_t;
class viewport_t;

// The hardware shader path of a scene, 1 to 22; 0 when none.
using gfx_path_t = int32_t;

// Compare codes of depth_func and alpha_func.
enum : uint32_t {
    R_CMP_ALWAYS,
    R_CMP_LESS,
    R_CMP_LEQUAL,
    R_CMP_EQUAL,
    R_CMP_NOTEQUAL,
    R_CMP_GEQUAL,
    R_CMP_GREATER,
    R_CMP_NEVER,
};

// Blend factor codes of blend_func; the constant factors only as destination.
enum : uint32_t {
    R_BLEND_ZERO,
    R_BLEND_ONE,
    R_BLEND_SRC_COLOR,
    R_BLEND_SRC_ALPHA,
    R_BLEND_DST_COLOR,
    R_BLEND_DST_ALPHA,
    R_BLEND_ONE_MINUS_SRC_COLOR,
    R_BLEND_ONE_MINUS_SRC_ALPHA,
    R_BLEND_ONE_MINUS_DST_COLOR,
    R_BLEND_ONE_MINUS_DST_ALPHA,
    R_BLEND_CONSTANT_COLOR,
    R_BLEND_CONSTANT_ALPHA,
    R_BLEND_ONE_MINUS_CONSTANT_COLOR,
    R_BLEND_ONE_MINUS_CONSTANT_ALPHA,
};

enum : unsigned { R_VERTEX_STREAMS = 16 };

// One vertex stream: where its data lies (an offset in the buffer, or an address when
// the buffer is the host's default one), its element format and the vertex-program
// attribute location it feeds.
struct r_vertex_stream_t {
    uintptr_t data;
    r_packet_format_t format;
    r_buffer_t* buffer;
    uint32_t location;
};

// The streams of one draw. A stream count of R_STREAMS_BY_FIBRE means the entries are
// indexed by fibre for drawing without a vertex program (entry 0 the position, entry 3
// the colour); otherwise entries 0 to count − 1 are filled. Entries not filled are zero.
struct r_vertex_streams_t {
    r_vertex_stream_t streams[R_VERTEX_STREAMS];
    uint32_t vertex_count;
    uint32_t stream_count;
};
constexpr uint32_t R_STREAMS_BY_FIBRE = 0xFFFFFFFFu;

// The index stream of one draw; a count of zero clears it.
struct r_index_stream_t {
    uintptr_t data;
    r_packet_format_t format;
    r_buffer_t* buffer;
    uint32_t reserved;
    uint32_t count;
};

// The driver's fog record: mode 0 linear, 1 and 2 exponential.
struct r_fog_t {
    uint32_t reserved;
    uint32_t mode;
    float start;
    float end;
    float density;
    float color[4];
};

// The driver's material record.
struct r_material_t {
    float ambient[4];
    float diffuse[4];
    float specular[4];
    float emission[4];
    float shininess;
};

// The abstract render context. Render drivers implement every operation; the order of
// declaration below is the order of the virtual table, which drivers built against this
// header rely on, so operations are never reordered, inserted or removed.
class r_context_t {
public:
    virtual ~r_context_t() {}
    virtual void init_state() = 0;
    virtual void blend_func(uint32_t source, uint32_t destination) = 0;
    virtual void blend_color(const vec_t<float, 4>& rgba) = 0;
    virtual void alpha_func(uint32_t func, float reference) = 0;
    virtual void polygon_mode(uint32_t mode) = 0;
    virtual void cull_mode(uint32_t face) = 0;
    virtual void front_face(uint32_t winding) = 0;
    virtual bool color_mask(bool red, bool green, bool blue, bool alpha) = 0;
    virtual void depth_func(uint32_t func) = 0;
    // true writes depth
    virtual void depth_mask(bool write) = 0;
    virtual bool depth_range(float near, float far) = 0;
    virtual bool polygon_offset(float factor, float units) = 0;
    virtual void enable(uint32_t code) = 0;
    virtual void disable(uint32_t code) = 0;
    // Applies the render state read from the item's state file; null keeps the state.
    virtual void gfx_render_state(c_item_t* state) = 0;
    // null switches fog off
    virtual void fog(const r_fog_t* record) = 0;
    // null switches the light off
    virtual void set_light(uint32_t index, const r_light_t* light) = 0;
    virtual bool set_material(const r_material_t* material) = 0;
    virtual void color_material(uint32_t code) = 0;
    virtual void separate_specular(bool on) = 0;
    virtual void local_viewer(bool on) = 0;
    virtual bool get_attribute(uint32_t code, void* out) = 0;
    virtual void clear_color(const vec_t<float, 4>& rgba) = 0;
    virtual void clear_depth(float depth) = 0;
    virtual void clear(bool color, bool depth, bool stencil) = 0;
    virtual void texgen_mode(uint32_t unit, uint32_t coord, uint32_t mode) = 0;
    virtual void texgen_plane(uint32_t unit, uint32_t coord, uint32_t kind, const vec_t<float, 4>& plane) = 0;
    virtual void set_texture_matrix(uint32_t unit, const mat_sq_t<float, 4>& matrix) = 0;
    // Called before the state of each effect pass and of each immediate draw is set.
    virtual void prepare_state() = 0;
    // Called after all state of a draw is set and before draw.
    virtual void commit_state() = 0;
    virtual void texture_object(uint32_t unit, c_item_t* texture) = 0;
    // Binds the texture to the units that the fragment shader's sampler location lists;
    // returns the number of listed units.
    virtual int32_t sampler_texture(c_item_t* texture, c_item_t* fragment_shader, int32_t location) = 0;
    // null selects fixed-function vertex processing
    virtual void vertex_shader(c_item_t* shader) = 0;
    // null selects the fixed-function path
    virtual void fragment_shader(c_item_t* shader) = 0;
    // A new program item of the two shaders, or null.
    virtual c_item_t* link_program(c_item_t* vertex, c_item_t* fragment) = 0;
    virtual void use_program(c_item_t* program) = 0;
    // −1 when the shader has no uniform, attribute or sampler of that name.
    virtual int32_t get_uniform_address(c_item_t* shader, const char* name) = 0;
    // kind: 0 to 3 one to four floats, 4, 5, 6 a 2×2, 3×3, 4×4 matrix given row after row
    virtual void set_uniform(c_item_t* shader, uint32_t kind, int32_t location, const void* values) = 0;
    // null unbinds every stream
    virtual void vertex_stream(const r_vertex_streams_t* streams) = 0;
    // null draws without indices
    virtual void index_stream(const r_index_stream_t* indices) = 0;
    // primitive: a proto's primitive kind
    virtual void draw(uint32_t primitive) = 0;
    virtual void flush() = 0;
    virtual void viewport(const viewport_t* view) = 0;
    // index: 0 model-view, 1 projection, 2 to 9 the texture matrices of units 0 to 7
    virtual void set_matrix(uint32_t index, const mat_sq_t<float, 4>& matrix) = 0;
    virtual void identity_matrix(uint32_t index) = 0;
    virtual void get_size(int32_t* width, int32_t* height) = 0;
    virtual void begin_scene(gfx_path_t path) = 0;
    virtual void end_scene() = 0;
    virtual void copy_to_texture(c_item_t* texture) = 0;
    // The texture the context renders into, with one reference for the caller, or null.
    virtual c_item_t* get_target_texture() = 0;
    virtual bool make_current() = 0;
    virtual void reset_state() = 0;
    virtual void shutdown() = 0;
    virtual bool texture_load(c_item_t* texture) = 0;
    virtual void texture_upload(c_item_t* texture) = 0;
    virtual void texture_update(c_item_t* texture) = 0;
    virtual void texture_free(c_item_t* texture) = 0;
    virtual bool hw_load(c_item_t* item) = 0;
    virtual bool hw_free(c_item_t* item) = 0;
    virtual void begin_update(c_item_t* texture, uint32_t attribute) = 0;
    virtual void end_update(c_item_t* texture, uint32_t attribute) = 0;
};

}  // namespace morva
